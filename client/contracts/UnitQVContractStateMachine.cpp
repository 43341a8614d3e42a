/*
 * Applies workflow actions to contract states and records each accepted change as a transition
 * object. AddTransition starts from the target state of the last record, fills a new child's
 * fromstateid and asks it to perform the action. An ordinary action then goes through a temporary
 * state machine that consults the rule table, while an override writes its target directly. The
 * transition also builds its note and document revision on first use and ties them to itself by
 * id. The access checks at the end read the contract's current state to decide whether an area may
 * be edited.
 */
#include "client/contracts/UnitQVContractStateMachine.h"

#include "client/contracts/UnitQVContract.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "platform/rtl/SysUtils.h"

namespace {
constexpr const char* DocumentRevisionElement = "qn:contractdocumentrevision";
}  // namespace

// Statics in one file are initialised from top to bottom, so an item class must stay above the
// list class that refers to it, and the list class above its parent.
const TQVDataObjectClass TQVContractStateTransition::ClassInfo =
    TQVDataObjectClass::Of<TQVContractStateTransition>("TQVContractStateTransition")
        .WithElementName("qn:contractstatetransition");
const TQVDataObjectListClass TQVContractStateTransitionList::ClassInfo =
    TQVDataObjectListClass::Of<TQVContractStateTransitionList>("TQVContractStateTransitionList")
        .WithItemClass(TQVContractStateTransition::ClassInfo);
const TQVDataObjectClass TQVContractStateTransitions::ClassInfo =
    TQVDataObjectClass::Of<TQVContractStateTransitions>("TQVContractStateTransitions")
        .WithElementName("qn:contractstatetransitions")
        .WithList(TQVContractStateTransitionList::ClassInfo, "qn:contractstatetransition");

// ---- TContractStateMachine ----

TContractActions TContractStateMachine::GetAvailableActions() const {
  // The result is a bit set: if only actions 0 and 3 were allowed, it would be 1 | 8 = 9.
  TContractActions actions = 0;
  for (int action = 0; action < contract_workflow::ActionCount; ++action)
    if (CanPerform(static_cast<TContractAction>(action))) actions |= static_cast<TContractActions>(1u << action);
  return actions;
}

bool TContractStateMachine::Perform(TContractAction action) {
  // The check comes first because the rule table answers 0 for a forbidden move, and that 0 must
  // not be stored as the new state.
  if (!CanPerform(action)) return false;
  FState = ContractTransitionTarget(FState, action);
  return true;
}

// ---- TQVContractStateProperty ----

std::unique_ptr<TContractStateMachine> TQVContractStateProperty::CreateStateMachine() const {
  // With neither a value nor a default, the machine starts in state 0.
  return std::make_unique<TContractStateMachine>(HasValueOrDefault() ? GetState() : TContractState{0});
}

TContractActions TQVContractStateProperty::GetAvailableActions() const { return CreateStateMachine()->GetAvailableActions(); }

bool TQVContractStateProperty::PerformAction(TContractAction action) {
  // The machine works on a copy of the state, so a refused action leaves the property unchanged.
  std::unique_ptr<TContractStateMachine> machine = CreateStateMachine();
  if (!machine->Perform(action)) return false;
  SetState(machine->State());
  return true;
}

std::string TQVContractStateProperty::GetDisplayText() const {
  if (!HasValueOrDefault()) return {};
  return StateDisplayText(GetState());
}

std::string TQVContractStateProperty::StateDisplayText(int state) {
  // Guards the array index below; an unknown number gives an empty text instead of a read outside
  // the table.
  if (state < 0 || state >= contract_workflow::StateCount) return {};
  return contract_workflow::LiteralText(contract_workflow::StateLiterals[state]);
}

// ---- TQVContractStateTransition ----

TQVContractStateTransition::~TQVContractStateTransition() = default;

void TQVContractStateTransition::ClearCache() {
  FNote.reset();
  FDocumentRevision.reset();
}

bool TQVContractStateTransition::ApplyOverride(TContractState target) {
  // Approval cannot be reached by override; the refusal comes before either field is written.
  if (target == contract_workflow::csApproval) return false;
  GetTransitionID().SetAction(contract_workflow::caOverride);
  GetToStateID().SetState(target);
  return true;
}

