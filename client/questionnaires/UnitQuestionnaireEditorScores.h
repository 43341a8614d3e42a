#pragma once
// The survey editor's score ranges: what the "Scores" panel shows for the selected question or
// the selected numeric cell of a table, and the range commands. The ranges are written into the
// item at once; the flags follow.

#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireEditor.h"
#include "client/questionnaires/UnitQuestionnaireScoreRanges.h"

// The table's cell at (selectedrow, selectedcol); nothing when none is selected.
TXMLNode TableSelectedCell(const TXMLNode& table);
// The selected question, or the selected cell of the selected table; nothing otherwise.
TXMLNode ScoreTarget(const TQuestionnaireEditorModel& model);
bool IsScorableItemSelected(const TQuestionnaireEditorModel& model);
// The panel's bounds, digits and maximum score with whether auto-scoring is active.
TNumericScoreInputs NumericScoreInputs(const TQuestionnaireEditorModel& model);
// The rows (the ranges reordered and their exclusive bounds written).
std::vector<TNumericScoreRow> RefreshEditorNumericScores(TQuestionnaireEditorModel& model);

// Whether the commands apply: Add with auto-scoring active, Edit on one row, Delete on a stored row.
bool CanAddNumericScore(const TQuestionnaireEditorModel& model);
bool CanEditNumericScore(const TQuestionnaireEditorModel& model, const TNumericScoreRow* row);
bool CanDeleteNumericScore(const TQuestionnaireEditorModel& model, const TNumericScoreRow* row);

// What the range dialog is opened with.
struct TScoreRangeRequest {
  std::string RangeXml;  // empty for a new range
  TXMLNode ScoreRanges;
  double MinScore = DefaultMinScore;
  double MaxScore = DefaultMaxScore;
  int ScoreDigits = DefaultSurveySignificantDigits;
  int ValueDigits = 2;
};
TScoreRangeRequest ScoreRangeRequest(TQuestionnaireEditorModel& model, const TNumericScoreRow* row);
// The dialog's result stored; the flags set.
void StoreEditorScoreRange(TQuestionnaireEditorModel& model, const TNumericScoreRow* row, const std::string& rangeXml);
// Removes a stored range (after the confirmation, which the window asks); the flags set.
void DeleteEditorScoreRange(TQuestionnaireEditorModel& model, const TNumericScoreRow& row);

// The bounds typed into the panel: with both given, a minimum above the maximum becomes the
// maximum and the other way round. The panel's flags are set.
void SetNumericBound(TQuestionPanel& panel, bool maximum, const std::string& text);
