/*
 * Builds and maintains the client-side tree behind the contract views: roots per access level,
 * their folder nodes, the contract lists in them and the statistics counted from a list. Children
 * are created on first use by the getters, held in unique_ptr members and dropped by ClearCache.
 * Access level and folder id flow downwards: a root stamps its level on its root folder, and a
 * node stamps both on its folder and contract lists. Invalidation and removal walk the same tree
 * recursively and turn back at nodes not yet received. Requests are written from a copy with the
 * children detached, which leaves the live tree as it is.
 */
#include "client/contracts/UnitQVContractFolders.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// A new item under a list parent, registered with its item list.
template <class TItem, class TParent>
TItem& NewItem(TParent& parent) {
  // AddItem gives the index under which GetItem finds the new item again. The cast is unchecked,
  // so TItem must be the item class that the parent's list is registered with.
  return static_cast<TItem&>(parent.GetItems().GetItem(parent.AddItem(TItem::CreateNewChild(parent))));
}

// Groups of contracts by a key text in the order their first contract appeared, then sorted by
// size, largest first; equal sizes keep that order.
struct TGroup {
  std::string Key;
  // Indexes the contract list, not the vector of groups, so it still holds after the groups are
  // sorted.
  int First = 0;  // index of the group's first contract
  int Count = 0;
};

template <class TKey>
std::vector<TGroup> GroupContracts(TQVContractList& contracts, TKey key) {
  // For the keys B, A, A, C the groups start as B (first 0, count 1), A (first 1, count 2) and C
  // (first 3, count 1), and the sort returns A, B, C.
  std::vector<TGroup> groups;
  std::map<std::string, size_t> index;
  for (int i = 0; i < contracts.Count(); ++i) {
    const std::string text = key(contracts.GetItem(i));
    // emplace leaves an existing key alone, and groups.size() is the position the new group gets
    // from the push_back below. In both cases the iterator leads to the right group.
    auto [at, added] = index.emplace(text, groups.size());
    if (added) groups.push_back({text, i, 0});
    ++groups[at->second].Count;
  }
  // Has to be the stable sort, since std::sort may reorder groups of equal size. The positions in
  // the index map are stale from here on.
  std::stable_sort(groups.begin(), groups.end(), [](const TGroup& a, const TGroup& b) { return a.Count > b.Count; });
  return groups;
}

// The contract is carried over as XML into a new contract of the target, so the source stays in
// its own list and later changes to it do not show in the copy.
void AppendCopy(TQVContracts& target, TQVContract& contract) { target.AddContract().SetXML(contract.GetXML()); }
}  // namespace

// Descriptors in one source file are initialised from top to bottom. A list takes its item's
// descriptor and a parent takes its list's, so keep the order item, list, parent when adding a
// kind.
const Cls TQVContractByType::ClassInfo = Cls::Of<TQVContractByType>("TQVContractByType").WithElementName("qn:contractbytype");
const ListCls TQVContractByTypeList::ClassInfo =
    ListCls::Of<TQVContractByTypeList>("TQVContractByTypeList").WithItemClass(TQVContractByType::ClassInfo);
const Cls TQVContractsByType::ClassInfo = Cls::Of<TQVContractsByType>("TQVContractsByType")
                                              .WithElementName("qn:contractsbytype")
                                              .WithList(TQVContractByTypeList::ClassInfo, "qn:contractbytype");
const Cls TQVContractByOwner::ClassInfo =
    Cls::Of<TQVContractByOwner>("TQVContractByOwner").WithElementName("qn:contractbyowner");
const ListCls TQVContractByOwnerList::ClassInfo =
    ListCls::Of<TQVContractByOwnerList>("TQVContractByOwnerList").WithItemClass(TQVContractByOwner::ClassInfo);
const Cls TQVContractsByOwner::ClassInfo = Cls::Of<TQVContractsByOwner>("TQVContractsByOwner")
                                               .WithElementName("qn:contractsbyowner")
                                               .WithList(TQVContractByOwnerList::ClassInfo, "qn:contractbyowner");
