/*
 * Maintains calculated metrics as formula text in which variables stand between percent signs. The
 * collection searches and rewrites the formulas of its definitions, and each definition creates
 * its ordered rule collection on first use. Weighted averages are also read through
 * TWeightedAverageFormulaBuilder, which supplies the metrics for the generated opt-out rules and
 * rebuilds a formula when a maximum changes. Those rules follow from the formula, so a changed
 * formula takes effect in them only once RebuildOptOutRules runs again. The Validate methods raise
 * EQVMetricDefinitionError at the first problem and return true otherwise.
 */
#include "client/performance/UnitQVScorecardMetricDefinitions.h"

#include <algorithm>

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitScorecardListSupport.h"
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"
#include "platform/rtl/SysUtils.h"

namespace {

using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// The position of an entry is the stored operator number, so the order must match the constants
// from roEqual (0) to roIsUndefined (6). Inserting or moving an entry would change the meaning of
// rules already saved.
constexpr const char* OperatorLiterals[] = {"_CRuleOperators|=",  "_CRuleOperators|!=", "_CRuleOperators|>",
                                            "_CRuleOperators|>=", "_CRuleOperators|<",  "_CRuleOperators|<=",
                                            "_CRuleOperators|is undefined"};

// Plain ranges keep the answer independent of the locale and reject bytes outside ASCII, whether
// char is signed or not.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Both sides are lowered, so case does not matter. Searching with the delimiters keeps a name from
// matching inside a longer one: "Cost" is searched as "%cost%", which does not occur in
// "%totalcost%".
bool FormulaUses(const std::string& formula, std::string_view name) {
  return LowerCase(formula).find(LowerCase(TQVScorecardMetricDefinitions::WrapVariable(name))) != std::string::npos;
}

}  // namespace

const Cls TQVScorecardMetricDefinitionRule::ClassInfo =
    Cls::Of<TQVScorecardMetricDefinitionRule>("TQVScorecardMetricDefinitionRule")
        .WithElementName("qn:scorecardmetricdefinitionrule");
// Objects at namespace scope in one source file are initialised from top to bottom. The item's
// class info must stay above the list's, and the list's above the parent's, because each refers to
// the one before.
const ListCls TQVScorecardMetricDefinitionRuleList::ClassInfo =
    ListCls::Of<TQVScorecardMetricDefinitionRuleList>("TQVScorecardMetricDefinitionRuleList")
        .WithItemClass(TQVScorecardMetricDefinitionRule::ClassInfo);
// The element name given to WithList is the same as the rule's own element name above, so both
// must be changed together.
const Cls TQVScorecardMetricDefinitionRules::ClassInfo =
    Cls::Of<TQVScorecardMetricDefinitionRules>("TQVScorecardMetricDefinitionRules")
        .WithElementName("qn:scorecardmetricdefinitionrules")
        .WithList(TQVScorecardMetricDefinitionRuleList::ClassInfo, "qn:scorecardmetricdefinitionrule");
const Cls TQVScorecardMetricDefinition::ClassInfo =
    Cls::Of<TQVScorecardMetricDefinition>("TQVScorecardMetricDefinition").WithElementName("qn:scorecardmetricdefinition");
const ListCls TQVScorecardMetricDefinitionList::ClassInfo =
    ListCls::Of<TQVScorecardMetricDefinitionList>("TQVScorecardMetricDefinitionList")
        .WithItemClass(TQVScorecardMetricDefinition::ClassInfo);
const Cls TQVScorecardMetricDefinitions::ClassInfo =
    Cls::Of<TQVScorecardMetricDefinitions>("TQVScorecardMetricDefinitions")
        .WithElementName("qn:scorecardmetricdefinitions")
        .WithList(TQVScorecardMetricDefinitionList::ClassInfo, "qn:scorecardmetricdefinition");

// ---- The rule operator ---------------------------------------------------------------------------------

std::span<const char* const> TQVScorecardMetricDefinitionRuleOperatorProperty::Literals() const {
  return OperatorLiterals;
}

// The operator property is created with default 0, which is roEqual. The HasValue test keeps a
// rule without an operator from being shown as if "=" had been chosen.
std::string TQVScorecardMetricDefinitionRuleOperatorProperty::GetDisplayText() const {
  return HasValue() ? TQVSchemaStatusProperty::GetDisplayText() : std::string();
}

