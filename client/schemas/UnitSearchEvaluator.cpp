/*
 * Decides whether a record matches a search by walking its clause groups and comparing typed
 * values under an operator code. A subclass of TCustomSearchEvaluatorBase answers for one clause;
 * TSearchClauseEvaluatorBase can serve it by reading the record's property and passing value and
 * presence to TSearchClauseValueEvaluator. That class checks the type of the clause's own value
 * property, then hands both values to the comparison class for the data type. Outside texts, an
 * absent value on either side makes the answer false, except under the blank operator. Unsuitable
 * operators or property types raise EQuarnelError.
 */
#include "client/schemas/UnitSearchEvaluator.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "client/schemas/UnitQVSchemaSearch.h"

namespace {

// Being noreturn, it can end a switch branch or a range check without a return value behind it.
[[noreturn]] void RaiseOperatorNotForDataType() { throw EQuarnelError(SOperatorNotForDataType); }

bool Within(int op) { return op == soWithinNextDays || op == soWithinPastDays; }

// Built from == and < alone, so a type needs only these two. An operator outside the six
// comparisons raises.
template <class T>
bool Compare(const T& v, int op, const T& c) {
  switch (op) {
    case soEquals: return v == c;
    case soNotEquals: return !(v == c);
    case soLessThan: return v < c;
    case soLessOrEqual: return !(c < v);
    case soGreaterThan: return c < v;
    case soGreaterOrEqual: return !(v < c);
    default: RaiseOperatorNotForDataType();
  }
}

// 6 to 11 on texts already folded.
bool CompareTexts(const std::string& v, int op, const std::string& c) {
  switch (op) {
    // An empty clause text is contained in nothing and starts nothing, so the negated forms are
    // true for it. Ends-with has no such test: an empty clause text ends every text.
    case soContains: return !c.empty() && v.find(c) != std::string::npos;
    case soNotContains: return !CompareTexts(v, soContains, c);
    case soStartsWith: return !c.empty() && v.compare(0, c.size(), c) == 0;
    case soNotStartsWith: return !CompareTexts(v, soStartsWith, c);
    // The length test must come first, because the unsigned subtraction would wrap for a clause
    // text longer than the value.
    case soEndsWith: return c.size() <= v.size() && v.compare(v.size() - c.size(), c.size(), c) == 0;
    case soNotEndsWith: return !CompareTexts(v, soEndsWith, c);
    default: return Compare(v, op, c);
  }
}

// Relies on the six text operators having consecutive codes.
bool IsTextOperator(int op) { return op >= soContains && op <= soNotEndsWith; }

}  // namespace

