#pragma once
// The calculated-metric engine: a variable store, the if-then rules applied before a formula, the
// formula text evaluated over "%"-delimited variables (input metrics and other calculated
// metrics), and the checks run when a formula is edited.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/SimpleFormulaParser.h"

class TQVDataObject;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitions;

inline constexpr const char* SErrorNoFormulaSpecified =
    "_CErrorNoFormulaSpecified|No formula has been specified.  Please try again.";
inline constexpr const char* SErrorMetricRecursivelyUsed =
    "_CErrorMetricRecursivelyUsed|The metric \"%s\" recursively uses itself.  Please adjust this metric's formula so "
    "that it does not recursively use itself.";
inline constexpr const char* SErrorUndefinedVariable =
    "_CErrorUndefinedVariable|The variable name \"%s\" in metric \"%s\" is undefined.  Please correct the formula and "
    "try again.";
inline constexpr const char* SErrorUnknownVariableName =
    "_UnknownVariableName|The variable name \"%s\" could not be evaluated.  Please try again.";
inline constexpr const char* SErrorNonNumericMetricFormula =
    "_CErrorNonNumericMetricFormula|This type of metric cannot be used within a calculated metric.";
inline constexpr const char* SErrorUndefinedOperator = "undefined operator";

struct TScorecardCalculatedMetricVariable {
  std::string Name;
  bool Found = false;
  Extended Value = 0;
};

// The variables of one computation, keyed by the lower-cased name without its delimiters.
class TScorecardCalculatedMetricVariables {
public:
  void Clear() { FItems.clear(); }
  const TScorecardCalculatedMetricVariable* Find(std::string_view name) const;
  void Put(std::string_view name, bool found, Extended value);
  static std::string Normalize(std::string_view name);

private:
  std::map<std::string, TScorecardCalculatedMetricVariable, std::less<>> FItems;
};

// A formula text evaluated with a variable lookup; never raises.
class TScorecardCalculatedMetricFormulaEvaluator {
public:
  explicit TScorecardCalculatedMetricFormulaEvaluator(TGetVariableEvent lookup) : FLookup(std::move(lookup)) {}
  void EvaluateFormulaText(const std::string& text, bool& ok, std::string& errorText, Extended& value) const;

private:
  TGetVariableEvent FLookup;
};

using TFormulaTextEvent = std::function<void(const std::string& text, bool& ok, std::string& errorText, Extended& value)>;

// Applies a definition's rules, in sort order, into a variable store.
class TScorecardCalculatedMetricRuleProcessor {
public:
  explicit TScorecardCalculatedMetricRuleProcessor(TQVScorecardMetricDefinition& definition) : FDefinition(definition) {}
  void SetFormulaTextEvent(TFormulaTextEvent event) { FFormulaText = std::move(event); }
  void Process(TScorecardCalculatedMetricVariables& variables);

private:
  TQVScorecardMetricDefinition& FDefinition;
  TFormulaTextEvent FFormulaText;
};

// A definition's rules and formula read once and compiled, for computing the same metric over
// many subjects and sessions. It gives the results TScorecardCalculatedMetricRuleProcessor and
// TScorecardCalculatedMetricFormulaEvaluator give over an empty store: the variables are
// numbered by their store key, and a variable not yet in the store goes to the resolver under
// the name the formula engine would pass (see Names).
class TScorecardCalculatedMetricProgram {
public:
  // Reads the live rules (with the generated opt-out rules) and the formula; the definition is
  // left as it was.
  explicit TScorecardCalculatedMetricProgram(TQVScorecardMetricDefinition& definition);

  // The names the resolver can be asked for, without delimiters.
  const std::vector<std::string>& Names() const { return FNames; }
  // The separator the numbers of the texts were read with.
  char DecimalSeparator() const { return FDecimalSeparator; }

