// The contract workflow as tables: every state by every action by every combination of rights,
// the state machine and its properties, the transition records and the history that adds them,
// and the feature access table with its assignee rule.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQVUsers.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

using ContractWorkflow = dataobject_test::TDataObjectTest;
namespace wf = contract_workflow;

// A free function here, because the fixture is only an alias of the shared one. The caller owns
// the result and must keep it while using references taken from it.
template <class T>
std::unique_ptr<T> Object(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// The allowed (state, action) pairs and their targets, written out from the workflow's definition.
const std::map<std::pair<int, int>, int>& Allowed() {
  // The key is (state, action) and the value the target state. States 0, 10 and 11 have no row, so
  // no action from 0 to 9 leaves them. Action 10, the override, is left out because its target is
  // not fixed; ExpectedTarget handles it.
  static const std::map<std::pair<int, int>, int> allowed = {
      {{1, 1}, 2}, {{1, 9}, 11},                                  // Drafting
      {{2, 2}, 4}, {{2, 3}, 3},                                   // Approval
      {{3, 0}, 5}, {{3, 1}, 2}, {{3, 9}, 11},                     // Rejected
      {{4, 0}, 5}, {{4, 4}, 6}, {{4, 7}, 9}, {{4, 9}, 11},        // Approved
      {{5, 1}, 2}, {{5, 9}, 11},                                  // Revising
      {{6, 5}, 7}, {{6, 6}, 8},                                   // Supplier Approval
      {{7, 0}, 5}, {{7, 7}, 9}, {{7, 9}, 11},                     // Supplier Approved
      {{8, 0}, 5}, {{8, 4}, 6}, {{8, 9}, 11},                     // Supplier Rejected
      {{9, 8}, 10}, {{9, 9}, 11},                                 // Implemented
  };
  return allowed;
}

// Returns 0 for a refused action. The override is answered first and leads to the state itself,
// except from 2, where it is refused; from state 0 the result is 0 as well, which again means
// refused. Other actions look the state up modulo 128: 129 becomes 1 and finds Drafting's rows,
// 200 becomes 72 and finds none.
int ExpectedTarget(int state, int action) {
  if (action == 10) return state == 2 ? 0 : state;
  const auto found = Allowed().find({state % 128, action});
  return found == Allowed().end() ? 0 : found->second;
}

TEST_F(ContractWorkflow, EveryStateAndActionLeadsWhereTheTableSays) {
  // 12 and 200 lie outside the states; 129 is Drafting again once taken modulo 128.
  for (int state : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 129, 200})
    for (int action = 0; action <= 10; ++action) {
      // The override keeps the number as given, so state 129 leads to 129 and not to 1.
      const int expected = state > 127 && action == 10 ? state : ExpectedTarget(state, action);
      EXPECT_EQ(ContractTransitionTarget(static_cast<TContractState>(state), static_cast<TContractAction>(action)), expected)
          << "state " << state << " action " << action;
      // Built anew for each pair, because a successful Perform moves the machine. CanPerform is
      // asked before Perform for the same reason: afterwards it would answer for the new state.
      TContractStateMachine machine(static_cast<TContractState>(state));
      EXPECT_EQ(machine.CanPerform(static_cast<TContractAction>(action)), expected != 0);
      EXPECT_EQ(machine.Perform(static_cast<TContractAction>(action)), expected != 0);
      EXPECT_EQ(machine.State(), expected != 0 ? expected : state) << "a refused action keeps the state";
    }
}

// Runs 12 states by 11 actions by 8 sets of rights through wf::Decide. Bit 0 of rights says that
// the contract is assigned to someone else, bits 1 and 2 grant the two permissions. State 1 with
// action 1 is refused for rights 1, but allowed with target 2 for rights 3.
TEST_F(ContractWorkflow, RightsDecideEveryTransitionAUserAsksFor) {
  for (int state = 0; state <= 11; ++state)
    for (int action = 0; action <= 10; ++action)
      for (int rights = 0; rights < 8; ++rights) {
        wf::TTransitionRequest request;
        request.State = static_cast<uint8_t>(state);
        request.Action = static_cast<uint8_t>(action);
        // Set on every request, so the test also shows that the other actions ignore it.
        request.OverrideTarget = 5;
        request.AssignedToOther = (rights & 1) != 0;
        request.MayActOnOthers = (rights & 2) != 0;  // 313
        request.MayOverride = (rights & 4) != 0;     // 314
        // The expected answer follows a fixed order of checks. For an override the permission
        // comes before the state, and the assignment plays no part. For the other actions the
        // assignment comes before the table, so a user who may not act on the contract gets
        // NotAuthorized even for a transition that does not exist.
        wf::TDecision expected = wf::TDecision::Allowed;
        int target = 0;
        if (action == 10) {
          // Overrides need 314, whoever holds the contract; never from Approval or state 0.
          if (!request.MayOverride) expected = wf::TDecision::NoOverridePermission;
          else if (state == 2) expected = wf::TDecision::OverrideFromApproval;
          else if (state == 0) expected = wf::TDecision::InvalidTransition;
          else target = 5;
        } else if (request.AssignedToOther && !request.MayActOnOthers) {
          expected = wf::TDecision::NotAuthorized;
        } else {
          target = ExpectedTarget(state, action);
          if (target == 0) expected = wf::TDecision::InvalidTransition;
        }
        // 99 is no state, so the comparison below proves that a refused request sets next to 0 and
        // does not leave it untouched.
        uint8_t next = 99;
        EXPECT_EQ(wf::Decide(request, next), expected) << "state " << state << " action " << action << " rights " << rights;
        EXPECT_EQ(next, target) << "state " << state << " action " << action << " rights " << rights;
      }
}

