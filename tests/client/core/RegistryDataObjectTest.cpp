// The registry from element name to class: first registration wins, selectors, unknown names,
// loading an element of unknown class, the shared classes' registration.

#include <gtest/gtest.h>

#include "DataObjectTestSupport.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVSharedDataObjects.h"

using namespace dataobject_test;

namespace {

// Spliced into each test element so that the qn prefix is bound, since every snippet is parsed as
// a document of its own.
const std::string kQN = "xmlns:qn=\"quarnel-node-2.2\"";

// Items of kind 1 are special; any other kind is a plain item.
class TTestItemFactory : public TQVDataObjectClassFactory {
public:
  // Runs at lookup, once the element name has led to this selector. kind="1" gives the special
  // class; kind="2" or no kind gives the plain one. A kind that is not a number raises the
  // conversion error instead of falling back to the plain class.
  const TQVDataObjectClass& SelectClass(const TQVDataParser& parser) const override {
    return SelectorValue(parser, "kind") == 1 ? TTestSpecialItem::ClassInfo : TTestItem::ClassInfo;
  }
};
const TTestItemFactory GTestItemFactory;
// The base factory can be instantiated, but its SelectClass raises "Abstract Error" when called.
const TQVDataObjectClassFactory GAbstractFactory;

// Another class under the name qn:lot.
class TTestOtherLot : public TTestLot {
  QV_DATA_OBJECT(TTestOtherLot, TTestLot)
};
const TQVDataObjectClass TTestOtherLot::ClassInfo = TQVDataObjectClass::Of<TTestOtherLot>("TTestOtherLot");

class RegistryTest : public TDataObjectTest {
protected:
  // The caller owns the parser. In the tests it is a temporary that dies at the end of the full
  // expression, while the class reference looked up through it refers to a static ClassInfo and
  // stays valid.
  std::unique_ptr<TQVDataParser> Parser(const std::string& xml) {
    return TQVDataObjectFactory::CreateParserFromXML(xml, true);
  }
  // Googletest builds a new fixture for each test, so registrations made here do not reach other
  // tests.
  TQVDataObjectRegistry FRegistry;
};

TEST_F(RegistryTest, TheFirstClassRegisteredForANameWins) {
  FRegistry.Register(TTestLot::ClassInfo);
  FRegistry.Register(TTestOtherLot::ClassInfo);
  FRegistry.Register(TTestItems::ClassInfo);
  // Three registrations but two names: the second qn:lot is dropped without an error.
  EXPECT_EQ(FRegistry.Count(), 2);
  EXPECT_EQ(&FRegistry.GetClassForParser(*Parser("<qn:lot " + kQN + "/>")), &TTestLot::ClassInfo);
  EXPECT_EQ(&FRegistry.GetClassForParser(*Parser("<qn:items " + kQN + "/>")), &TTestItems::ClassInfo);
  // Indexes follow registration order and the dropped duplicate takes no slot, so qn:lot is 0 and
  // qn:items is 1. The lookup is case-sensitive and needs the prefix.
  EXPECT_EQ(FRegistry.IndexOf("qn:items"), 1);
  EXPECT_EQ(FRegistry.IndexOf("qn:Items"), -1);
  EXPECT_EQ(FRegistry.IndexOf("items"), -1);

  // The other order gives the other class.
  TQVDataObjectRegistry reversed;
  reversed.Register(TTestOtherLot::ClassInfo);
  reversed.Register(TTestLot::ClassInfo);
  EXPECT_EQ(&reversed.GetClassForParser(*Parser("<qn:lot " + kQN + "/>")), &TTestOtherLot::ClassInfo);
}

TEST_F(RegistryTest, UnknownNamesAndAbstractClassesFail) {
  FRegistry.Register(TTestLot::ClassInfo);
  EXPECT_EQ(ErrorOf([&] { FRegistry.GetClassForParser(*Parser("<qn:unknown " + kQN + "/>")); }),
            "The data object class \"qn:unknown\" is not defined in the registry.");
  // An abstract class is refused at registration, and the count below shows that the failed call
  // leaves no entry behind.
  EXPECT_EQ(ErrorOf([&] { FRegistry.Register(TQVDataObjectListParent::ClassInfo); }), "Abstract Error");
  EXPECT_EQ(FRegistry.Count(), 1);
}

TEST_F(RegistryTest, ASelectorPicksTheClassPerElement) {
  FRegistry.RegisterWithSelector(TTestItem::ClassInfo, &GTestItemFactory);
  EXPECT_EQ(&FRegistry.GetClassForParser(*Parser("<qn:item " + kQN + " kind=\"1\"/>")), &TTestSpecialItem::ClassInfo);
  EXPECT_EQ(&FRegistry.GetClassForParser(*Parser("<qn:item " + kQN + "/>")), &TTestItem::ClassInfo);
  EXPECT_EQ(&FRegistry.GetClassForParser(*Parser("<qn:item " + kQN + " kind=\"2\"/>")), &TTestItem::ClassInfo);
  EXPECT_EQ(ErrorOf([&] { FRegistry.GetClassForParser(*Parser("<qn:item " + kQN + " kind=\"x\"/>")); }),
            "'x' is not a valid integer value");
  EXPECT_EQ(FRegistry.GetSelector(0), &GTestItemFactory);

  TQVDataObjectRegistry abstract;
  // Registering with the abstract selector succeeds; the error comes only when a lookup calls it.
  abstract.RegisterWithSelector(TTestItem::ClassInfo, &GAbstractFactory);
  EXPECT_EQ(ErrorOf([&] { abstract.GetClassForParser(*Parser("<qn:item " + kQN + "/>")); }), "Abstract Error");
}

TEST_F(RegistryTest, AnElementOfUnknownClassLoadsAsItsRegisteredClass) {
  FRegistry.RegisterWithSelector(TTestItem::ClassInfo, &GTestItemFactory);
  const std::string xml = "<qn:item " + kQN + " itemid=\"4\" kind=\"1\"><qn:note/></qn:item>";
  // The caller names no class: qn:item finds the selector, and kind="1" makes it choose
  // TTestSpecialItem.
  auto object = CreateRegisteredDataObject(xml, FRegistry);
  EXPECT_EQ(object->ClassName(), "TTestSpecialItem");
  EXPECT_EQ(object->GetXML(), xml);
  EXPECT_EQ(object->GetParserType(), ptFreeThreadedMSXML);
  EXPECT_EQ(ErrorOf([&] { CreateRegisteredDataObject("<qn:nothing " + kQN + "/>", FRegistry); }),
            "The data object class \"qn:nothing\" is not defined in the registry.");
}

TEST_F(RegistryTest, TheSharedClassesRegisterInTheProcessRegistry) {
  RegisterSharedDataObjects();
  RegisterSharedDataObjects();  // again: no effect
  // This registry outlives the test, so the checks use presence and an unchanged count rather than
  // exact positions or totals.
  TQVDataObjectRegistry& registry = QVDataObjectRegistry();
  for (const char* name : {"qn:string", "qn:exception", "qn:exceptions", "qn:exceptiondata"})
    EXPECT_GE(registry.IndexOf(name), 0) << name;
  const int count = registry.Count();
  RegisterDataObjectClass(TQVString::ClassInfo);
  EXPECT_EQ(registry.Count(), count);

  // With no registry argument the process registry is used, so this relies on the registration
  // above.
  auto exceptions = CreateRegisteredDataObject("<qn:exceptions " + kQN + "><qn:exception message=\"m\"/></qn:exceptions>");
  auto* typed = dynamic_cast<TQVExceptions*>(exceptions.get());
  // Stops the test here on a wrong class, before the null pointer would be dereferenced.
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->GetExceptionList().GetItem(0).GetMessage().GetAsString(), "m");
}

}  // namespace
