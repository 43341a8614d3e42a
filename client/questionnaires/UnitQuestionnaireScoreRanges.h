#pragma once
// Score ranges of a numeric question or a numeric table cell, without widgets: the list of
// ranges with the two virtual default ranges that close the scale, the exclusive bounds where
// two ranges meet, the points of the score graph, and the range dialog's values with its overlap
// check. The client scores no answer itself; the evaluation views' style sheets do.

#include <optional>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"

inline constexpr const char* SCaptionScoreRange = "Numeric Field Score Range";
inline constexpr const char* SFormatRangeAny = "_CFormatRangeAny|(any)";
inline constexpr const char* SRangeAny = "_CRangeAny|(any)";
inline constexpr const char* SPromptDeleteRange = "_CPromptDeleteRange|Are you sure you want to delete the specified range?";
inline constexpr const char* SErrorOverlap =
    "_CErrorOverlap|This range cannot be saved because it overlaps with %d existing range(s):\r\n\r\n%s\r\nPlease "
    "adjust the ranges so no overlapping occurs and try again.";

QUARNEL_DECLARE_ERROR(EScoreRangeOverlap, EQuestionnaireError)

// What the panel holds while the list is rebuilt.
struct TNumericScoreInputs {
  bool Active = false;  // a scorable item, type Numeric, auto-score on
  std::optional<double> QMin, QMax;
  int ValueDigits = 2;
  double MaxScore = DefaultMaxScore;
};

struct TNumericScoreRow {
  std::string Answer;
  std::string Score;
  std::optional<double> Lower, Upper;  // as displayed (exclusive bounds moved by one step)
  bool Default = false;
  // The stored range, or for a default row an element of a private document.
  TXMLNode Element;
};

struct TScoreGraphPoint {
  double X = 0;
  double Y = 0;
};

// 10 to the power of minus the digits.
double ScoreRangeStep(int valueDigits);
// The item's eq:scoreranges, created when missing.
TXMLNode ItemScoreRanges(const TXMLNode& item);

// Rebuilds the rows: writes adjustminup/adjustmaxdown on the stored ranges, adds the default
// rows, sorts, and moves the stored ranges into the displayed order. No rows without Active.
std::vector<TNumericScoreRow> RefreshNumericScores(const TXMLNode& item, const TNumericScoreInputs& inputs);
// The line of score against answer, in ascending x; empty without Active.
std::vector<TScoreGraphPoint> NumericScoreGraph(const TXMLNode& item, const TNumericScoreInputs& inputs);

// Stores the dialog's result: an edited stored range is replaced in place; a new range or an
// edited default row is appended with the next id. The stored element.
TXMLNode StoreScoreRange(const TXMLNode& item, const TNumericScoreRow* edited, const std::string& rangeXml);

// "Numeric Field Score Range" without widgets.
class TScoreRangeDialogModel {
public:
  // rangeXml: one eq:scorerange, or empty for a new range.
  void Load(const std::string& rangeXml, const TXMLNode& scoreRanges, double minScore, double maxScore,
            int scoreDigits, int valueDigits);
  // The user's values; blank is nothing. The lower value is pulled back to the upper one and
  // the other way round; the score stays between the limits.
  void SetMinimum(std::optional<double> value);
  void SetMaximum(std::optional<double> value);
  void SetScore(double value);
  bool CanFinish() const { return FChanged; }
  // The overlap check; raises EScoreRangeOverlap with the translated message.
  void Finish() const;
  std::string GetScoreRangeXML() const;

  std::optional<double> Minimum, Maximum;
  double Score = 0;
  double MinScore = DefaultMinScore;
  double MaxScore = DefaultMaxScore;
  int ScoreDigits = DefaultSurveySignificantDigits;
  int ValueDigits = 2;

private:
  TXMLNode FRange;
  TXMLNode FScoreRanges;
  bool FChanged = false;
};