bool TQVContractStateTransition::Perform(TContractAction action) {
  if (action == contract_workflow::caOverride) {
    // An override keeps a tostateid that was set beforehand; otherwise the target is the state it
    // came from.
    const TContractState target = GetToStateID().HasValue() ? GetToStateID().GetState() : GetFromStateID().GetState();
    return ApplyOverride(target);
  }
  // PerformAction advances the property it is called on, so tostateid is first loaded with the
  // starting state and then moved to the target.
  GetToStateID().SetState(GetFromStateID().GetState());
  if (!GetToStateID().PerformAction(action)) return false;
  GetTransitionID().SetAction(action);
  return true;
}

TQVContractNote& TQVContractStateTransition::GetNote() {
  if (!FNote) {
    std::unique_ptr<TQVContractNote> note = TQVContractNote::CreateChild(*this);
    CopyWhenSet(note->GetContractID(), GetContractID());
    CopyWhenSet(note->GetUserID(), GetTransitionedByID());
    // The link runs from the note to the transition: contractnoteid takes the id of the newly
    // created note.
    GetContractNoteID().SetAsString(note->GetContractNoteID().GetAsString());
    FNote = std::move(note);
  }
  return static_cast<TQVContractNote&>(*FNote);
}

TQVDataObject& TQVContractStateTransition::GetDocumentRevision() {
  if (!FDocumentRevision) {
    const TQVDataObjectRegistry& registry = QVDataObjectRegistry();
    // The class is looked up by element name at run time, so this code does not depend on the
    // revision type; a program that has not registered it gets the exception.
    const int index = registry.IndexOf(DocumentRevisionElement);
    if (index < 0) throw EQVContractError(Translate(SErrorNoDocumentRevisionClass));
    FDocumentRevision = registry.GetClass(index).CreateChildAt(*this, DocumentRevisionElement);
    CopyWhenSet(FDocumentRevision->GetPropertyNoDefault<TQVForeignIDProperty>("contractid"), GetContractID());
    // A registered class may have no id property, in which case contractdocumentrevisionid is left
    // alone.
    if (TQVIDProperty* id = FDocumentRevision->GetIDProperty())
      GetContractDocumentRevisionID().SetAsString(id->GetAsString());
  }
  return *FDocumentRevision;
}

// ---- TQVContractStateTransitions ----

TQVContractStateTransition* TQVContractStateTransitions::GetLastTransition() {
  TQVContractStateTransitionList& list = GetList();
  // Last means last in list order; no dates are compared.
  return list.Count() == 0 ? nullptr : &list.GetItem(list.Count() - 1);
}

TContractState TQVContractStateTransitions::GetCurrentState() {
  TQVContractStateTransition* last = GetLastTransition();
  return last == nullptr ? TContractState{0} : last->GetToStateID().GetState();
}

TQVContractStateTransition& TQVContractStateTransitions::AddTransition(TContractAction action) {
  const TContractState current = GetCurrentState();
  // The new child stays outside the list until Perform has accepted the action.
  std::unique_ptr<TQVContractStateTransition> transition = TQVContractStateTransition::CreateNewChild(*this);
  try {
    CopyWhenSet(transition->GetContractID(), GetContractID());
    transition->GetFromStateID().SetState(current);
    if (!transition->Perform(action)) throw EQVContractError(Translate(SInvalidTransition));
    TQVContractStateTransition& added = *transition;
    AddItem(std::move(transition));
    return added;
  } catch (...) {
    // After the move into AddItem the pointer is null, so this detaches only a transition still
    // owned here, before it is destroyed.
    if (transition) transition->Detach();
    throw;
  }
}

// ---- TContractWorkflowAccess ----

bool TContractWorkflowAccess::IsContractFeatureEditable(TQVUser& user, TQVContract& contract, int area) {
  switch (GetFeatureAccess(contract.GetContractStateID().GetState(), area)) {
    case 1: return true;
    case 2:
      // The HasValue test keeps an unassigned contract from matching a user whose id is also
      // empty.
      return contract.GetAssigneeID().HasValue() &&
             contract.GetAssigneeID().GetAsString() == user.GetUserID().GetAsString();
    default: return false;
  }
}

bool TContractWorkflowAccess::CheckContractFeatureEditable(TQVUser& user, TQVContract& contract, int area) {
  if (IsContractFeatureEditable(user, contract, area)) return true;
  throw EQVContractError(Format(contract_workflow::LiteralText(SErrorCannotEditContractInState),
                                {contract.GetContractStateID().GetDisplayText()}));
}