const Cls TQVContractByState::ClassInfo =
    Cls::Of<TQVContractByState>("TQVContractByState").WithElementName("qn:contractbystate");
const ListCls TQVContractByStateList::ClassInfo =
    ListCls::Of<TQVContractByStateList>("TQVContractByStateList").WithItemClass(TQVContractByState::ClassInfo);
const Cls TQVContractsByState::ClassInfo = Cls::Of<TQVContractsByState>("TQVContractsByState")
                                               .WithElementName("qn:contractsbystate")
                                               .WithList(TQVContractByStateList::ClassInfo, "qn:contractbystate");
// Has no element name because it serves as a base: its UserTag throws, and the important and to-do
// lists derived from it bring their own names.
const Cls TQVContractDashboardUserTagContracts::ClassInfo =
    Cls::Of<TQVContractDashboardUserTagContracts>("TQVContractDashboardUserTagContracts");
const Cls TQVImportantContracts::ClassInfo =
    Cls::Of<TQVImportantContracts>("TQVImportantContracts").WithElementName("qn:importantcontracts");
const Cls TQVToDoContracts::ClassInfo = Cls::Of<TQVToDoContracts>("TQVToDoContracts").WithElementName("qn:todocontracts");
const Cls TQVContractDashboardMyAssignedContracts::ClassInfo =
    Cls::Of<TQVContractDashboardMyAssignedContracts>("TQVContractDashboardMyAssignedContracts")
        .WithElementName("qn:contractdashboardmyassignedcontracts");
const Cls TQVContractStatistics::ClassInfo =
    Cls::Of<TQVContractStatistics>("TQVContractStatistics").WithElementName("qn:contractstatistics");
// Shares its element name with TQVContractStatistics, so the name alone does not tell the two
// classes apart.
const Cls TQVContractDashboardRootStatistics::ClassInfo =
    Cls::Of<TQVContractDashboardRootStatistics>("TQVContractDashboardRootStatistics").WithElementName("qn:contractstatistics");
const Cls TQVContractFolderBase::ClassInfo = Cls::Of<TQVContractFolderBase>("TQVContractFolderBase");
const Cls TQVContractRootFolder::ClassInfo =
    Cls::Of<TQVContractRootFolder>("TQVContractRootFolder").WithElementName("qn:contractrootfolder");
const Cls TQVContractFolder::ClassInfo = Cls::Of<TQVContractFolder>("TQVContractFolder").WithElementName("qn:contractfolder");
const ListCls TQVContractFolderList::ClassInfo =
    ListCls::Of<TQVContractFolderList>("TQVContractFolderList").WithItemClass(TQVContractFolder::ClassInfo);
const Cls TQVContractFolders::ClassInfo = Cls::Of<TQVContractFolders>("TQVContractFolders")
                                              .WithElementName("qn:contractfolders")
                                              .WithList(TQVContractFolderList::ClassInfo, "qn:contractfolder");
const Cls TQVContractsByAccessLevel::ClassInfo = Cls::Of<TQVContractsByAccessLevel>("TQVContractsByAccessLevel")
                                                     .WithElementName("qn:contractsbyaccesslevel")
                                                     .WithList(TQVContractList::ClassInfo, "qn:contract");
const Cls TQVContractDashboardRoot::ClassInfo = Cls::Of<TQVContractDashboardRoot>("TQVContractDashboardRoot");
const Cls TQVAccessLevelContracts::ClassInfo = Cls::Of<TQVAccessLevelContracts>("TQVAccessLevelContracts");
const Cls TQVMyContracts::ClassInfo = Cls::Of<TQVMyContracts>("TQVMyContracts").WithElementName("qn:mycontracts");
const Cls TQVAllContracts::ClassInfo = Cls::Of<TQVAllContracts>("TQVAllContracts").WithElementName("qn:allcontracts");
const Cls TQVMyAssignedContracts::ClassInfo =
    Cls::Of<TQVMyAssignedContracts>("TQVMyAssignedContracts").WithElementName("qn:myassignedcontracts");
