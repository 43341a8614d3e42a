#pragma once
// What the calculated-metric dialog edits, without its controls: a copy of the definition (and
// one kept for Reset), the weighted-average table as grid rows, the custom formula's live check
// with its colour, the test values and the checks on save.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/performance/UnitWeightedAverageFormulaBuilder.h"

class TQVDataObject;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitions;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SFormatCellAutoWeight = "_CFormatCellAutoWeight|Auto (%s%%)";
inline constexpr const char* SCaptionTotalWeightedAverage = "_CCaptionTotalWeightedAverage|Total";
inline constexpr const char* SCaptionCalculatedValue = "_CCaptionCalculatedValue|Calculated Value";
inline constexpr const char* SPromptConvertToWeightedAverage =
    "_CPromptConvertToWeightedAverage|This formula cannot be converted to a weighted average.  Converting this metric "
    "to a weighted average will clear the formula.  Do you wish to continue converting this metric?";
inline constexpr const char* SPromptRemoveWeightedAverage =
    "_CPromptRemoveWeightedAverage|Are you sure you want to remove this metric?";
inline constexpr const char* SPromptResetMetric =
    "_CPromptReset|This will undo all of your changes.  Are you sure you would like to reset your changes?";
inline constexpr const char* SErrorInvalidWeights =
    "_CErrorInvalidWeights|The weighted average total must equal 100.  Please set the total to 100 and try again.";
inline constexpr const char* SErrorInvalidCustomFormula =
    "__CErrorInvalidCustomFormula|The specified custom formula is invalid.  Please correct the formula and try again.";
inline constexpr const char* SErrorUnknownFormulaType = "Unknown formula type";
inline constexpr const char* SCalculatedMetricPropertiesNamespace = "TFormQVScorecardCalculatedMetricProperties";

// The colours of the dialog's cells and edits.
enum class TMetricEditColour { White, LightGreen, LightRed, LightYellow };
struct TMetricEditRGB {
  int Red, Green, Blue;
};
TMetricEditRGB ColourRGB(TMetricEditColour colour);

// The live check of a custom formula: the first message of the name and formula checks (empty
// when valid) and the memo's colour.
struct TFormulaCheckResult {
  std::string Message;
  TMetricEditColour Colour = TMetricEditColour::LightGreen;
  bool Valid() const { return Message.empty(); }
};

struct TWeightRow {
  std::string Name;
  std::string WeightText;
  bool OptOutAllowed = false;
  bool Automatic = false;
  bool IsTotal = false;
  TMetricEditColour Colour = TMetricEditColour::White;
};

class TCalculatedMetricEditor {
public:
  TCalculatedMetricEditor(TQVScorecardMetricDefinitions& metricDefinitions, TQVSchemaFieldDefinitions& fieldDefinitions);
  ~TCalculatedMetricEditor();

  // A copy of the definition (a new one with minimumvalue 0 without), and the copy kept for Reset.
  void Load(TQVScorecardMetricDefinition* definition);
  // The kept copy's content again; the form loads its controls from it.
  void Reset();
  TQVScorecardMetricDefinition& Definition() { return *FDefinition; }
  TWeightedAverageFormulaBuilder& Builder() { return FBuilder; }

  int FormulaType() const { return FFormulaType; }
  // Type 1 reads the stored formula into the table; type 0 leaves it for the memo; others raise.
  void ApplyFormulaType(int type);
  // Reading the current formula as a weighted average: false when it cannot be (the form asks
  // before clearing it).
  bool CanConvertToWeightedAverage();
  // After the question was answered OK (or no question was needed).
  void ConvertToWeightedAverage(bool clearFormula);
  // The table's formula becomes the custom formula.
  std::string ConvertToCustomFormula();

  // The weight grid: one row per metric, then the total.
  std::vector<TWeightRow> WeightRows() const;
  // An edited weight cell: unreadable text counts as 0; an automatic row stays automatic when
  // the number is its own automatic share. Raises the builder's messages for 0..100.
  void AcceptWeight(int row, const std::string& text);
  void AcceptOptOut(int row, bool allowed);
  void AutoWeight(int row);
  void RemoveMetric(int row);
  // The maximum value edit's text: the table's scale (100 when empty).
  void SetMaximumText(const std::string& text);
  // Checks every chosen metric first (nothing is added on a failure), then adds each as an
  // automatic row with its maximum.
  void InsertMetrics(const std::vector<TQVDataObject*>& metrics);

  // The custom formula's live check with the name typed so far.
  TFormulaCheckResult CheckCustomFormula(const std::string& name, const std::string& formula);
  // The variables the formula and its rules use, for the test values.
  std::vector<std::string> TestValueNames();
  // The calculated value with the given values (empty text: no value), or the error's message.
  std::string ComputeTestValue(const std::vector<std::pair<std::string, std::string>>& values);

  // The rules window's start: the formula brought up to date (stored when empty or readable).
  void PrepareRules(const std::string& memo);

  // The controls into the copy and its checks; raises the first failure.
  void Save(const std::string& name, const std::string& prompt, const std::string& minimum,
            const std::string& maximum, const std::string& memo, const std::string& formulaError);

  static std::string Num(Extended value);
  // A text read as a number ("." or the locale's separator); nullopt when it is not one.
  static std::optional<Extended> ReadNumber(const std::string& text);

private:
  TQVScorecardMetricDefinitions& FMetricDefinitions;
  TQVSchemaFieldDefinitions& FFieldDefinitions;
  std::unique_ptr<TQVScorecardMetricDefinition> FDefinition;
  std::unique_ptr<TQVScorecardMetricDefinition> FSaved;
  TWeightedAverageFormulaBuilder FBuilder;
  int FFormulaType = 1;
};
