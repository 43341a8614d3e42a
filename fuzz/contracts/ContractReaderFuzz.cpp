// A contract or a list of contracts as the service answers it, loaded into the contract objects
// and read through their getters: parties and owner, attendees, notes, documents, the workflow
// state with its history, available actions and access, the assignment history, the user's
// marks and the triggers with their times, recipients, e-mail and check-list values; likewise
// the dashboard with its folder trees and statistics, a folder, the administration record with
// its types' triggers and approval rules, and the module's user settings. Whatever the text,
// only the XML layer's or the objects' own errors come out, and what the workflow reports stays
// inside its tables.
//
// Input: the XML of a qn:contract, qn:contracts, qn:contractdashboard, qn:contractfolder,
// qn:contractadministration or qn:contractmanagementusersettings element.
// Seeds: fuzz/contracts/contract-seeds (contracts of the local stand-in service).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractManagementUserSettings.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Serves a contract's triggers and a contract type's alike. Where a value is cast to void only the
// reading counts: a getter that cannot cope with the loaded text has to show it here.
void ReadTriggers(TQVContractTriggers& triggers) {
  TQVContractTriggerList& list = triggers.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContractTrigger& trigger = list.GetItem(i);
    FuzzRequire(trigger.TriggerKind() >= 0 && trigger.TriggerKind() <= 2, "the factory makes only the three kinds");
    // The largest value allowed is 15, with all four bits set; 16 would need a fifth bit.
    FuzzRequire(trigger.GetExtendedLevels() < 16, "levels are bits 0 to 3");
    TQVContractTriggerTimeList& times = trigger.GetTimes().GetList();
    for (int k = 0; k < times.Count(); ++k) (void)times.GetItem(k).GetTimeSpan().GetText();
    TQVContractTriggerAttendeeList& recipients = trigger.GetAttendees().GetList();
    for (int k = 0; k < recipients.Count(); ++k) (void)recipients.GetItem(k).GetEmailAddress().GetAsString();
    // The e-mail document is read for this kind only; triggers of the other two kinds skip it.
    if (trigger.TriggerKind() == cctEmail) (void)trigger.GetEmailDocument().GetSubject().GetAsString();
    TQVContractTriggerFieldChangeCheckListOptionList& options = trigger.GetCheckListOptions().GetList();
    for (int k = 0; k < options.Count(); ++k) (void)options.GetItem(k).GetSchemaFieldDefinitionOptionID().GetAsString();
    // A trigger that loads may still be invalid, so a refusal is an expected outcome and the
    // reading goes on after it.
    try {
      trigger.Validate();
    } catch (const EQVContractError&) {
    }
    // The trigger's own text loads as a trigger of the same kind.
    const std::string text = trigger.GetXML();
    FuzzRequire(text.find("contracttriggertypeid") != std::string::npos, "the text carries the kind");
  }
}

// Reads a node, then its subfolders, and drops the node's contracts at the end. The entry point
// starts at depth 0, and a node at depth 8 is read without its children, so at most nine levels
// are visited however deep the input nests.
void ReadNode(TQVContractFolderBase& node, int depth) {
  (void)node.GetRequestXML();
  (void)node.GetReceived().GetAsBoolean();
  TQVContractList& contracts = node.GetContracts().GetList();
  // Compute has to run before the counts are read. It gets the same list they are compared with,
  // so a node without contracts must count 0.
  node.GetStatistics().Compute(contracts);
  FuzzRequire(node.GetStatistics().GetContractCount().GetAsInteger() == contracts.Count(), "every contract is counted");
  FuzzRequire(node.GetStatistics().GetUnreadCount().GetAsInteger() <= contracts.Count(), "unread are some of them");
  (void)TQVContractFolder::MakeNewFolderName(node);
  TQVContractFolderList& folders = node.GetFolders().GetList();
  for (int i = 0; i < folders.Count() && depth < 8; ++i) {
    TQVContractFolder& folder = folders.GetItem(i);
    // The folder is checked against its parent. A refusal does not stop the walk: the folder's own
    // content is read all the same.
    try {
      folder.ValidateInFolder(node);
    } catch (const EQVContractError&) {
    }
    ReadNode(folder, depth + 1);
  }
  // This comes last because the statistics and their checks above still use the node's contract
  // list.
  node.InvalidateContracts();
}