const Cls TQVContractSavedSearchCount::ClassInfo =
    Cls::Of<TQVContractSavedSearchCount>("TQVContractSavedSearchCount").WithElementName("qn:contractsavedsearchcount");
const ListCls TQVContractSavedSearchCountList::ClassInfo =
    ListCls::Of<TQVContractSavedSearchCountList>("TQVContractSavedSearchCountList")
        .WithItemClass(TQVContractSavedSearchCount::ClassInfo);
const Cls TQVContractSavedSearchCounts::ClassInfo =
    Cls::Of<TQVContractSavedSearchCounts>("TQVContractSavedSearchCounts")
        .WithElementName("qn:contractsavedsearchcounts")
        .WithList(TQVContractSavedSearchCountList::ClassInfo, "qn:contractsavedsearchcount");

// Text that is no number gives 0, and the mask keeps the low seven bits, so the result lies
// between 0 and 127. "1" gives 1, and "129" gives 1 as well.
int ContractAccessLevelOf(const TQVContractAccessLevelProperty& level) { return StrToIntDef(level.GetText(), 0) & 0x7F; }

// ---- Statistics -------------------------------------------------------------------------------

int TQVContractDashboardUserTagContracts::UserTag() const { throw EAbstractError("Abstract Error"); }

TQVContractStatistics::~TQVContractStatistics() = default;

// Destroys the child objects, so references obtained earlier from the getters must not be used
// afterwards. The next getter call creates the child anew.
void TQVContractStatistics::ClearCache() {
  FByType.reset();
  FByOwner.reset();
  FByState.reset();
  FImportant.reset();
  FToDo.reset();
  FAssigned.reset();
}

// Creates the child on the first call and returns the same object until ClearCache. The five
// getters after it work the same way.
TQVContractsByType& TQVContractStatistics::GetContractsByType() {
  if (!FByType) FByType = TQVContractsByType::CreateChild(*this);
  return *FByType;
}

TQVContractsByOwner& TQVContractStatistics::GetContractsByOwner() {
  if (!FByOwner) FByOwner = TQVContractsByOwner::CreateChild(*this);
  return *FByOwner;
}

TQVContractsByState& TQVContractStatistics::GetContractsByState() {
  if (!FByState) FByState = TQVContractsByState::CreateChild(*this);
  return *FByState;
}

TQVImportantContracts& TQVContractStatistics::GetImportantContracts() {
  if (!FImportant) FImportant = TQVImportantContracts::CreateChild(*this);
  return *FImportant;
}

TQVToDoContracts& TQVContractStatistics::GetToDoContracts() {
  if (!FToDo) FToDo = TQVToDoContracts::CreateChild(*this);
  return *FToDo;
}

TQVContractDashboardMyAssignedContracts& TQVContractStatistics::GetMyAssignedContracts() {
  if (!FAssigned) FAssigned = TQVContractDashboardMyAssignedContracts::CreateChild(*this);
  return *FAssigned;
}