void TQVScorecardMetricDefinitionRuleOperatorProperty::SetAsText(std::string_view text) {
  if (text.empty()) {
    Clear();
    return;
  }
  // The index of the matching text becomes the value: ">=" matches the fourth entry and is stored
  // as 3, which is roGreaterOrEqual. The comparison is exact and uses the default texts, not
  // translated ones.
  for (size_t i = 0; i < std::size(OperatorLiterals); ++i)
    if (DefaultTextOfLiteral(OperatorLiterals[i]) == text) {
      SetAsInteger(static_cast<int>(i));
      return;
    }
  throw EQVMetricDefinitionError(Format(DefaultTextOfLiteral(SErrorInvalidOperator), {std::string(text)}));
}

// ---- Rules ----------------------------------------------------------------------------------------------

std::string TQVScorecardMetricDefinitionRule::GetRuleText() {
  TQVScorecardMetricDefinitionRuleOperatorProperty& op = GetConditionOperator();
  // The value brings its own leading blank because the pattern has none between operator and
  // value. With roIsUndefined it is empty, so no stray blank appears before the comma.
  const std::string value =
      op.GetAsInteger() == roIsUndefined ? std::string() : " " + GetConditionValueFormula().GetAsString();
  // Condition "%a%", operator 2, value "5", variable "%b%" and result "1" give, in the default
  // language, "If %a% > 5, then set %b% = 1". The percent signs in the arguments do no harm,
  // because Format interprets only the pattern.
  return Format(Translate(SFormatRuleText), {GetConditionFormula().GetAsString(), op.GetDisplayText(), value,
                                             GetResultVariable().GetAsString(), GetResultFormula().GetAsString()});
}

bool TQVScorecardMetricDefinitionRule::Validate() {
  // The lambda throws, so no check after a failed one runs and the user sees one message at a
  // time.
  const auto fail = [this](const char* literal) { throw EQVMetricDefinitionError(Translate(literal)); };
  if (!GetScorecardMetricDefinitionID().HasValue()) fail(SErrorRuleNoMetricDefinitionID);
  if (!GetSortOrder().HasValue()) fail(SErrorRuleNoSortOrder);
  if (!GetConditionFormula().HasValue()) fail(SErrorRuleNoConditionFormula);
  // The presence test is needed because a missing operator would otherwise read as its default 0
  // and pass for "=".
  if (!GetConditionOperator().HasValue()) fail(SErrorRuleNoOperator);
  // Testing for undefined compares with nothing, so this is the one operator that needs no value.
  // The opt-out rules rely on this exception.
  if (GetConditionOperator().GetAsInteger() != roIsUndefined && !GetConditionValueFormula().HasValue())
    fail(SErrorRuleNoConditionValueFormula);
  if (!GetResultVariable().HasValue()) fail(SErrorRuleNoResultVariable);
  if (!GetResultFormula().HasValue()) fail(SErrorRuleNoResultFormula);
  const std::string variable = GetResultVariable().GetAsString();
  // The variable must be written with its delimiters and hold a valid name. "%Total%" passes,
  // "Total" fails the first test, "%1st%" fails the second, and a lone "%" strips to an empty name
  // and fails there too.
  if (!TQVScorecardMetricDefinitions::IsVariable(variable) ||
      !TQVScorecardMetricDefinition::IsValidFieldName(TQVScorecardMetricDefinitions::StripVariable(variable)))
    fail(SErrorRuleInvalidResultVariable);
  return true;
}

TQVScorecardMetricDefinitionRule& TQVScorecardMetricDefinitionRules::AddRule() {
  // Orders 1, 2 and 5 give 6, and an empty collection gives 1. Gaps are not filled, so a new rule
  // comes after the existing ones.
  const int next = GetMaxSortOrder() + 1;
  TQVScorecardMetricDefinitionRule& rule =
      AppendListItemWithKey<TQVScorecardMetricDefinitionRule>(*this, "scorecardmetricdefinitionid");
  rule.GetSortOrder().SetAsInteger(next);
  return rule;
}

int TQVScorecardMetricDefinitionRules::GetMaxSortOrder() {
  int highest = 0;
  TQVScorecardMetricDefinitionRuleList& rules = GetItems();
  for (int i = 0; i < rules.Count(); ++i) highest = std::max(highest, rules.GetItem(i).GetSortOrder().GetAsInteger());
  return highest;
}

