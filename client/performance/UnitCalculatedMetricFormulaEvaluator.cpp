/*
 * Checks and computes calculated metrics, whose formulas name their variables between percent
 * signs. Evaluate first runs the definition's rules in order, and a rule that holds stores its
 * result as a variable; then the formula is computed, with names looked up among stored variables,
 * preset values and other metrics. Another metric is computed by a child evaluator that shares the
 * chain of definitions in progress, which is how a cycle is stopped. The program class compiles
 * the same rules and formula into flat operations with numbered names, and the validator runs the
 * checks without computing a value.
 */
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"

#include <algorithm>
#include <cmath>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Normalize tests for the same character as a literal, so the two have to change together.
constexpr const char* Delimiter = "%";
// Values closer than this are equal to a rule: 0.1 + 0.2 equals 0.3 and is therefore not greater
// than it.
constexpr Extended RuleEquality = 1e-9L;

std::string Tr(const char* literal) { return Translate(SCalculatedMetricNamespace, literal); }

std::string FieldName(TQVScorecardMetricDefinition& definition) { return definition.GetFieldName().GetAsString(); }

// An object of neither class gives an empty name.
std::string DataObjectFieldName(TQVDataObject* object) {
  if (auto* metric = dynamic_cast<TQVScorecardMetricDefinition*>(object)) return metric->GetFieldName().GetAsString();
  if (auto* field = dynamic_cast<TQVSchemaFieldDefinition*>(object)) return field->GetFieldName().GetAsString();
  return {};
}

// Compares addresses, not names. An edited copy differs from the stored metric it came from, so
// the walks below match the root by name as well.
bool Contains(const std::vector<const TQVScorecardMetricDefinition*>& list, const TQVScorecardMetricDefinition* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<TQVScorecardMetricDefinitionRule*> LiveRulesInOrder(TQVScorecardMetricDefinition& definition) {
  std::vector<TQVScorecardMetricDefinitionRule*> rules = definition.GetRules().GetSortedRules();
  // Shortens this local list; the deleted rules stay in the definition.
  std::erase_if(rules, [](TQVScorecardMetricDefinitionRule* rule) { return rule->GetIsDeleted().GetAsBoolean(); });
  return rules;
}

// Removes the generated opt-out rules again on every way out of a check.
class TTemporaryRules {
public:
  // Has to exist before the rules are read, or the generated ones are missing from the list. Two
  // guards on one definition must not overlap, as the end of the inner one would remove rules the
  // outer still reads.
  explicit TTemporaryRules(TQVScorecardMetricDefinition& definition) : FDefinition(definition) {
    definition.RebuildOptOutRules();
  }
  ~TTemporaryRules() { FDefinition.RemoveTemporaryRules(); }
  // A copy's destructor would take the rules away while the first guard still needs them.
  TTemporaryRules(const TTemporaryRules&) = delete;
  TTemporaryRules& operator=(const TTemporaryRules&) = delete;

private:
  TQVScorecardMetricDefinition& FDefinition;
};

}  // namespace

// Names come without delimiters, in text order and with repeats: "%A% + 2 * %B% + %A%" gives A, B,
// A. The text is split into tokens, not checked for syntax.
std::vector<std::string> FormulaVariableTokens(const std::string& text) {
  std::vector<std::string> names;
  TFormulaStringParser tokenizer;
  tokenizer.SetVariableDelimiter(Delimiter);
  tokenizer.SetText(text);
  std::string token;
  uint8_t kind = 0;
  while (tokenizer.NextToken(token, kind))
    if (kind == tkVariable) names.push_back(tokenizer.UnwrapVariable(token));
  return names;
}

// ---- The variable store -----------------------------------------------------------------------------

std::string TScorecardCalculatedMetricVariables::Normalize(std::string_view name) {
  // "%Score%" and "score" both become "score". The length test leaves a lone percent sign alone,
  // which would otherwise count as both the opening and the closing one.
  std::string key = LowerCase(name);
  if (key.size() >= 2 && key.front() == '%' && key.back() == '%') key = key.substr(1, key.size() - 2);
  return key;
}

