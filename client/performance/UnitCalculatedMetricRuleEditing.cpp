/*
 * Checks edited rules, keeps the ordered list of a definition's live rules, takes in import rows
 * and writes the rules to a workbook. The list's rows are pointers to rules held by the
 * definition, so a rule enters the definition first and becomes a row through InsertRow or Fill.
 * The position of a row is mirrored in its rule's sort order, which the moves and insertions keep
 * up to date. Failed checks raise translated messages, except in CheckRuleFormula, which returns
 * its message as text.
 */
#include "client/performance/UnitCalculatedMetricRuleEditing.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/shell/ExcelXMLReader.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string RuleEditTr(const char* literal) { return Translate(SRulePropertiesNamespace, literal); }

}  // namespace

// The syntax check reports by exception, and the catch turns that into the returned text. Variable
// names are looked at once the syntax has passed, and the first bad name decides the message.
std::string CheckRuleFormula(const std::string& text) {
  try {
    TCalculatedMetricFormulaEvaluator::CheckFormulaTextSyntax(text);
    for (const std::string& name : FormulaVariableTokens(text))
      if (!TQVScorecardMetricDefinition::IsValidFieldName(name)) return Format(RuleEditTr(SErrorInvalidRuleVariableName), {name});
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// The length test excludes "%%", which would leave an empty name once stripped; the shortest text
// that can pass has three characters, such as "%a%".
bool IsDelimitedVariableName(const std::string& text) {
  return text.size() > 2 && TQVScorecardMetricDefinitions::IsVariable(text) &&
         TQVScorecardMetricDefinition::IsValidFieldName(TQVScorecardMetricDefinitions::StripVariable(text));
}

// The detailed text from CheckRuleFormula is dropped here: it only matters whether it is empty,
// and the message raised names the field at fault. A throw does not undo the edits the rule
// already took.
void ValidateEditedRule(TQVScorecardMetricDefinitionRule& rule) {
  if (!CheckRuleFormula(rule.GetConditionFormula().GetAsString()).empty())
    throw EQuarnelError(RuleEditTr(SErrorConditionFormulaInvalid));
  // The undefined test compares with nothing, so a leftover condition value is not checked for it.
  // A rule without an operator does not count as undefined, and its condition value is checked.
  const bool undefined = rule.GetConditionOperator().HasValue() && rule.GetConditionOperator().GetAsInteger() == roIsUndefined;
  if (!undefined && !CheckRuleFormula(rule.GetConditionValueFormula().GetAsString()).empty())
    throw EQuarnelError(RuleEditTr(SErrorConditionValueFormulaInvalid));
  if (!IsDelimitedVariableName(rule.GetResultVariable().GetAsString()))
    throw EQuarnelError(RuleEditTr(SErrorResultVariableInvalid));
  if (!CheckRuleFormula(rule.GetResultFormula().GetAsString()).empty())
    throw EQuarnelError(RuleEditTr(SErrorResultFormulaInvalid));
  rule.Validate();
}

// ---- The list ----------------------------------------------------------------------------------------

void TCalculatedMetricRuleList::Fill() {
  FRows.clear();
  TQVScorecardMetricDefinitionRuleList& rules = FDefinition.GetRules().GetItems();
  for (int i = 0; i < rules.Count(); ++i)
    if (!rules.GetItem(i).GetIsDeleted().GetAsBoolean()) FRows.push_back(&rules.GetItem(i));
  // The stable sort keeps rules with the same sort order in the definition's order: A, B, C with
  // orders 2, 1, 1 become B, C, A.
  std::stable_sort(FRows.begin(), FRows.end(), [](TQVScorecardMetricDefinitionRule* a, TQVScorecardMetricDefinitionRule* b) {
    return a->GetSortOrder().GetAsInteger() < b->GetSortOrder().GetAsInteger();
  });
  // Writes the new numbers into the rules themselves, so filling the list can change the
  // definition: live rules with orders 1, 3, 7 end up as 1, 2, 3.
  Renumber();
}

TQVScorecardMetricDefinitionRule* TCalculatedMetricRuleList::RuleAt(int row) const {
  return row >= 0 && row < Count() ? FRows[static_cast<size_t>(row)] : nullptr;
}

// Has no range check of its own, so callers must pass an existing row.
void TCalculatedMetricRuleList::Number(int row) { FRows[static_cast<size_t>(row)]->GetSortOrder().SetAsInteger(row + 1); }

void TCalculatedMetricRuleList::Renumber() {
  for (int i = 0; i < Count(); ++i) Number(i);
}

TQVScorecardMetricDefinitionRule& TCalculatedMetricRuleList::NewRule() {
  TQVScorecardMetricDefinitionRule& rule = FDefinition.GetRules().AddRule();
  // Zero is a placeholder until InsertRow numbers the rule. A Fill before that would already show
  // the rule, ahead of those numbered from 1.
  rule.GetSortOrder().SetAsInteger(0);
  return rule;
}

void TCalculatedMetricRuleList::DiscardRule(TQVScorecardMetricDefinitionRule& rule) {
  // The row goes first, so that FRows holds no pointer to a rule the definition has removed. A
  // rule that never became a row is simply not found here.
  FRows.erase(std::remove(FRows.begin(), FRows.end(), &rule), FRows.end());
  FDefinition.GetRules().GetItems().Remove(rule);
}

int TCalculatedMetricRuleList::InsertRow(TQVScorecardMetricDefinitionRule& rule, int after) {
  // With three rows, after 0 gives row 1, while -1 or 3 gives row 3, the end.
  const int row = after < 0 || after >= Count() ? Count() : after + 1;
  FRows.insert(FRows.begin() + row, &rule);
  Renumber();
  return row;
}

int TCalculatedMetricRuleList::Duplicate(int row, const std::string& editedXml) {
  if (!RuleAt(row)) return -1;
  TQVScorecardMetricDefinitionRule& copy = FDefinition.GetRules().AddRule();
  copy.SetXML(editedXml);
  // Must follow SetXML, which would otherwise bring the source rule's id back into the copy.
  copy.GetScorecardMetricDefinitionRuleID().Clear();
  return InsertRow(copy, row);
}

// The rows below keep their numbers, so deleting the second of three leaves 1 and 3 until the next
// renumbering.
void TCalculatedMetricRuleList::Delete(int row) {
  TQVScorecardMetricDefinitionRule* rule = RuleAt(row);
  if (!rule) return;
  FRows.erase(FRows.begin() + row);
  // A stored rule has to stay in the definition to carry its deleted flag; Fill skips it from then
  // on.
  if (rule->IsNew())
    FDefinition.GetRules().GetItems().Remove(*rule);
  else
    rule->GetIsDeleted().SetAsBoolean(true);
}

int TCalculatedMetricRuleList::MoveUp(int row) {
  if (!CanMoveUp(row)) return row;
  std::swap(FRows[static_cast<size_t>(row)], FRows[static_cast<size_t>(row - 1)]);
  // Only the two swapped rows changed places, so the others keep their numbers. Moving row 2 up
  // gives the moved rule sort order 2 and its neighbour 3.
  Number(row);
  Number(row - 1);
  return row - 1;
}

int TCalculatedMetricRuleList::MoveDown(int row) {
  if (!CanMoveDown(row)) return row;
  std::swap(FRows[static_cast<size_t>(row)], FRows[static_cast<size_t>(row + 1)]);
  Number(row);
  Number(row + 1);
  return row + 1;
}

// ---- Import and export -------------------------------------------------------------------------------

void AddRuleImportFields(TFrameQVImportFieldList& fields) {
  fields.ClearFields();
  const auto tr = [](const char* literal) { return Translate(SRulesImportNamespace, literal); };
  // These field names are the keys ImportRuleRecord reads from the record, so both places must
  // change together.
  fields.AddField("conditionformula", tr("_CFieldConditionFormula|Condition"), true);
  fields.AddField("conditionoperator", tr("_CFieldConditionOperator|Operator"), true);
  fields.AddField("conditionvalueformula", tr("_CFieldConditionValueFormula|Condition Value"), false);
  fields.AddField("resultvariable", tr("_CFieldResultVariable|Result Field Name"), true);
  fields.AddField("resultformula", tr("_CFieldResultFormula|Result Value"), true);
}

bool ImportRuleRecord(TQVScorecardMetricDefinition& workingCopy, const TFrameQVImportRecord& record) {
  // Shared by the trial rule and the real one, so that what was checked is exactly what is added.
  const auto fill = [&record](TQVScorecardMetricDefinitionRule& rule) {
    rule.GetConditionFormula().SetAsString(record.GetValue("conditionformula"));
    rule.GetConditionOperator().SetAsText(Trim(record.GetValue("conditionoperator")));
    rule.GetConditionValueFormula().SetAsString(record.GetValue("conditionvalueformula"));
    rule.GetResultVariable().SetAsString(record.GetValue("resultvariable"));
    rule.GetResultFormula().SetAsString(record.GetValue("resultformula"));
    // Empty cells leave no attribute, so that the rule's own check names what is missing.
    for (TQVStringProperty* text : {&rule.GetConditionFormula(), &rule.GetConditionValueFormula(),
                                    &rule.GetResultVariable(), &rule.GetResultFormula()})
      if (text->GetAsString().empty()) text->Clear();
  };
  // The row is tried on a rule outside the working copy. A refusal or an exception therefore
  // leaves no half-filled rule in the definition.
  std::unique_ptr<TQVScorecardMetricDefinitionRule> trial = TQVScorecardMetricDefinitionRule::Create();
  trial->GetSortOrder().SetAsInteger(0);
  trial->GetScorecardMetricDefinitionID().SetAsString(workingCopy.GetScorecardMetricDefinitionID().GetAsString());
  fill(*trial);
  if (!trial->Validate()) return false;
  fill(workingCopy.GetRules().AddRule());
  return true;
}

void ExportRulesToFile(TQVScorecardMetricDefinition& definition, const std::string& fileName) {
  TXSLTemplate xslTemplate = GetStylesheet(GXslRootFolder + "scorecard/ExportRules.xsl");
  TXSLProcessor processor = GMSXMLCache ? GMSXMLCache->CreateProcessor(xslTemplate) : xslTemplate.CreateProcessor();
  const TXMLNode document = LoadXML(definition.GetXML());
  // The prefixes are declared on the document before the transformation runs on it.
  if (!GQVDataObjectXMLNamespaces.empty()) document.OwnerDocument().SetSelectionNamespaces(GQVDataObjectXMLNamespaces);
  const std::string description = GMSXMLCache ? GMSXMLCache->Transform(document, processor) : processor.Transform(document);
  TExcelXMLReader writer;
  writer.SetUTF8Input(true);
  writer.LoadFromString(description);
  // The writer replaces the target only with a complete workbook.
  writer.SaveToFile(fileName);
}
