/*
 * Checks the collection that feeds rows to a virtual list view, using a fake view in place of a
 * real control. The collection installs its data and find handlers in the view on construction and
 * removes them on destruction; changes to items flow back as a new count or a repaint. The tests
 * call the stored handlers directly, as the control would when it paints or searches. The view
 * must outlive the collection, so each test declares it first.
 */
#include "platform/os/VirtualListViewCollection.h"

#include <gtest/gtest.h>

namespace {

// Records what the collection does to the list view and lets the test play the list view.
class TFakeListView : public IVirtualListView {
public:
  void SetOwnerData(bool value) override { OwnerData = value; }
  void SetItemsCount(int count) override {
    ItemsCount = count;
    ++CountCalls;
  }
  bool IsReportStyle() const override { return ReportStyle; }
  void Invalidate() override { ++Invalidations; }
  void SetOnData(TDataEvent handler) override { OnData = std::move(handler); }
  void SetOnDataFind(TDataFindEvent handler) override { OnDataFind = std::move(handler); }

  // Plays the request for one row. Only Index is set beforehand, so the other fields show what the
  // collection filled in. It needs a live collection, because the handler is gone once the
  // collection is destroyed.
  TVirtualListRow Paint(int index) {
    TVirtualListRow row;
    row.Index = index;
    OnData(row);
    return row;
  }

