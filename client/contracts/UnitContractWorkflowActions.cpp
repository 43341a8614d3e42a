/*
 * Builds the records that workflow actions add to a contract, checks the choices made before them,
 * and gathers the users a contract can be assigned to. The Add functions put a record straight
 * into the contract's own list and return a reference to it; SendRecord then passes it to the
 * caller's send function and takes it out again on failure. Candidates are collected from party
 * attendees first and the assign history second, then sorted, with lookups by user id keeping
 * duplicates out.
 */
#include "client/contracts/UnitContractWorkflowActions.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* SWorkflowActionsNamespace = "TFrameQVContractManagement";

std::string WorkflowText(const char* literal) { return ::Translate(SWorkflowActionsNamespace, literal); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. from must not be empty: an empty text matches at every position and the loop
// would not end.
std::string ReplacedText(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

std::string TContractWorkflowActions::NoteForService(const std::string& text) {
  if (text.empty()) return text;
  // CR LF has to go first: "a\r\nb" becomes "a<br />b", whereas replacing LF and CR separately
  // would leave two breaks.
  return ReplacedText(ReplacedText(ReplacedText(text, "\r\n", "<br />"), "\n", "<br />"), "\r", "<br />");
}

// There are three outcomes: false to go on without a question, for an unassigned contract or the
// user's own; an exception when the right is missing; true when the user has to confirm.
bool TContractWorkflowActions::CheckAssignee(TQVContract& contract, const std::string& userId, bool mayActOnOthers) {
  const std::string assignee = contract.GetAssigneeID().GetAsString();
  if (assignee.empty() || assignee == userId) return false;
  if (!mayActOnOthers) throw EQuarnelError(WorkflowText(SErrorCannotTransition));
  return true;
}

// Reads the revisions' XML and stops at the first one not flagged deleted, accepting both "1" and
// "true" as the flag. XML that yields no node counts as no revision.
bool TContractWorkflowActions::HasDocumentRevision(TQVContract& contract) {
  const TXMLNode revisions = LoadXML(contract.GetDocumentRevisions().GetXML());
  for (TXMLNode child = revisions ? revisions.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeName() == "qn:contractdocumentrevision" && child.GetAttribute("isdeleted") != "1" &&
        child.GetAttribute("isdeleted") != "true")
      return true;
  return false;
}

TQVContractStateTransition& TContractWorkflowActions::AddTransition(TQVContract& contract, int action, const std::string& note,
                                                                    const std::string& assigneeId) {
  // The clamp bounds the number before the cast to the enumeration: -1 becomes 0 and 200 becomes
  // 127.
  TQVContractStateTransition& transition =
      contract.GetStateTransitions().AddTransition(static_cast<TContractAction>(std::clamp(action, 0, 127)));
  transition.GetContractID().SetAsString(contract.GetContractID().GetAsString());
  if (!note.empty()) transition.GetNote().GetNotes().SetAsString(NoteForService(note));
  if (!assigneeId.empty()) transition.GetAssigneeID().SetAsString(assigneeId);
  return transition;
}

// Unlike AddTransition, the target state is set explicitly from the caller's choice. The rules in
// OverrideError are not applied here, so run that check first.
TQVContractStateTransition& TContractWorkflowActions::AddOverride(TQVContract& contract, int newState, const std::string& note) {
  TQVContractStateTransition& transition = contract.GetStateTransitions().AddTransition(contract_workflow::caOverride);
  transition.GetContractID().SetAsString(contract.GetContractID().GetAsString());
  transition.GetToStateID().SetState(static_cast<TContractState>(newState));
  if (!note.empty()) transition.GetNote().GetNotes().SetAsString(NoteForService(note));
  return transition;
}

TQVContractAssignedAction& TContractWorkflowActions::AddAssignment(TQVContract& contract, const std::string& userId,
                                                                   const std::string& note) {
  TQVContractAssignedAction& assigned = contract.GetAssignHistory().AddAction();
  assigned.GetContractID().SetAsString(contract.GetContractID().GetAsString());
  assigned.GetUserID().SetAsString(userId);
  if (!note.empty()) assigned.GetNote().GetNotes().SetAsString(NoteForService(note));
  return assigned;
}

TQVContractNote& TContractWorkflowActions::AddNote(TQVContract& contract, const std::string& text) {
  TQVContractNote& note = contract.GetNotes().AddNote();
  // The text is set even when empty, because here the note is the record itself; a caller that
  // requires a text must check it beforehand.
  note.GetNotes().SetAsString(NoteForService(text));
  note.GetContractID().SetAsString(contract.GetContractID().GetAsString());
  return note;
}

// record must be an element of list. The bare throw passes on the original exception with its type
// intact, after the list has been restored.
void TContractWorkflowActions::SendRecord(TQVDataObjectList& list, TQVDataObject& record,
                                         const std::function<void(TQVDataObject&)>& send) {
  try {
    send(record);
  } catch (...) {
    list.Remove(record);
    throw;
  }
}

// The order of the tests picks the message: a contract in approval with approval chosen again is
// told to select a new state, not that approval cannot be overridden. The literal is returned
// untranslated.
const char* TContractWorkflowActions::OverrideError(int contractState, int chosenState) {
  if (chosenState == contractState) return SErrorNewStateNotSelected;
  if (contractState == contract_workflow::csApproval) return SErrorCannotTransitionFromApproval;
  if (chosenState == contract_workflow::csApproval) return SErrorCannotTransitionToApproval;
  return nullptr;
}

const char* TContractWorkflowActions::AssignError(TQVContract& contract, const std::string& selectedUserId) {
  // Two empty ids are equal as well, so choosing nobody for an unassigned contract is also
  // reported as no change.
  return selectedUserId == contract.GetAssigneeID().GetAsString() ? SErrorAssigneeNoChange : nullptr;
}

// ---- TContractAssignCandidates ----

bool TContractAssignCandidates::IsAssignable(TQVUser& user, bool supplier) {
  const int wanted = supplier ? 1 : 0;
  if (!user.GetPermissionUserTypeID().HasValue() || user.GetPermissionUserTypeID().GetAsInteger() != wanted) return false;
  // For suppliers the user type alone decides. Other users also need the assign right, and are
  // requested first if their role is not loaded; with no HoldsAssignRight installed none of them
  // qualifies.
  if (supplier) return true;
  if (!user.GetPermissions().GetPermissionRoleID().HasValue() && RequestUser) RequestUser(user);
  return HoldsAssignRight && HoldsAssignRight(user);
}

int TContractAssignCandidates::IndexOf(const std::string& userId) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].User->GetUserID().GetAsString() == userId) return static_cast<int>(i);
  return -1;
}

