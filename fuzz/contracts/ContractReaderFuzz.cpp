// A contract or a list of contracts as the service answers it, loaded into the contract objects
// and read through their getters: parties and owner, attendees, notes, documents, the workflow
// state with its history, available actions and access, the assignment history and the user's
// marks. Whatever the text, only the XML layer's or the objects' own errors come out, and what
// the workflow reports stays inside its tables.
//
// Input: the XML of a qn:contract or a qn:contracts element.
// Seeds: fuzz/contracts/contract-seeds (contracts of the local stand-in service).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

void ReadContract(TQVContract& contract, TQVUser& user) {
  (void)contract.GetName().GetAsString();
  (void)contract.GetOwnerName();
  (void)contract.GetAssigneeName();
  const TContractState state = contract.GetContractStateID().GetState();
  (void)contract.GetContractStateID().GetDisplayText();
  const TContractActions actions = contract.GetContractStateID().GetAvailableActions();
  FuzzRequire(actions < (1u << 11), "actions are bits 0 to 10");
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
  const TContractAction action = static_cast<TContractAction>(current % 11);
  try {
    history.AddTransition(action);
    FuzzRequire(history.GetList().Count() == before + 1, "an allowed transition is added");
  } catch (const EQVContractError&) {
    FuzzRequire(history.GetList().Count() == before, "a refused transition adds nothing");
  }
  TQVContractAssignedActionList& assignments = contract.GetAssignHistory().GetList();
  for (int i = 0; i < assignments.Count(); ++i) (void)assignments.GetItem(i).GetUser().GetUserID().GetAsString();
  (void)contract.GetUserSettings().GetContractUserTagID().GetTag();
  try {
    contract.Validate();
  } catch (const EQVContractError&) {
  }
  (void)contract.GetXML();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    RegisterUserDataObjects();
    RegisterContractDataObjects();
    return true;
  }();
  (void)registered;
  if (size > 128 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    std::unique_ptr<TQVUser> user =
        TQVDataObjectFactory::CreateObjectFromXML<TQVUser>("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\"/>", true);
    std::unique_ptr<TQVDataObject> object = CreateRegisteredDataObject(text);
    if (auto* contract = dynamic_cast<TQVContract*>(object.get())) {
      ReadContract(*contract, *user);
    } else if (auto* list = dynamic_cast<TQVContracts*>(object.get())) {
      for (int i = 0; i < list->GetList().Count(); ++i) ReadContract(list->GetList().GetItem(i), *user);
    }
  } catch (const EQuarnelError&) {
  }
  return 0;
}
