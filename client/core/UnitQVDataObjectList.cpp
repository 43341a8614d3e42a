/*
 * Splits a list into a parser that holds the selected nodes and a strategy that owns the item
 * objects, with TQVDataObjectList driving both. A request for an item goes from the list to its
 * strategy, which may have the parser wrap the node at that index; the parser then asks the list,
 * through a hook, which class to create. Nodes and item objects are matched by position, so Add,
 * Remove and Refresh renew the selection before the strategy adjusts what it holds. They also drop
 * the key index, because it stores positions too.
 */
#include "client/core/UnitQVDataObjectList.h"

#include <algorithm>

// ---- TQVDataObjectListParser ------------------------------------------------------------------------

TQVDataObjectListParser::TQVDataObjectListParser(const TQVDataParser& parentParser,
                                                 const TQVDataObjectClass& itemClass, std::string_view xpath)
    : FItemClass(&itemClass), FParentParser(&parentParser), FXPath(xpath) {}

const TQVDataObjectClass& TQVDataObjectListParser::GetItemClass(const TQVDataParser& itemParser) const {
  if (FItemClassHook) return FItemClassHook(itemParser, *FItemClass);
  return *FItemClass;
}

std::unique_ptr<TQVDataObject> TQVDataObjectListParser::CreateItem(int index) const {
  // The class is chosen while the parser is still owned here, since the hook may need to look at
  // the element; only then does the new object take the parser over.
  std::unique_ptr<TQVDataParser> parser = GetItemParser(index);
  const TQVDataObjectClass& cls = GetItemClass(*parser);
  return cls.CreateFromParser(std::move(parser));
}

int TQVDataObjectListParser::AfterAdd() {
  Refresh();
  return Count() - 1;
}

void TQVDataObjectListParser::AfterRemove() { Refresh(); }

TQVDataObjectListParserMSXML::TQVDataObjectListParserMSXML(const TQVDataParser& parentParser,
                                                           const TQVDataObjectClass& itemClass,
                                                           std::string_view xpath)
    : TQVDataObjectListParser(parentParser, itemClass, xpath) {
  Refresh();
}

std::unique_ptr<TQVDataParser> TQVDataObjectListParserMSXML::GetItemParser(int index) const {
  // Checked before the cast to size_t, which would turn a negative index into a huge one.
  if (index < 0 || index >= FNodes.Length()) throw EListError(Format(SListIndexError, {index}));
  return std::make_unique<TQVDataParserFreeThreadedMSXML>(FNodes[static_cast<size_t>(index)]);
}

// A linear search by node identity, so a different parser object over the same element still
// matches. A parser that is not an MSXML one gives -1 rather than an error.
int TQVDataObjectListParserMSXML::IndexOfNode(const TQVDataParser& parser) const {
  const TQVDataParserMSXML* msxml = AsMSXMLParser(parser);
  if (msxml == nullptr) return -1;
  for (int i = 0; i < FNodes.Length(); ++i)
    if (FNodes[static_cast<size_t>(i)].IsSameNode(msxml->GetNode())) return i;
  return -1;
}

void TQVDataObjectListParserMSXML::Refresh() {
  const TQVDataParserMSXML* parent = AsMSXMLParser(*FParentParser);
  if (parent == nullptr) throw EQuarnelError(SParserTypeNotSupported);
  FNodes = parent->SelectNodes(FXPath);
}

// ---- Strategies ---------------------------------------------------------------------------------------

TQVDataObjectListStrategyBuildAll::TQVDataObjectListStrategyBuildAll(TQVDataObjectListParser& listParser)
    : TQVDataObjectListStrategy(listParser) {
  // Only empty slots are made here; GetItem fills them one by one.
  FItems.resize(static_cast<size_t>(FListParser->Count()));
}

TQVDataObject& TQVDataObjectListStrategyBuildAll::GetItem(int index) {
  if (index < 0 || static_cast<size_t>(index) >= FItems.size())
    throw EListError(Format(SDataObjectListIndexError, {index}));
  std::unique_ptr<TQVDataObject>& slot = FItems[static_cast<size_t>(index)];
  if (slot == nullptr) slot = FListParser->CreateItem(index);
  return *slot;
}

