#pragma once
// The keyed list behind every collection of the auction engine: items in order, each filed
// under an identifier and a second (name) key; lookups ignore letter case.

#include <memory>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Exceptions.h"

inline constexpr const char* SInvalidItemClass = "invalid class";

// The root of the engine's objects, so that lists can hold and free any of them.
class TLiveEventObject {
public:
  TLiveEventObject() = default;
  virtual ~TLiveEventObject() = default;
  TLiveEventObject(const TLiveEventObject&) = delete;
  TLiveEventObject& operator=(const TLiveEventObject&) = delete;
};

class TObjectIndexList {
public:
  explicit TObjectIndexList(bool ownsObjects) : FOwnsObjects(ownsObjects) {}
  virtual ~TObjectIndexList();
  TObjectIndexList(const TObjectIndexList&) = delete;
  TObjectIndexList& operator=(const TObjectIndexList&) = delete;

  // Whether item belongs to the class the list holds.
  virtual bool IsItemClass(const TLiveEventObject& item) const = 0;
  // Negative, zero or positive: the sort order. Lists that are never sorted raise the
  // abstract-method error.
  virtual int Compare(const TLiveEventObject& a, const TLiveEventObject& b) const;

  virtual void Clear();
  // Frees the item when the list owns it, then removes the entry.
  virtual void Delete(int index);

  int Count() const { return static_cast<int>(FEntries.size()); }
  bool OwnsObjects() const { return FOwnsObjects; }
  // Raises the list-index error for an index out of range.
  TLiveEventObject* GetItem(int index) const;
  const std::string& GetId(int index) const;
  const std::string& GetName(int index) const;
  TLiveEventObject* FindByID(const std::string& id) const;
  TLiveEventObject* FindByName(const std::string& name) const;
  // Raises "invalid class" for an item of another class; an owning list takes the item over
  // once it is added. Returns the new index.
  int AddObject(TLiveEventObject* item, const std::string& id, const std::string& name);
  void Move(int from, int to);
  // Stable: items with equal keys keep their order.
  void Sort();
  // Changes whenever an item is added, removed or moved, so that callers may keep look-ups.
  uint64_t Revision() const { return FRevision; }

private:
  struct TEntry {
    TLiveEventObject* Item;
    std::string Id;
    std::string Name;
  };
  // Keys folded to lower case when every key and the query are plain ASCII; otherwise the
  // lookup compares with the locale's case rules one entry after the other.
  struct TKeyIndex {
    std::unordered_map<std::string, int> First;
    // Each key as stored, with the answer of its folded lookup: most lookups spell a key the
    // way it was filed.
    std::unordered_map<std::string, int> Exact;
    bool AllAscii = true;
  };
  void CheckIndex(int index) const;
  void Changed() {
    FIndexStale = true;
    ++FRevision;
  }
  void RebuildIndex() const;
  TLiveEventObject* Find(const std::string& key, bool byName) const;

  std::vector<TEntry> FEntries;
  bool FOwnsObjects;
  mutable bool FIndexStale = true;
  uint64_t FRevision = 0;
  mutable TKeyIndex FIdIndex;
  mutable TKeyIndex FNameIndex;
};

// A list of one item class, with typed access. Owning lists are filled with Add (unique_ptr),
// the others with Add (reference).
template <class T>
class TTypedIndexList : public TObjectIndexList {
public:
  using TObjectIndexList::TObjectIndexList;

  bool IsItemClass(const TLiveEventObject& item) const override { return dynamic_cast<const T*>(&item) != nullptr; }

  T* GetItem(int index) const { return static_cast<T*>(TObjectIndexList::GetItem(index)); }
  T* FindByID(const std::string& id) const { return static_cast<T*>(TObjectIndexList::FindByID(id)); }

  T* Add(std::unique_ptr<T> item, const std::string& id, const std::string& name = {}) {
    if (!OwnsObjects()) throw EListError("The list does not own its items");
    T* raw = item.get();
    AddObject(raw, id, name);
    item.release();  // the list owns it now
    return raw;
  }
  T* Add(T& item, const std::string& id, const std::string& name = {}) {
    if (OwnsObjects()) throw EListError("The list owns its items");
    AddObject(&item, id, name);
    return &item;
  }

protected:
  static const T& As(const TLiveEventObject& item) { return static_cast<const T&>(item); }
};
