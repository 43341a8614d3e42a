/*
 * Decides in memory whether a contract meets a stored search. The criteria text becomes a search
 * object, and the search evaluator asks the factory for a clause evaluator when it first meets a
 * clause, then keeps it under the clause's address. Contract clauses are found by class name in a
 * registry filled from the table of field tests; schema clauses get an evaluator that works on the
 * contract's quick schema instance. That instance has to be up to date before evaluation, and the
 * clauses have to stay alive as long as the evaluator that refers to them.
 */
#include "client/contracts/UnitContractSearchEvaluator.h"

#include <typeinfo>

#include "platform/rtl/SysUtils.h"

namespace {

// Replaces every %s in the format, so a format with two of them shows the name twice and one
// without any comes back unchanged.
std::string WithName(const char* format, std::string_view name) {
  return StringReplace(format, "%s", std::string(name), rfReplaceAll);
}

// The text of every party not deleted (or of each of their attendees not deleted) until one
// satisfies the clause.
template <class TText>
bool AnyParty(TContractSearchClauseEvaluator& evaluator, TQVContract& contract, TText text) {
  // With no undeleted party the result is false whatever the clause's operator is, because
  // MatchText is not reached.
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    if (evaluator.MatchText(text(party).GetAsString())) return true;
  }
  return false;
}

// Attendees of a deleted party are skipped even when they are not deleted themselves. As with
// parties, a contract with nobody left to test gives false.
template <class TText>
bool AnyAttendee(TContractSearchClauseEvaluator& evaluator, TQVContract& contract, TText text) {
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int j = 0; j < attendees.Count(); ++j) {
      TQVContractPartyAttendee& attendee = attendees.GetItem(j);
      if (attendee.GetIsDeleted().GetAsBoolean()) continue;
      if (evaluator.MatchText(text(attendee).GetAsString())) return true;
    }
  }
  return false;
}

// One evaluator class per field: the clause class it handles and the test of a contract.
template <class TClause, class TTest>
struct TFieldEvaluator final : TContractSearchClauseEvaluator {
  using TContractSearchClauseEvaluator::TContractSearchClauseEvaluator;
  // Passes itself as the final type and not as the base, so a test can use what this struct
  // republishes, such as EvaluateCodeAsText. The test object holds no data and is made anew for
  // each call.
  bool Evaluate(TQVContract& contract) override { return TTest{}(*this, contract); }
  using TContractSearchClauseEvaluator::EvaluateCodeAsText;
};

// Ties a clause class to its test at compile time. Create does not check that the clause it gets
// is of that class; the lookup by class name has to have chosen the right entry.
template <class TClause, class TTest>
TContractSearchClauseEvaluatorClass EvaluatorClass(const char* name) {
  return {name, [] () -> const TQVDataObjectClass& { return TClause::ClassInfo; },
          [](TQVCustomSearchClause& clause) -> std::unique_ptr<TContractSearchClauseEvaluator> {
            return std::make_unique<TFieldEvaluator<TClause, TTest>>(clause);
          }};
}

// Makes a stateless functor from a body that sees the evaluator as e and the contract as c. A
// comma in the body must stand inside parentheses, since braces do not keep the preprocessor from
// splitting the argument there.
#define QV_TEST(Name, Body)                                                       \
  struct Name {                                                                   \
    template <class E>                                                            \
    bool operator()(E& e, TQVContract& c) const {                                 \
      (void)c;                                                                    \
      Body                                                                        \
    }                                                                             \
  };