void ReadSettings(TQVContractManagementUserSettings& settings) {
  TQVGridColumnSettingsList& columns = settings.GetGridSettings().GetColumns();
  for (int i = 0; i < columns.Count(); ++i) {
    TQVGridColumnSettings& column = columns.GetItem(i);
    (void)column.IsVisible();
    FuzzRequire(column.WidthOrZero() >= 0, "a width read is never negative");
    (void)column.IsSorted();
    (void)column.IsSortAscending();
  }
  TQVContractManagementEnabledFilterList& filters = settings.GetEnabledFilters().GetList();
  // Each filter is looked up by its own ID. The result is not compared, as IDs taken from the
  // input may repeat or be empty.
  for (int i = 0; i < filters.Count(); ++i) (void)filters.FindByKey(filters.GetItem(i).GetContractFilterID().GetText());
}

// Reads the contract as loaded, then tries one workflow step on it, and ends with validation and
// the XML, so those two also cover a history with an added step. The user serves the access
// question alone.
void ReadContract(TQVContract& contract, TQVUser& user) {
  (void)contract.GetName().GetAsString();
  (void)contract.GetOwnerName();
  (void)contract.GetAssigneeName();
  const TContractState state = contract.GetContractStateID().GetState();
  (void)contract.GetContractStateID().GetDisplayText();
  const TContractActions actions = contract.GetContractStateID().GetAvailableActions();
  // With bit 10 as the highest, the largest set is 2047, one below 1 << 11.
  FuzzRequire(actions < (1u << 11), "actions are bits 0 to 10");
  // Each area is asked about twice: by state alone, where the answer has a range to keep, and for
  // this user and contract, where only the call itself is exercised.
  for (int area = 0; area < 8; ++area) {
    const uint8_t access = TContractWorkflowAccess::GetFeatureAccess(state, area);
    FuzzRequire(access <= 2, "access is 0, 1 or 2");
    (void)TContractWorkflowAccess::IsContractFeatureEditable(user, contract, area);
  }
  TQVContractParties& parties = contract.GetParties();
  (void)parties.GetOwner();
  for (int i = 0; i < parties.GetList().Count(); ++i) {
    TQVContractParty& party = parties.GetList().GetItem(i);
    (void)party.GetName().GetAsString();
    (void)party.GetIsDeleted().GetAsBoolean();
    // Attendee IDs come from the input and may repeat or be empty, so the lookup by ID is made
    // without requiring that it returns this attendee.
    for (int k = 0; k < party.GetAttendees().Count(); ++k) {
      TQVContractPartyAttendee& attendee = party.GetAttendees().GetItem(k);
      (void)attendee.GetDisplayName();
      (void)attendee.GetIsOwner().GetAsBoolean();
      (void)parties.FindAttendee(attendee.GetContractPartyAttendeeID().GetAsString());
    }
  }
  (void)contract.FindAttendeeByUser("42", true);
  TQVContractNoteList& notes = contract.GetNotes().GetList();
  for (int i = 0; i < notes.Count(); ++i) (void)ContractTextFromStored(notes.GetItem(i).GetNotes().GetAsString());
  TQVContractDocumentList& documents = contract.GetDocuments().GetList();
  for (int i = 0; i < documents.Count(); ++i) {
    (void)documents.GetItem(i).GetNameProperty().GetAsString();
    (void)documents.GetItem(i).GetURL();
  }
  TQVContractStateTransitions& history = contract.GetStateTransitions();
  const TContractState current = history.GetCurrentState();
  for (int i = 0; i < history.GetList().Count(); ++i) {
    TQVContractStateTransition& step = history.GetList().GetItem(i);
    (void)step.GetFromStateID().GetDisplayText();
    (void)step.GetTransitionID().GetAction();
  }
  // An action taken on the loaded history either is added or leaves it as it was.
  const int before = history.GetList().Count();
  // The remainder maps the state onto the eleven actions 0 to 10, so state 3 tries action 3 and a
  // state 12 would try action 1. The action follows from the input, which keeps a run repeatable.
  const TContractAction action = static_cast<TContractAction>(current % 11);
  // FuzzRequire aborts instead of throwing, so the catch below cannot hide a wrong count.
  try {
    history.AddTransition(action);
    FuzzRequire(history.GetList().Count() == before + 1, "an allowed transition is added");
  } catch (const EQVContractError&) {
    FuzzRequire(history.GetList().Count() == before, "a refused transition adds nothing");
  }
  TQVContractAssignedActionList& assignments = contract.GetAssignHistory().GetList();
  for (int i = 0; i < assignments.Count(); ++i) (void)assignments.GetItem(i).GetUser().GetUserID().GetAsString();
  (void)contract.GetUserSettings().GetContractUserTagID().GetTag();
  ReadTriggers(contract.GetTriggers());
  // A refusal here is normal too, and the XML is still written after it.
  try {
    contract.Validate();
  } catch (const EQVContractError&) {
  }
  (void)contract.GetXML();
}

}  // namespace

