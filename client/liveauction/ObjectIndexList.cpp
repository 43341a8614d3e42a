/*
 * Keeps objects in order and finds them by either of two text keys, ignoring letter case. Each
 * change to the entries ends in Changed, which marks the lookup tables stale and raises the
 * revision; the next lookup rebuilds both tables together. The positions stored in those tables
 * therefore hold only until the next change. An owning list frees an item when its entry is
 * deleted.
 */
#include "client/liveauction/ObjectIndexList.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/SysUtils.h"

namespace {

bool IsAscii(const std::string& s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// By now the derived part of the object is gone, so an override of Clear or Delete in a derived
// class is not reached from here.
TObjectIndexList::~TObjectIndexList() { TObjectIndexList::Clear(); }

int TObjectIndexList::Compare(const TLiveEventObject&, const TLiveEventObject&) const {
  throw EAbstractError(SAbstractError);
}

void TObjectIndexList::Clear() {
  while (!FEntries.empty()) Delete(0);
}

void TObjectIndexList::Delete(int index) {
  CheckIndex(index);
  TLiveEventObject* item = FEntries[static_cast<size_t>(index)].Item;
  // The entry leaves the list before its item is freed, so an item whose destructor looks at the
  // list no longer finds itself there.
  FEntries.erase(FEntries.begin() + index);
  Changed();
  if (FOwnsObjects) std::unique_ptr<TLiveEventObject> freed(item);
}

void TObjectIndexList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
}

TLiveEventObject* TObjectIndexList::GetItem(int index) const {
  CheckIndex(index);
  return FEntries[static_cast<size_t>(index)].Item;
}

const std::string& TObjectIndexList::GetId(int index) const {
  CheckIndex(index);
  return FEntries[static_cast<size_t>(index)].Id;
}

const std::string& TObjectIndexList::GetName(int index) const {
  CheckIndex(index);
  return FEntries[static_cast<size_t>(index)].Name;
}

int TObjectIndexList::AddObject(TLiveEventObject* item, const std::string& id, const std::string& name) {
  if (!item || !IsItemClass(*item)) throw EQuarnelError(SInvalidItemClass);
  FEntries.push_back({item, id, name});
  Changed();
  return Count() - 1;
}

void TObjectIndexList::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(from);
  CheckIndex(to);
  // The target counts positions after the removal: with A, B, C, D, moving 0 to 2 first leaves B,
  // C, D, and inserting at 2 gives B, C, A, D.
  TEntry entry = std::move(FEntries[static_cast<size_t>(from)]);
  FEntries.erase(FEntries.begin() + from);
  FEntries.insert(FEntries.begin() + to, std::move(entry));
  Changed();
}

void TObjectIndexList::Sort() {
  if (FEntries.size() < 2) return;
  // Lists without an order raise here, before anything moves.
  Compare(*FEntries[0].Item, *FEntries[1].Item);
  // An order of positions is sorted, so that the entries move once and all together.
  std::vector<size_t> order(FEntries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    return Compare(*FEntries[a].Item, *FEntries[b].Item) < 0;
  });
  std::vector<TEntry> sorted;
  sorted.reserve(FEntries.size());
  for (const size_t i : order) sorted.push_back(std::move(FEntries[i]));
  FEntries = std::move(sorted);
  Changed();
}

void TObjectIndexList::RebuildIndex() const {
  FIdIndex = {};
  FNameIndex = {};
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const TEntry& entry = FEntries[i];
    if (!IsAscii(entry.Id)) FIdIndex.AllAscii = false;
    if (!IsAscii(entry.Name)) FNameIndex.AllAscii = false;
    // emplace keeps the first entry filed under a key, so duplicates answer with the lowest index:
    // "Ab" at 0 and "AB" at 2 both fold to "ab" with 0, and Exact below maps "AB" to 0 as well.
    FIdIndex.First.emplace(LowerCase(entry.Id), static_cast<int>(i));
    FNameIndex.First.emplace(LowerCase(entry.Name), static_cast<int>(i));
  }
  for (TKeyIndex* index : {&FIdIndex, &FNameIndex}) {
    if (!index->AllAscii) continue;
    for (size_t i = 0; i < FEntries.size(); ++i) {
      const std::string& key = index == &FIdIndex ? FEntries[i].Id : FEntries[i].Name;
      index->Exact.emplace(key, index->First.at(LowerCase(key)));
    }
  }
  FIndexStale = false;
}

TLiveEventObject* TObjectIndexList::Find(const std::string& key, bool byName) const {
  if (FIndexStale) RebuildIndex();
  const TKeyIndex& index = byName ? FNameIndex : FIdIndex;
  if (index.AllAscii) {
    const auto exact = index.Exact.find(key);
    if (exact != index.Exact.end()) return FEntries[static_cast<size_t>(exact->second)].Item;
  }
  if (index.AllAscii && IsAscii(key)) {
    const auto found = index.First.find(LowerCase(key));
    return found == index.First.end() ? nullptr : FEntries[static_cast<size_t>(found->second)].Item;
  }
  // Reached when a stored key or the query goes beyond ASCII; the first match in list order wins,
  // as it does in the tables.
  for (const TEntry& entry : FEntries)
    if (AnsiSameText(byName ? entry.Name : entry.Id, key)) return entry.Item;
  return nullptr;
}

TLiveEventObject* TObjectIndexList::FindByID(const std::string& id) const { return Find(id, false); }

TLiveEventObject* TObjectIndexList::FindByName(const std::string& name) const { return Find(name, true); }
