#pragma once
// Typed lists over the child elements an XPath selects under a parent data object. Item
// objects are made only when an index is asked for: strategy 0 keeps every item object it has
// made, strategy 1 keeps only the one asked for last. A list's selection is a snapshot: elements
// appended or removed behind its back are seen after Add, Remove, Clear or Refresh.
//
// A typed list:
//
//   class TQVUserList : public TQVDataObjectList {
//     QV_DATA_OBJECT_LIST(TQVUserList, TQVDataObjectList)
//   public:
//     TQVUser& GetItem(int index) override { return ItemAs<TQVUser>(index); }
//   };
//   const TQVDataObjectListClass TQVUserList::ClassInfo =
//       TQVDataObjectListClass::Of<TQVUserList>("TQVUserList").WithItemClass(TQVUser::ClassInfo);
//
// and a list parent, whose children form one list:
//
//   class TQVUsers : public TQVDataObjectListParent {
//     QV_DATA_OBJECT(TQVUsers, TQVDataObjectListParent)
//   public:
//     TQVUserList& GetUserList() { return GetItemsAs<TQVUserList>(); }
//   };
//   const TQVDataObjectClass TQVUsers::ClassInfo = TQVDataObjectClass::Of<TQVUsers>("TQVUsers")
//       .WithElementName("qn:users").WithList(TQVUserList::ClassInfo, "qn:user");

#include <functional>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "GLOBAL/FastStringList.h"
#include "client/core/UnitQVDataObject.h"

inline constexpr const char* SUndefinedStrategy = "Undefined strategy";
inline constexpr const char* SDataObjectListIndexError = "Data object list index out of bounds (%d).";
inline constexpr const char* SListItemsHaveNoKey = "The data object class \"%s\" has no key property.";

// Strategy numbers.
inline constexpr int lsBuildAll = 0;
inline constexpr int lsReuse = 1;

class TQVDataObjectList;

// The hook that may pick another class for one item's element.
using TQVItemClassHook =
    std::function<const TQVDataObjectClass&(const TQVDataParser& itemParser, const TQVDataObjectClass& itemClass)>;

// The node list of one XPath under a parent parser.
class TQVDataObjectListParser {
public:
  TQVDataObjectListParser(const TQVDataParser& parentParser, const TQVDataObjectClass& itemClass,
                          std::string_view xpath);
  virtual ~TQVDataObjectListParser() = default;
  TQVDataObjectListParser(const TQVDataObjectListParser&) = delete;
  TQVDataObjectListParser& operator=(const TQVDataObjectListParser&) = delete;

  virtual int Count() const = 0;
  // Every item object gets a free-threaded parser.
  virtual int GetParserType() const { return ptFreeThreadedMSXML; }
  virtual std::unique_ptr<TQVDataParser> GetItemParser(int index) const = 0;
  // The default item class, then the hook, which may replace it.
  virtual const TQVDataObjectClass& GetItemClass(const TQVDataParser& itemParser) const;
  virtual std::unique_ptr<TQVDataObject> CreateItem(int index) const;
  // Re-selects; returns the last index.
  virtual int AfterAdd();
  virtual void AfterRemove();
  // Evaluates the XPath again with the parent's element as context.
  virtual void Refresh() = 0;
  // The position of the parser's element among the selected nodes, or -1.
  virtual int IndexOfNode(const TQVDataParser& parser) const = 0;
  // The selected element itself, for reads that need no item object; nullptr when the parser
  // keeps no element (or the index names none).
  virtual const TXMLNode* ItemNode(int) const { return nullptr; }

  void SetItemClassHook(TQVItemClassHook hook) { FItemClassHook = std::move(hook); }
  const TQVDataObjectClass& DefaultItemClass() const noexcept { return *FItemClass; }
  const std::string& XPath() const noexcept { return FXPath; }

protected:
  const TQVDataObjectClass* FItemClass;
  const TQVDataParser* FParentParser;
  std::string FXPath;
  TQVItemClassHook FItemClassHook;
};

class TQVDataObjectListParserMSXML : public TQVDataObjectListParser {
public:
  // Selects the nodes at once.
  TQVDataObjectListParserMSXML(const TQVDataParser& parentParser, const TQVDataObjectClass& itemClass,
                               std::string_view xpath);

  int Count() const override { return FNodes.Length(); }
  // EListError for an index that names no selected node.
  std::unique_ptr<TQVDataParser> GetItemParser(int index) const override;
  void Refresh() override;
  int IndexOfNode(const TQVDataParser& parser) const override;
  const TXMLNode* ItemNode(int index) const override {
    return index >= 0 && index < FNodes.Length() ? &FNodes[static_cast<size_t>(index)] : nullptr;
  }

private:
  TXMLNodeList FNodes;
};

