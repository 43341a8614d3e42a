/*
 * Runs contracts through the enabled filters on the client and keeps cached folders and search
 * results in step. For each contract, Apply tries the move filters first and the hide filters
 * second. Matches evaluates a filter's search against the contract and corrects that search's
 * cached results, while MoveLocally changes the dashboard's folder tree. Moves gather in one
 * request that goes out after the last contract, whereas notices appear contract by contract.
 * Callbacks that are not set are skipped.
 */
#include "client/contracts/UnitContractFilterPlacement.h"

#include <memory>

#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* SFilterPlacementNamespace = "TFrameQVContractManagement";

// The separator is added once the text is no longer empty: "A" and "B" give "A, B", and an empty
// list gives an empty text.
std::string JoinedFilterNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

int IndexOfResult(TQVContractList& list, const std::string& contractId) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetContractID().GetAsString() == contractId) return i;
  return -1;
}

// The first received folder of the id, depth first from the node.
TQVContractFolderBase* FindReceivedTargetFolder(TQVContractFolderBase& node, const std::string& folderId) {
  // A folder not yet received ends its branch: it is not returned even if its id is the wanted
  // one, and its subfolders are not searched.
  if (!node.GetReceived().GetAsBoolean()) return nullptr;
  if (node.FolderID() == folderId) return &node;
  TQVContractFolderList& folders = node.GetFolders().GetList();
  for (int i = 0; i < folders.Count(); ++i)
    if (TQVContractFolderBase* found = FindReceivedTargetFolder(folders.GetItem(i), folderId)) return found;
  return nullptr;
}

}  // namespace

bool TContractFilterPlacement::Matches(TQVContractFilter& filter, TQVContract& contract) {
  // The evaluator reads the filter's search, so a filter not yet loaded is requested first.
  // Without a Request callback the evaluation uses what is there.
  if (!filter.GetReceived().GetAsBoolean() && Request) Request(filter);
  TQVContractSearch& search = filter.GetSearch();
  TContractSearchEvaluator evaluator(search, FDefinitions);
  const bool matches = evaluator.EvaluateContract(contract);
  // The cached results follow the contract so that the grid's hiding agrees at once.
  if (search.GetReceived().GetAsBoolean()) {
    TQVContractList& results = search.Results();
    const int at = IndexOfResult(results, contract.GetContractID().GetAsString());
    // Just two of the four cases change the list: a match not yet in it is added, a listed
    // contract that no longer matches is removed. Repeated calls therefore add no duplicate.
    if (matches && at < 0) search.AddResult().SetXML(contract.GetXML());
    if (!matches && at >= 0) results.RemoveContract(results.GetItem(at));
  }
  return matches;
}

// The access level picks the folder tree; a level other than the two handled throws before a
// folder is changed.
void TContractFilterPlacement::MoveLocally(TQVContract& contract, int accessLevel, const std::string& folderId) {
  TQVContractDashboardRoot* root = nullptr;
  if (accessLevel == calAllContracts) root = &FDashboard.GetAllContracts();
  else if (accessLevel == calMyContracts) root = &FDashboard.GetMyContracts();
  else throw EQuarnelError(SUnknownRootFolder);
  TQVContractRootFolder& folder = root->GetRootFolder();
  folder.RemoveContract(contract);
  if (TQVContractFolderBase* target = FindReceivedTargetFolder(folder, folderId))
    if (target->GetContracts().GetReceived().GetAsBoolean()) target->GetContracts().AddContract().SetXML(contract.GetXML());
}

void TContractFilterPlacement::Apply(const std::vector<TQVContract*>& contracts) {
  std::unique_ptr<TQVMoveContracts> moves = TQVMoveContracts::Create();
  TQVContractManagementEnabledFilterList& enabled = FEnabled.GetList();
  for (TQVContract* contract : contracts) {
    std::vector<std::string> moved;
    for (int i = 0; i < enabled.Count(); ++i) {
      auto* filter = FFilters.GetList().FindByKeyAs<TQVContractFilter>(enabled.GetItem(i).GetContractFilterID().GetText());
      // Matches stands last because it may send a request and changes cached results; it must not
      // run for hide filters here.
      if (!filter || !filter->HasMoveToAccessLevel() || !Matches(*filter, *contract)) continue;
      // A contract that matches two move filters gets two entries in the request, in the order the
      // filters are enabled.
      TQVMoveContract& move = moves->AddMove();
      move.GetContractID().SetAsString(contract->GetContractID().GetAsString());
      move.GetContractFolderID().SetAsString(filter->GetMoveToContractFolderID().GetAsString());
      move.GetAccessLevel().SetLevel(filter->GetMoveToAccessLevel().GetLevel());
      MoveLocally(*contract, filter->GetMoveToAccessLevel().GetLevel(), filter->GetMoveToContractFolderID().GetAsString());
      moved.push_back(filter->GetName().GetAsString());
    }
    std::vector<std::string> hidden;
    for (int i = 0; i < enabled.Count(); ++i) {
      auto* filter = FFilters.GetList().FindByKeyAs<TQVContractFilter>(enabled.GetItem(i).GetContractFilterID().GetText());
      // Runs even if the contract was moved or no notice can be shown, because Matches also
      // updates the hide filter's cached results.
      if (!filter || filter->HasMoveToAccessLevel() || !Matches(*filter, *contract)) continue;
      hidden.push_back(filter->GetName().GetAsString());
    }
    const std::string name = contract->GetName().GetAsString();
    if (!ShowAlert) continue;
    // One notice at most for a contract: if filters of both kinds matched, the move is reported.
    if (!moved.empty())
      ShowAlert(Format(::Translate(SFilterPlacementNamespace, SMessageContractMoved), {name, JoinedFilterNames(moved)}), ContractAlertCloseDelay);
    else if (!hidden.empty())
      ShowAlert(Format(::Translate(SFilterPlacementNamespace, SMessageContractHidden), {name, JoinedFilterNames(hidden)}), ContractAlertCloseDelay);
  }
  // An empty request is not sent.
  if (moves->GetList().Count() > 0 && Send) Send(*moves);
}
