#pragma once
// A weighted-average metric is stored as a plain formula over "%"-delimited variables; this
// builder writes that formula from a table of metrics with weights and reads it back. The text is
// a storage format: what Build writes, Parse must read back to the same table.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

class TQVSchemaFieldDefinition;
class TQVScorecardMetricDefinition;

inline constexpr const char* SErrorNegativeWeight = "_CErrorNegativeWeight|Metric weights cannot be negative.  Please try again.";
inline constexpr const char* SErrorWeightTooLarge =
    "_CErrorWeightTooLarge|Metric weights cannot be greater than 100.  Please try again.";
inline constexpr const char* SErrorNonNumericMetric =
    "_CErrorNonNumericMetric|The metric type of \"%s\" cannot be used within a weighted average metric.";
inline constexpr const char* SErrorInputMetricHasNoMaxValue =
    "_CErrorInputMetricHasNoMaxValue|The metric \"%s\" cannot be added because it has no maximum value.  Weighted "
    "average metrics require that all metrics used in the calculation have a maximum value.";
inline constexpr const char* SErrorInputMetricIsOptOutVariableName =
    "_CErrorInputMetricIsOptOutVariableName|The metric \"%s\" cannot be added because its name is invalid.  Metric "
    "names ending in \"%s\" are reserved for internal use.";
inline constexpr const char* SErrorCalculatedMetricHasNoMaxValue =
    "_CErrorCalculatedMetricHasNoMaxValue|The specified metric cannot be added because it has no maximum value.  "
    "Weighted average metrics require that all metrics used in the calculation have a maximum value.";
inline constexpr const char* SErrorCalculatedMetricIsOptOutVariableName =
    "_CErrorCalculatedMetricIsOptOutVariableName|The metric \"%s\" cannot be added because its name is invalid.  "
    "Metric names ending in \"%s\" are reserved for internal use.";
inline constexpr const char* SErrorNotOptOutVariableName =
    "_CErrorNotOptOutVariableName|The variable \"%s\" is not a valid opt-out variable.";
inline constexpr const char* SErrorWeightedAverageFormulaNotRead =
    "_CErrorWeightedAverageFormulaNotRead|This formula does not appear to be a weighted average formula.";

// The namespace the calculated-metric engine and this builder translate their messages under.
inline constexpr const char* SCalculatedMetricNamespace = "TCalculatedMetricFormulaEvaluator";

class TWeightedAverageFormulaBuilder {
public:
  explicit TWeightedAverageFormulaBuilder(std::string delimiter);
  virtual ~TWeightedAverageFormulaBuilder() = default;

  // Empties the table; the scale is kept.
  void Clear();
  int Count() const { return static_cast<int>(FRows.size()); }
  const std::string& Name(int index) const { return FRows.at(static_cast<size_t>(index)).Name; }
  // Names match ignoring case; with addWhenMissing a missing name becomes a row of weight 0.
  int IndexOf(std::string_view name, bool addWhenMissing);
  void GetWeight(std::string_view name, Extended& weight, bool& automatic) const;
  bool IsOptOutAllowed(std::string_view name) const;
  Extended GetMaximumValue(std::string_view name) const;
  void SetWeight(std::string_view name, bool automatic, Extended weight);
  // 0 to 100, else raises.
  void SetFixedWeight(std::string_view name, Extended weight);
  void SetAutomaticWeight(std::string_view name) { SetWeight(name, true, 0); }
  void SetOptOutAllowed(std::string_view name, bool allowed);
  void SetMaximumValue(std::string_view name, Extended value);
  void Remove(std::string_view name);
  int AutomaticCount() const;
  Extended FixedTotal() const;
  bool IsValid() const;
  Extended Scale() const { return FScale; }
  void SetScale(Extended scale) { FScale = scale; }

  void Build(std::string& text) const;
  std::string Build() const;
  // Replaces the table by the one the text describes; raises on a text that is not one.
  void Parse(std::string_view text);

  // May the metric be added? True, or raises the reason.
  virtual bool CheckFieldDefinition(TQVSchemaFieldDefinition& definition);
  virtual bool CheckMetricDefinition(TQVScorecardMetricDefinition& definition);

  static std::string OptOutName(std::string_view name) { return std::string(name) + "OptedOut"; }
  static bool IsOptOutName(std::string_view name);
  static std::string StripOptOutName(std::string_view name);

private:
  struct TRow {
    std::string Name;
    Extended Weight = 0;
    bool Automatic = false;
    bool OptOutAllowed = false;
    Extended MaximumValue = 1;
  };

  const TRow* Find(std::string_view name) const;
  void RecomputeAutomaticWeights();

  std::string FDelimiter;
  std::vector<TRow> FRows;
  Extended FScale = 100;
};