// Holds the item objects of a list.
class TQVDataObjectListStrategy {
public:
  explicit TQVDataObjectListStrategy(TQVDataObjectListParser& listParser) : FListParser(&listParser) {}
  virtual ~TQVDataObjectListStrategy() = default;
  TQVDataObjectListStrategy(const TQVDataObjectListStrategy&) = delete;
  TQVDataObjectListStrategy& operator=(const TQVDataObjectListStrategy&) = delete;

  virtual TQVDataObject& GetItem(int index) = 0;
  // Takes an object whose element is the last one selected; returns its index.
  virtual int Add(std::unique_ptr<TQVDataObject> object) = 0;
  // Frees the object when this strategy holds it. position is where the object's element stood
  // in the selection before it was removed (-1 when it was not selected).
  virtual void Remove(TQVDataObject& object, int position) = 0;
  virtual void Refresh() = 0;
  // Whether an item object may stand for the index (then reads go through it).
  virtual bool MayHoldItem(int) const { return true; }

protected:
  TQVDataObjectListParser* FListParser;
};

// One slot per selected node; an item object is made on first access and kept.
class TQVDataObjectListStrategyBuildAll : public TQVDataObjectListStrategy {
public:
  explicit TQVDataObjectListStrategyBuildAll(TQVDataObjectListParser& listParser);
  TQVDataObject& GetItem(int index) override;
  int Add(std::unique_ptr<TQVDataObject> object) override;
  // The object's slot goes; so does the slot of its element when the object is not the list's
  // own, so that later items still line up with their elements.
  void Remove(TQVDataObject& object, int position) override;
  void Refresh() override;
  bool MayHoldItem(int index) const override {
    return index < 0 || static_cast<size_t>(index) >= FItems.size() || FItems[static_cast<size_t>(index)] != nullptr;
  }

private:
  std::vector<std::unique_ptr<TQVDataObject>> FItems;
};

// Only the object asked for last: every access frees it and makes a new one, so an item stays
// valid only until the next access, Add or the list's end.
class TQVDataObjectListStrategyReuse : public TQVDataObjectListStrategy {
public:
  using TQVDataObjectListStrategy::TQVDataObjectListStrategy;
  TQVDataObject& GetItem(int index) override;
  int Add(std::unique_ptr<TQVDataObject> object) override;
  void Remove(TQVDataObject& object, int position) override;
  void Refresh() override {}

private:
  std::unique_ptr<TQVDataObject> FHeld;
};

// Handed by a list class descriptor to the constructor it calls.
class TQVDataObjectListConstruction {
private:
  friend class TQVDataObjectListClass;
  friend class TQVDataObjectList;
  TQVDataObjectListConstruction(const TQVDataObjectListClass& cls, TQVDataObject& parent, int strategy,
                                std::string_view xpath)
      : FClass(cls), FParent(parent), FStrategy(strategy), FXPath(xpath) {}
  const TQVDataObjectListClass& FClass;
  TQVDataObject& FParent;
  int FStrategy;
  std::string_view FXPath;
};

// The class-level side of a list class: its item class and how to build it.
class TQVDataObjectListClass {
public:
  using TMakeFunction = std::unique_ptr<TQVDataObjectList> (*)(const TQVDataObjectListConstruction&);

  constexpr TQVDataObjectListClass(const char* className, const TQVDataObjectListClass* parent, TMakeFunction make)
      : FClassName(className), FParent(parent), FMake(make) {}
  template <class T>
  static constexpr TQVDataObjectListClass Of(const char* className) {
    if constexpr (requires { typename T::inherited; })
      return TQVDataObjectListClass(className, &T::inherited::ClassInfo, &MakeList<T>);
    else
      return TQVDataObjectListClass(className, nullptr, &MakeList<T>);
  }
  constexpr TQVDataObjectListClass WithItemClass(const TQVDataObjectClass& itemClass) const {
    TQVDataObjectListClass result = *this;
    result.FItemClass = &itemClass;
    return result;
  }

  std::string_view ClassName() const noexcept { return FClassName; }
  const TQVDataObjectListClass* ClassParent() const noexcept { return FParent; }
  bool InheritsFrom(const TQVDataObjectListClass& other) const noexcept;
  // EAbstractError when no class of the chain names one.
  const TQVDataObjectClass& ItemClass() const;

  // A list over the nodes the XPath selects under the parent's element; strategy 0 or 1 (any
  // other number raises "Undefined strategy").
  std::unique_ptr<TQVDataObjectList> Create(TQVDataObject& parent, int strategy, std::string_view xpath) const;

private:
  template <class T>
  static std::unique_ptr<TQVDataObjectList> MakeList(const TQVDataObjectListConstruction& construction) {
    return std::make_unique<T>(construction);
  }

  const char* FClassName;
  const TQVDataObjectListClass* FParent;
  TMakeFunction FMake;
  const TQVDataObjectClass* FItemClass = nullptr;
};