// The contract type is matched by its ID text, not by its name. Tests on numbers pass a presence
// flag beside the value, so an absent number, sent as 0, stays distinct from a real 0. A temporary
// contract ID counts as absent.
QV_TEST(TestName, return e.MatchText(c.GetName().GetAsString());)
QV_TEST(TestDescription, return e.MatchText(c.GetDescription().GetAsString());)
QV_TEST(TestType, return e.MatchText(c.GetContractTypeID().GetAsString());)
QV_TEST(TestState, return e.EvaluateCodeAsText(c.GetContractStateID());)
// Marks and tags are numbers on both sides: compared as numbers, absent when the contract has
// no user settings of its own.
QV_TEST(TestUserMark, {
  TQVContractUserMarkProperty& mark = c.GetUserSettings().GetContractUserMarkID();
  return TSearchClauseValueEvaluator::EvaluateInteger(e.Clause(), mark.HasValue(), mark.HasValue() ? mark.GetAsInteger() : 0);
})
QV_TEST(TestUserTag, {
  TQVContractUserTagProperty& tag = c.GetUserSettings().GetContractUserTagID();
  return TSearchClauseValueEvaluator::EvaluateInteger(e.Clause(), tag.HasValue(), tag.HasValue() ? tag.GetAsInteger() : 0);
})
QV_TEST(TestPartyName, return AnyParty(e, c, [](TQVContractParty& p) -> TQVStringProperty& { return p.GetName(); });)
QV_TEST(TestAttendeeFirstName,
        return AnyAttendee(e, c, [](TQVContractPartyAttendee& a) -> TQVStringProperty& { return a.GetFirstName(); });)
QV_TEST(TestAttendeeLastName,
        return AnyAttendee(e, c, [](TQVContractPartyAttendee& a) -> TQVStringProperty& { return a.GetLastName(); });)
QV_TEST(TestOwnerFirstName, return e.MatchText(c.GetOwnerFirstName().GetAsString());)
QV_TEST(TestOwnerLastName, return e.MatchText(c.GetOwnerLastName().GetAsString());)
QV_TEST(TestAssigneeFirstName, return e.MatchText(c.GetAssigneeFirstName().GetAsString());)
QV_TEST(TestAssigneeLastName, return e.MatchText(c.GetAssigneeLastName().GetAsString());)
QV_TEST(TestAssignedAt, return e.EvaluateDateTime(&c.GetAssignedAt());)
// Where the contract stands, as the record carries it (the service's answers and the stand-in
// write accesslevel and contractfolderid; a record without them has no value).
QV_TEST(TestAccessLevel, return e.EvaluateInteger(&c.GetPropertyNoDefault<TQVIntegerProperty>("accesslevel"));)
QV_TEST(TestFilterFolder,
        return e.EvaluateInteger(&c.GetPropertyNoDefault<TQVIntegerProperty>("contractfolderid"));)
QV_TEST(TestContractID, {
  TQVIDProperty& id = c.GetContractID();
  const bool present = id.HasValue() && !id.IsTemporaryID();
  return TSearchClauseValueEvaluator::EvaluateInteger(e.Clause(), present, present ? id.GetAsInteger() : 0);
})
#undef QV_TEST

}  // namespace

// Compares one text with the clause. The operator and clause text are read on the first call and
// kept, so testing three parties reads the clause once and compares three times. A change to the
// clause after that is not seen by this evaluator.
bool TContractSearchClauseEvaluator::MatchText(const std::string& text) {
  if (!FTextRead) {
    TQVProperty* property = Clause().ValueProperty();
    // This check has to come before the static_cast below, which does no type test of its own.
    TSearchClauseValueEvaluator::CheckValueProperty<TQVStringProperty>(property, true);
    FOperator = Clause().GetOperator();
    FClauseText = static_cast<TQVStringProperty*>(property)->GetAsString();
    // Set last, so if reading the clause raises an error, the next call reads it again instead of
    // using half-filled fields.
    FTextRead = true;
  }
  return TSearchClauseValueEvaluatorString::Evaluate(text, FOperator, FClauseText);
}

bool TContractSearchClauseEvaluator::EvaluateCodeAsText(TQVEnumerationProperty& property) {
  // Code 3 is matched as the text "3"; a property without a value is matched as empty text, not as
  // "0".
  return MatchText(property.HasValue() ? IntToStr(property.GetAsInteger()) : std::string());
}