int TContractAssignCandidates::Add(std::unique_ptr<TQVUser> user) {
  // user must not be null. If the id is already listed, the passed object is dropped and the
  // existing entry stays as it was. The returned index holds until the next Sort or Collect.
  const int existing = IndexOf(user->GetUserID().GetAsString());
  if (existing >= 0) return existing;
  TCandidate candidate;
  // The display name is read before the next line moves the user away.
  candidate.Display = user->GetDisplayNameWithCompany();
  candidate.User = std::move(user);
  FItems.push_back(std::move(candidate));
  return static_cast<int>(FItems.size()) - 1;
}

void TContractAssignCandidates::Sort(const std::string& ownerUserId) {
  std::stable_sort(FItems.begin(), FItems.end(), [](const TCandidate& a, const TCandidate& b) {
    return CompareText(a.User->GetSortName(), b.User->GetSortName()) < 0;
  });
  if (ownerUserId.empty()) return;
  const int owner = IndexOf(ownerUserId);
  // Moves the owner to the front and keeps the others in order: A, B, owner, C becomes owner, A,
  // B, C. Index 0 is already in front and -1 means not listed, so neither needs a move. The index
  // must be looked up after sorting, which changes positions.
  if (owner > 0) std::rotate(FItems.begin(), FItems.begin() + owner, FItems.begin() + owner + 1);
}

void TContractAssignCandidates::Collect(TQVContract& contract, bool supplier) {
  FItems.clear();
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int p = 0; p < parties.Count(); ++p) {
    TQVContractParty& party = parties.GetItem(p);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int a = 0; a < attendees.Count(); ++a) {
      const std::string userId = attendees.GetItem(a).GetUserID().GetAsString();
      // Testing the list before the request spares a second request for a listed user who attends
      // for several parties.
      if (userId.empty() || IndexOf(userId) >= 0) continue;
      std::unique_ptr<TQVUser> user = TQVUser::Create();
      user->GetUserID().SetAsString(userId);
      if (RequestUser) RequestUser(*user);
      if (IsAssignable(*user, supplier)) Add(std::move(user));
    }
  }
  TQVContractAssignedActionList& history = contract.GetAssignHistory().GetList();
  for (int i = 0; i < history.Count(); ++i) {
    TQVUser& user = history.GetItem(i).GetUser();
    if (!user.GetUserID().HasValue() || user.GetUserID().GetAsString().empty()) continue;
    // Users from the history are matched by user type alone; IsAssignable is not called, so
    // neither a request nor the right check happens for them.
    if (!user.GetPermissionUserTypeID().HasValue() || user.GetPermissionUserTypeID().GetAsInteger() != (supplier ? 1 : 0)) continue;
    // The candidate list owns its users, so it takes a copy made through XML and leaves the
    // history's object with the contract.
    std::unique_ptr<TQVUser> copy = TQVUser::Create();
    copy->SetXML(user.GetXML());
    Add(std::move(copy));
  }
  Sort(contract.GetOwnerUserID().GetAsString());
}