// Null means that nothing was stored under the name. That differs from an entry whose Found is
// false, which a rule leaves when its result could not be computed.
const TScorecardCalculatedMetricVariable* TScorecardCalculatedMetricVariables::Find(std::string_view name) const {
  const auto it = FItems.find(Normalize(name));
  return it == FItems.end() ? nullptr : &it->second;
}

void TScorecardCalculatedMetricVariables::Put(std::string_view name, bool found, Extended value) {
  std::string key = Normalize(name);
  // The key is moved from only after it has found its place in the map. A second Put under the
  // same name replaces the first.
  TScorecardCalculatedMetricVariable& variable = FItems[key];
  variable.Name = std::move(key);
  variable.Found = found;
  variable.Value = value;
}

// ---- Formula texts and rules ------------------------------------------------------------------------

void TScorecardCalculatedMetricFormulaEvaluator::EvaluateFormulaText(const std::string& text, bool& ok,
                                                                     std::string& errorText, Extended& value) const {
  // An error becomes ok = false with value 0, including one raised by the variable lookup. Rules
  // depend on this: an unknown name in a condition has to count as undefined, not end the
  // computation.
  try {
    TSimpleFormulaParser parser;
    parser.SetVariableDelimiter(Delimiter);
    parser.SetOnGetVariable(FLookup);
    parser.SetFormula(text);
    value = parser.Evaluate();
    ok = true;
    errorText.clear();
  } catch (const std::exception& error) {
    ok = false;
    value = 0;
    errorText = error.what();
  }
}

void TScorecardCalculatedMetricRuleProcessor::Process(TScorecardCalculatedMetricVariables& variables) {
  // The generated rules leave with the computation, so a definition saved afterwards carries none.
  TTemporaryRules temporary(FDefinition);
  struct TResult {
    bool Ok = false;
    Extended Value = 0;
  };
  const auto compute = [this](const std::string& text) {
    TResult result;
    std::string error;
    FFormulaText(text, result.Ok, error, result.Value);
    return result;
  };
  // The order matters: a later rule can read a variable that an earlier one stored, and replaces
  // it when both write to the same name.
  for (TQVScorecardMetricDefinitionRule* rule : LiveRulesInOrder(FDefinition)) {
    const int op = static_cast<int>(rule->GetConditionOperator().GetAsInteger());
    const TResult left = compute(rule->GetConditionFormula().GetAsString());
    bool holds = false;
    if (op == roIsUndefined) {
      // A condition formula is undefined whatever made it fail, be it an unknown name or a
      // division by zero. The value formula is not computed for this operator.
      holds = !left.Ok;
    } else {
      const TResult right = compute(rule->GetConditionValueFormula().GetAsString());
      // Without a value on both sides no comparison holds, not even "not equal". An unknown
      // operator therefore raises only when both sides could be computed.
      if (left.Ok && right.Ok) {
        // With 5.0000000001 against 5 the gap is 1e-10, so the two are equal: "greater" fails and
        // "greater or equal" holds.
        const bool equal = std::fabs(left.Value - right.Value) < RuleEquality;
        switch (op) {
          case roEqual: holds = equal; break;
          case roNotEqual: holds = !equal; break;
          case roGreater: holds = left.Value > right.Value && !equal; break;
          case roGreaterOrEqual: holds = left.Value > right.Value || equal; break;
          case roLess: holds = left.Value < right.Value && !equal; break;
          case roLessOrEqual: holds = left.Value < right.Value || equal; break;
          default: throw EQuarnelError(SErrorUndefinedOperator);
        }
      }
    }
    if (!holds) continue;
    const TResult result = compute(rule->GetResultFormula().GetAsString());
    // A failed result is stored too, as not found. It then hides a preset value or metric of that
    // name, and a formula reading it fails as an unknown variable.
    variables.Put(rule->GetResultVariable().GetAsString(), result.Ok, result.Ok ? result.Value : 0);
  }
}