  bool OwnerData = false;
  int ItemsCount = 0;
  // Counted apart from ItemsCount, so that giving the same count twice would still be noticed.
  int CountCalls = 0;
  int Invalidations = 0;
  bool ReportStyle = true;
  TDataEvent OnData;
  TDataFindEvent OnDataFind;
};

TEST(VirtualListViewCollectionTest, RequiresAListView) {
  try {
    TVirtualListViewCollection collection(nullptr);
    FAIL();
  } catch (const EQuarnelError& e) {
    EXPECT_STREQ(e.what(), "A ListView is required!");
  }
}

TEST(VirtualListViewCollectionTest, BindsAndUnbindsTheListView) {
  // Declared outside the inner block, so the view is still there to be examined after the
  // collection has been destroyed.
  TFakeListView view;
  {
    TVirtualListViewCollection collection(&view);
    EXPECT_TRUE(view.OwnerData);
    EXPECT_TRUE(view.OnData);
    EXPECT_TRUE(view.OnDataFind);
    collection.Add().SetCaption("a");
    EXPECT_EQ(view.ItemsCount, 1);
  }
  EXPECT_FALSE(view.OwnerData);
  EXPECT_FALSE(view.OnData);
  EXPECT_FALSE(view.OnDataFind);
  EXPECT_EQ(view.ItemsCount, 0);  // the items were cleared first
}

TEST(VirtualListViewCollectionTest, CountIsGivenOnlyWhenItChanges) {
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  // Until EndUpdate the view hears nothing, so adding 100 rows costs one count and one repaint
  // instead of one for each change.
  collection.BeginUpdate();
  for (int i = 0; i < 100; ++i) collection.Add().SetCaption("row " + std::to_string(i));
  EXPECT_EQ(view.CountCalls, 0);
  EXPECT_EQ(view.Invalidations, 0);
  collection.EndUpdate();
  EXPECT_EQ(view.ItemsCount, 100);
  EXPECT_EQ(view.CountCalls, 1);
  EXPECT_EQ(view.Invalidations, 1);

  // A change of a row repaints without giving the count again.
  TVirtualListViewItem& item = collection.GetItem(5);
  item.SetCaption("changed");
  EXPECT_EQ(view.CountCalls, 1);
  EXPECT_EQ(view.Invalidations, 2);
  // Setting the same values notifies nobody.
  item.SetCaption("changed");
  // An image index of -1 and null data are what a new item already holds, so neither call is a
  // change.
  item.SetImageIndex(-1);
  item.SetData(nullptr);
  EXPECT_EQ(view.Invalidations, 2);
  // The new image and the added sub-item each repaint once, which takes the total from 2 to 4.
  item.SetImageIndex(3);
  item.GetSubItems().Add("sub");
  EXPECT_EQ(view.Invalidations, 4);

  // Removing row 0 moves the later rows up: the item fetched at index 5 now reports 4, and the
  // reference to it stays usable.
  collection.Delete(0);
  EXPECT_EQ(view.ItemsCount, 99);
  EXPECT_EQ(item.Index(), 4);
  // With 99 items left the highest index is 98, so 99 is just outside the range.
  EXPECT_THROW(collection.GetItem(99), EListError);
  EXPECT_THROW(collection.Delete(-1), EListError);
}

TEST(VirtualListViewCollectionTest, FillsRowsWithSubItemsOnlyInReportStyle) {
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  TVirtualListViewItem& item = collection.Add();
  item.SetCaption("Acme");
  item.SetImageIndex(2);
  item.GetSubItems().Add("Metals");
  item.GetSubItems().Add("1");
  // Inserting at 0 pushes the Acme item to row 1, which is why row 1 is painted next.
  collection.Insert(0).SetCaption("Category");

  TVirtualListRow row = view.Paint(1);
  EXPECT_EQ(row.Caption, "Acme");
  EXPECT_EQ(row.ImageIndex, 2);
  EXPECT_EQ(row.SubItems, (std::vector<std::string>{"Metals", "1"}));
  EXPECT_EQ(view.Paint(0).ImageIndex, -1);

  // Only the report style shows columns, so in other styles the sub-items are left out of the row
  // although the item still has them.
  view.ReportStyle = false;
  EXPECT_TRUE(view.Paint(1).SubItems.empty());
  // A row outside the items stays as the list view gave it.
  EXPECT_EQ(view.Paint(7).Caption, "");
}

TEST(VirtualListViewCollectionTest, EventsRunAroundEveryRowAndMayChangeTheItems) {
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  collection.Add().SetCaption("placeholder");
  std::vector<std::string> calls;
  // The handler may replace the items because the row is looked up only after it returns: painting
  // row 0 yields the loaded text, not the placeholder.
  collection.SetOnBeforeItemData([&](TVirtualListViewCollection& sender, TVirtualListRow& row) {
    calls.push_back("before " + std::to_string(row.Index));
    // Paging: the placeholder is replaced by the loaded rows before the row is filled.
    if (sender.GetItem(0).Caption() == "placeholder") {
      sender.Clear();
      sender.Add().SetCaption("loaded 0");
      sender.Add().SetCaption("loaded 1");
    }
  });
  collection.SetOnAfterItemData([&](TVirtualListViewCollection& sender, TVirtualListRow& row) {
    calls.push_back("after " + row.Caption);
    // By now the row has its own copy of the caption, so deleting the item still lets the paint of
    // row 1 return its text, and one item remains.
    if (row.Index == 1) sender.Delete(1);
  });
  EXPECT_EQ(view.Paint(0).Caption, "loaded 0");
  EXPECT_EQ(view.Paint(1).Caption, "loaded 1");
  EXPECT_EQ(calls, (std::vector<std::string>{"before 0", "after loaded 0", "before 1",
                                              "after loaded 1"}));
  EXPECT_EQ(collection.Count(), 1);
  EXPECT_EQ(view.ItemsCount, 1);
}

TEST(VirtualListViewCollectionTest, FindsByCaptionPrefixWithWrap) {
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  for (const char* caption : {"Alpha", "beta", "Gamma", "Bravo"}) collection.Add().SetCaption(caption);
  // The search begins at the start row itself, ignores case, and goes back to the top only when
  // wrap is set.
  auto find = [&](TItemFind kind, const std::string& text, int start, bool wrap) {
    return view.OnDataFind(kind, text, start, wrap);
  };
  EXPECT_EQ(find(TItemFind::ifPartialString, "B", 0, false), 1);
  EXPECT_EQ(find(TItemFind::ifExactString, "BR", 0, false), 3);  // exact also tests a prefix
  EXPECT_EQ(find(TItemFind::ifPartialString, "b", 2, false), 3);
  // Alpha is row 0, before the start row 1, so it is found only by the wrapped search that
  // follows.
  EXPECT_EQ(find(TItemFind::ifPartialString, "al", 1, false), -1);
  EXPECT_EQ(find(TItemFind::ifPartialString, "al", 1, true), 0);
  EXPECT_EQ(find(TItemFind::ifPartialString, "alphabet", 0, true), -1);
  EXPECT_EQ(find(TItemFind::ifData, "Alpha", 0, true), -1);
  EXPECT_EQ(find(TItemFind::ifNearest, "Alpha", 0, true), -1);
  // A start row past the end is accepted when wrapping: the search goes on from the top and
  // reaches Gamma at 2.
  EXPECT_EQ(find(TItemFind::ifPartialString, "gam", 10, true), 2);
  // An empty text is a prefix of every caption, so the start row itself matches.
  EXPECT_EQ(find(TItemFind::ifPartialString, "", 2, false), 2);
}

TEST(VirtualListViewCollectionTest, FindOverThreeRowsWithWrap) {
  TFakeListView view;
  TVirtualListViewCollection collection(&view);
  for (const char* caption : {"one", "two", "three"}) collection.Add().SetCaption(caption);
  // A wrapped search without a match must end after one round through the rows.
  EXPECT_EQ(view.OnDataFind(TItemFind::ifPartialString, "four", 0, true), -1);
  EXPECT_EQ(view.OnDataFind(TItemFind::ifPartialString, "thr", 0, true), 2);
  EXPECT_EQ(view.OnDataFind(TItemFind::ifPartialString, "ONE", 1, true), 0);
  EXPECT_EQ(view.OnDataFind(TItemFind::ifPartialString, "Ü", 0, true), -1);
  // After the rename the upper-case letter must find the lower-case one, so ignoring case reaches
  // beyond ASCII.
  collection.GetItem(1).SetCaption("über");
  EXPECT_EQ(view.OnDataFind(TItemFind::ifPartialString, "Ü", 0, true), 1);
}

}  // namespace
