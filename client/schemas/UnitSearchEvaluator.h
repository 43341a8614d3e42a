#pragma once
// Deciding on the client whether one record satisfies a saved search: value comparisons by
// operator code (the record's value first, the clause's second), one clause against a typed
// property of the record, and the AND/OR walk over a search's clause groups.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVProperties.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SOperatorNotForDataType = "The operator is not available for this data type";
inline constexpr const char* SIncompatibleValueProperty = "Incompatible value property with the specified value";
inline constexpr const char* SCannotEvaluatePropertyType = "Cannot evaluate property type: %s";

// The class name of a property object, for messages.
std::string PropertyClassName(const TQVProperty& property);

class TSearchClauseValueEvaluatorBase {};

class TSearchClauseValueEvaluatorString : public TSearchClauseValueEvaluatorBase {
public:
  // Texts fold A to Z only and compare as unsigned bytes; they have no absent state.
  static bool Evaluate(const std::string& value, int op, const std::string& clauseValue);
};

class TSearchClauseValueEvaluatorInteger : public TSearchClauseValueEvaluatorBase {
public:
  static bool Evaluate(int value, int op, int clauseValue) { return EvaluateValues(true, value, op, true, clauseValue); }
  static bool EvaluateValues(bool valuePresent, int value, int op, bool clausePresent, int clauseValue);
};

class TSearchClauseValueEvaluatorFloat : public TSearchClauseValueEvaluatorBase {
public:
  static bool Evaluate(Extended value, int op, Extended clauseValue) {
    return EvaluateValues(true, value, op, true, clauseValue);
  }
  static bool EvaluateValues(bool valuePresent, Extended value, int op, bool clausePresent, Extended clauseValue);
};

class TSearchClauseValueEvaluatorDateTime : public TSearchClauseValueEvaluatorFloat {
public:
  // Both values UTC day serials; for 13 and 14 the clause value is a number of days counted
  // from the clock's current UTC time.
  static bool Evaluate(TDateTime value, int op, Extended clauseValue) {
    return EvaluateValues(true, value, op, true, clauseValue);
  }
  static bool EvaluateValues(bool valuePresent, TDateTime value, int op, bool clausePresent, Extended clauseValue);
};

class TSearchClauseValueEvaluatorBoolean : public TSearchClauseValueEvaluatorBase {
public:
  static bool Evaluate(bool value, int op, bool clauseValue) { return EvaluateValues(true, value, op, true, clauseValue); }
  static bool EvaluateValues(bool valuePresent, bool value, int op, bool clausePresent, bool clauseValue);
};

// The comparisons that take the clause's own value property.
class TSearchClauseValueEvaluator {
public:
  template <class TExpected>
  static bool CheckValueProperty(const TQVProperty* property, bool raiseWhenNot) {
    if (dynamic_cast<const TExpected*>(property) != nullptr) return true;
    if (raiseWhenNot) throw EQuarnelError(SIncompatibleValueProperty);
    return false;
  }
  static bool EvaluateString(TQVCustomSearchClause& clause, const std::string& text);
  static bool EvaluateInteger(TQVCustomSearchClause& clause, bool present, int value);
  static bool EvaluateFloat(TQVCustomSearchClause& clause, bool present, Extended value);
  static bool EvaluateBoolean(TQVCustomSearchClause& clause, bool present, bool value);
  static bool EvaluateDateTime(TQVCustomSearchClause& clause, bool present, TDateTime valueUtc);
};

// One clause against a typed property of a record; a missing property counts as absent.
class TSearchClauseEvaluatorBase {
public:
  explicit TSearchClauseEvaluatorBase(TQVCustomSearchClause& clause) : FClause(&clause) {}
  virtual ~TSearchClauseEvaluatorBase() = default;

  virtual bool EvaluateString(TQVProperty* property);
  virtual bool EvaluateInteger(TQVProperty* property);
  virtual bool EvaluateFloat(TQVProperty* property);
  virtual bool EvaluateDateTime(TQVProperty* property);
  virtual bool EvaluateBoolean(TQVProperty* property);
  virtual bool EvaluateIntegerAsText(TQVProperty* property);
  // By the property's class; another class raises SCannotEvaluatePropertyType.
  virtual bool EvaluateProperty(TQVProperty* property);

  TQVCustomSearchClause& Clause() const { return *FClause; }

private:
  TQVCustomSearchClause* FClause;
};

// The walk over a search's groups; the subclass evaluates one clause against its current record.
class TCustomSearchEvaluatorBase {
public:
  explicit TCustomSearchEvaluatorBase(TQVCustomSearch& search) : FSearch(&search) {}
  virtual ~TCustomSearchEvaluatorBase() = default;

  virtual bool EvaluateClause(TQVCustomSearchClause& clause) = 0;
  // The root group. Its groups and clauses are read on the first call and kept for the
  // evaluator's life, as the clauses' own evaluators are: the search must not change meanwhile.
  virtual bool Evaluate();
  // Clauses, then child groups, in document order; stops at the first answer that decides the
  // group (true under "any", false under "all"). An empty group is true.
  virtual bool EvaluateGroup(TQVSearchClauseGroup& group);

  TQVCustomSearch& Search() const { return *FSearch; }

private:
  struct TGroupPlan {
    bool Any = false;
    std::vector<TQVCustomSearchClause*> Clauses;
    std::vector<TGroupPlan> Children;
  };
  static TGroupPlan PlanGroup(TQVSearchClauseGroup& group);
  bool EvaluatePlan(const TGroupPlan& plan);

  TQVCustomSearch* FSearch;
  std::unique_ptr<TGroupPlan> FPlan;
};