// What every list class declares: its descriptor ClassInfo (defined in the source file), the
// constructor the descriptor calls and a typed Create. Put it first in the class body.
#define QV_DATA_OBJECT_LIST(ThisClass, ParentClass)                                                     \
public:                                                                                                 \
  using inherited = ParentClass;                                                                        \
  static const TQVDataObjectListClass ClassInfo;                                                        \
  explicit ThisClass(const TQVDataObjectListConstruction& construction) : ParentClass(construction) {}  \
  static std::unique_ptr<ThisClass> Create(TQVDataObject& parent, int strategy, std::string_view xpath) { \
    return TQVDataObjectList::As<ThisClass>(ClassInfo.Create(parent, strategy, xpath));                 \
  }

class TQVDataObjectList {
public:
  static const TQVDataObjectListClass ClassInfo;

  explicit TQVDataObjectList(const TQVDataObjectListConstruction& construction);
  // Frees the item objects, not the elements.
  virtual ~TQVDataObjectList();
  TQVDataObjectList(const TQVDataObjectList&) = delete;
  TQVDataObjectList& operator=(const TQVDataObjectList&) = delete;

  const TQVDataObjectListClass& ClassType() const noexcept { return *FClass; }
  const TQVDataObjectClass& ItemClass() const { return FClass->ItemClass(); }

  virtual int Count() const;
  // Lists whose items are of several classes pick the class of one element here.
  virtual const TQVDataObjectClass& GetItemClassForNode(const TQVDataParser& itemParser,
                                                        const TQVDataObjectClass& itemClass) const;
  virtual void BuildKeyIndex();
  virtual void ClearKeyIndex();
  // The text of the item's key property (a new item gets a temporary key).
  virtual std::string GetKey(int index);
  virtual TQVDataObject& GetItem(int index);
  // The first item whose key equals the text exactly, or nullptr. The key index is built once
  // and dropped by Add, Remove and Refresh; key changes made in between are not seen.
  virtual TQVDataObject* FindByKey(std::string_view key);
  // Takes over an object whose element was just appended under the parent (so that it is the
  // last node the XPath selects); returns its index.
  virtual int Add(std::unique_ptr<TQVDataObject> object);
  // Detaches the object's element and frees the object when the list holds it.
  virtual void Remove(TQVDataObject& object);
  // Detaches every item's element.
  virtual void Clear();
  virtual void Refresh();
  virtual bool AllValid();

  TQVDataObjectListParser& ListParser() const noexcept { return *FListParser; }
  // The item's element when no item object has been made for it yet, for reads that need none;
  // nullptr otherwise (read through GetItem then).
  const TXMLNode* UnwrappedItemNode(int index) const {
    return FStrategy->MayHoldItem(index) ? nullptr : FListParser->ItemNode(index);
  }

  // The item as T; EInvalidCast when it is not one.
  template <class T>
  T& ItemAs(int index) {
    if (T* item = dynamic_cast<T*>(&TQVDataObjectList::GetItem(index))) return *item;
    throw EInvalidCast(SInvalidCast);
  }
  template <class T>
  T* FindByKeyAs(std::string_view key) {
    TQVDataObject* item = FindByKey(key);
    if (item == nullptr) return nullptr;
    if (T* typed = dynamic_cast<T*>(item)) return typed;
    throw EInvalidCast(SInvalidCast);
  }
  template <class T>
  static std::unique_ptr<T> As(std::unique_ptr<TQVDataObjectList> list) {
    if (list == nullptr) return nullptr;
    if (dynamic_cast<T*>(list.get()) == nullptr) throw EInvalidCast(SInvalidCast);
    return std::unique_ptr<T>(static_cast<T*>(list.release()));
  }

private:
  const TQVDataObjectListClass* FClass;
  std::unique_ptr<TQVDataObjectListParser> FListParser;
  std::unique_ptr<TQVDataObjectListStrategy> FStrategy;
  // Key to the first position holding it; nullptr until built.
  std::unique_ptr<std::unordered_map<std::string, int>> FKeyIndex;
};

// A data object whose children form one list (created on first use, keeping all items).
class TQVDataObjectListParent : public TQVDataObject {
  QV_DATA_OBJECT(TQVDataObjectListParent, TQVDataObject)

public:
  // A list parent has no key.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;

  const TQVDataObjectListClass& ListClass() const { return ClassType().ListClass(); }
  std::string_view ListElementName() const { return ClassType().ListElementName(); }

  TQVDataObjectList& GetItems();
  int AddItem(std::unique_ptr<TQVDataObject> object);

  // The item list as T; EInvalidCast when the class's list is not one.
  template <class T>
  T& GetItemsAs() {
    if (T* list = dynamic_cast<T*>(&GetItems())) return *list;
    throw EInvalidCast(SInvalidCast);
  }

private:
  std::unique_ptr<TQVDataObjectList> FItems;
};