// The caller must have refreshed the parser already, because the index comes from its count. With
// three slots and a fourth node just selected, Count() is 4, the index is 3 and the vector grows
// to four slots.
int TQVDataObjectListStrategyBuildAll::Add(std::unique_ptr<TQVDataObject> object) {
  const int index = FListParser->Count() - 1;
  if (index < 0) throw EListError(Format(SDataObjectListIndexError, {index}));
  const size_t slot = static_cast<size_t>(index);
  // The slot and the argument then own the same object, so the argument must let go or the object
  // would be freed twice.
  if (slot < FItems.size() && FItems[slot].get() == object.get()) {
    // Already ours: the list owned it before the call.
    (void)object.release();
    return index;
  }
  // An object made earlier for the same node, or whatever else stands in the slot, gives way.
  if (FItems.size() <= slot) FItems.resize(slot + 1);
  FItems[slot] = std::move(object);
  return index;
}

void TQVDataObjectListStrategyBuildAll::Remove(TQVDataObject& object, int position) {
  auto it = std::find_if(FItems.begin(), FItems.end(),
                         [&object](const std::unique_ptr<TQVDataObject>& item) { return item.get() == &object; });
  if (it != FItems.end()) {
    // Erasing, not just emptying, moves later items down one place, as the renewed selection did
    // with their nodes. If the node at 1 of three goes, the item in slot 2 moves to slot 1.
    FItems.erase(it);
  } else if (position >= 0 && static_cast<size_t>(position) < FItems.size()) {
    FItems.erase(FItems.begin() + position);
  }
}

void TQVDataObjectListStrategyBuildAll::Refresh() {
  // Resizing alone would keep old objects in slots whose nodes may have changed.
  FItems.clear();
  FItems.resize(static_cast<size_t>(FListParser->Count()));
}

TQVDataObject& TQVDataObjectListStrategyReuse::GetItem(int index) {
  // The old object is freed before the new one is made, even for the same index. If CreateItem
  // throws, nothing is held.
  FHeld.reset();
  FHeld = FListParser->CreateItem(index);
  return *FHeld;
}

int TQVDataObjectListStrategyReuse::Add(std::unique_ptr<TQVDataObject> object) {
  if (object.get() != FHeld.get()) FHeld = std::move(object);
  else (void)object.release();
  return FListParser->Count() - 1;
}

void TQVDataObjectListStrategyReuse::Remove(TQVDataObject& object, int) {
  if (FHeld.get() == &object) FHeld.reset();
}

// ---- TQVDataObjectListClass ----------------------------------------------------------------------------

