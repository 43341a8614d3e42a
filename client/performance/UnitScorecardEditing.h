#pragma once
// What the scorecard editor decides without widgets: the fields of the preview post for the
// selected part of the layout, the list of input metrics the calculated metrics still need, and
// the refusals of removing metrics that formulas use.

#include <string>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

class TPostHTMLForm;
class TScorecardSectionOrganizer;

inline constexpr const char* SCaptionScorecardEditor = "_CCaptionForm|Scorecard Editor: %s";
inline constexpr const char* SErrorCannotSaveReadOnly =
    "_CErrorCannotSaveReadOnly|You cannot save this scorecard because the editor is in a read-only state.";
inline constexpr const char* SPromptAddInputMetrics =
    "_CPromptAddInputMetrics|The following metrics will be automatically added or enabled because they are required by "
    "calculated metrics:\r\n\r\n%s\r\n";
inline constexpr const char* SErrorCannotSaveWithoutAllRequiredInputMetrics =
    "_CErrorCannotSaveWithoutAllRequiredInputMetrics|All required input metrics must be added to this scorecard before "
    "saving.";
inline constexpr const char* SPromptDeleteSection =
    "_CPromptDeleteSection|Are you sure you want to remove the entire section and all of its contents?";
inline constexpr const char* SPromptDeleteScorecardMetric =
    "_CPromptDeleteMetric|Are you sure you want to remove the currently selected metric?";
inline constexpr const char* SErrorMetricUsedInFormula =
    "_CErrorMetricUsedInFormula|This metric cannot be removed because it is used within one or more calculated metrics "
    "in this scorecard.";
inline constexpr const char* SPromptRemoveCalculatedMetric =
    "_CPromptRemoveCalculatedMetric|Are you sure you would like to remove this calculated metric from the scorecard?";
inline constexpr const char* SErrorCalculatedMetricUsedInFormula =
    "_CErrorCalculatedMetricUsedInFormula|This metric cannot be deleted because it is used within one or more other "
    "calculated metrics.";
inline constexpr const char* SPromptAddSessionBeforeExit =
    "_CPromptAddSessionBeforeExit|Evaluators cannot score subjects without a scheduled scorecard session. There are "
    "currently no sessions for this scorecard. Do you want to create sessions at this time? ";
inline constexpr const char* SPromptSaveChangesBeforeExit =
    "_CPromptSaveChangesBeforeExit|Would you like to save your changes?";
inline constexpr const char* SErrorInvalidObjectToDelete = "Invalid object to delete";

// The text of the caption: the name of a new scorecard, else "number - name".
std::string ScorecardEditorCaptionText(TQVScorecard& scorecard);

// The preview post for the selection: the schema (root), a section or a field of the working
// copy's schema (nullptr: the root).
void FillScorecardPreviewPost(TPostHTMLForm& post, TQVScorecard& scorecard, TQVSchemaFieldDefinitions& definitions,
                              TQVDataObject* selection);

// The missing inputs' field names, one per line, for the question before organising.
std::string MissingInputMetricNames(TScorecardSectionOrganizer& organizer);

// Raises the refusal when a live calculated metric of the scorecard uses the input metric.
void CheckInputMetricRemovable(TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions,
                               TQVSchemaFieldDefinition* definition);
// Raises the refusal when another live calculated metric uses the metric's definition.
void CheckCalculatedMetricRemovable(TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions,
                                    TQVScorecardMetric& metric);
// The scorecard's live calculated metrics with their definitions (nullptr when unknown).
std::vector<std::pair<TQVScorecardMetric*, TQVScorecardMetricDefinition*>> LiveCalculatedMetrics(
    TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions);
// True when the scorecard has no session that is not deleted.
bool ScorecardHasNoSessions(TQVScorecard& scorecard);