// ---- A definition compiled -------------------------------------------------------------------------

TScorecardCalculatedMetricProgram::TScorecardCalculatedMetricProgram(TQVScorecardMetricDefinition& definition)
    : FDecimalSeparator(FormatSettings().DecimalSeparator) {
  {
    // The inner block ends the guard as soon as the rule texts are compiled; FRules keeps compiled
    // forms and keys, not the rules themselves.
    TTemporaryRules temporary(definition);
    for (TQVScorecardMetricDefinitionRule* rule : LiveRulesInOrder(definition)) {
      TRule compiled;
      compiled.Operator = static_cast<int>(rule->GetConditionOperator().GetAsInteger());
      compiled.IsUndefinedTest = compiled.Operator == roIsUndefined;
      compiled.Condition = Compile(rule->GetConditionFormula().GetAsString());
      // The undefined test has no right side, so its Value stays empty and flattens to no
      // operations.
      if (!compiled.IsUndefinedTest) compiled.Value = Compile(rule->GetConditionValueFormula().GetAsString());
      compiled.Result = Compile(rule->GetResultFormula().GetAsString());
      compiled.ResultKey = KeyOf(rule->GetResultVariable().GetAsString());
      FRules.push_back(std::move(compiled));
    }
  }
  FFormula = Compile(definition.GetFormula().GetAsString());
  // Flattening waits until the last rule is compiled because it marks variables that some rule
  // assigns. Done inside the loop above, it would miss the rules still to come.
  for (TRule& rule : FRules) {
    Flatten(rule.Condition);
    Flatten(rule.Value);
    Flatten(rule.Result);
  }
  Flatten(FFormula);
}

void TScorecardCalculatedMetricProgram::Flatten(TFormula& formula) const {
  using TC = TSimpleFormulaParser::TCompiledFormula;
  using TF = TFlatOp;
  formula.Flat.clear();
  // A text that did not compile keeps an empty list.
  if (!formula.Compiled) return;
  // Maps an operator by its distance from opAdd, so the four-way groups in TFlatOp have to list
  // the operators in the parser's order.
  const auto code = [](TC::TOp op, TF::TCode add) { return static_cast<TF::TCode>(add + (op - TC::opAdd)); };
  for (const TC::TRunStep& step : formula.Compiled->Program) {
    if (step.Op == TC::roFail) {
      // A default operation stands for failure; the near-zero divisor below is turned into the
      // same one.
      formula.Flat.push_back({});
      continue;
    }
    if (step.Op == TC::roOperateStack) {
      formula.Flat.push_back({code(step.Final, TF::fcAddStack)});
      continue;
    }
    for (int k = 0; k < step.Count; ++k) {
      TF op;
      // Bit k tells whether operand k is a variable: a mask of 5, binary 101, means variable,
      // number, variable. Operand 0 is loaded, and operand k after it is combined using operator k
      // - 1.
      if (step.Variables & (1u << k)) {
        const uint32_t variable = step.Variable[k];
        op.Code = k == 0 ? TF::fcVariable : code(step.Operators[k - 1], TF::fcAddVariable);
        op.Name = formula.Names[variable];
        op.Key = formula.Keys[variable];
        // True when a rule's result goes to this key, whatever the spelling of the name.
        op.Assigned = std::any_of(FRules.begin(), FRules.end(), [&op](const TRule& rule) { return rule.ResultKey == op.Key; });
      } else {
        op.Code = k == 0 ? TF::fcNumber : code(step.Operators[k - 1], TF::fcAddNumber);
        op.Number = step.Number[k];
        // The engine raises on reaching a divisor within 1e-9 of zero.
        if (op.Code == TF::fcDivideNumber && std::fabs(op.Number) < 1e-9L) op = {};
      }
      formula.Flat.push_back(op);
    }
    // A step ends by pushing its result or by combining it with the stack through its final
    // operator.
    formula.Flat.push_back({step.Op == TC::roPush ? TF::fcPush : code(step.Final, TF::fcAdd)});
  }
}

