#pragma once
// Small classes that live beside the server session: the payload of tree nodes and list items,
// a string list with one reference per string, a string list with an exact, case-sensitive
// search, and the lock that guards the floating-point masking counter. The list-view export
// reads an item model and lives in client/core/qt (ListViewToXML.h).

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/xml/XmlDom.h"

// What a navigation-tree node or list item carries: the XML node it shows (shared), the data
// path (an XPath relative to the owner's XML that selects the entry's own data, "." for that XML
// itself), the tree-node id (a GUID text, also written into the node as treenodeid by the tree
// helpers) and the owner level (how many parent steps lead to the node whose XML holds the
// data). Created empty; the tree and list helpers fill it.
class TQuarnelTreeNodeData {
public:
  TQuarnelTreeNodeData() = default;

  const TXMLNode& XmlNode() const { return FXmlNode; }
  void SetXmlNode(TXMLNode node) { FXmlNode = std::move(node); }
  const std::string& DataPath() const { return FDataPath; }
  void SetDataPath(std::string value) { FDataPath = std::move(value); }
  const std::string& TreeNodeId() const { return FTreeNodeId; }
  void SetTreeNodeId(std::string value) { FTreeNodeId = std::move(value); }
  int OwnerLevel() const { return FOwnerLevel; }
  void SetOwnerLevel(int value) { FOwnerLevel = value; }

private:
  TXMLNode FXmlNode;
  std::string FDataPath;
  std::string FTreeNodeId;
  int FOwnerLevel = 0;
};

// A string list with one reference per string, always at the same index. TRef is a shared
// handle whose default value is the nil reference (TXMLNode, std::shared_ptr<...>). Use it
// unsorted: sorting moves the strings without their references. Operations of the base that
// replace the whole contents (SetText, Assign) leave nil references.
template <class TRef>
class TInterfaceStringList : public TStringList {
public:
  TInterfaceStringList() = default;

  int Add(const std::string& s) override {
    const int before = Count();
    int index;
    {
      TOwnChange guard(*this);
      index = TStringList::Add(s);
    }
    if (Count() > before) FRefs.insert(FRefs.begin() + index, TRef{});
    return index;
  }
  int AddInterface(const std::string& s, TRef ref) {
    const int index = Add(s);
    SetInterface(index, std::move(ref));
    return index;
  }
  void Insert(int index, const std::string& s) override {
    {
      TOwnChange guard(*this);
      TStringList::Insert(index, s);
    }
    FRefs.insert(FRefs.begin() + index, TRef{});
  }
  void Delete(int index) override {
    {
      TOwnChange guard(*this);
      TStringList::Delete(index);
    }
    FRefs.erase(FRefs.begin() + index);
  }
  void Exchange(int index1, int index2) override {
    {
      TOwnChange guard(*this);
      TStringList::Exchange(index1, index2);
    }
    std::swap(FRefs[static_cast<size_t>(index1)], FRefs[static_cast<size_t>(index2)]);
  }
  void Clear() override {
    {
      TOwnChange guard(*this);
      TStringList::Clear();
    }
    FRefs.clear();
  }

  // Index checks as for the strings.
  const TRef& GetInterface(int index) const {
    Strings(index);
    return FRefs[static_cast<size_t>(index)];
  }
  void SetInterface(int index, TRef ref) {
    Strings(index);
    FRefs[static_cast<size_t>(index)] = std::move(ref);
  }

protected:
  void Changed() override {
    // A change made by the base alone (SetText, Assign, Sort) keeps one reference per string.
    if (FOwnChange == 0 && FRefs.size() != static_cast<size_t>(Count())) {
      FRefs.resize(static_cast<size_t>(Count()));
    }
  }

private:
  struct TOwnChange {
    explicit TOwnChange(TInterfaceStringList& list) : FList(list) { ++FList.FOwnChange; }
    ~TOwnChange() { --FList.FOwnChange; }
    TInterfaceStringList& FList;
  };

  std::vector<TRef> FRefs;
  int FOwnChange = 0;
};

// A string list whose IndexOf finds the first string equal to a text, case-sensitively, through
// one search text: "|" followed, for each string, by its index, "=", the string and "|"
// (|0=red|1=green|). Every change marks the search text stale; IndexOf rebuilds it first while
// AutoRebuild is on (the default).
class TSearchStringList : public TStringList {
public:
  TSearchStringList() = default;

  // The first index whose string equals s exactly, or -1.
  int IndexOf(const std::string& s) const override;
  // Rebuilds the search text when it is stale.
  void RebuildSearchText() const;

  const std::string& SearchText() const { return FSearchText; }
  bool Stale() const { return FStale; }
  bool AutoRebuild() const { return FAutoRebuild; }
  void SetAutoRebuild(bool value) { FAutoRebuild = value; }

protected:
  void Changed() override { FStale = true; }

private:
  mutable std::string FSearchText = "|";
  mutable bool FStale = false;
  // Some string holds "|" or "=", which the search text cannot represent.
  mutable bool FUnrepresentable = false;
  bool FAutoRebuild = true;
};

// One critical section: Enter and Leave are the plain enter and leave; callers pair them with
// a guaranteed leave (std::lock_guard works through lock and unlock). The same thread may enter
// again, as with a critical section.
class TWriteCriticalSection {
public:
  TWriteCriticalSection() = default;
  virtual ~TWriteCriticalSection() = default;
  TWriteCriticalSection(const TWriteCriticalSection&) = delete;
  TWriteCriticalSection& operator=(const TWriteCriticalSection&) = delete;

  virtual void Enter() { FLock.lock(); }
  virtual void Leave() { FLock.unlock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }

private:
  std::recursive_mutex FLock;
};