// Fills the statistics in place and can be called again, because each list is cleared before it is
// refilled. The user id of the assigned list must be set beforehand, as it decides which contracts
// are copied there.
void TQVContractStatistics::Compute(TQVContractList& contracts) {
  const int count = contracts.Count();
  GetContractCount().SetAsInteger(count);
  // Only mark 1 counts as read and any other value as unread: of five contracts with two marked 1,
  // the unread count is 3.
  int read = 0;
  for (int i = 0; i < count; ++i)
    if (contracts.GetItem(i).GetUserSettings().GetContractUserMarkID().GetMark() == 1) ++read;
  GetUnreadCount().SetAsInteger(count - read);

  TQVContractsByType& byType = GetContractsByType();
  byType.GetList().Clear();
  // Groups by the text of the id, so contracts whose type id text is empty share one group.
  for (const TGroup& group : GroupContracts(contracts, [](TQVContract& c) { return c.GetContractTypeID().GetText(); })) {
    TQVContractByType& item = NewItem<TQVContractByType>(byType);
    item.GetContractTypeID().SetAsString(group.Key);
    item.GetContractCount().SetAsInteger(group.Count);
  }
  TQVContractsByOwner& byOwner = GetContractsByOwner();
  byOwner.GetList().Clear();
  for (const TGroup& group : GroupContracts(contracts, [](TQVContract& c) { return c.GetOwnerUserID().GetText(); })) {
    // The name shown for an owner comes from the first contract of the group. Contracts are
    // grouped by id alone, so differing names on later ones have no effect.
    TQVContract& first = contracts.GetItem(group.First);
    TQVContractByOwner& item = NewItem<TQVContractByOwner>(byOwner);
    item.GetUserID().SetAsString(group.Key);
    item.GetFirstName().SetAsString(first.GetOwnerFirstName().GetAsString());
    item.GetLastName().SetAsString(first.GetOwnerLastName().GetAsString());
    item.GetContractCount().SetAsInteger(group.Count);
  }
  TQVContractsByState& byState = GetContractsByState();
  byState.GetList().Clear();
  // By the state a contract is in: an absent attribute reads as Drafting and counts with it.
  for (const TGroup& group :
       GroupContracts(contracts, [](TQVContract& c) { return std::to_string(c.GetContractStateID().GetState()); })) {
    TQVContractByState& item = NewItem<TQVContractByState>(byState);
    // The group key is the state's number as text. Reading the state from the group's first
    // contract avoids converting it back.
    item.GetContractStateID().SetState(contracts.GetItem(group.First).GetContractStateID().GetState());
    item.GetContractCount().SetAsInteger(group.Count);
  }

  // The casts give both lists the common base type that the braced list needs. The virtual UserTag
  // then selects the contracts: tag 2 goes to the important list, tag 1 to the to-do list, and a
  // contract with another tag to neither.
  for (TQVContractDashboardUserTagContracts* tagged :
       {static_cast<TQVContractDashboardUserTagContracts*>(&GetImportantContracts()),
        static_cast<TQVContractDashboardUserTagContracts*>(&GetToDoContracts())}) {
    tagged->GetList().Clear();
    for (int i = 0; i < count; ++i) {
      TQVContract& contract = contracts.GetItem(i);
      if (contract.GetUserSettings().GetContractUserTagID().GetTag() == tagged->UserTag()) AppendCopy(*tagged, contract);
    }
  }
  TQVContractDashboardMyAssignedContracts& assigned = GetMyAssignedContracts();
  assigned.GetList().Clear();
  const std::string userId = assigned.GetUserID().GetText();
  for (int i = 0; i < count; ++i) {
    TQVContract& contract = contracts.GetItem(i);
    // The HasValue test keeps contracts without an assignee out even when the user id is empty.
    if (contract.GetAssigneeID().HasValue() && contract.GetAssigneeID().GetText() == userId) AppendCopy(assigned, contract);
  }
  // Set last, so an exception on the way does not mark half-filled statistics as available. A
  // value left by an earlier run stays.
  GetAreStatisticsAvailable().SetAsBoolean(true);
}

// ---- Folders ----------------------------------------------------------------------------------

TQVContractFolderBase::~TQVContractFolderBase() = default;

void TQVContractFolderBase::ClearCache() {
  FFolders.reset();
  FContracts.reset();
  FStatistics.reset();
}

int TQVContractFolderBase::AccessLevel() { throw EAbstractError("Abstract Error"); }
std::string TQVContractFolderBase::FolderID() { throw EAbstractError("Abstract Error"); }

// Detaching happens on a copy because doing it on the node itself would tear the loaded children
// out of the live tree. The getters call the virtual AccessLevel and FolderID, which throw in the
// base, so the copy has to be of the node's actual class.
std::string TQVContractFolderBase::GetRequestXML() const {
  std::unique_ptr<TQVDataObject> copy = ClassType().CreateCopy(*this);
  auto& node = static_cast<TQVContractFolderBase&>(*copy);
  node.GetContracts().Detach();
  node.GetFolders().Detach();
  node.GetStatistics().Detach();
  // The qualified name calls the base version directly. A plain virtual call would enter this
  // override again on the copy and never end.
  return node.TQVDataObject::GetRequestXML();
}