bool TScorecardCalculatedMetricProgram::HasUnknownOperator() const {
  // Relies on roEqual being the lowest operator and roIsUndefined the highest. Compiling accepts
  // an unknown operator, whereas Holds raises on one once both sides have values.
  return std::any_of(FRules.begin(), FRules.end(), [](const TRule& rule) { return rule.Operator < roEqual || rule.Operator > roIsUndefined; });
}

TScorecardCalculatedMetricProgram::TFormula TScorecardCalculatedMetricProgram::Compile(const std::string& text) {
  TFormula formula;
  try {
    // As EvaluateFormulaText reads a text: what fails here fails before any variable is asked.
    TSimpleFormulaParser parser;
    parser.SetVariableDelimiter(Delimiter);
    parser.SetFormula(text);
    formula.Compiled = parser.CompiledFormula();
  } catch (const std::exception&) {
    // An unreadable text is no error here: the formula comes back without Compiled, and its
    // variables get no numbers.
    return {};
  }
  // Keys and Names run parallel to the parser's own variable list, so an operand's index there
  // leads to the numbers shared by the whole program.
  for (const TSimpleFormulaParser::TCompiledFormulaVariable& variable : formula.Compiled->Variables) {
    formula.Keys.push_back(KeyOf(variable.Name));
    const auto name = std::find(FNames.begin(), FNames.end(), variable.Name);
    // For a new name this is the present size of FNames, the index it gets below. It has to be
    // taken before push_back, which invalidates the iterator.
    formula.Names.push_back(static_cast<uint32_t>(name - FNames.begin()));
    if (name == FNames.end()) {
      // Names differ by spelling, keys do not: "Total" and "TOTAL" take two names but share one
      // key.
      FNames.push_back(variable.Name);
      FNameKeys.push_back(formula.Keys.back());
    }
  }
  return formula;
}

// The first name gets 0, the next different one 1, and a repeat returns its earlier number. Keys
// are appended, so numbers already handed out stay right.
uint32_t TScorecardCalculatedMetricProgram::KeyOf(std::string_view name) {
  const std::string key = TScorecardCalculatedMetricVariables::Normalize(name);
  const auto found = std::find(FKeys.begin(), FKeys.end(), key);
  if (found != FKeys.end()) return static_cast<uint32_t>(found - FKeys.begin());
  FKeys.push_back(key);
  return static_cast<uint32_t>(FKeys.size() - 1);
}

// Decides as TScorecardCalculatedMetricRuleProcessor::Process does, so a change to one belongs in
// the other as well.
bool TScorecardCalculatedMetricProgram::Holds(int op, bool leftOk, Extended left, bool rightOk, Extended right) {
  if (op == roIsUndefined) return !leftOk;
  if (!leftOk || !rightOk) return false;
  const bool equal = std::fabs(left - right) < RuleEquality;
  switch (op) {
    case roEqual: return equal;
    case roNotEqual: return !equal;
    case roGreater: return left > right && !equal;
    case roGreaterOrEqual: return left > right || equal;
    case roLess: return left < right && !equal;
    case roLessOrEqual: return left < right || equal;
    default: throw EQuarnelError(SErrorUndefinedOperator);
  }
}

// ---- The evaluator ----------------------------------------------------------------------------------

TCalculatedMetricFormulaEvaluator::TCalculatedMetricFormulaEvaluator(TQVScorecardMetricDefinitions& metricDefinitions,
                                                                     TQVSchemaFieldDefinitions& fieldDefinitions)
    : TCalculatedMetricFormulaEvaluator(metricDefinitions, fieldDefinitions, std::make_shared<TChain>()) {}

TCalculatedMetricFormulaEvaluator::TCalculatedMetricFormulaEvaluator(TQVScorecardMetricDefinitions& metricDefinitions,
                                                                     TQVSchemaFieldDefinitions& fieldDefinitions,
                                                                     std::shared_ptr<TChain> chain)
    : FMetricDefinitions(metricDefinitions), FFieldDefinitions(fieldDefinitions), FChain(std::move(chain)) {
  FParser.SetVariableDelimiter(Delimiter);
  // The lookup captures this evaluator's address, so the parser must not be used beyond its life.
  FParser.SetOnGetVariable([this](TSimpleFormulaParser&, const std::string& name, Extended& value, bool& found) {
    GetVariableValue(name, value, found);
  });
}

