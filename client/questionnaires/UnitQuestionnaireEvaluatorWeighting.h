#pragma once
// Evaluator weighting without widgets: a copy of the survey and its attendee document, one row
// per included section and one column per enabled evaluator, each cell the evaluator's
// percentage of the section's weight (an eq:weight of the section's eq:weights) or automatic
// (no eq:weight: an equal share of what the stored ones leave of 100). A weight of 0 hides the
// section from that evaluator. Nothing is sent: the editor takes the weights back and saves them
// with the survey.

#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* SCaptionEvaluatorWeighting = "Survey Evaluator Weighting";
inline constexpr const char* SErrorNoWeightingSections =
    "_CErrorNoSections|Evaluator weighting is based on sections, but the survey does not contain any sections.  "
    "Please create or enable at least one section and try again.";
inline constexpr const char* STitleTotalCell = "_CTitleCell|Total";
inline constexpr const char* SAutoCellContents = "_KAutoCellContentsAuto|auto";
inline constexpr const char* SPromptSaveWeighting = "_CPrompt|Would you like to save your changes before closing?";

struct TWeightingEvaluator {
  std::string EventAttendeeId;
  std::string QuestionnaireAttendeeId;
  std::string Header;
};

class TQuestionnaireEvaluatorWeightingModel {
public:
  explicit TQuestionnaireEvaluatorWeightingModel(TQuarnelServer& server);

  // Parses the survey (raises without a usable section), takes the attendee document or asks
  // for it when empty, asks for the project's attendees and builds the rows and columns.
  void Open(const std::string& questionnaireXml, const std::string& attendeesXml);

  int RowCount() const { return static_cast<int>(FSections.size()); }
  int EvaluatorCount() const { return static_cast<int>(Evaluators.size()); }
  std::string RowHeader(int row) const;
  // What a cell shows: the stored value, or the auto text with the share.
  std::string CellText(int row, int evaluator) const;
  // The stored value (empty for an automatic cell): what the in-place editor opens on.
  std::string StoredValue(int row, int evaluator) const;
  bool IsAutomatic(int row, int evaluator) const;
  // The row's total as shown; the conversion error of a stored value that is not a number raises.
  std::string TotalText(int row) const;
  bool FinishEnabled() const;
  // A typed text stored (an automatic text or empty makes the cell automatic); a text that does
  // not convert raises the conversion error and stores nothing.
  void StoreCell(int row, int evaluator, const std::string& text);
  // Whether the text counts as automatic.
  bool CountsAsAutomatic(const std::string& text) const;
  // Only Backspace, the digits and the locale's separator are typed into a cell.
  static bool KeyAllowed(char key);

  bool Modified() const { return FModified; }
  // The dialog's copy of the survey.
  std::string GetQuestionnaireXml() const;
  const TXMLNode& Survey() const { return FSurvey; }

  std::vector<TWeightingEvaluator> Evaluators;

private:
  TXMLNode WeightOf(int row, int evaluator) const;
  double RowSum(int row, bool lenient) const;
  int WeightCount(int row) const;
  double AutoShare(int row) const;

  TQuarnelServer& FServer;
  TXMLNode FSurvey;
  TXMLNode FAttendees;
  TXMLNode FProjectAttendees;
  std::vector<TXMLNode> FSections;
  std::string FAutoText;
  bool FModified = false;
};
