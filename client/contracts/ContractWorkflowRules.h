#pragma once
// The contract workflow as data: the states, the actions, the one transition table, the table of
// what may be edited in which state, and what a user's rights add to a transition. Plain C++ with
// nothing to link, so that the stand-in service decides transitions by this very table.

#include <cstdint>

namespace contract_workflow {

inline constexpr int StateCount = 12;  // 0 .. 11
inline constexpr int ActionCount = 11;  // 0 .. 10
inline constexpr int AreaCount = 8;     // 0 .. 7

enum TState : uint8_t {
  csInvalid = 0,
  csDrafting = 1,
  csApproval = 2,
  csRejected = 3,
  csApproved = 4,
  csRevising = 5,
  csSupplierApproval = 6,
  csSupplierApproved = 7,
  csSupplierRejected = 8,
  csImplemented = 9,
  csExpired = 10,
  csCanceled = 11,
};

enum TAction : uint8_t {
  caRevise = 0,
  caSubmit = 1,
  caApprove = 2,
  caReject = 3,
  caSendToSupplier = 4,
  caSupplierApprove = 5,
  caSupplierReject = 6,
  caImplement = 7,
  caExpire = 8,
  caCancel = 9,
  caOverride = 10,
};

// Rights a transition may need: act on a contract assigned to someone else, override the state.
inline constexpr int PermissionActOnOthersContract = 313;
inline constexpr int PermissionOverrideState = 314;

// The display literal of each state; the text shown is the part after the first bar.
inline constexpr const char* StateLiterals[StateCount] = {
    "_CArrayContractStateDisplayValue|Invalid State",
    "_CArrayContractStateDisplayValue|Drafting",
    "_CArrayContractStateDisplayValue|Approval",
    "_CArrayContractStateDisplayValue|Rejected",
    "_CArrayContractStateDisplayValue|Approved",
    "_CArrayContractStateDisplayValue|Revising",
    "_CArrayContractStateDisplayValue|Supplier Approval",
    "_CArrayContractStateDisplayValue|Supplier Approved",
    "_CArrayContractStateDisplayValue|Supplier Rejected",
    "_CArrayContractStateDisplayValue|Implemented",
    "_CArrayContractStateDisplayValue|Expired",
    "_CArrayContractStateDisplayValue|Canceled",
};

struct TTransitionRow {
  uint8_t From;
  uint8_t Action;
  uint8_t To;
};

// Every allowed (state, action) pair but the override; any pair not listed is refused.
inline constexpr TTransitionRow Transitions[] = {
    {csDrafting, caSubmit, csApproval},           {csDrafting, caCancel, csCanceled},
    {csApproval, caApprove, csApproved},          {csApproval, caReject, csRejected},
    {csRejected, caRevise, csRevising},           {csRejected, caSubmit, csApproval},
    {csRejected, caCancel, csCanceled},           {csApproved, caRevise, csRevising},
    {csApproved, caSendToSupplier, csSupplierApproval}, {csApproved, caImplement, csImplemented},
    {csApproved, caCancel, csCanceled},           {csRevising, caSubmit, csApproval},
    {csRevising, caCancel, csCanceled},           {csSupplierApproval, caSupplierApprove, csSupplierApproved},
    {csSupplierApproval, caSupplierReject, csSupplierRejected}, {csSupplierApproved, caRevise, csRevising},
    {csSupplierApproved, caImplement, csImplemented}, {csSupplierApproved, caCancel, csCanceled},
    {csSupplierRejected, caRevise, csRevising},   {csSupplierRejected, caSendToSupplier, csSupplierApproval},
    {csSupplierRejected, caCancel, csCanceled},   {csImplemented, caExpire, csExpired},
    {csImplemented, caCancel, csCanceled},
};

// Per state (row) and feature area (column): 0 locked, 1 editable, 2 editable only by the
// contract's current assignee.
inline constexpr uint8_t FeatureAccess[StateCount][AreaCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0},  // Invalid State
    {1, 1, 1, 1, 1, 1, 1, 1},  // Drafting
    {0, 1, 0, 1, 0, 1, 0, 1},  // Approval
    {0, 1, 0, 1, 0, 0, 0, 1},  // Rejected
    {0, 1, 0, 1, 0, 0, 0, 1},  // Approved
    {1, 1, 1, 1, 1, 1, 1, 1},  // Revising
    {0, 1, 0, 1, 2, 0, 0, 1},  // Supplier Approval
    {0, 1, 0, 1, 0, 0, 0, 1},  // Supplier Approved
    {0, 1, 0, 1, 0, 0, 0, 1},  // Supplier Rejected
    {0, 1, 0, 1, 0, 1, 0, 1},  // Implemented
    {0, 1, 0, 1, 0, 1, 0, 1},  // Expired
    {0, 1, 0, 1, 0, 1, 0, 1},  // Canceled
};

