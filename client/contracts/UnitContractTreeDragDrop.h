#pragma once
// What may be dropped where in the contract tree, and what a drop sends: a folder dragged onto
// another folder or an Inbox of its own tree, and contracts of the grid dragged from the selected
// folder onto another folder of the same tree. The tree only says what lies under the mouse.

#include <functional>
#include <string>
#include <vector>

class TQVContract;
class TQVContractFolder;
class TQVContractFolderBase;
class TQVDataObject;
class TQVMoveContracts;

enum class TContractTreeNodeKind {
  ctnNone,
  ctnMyContracts,
  ctnMyAssigned,
  ctnAllContracts,
  ctnInbox,
  ctnFolder,
  ctnSearchResults,
  ctnSavedSearches,
  ctnSavedSearch,
  ctnFilters,
  ctnFilter
};

// A node as the drop rules see it: its kind and, for an Inbox or folder, the folders from the
// root's Inbox down to the node itself and the access level of its tree.
struct TContractTreePlace {
  TContractTreeNodeKind Kind = TContractTreeNodeKind::ctnNone;
  std::vector<const TQVContractFolderBase*> Path;
  int AccessLevel = -1;

  bool IsFolderBase() const {
    return (Kind == TContractTreeNodeKind::ctnInbox || Kind == TContractTreeNodeKind::ctnFolder) && !Path.empty();
  }
  const TQVContractFolderBase* Folder() const { return Path.empty() ? nullptr : Path.back(); }
  const TQVContractFolderBase* Parent() const { return Path.size() < 2 ? nullptr : Path[Path.size() - 2]; }
};

class TContractTreeDragDrop {
public:
  // A folder onto a folder or Inbox of the same tree that is neither the folder, one of its
  // sub-folders nor its present parent.
  static bool CanDropFolder(const TContractTreePlace& dragged, const TContractTreePlace& target);
  // Grid rows shown for the selected folder onto another folder or Inbox of the same tree.
  static bool CanDropContracts(const TContractTreePlace& selected, const TContractTreePlace& target);

  // The folder under its new parent, sent; a refusal leaves the folder as it was and is raised.
  static void SendFolderMove(TQVContractFolder& folder, TQVContractFolderBase& target,
                             const std::function<void(TQVDataObject&)>& send);
  // The sent folder taken from its old parent's list into the target's (when the target's
  // sub-folders are loaded); the copy in the target, or nullptr.
  static TQVContractFolder* TransferFolder(TQVContractFolder& folder, TQVContractFolderBase& oldParent,
                                           TQVContractFolderBase& target);
  // One move per contract, in list order, into the target folder (empty id for a root's Inbox).
  static void FillMoveContracts(TQVMoveContracts& moves, const std::vector<TQVContract*>& contracts,
                                TQVContractFolderBase& target);
};
