/*
 * Turns the editor panel's text fields and the selected question or table cell into the values
 * that numeric score ranges need, and applies range changes to the survey XML. ScoreTarget decides
 * which element is meant, and the other functions go through it, so the display, the dialog
 * request and the storing agree on one item. FieldValue gives blank or unreadable text one
 * meaning, no value, which callers then replace with a default or leave open. Changes end in
 * SetModified or the panel's Changed.
 */
#include "client/questionnaires/UnitQuestionnaireEditorScores.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

// NaN serves as the fallback so that unreadable text stays distinct from a typed 0. The finite
// check then turns NaN and infinity into no value.
std::optional<double> FieldValue(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  const double value =
      static_cast<double>(XmlStrToFloatDef(trimmed, std::numeric_limits<double>::quiet_NaN()));
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Blank or unreadable digits give the survey default, and the clamp holds the result between 0 and
// 999, so a typed -3 becomes 0.
int ValueDigits(const TQuestionPanel& panel) {
  const double digits = FieldValue(panel.SignificantDigits.Text).value_or(DefaultSurveySignificantDigits);
  return std::clamp(static_cast<int>(RoundSurveyValue(0, digits)), 0, 999);
}

}  // namespace

// Row and column are compared as text, so the selection must be written exactly as in the cell:
// "01" does not find "1".
TXMLNode TableSelectedCell(const TXMLNode& table) {
  if (!table || table.NodeName() != "eq:table") return {};
  const std::string row = table.GetAttribute("selectedrow");
  const std::string col = table.GetAttribute("selectedcol");
  if (row.empty() || col.empty()) return {};
  for (const TXMLNode& cells : ChildElementsNamed(table, "eq:cells"))
    for (const TXMLNode& cell : ChildElementsNamed(cells, "eq:cell"))
      if (cell.GetAttribute("row") == row && cell.GetAttribute("col") == col) return cell;
  return {};
}

TXMLNode ScoreTarget(const TQuestionnaireEditorModel& model) {
  const TSurveyNode* node = model.Selected();
  if (!node) return {};
  if (node->Kind == snkTable) return TableSelectedCell(node->Element);
  return node->Kind == snkQuestion ? node->Element : TXMLNode();
}

bool IsScorableItemSelected(const TQuestionnaireEditorModel& model) { return static_cast<bool>(ScoreTarget(model)); }

// Blank bounds stay without a value here, whereas digits and maximum score fall back to defaults.
// The inputs are filled even when Active is false.
TNumericScoreInputs NumericScoreInputs(const TQuestionnaireEditorModel& model) {
  const TQuestionPanel& panel = model.Panel();
  TNumericScoreInputs inputs;
  inputs.Active = IsScorableItemSelected(model) && panel.TypeIndex == TypeNumeric && panel.CanAutoScore.Checked;
  inputs.QMin = FieldValue(panel.MinValue.Text);
  inputs.QMax = FieldValue(panel.MaxValue.Text);
  inputs.ValueDigits = ValueDigits(panel);
  inputs.MaxScore = FieldValue(panel.MaxScore.Text).value_or(DefaultMaxScore);
  return inputs;
}

std::vector<TNumericScoreRow> RefreshEditorNumericScores(TQuestionnaireEditorModel& model) {
  return RefreshNumericScores(ScoreTarget(model), NumericScoreInputs(model));
}

bool CanAddNumericScore(const TQuestionnaireEditorModel& model) {
  return !model.ReadOnly() && NumericScoreInputs(model).Active;
}

bool CanEditNumericScore(const TQuestionnaireEditorModel& model, const TNumericScoreRow* row) {
  return CanAddNumericScore(model) && row != nullptr;
}

// CanEditNumericScore has already refused a null row, so the order of the two tests protects the
// access to Default.
bool CanDeleteNumericScore(const TQuestionnaireEditorModel& model, const TNumericScoreRow* row) {
  return CanEditNumericScore(model, row) && !row->Default;
}

// Needs a changeable model because it also writes the digits back to the panel. A null row asks
// for a new range.
TScoreRangeRequest ScoreRangeRequest(TQuestionnaireEditorModel& model, const TNumericScoreRow* row) {
  TQuestionPanel& panel = model.Panel();
  TScoreRangeRequest request;
  request.RangeXml = row ? row->Element.Xml() : std::string();
  request.ScoreRanges = ItemScoreRanges(ScoreTarget(model));
  request.MinScore = FieldValue(panel.MinScore.Text).value_or(DefaultMinScore);
  request.MaxScore = FieldValue(panel.MaxScore.Text).value_or(DefaultMaxScore);
  request.ScoreDigits = model.SignificantDigits();
  // The digits' text is committed as the whole number the ranges are rounded to.
  request.ValueDigits = ValueDigits(panel);
  if (panel.SignificantDigits.Enabled) panel.SignificantDigits.Text = IntToStr(request.ValueDigits);
  return request;
}

// Without a scorable selection nothing is stored and the survey is not marked as modified.
void StoreEditorScoreRange(TQuestionnaireEditorModel& model, const TNumericScoreRow* row, const std::string& rangeXml) {
  const TXMLNode target = ScoreTarget(model);
  if (!target) return;
  StoreScoreRange(target, row, rangeXml);
  model.SetModified();
}

// Default rows are not stored ranges, and an element without a parent has already been taken out.
// Both leave the modified flag alone.
void DeleteEditorScoreRange(TQuestionnaireEditorModel& model, const TNumericScoreRow& row) {
  if (row.Default || !row.Element || !row.Element.ParentNode()) return;
  row.Element.ParentNode().RemoveChild(row.Element);
  model.SetModified();
}

void SetNumericBound(TQuestionPanel& panel, bool maximum, const std::string& text) {
  TPanelField& edited = maximum ? panel.MaxValue : panel.MinValue;
  const TPanelField& other = maximum ? panel.MinValue : panel.MaxValue;
  edited.Text = text;
  const std::optional<double> value = FieldValue(text);
  const std::optional<double> limit = FieldValue(other.Text);
  // With a maximum of 10, typing 12 as the minimum stores the maximum's own text, "10". The
  // comparison runs before CommitNumber, so the number committed is the corrected one. If either
  // side has no value, the typed text stands.
  if (value && limit && (maximum ? *value < *limit : *value > *limit)) edited.Text = other.Text;
  panel.CommitNumber(edited);
  panel.Changed();
}