TCalculatedMetricFormulaEvaluator::~TCalculatedMetricFormulaEvaluator() = default;

void TCalculatedMetricFormulaEvaluator::GetVariableValue(const std::string& name, Extended& value, bool& found) {
  if (found) return;
  // Stored variables come first, so a rule's result overrides a preset value, and a metric used
  // several times is computed once per evaluation.
  if (const TScorecardCalculatedMetricVariable* stored = FVariables.Find(name)) {
    found = stored->Found;
    value = stored->Value;
  } else {
    found = GetPresetValue(name, value);
    // A field of this name keeps a metric of the same name from being used; the field itself gets
    // its value from the presets. A preset also wins over a metric, as EvaluateMetricVariable
    // returns at once when found is set.
    if (!FindFieldDefinition(name)) {
      if (TQVScorecardMetricDefinition* metric = FindMetricDefinition(name)) {
        if (FMetricVariableHook)
          FMetricVariableHook(*metric, value, found);
        else
          EvaluateMetricVariable(*metric, value, found);
      }
    }
    // Kept for the next use of the name. A miss is not stored, so a later rule can still supply
    // the variable.
    if (found) FVariables.Put(name, true, value);
  }
  if (!found) throw EQuarnelError(Format(Tr(SErrorUnknownVariableName), {name}));
}

// The name has to match in case, unlike preset names, and statement fields are passed over. The
// metric lookup below is just as exact.
TQVSchemaFieldDefinition* TCalculatedMetricFormulaEvaluator::FindFieldDefinition(std::string_view name) {
  TQVSchemaFieldDefinitionList& definitions = FFieldDefinitions.GetDefinitions();
  for (int i = 0; i < definitions.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = definitions.GetItem(i);
    if (definition.GetFieldName().GetAsString() == name && !dynamic_cast<TQVStatementSchemaFieldDefinition*>(&definition))
      return &definition;
  }
  return nullptr;
}

TQVScorecardMetricDefinition* TCalculatedMetricFormulaEvaluator::FindMetricDefinition(std::string_view name) {
  TQVScorecardMetricDefinitionList& definitions = FMetricDefinitions.GetItems();
  for (int i = 0; i < definitions.Count(); ++i)
    if (definitions.GetItem(i).GetFieldName().GetAsString() == name) return &definitions.GetItem(i);
  return nullptr;
}

void TCalculatedMetricFormulaEvaluator::EvaluateMetricVariable(TQVScorecardMetricDefinition& definition, Extended& value,
                                                               bool& found) {
  if (found) return;
  // The child starts with no variables or preset values of its own and shares the definitions and
  // the chain.
  TCalculatedMetricFormulaEvaluator child(FMetricDefinitions, FFieldDefinitions, FChain);
  // A metric met inside the child comes back to this evaluator, which makes another child for it.
  // The hook refers to this object, which outlives the local child.
  child.FMetricVariableHook = [this](TQVScorecardMetricDefinition& metric, Extended& metricValue, bool& metricFound) {
    EvaluateMetricVariable(metric, metricValue, metricFound);
  };
  value = child.Evaluate(definition);
  // Reached only with a value, since Evaluate raises when there is none.
  found = true;
}

bool TCalculatedMetricFormulaEvaluator::CheckFormulaText(const std::string& text) {
  if (text.empty()) throw EQuarnelError(Tr(SErrorNoFormulaSpecified));
  FParser.SetFormula(text);
  // The postfix text itself is not used; it is asked for so that a malformed formula raises here.
  FParser.GetPostfixFormula();
  return true;
}

bool TCalculatedMetricFormulaEvaluator::CheckFormulaSyntax(TQVScorecardMetricDefinition& definition) {
  return CheckFormulaText(definition.GetFormula().GetAsString());
}

