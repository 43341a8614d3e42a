// Lists over child elements: lazy item objects with either strategy, adding, removing, clearing,
// the key index, per-node item classes, list parents, and the shared exception objects.

#include <gtest/gtest.h>

#include "DataObjectTestSupport.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVSharedDataObjects.h"

using namespace dataobject_test;

namespace {

// Goes into each loaded text because the qn prefix needs a declaration, and into the expected
// texts because GetXML writes it on the outermost element.
const std::string kQN = "xmlns:qn=\"quarnel-node-2.2\"";

// Gives each test a lot with three items and a foreign element between the first two, so a list
// index is not the same as a child position: item 2 is at list index 1 but is the third child.
class DataObjectListTest : public TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    FLot = Load<TTestLot>("<qn:lot " + kQN +
                          " lotid=\"L\"><qn:item itemid=\"1\"/><qn:other/><qn:item itemid=\"2\" kind=\"1\"/>"
                          "<qn:item itemid=\"3\"/></qn:lot>");
  }
  // The strategy is a plain int so that a test can pass a value that is no strategy. Each call
  // selects afresh from FLot, so elements added by an earlier list are found too.
  std::unique_ptr<TTestItemList> List(int strategy, std::string_view xpath = "qn:item") {
    return TTestItemList::Create(*FLot, strategy, xpath);
  }
  // Each id is followed by a semicolon, as in "1;2;". GetItem builds objects on the way, so
  // calling this changes the live counts.
  std::string ItemIDs(TQVDataObjectList& list) {
    std::string ids;
    for (int i = 0; i < list.Count(); ++i) ids += Attr(list.GetItem(i), "itemid") + ";";
    return ids;
  }

  std::unique_ptr<TTestLot> FLot;
};

TEST_F(DataObjectListTest, KeepAllBuildsEachItemOnFirstAccessAndKeepsIt) {
  auto list = List(lsBuildAll);
  EXPECT_EQ(list->Count(), 3);
  // Counting needs only the selected elements; no item object exists until GetItem asks for one.
  EXPECT_EQ(TLiveCount::Made, 0);
  TTestItem& second = list->GetItem(1);
  EXPECT_EQ(&list->GetItem(1), &second);
  EXPECT_EQ(Attr(second, "itemid"), "2");
  EXPECT_EQ(TLiveCount::Made, 1);
  // Three elements allow the indexes 0 to 2, so 3 is the first one past the end. The message
  // carries the index asked for.
  EXPECT_EQ(ErrorOf([&] { list->GetItem(3); }), "Data object list index out of bounds (3).");
  EXPECT_EQ(ErrorOf([&] { list->GetItem(-1); }), "Data object list index out of bounds (-1).");
  list.reset();
  EXPECT_EQ(TLiveCount::Alive, 0);
  EXPECT_EQ(FLot->GetXML().find("itemid=\"2\"") != std::string::npos, true);  // elements stay
}

TEST_F(DataObjectListTest, ReuseHoldsOnlyTheLastItem) {
  auto list = List(lsReuse);
  EXPECT_EQ(TLiveCount::Made, 0);
  // Under this strategy the pointer holds only until the next GetItem, which frees the object, so
  // it must not be used after that call.
  TTestItem* first = &list->GetItem(1);
  EXPECT_EQ(Attr(*first, "itemid"), "2");
  EXPECT_EQ(TLiveCount::Alive, 1);
  TTestItem& again = list->GetItem(1);
  EXPECT_EQ(TLiveCount::Made, 2);  // a new object for the same index
  EXPECT_EQ(TLiveCount::Alive, 1);  // the previous one is gone
  EXPECT_EQ(Attr(again, "itemid"), "2");
  EXPECT_EQ(Attr(list->GetItem(2), "itemid"), "3");
  EXPECT_EQ(TLiveCount::Alive, 1);
  EXPECT_THROW(list->GetItem(3), EListError);
  list.reset();
  EXPECT_EQ(TLiveCount::Alive, 0);
}

