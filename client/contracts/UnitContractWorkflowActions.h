#pragma once
// What the contract view's workflow links decide before anything is sent: whether the signed-in
// user may act on a contract assigned to someone else, the transition, override, assignment or
// note each link adds to the contract, the checks of the override and assign dialogs, and the
// candidates a contract may be assigned to. The dialogs and the sending live with the module.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVUsers.h"

class TQVContract;
class TQVDataObject;
class TQVDataObjectList;
class TQVContractAssignedAction;
class TQVContractNote;
class TQVContractStateTransition;

inline constexpr const char* SErrorCannotTransition =
    "_CErrorCannotTransition|You are not authorized to perform this transition.";
inline constexpr const char* SPromptOverrideApproval =
    "_CPromptOverrideApproval|You are not currently assigned to this contract, but you have permission to override the "
    "current assignee.  Are you sure you want to override the assignee?";
inline constexpr const char* SCaptionRejectContract = "_CCaptionRejectContract|Reject Contract";
inline constexpr const char* SPromptRejectContract =
    "_CPromptRejectContract|Please specify the reasons why you are rejecting the contract:";
inline constexpr const char* SPromptRejectNoteRequired = "_CPromptRejectNoteRequired|A note is required when rejecting a contract";
inline constexpr const char* SCaptionCancelContract = "_CCaptionCancelContract|Cancel Contract";
inline constexpr const char* SPromptCancelContract =
    "_CPromptCancelContract|Please enter a comment describing why the contract is being canceled:";
inline constexpr const char* SPromptCancelNoteRequired = "_CPromptCancelNoteRequired|A note is required when canceling a contract";
inline constexpr const char* SPromptSubmitToSupplierWithoutDocument =
    "_CPromptSubmitToSupplierWithoutDocument|This contract does not have a document, so the supplier will have nothing to "
    "approve.  Are you sure you want to continue?";
inline constexpr const char* SErrorNoOverridePermission =
    "_CErrorNoPermission|You do not have permission to override the contract status.  Please contact your system "
    "administrator.";
inline constexpr const char* SErrorNewStateNotSelected = "_CErrorNewStateNotSelected|Please select a new state.";
inline constexpr const char* SErrorCannotTransitionFromApproval =
    "_CErrorCannotTransitionFromApproval|You cannot directly override the approval status.  It must either be approved or "
    "rejected.";
inline constexpr const char* SErrorCannotTransitionToApproval =
    "_CErrorCannotTransitionToApproval|You cannot directly override into the approval status.  It must be submitted for "
    "approval to determine who must approve it.  Please set it to the \"Revising\" status and then submit it for approval.";
inline constexpr const char* SErrorRejectNoteRequired =
    "_CErrorNoteRequired|Please enter a note describing why you are rejecting the contract.";
inline constexpr const char* SErrorAssigneeNoChange =
    "_CErrorNoChange|The assignee you selected is the current assignee.  Please select an assignee other than the current "
    "one.";
inline constexpr const char* SErrorCannotBeAssigned =
    "_CErrorCannotBeAssigned|This user does not have permission to be assigned a contract.  Please select a different user.";
inline constexpr const char* SErrorSupplierCannotBeAssigned =
    "_CErrorCannotBeAssigned|Only valid supplier users can be assigned to this contract at this time.  Please select a "
    "different user.";
inline constexpr const char* SCaptionUnassigned = "_CCaptionUnassigned|(unassigned)";

inline constexpr int PermissionAssignedContract = 301;
inline constexpr int PermissionActOnOthersContracts = 313;
inline constexpr int PermissionOverrideContractState = 314;
// The notes area of a contract.
inline constexpr int ContractAreaNotes = 7;

class TContractWorkflowActions {
public:
  // A note as the service keeps it: every line break (CR LF, LF or CR) becomes "<br />".
  static std::string NoteForService(const std::string& text);
  // Whether the contract is assigned to another user than userId. Such a user needs the right to
  // act on others' contracts (else "You are not authorized to perform this transition." is raised)
  // and then confirms the override: true means the confirmation is due.
  static bool CheckAssignee(TQVContract& contract, const std::string& userId, bool mayActOnOthers);
  static bool HasDocumentRevision(TQVContract& contract);

  // The records the links add to the contract's lists; each raises what the state machine
  // refuses, with nothing added. A note is put in only when it is not empty.
  static TQVContractStateTransition& AddTransition(TQVContract& contract, int action, const std::string& note,
                                                   const std::string& assigneeId);
  static TQVContractStateTransition& AddOverride(TQVContract& contract, int newState, const std::string& note);
  static TQVContractAssignedAction& AddAssignment(TQVContract& contract, const std::string& userId, const std::string& note);
  static TQVContractNote& AddNote(TQVContract& contract, const std::string& text);
  // Sends a record just added to one of the contract's lists. When sending raises (the service
  // refuses it), the record is taken out of the list again, so that the contract's history stays
  // what the service holds and the next link starts from the shown state; then the error goes on.
  static void SendRecord(TQVDataObjectList& list, TQVDataObject& record, const std::function<void(TQVDataObject&)>& send);

  // The override dialog's check on OK: the literal of the first failing rule, or nullptr.
  static const char* OverrideError(int contractState, int chosenState);
  // The assign dialog's check on OK.
  static const char* AssignError(TQVContract& contract, const std::string& selectedUserId);
};

// The users a contract may be assigned to: its parties' attendees that may be assigned, then the
// users of its assign history of the dialog's kind, each once, sorted by name with the owner first.
class TContractAssignCandidates {
public:
  struct TCandidate {
    std::string Display;
    std::unique_ptr<TQVUser> User;
  };

  // Fills a user from the service (by its userid).
  std::function<void(TQVUser& user)> RequestUser;
  // Whether a sponsor user holds the right to be assigned a contract through his own roles.
  std::function<bool(TQVUser& user)> HoldsAssignRight;

  void Collect(TQVContract& contract, bool supplier);
  bool IsAssignable(TQVUser& user, bool supplier);
  // Adds the user unless one of the same id is listed; the index of the user's entry.
  int Add(std::unique_ptr<TQVUser> user);
  void Sort(const std::string& ownerUserId);
  int IndexOf(const std::string& userId) const;
  const std::vector<TCandidate>& Items() const { return FItems; }
  size_t Count() const { return FItems.size(); }

private:
  std::vector<TCandidate> FItems;
};