bool TCalculatedMetricFormulaEvaluator::CheckVariablesDefined(TQVScorecardMetricDefinition& definition) {
  // The root counts as checked from the start, so a metric that uses it does not lead back into
  // it.
  std::vector<const TQVScorecardMetricDefinition*> checked{&definition};
  CheckVariablesDefinedIn(definition, FieldName(definition), checked);
  return true;
}

void TCalculatedMetricFormulaEvaluator::CheckVariablesDefinedIn(TQVScorecardMetricDefinition& definition,
                                                                const std::string& rootName,
                                                                std::vector<const TQVScorecardMetricDefinition*>& checked) {
  // With the generated opt-out rules in place, the variables they assign count as defined too.
  TTemporaryRules temporary(definition);
  std::vector<std::string> resultVariables;
  for (TQVScorecardMetricDefinitionRule* rule : LiveRulesInOrder(definition)) {
    const std::string name = TScorecardCalculatedMetricVariables::Normalize(rule->GetResultVariable().GetAsString());
    if (std::find(resultVariables.begin(), resultVariables.end(), name) == resultVariables.end())
      resultVariables.push_back(name);
  }
  // This covers the formula itself, not the formulas inside the rules.
  for (const std::string& name : FormulaVariableTokens(definition.GetFormula().GetAsString())) {
    // A use of the root's own name is left to CheckRecursion, which Validate runs afterwards.
    if (name == rootName) continue;
    if (TQVScorecardMetricDefinition* metric = FindMetricDefinition(name)) {
      // A metric is entered once, so the walk ends even when metrics refer to each other in a
      // circle.
      if (!Contains(checked, metric)) {
        checked.push_back(metric);
        CheckVariablesDefinedIn(*metric, rootName, checked);
      }
      continue;
    }
    if (FindFieldDefinition(name)) continue;
    // The tokens have lost their delimiters, so lower case is enough to match the normalised
    // names.
    if (std::find(resultVariables.begin(), resultVariables.end(), LowerCase(name)) != resultVariables.end()) continue;
    // Names the metric in which the variable stands, which may be one deep below the root.
    throw EQuarnelError(Format(Tr(SErrorUndefinedVariable), {name, FieldName(definition)}));
  }
}

bool TCalculatedMetricFormulaEvaluator::CheckRecursion(TQVScorecardMetricDefinition& root) {
  const std::string rootName = FieldName(root);
  std::vector<const TQVScorecardMetricDefinition*> walked;
  // Declared ahead of its body because textUses and walk call each other.
  std::function<bool(TQVScorecardMetricDefinition&)> walk;
  const auto textUses = [&](const std::string& text) {
    for (const std::string& name : FormulaVariableTokens(text)) {
      if (SameText(name, rootName)) return true;
      TQVScorecardMetricDefinition* metric = FindMetricDefinition(name);
      if (metric && walk(*metric)) return true;
    }
    return false;
  };
  walk = [&](TQVScorecardMetricDefinition& definition) {
    // Also ends on circles that leave out the root. With A using B, B using C and C using B, a
    // check of A reports nothing, while A using B and B using A is reported.
    if (Contains(walked, &definition)) return false;
    walked.push_back(&definition);
    if (textUses(definition.GetFormula().GetAsString())) return true;
    for (TQVScorecardMetricDefinitionRule* rule : LiveRulesInOrder(definition)) {
      const std::string variable = rule->GetResultVariable().GetAsString();
      // A rule that assigns the root's name counts as a use of it; the variable may be stored as
      // Score or %Score%, so both forms are compared.
      if (SameText(variable, rootName) || SameText(variable, std::string(Delimiter) + rootName + Delimiter)) return true;
      if (textUses(rule->GetConditionFormula().GetAsString()) || textUses(rule->GetConditionValueFormula().GetAsString()) ||
          textUses(rule->GetResultFormula().GetAsString()))
        return true;
    }
    return false;
  };
  // A cycle raises, so false is the one value that comes back, and Validate negates it to mean
  // success.
  if (walk(root)) throw EQuarnelError(Format(Tr(SErrorMetricRecursivelyUsed), {rootName}));
  return false;
}