TQVContractFolders& TQVContractFolderBase::GetFolders() {
  if (!FFolders) {
    // Both values are read before the member is assigned. If one of the calls throws, no list
    // without its folder id and level stays cached for the next caller.
    const std::string folderId = FolderID();
    const int level = AccessLevel();
    FFolders = TQVContractFolders::CreateChild(*this);
    FFolders->GetParentContractFolderID().SetAsString(folderId);
    FFolders->GetAccessLevel().SetLevel(level);
  }
  return *FFolders;
}

// Folder id, level and the full-records flag are handed down only when the list is created.
// Changing them on the node later does not reach a cached list until ClearCache has dropped it.
TQVContracts& TQVContractFolderBase::GetContracts() {
  if (!FContracts) {
    const std::string folderId = FolderID();
    const int level = AccessLevel();
    const bool full = GetReturnFullRecords().GetAsBoolean();
    FContracts = TQVContracts::CreateChild(*this);
    FContracts->GetParentContractFolderID().SetAsString(folderId);
    FContracts->GetAccessLevel().SetLevel(level);
    FContracts->GetReturnFullRecords().SetAsBoolean(full);
  }
  return *FContracts;
}

TQVContractStatistics& TQVContractFolderBase::GetStatistics() {
  if (!FStatistics) FStatistics = TQVContractStatistics::CreateChild(*this);
  return *FStatistics;
}

void TQVContractFolderBase::InvalidateContracts() {
  // A node that was not received ends the walk, and the folders below it are not visited. The
  // node's own received flag stays set; only that of its contract list is cleared.
  if (!GetReceived().GetAsBoolean()) return;
  GetContracts().GetReceived().SetAsBoolean(false);
  TQVContractFolderList& folders = GetFolders().GetList();
  for (int i = 0; i < folders.Count(); ++i) folders.GetItem(i).InvalidateContracts();
}

// Recurses by way of TQVContractFolders::RemoveContract, which calls this method on each
// sub-folder. The walk does not stop at a first hit, so a contract listed in several received
// folders is taken up in each.
void TQVContractFolderBase::RemoveContract(TQVContract& contract) {
  if (!GetReceived().GetAsBoolean()) return;
  GetContracts().RemoveContract(contract);
  GetFolders().RemoveContract(contract);
}

// Tries the plain translated name, then numbers from 1. With "New Folder" and "New Folder 2"
// present the result is "New Folder 1". The comparison is case-sensitive, and the loop ends
// because the parent has a finite number of sub-folders.
std::string TQVContractFolder::MakeNewFolderName(TQVContractFolderBase& parent) {
  const std::string base = parent.Translate(SNewFolderName);
  TQVContractFolderList& folders = parent.GetFolders().GetList();
  const auto taken = [&](const std::string& name) {
    for (int i = 0; i < folders.Count(); ++i)
      if (folders.GetItem(i).GetName().GetAsString() == name) return true;
    return false;
  };
  std::string name = base;
  for (int number = 1; taken(name); ++number) name = base + " " + std::to_string(number);
  return name;
}

// Throws EQVContractError with a translated message at the first rule broken, and returns normally
// when the name is acceptable. Only sub-folders held in the parent's list are compared.
void TQVContractFolder::ValidateInFolder(TQVContractFolderBase& parent) {
  const std::string name = GetName().GetAsString();
  if (name.empty()) throw EQVContractError(Translate(SErrorEmptyFolderName));
  if (!IsValidContractFolderName(name)) throw EQVContractError(Translate(SErrorFolderInvalidChars));
  const std::string id = GetContractFolderID().GetAsString();
  TQVContractFolderList& folders = parent.GetFolders().GetList();
  for (int i = 0; i < folders.Count(); ++i) {
    TQVContractFolder& other = folders.GetItem(i);
    // A folder being renamed may already be in the list and would meet its own name, so an entry
    // with the same id is not counted as a duplicate.
    if (other.GetName().GetAsString() == name && other.GetContractFolderID().GetAsString() != id)
      throw EQVContractError(Translate(SErrorDuplicateFolderName));
  }
}