  // resolve(name index, value, found) answers a variable the store does not hold (found false
  // and value 0 on entry); what it raises makes the formula being computed fail. False when the
  // formula cannot be computed; raises as the rule processor does on an unknown operator.
  template <class TResolve>
  bool Compute(TResolve&& resolve, Extended& value) const;
  // Compute for a reader that only reads: read(name index, value) answers found, gives the same
  // for a name every time, changes nothing and never raises. A variable no rule sets is read
  // wherever a formula names it, without the store; the results are Compute's.
  template <class TRead>
  bool ComputeDirect(TRead&& read, Extended& value) const;
  // A rule whose operator Compute raises on.
  bool HasUnknownOperator() const;
  // The store key of a name: names that differ only in case share one.
  uint32_t NameKey(uint32_t name) const { return FNameKeys[name]; }

private:
  // Set by Compute for the program's keys only, so that a run clears no more than it uses.
  struct TStoreEntry {
    bool Present;
    bool Found;
    Extended Value;
  };
  // The engine's merged steps one operand or operator at a time, for ComputeDirect: one
  // dispatch per operation, a divisor that is a number checked once here.
  struct TFlatOp {
    enum TCode : uint8_t {
      fcNumber,    // chain = Number
      fcVariable,  // chain = the variable
      fcAddNumber, fcSubtractNumber, fcMultiplyNumber, fcDivideNumber,          // chain = chain op Number
      fcAddVariable, fcSubtractVariable, fcMultiplyVariable, fcDivideVariable,  // chain = chain op the variable
      fcPush,                                                          // the chain on the stack
      fcAdd, fcSubtract, fcMultiply, fcDivide,                         // top = top op chain
      fcAddStack, fcSubtractStack, fcMultiplyStack, fcDivideStack,     // the two top values
      fcFail
    };
    TCode Code = fcFail;
    bool Assigned = false;  // a rule sets the variable's key
    uint32_t Name = 0;      // the variable's name
    uint32_t Key = 0;
    Extended Number = 0;
  };
  struct TFormula {
    std::shared_ptr<const TSimpleFormulaParser::TCompiledFormula> Compiled;  // none: never computes
    std::vector<uint32_t> Keys;   // the store key of each compiled variable
    std::vector<uint32_t> Names;  // the name of each compiled variable
    std::vector<TFlatOp> Flat;    // the steps as ComputeDirect runs them
  };
  struct TRule {
    int Operator = 0;
    bool IsUndefinedTest = false;  // the condition alone decides
    TFormula Condition, Value, Result;
    uint32_t ResultKey = 0;
  };
  TFormula Compile(const std::string& text);
  uint32_t KeyOf(std::string_view name);
  template <class TResolve>
  bool Evaluate(const TFormula& formula, TStoreEntry* store, TResolve& resolve, Extended& value) const;
  // store holds the keys rules set (nullptr: no rules).
  template <class TRead>
  bool EvaluateDirect(const TFormula& formula, const TStoreEntry* store, TRead& read, Extended& value) const;
  // The rules in order into a store, then the formula, each through evaluate(formula, store, value).
  template <class TEvaluate>
  bool RunRules(bool clearEveryKey, Extended& value, TEvaluate&& evaluate) const;
  void Flatten(TFormula& formula) const;
  // Whether a rule's condition holds; raises on an unknown operator.
  static bool Holds(int op, bool leftOk, Extended left, bool rightOk, Extended right);

  std::vector<TRule> FRules;
  TFormula FFormula;
  std::vector<std::string> FKeys;
  std::vector<std::string> FNames;
  std::vector<uint32_t> FNameKeys;
  char FDecimalSeparator = '.';
};

template <class TResolve>
bool TScorecardCalculatedMetricProgram::Evaluate(const TFormula& formula, TStoreEntry* store, TResolve& resolve,
                                                 Extended& value) const {
  value = 0;
  if (!formula.Compiled) return false;
  try {
    // A variable not found stops the formula where the engine would raise its "not defined".
    if (TSimpleFormulaParser::RunSteps(
            *formula.Compiled,
            [&](uint32_t variable, Extended& result) {
              TStoreEntry& entry = store[formula.Keys[variable]];
              if (!entry.Present) {
                bool found = false;
                Extended answer = 0;
                resolve(formula.Names[variable], answer, found);
                entry = {true, found, answer};
              }
              result = entry.Value;
              return entry.Found;
            },
            value))
      return true;
  } catch (const std::exception&) {
  }
  value = 0;
  return false;
}

template <class TResolve>
bool TScorecardCalculatedMetricProgram::Compute(TResolve&& resolve, Extended& value) const {
  return RunRules(true, value, [&](const TFormula& formula, TStoreEntry* store, Extended& result) {
    return Evaluate(formula, store, resolve, result);
  });
}