bool TCalculatedMetricFormulaEvaluator::Validate(TQVScorecardMetricDefinition& definition) {
  // Syntax comes first, so the later checks split a formula that is known to parse. Failures
  // arrive as exceptions from the step that found them.
  return CheckFormulaSyntax(definition) && CheckVariablesDefined(definition) && !CheckRecursion(definition);
}

Extended TCalculatedMetricFormulaEvaluator::Evaluate(TQVScorecardMetricDefinition& definition) {
  // Stored metrics are checked for cycles when saved; data from elsewhere may still hold one.
  if (Contains(*FChain, &definition)) throw EQuarnelError(Format(Tr(SErrorMetricRecursivelyUsed), {FieldName(definition)}));
  FChain->push_back(&definition);
  // Takes the definition off the chain on exceptions too. An entry left behind would make the next
  // evaluation of this metric look like a cycle, in this evaluator and in those sharing the chain.
  struct TPop {
    TChain& Chain;
    ~TPop() { Chain.pop_back(); }
  } pop{*FChain};

  // Drops rule results and metric values of the previous run; preset values stay.
  FVariables.Clear();
  const TScorecardCalculatedMetricFormulaEvaluator formulas(
      [this](TSimpleFormulaParser&, const std::string& name, Extended& value, bool& found) {
        GetVariableValue(name, value, found);
      });
  TScorecardCalculatedMetricRuleProcessor rules(definition);
  rules.SetFormulaTextEvent([&formulas](const std::string& text, bool& ok, std::string& error, Extended& value) {
    formulas.EvaluateFormulaText(text, ok, error, value);
  });
  // Has to run before the formula, which reads what the rules store. For "%Base% * 2" with Base
  // unknown and a rule setting %Base% to 5 when it is undefined, the condition fails to compute,
  // the rule holds, "base" is stored as 5 and the formula gives 10.
  rules.Process(FVariables);

  bool ok = false;
  std::string error;
  Extended value = 0;
  formulas.EvaluateFormulaText(definition.GetFormula().GetAsString(), ok, error, value);
  // In a rule a failed formula merely counts as undefined, but the metric's own formula has to
  // give a value.
  if (!ok) throw EQuarnelError(error);
  return value;
}

// Ignores case but strips no percent signs, so presets are set by the bare name. The index serves
// both preset vectors.
int TCalculatedMetricFormulaEvaluator::IndexOfPresetValue(std::string_view name) const {
  for (size_t i = 0; i < FPresetNames.size(); ++i)
    if (SameText(FPresetNames[i], name)) return static_cast<int>(i);
  return -1;
}

bool TCalculatedMetricFormulaEvaluator::GetPresetValue(std::string_view name, Extended& value) const {
  const int index = IndexOfPresetValue(name);
  // Value is left as it was when there is no preset.
  if (index < 0) return false;
  value = FPresetValues[static_cast<size_t>(index)];
  return true;
}

void TCalculatedMetricFormulaEvaluator::SetPresetValue(std::string_view name, Extended value) {
  const int index = IndexOfPresetValue(name);
  if (index >= 0) {
    FPresetValues[static_cast<size_t>(index)] = value;
    return;
  }
  // Both vectors grow together, as a name and its value share one index.
  FPresetNames.emplace_back(name);
  FPresetValues.push_back(value);
}

void TCalculatedMetricFormulaEvaluator::ClearPresetValues() {
  FPresetNames.clear();
  FPresetValues.clear();
}