// Sorts pointers and leaves the list itself in its own order. The pointers belong to the list, so
// they must not be used after their rules are removed or the collection is released.
std::vector<TQVScorecardMetricDefinitionRule*> TQVScorecardMetricDefinitionRules::GetSortedRules() {
  std::vector<TQVScorecardMetricDefinitionRule*> sorted;
  TQVScorecardMetricDefinitionRuleList& rules = GetItems();
  for (int i = 0; i < rules.Count(); ++i) sorted.push_back(&rules.GetItem(i));
  std::sort(sorted.begin(), sorted.end(), [](TQVScorecardMetricDefinitionRule* a, TQVScorecardMetricDefinitionRule* b) {
    return a->GetSortOrder().GetAsInteger() < b->GetSortOrder().GetAsInteger();
  });
  return sorted;
}

void TQVScorecardMetricDefinitionRules::RemoveTemporaryRules() {
  TQVScorecardMetricDefinitionRuleList& rules = GetItems();
  // Runs backwards because a removal moves the later items down by one. Going forwards, removing
  // item 1 would put the old item 2 in its place and the loop would step over it.
  for (int i = rules.Count() - 1; i >= 0; --i)
    if (rules.GetItem(i).GetIsTemporary().GetAsBoolean()) rules.Remove(rules.GetItem(i));
}

// ---- Definitions ----------------------------------------------------------------------------------------

TQVScorecardMetricDefinition::~TQVScorecardMetricDefinition() = default;

// Releases the rule collection, so references from GetRules and pointers from GetSortedRules are
// invalid afterwards. The next GetRules call creates a new collection.
void TQVScorecardMetricDefinition::ClearCache() {
  inherited::ClearCache();
  FRules.reset();
}

TQVScorecardMetricDefinitionRules& TQVScorecardMetricDefinition::GetRules() {
  if (!FRules) {
    FRules = TQVScorecardMetricDefinitionRules::CreateChild(*this);
    // The definition's id is handed over only when the collection is created. AddRule depends on
    // it, since new rules take their definition id from the collection.
    TakeOwnerKey(FRules->GetScorecardMetricDefinitionID(), GetScorecardMetricDefinitionID().GetAsString());
  }
  return *FRules;
}

bool TQVScorecardMetricDefinition::UsesVariable(std::string_view name) {
  return FormulaUses(GetFormula().GetAsString(), name);
}

bool TQVScorecardMetricDefinition::IsValidFieldName(std::string_view name) {
  // The empty test must come first, because front() on an empty view is undefined. "Q1Total" is
  // valid, while "1stQ" and "On_Time" are not. Since a percent sign is refused too, a valid name
  // can be wrapped without ambiguity.
  if (name.empty() || !IsAsciiLetter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
}

void TQVScorecardMetricDefinition::RebuildOptOutRules() {
  // The old generated rules go before anything else is decided. Repeated calls therefore do not
  // pile up copies, and a definition switched to a custom formula or holding an unreadable one
  // ends up with none.
  RemoveTemporaryRules();
  if (GetFormulaTypeID().GetAsInteger() != mftWeightedAverage) return;
  TWeightedAverageFormulaBuilder builder{std::string(TQVScorecardMetricDefinitions::VariableDelimiter())};
  try {
    builder.Parse(GetFormula().GetAsString());
  } catch (const EQuarnelError&) {
    // A formula the builder cannot read carries no opt-out corrections; it is computed as written.
    return;
  }
  // Marking each rule as temporary is what lets the next rebuild find and remove it. AddRule
  // numbers them after the existing rules and in the order of the calls, which the three calls
  // below depend on.
  const auto addRule = [this](const std::string& condition, int op, const char* value, const std::string& variable,
                              const char* result) {
    TQVScorecardMetricDefinitionRule& rule = GetRules().AddRule();
    rule.GetIsTemporary().SetAsBoolean(true);
    rule.GetConditionFormula().SetAsString(condition);
    rule.GetConditionOperator().SetAsInteger(op);
    // A null value leaves the condition value unset, which the rule's Validate accepts for
    // roIsUndefined.
    if (value) rule.GetConditionValueFormula().SetAsString(value);
    rule.GetResultVariable().SetAsString(variable);
    rule.GetResultFormula().SetAsString(result);
  };
  for (int i = 0; i < builder.Count(); ++i) {
    const std::string& name = builder.Name(i);
    if (!builder.IsOptOutAllowed(name)) continue;
    const std::string metric = TQVScorecardMetricDefinitions::WrapVariable(name);
    const std::string optedOut = TQVScorecardMetricDefinitions::WrapVariable(TWeightedAverageFormulaBuilder::OptOutName(name));
    // The condition 0 = 0 holds for any input, so the flag has a defined value of 0 even when the
    // metric was answered.
    addRule("0", roEqual, "0", optedOut, "0");
    // Must come before the next rule. Once that rule has set the metric to 0 it is no longer
    // undefined, and the flag would stay 0. If the highest order so far is 4, the three rules get
    // 5, 6 and 7.
    addRule(metric, roIsUndefined, nullptr, optedOut, "1");
    addRule(metric, roIsUndefined, nullptr, metric, "0");
  }
}

// Checks only the definition's own fields. Whether the name is already taken is up to
// ValidateDefinitionName, and the rules have their own Validate.
bool TQVScorecardMetricDefinition::Validate() {
  const std::string name = GetFieldName().GetAsString();
  if (!IsValidFieldName(name)) throw EQVMetricDefinitionError(Format(Translate(SErrorInvalidMetricName), {name}));
  if (!GetDisplayName().HasValue()) throw EQVMetricDefinitionError(Translate(SErrorNoMetricPrompt));
  if (!GetFormula().HasValue()) throw EQVMetricDefinitionError(Translate(SErrorFormulaRequired));
  return true;
}

// ---- The collection -------------------------------------------------------------------------------------

TQVScorecardMetricDefinition& TQVScorecardMetricDefinitions::AddDefinition() {
  return AppendListItem<TQVScorecardMetricDefinition>(*this);
}

// Deleted definitions are found as well, so a caller who needs a live metric must check
// GetIsDeleted on the result. Null means that no name matched.
TQVScorecardMetricDefinition* TQVScorecardMetricDefinitions::FindByFieldName(std::string_view name) {
  TQVScorecardMetricDefinitionList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i)
    if (SameText(items.GetItem(i).GetFieldName().GetAsString(), name)) return &items.GetItem(i);
  return nullptr;
}