// The typeid of a reference gives the object's actual class, not TQVProperty. The demangled buffer
// comes from malloc, hence std::free as its deleter; if demangling fails, the raw name is
// returned.
std::string PropertyClassName(const TQVProperty& property) {
  const char* mangled = typeid(property).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

bool TSearchClauseValueEvaluatorString::Evaluate(const std::string& value, int op, const std::string& clauseValue) {
  // Codes above soIsBlank, which include the two day-range operators, have no meaning for texts.
  if (op < 0 || op > soIsBlank) RaiseOperatorNotForDataType();
  if (op == soIsBlank) return value.empty();
  // LowerCase folds A to Z only; std::string compares as unsigned characters.
  return CompareTexts(LowerCase(value), op, LowerCase(clauseValue));
}

bool TSearchClauseValueEvaluatorInteger::EvaluateValues(bool valuePresent, int value, int op, bool clausePresent,
                                                        int clauseValue) {
  // Blank is answered before the presence test, which would otherwise turn an absent value into
  // false. The clause value plays no part in it.
  if (op == soIsBlank) return !valuePresent;
  // Holds for the negated operators too: an absent value is not "not equal" to 5, the answer is
  // simply false. It also comes before the operator check, so an unsuitable operator raises only
  // when both values are present.
  if (!valuePresent || !clausePresent) return false;
  // Text operators work on the decimal digits: 1234 contains 23, and -5 starts with "-" only if
  // the clause number does as well.
  if (IsTextOperator(op)) return CompareTexts(IntToStr(value), op, IntToStr(clauseValue));
  if (op < 0 || op > soGreaterOrEqual) RaiseOperatorNotForDataType();
  return Compare(value, op, clauseValue);
}

bool TSearchClauseValueEvaluatorFloat::EvaluateValues(bool valuePresent, Extended value, int op, bool clausePresent,
                                                      Extended clauseValue) {
  if (op == soIsBlank) return !valuePresent;
  if (!valuePresent || !clausePresent) return false;
  // Both sides are formatted by the same FloatToStr, so the match depends on that text form and
  // not on the stored precision.
  if (IsTextOperator(op)) return CompareTexts(FloatToStr(value), op, FloatToStr(clauseValue));
  if (op < 0 || op > soGreaterOrEqual) RaiseOperatorNotForDataType();
  return Compare(value, op, clauseValue);
}

bool TSearchClauseValueEvaluatorDateTime::EvaluateValues(bool valuePresent, TDateTime value, int op,
                                                         bool clausePresent, Extended clauseValue) {
  if (op == soIsBlank) return !valuePresent;
  if (!valuePresent || !clausePresent) return false;
  if (Within(op)) {
    // From this moment, not from midnight; both ends count.
    const TDateTime now = SchemaSearchNowUTC();
    // With 7 days ahead, a value 2.5 days from now has distance 2.5 and matches; one from
    // yesterday has -1 and fails the lower bound. For past days the sign is turned round.
    const Extended distance = op == soWithinNextDays ? value - now : now - value;
    return distance >= 0 && distance <= clauseValue;
  }
  // Other operators compare whole day serials with their fraction, so two times on the same day
  // are not equal.
  return TSearchClauseValueEvaluatorFloat::EvaluateValues(true, value, op, true, clauseValue);
}

bool TSearchClauseValueEvaluatorBoolean::EvaluateValues(bool valuePresent, bool value, int op, bool clausePresent,
                                                        bool clauseValue) {
  if (op == soIsBlank) return !valuePresent;
  if (!valuePresent || !clausePresent) return false;
  // Text operators raise here, as there is no text form for booleans. In the ordering false comes
  // before true.
  if (op < 0 || op > soGreaterOrEqual) RaiseOperatorNotForDataType();
  return Compare(value, op, clauseValue);
}

bool TSearchClauseValueEvaluator::EvaluateString(TQVCustomSearchClause& clause, const std::string& text) {
  TQVProperty* property = clause.ValueProperty();
  // Raises for a null property or another class, which is what makes the static_cast below valid.
  // The other methods here follow the same pattern.
  CheckValueProperty<TQVStringProperty>(property, true);
  return TSearchClauseValueEvaluatorString::Evaluate(text, clause.GetOperator(),
                                                     static_cast<TQVStringProperty*>(property)->GetAsString());
}

bool TSearchClauseValueEvaluator::EvaluateInteger(TQVCustomSearchClause& clause, bool present, int value) {
  TQVProperty* property = clause.ValueProperty();
  // A float clause value moves the comparison to floats instead of being cut to an integer: 3
  // greater than 2.5 is true. This test must precede the next one, which raises for anything but
  // an integer property.
  if (CheckValueProperty<TQVFloatProperty>(property, false)) return EvaluateFloat(clause, present, value);
  CheckValueProperty<TQVIntegerProperty>(property, true);
  auto* integer = static_cast<TQVIntegerProperty*>(property);
  const bool clausePresent = integer->HasValue();
  return TSearchClauseValueEvaluatorInteger::EvaluateValues(present, value, clause.GetOperator(), clausePresent,
                                                            clausePresent ? integer->GetAsInteger() : 0);
}

bool TSearchClauseValueEvaluator::EvaluateFloat(TQVCustomSearchClause& clause, bool present, Extended value) {
  TQVProperty* property = clause.ValueProperty();
  CheckValueProperty<TQVFloatProperty>(property, true);
  auto* number = static_cast<TQVFloatProperty*>(property);
  const bool clausePresent = number->HasValue();
  // The 0.0 is only a filler; with clausePresent false it is never compared.
  return TSearchClauseValueEvaluatorFloat::EvaluateValues(present, value, clause.GetOperator(), clausePresent,
                                                          clausePresent ? number->GetAsFloat() : 0.0);
}

bool TSearchClauseValueEvaluator::EvaluateBoolean(TQVCustomSearchClause& clause, bool present, bool value) {
  TQVProperty* property = clause.ValueProperty();
  CheckValueProperty<TQVBooleanProperty>(property, true);
  auto* flag = static_cast<TQVBooleanProperty*>(property);
  const bool clausePresent = flag->HasValue();
  return TSearchClauseValueEvaluatorBoolean::EvaluateValues(present, value, clause.GetOperator(), clausePresent,
                                                            clausePresent && flag->GetAsBoolean());
}

bool TSearchClauseValueEvaluator::EvaluateDateTime(TQVCustomSearchClause& clause, bool present, TDateTime valueUtc) {
  const int op = clause.GetOperator();
  TQVProperty* property = clause.ValueProperty();
  bool clausePresent = false;
  Extended clauseValue = 0;
  // The operator decides which clause property is expected: a number of days for the day-range
  // operators, a date for all others, blank included. The wrong kind raises even when the record
  // has no value.
  if (Within(op)) {
    CheckValueProperty<TQVFloatProperty>(property, true);
    auto* days = static_cast<TQVFloatProperty*>(property);
    clausePresent = days->HasValue();
    if (clausePresent) clauseValue = days->GetAsFloat();
  } else {
    CheckValueProperty<TQVDateTimeProperty>(property, true);
    auto* date = static_cast<TQVDateTimeProperty*>(property);
    clausePresent = date->HasValue();
    if (clausePresent) clauseValue = date->GetAsUTCDateTime();
  }
  return TSearchClauseValueEvaluatorDateTime::EvaluateValues(present, valueUtc, op, clausePresent, clauseValue);
}

// A null property or one of another class becomes an empty text, which counts as blank; it does
// not raise.
bool TSearchClauseEvaluatorBase::EvaluateString(TQVProperty* property) {
  auto* text = dynamic_cast<TQVStringProperty*>(property);
  return TSearchClauseValueEvaluator::EvaluateString(*FClause, text ? text->GetAsString() : std::string());
}

// A missing property, another class and a property without a value all count as absent. The float,
// date and boolean versions do the same.
bool TSearchClauseEvaluatorBase::EvaluateInteger(TQVProperty* property) {
  auto* integer = dynamic_cast<TQVIntegerProperty*>(property);
  const bool present = integer && integer->HasValue();
  return TSearchClauseValueEvaluator::EvaluateInteger(*FClause, present, present ? integer->GetAsInteger() : 0);
}

bool TSearchClauseEvaluatorBase::EvaluateFloat(TQVProperty* property) {
  auto* number = dynamic_cast<TQVFloatProperty*>(property);
  const bool present = number && number->HasValue();
  return TSearchClauseValueEvaluator::EvaluateFloat(*FClause, present, present ? number->GetAsFloat() : 0.0);
}

bool TSearchClauseEvaluatorBase::EvaluateDateTime(TQVProperty* property) {
  auto* date = dynamic_cast<TQVDateTimeProperty*>(property);
  const bool present = date && date->HasValue();
  return TSearchClauseValueEvaluator::EvaluateDateTime(*FClause, present, present ? date->GetAsUTCDateTime() : 0.0);
}

bool TSearchClauseEvaluatorBase::EvaluateBoolean(TQVProperty* property) {
  auto* flag = dynamic_cast<TQVBooleanProperty*>(property);
  const bool present = flag && flag->HasValue();
  return TSearchClauseValueEvaluator::EvaluateBoolean(*FClause, present, present && flag->GetAsBoolean());
}

// The clause needs a string value property here, and the ordering is that of texts: 10 is less
// than 9. An absent integer becomes an empty text.
bool TSearchClauseEvaluatorBase::EvaluateIntegerAsText(TQVProperty* property) {
  auto* integer = dynamic_cast<TQVIntegerProperty*>(property);
  const bool present = integer && integer->HasValue();
  return TSearchClauseValueEvaluator::EvaluateString(*FClause, present ? IntToStr(integer->GetAsInteger()) : std::string());
}

// The first matching class wins, and the calls are virtual, so overrides in a subclass take
// effect. Unlike the single methods, a null property raises here, with "nil" in the message.
bool TSearchClauseEvaluatorBase::EvaluateProperty(TQVProperty* property) {
  if (dynamic_cast<TQVStringProperty*>(property)) return EvaluateString(property);
  if (dynamic_cast<TQVIntegerProperty*>(property)) return EvaluateInteger(property);
  if (dynamic_cast<TQVFloatProperty*>(property)) return EvaluateFloat(property);
  if (dynamic_cast<TQVDateTimeProperty*>(property)) return EvaluateDateTime(property);
  if (dynamic_cast<TQVBooleanProperty*>(property)) return EvaluateBoolean(property);
  throw EQuarnelError(Format(SCannotEvaluatePropertyType, {property ? PropertyClassName(*property) : std::string("nil")}));
}

// Walks the stored plan and not the virtual EvaluateGroup, so overriding that method does not
// change this result.
bool TCustomSearchEvaluatorBase::Evaluate() {
  // Reading the groups' operators and lists again for every object cost more than the clauses.
  if (!FPlan) FPlan = std::make_unique<TGroupPlan>(PlanGroup(FSearch->RootGroup()));
  return EvaluatePlan(*FPlan);
}

// Copies the group structure recursively but keeps plain pointers to the clauses, which must
// outlive the plan.
TCustomSearchEvaluatorBase::TGroupPlan TCustomSearchEvaluatorBase::PlanGroup(TQVSearchClauseGroup& group) {
  TGroupPlan plan;
  plan.Any = group.GetOperator() == sgoOr;
  TQVSearchClauseList& clauses = group.Clauses();
  for (int i = 0; i < clauses.Count(); ++i) plan.Clauses.push_back(&clauses.GetClause(i));
  TQVSearchClauseGroupList& children = group.ChildGroups();
  for (int i = 0; i < children.Count(); ++i) plan.Children.push_back(PlanGroup(children.GetGroup(i)));
  return plan;
}

// Starting from true makes an empty group true, and therefore an empty child decides an "any"
// parent. If no answer equals plan.Any, the last one is the group's result: under "any" false,
// false gives false; under "all" true, true gives true.
bool TCustomSearchEvaluatorBase::EvaluatePlan(const TGroupPlan& plan) {
  bool result = true;
  for (TQVCustomSearchClause* clause : plan.Clauses) {
    result = EvaluateClause(*clause);
    if (result == plan.Any) return result;
  }
  for (const TGroupPlan& child : plan.Children) {
    result = EvaluatePlan(child);
    if (result == plan.Any) return result;
  }
  return result;
}

// The same rule as EvaluatePlan, read from the live group on each call; a change to one has to be
// made in the other.
bool TCustomSearchEvaluatorBase::EvaluateGroup(TQVSearchClauseGroup& group) {
  const bool any = group.GetOperator() == sgoOr;
  bool result = true;
  TQVSearchClauseList& clauses = group.Clauses();
  for (int i = 0; i < clauses.Count(); ++i) {
    result = EvaluateClause(clauses.GetClause(i));
    if (result == any) return result;
  }
  TQVSearchClauseGroupList& children = group.ChildGroups();
  for (int i = 0; i < children.Count(); ++i) {
    result = EvaluateGroup(children.GetGroup(i));
    if (result == any) return result;
  }
  return result;
}