// Targets 0 and 12 lie outside the states 1 to 11 and are invalid transitions, while Approval, a
// real state, is refused with a decision of its own.
TEST_F(ContractWorkflow, AnOverrideMayLeadAnywhereButIntoApproval) {
  struct TCase {
    int Target;
    wf::TDecision Expected;
  } cases[] = {{1, wf::TDecision::Allowed},  {2, wf::TDecision::OverrideIntoApproval}, {4, wf::TDecision::Allowed},
               {11, wf::TDecision::Allowed}, {0, wf::TDecision::InvalidTransition},    {12, wf::TDecision::InvalidTransition}};
  for (const TCase& c : cases) {
    // The values are positional, so they depend on the order of the fields in the request: state,
    // action, override target, assigned to another, may act on others, may override. The contract
    // belongs to someone else and only the override right is given, which must be enough.
    wf::TTransitionRequest request{wf::csImplemented, wf::caOverride, static_cast<uint8_t>(c.Target), true, false, true};
    uint8_t next = 0;
    EXPECT_EQ(wf::Decide(request, next), c.Expected) << c.Target;
  }
  EXPECT_STREQ(wf::LiteralText(wf::DecisionLiteral(wf::TDecision::NotAuthorized)),
               "You are not authorized to perform this transition.");
}

// Bit n stands for action n. Drafting allows 1, 9 and 10, which makes 2 + 512 + 1024 = 1538;
// Approval allows 2 and 3, which makes 12 and has no override bit. State 11 keeps the override
// alone.
TEST_F(ContractWorkflow, AvailableActionsAreTheAllowedOnesAsBits) {
  struct TCase {
    int State;
    TContractActions Expected;
  } cases[] = {{1, (1 << 1) | (1 << 9) | (1 << 10)}, {2, (1 << 2) | (1 << 3)}, {11, 1 << 10}, {0, 0}, {5, (1 << 1) | (1 << 9) | (1 << 10)}};
  for (const TCase& c : cases)
    EXPECT_EQ(TContractStateMachine(static_cast<TContractState>(c.State)).GetAvailableActions(), c.Expected) << c.State;
  // The property's set comes from its state, or from state 0 without a value.
  auto transition = Object<TQVContractStateTransition>("<qn:contractstatetransition tostateid=\"2\"/>");
  EXPECT_EQ(transition->GetToStateID().GetAvailableActions(), (1 << 2) | (1 << 3));
  // An absent target state counts as state 0 here, whereas the state of a contract without one
  // reads as Drafting.
  auto none = Object<TQVContractStateTransition>("<qn:contractstatetransition/>");
  EXPECT_EQ(none->GetToStateID().GetAvailableActions(), 0);
}

// Number 0 has a text of its own, while numbers outside the table, on either side, give an empty
// text.
TEST_F(ContractWorkflow, TheStatePropertyShowsTheTextAfterTheBarAndWritesSevenBits) {
  EXPECT_EQ(TQVContractStateProperty::StateDisplayText(6), "Supplier Approval");
  EXPECT_EQ(TQVContractStateProperty::StateDisplayText(0), "Invalid State");
  EXPECT_EQ(TQVContractStateProperty::StateDisplayText(12), "");
  EXPECT_EQ(TQVContractStateProperty::StateDisplayText(-1), "");
  auto contract = Object<TQVContract>("<qn:contract contractid=\"5\"/>");
  EXPECT_EQ(contract->GetContractStateID().GetState(), 1) << "an absent state reads as Drafting";
  EXPECT_EQ(contract->GetContractStateID().GetDisplayText(), "Drafting");
  // 0x80 | 9 is 137; the write keeps the low seven bits, and 137 & 127 is 9.
  contract->GetContractStateID().SetState(0x80 | 9);
  EXPECT_EQ(contract->GetContractStateID().GetText(), "9");
  // PerformAction changes the property itself: action 8 leads from 9 to 10. The refused action 1
  // after it must leave 10 in place.
  EXPECT_TRUE(contract->GetContractStateID().PerformAction(8));
  EXPECT_EQ(contract->GetContractStateID().GetDisplayText(), "Expired");
  EXPECT_FALSE(contract->GetContractStateID().PerformAction(1));
  EXPECT_EQ(contract->GetContractStateID().GetState(), 10);
}

