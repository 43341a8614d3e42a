/*
 * Checks whether a drop in the contract tree is allowed and turns an allowed one into data
 * changes. A folder move takes two steps: SendFolderMove writes the new parent id and hands the
 * folder to the callback, and TransferFolder then moves the node in the loaded tree, so it belongs
 * after a send that did not throw. Contract moves only fill a request and leave the local folders
 * alone.
 */
#include "client/contracts/UnitContractTreeDragDrop.h"

#include <algorithm>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContracts.h"

bool TContractTreeDragDrop::CanDropFolder(const TContractTreePlace& dragged, const TContractTreePlace& target) {
  if (dragged.Kind != TContractTreeNodeKind::ctnFolder || !dragged.IsFolderBase() || !target.IsFolderBase()) return false;
  // A place without a tree has level -1, so two such places would pass as equal without the sign
  // test.
  if (dragged.AccessLevel < 0 || dragged.AccessLevel != target.AccessLevel) return false;
  const TQVContractFolderBase* folder = dragged.Folder();
  // Onto itself or anything below it would cut the folder off its tree.
  if (std::find(target.Path.begin(), target.Path.end(), folder) != target.Path.end()) return false;
  // Onto its own parent changes nothing.
  return target.Folder() != dragged.Parent();
}

bool TContractTreeDragDrop::CanDropContracts(const TContractTreePlace& selected, const TContractTreePlace& target) {
  return selected.IsFolderBase() && target.IsFolderBase() && selected.Folder() != target.Folder() &&
         selected.AccessLevel >= 0 && selected.AccessLevel == target.AccessLevel;
}

void TContractTreeDragDrop::SendFolderMove(TQVContractFolder& folder, TQVContractFolderBase& target,
                                           const std::function<void(TQVDataObject&)>& send) {
  TQVForeignIDProperty& parent = folder.GetParentContractFolderID();
  // Presence is kept apart from the text, so that after a refusal an absent parent becomes absent
  // again and not an empty id.
  const bool had = parent.HasValue();
  const std::string before = parent.GetAsString();
  const std::string targetId = target.FolderID();
  if (targetId.empty())
    parent.Clear();
  else
    parent.SetAsString(targetId);
  try {
    send(folder);
  } catch (...) {
    // Refused: the folder stays where the service keeps it.
    if (had)
      folder.GetParentContractFolderID().SetAsString(before);
    else
      folder.GetParentContractFolderID().Clear();
    throw;
  }
}

TQVContractFolder* TContractTreeDragDrop::TransferFolder(TQVContractFolder& folder, TQVContractFolderBase& oldParent,
                                                         TQVContractFolderBase& target) {
  // Read before the Remove below; afterwards callers go on with the returned copy, not with
  // folder.
  const std::string xml = folder.GetXML();
  TQVContractFolder* copy = nullptr;
  // A target whose sub-folders were never loaded finds the folder when it asks for them.
  if (target.GetReceived().GetAsBoolean()) {
    copy = &target.GetFolders().AddFolder();
    copy->SetXML(xml);
  }
  oldParent.GetFolders().GetList().Remove(folder);
  return copy;
}

void TContractTreeDragDrop::FillMoveContracts(TQVMoveContracts& moves, const std::vector<TQVContract*>& contracts,
                                              TQVContractFolderBase& target) {
  const std::string folderId = target.FolderID();
  for (TQVContract* contract : contracts) {
    TQVMoveContract& move = moves.AddMove();
    move.GetContractID().SetAsString(contract->GetContractID().GetAsString());
    move.GetAccessLevel().SetLevel(target.AccessLevel());
    // Without a folder id, the access level alone names the destination.
    if (!folderId.empty()) move.GetContractFolderID().SetAsString(folderId);
  }
}