template <class TEvaluate>
bool TScorecardCalculatedMetricProgram::RunRules(bool clearEveryKey, Extended& value, TEvaluate&& evaluate) const {
  constexpr size_t LocalKeys = 32;
  TStoreEntry local[LocalKeys];
  std::vector<TStoreEntry> large;
  TStoreEntry* store = local;
  if (FKeys.size() > LocalKeys) {
    large.resize(FKeys.size());
    store = large.data();
  }
  if (clearEveryKey)
    std::fill_n(store, FKeys.size(), TStoreEntry{false, false, 0});
  else
    for (const TRule& rule : FRules) store[rule.ResultKey] = TStoreEntry{false, false, 0};
  for (const TRule& rule : FRules) {
    Extended left = 0, right = 0;
    const bool leftOk = evaluate(rule.Condition, store, left);
    bool rightOk = false;
    if (!rule.IsUndefinedTest) rightOk = evaluate(rule.Value, store, right);
    if (!Holds(rule.Operator, leftOk, left, rightOk, right)) continue;
    Extended result = 0;
    const bool ok = evaluate(rule.Result, store, result);
    store[rule.ResultKey] = {true, ok, ok ? result : 0};
  }
  return evaluate(FFormula, store, value);
}

template <class TRead>
bool TScorecardCalculatedMetricProgram::EvaluateDirect(const TFormula& formula, const TStoreEntry* store, TRead& read,
                                                       Extended& value) const {
  // Where the engine stops or raises, the formula has no value: both end here as false.
  value = 0;
  if (!formula.Compiled) return false;
  const auto variable = [&](const TFlatOp& op, Extended& result) {
    if (op.Assigned) {
      const TStoreEntry& entry = store[op.Key];
      if (entry.Present) {
        result = entry.Value;
        return entry.Found;
      }
    }
    return read(op.Name, result);
  };
  constexpr size_t LocalDepth = 32;
  Extended local[LocalDepth];
  std::vector<Extended> large;
  Extended* below = local;
  if (formula.Compiled->Operands > LocalDepth) {
    large.resize(formula.Compiled->Operands);
    below = large.data();
  }
  size_t size = 0;
  Extended top = 0, chain = 0;
  for (const TFlatOp& op : formula.Flat) {
    Extended operand = 0;
    switch (op.Code) {
      case TFlatOp::fcNumber: chain = op.Number; break;
      case TFlatOp::fcVariable:
        if (!variable(op, chain)) return false;
        break;
      case TFlatOp::fcAddNumber: chain = chain + op.Number; break;
      case TFlatOp::fcSubtractNumber: chain = chain - op.Number; break;
      case TFlatOp::fcMultiplyNumber: chain = chain * op.Number; break;
      case TFlatOp::fcDivideNumber: chain = chain / op.Number; break;
      case TFlatOp::fcAddVariable:
        if (!variable(op, operand)) return false;
        chain = chain + operand;
        break;
      case TFlatOp::fcSubtractVariable:
        if (!variable(op, operand)) return false;
        chain = chain - operand;
        break;
      case TFlatOp::fcMultiplyVariable:
        if (!variable(op, operand)) return false;
        chain = chain * operand;
        break;
      case TFlatOp::fcDivideVariable:
        if (!variable(op, operand) || std::fabs(operand) < 1e-9L) return false;
        chain = chain / operand;
        break;
      case TFlatOp::fcPush:
        if (size) below[size - 1] = top;
        ++size;
        top = chain;
        break;
      case TFlatOp::fcAdd:
      case TFlatOp::fcSubtract:
      case TFlatOp::fcMultiply:
      case TFlatOp::fcDivide:
        if (size < 1) return false;
        if (op.Code == TFlatOp::fcAdd) top = top + chain;
        else if (op.Code == TFlatOp::fcSubtract) top = top - chain;
        else if (op.Code == TFlatOp::fcMultiply) top = top * chain;
        else if (std::fabs(chain) < 1e-9L) return false;
        else top = top / chain;
        break;
      case TFlatOp::fcAddStack:
      case TFlatOp::fcSubtractStack:
      case TFlatOp::fcMultiplyStack:
      case TFlatOp::fcDivideStack: {
        if (size < 2) return false;
        const Extended left = below[size - 2];
        if (op.Code == TFlatOp::fcAddStack) top = left + top;
        else if (op.Code == TFlatOp::fcSubtractStack) top = left - top;
        else if (op.Code == TFlatOp::fcMultiplyStack) top = left * top;
        else if (std::fabs(top) < 1e-9L) return false;
        else top = left / top;
        --size;
        break;
      }
      default: return false;
    }
  }
  if (size == 0) return false;
  value = top;
  return true;
}

