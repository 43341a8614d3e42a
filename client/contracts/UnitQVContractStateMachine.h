#pragma once
// The contract workflow on the client: the state machine over the rule table, the typed state
// and action properties, the transition records that ask the service for a state change, and
// the access table that says which areas of a contract may still be edited.

#include <cstdint>
#include <memory>
#include <string>

#include "client/contracts/ContractWorkflowRules.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

QUARNEL_DECLARE_ERROR(EQVContractError, EQuarnelError)

// Copies the source's value only when it holds one (an unset id leaves the target as it is).
void CopyWhenSet(TQVStringProperty& target, TQVStringProperty& source);

class TQVContract;
class TQVContractNote;
class TQVUser;

inline constexpr const char* SInvalidTransition = "_CInvalidTransition|The specified transition is invalid.";
inline constexpr const char* SErrorCannotEditContractInState =
    "_CErrorCannotEditContractInState|This feature cannot be edited in its current state (%s)";
inline constexpr const char* SErrorNoDocumentRevisionClass =
    "_CErrorNoDocumentRevisionClass|Contract document revisions are not available in this program.";

using TContractState = uint8_t;
using TContractAction = uint8_t;
// One bit per action, bits 0 .. 10.
using TContractActions = uint16_t;

// The transition function of the rule table; 0 means "not allowed".
inline TContractState ContractTransitionTarget(TContractState state, TContractAction action) {
  return contract_workflow::TransitionTarget(state, action);
}

class TContractStateMachine {
public:
  explicit TContractStateMachine(TContractState state) : FState(state) {}
  TContractState State() const { return FState; }
  bool CanPerform(TContractAction action) const { return ContractTransitionTarget(FState, action) != 0; }
  TContractActions GetAvailableActions() const;
  bool Perform(TContractAction action);

private:
  TContractState FState;
};

class TQVContractStateProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;

  TContractState GetState() const { return static_cast<TContractState>(GetAsInteger()); }
  // Only the low seven bits are written.
  void SetState(TContractState state) { SetAsInteger(state & 0x7F); }
  std::unique_ptr<TContractStateMachine> CreateStateMachine() const;
  TContractActions GetAvailableActions() const;
  bool PerformAction(TContractAction action);
  std::string GetDisplayText() const override;
  // The text after the literal's bar, never looked up in the translation manager; empty for a
  // number outside 0 .. 11.
  static std::string StateDisplayText(int state);
};

class TQVContractTransitionProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  TContractAction GetAction() const { return static_cast<TContractAction>(GetAsInteger()); }
  void SetAction(TContractAction action) { SetAsInteger(action & 0x7F); }
};

class TQVContractStateTransition : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractStateTransition, TQVDataObject)
public:
  ~TQVContractStateTransition() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractStateTransitionID(); }
  void ClearCache() override;

  TQVIDProperty& GetContractStateTransitionID() { return GetPropertyNoDefault<TQVIDProperty>("contractstatetransitionid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractStateProperty& GetFromStateID() { return GetProperty<TQVContractStateProperty>("fromstateid", 1); }
  TQVContractStateProperty& GetToStateID() { return GetPropertyNoDefault<TQVContractStateProperty>("tostateid"); }
  TQVContractTransitionProperty& GetTransitionID() { return GetPropertyNoDefault<TQVContractTransitionProperty>("transitionid"); }
  TQVForeignIDProperty& GetTransitionedByID() { return GetPropertyNoDefault<TQVForeignIDProperty>("transitionedbyid"); }
  TQVForeignIDProperty& GetContractNoteID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractnoteid"); }
  TQVForeignIDProperty& GetContractDocumentRevisionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("contractdocumentrevisionid");
  }
  TQVForeignIDProperty& GetAssigneeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("assigneeid"); }

  // Whether the action was allowed from fromstateid; an override takes tostateid (or fromstateid)
  // as its target.
  bool Perform(TContractAction action);
  // An override to any state but Approval.
  bool ApplyOverride(TContractState target);
  TQVContractNote& GetNote();
  // The qn:contractdocumentrevision child, of the class registered for that element.
  TQVDataObject& GetDocumentRevision();

private:
  // A TQVContractNote, held by its base so that this header needs no contract header.
  std::unique_ptr<TQVDataObject> FNote;
  std::unique_ptr<TQVDataObject> FDocumentRevision;
};

class TQVContractStateTransitionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractStateTransitionList, TQVDataObjectList)
public:
  TQVContractStateTransition& GetItem(int index) override { return ItemAs<TQVContractStateTransition>(index); }
};

// A contract's transition history.
class TQVContractStateTransitions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractStateTransitions, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractStateTransitionList& GetList() { return GetItemsAs<TQVContractStateTransitionList>(); }
  // A new transition from the current state, or "The specified transition is invalid." with
  // nothing added.
  TQVContractStateTransition& AddTransition(TContractAction action);
  TQVContractStateTransition* GetLastTransition();
  // tostateid of the last transition; 0 when there is none.
  TContractState GetCurrentState();
};

// Which feature areas of a contract may be edited in its state (areas 0 to 7).
class TContractWorkflowAccess {
public:
  // 0 locked, 1 editable, 2 only by the contract's assignee.
  static uint8_t GetFeatureAccess(TContractState state, int area) { return contract_workflow::AccessOf(state, area); }
  static bool IsContractFeatureEditable(TQVUser& user, TQVContract& contract, int area);
  // True, or raises "This feature cannot be edited in its current state (%s)".
  static bool CheckContractFeatureEditable(TQVUser& user, TQVContract& contract, int area);
};