bool TQVDataObjectListClass::InheritsFrom(const TQVDataObjectListClass& other) const noexcept {
  for (const TQVDataObjectListClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (cls == &other) return true;
  return false;
}

const TQVDataObjectClass& TQVDataObjectListClass::ItemClass() const {
  // The search starts at the class itself, so the nearest class that names an item class wins over
  // its ancestors.
  for (const TQVDataObjectListClass* cls = this; cls != nullptr; cls = cls->FParent)
    if (cls->FItemClass != nullptr) return *cls->FItemClass;
  throw EAbstractError(SAbstractError);
}

std::unique_ptr<TQVDataObjectList> TQVDataObjectListClass::Create(TQVDataObject& parent, int strategy,
                                                                  std::string_view xpath) const {
  return FMake(TQVDataObjectListConstruction(*this, parent, strategy, xpath));
}

// ---- TQVDataObjectList ---------------------------------------------------------------------------------

const TQVDataObjectListClass TQVDataObjectList::ClassInfo =
    TQVDataObjectListClass::Of<TQVDataObjectList>("TQVDataObjectList");

TQVDataObjectList::TQVDataObjectList(const TQVDataObjectListConstruction& construction)
    : FClass(&construction.FClass),
      FListParser(TQVDataObjectFactory::CreateListParser(construction.FParent.Parser(), construction.FXPath,
                                                         construction.FClass.ItemClass())) {
  // The hook captures this, which stays valid because the list cannot be copied and owns the
  // parser. It calls a virtual method, so overrides in derived lists take effect when items are
  // made after construction.
  FListParser->SetItemClassHook([this](const TQVDataParser& itemParser,
                                       const TQVDataObjectClass& itemClass) -> const TQVDataObjectClass& {
    return GetItemClassForNode(itemParser, itemClass);
  });
  switch (construction.FStrategy) {
    case lsBuildAll: FStrategy = std::make_unique<TQVDataObjectListStrategyBuildAll>(*FListParser); break;
    case lsReuse: FStrategy = std::make_unique<TQVDataObjectListStrategyReuse>(*FListParser); break;
    default: throw EQuarnelError(SUndefinedStrategy);
  }
}

TQVDataObjectList::~TQVDataObjectList() = default;

int TQVDataObjectList::Count() const { return FListParser->Count(); }

const TQVDataObjectClass& TQVDataObjectList::GetItemClassForNode(const TQVDataParser&,
                                                                 const TQVDataObjectClass& itemClass) const {
  return itemClass;
}

void TQVDataObjectList::BuildKeyIndex() {
  if (FKeyIndex != nullptr) return;
  // Hashed: lists of thousands are searched once per item of another list.
  auto index = std::make_unique<std::unordered_map<std::string, int>>();
  const int count = Count();
  index->reserve(static_cast<size_t>(count));
  // emplace ignores a key that is already present, so the first position wins: keys a, b, a give a
  // at 0 and b at 1.
  for (int i = 0; i < count; ++i) index->emplace(GetKey(i), i);
  // Stored only when complete, so an exception from GetKey leaves no partial index behind.
  FKeyIndex = std::move(index);
}

void TQVDataObjectList::ClearKeyIndex() { FKeyIndex.reset(); }

std::string TQVDataObjectList::GetKey(int index) {
  TQVDataObject& item = GetItem(index);
  TQVIDProperty* key = item.GetIDProperty();
  if (key == nullptr) throw EQuarnelError(Format(SListItemsHaveNoKey, {item.ClassName()}));
  return key->GetAsString();
}

TQVDataObject& TQVDataObjectList::GetItem(int index) { return FStrategy->GetItem(index); }

TQVDataObject* TQVDataObjectList::FindByKey(std::string_view key) {
  BuildKeyIndex();
  const auto found = FKeyIndex->find(std::string(key));
  // The index holds positions, not objects, so the item is fetched anew; under lsReuse that
  // replaces the object held until now.
  return found != FKeyIndex->end() ? &GetItem(found->second) : nullptr;
}

int TQVDataObjectList::Add(std::unique_ptr<TQVDataObject> object) {
  // Must come first, as the strategy takes the last selected position for the new object.
  FListParser->AfterAdd();
  const int index = FStrategy->Add(std::move(object));
  ClearKeyIndex();
  return index;
}

void TQVDataObjectList::Remove(TQVDataObject& object) {
  // Read before AfterRemove selects again, since the removed element would no longer be found.
  const int position = FListParser->IndexOfNode(object.Parser());
  object.Detach();
  FListParser->AfterRemove();
  // This may free the object, so the reference must not be used afterwards.
  FStrategy->Remove(object, position);
  ClearKeyIndex();
}

void TQVDataObjectList::Clear() {
  const int count = Count();
  // The selection is not renewed inside the loop, so positions stay fixed while elements are
  // detached.
  for (int i = 0; i < count; ++i) GetItem(i).Detach();
  Refresh();
}

void TQVDataObjectList::Refresh() {
  FListParser->Refresh();
  FStrategy->Refresh();
  ClearKeyIndex();
}

// Stops at the first invalid item, leaving later ones unvalidated; an empty list is valid.
bool TQVDataObjectList::AllValid() {
  const int count = Count();
  for (int i = 0; i < count; ++i)
    if (!GetItem(i).Validate()) return false;
  return true;
}

// ---- TQVDataObjectListParent ---------------------------------------------------------------------------

const TQVDataObjectClass TQVDataObjectListParent::ClassInfo =
    TQVDataObjectClass::Of<TQVDataObjectListParent>("TQVDataObjectListParent");

void TQVDataObjectListParent::ClearCache() {
  TQVDataObject::ClearCache();
  // Frees the list with its item objects, so references obtained from GetItems end here; the next
  // call builds a new list.
  FItems.reset();
}

TQVDataObjectList& TQVDataObjectListParent::GetItems() {
  if (FItems == nullptr) FItems = ListClass().Create(*this, lsBuildAll, ListElementName());
  return *FItems;
}

int TQVDataObjectListParent::AddItem(std::unique_ptr<TQVDataObject> object) {
  // If this call creates the list, its first selection already includes the appended element. Add
  // then selects again and fills that last, still empty slot.
  return GetItems().Add(std::move(object));
}