// The table behind the registry, built on first use. A new searchable field needs a test above and
// a row here; a contract clause whose class is not registered makes the factory raise an error.
// The order of rows does not matter as long as each clause class appears once.
const std::vector<TContractSearchClauseEvaluatorClass>& ContractSearchClauseEvaluatorClasses() {
#define QV_EVALUATOR(Field, Clause, Test) \
  EvaluatorClass<Clause, Test>("TContractSearchClauseEvaluator" #Field)
  static const std::vector<TContractSearchClauseEvaluatorClass> classes = {
      QV_EVALUATOR(ContractName, TQVContractSearchClauseContractName, TestName),
      QV_EVALUATOR(ContractDescription, TQVContractSearchClauseContractDescription, TestDescription),
      QV_EVALUATOR(ContractType, TQVContractSearchClauseContractType, TestType),
      QV_EVALUATOR(ContractState, TQVContractSearchClauseContractState, TestState),
      QV_EVALUATOR(ContractUserMark, TQVContractSearchClauseContractUserMark, TestUserMark),
      QV_EVALUATOR(ContractUserTag, TQVContractSearchClauseContractUserTag, TestUserTag),
      QV_EVALUATOR(ContractPartyName, TQVContractSearchClauseContractPartyName, TestPartyName),
      QV_EVALUATOR(ContractAttendeeFirstName, TQVContractSearchClauseAttendeeFirstName, TestAttendeeFirstName),
      QV_EVALUATOR(ContractAttendeeLastName, TQVContractSearchClauseAttendeeLastName, TestAttendeeLastName),
      QV_EVALUATOR(ContractOwnerFirstName, TQVContractSearchClauseOwnerFirstName, TestOwnerFirstName),
      QV_EVALUATOR(ContractOwnerLastName, TQVContractSearchClauseOwnerLastName, TestOwnerLastName),
      // The fields the service alone used to answer: the stand-in runs this evaluator too.
      QV_EVALUATOR(ContractAssigneeFirstName, TQVContractSearchClauseAssigneeFirstName, TestAssigneeFirstName),
      QV_EVALUATOR(ContractAssigneeLastName, TQVContractSearchClauseAssigneeLastName, TestAssigneeLastName),
      QV_EVALUATOR(ContractAssignedAt, TQVContractSearchClauseAssignedAt, TestAssignedAt),
      QV_EVALUATOR(ContractAccessLevel, TQVContractSearchClauseAccessLevel, TestAccessLevel),
      QV_EVALUATOR(ContractFilterFolder, TQVContractSearchClauseFilterFolder, TestFilterFolder),
      QV_EVALUATOR(ContractID, TQVContractSearchClauseContractID, TestContractID),
  };
#undef QV_EVALUATOR
  return classes;
}

// The first registration of a clause class wins, and a later one with the same class name is
// ignored without an error.
void TContractSearchClauseEvaluatorRegistry::Register(const TContractSearchClauseEvaluatorClass& evaluatorClass) {
  const std::string name(evaluatorClass.ClauseClass().ClassName());
  for (const std::string& known : FNames)
    if (known == name) return;
  // Both lists grow together, because FindForClause uses an index found in the names to pick the
  // class.
  FNames.push_back(name);
  FClasses.push_back(evaluatorClass);
}

// Only an exact class name matches, so a class derived from a registered clause class needs its
// own entry. The result points into the registry and is null when nothing is found.
const TContractSearchClauseEvaluatorClass* TContractSearchClauseEvaluatorRegistry::FindForClause(
    const TQVCustomSearchClause& clause) const {
  const std::string_view name = clause.ClassName();
  for (size_t i = 0; i < FNames.size(); ++i)
    if (FNames[i] == name) return &FClasses[i];
  return nullptr;
}

TContractSearchClauseEvaluatorRegistry& ContractSearchClauseEvaluatorRegistry() {
  // The registry is filled inside the initialiser, so no caller can get it half filled. It is
  // returned as non-const, which lets further clause classes be registered later.
  static TContractSearchClauseEvaluatorRegistry registry = [] {
    TContractSearchClauseEvaluatorRegistry filled;
    for (const TContractSearchClauseEvaluatorClass& cls : ContractSearchClauseEvaluatorClasses()) filled.Register(cls);
    return filled;
  }();
  return registry;
}

std::unique_ptr<TSearchClauseEvaluatorBase> TContractSearchClauseEvaluatorFactory::CreateEvaluator(
    TQVCustomSearchClause& clause, TQVSchemaFieldDefinitions* fieldDefinitions) {
  // A contract clause that is not in the registry goes straight to the error at the end; the
  // schema branch is not tried for it.
  if (dynamic_cast<TQVContractSearchClause*>(&clause)) {
    if (const TContractSearchClauseEvaluatorClass* cls = ContractSearchClauseEvaluatorRegistry().FindForClause(clause))
      return cls->Create(clause);
  } else if (auto* schemaClause = dynamic_cast<TQVSchemaSearchClause*>(&clause)) {
    if (!fieldDefinitions) {
      // No definitions: the clause's field cannot be found, which says so.
      static const std::unique_ptr<TQVSchemaFieldDefinitions> none = TQVSchemaFieldDefinitions::Create();
      return TQuickSchemaSearchClauseEvaluator::Create(*schemaClause, *none);
    }
    return TQuickSchemaSearchClauseEvaluator::Create(*schemaClause, *fieldDefinitions);
  }
  throw EQuarnelError(WithName(SUnknownContractSearchClauseClass, clause.ClassName()));
}

bool TContractSearchEvaluator::EvaluateClause(TQVCustomSearchClause& clause) {
  // The lookup creates an empty entry for a clause not met before. If the factory raises an error,
  // the entry stays empty and the next call tries again.
  std::unique_ptr<TSearchClauseEvaluatorBase>& evaluator = FEvaluators[&clause];
  if (!evaluator) evaluator = TContractSearchClauseEvaluatorFactory::CreateEvaluator(clause, FFieldDefinitions);
  // The two kinds of evaluator need different input: a field evaluator gets the contract, a schema
  // evaluator only its quick schema instance.
  if (auto* field = dynamic_cast<TContractSearchClauseEvaluator*>(evaluator.get())) return field->Evaluate(*FContract);
  if (auto* custom = dynamic_cast<TQuickSchemaSearchClauseEvaluator*>(evaluator.get()))
    return custom->EvaluateInstance(FContract->GetQuickSchemaInstance());
  throw EQuarnelError(WithName(SUnknownSearchClauseToEvaluate, typeid(*evaluator).name()));
}

// The contract has to be set before Evaluate, since EvaluateClause reads it from FContract. One
// evaluator can test many contracts in turn and reuse its clause evaluators.
bool TContractSearchEvaluator::EvaluateContract(TQVContract& contract) {
  FContract = &contract;
  return Evaluate();
}

std::unique_ptr<TQVContractSearch> ContractSearchFromCriteria(const std::string& criteriaXml) {
  std::unique_ptr<TQVContractSearch> search = TQVContractSearch::Create();
  // Blank or whitespace-only criteria are not parsed as XML; the new search comes back with just
  // its root operator set.
  if (Trim(criteriaXml).empty()) {
    search->RootGroup().SetOperator(sgoAnd);
    return search;
  }
  search->SetXML(criteriaXml);
  return search;
}

// Parses the criteria and builds the evaluators anew on each call. The search is declared before
// the evaluator, so it is destroyed after it.
bool ContractMeetsCriteria(const std::string& criteriaXml, TQVContract& contract, TQVSchemaFieldDefinitions* fieldDefinitions) {
  std::unique_ptr<TQVContractSearch> search = ContractSearchFromCriteria(criteriaXml);
  // Schema clauses read this instance, so it is refreshed before evaluating. Without definitions
  // it is left as it stands.
  if (fieldDefinitions) contract.UpdateQuickSchemaInstance(*fieldDefinitions);
  TContractSearchEvaluator evaluator(*search, fieldDefinitions);
  return evaluator.EvaluateContract(contract);
}