// Sets no name; MakeNewFolderName supplies a free one. Parent id and level are passed on only when
// the list has them. A level that is left out still reads as 0 through ContractAccessLevelOf.
TQVContractFolder& TQVContractFolders::AddFolder() {
  const std::string parentId = GetParentContractFolderID().GetText();
  const std::string level = GetAccessLevel().GetText();
  TQVContractFolder& folder = NewItem<TQVContractFolder>(*this);
  if (!parentId.empty()) folder.GetParentContractFolderID().SetAsString(parentId);
  if (!level.empty()) folder.GetAccessLevel().SetLevel(ContractAccessLevelOf(GetAccessLevel()));
  return folder;
}

// Each folder applies its own received check, so folders that are not loaded are passed over.
void TQVContractFolders::RemoveContract(TQVContract& contract) {
  TQVContractFolderList& folders = GetList();
  for (int i = 0; i < folders.Count(); ++i) folders.GetItem(i).RemoveContract(contract);
}

// ---- Roots ------------------------------------------------------------------------------------

TQVContractDashboardRoot::~TQVContractDashboardRoot() = default;

void TQVContractDashboardRoot::ClearCache() {
  FRootFolder.reset();
  FStatistics.reset();
}

int TQVContractDashboardRoot::AccessLevel() const { throw EAbstractError("Abstract Error"); }

// Follows the same scheme as TQVContractFolderBase::GetRequestXML: copy, detach the children from
// the copy, then call the base version by its qualified name to avoid recursion.
std::string TQVContractDashboardRoot::GetRequestXML() const {
  std::unique_ptr<TQVDataObject> copy = ClassType().CreateCopy(*this);
  auto& root = static_cast<TQVContractDashboardRoot&>(*copy);
  root.GetRootFolder().Detach();
  root.GetStatistics().Detach();
  return root.TQVDataObject::GetRequestXML();
}

TQVContractRootFolder& TQVContractDashboardRoot::GetRootFolder() {
  if (!FRootFolder) {
    FRootFolder = TQVContractRootFolder::CreateChild(*this);
    // The level is fixed by the root's class, 1 for TQVMyContracts and 0 for TQVAllContracts. Once
    // written here, the root folder reads it back from its attribute and passes it to its own
    // folder and contract lists.
    FRootFolder->GetAccessLevel().SetLevel(AccessLevel());
  }
  return *FRootFolder;
}

TQVContractDashboardRootStatistics& TQVContractDashboardRoot::GetStatistics() {
  if (!FStatistics) FStatistics = TQVContractDashboardRootStatistics::CreateChild(*this);
  return *FStatistics;
}

TQVAccessLevelContracts::~TQVAccessLevelContracts() = default;

TQVContractsByAccessLevel& TQVAccessLevelContracts::GetContractsByAccessLevel() {
  if (!FContractsByAccessLevel) {
    // Made with Create rather than CreateChild, so the list is not part of this root's element and
    // GetRequestXML has nothing to detach for it. The inherited ClearCache, InvalidateContracts
    // and RemoveContract do not touch it either.
    FContractsByAccessLevel = TQVContractsByAccessLevel::Create();
    FContractsByAccessLevel->GetAccessLevel().SetLevel(AccessLevel());
  }
  return *FContractsByAccessLevel;
}

TQVMyAssignedContracts::~TQVMyAssignedContracts() = default;

void TQVMyAssignedContracts::ClearCache() { FContracts.reset(); }

// Unlike the contract list of a folder node, this one is given no folder id, access level or
// full-records flag.
TQVContracts& TQVMyAssignedContracts::GetContracts() {
  if (!FContracts) FContracts = TQVContracts::CreateChild(*this);
  return *FContracts;
}