void TCalculatedMetricFormulaEvaluator::CollectDependencies(TQVScorecardMetricDefinition& definition,
                                                            std::vector<TQVDataObject*>& list, bool recursive) {
  for (const std::string& name : FormulaVariableTokens(definition.GetFormula().GetAsString())) {
    // The list is the result and also the record of what was visited, which ends the recursion on
    // a circle. If A uses B and C, and B uses C, a recursive call for A gives B, C. Entries the
    // caller put in beforehand are skipped along with what they depend on.
    const bool represented = std::any_of(list.begin(), list.end(), [&name](TQVDataObject* entry) {
      return SameText(DataObjectFieldName(entry), name);
    });
    if (represented) continue;
    // A metric is preferred to a field of the same name, and a name that matches neither is left
    // out without an error.
    if (TQVScorecardMetricDefinition* metric = FMetricDefinitions.FindByFieldName(name)) {
      list.push_back(metric);
      if (recursive) CollectDependencies(*metric, list, true);
    } else if (TQVSchemaFieldDefinition* field = FFieldDefinitions.FindByFieldName(name)) {
      list.push_back(field);
    }
  }
}

bool TCalculatedMetricFormulaEvaluator::CheckNumericFieldDefinition(TQVSchemaFieldDefinition& definition) {
  if (!dynamic_cast<TQVNumericSchemaFieldDefinition*>(&definition)) throw EQuarnelError(Tr(SErrorNonNumericMetricFormula));
  return true;
}

// Needs no definitions, so a text can be checked before it is stored. Failure is an exception, not
// false.
bool TCalculatedMetricFormulaEvaluator::CheckFormulaTextSyntax(const std::string& text) {
  if (text.empty()) throw EQuarnelError(Tr(SErrorNoFormulaSpecified));
  TSimpleFormulaParser parser;
  parser.SetVariableDelimiter(Delimiter);
  parser.InfixToPostfix(text);
  return true;
}

void TCalculatedMetricFormulaEvaluator::CollectVariableNames(const std::string& text, std::vector<std::string>& names) {
  for (const std::string& name : FormulaVariableTokens(text)) {
    const std::string lower = LowerCase(name);
    // Duplicates are found without regard to case and the first spelling stays: "%Total% +
    // %TOTAL%" adds Total once. Names already in the caller's list count as well.
    const bool known =
        std::any_of(names.begin(), names.end(), [&lower](const std::string& known) { return LowerCase(known) == lower; });
    if (!known) names.push_back(name);
  }
}

void TCalculatedMetricFormulaEvaluator::CollectDefinitionVariableNames(TQVScorecardMetricDefinition& definition,
                                                                       std::vector<std::string>& names, bool withRules,
                                                                       bool withResultVariables) {
  CollectVariableNames(definition.GetFormula().GetAsString(), names);
  if (!withRules) return;
  // Reads the rules as they stand, without generating opt-out rules, and in list order rather than
  // sorted.
  TQVScorecardMetricDefinitionRuleList& rules = definition.GetRules().GetItems();
  for (int i = 0; i < rules.Count(); ++i) {
    TQVScorecardMetricDefinitionRule& rule = rules.GetItem(i);
    if (rule.GetIsDeleted().GetAsBoolean()) continue;
    CollectVariableNames(rule.GetConditionFormula().GetAsString(), names);
    CollectVariableNames(rule.GetConditionValueFormula().GetAsString(), names);
    CollectVariableNames(rule.GetResultFormula().GetAsString(), names);
    if (withResultVariables) CollectVariableNames(rule.GetResultVariable().GetAsString(), names);
  }
}

// ---- The validator ----------------------------------------------------------------------------------

bool TCalculatedMetricValidator::Validate(TQVScorecardMetricDefinition& definition) {
  // A new evaluator for each check, so no preset values or variables carry over from an earlier
  // one.
  TCalculatedMetricFormulaEvaluator evaluator(FMetricDefinitions, FFieldDefinitions);
  return evaluator.Validate(definition);
}

bool TCalculatedMetricValidator::ValidateName(TQVScorecardMetricDefinition& definition) {
  // The form of the name is tested first, and ValidateDefinitionName is asked only about a
  // well-formed one.
  if (!TQVScorecardMetricDefinition::IsValidFieldName(definition.GetFieldName().GetAsString())) return false;
  FMetricDefinitions.ValidateDefinitionName(&definition, FFieldDefinitions);
  return true;
}