template <class TRead>
bool TScorecardCalculatedMetricProgram::ComputeDirect(TRead&& read, Extended& value) const {
  if (FRules.empty()) return EvaluateDirect(FFormula, nullptr, read, value);
  // Only the keys rules set are looked up: the others read the same each time.
  return RunRules(false, value, [&](const TFormula& formula, TStoreEntry* store, Extended& result) {
    return EvaluateDirect(formula, store, read, result);
  });
}

class TCalculatedMetricFormulaEvaluator {
public:
  using TMetricVariableEvent = std::function<void(TQVScorecardMetricDefinition& definition, Extended& value, bool& found)>;

  TCalculatedMetricFormulaEvaluator(TQVScorecardMetricDefinitions& metricDefinitions,
                                    TQVSchemaFieldDefinitions& fieldDefinitions);
  virtual ~TCalculatedMetricFormulaEvaluator();

  virtual void GetVariableValue(const std::string& name, Extended& value, bool& found);
  // Exact names; a statement is never a variable.
  virtual TQVSchemaFieldDefinition* FindFieldDefinition(std::string_view name);
  virtual TQVScorecardMetricDefinition* FindMetricDefinition(std::string_view name);
  virtual void EvaluateMetricVariable(TQVScorecardMetricDefinition& definition, Extended& value, bool& found);
  virtual bool CheckFormulaText(const std::string& text);
  virtual bool CheckFormulaSyntax(TQVScorecardMetricDefinition& definition);
  virtual bool CheckVariablesDefined(TQVScorecardMetricDefinition& definition);
  // False, or raises the recursion message.
  virtual bool CheckRecursion(TQVScorecardMetricDefinition& definition);
  virtual bool Validate(TQVScorecardMetricDefinition& definition);
  virtual Extended Evaluate(TQVScorecardMetricDefinition& definition);
  virtual bool GetPresetValue(std::string_view name, Extended& value) const;
  virtual int IndexOfPresetValue(std::string_view name) const;
  virtual void SetPresetValue(std::string_view name, Extended value);
  void ClearPresetValues();
  // The metric and input-metric definitions the formula uses, depth first when recursive.
  virtual void CollectDependencies(TQVScorecardMetricDefinition& definition, std::vector<TQVDataObject*>& list,
                                   bool recursive);
  virtual bool CheckNumericFieldDefinition(TQVSchemaFieldDefinition& definition);

  static bool CheckFormulaTextSyntax(const std::string& text);
  // The variable names of the text without delimiters, once each (ignoring case), in order.
  static void CollectVariableNames(const std::string& text, std::vector<std::string>& names);
  static void CollectDefinitionVariableNames(TQVScorecardMetricDefinition& definition, std::vector<std::string>& names,
                                             bool withRules, bool withResultVariables);

private:
  // The metrics being computed, outermost first; shared with the child evaluators so that a
  // cycle in stored data is reported instead of recursing without end.
  using TChain = std::vector<const TQVScorecardMetricDefinition*>;

  TCalculatedMetricFormulaEvaluator(TQVScorecardMetricDefinitions& metricDefinitions,
                                    TQVSchemaFieldDefinitions& fieldDefinitions, std::shared_ptr<TChain> chain);
  void CheckVariablesDefinedIn(TQVScorecardMetricDefinition& definition, const std::string& rootName,
                               std::vector<const TQVScorecardMetricDefinition*>& checked);

  TQVScorecardMetricDefinitions& FMetricDefinitions;
  TQVSchemaFieldDefinitions& FFieldDefinitions;
  TSimpleFormulaParser FParser;
  std::vector<std::string> FPresetNames;
  std::vector<Extended> FPresetValues;
  TScorecardCalculatedMetricVariables FVariables;
  TMetricVariableEvent FMetricVariableHook;
  std::shared_ptr<TChain> FChain;
};

class TCalculatedMetricValidator {
public:
  TCalculatedMetricValidator(TQVScorecardMetricDefinitions& metricDefinitions, TQVSchemaFieldDefinitions& fieldDefinitions)
      : FMetricDefinitions(metricDefinitions), FFieldDefinitions(fieldDefinitions) {}
  virtual ~TCalculatedMetricValidator() = default;
  virtual bool Validate(TQVScorecardMetricDefinition& definition);
  // False for a name that is not a variable name; raises on a name another metric has.
  virtual bool ValidateName(TQVScorecardMetricDefinition& definition);

private:
  TQVScorecardMetricDefinitions& FMetricDefinitions;
  TQVSchemaFieldDefinitions& FFieldDefinitions;
};

// The variable names of a formula text, delimiters removed, in order (repeats kept).
std::vector<std::string> FormulaVariableTokens(const std::string& text);