// Picks the reader by the class of the object made from the text. Errors derived from
// EQuarnelError end the input quietly; an exception of another type leaves the function uncaught
// and terminates the process, which is how a wrong error is noticed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process, on the first input. The classes have to be registered before an object
  // can be made from an element, and later inputs reuse the registration.
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    RegisterUserDataObjects();
    RegisterContractDataObjects();
    RegisterContractDashboardDataObjects();
    return true;
  }();
  (void)registered;
  // Inputs above 131072 bytes are skipped; an empty one is not and goes to the object factory like
  // any other text.
  if (size > 128 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    // The ID is the one ReadContract looks for among the attendees, so a contract that names user
    // 42 exercises both the lookup and the access question for the same person.
    std::unique_ptr<TQVUser> user =
        TQVDataObjectFactory::CreateObjectFromXML<TQVUser>("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\"/>", true);
    std::unique_ptr<TQVDataObject> object = CreateRegisteredDataObject(text);
    // The casts are tried in turn and the first match wins. An object of a class not listed is
    // only created and released.
    if (auto* contract = dynamic_cast<TQVContract*>(object.get())) {
      ReadContract(*contract, *user);
    } else if (auto* list = dynamic_cast<TQVContracts*>(object.get())) {
      for (int i = 0; i < list->GetList().Count(); ++i) ReadContract(list->GetList().GetItem(i), *user);
    } else if (auto* dashboard = dynamic_cast<TQVContractDashboard*>(object.get())) {
      // Both roots are cast to their base because a braced list in a range-based for needs one
      // element type.
      for (TQVContractDashboardRoot* root :
           {static_cast<TQVContractDashboardRoot*>(&dashboard->GetMyContracts()),
            static_cast<TQVContractDashboardRoot*>(&dashboard->GetAllContracts())}) {
        (void)root->GetRequestXML();
        (void)root->GetStatistics().GetContractsByType().GetList().Count();
        ReadNode(root->GetRootFolder(), 0);
      }
      TQVContractList& assigned = dashboard->GetMyAssignedContracts().GetContracts().GetList();
      for (int i = 0; i < assigned.Count(); ++i) dashboard->RemoveContract(assigned.GetItem(i));
    } else if (auto* node = dynamic_cast<TQVContractFolderBase*>(object.get())) {
      // A folder sent by itself starts at depth 0 and so gets the same depth limit as a
      // dashboard's root folder.
      ReadNode(*node, 0);
    } else if (auto* administration = dynamic_cast<TQVContractAdministration*>(object.get())) {
      TQVContractTypeList& types = administration->GetContractTypes().GetList();
      for (int i = 0; i < types.Count(); ++i) ReadTriggers(types.GetItem(i).GetTriggers());
      TQVContractApprovalRuleList& rules = administration->GetApprovalRules().GetList();
      for (int i = 0; i < rules.Count(); ++i) {
        (void)rules.GetItem(i).GetRuleCriteria().GetAsString();
        // Caught per rule, so that one refused rule does not keep the following ones from being
        // read.
        try {
          rules.GetItem(i).Validate();
        } catch (const EQVContractError&) {
        }
      }
    } else if (auto* settings = dynamic_cast<TQVContractManagementUserSettings*>(object.get())) {
      ReadSettings(*settings);
    }
  } catch (const EQuarnelError&) {
  }
  // Zero is returned after a caught error as well, so libFuzzer may still keep refused texts in
  // its corpus.
  return 0;
}
