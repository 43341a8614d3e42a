#pragma once
// Data-object classes and fixtures shared by the data-object, property, list and registry tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/CoreTestSupport.h"

namespace dataobject_test {

inline constexpr const char* kNamespaces =
    "xmlns:qn=\"quarnel-node-2.2\" xmlns:nav=\"loftnine-navigation-1.0\" "
    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

// Counts live test objects, to see what lists build and free.
struct TLiveCount {
  static inline int Made = 0;
  static inline int Alive = 0;
  static void Reset() { Made = Alive = 0; }
};

// One attribute of every property kind, and a key.
class TTestLot : public TQVDataObject {
  QV_DATA_OBJECT(TTestLot, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetLotID(); }
  TQVIDProperty& GetLotID() { return GetPropertyNoDefault<TQVIDProperty>("lotid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVFloatProperty& GetAmount() { return GetPropertyNoDefault<TQVFloatProperty>("amount"); }
};

class TTestItem : public TQVDataObject {
  QV_DATA_OBJECT(TTestItem, TQVDataObject)

public:
  ~TTestItem() override { --TLiveCount::Alive; }
  TQVIDProperty* GetIDProperty() override { return &GetPropertyNoDefault<TQVIDProperty>("itemid"); }
  TQVForeignIDProperty& GetLotID() { return GetPropertyNoDefault<TQVForeignIDProperty>("lotid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }

protected:
  // A new item takes its lot's key.
  void InitNewChild(TQVDataObject& parent) override;

private:
  // Counted once the object exists (the construction itself cannot fail afterwards).
  struct TCounter {
    TCounter() {
      ++TLiveCount::Made;
      ++TLiveCount::Alive;
    }
  } FCounter;
};

// An item kind picked per element by a list hook.
class TTestSpecialItem : public TTestItem {
  QV_DATA_OBJECT(TTestSpecialItem, TTestItem)
};

class TTestItemList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TTestItemList, TQVDataObjectList)

public:
  TTestItem& GetItem(int index) override { return ItemAs<TTestItem>(index); }
};

// Items whose "kind" is 1 are special.
class TTestMixedItemList : public TTestItemList {
  QV_DATA_OBJECT_LIST(TTestMixedItemList, TTestItemList)

public:
  const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                const TQVDataObjectClass& itemClass) const override {
    return itemParser.GetAttributeAsInteger("kind", true, 0) == 1 ? TTestSpecialItem::ClassInfo : itemClass;
  }
};

class TTestItems : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TTestItems, TQVDataObjectListParent)

public:
  TTestItemList& GetItemList() { return GetItemsAs<TTestItemList>(); }
};

// A class that never says whether it has a key.
class TTestKeyless : public TQVDataObject {
  QV_DATA_OBJECT(TTestKeyless, TQVDataObject)
};

// A prefix that GQVDataObjectXMLNamespaces does not declare.
class TTestForeign : public TQVDataObject {
  QV_DATA_OBJECT(TTestForeign, TQVDataObject)
};

// A parser of a type that does not exist.
class TAlienParser : public TQVDataParserMSXML {
public:
  using TQVDataParserMSXML::TQVDataParserMSXML;
  int GetParserType() const override { return 7; }
};

// Parsers that count their destruction.
class TCountedParser : public TQVDataParserFreeThreadedMSXML {
public:
  using TQVDataParserFreeThreadedMSXML::TQVDataParserFreeThreadedMSXML;
  ~TCountedParser() override { ++Freed; }
  static inline int Freed = 0;
};

// The namespaces, a predictable source of temporary keys, "." and the UTC zone, restored
// afterwards.
class TDataObjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = kNamespaces;
    SetTemporaryIDSource([this] {
      ++FNextID;
      return IntToHex(FNextID, 8) + "-0000-4000-8000-000000000000";
    });
    SetLocalTimeZone("UTC");
    TLiveCount::Reset();
  }
  void TearDown() override {
    SetTemporaryIDSource({});
    SetLocalTimeZone("");
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
  }

  // A stand-alone object of T over the XML.
  template <class T>
  static std::unique_ptr<T> Load(const std::string& xml) {
    return TQVDataObjectFactory::CreateObjectFromXML<T>(xml, true);
  }

  int FNextID = 0;

private:
  std::string FSavedNamespaces;
};

inline std::string Attr(const TQVDataObject& object, const std::string& name) {
  return object.Parser().GetAttribute(name);
}

inline bool HasAttr(const TQVDataObject& object, const std::string& name) {
  const TQVDataParserMSXML* parser = AsMSXMLParser(object.Parser());
  return parser != nullptr && parser->GetNode().HasAttribute(name);
}

// A translation manager over a folder without override files, with texts added by the test.
class TTranslationScope {
public:
  TTranslationScope() : FSavedLanguage(GCurrentLanguage) {
    SetTranslationManager(std::make_unique<TQuarnelTranslationManager>("/nonexistent-dataobject-test-folder"));
    GCurrentLanguage = "de";
  }
  ~TTranslationScope() {
    SetTranslationManager(nullptr);
    GCurrentLanguage = FSavedLanguage;
  }
  TTranslationScope(const TTranslationScope&) = delete;
  TTranslationScope& operator=(const TTranslationScope&) = delete;

  // literalKey + "|" + englishText is shown as text in the namespace.
  void Add(const std::string& ns, const std::string& literalKey, const std::string& englishText,
           const std::string& text) {
    TranslationManager()->GetNamespace("de", ns)->Add(literalKey, englishText, text);
  }

private:
  std::string FSavedLanguage;
};

}  // namespace dataobject_test