TQVScorecardMetricDefinition* TQVScorecardMetricDefinitions::FindByID(std::string_view id) {
  return GetItems().FindByKeyAs<TQVScorecardMetricDefinition>(id);
}

bool TQVScorecardMetricDefinitions::IsVariableUsed(std::string_view name, bool includeDisabled) {
  TQVScorecardMetricDefinitionList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardMetricDefinition& definition = items.GetItem(i);
    // A deleted definition does not keep a variable in use, even when disabled ones are included.
    // Only formulas are searched here, not the conditions or results of rules.
    if (definition.GetIsDeleted().GetAsBoolean()) continue;
    if (!includeDisabled && !definition.GetIsEnabled().GetAsBoolean()) continue;
    if (definition.UsesVariable(name)) return true;
  }
  return false;
}

int TQVScorecardMetricDefinitions::SetVariableMaximumValue(std::string_view name, Extended maximum) {
  int changed = 0;
  TQVScorecardMetricDefinitionList& definitions = GetItems();
  for (int i = 0; i < definitions.Count(); ++i) {
    TQVScorecardMetricDefinition& definition = definitions.GetItem(i);
    // Custom formulas are passed over because the builder works on weighted averages. Deleted and
    // disabled definitions are not filtered out, so they are rewritten and counted too.
    if (definition.GetFormulaTypeID().GetAsInteger() != mftWeightedAverage ||
        !FormulaUses(definition.GetFormula().GetAsString(), name))
      continue;
    TWeightedAverageFormulaBuilder builder{std::string(VariableDelimiter())};
    // A parse error is not caught here as it is in RebuildOptOutRules. It reaches the caller, and
    // definitions earlier in the list keep their new formula.
    builder.Parse(definition.GetFormula().GetAsString());
    builder.SetMaximumValue(name, maximum);
    // The whole formula is replaced by what the builder writes, not just the part with the
    // maximum.
    definition.GetFormula().SetAsString(builder.Build());
    ++changed;
  }
  return changed;
}

// Works on the text without parsing it, so custom formulas are covered as well. Only formulas
// change here; the field name and the rules stay as they are.
int TQVScorecardMetricDefinitions::RenameVariable(std::string_view oldName, std::string_view newName) {
  int changed = 0;
  TQVScorecardMetricDefinitionList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardMetricDefinition& definition = items.GetItem(i);
    const std::string formula = definition.GetFormula().GetAsString();
    if (!FormulaUses(formula, oldName)) continue;
    // Renaming "Cost" to "Price" turns "%cost% + %TotalCost%" into "%Price% + %TotalCost%". The
    // count goes up once per definition, however many occurrences were replaced.
    definition.GetFormula().SetAsString(
        StringReplace(formula, WrapVariable(oldName), WrapVariable(newName), rfReplaceAll | rfIgnoreCase));
    ++changed;
  }
  return changed;
}