TEST_F(DataObjectListTest, UnknownStrategiesAndMismatchingElementsFail) {
  EXPECT_EQ(ErrorOf([&] { List(2); }), "Undefined strategy");
  // The path also selects qn:other, at index 1. The list itself is made and counts it; the wrong
  // element name shows only when an item object is built on it.
  auto all = List(lsBuildAll, "*");
  EXPECT_EQ(all->Count(), 4);
  EXPECT_EQ(ErrorOf([&] { all->GetItem(1); }), "Invalid data for object");
  // The base list class names no item class, so it cannot build a list of its own.
  EXPECT_EQ(ErrorOf([&] { TQVDataObjectList::ClassInfo.Create(*FLot, lsBuildAll, "qn:item"); }), "Abstract Error");
}

TEST_F(DataObjectListTest, AddTakesOverTheObjectOfANewLastElement) {
  auto list = List(lsBuildAll);
  list->GetItem(0);
  auto item = TTestItem::CreateNewChild(*FLot);
  TTestItem* raw = item.get();
  // The result is the index of the added item: three items were there, so the new one has index 3.
  EXPECT_EQ(list->Add(std::move(item)), 3);
  EXPECT_EQ(list->Count(), 4);
  // CreateNewChild has already counted the new object, so the number is noted here and must not
  // grow when the list hands that object out.
  const int made = TLiveCount::Made;
  EXPECT_EQ(&list->GetItem(3), raw);
  EXPECT_EQ(TLiveCount::Made, made);  // not rebuilt
  EXPECT_EQ(Attr(*raw, "lotid"), "L");
  list.reset();
  EXPECT_EQ(TLiveCount::Alive, 0);

  // Reuse holds the new object in place of the last one asked for.
  auto reuse = List(lsReuse);
  reuse->GetItem(0);
  // The first list's addition is still in the document although the list is gone, so this list
  // began with four items and the new one gets index 4.
  EXPECT_EQ(reuse->Add(TTestItem::CreateNewChild(*FLot)), 4);
  EXPECT_EQ(TLiveCount::Alive, 1);
  EXPECT_EQ(reuse->Count(), 5);
  reuse.reset();
  EXPECT_EQ(TLiveCount::Alive, 0);
}

TEST_F(DataObjectListTest, AddReplacesAnObjectMadeEarlierForTheSameElement) {
  auto item = TTestItem::CreateNewChild(*FLot);  // appended before the list selects
  auto list = List(lsBuildAll);
  // The list now has an object of its own on the element that item stands on, so two objects share
  // one element.
  TTestItem& earlier = list->GetItem(3);
  EXPECT_TRUE(earlier.IsSameNode(*item));
  TTestItem* raw = item.get();
  // Add recognizes the element as one it already has: the count stays 4 and the passed object
  // takes the place of the earlier one. The reference earlier is dangling from here on.
  EXPECT_EQ(list->Add(std::move(item)), 3);
  EXPECT_EQ(&list->GetItem(3), raw);
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(TLiveCount::Alive, 1);
}

TEST_F(DataObjectListTest, RemoveDetachesFreesAndShifts) {
  auto list = List(lsBuildAll);
  TTestItem& first = list->GetItem(0);
  TTestItem& third = list->GetItem(2);
  // Built objects move along with their elements: the third item goes from index 2 to 1 and is
  // still the same object, so references to the remaining items stay valid.
  list->Remove(list->GetItem(1));
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(TLiveCount::Alive, 2);
  EXPECT_EQ(&list->GetItem(0), &first);
  EXPECT_EQ(&list->GetItem(1), &third);
  EXPECT_EQ(FLot->GetXML(), "<qn:lot " + kQN + " lotid=\"L\"><qn:item itemid=\"1\"/><qn:other/>"
                            "<qn:item itemid=\"3\"/></qn:lot>");

  // An object the list does not hold is detached but stays the caller's; the list's own object
  // for that element goes, and the rest still lines up with the elements.
  auto outsider = TTestItem::CreateChild(*FLot);
  // The outsider stands on the same element as first. The list finds its entry by the element and
  // frees its own object, so first must not be used afterwards.
  list->Remove(*outsider);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(Attr(*outsider, "itemid"), "1");
  EXPECT_EQ(&list->GetItem(0), &third);
  EXPECT_EQ(TLiveCount::Alive, 2);  // third and the outsider
}

