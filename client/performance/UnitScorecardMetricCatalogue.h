#pragma once
// The subdomain's metric catalogue as its windows show it: input metrics and statements (the
// fields of the scorecard schema type) and calculated metrics (the metric definitions), listed by
// kind, with the administration's command rules, the checks that keep formulas whole when a
// metric is deleted, disabled or renamed, and the calculated metrics placed on one scorecard.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

class TQVDataObject;
class TQVScorecard;
class TQVScorecardMetric;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitions;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SCaptionCalculatedMetrics = "_CCaptionCalculatedMetrics|Calculated Metrics";
inline constexpr const char* SCaptionInputMetrics = "_CCaptionInputMetrics|Input Metrics";
inline constexpr const char* SCaptionStatementMetrics = "_CCaptionStatementMetrics|Statements";
inline constexpr const char* STypeInputMetric = "_CInputMetric|Input Metric";
inline constexpr const char* STypeCalculatedMetric = "_CCalculatedMetric|Calculated Metric";
inline constexpr const char* STypeStatementMetric = "_CStatementMetric|Statement Metric";
inline constexpr const char* SErrorCannotDeleteMetricUsedInFormula =
    "_CErrorCannotDeleteMetricUsedInFormula|The selected metric cannot be deleted because it is in use within the "
    "formula of a calculated metric.";
inline constexpr const char* SErrorCannotDeleteMetricUsedInScorecard =
    "_CErrorCannotDeleteMetricUsedInScorecard|This metric cannot be deleted because it is used by a scorecard.";
inline constexpr const char* SErrorCannotDisableMetricUsedInFormula =
    "_CErrorCannotDisableMetricUsedInFormula|The selected metric cannot be disabled because it is in use within the "
    "formula of a calculated metric.";
inline constexpr const char* SPromptDeleteMetric =
    "_CPromptDelete|Are you sure you would like to delete the selected metric?";
inline constexpr const char* SPromptDisableMetric =
    "_CPromptDisable|Are you sure you would like to disable the selected metric?";
inline constexpr const char* SErrorCannotAddDisabledMetric =
    "_CErrorCannotAddDisabledMetric|You cannot add a disabled metric.";

// Kinds as bits of a set.
inline constexpr int mkInputMetrics = 1;
inline constexpr int mkCalculatedMetrics = 2;
inline constexpr int mkStatements = 4;
inline constexpr int mkAllMetrics = 7;

// The kind's rank: the list's image and sort order.
enum class TSystemMetricKind { Input = 0, Calculated = 1, Statement = 2 };

int KindBit(TSystemMetricKind kind);
bool IsStatementDefinition(const TQVSchemaFieldDefinition& definition);

// One metric of either collection, as the windows show it.
struct TSystemMetric {
  TQVDataObject* Object = nullptr;
  TSystemMetricKind Kind = TSystemMetricKind::Input;
  std::string Name;
  bool Enabled = true;
  bool Deleted = false;

  TQVScorecardMetricDefinition* MetricDefinition() const;
  TQVSchemaFieldDefinition* FieldDefinition() const;
};

// Nil for an object that is neither kind.
bool DescribeSystemMetric(TQVDataObject* object, TSystemMetric& metric);

// The picker's flat list: enabled, not deleted metrics of the kinds, by kind, then by name
// ignoring case (reversed as a whole when descending).
std::vector<TSystemMetric> SystemMetricList(TQVScorecardMetricDefinitions* metricDefinitions,
                                            TQVSchemaFieldDefinitions* fieldDefinitions, int kinds,
                                            bool descending = false);

// One group of the administration tree: its not deleted metrics (disabled ones too with
// showDisabled), enabled ones first, then by name ignoring case.
std::vector<TSystemMetric> SystemMetricGroup(TQVScorecardMetricDefinitions* metricDefinitions,
                                             TQVSchemaFieldDefinitions* fieldDefinitions, TSystemMetricKind kind,
                                             bool showDisabled);

// What the administration offers for the selection (nil: a group or nothing).
struct TMetricAdministrationCommands {
  bool New = false;
  bool NewInputMetric = false;
  bool NewCalculatedMetric = false;
  bool NewStatement = false;
  bool Edit = false;
  bool Delete = false;
  bool DeleteVisible = false;
  bool Disable = false;
  bool DisableVisible = false;
  bool Enable = false;
  bool EnableVisible = false;
};
TMetricAdministrationCommands MetricAdministrationCommands(bool mayAdminister, int kinds, bool allowDelete,
                                                           const TSystemMetric* selected);

// Raise the translated reason a metric may not go; statements are never checked.
void CheckMetricMayBeDeleted(const TSystemMetric& metric, TQVScorecardMetricDefinitions& metricDefinitions);
void CheckMetricMayBeDisabled(const TSystemMetric& metric, TQVScorecardMetricDefinitions& metricDefinitions);

// After a metric was saved as newName: rewrites the formulas that used oldName and, with a
// maximum, the weighted averages that scale by it. True when any formula changed, so that the
// metric definitions have to be sent too.
bool UpdateFormulasForMetric(TQVScorecardMetricDefinitions& metricDefinitions, std::string_view oldName,
                             std::string_view newName, bool hasMaximum, Extended maximum);

// The picker's answer for a selection: the metric's object, nil for a group; a disabled metric
// raises.
TQVDataObject* SelectableMetric(const TSystemMetric* selected);

// The calculated metrics placed on a scorecard, live ones only, captioned with their
// definition's name and sorted by it ignoring case.
struct TPlacedCalculatedMetric {
  TQVScorecardMetric* Metric = nullptr;
  std::string Caption;
};
std::vector<TPlacedCalculatedMetric> PlacedCalculatedMetrics(TQVScorecard& scorecard,
                                                            TQVScorecardMetricDefinitions* metricDefinitions);

// The metric view's formula document: "<formula/>", with one "metric" element per row of a
// weighted average (name, weight in percent, isautoweight, allowoptout). An unreadable stored
// weighted average raises the builder's message.
std::string MetricFormulaDocument(TQVDataObject* shown);