// The state an action leads to; 0 when the action is not allowed. An override keeps the state
// (its target is chosen afterwards) and is refused from Approval and from state 0.
constexpr uint8_t TransitionTarget(uint8_t state, uint8_t action) {
  if (action == caOverride) return state == csApproval ? 0 : state;
  const uint8_t from = state % 128;
  for (const TTransitionRow& row : Transitions)
    if (row.From == from && row.Action == action) return row.To;
  return 0;
}

// 0 for a state or area outside the table.
constexpr uint8_t AccessOf(int state, int area) {
  if (state < 0 || state >= StateCount || area < 0 || area >= AreaCount) return 0;
  return FeatureAccess[state][area];
}

enum class TDecision {
  Allowed,
  InvalidTransition,     // the state does not allow the action
  NotAuthorized,         // assigned to someone else, and the user may not act for them
  NoOverridePermission,  // an override without the right to override
  OverrideFromApproval,  // an override must not leave Approval
  OverrideIntoApproval,  // nor lead into it
};

struct TTransitionRequest {
  uint8_t State = 0;          // the contract's present state
  uint8_t Action = 0;
  uint8_t OverrideTarget = 0;  // the state an override asks for
  bool AssignedToOther = false;  // the contract has an assignee who is not the user
  bool MayActOnOthers = false;   // holds 313
  bool MayOverride = false;      // holds 314
};

// What the workflow says to one transition a user asks for; target is the new state when allowed.
// The assignee rule binds the actions 0 to 9; an override is bound by its own right instead.
constexpr TDecision Decide(const TTransitionRequest& request, uint8_t& target) {
  target = 0;
  if (request.Action >= ActionCount) return TDecision::InvalidTransition;
  if (request.Action == caOverride) {
    if (!request.MayOverride) return TDecision::NoOverridePermission;
    if (request.State == csApproval) return TDecision::OverrideFromApproval;
    if (TransitionTarget(request.State, caOverride) == 0) return TDecision::InvalidTransition;
    if (request.OverrideTarget == csApproval) return TDecision::OverrideIntoApproval;
    if (request.OverrideTarget < csDrafting || request.OverrideTarget >= StateCount) return TDecision::InvalidTransition;
    target = request.OverrideTarget;
    return TDecision::Allowed;
  }
  if (request.AssignedToOther && !request.MayActOnOthers) return TDecision::NotAuthorized;
  target = TransitionTarget(request.State, request.Action);
  return target == 0 ? TDecision::InvalidTransition : TDecision::Allowed;
}

// The message literal of a refusal (empty for Allowed).
constexpr const char* DecisionLiteral(TDecision decision) {
  switch (decision) {
    case TDecision::Allowed: return "";
    case TDecision::InvalidTransition: return "_CInvalidTransition|The specified transition is invalid.";
    case TDecision::NotAuthorized: return "_CErrorCannotTransition|You are not authorized to perform this transition.";
    case TDecision::NoOverridePermission:
      return "_CErrorNoPermission|You do not have permission to override the contract status.  Please contact your "
             "system administrator.";
    case TDecision::OverrideFromApproval:
      return "_CErrorCannotTransitionFromApproval|You cannot directly override the approval status.  It must either "
             "be approved or rejected.";
    case TDecision::OverrideIntoApproval:
      return "_CErrorCannotTransitionToApproval|You cannot directly override into the approval status.  It must be "
             "submitted for approval to determine who must approve it.  Please set it to the \"Revising\" status and "
             "then submit it for approval.";
  }
  return "";
}

// The text of a literal: what follows its first bar, the whole literal when it has none.
constexpr const char* LiteralText(const char* literal) {
  for (const char* p = literal; *p; ++p)
    if (*p == '|') return p + 1;
  return literal;
}

}  // namespace contract_workflow