void TQVScorecardMetricDefinitions::ValidateDefinitionName(TQVScorecardMetricDefinition* definition,
                                                           TQVSchemaFieldDefinitions& inputMetrics) {
  if (definition == nullptr) return;
  const std::string name = definition->GetFieldName().GetAsString();
  TQVSchemaFieldDefinitionList& inputs = inputMetrics.GetDefinitions();
  for (int i = 0; i < inputs.Count(); ++i) {
    TQVSchemaFieldDefinition& input = inputs.GetItem(i);
    // Names are compared without case because variables are looked up that way in formulas. A
    // deleted metric does not block its name, so it can be used again.
    if (SameText(input.GetFieldName().GetAsString(), name) && !input.GetIsDeleted().GetAsBoolean())
      throw EQVMetricDefinitionError(Translate(SErrorMetricDefinitionFieldNameAlreadyExists));
  }
  const std::string id = definition->GetScorecardMetricDefinitionID().GetAsString();
  TQVScorecardMetricDefinitionList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardMetricDefinition& other = items.GetItem(i);
    // The definition being checked may already be in this collection. Skipping its id keeps it
    // from clashing with its own name.
    if (other.GetScorecardMetricDefinitionID().GetAsString() == id) continue;
    if (SameText(other.GetFieldName().GetAsString(), name) && !other.GetIsDeleted().GetAsBoolean())
      throw EQVMetricDefinitionError(Translate(SErrorMetricDefinitionFieldNameAlreadyExists));
  }
}

// Mirror image of ValidateDefinitionName: the object checked is an input metric, so the skip by id
// belongs to the input loop, and every live calculated metric with the name is a clash.
void TQVScorecardMetricDefinitions::ValidateInputMetricName(TQVSchemaFieldDefinition* definition,
                                                            TQVSchemaFieldDefinitions& inputMetrics) {
  if (definition == nullptr) return;
  const std::string name = definition->GetFieldName().GetAsString();
  const std::string id = definition->GetSchemaFieldDefinitionID().GetAsString();
  TQVSchemaFieldDefinitionList& inputs = inputMetrics.GetDefinitions();
  for (int i = 0; i < inputs.Count(); ++i) {
    TQVSchemaFieldDefinition& other = inputs.GetItem(i);
    if (other.GetSchemaFieldDefinitionID().GetAsString() == id) continue;
    if (SameText(other.GetFieldName().GetAsString(), name) && !other.GetIsDeleted().GetAsBoolean())
      throw EQVMetricDefinitionError(Translate(SErrorMetricFieldNameAlreadyExists));
  }
  TQVScorecardMetricDefinitionList& items = GetItems();
  for (int i = 0; i < items.Count(); ++i) {
    TQVScorecardMetricDefinition& calculated = items.GetItem(i);
    if (SameText(calculated.GetFieldName().GetAsString(), name) && !calculated.GetIsDeleted().GetAsBoolean())
      throw EQVMetricDefinitionError(Translate(SErrorMetricFieldNameAlreadyExists));
  }
}

bool TQVScorecardMetricDefinitions::IsVariable(std::string_view text) {
  // A single "%" is both first and last character and therefore counts as a variable.
  // StripVariable has to allow for that.
  return !text.empty() && text.front() == '%' && text.back() == '%';
}

std::string TQVScorecardMetricDefinitions::StripVariable(std::string_view text) {
  // Text without delimiters comes back unchanged, so "%Cost%" and "Cost" both give "Cost".
  if (!IsVariable(text)) return std::string(text);
  // Catches the lone "%" before the subtraction below, where the unsigned size minus 2 would wrap
  // around.
  if (text.size() < 2) return {};
  return std::string(text.substr(1, text.size() - 2));
}

// Expects a bare name and does not look for existing delimiters: "%Cost%" would become "%%Cost%%".
// Use StripVariable first if the text may already be wrapped.
std::string TQVScorecardMetricDefinitions::WrapVariable(std::string_view name) {
  return std::string(VariableDelimiter()) + std::string(name) + std::string(VariableDelimiter());
}