// An empty argument gives a history element without entries, which is different from a contract
// without the element. The contract id stands on the history too, and new transitions are expected
// to carry it.
std::unique_ptr<TQVContract> ContractWithHistory(const std::string& transitions) {
  return Object<TQVContract>("<qn:contract contractid=\"5\"><qn:contractstatetransitions contractid=\"5\">" + transitions +
                             "</qn:contractstatetransitions></qn:contract>");
}

// The current state is the target of the last entry, so a transition added here moves the starting
// point of the next one: after action 2 the history stands at 4 and action 8 has no row there.
TEST_F(ContractWorkflow, TheHistoryAddsAllowedTransitionsFromItsLastState) {
  auto contract = ContractWithHistory(
      "<qn:contractstatetransition contractstatetransitionid=\"1\" fromstateid=\"0\" tostateid=\"1\"/>"
      "<qn:contractstatetransition contractstatetransitionid=\"2\" fromstateid=\"1\" tostateid=\"2\" transitionid=\"1\"/>");
  TQVContractStateTransitions& history = contract->GetStateTransitions();
  EXPECT_EQ(history.GetCurrentState(), 2);
  TQVContractStateTransition& approve = history.AddTransition(2);
  EXPECT_EQ(approve.GetFromStateID().GetState(), 2);
  EXPECT_EQ(approve.GetToStateID().GetState(), 4);
  EXPECT_EQ(approve.GetTransitionID().GetAction(), 2);
  EXPECT_EQ(approve.GetContractID().GetAsString(), "5");
  EXPECT_EQ(history.GetList().Count(), 3);
  // The returned reference is the entry in the list and not a copy, so later writes through it
  // change the history.
  EXPECT_EQ(history.GetLastTransition(), &approve);
  EXPECT_EQ(history.GetCurrentState(), 4);

  // From Approved, cancel is fine, revise too; expire is not.
  EXPECT_THROW(
      {
        try {
          history.AddTransition(8);
        } catch (const EQVContractError& error) {
          // The text is checked inside and the exception thrown again, so that EXPECT_THROW still
          // sees it.
          EXPECT_STREQ(error.what(), "The specified transition is invalid.");
          throw;
        }
      },
      EQVContractError);
  EXPECT_EQ(history.GetList().Count(), 3) << "nothing added";
  EXPECT_EQ(contract->GetXML().find("transitionid=\"8\""), std::string::npos) << "the refused element left the document";
}

// State 0 has no row in the table, so actions 0 to 9 throw, and the count shows that no half-made
// entry stays behind.
TEST_F(ContractWorkflow, AnEmptyHistoryIsStateZeroWhereOnlyTheOverrideIsTaken) {
  for (int action = 0; action <= 9; ++action) {
    auto contract = ContractWithHistory("");
    EXPECT_THROW(contract->GetStateTransitions().AddTransition(static_cast<TContractAction>(action)), EQVContractError) << action;
    EXPECT_EQ(contract->GetStateTransitions().GetList().Count(), 0);
  }
  auto contract = ContractWithHistory("");
  // The history accepts what wf::Decide refuses for state 0: the entry is added with 0 on both
  // sides and is incomplete until a target is written.
  TQVContractStateTransition& override = contract->GetStateTransitions().AddTransition(10);
  EXPECT_EQ(override.GetFromStateID().GetState(), 0);
  EXPECT_EQ(override.GetToStateID().GetState(), 0) << "the caller writes the chosen state afterwards";
}

// AddTransition(10) cannot know the chosen state, so the entry first points from 9 back to 9.
// ApplyOverride then sets the target after checking it; SetState writes without asking whether an
// override may lead there.
TEST_F(ContractWorkflow, TheOverrideLeadsToItselfFirstAndTakesTheChosenStateAfterwards) {
  auto contract = ContractWithHistory("<qn:contractstatetransition contractstatetransitionid=\"1\" fromstateid=\"0\" tostateid=\"9\"/>");
  TQVContractStateTransition& override = contract->GetStateTransitions().AddTransition(10);
  EXPECT_EQ(override.GetTransitionID().GetAction(), 10);
  EXPECT_EQ(override.GetToStateID().GetState(), 9);
  override.GetToStateID().SetState(5);
  EXPECT_FALSE(override.ApplyOverride(2)) << "never into Approval";
  EXPECT_EQ(override.GetToStateID().GetState(), 5) << "a refused override changes nothing";
  EXPECT_TRUE(override.ApplyOverride(3));
  EXPECT_EQ(override.GetToStateID().GetState(), 3);

  // Only the target state is given, which is enough, because the current state is read from it.
  auto approval = ContractWithHistory("<qn:contractstatetransition contractstatetransitionid=\"1\" tostateid=\"2\"/>");
  EXPECT_THROW(approval->GetStateTransitions().AddTransition(10), EQVContractError) << "no override out of Approval";
}