TEST_F(DataObjectListTest, ClearDetachesEveryItem) {
  // Under lsReuse the list holds one object at most, so clearing has to work from the elements and
  // not from the objects built so far. The unselected qn:other stays.
  for (int strategy : {lsBuildAll, lsReuse}) {
    auto lot = Load<TTestLot>("<qn:lot " + kQN + "><qn:item/><qn:other/><qn:item/></qn:lot>");
    auto list = TTestItemList::Create(*lot, strategy, "qn:item");
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(lot->GetXML(), "<qn:lot " + kQN + "><qn:other/></qn:lot>");
  }
}

TEST_F(DataObjectListTest, TheSelectionIsASnapshotUntilRefresh) {
  auto list = List(lsBuildAll);
  TTestItem& first = list->GetItem(0);
  // Appends directly to the DOM, past the list, which is why the count does not follow.
  AppendElement(AsMSXMLParser(FLot->Parser())->GetNode(), "qn:item");
  EXPECT_EQ(list->Count(), 3);
  list->Refresh();
  EXPECT_EQ(list->Count(), 4);
  EXPECT_EQ(TLiveCount::Alive, 0);  // held objects are dropped
  EXPECT_NE(&list->GetItem(0), &first);
}

TEST_F(DataObjectListTest, FindByKeyUsesAKeyIndexBuiltOnce) {
  for (int strategy : {lsBuildAll, lsReuse}) {
    auto lot = Load<TTestLot>("<qn:lot " + kQN +
                              "><qn:item itemid=\"7\" name=\"a\"/><qn:item itemid=\"8\"/><qn:item itemid=\"7\" "
                              "name=\"b\"/><qn:item/></qn:lot>");
    auto list = TTestItemList::Create(*lot, strategy, "qn:item");
    // The keys are 7, 8, 7 and none, so this covers a duplicate and an item without a key.
    TTestItem* seven = list->FindByKeyAs<TTestItem>("7");
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(Attr(*seven, "name"), "a");  // the first of equal keys
    EXPECT_EQ(list->FindByKey("9"), nullptr);
    EXPECT_EQ(list->FindByKey("07"), nullptr);  // texts, not numbers
    // The item without a key got a temporary one while the index was built.
    TTestItem* fresh = list->FindByKeyAs<TTestItem>(Attr(list->GetItem(3), "itemid"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsNew());

    // A key changed through a property is seen after the next Add, Remove or Refresh.
    list->GetItem(1).GetPropertyNoDefault<TQVIDProperty>("itemid").SetAsString("88");
    EXPECT_EQ(list->FindByKey("88"), nullptr);
    auto added = TTestItem::CreateNewChild(*lot);
    added->GetPropertyNoDefault<TQVIDProperty>("itemid").SetAsString("10");
    // Adding makes the list build its index anew, which also brings in the key 88 that was changed
    // before.
    list->Add(std::move(added));
    ASSERT_NE(list->FindByKey("88"), nullptr);
    ASSERT_NE(list->FindByKey("10"), nullptr);
    list->Remove(*list->FindByKey("10"));
    EXPECT_EQ(list->FindByKey("10"), nullptr);
  }
  // Items without a key property cannot be searched.
  auto data = Load<TQVExceptionData>("<qn:exceptiondata " + kQN + "><qn:string value=\"x\"/></qn:exceptiondata>");
  EXPECT_EQ(ErrorOf([&] { data->GetStrings().FindByKey("x"); }),
            "The data object class \"TQVString\" has no key property.");
}

TEST_F(DataObjectListTest, AListMayPickTheClassOfEachElement) {
  // The second item is the one with kind="1" and gets the special class, while ItemClass still
  // answers with the general one.
  auto list = TTestMixedItemList::Create(*FLot, lsBuildAll, "qn:item");
  EXPECT_EQ(list->ItemClass().ClassName(), "TTestItem");  // inherited from the parent list class
  EXPECT_EQ(list->GetItem(0).ClassName(), "TTestItem");
  EXPECT_EQ(list->GetItem(1).ClassName(), "TTestSpecialItem");
  EXPECT_NE(dynamic_cast<TTestSpecialItem*>(&list->GetItem(1)), nullptr);
  EXPECT_EQ(list->ListParser().GetParserType(), ptFreeThreadedMSXML);
  EXPECT_EQ(list->GetItem(2).GetParserType(), ptFreeThreadedMSXML);
}

TEST_F(DataObjectListTest, AllValidAsksEveryItem) {
  auto list = List(lsBuildAll);
  EXPECT_TRUE(list->AllValid());
  // No item was asked for before, so three objects made show that the check built and visited all
  // of them.
  EXPECT_EQ(TLiveCount::Made, 3);
}

TEST_F(DataObjectListTest, AListParentKeepsOneListUntilItsCacheIsCleared) {
  auto items = Load<TTestItems>("<qn:items " + kQN + "><qn:item itemid=\"1\"/><qn:item itemid=\"2\"/></qn:items>");
  EXPECT_EQ(items->GetIDProperty(), nullptr);
  EXPECT_FALSE(items->IsNew());
  TTestItemList& list = items->GetItemList();
  EXPECT_EQ(&items->GetItemList(), &list);
  EXPECT_EQ(ItemIDs(list), "1;2;");

  auto added = TTestItem::CreateNewChild(*items);
  TTestItem* raw = added.get();
  // The item goes into the list handed out before, which therefore sees it at index 2 without a
  // refresh.
  EXPECT_EQ(items->AddItem(std::move(added)), 2);
  EXPECT_EQ(&list.GetItem(2), raw);

  // New XML drops the kept list together with its items, so list and raw are dangling after this
  // and the list has to be fetched again.
  items->SetXML("<qn:items " + kQN + "><qn:item itemid=\"5\"/></qn:items>");
  EXPECT_EQ(TLiveCount::Alive, 0);
  EXPECT_EQ(ItemIDs(items->GetItemList()), "5;");
  EXPECT_EQ(items->ListElementName(), "qn:item");
  EXPECT_EQ(&items->ListClass(), &TTestItemList::ClassInfo);
}

// ---- The shared objects of validation answers -------------------------------------------------------

TEST_F(DataObjectListTest, ValidationAnswersReadAsExceptions) {
  auto exceptions = Load<TQVExceptions>(
      "<qn:exceptions " + kQN +
      "><qn:exception message=\"Name missing\"><qn:exceptiondata><qn:string value=\"Line 1\"/>"
      "<qn:string value=\"Line 2\"/></qn:exceptiondata></qn:exception><qn:exception message=\"Too late\"/>"
      "</qn:exceptions>");
  TQVExceptionList& list = exceptions->GetExceptionList();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0).GetMessage().GetAsString(), "Name missing");
  TQVStringList& strings = list.GetItem(0).GetExceptionData().GetStrings();
  ASSERT_EQ(strings.Count(), 2);
  EXPECT_EQ(strings.GetItem(1).GetValue().GetAsString(), "Line 2");

  // Without data: no lines, and the element gains an empty data child when asked.
  TQVException& second = list.GetItem(1);
  // The getter creates the missing exceptiondata element, so merely reading changes the XML.
  EXPECT_EQ(second.GetExceptionData().GetStrings().Count(), 0);
  EXPECT_EQ(second.GetXML(), "<qn:exception " + kQN + " message=\"Too late\"><qn:exceptiondata/></qn:exception>");
  EXPECT_EQ(&second.GetExceptionData(), &second.GetExceptionData());
  // An element made by a getter is no change by the user and must not set the modified flag.
  EXPECT_FALSE(second.IsModified());
}

}  // namespace