// The first GetNote makes the note from the transition's contract and author, gives it an id and
// writes that id into the transition. The second call must return the same object, or the
// transition would point to a note that is no longer the one in use.
TEST_F(ContractWorkflow, TheTransitionsNoteCarriesItsContractAndAuthor) {
  auto transition = Object<TQVContractStateTransition>(
      "<qn:contractstatetransition contractid=\"5\" transitionedbyid=\"42\"/>");
  TQVContractNote& note = transition->GetNote();
  EXPECT_EQ(note.GetContractID().GetAsString(), "5");
  EXPECT_EQ(note.GetUserID().GetAsString(), "42");
  EXPECT_FALSE(note.GetContractNoteID().GetAsString().empty());
  EXPECT_EQ(transition->GetContractNoteID().GetAsString(), note.GetContractNoteID().GetAsString());
  EXPECT_EQ(&transition->GetNote(), &note);
}

TEST_F(ContractWorkflow, EveryStateAndAreaHasTheAccessTheTableGives) {
  // One string for each state from 0 to 11 and one digit for each area from 0 to 7: 0 is locked, 1
  // is editable, 2 is for the assignee. The only 2 stands at state 6, area 4.
  const char* rows[] = {"00000000", "11111111", "01010101", "01010001", "01010001", "11111111",
                        "01012001", "01010001", "01010001", "01010101", "01010101", "01010101"};
  for (int state = 0; state < 12; ++state)
    for (int area = 0; area < 8; ++area)
      EXPECT_EQ(TContractWorkflowAccess::GetFeatureAccess(static_cast<TContractState>(state), area), rows[state][area] - '0')
          << "state " << state << " area " << area;
  // State 12 and area 8 are the first values past the table and must read as locked.
  EXPECT_EQ(TContractWorkflowAccess::GetFeatureAccess(12, 0), 0);
  EXPECT_EQ(TContractWorkflowAccess::GetFeatureAccess(1, 8), 0);
}

// At state 6, area 4 holds a 2, so user 42 may edit only when the contract names 42 as assignee; a
// missing assignee does not match. Being the assignee does not open area 0, which holds a 0, and
// area 7 holds a 1 and is open to others too. A contract without a state uses the Drafting row.
TEST_F(ContractWorkflow, AnAreaForTheAssigneeIsEditableByTheAssigneeAlone) {
  auto user = Object<TQVUser>("<qn:user userid=\"42\"/>");
  struct TCase {
    const char* Contract;
    int Area;
    bool Editable;
  } cases[] = {
      {"contractstateid=\"6\" assigneeid=\"42\"", 4, true},
      {"contractstateid=\"6\" assigneeid=\"43\"", 4, false},
      {"contractstateid=\"6\"", 4, false},
      {"contractstateid=\"6\" assigneeid=\"42\"", 0, false},
      {"contractstateid=\"6\" assigneeid=\"43\"", 7, true},
      {"", 2, true},
      {"contractstateid=\"2\"", 2, false},
  };
  for (const TCase& c : cases) {
    auto contract = Object<TQVContract>(std::string("<qn:contract contractid=\"5\" ") + c.Contract + "/>");
    EXPECT_EQ(TContractWorkflowAccess::IsContractFeatureEditable(*user, *contract, c.Area), c.Editable) << c.Contract;
  }
  auto approval = Object<TQVContract>("<qn:contract contractid=\"5\" contractstateid=\"2\"/>");
  try {
    TContractWorkflowAccess::CheckContractFeatureEditable(*user, *approval, 0);
    // Reached only if the check did not throw, which would otherwise pass unnoticed.
    ADD_FAILURE() << "general properties are locked in Approval";
  } catch (const EQVContractError& error) {
    EXPECT_STREQ(error.what(), "This feature cannot be edited in its current state (Approval)");
  }
  // The same state lets area 7 through, so the check depends on the area and not on the state
  // alone.
  EXPECT_TRUE(TContractWorkflowAccess::CheckContractFeatureEditable(*user, *approval, 7));
}

}  // namespace
