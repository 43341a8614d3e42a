/*
 * Builds the preview post by copying the selected part of the layout as XML into a scratch
 * scorecard, so the working copy stays as it is. The post also carries the field definitions and
 * the visible numbers of the section and field. The removal checks raise EQVScorecardError when a
 * formula still needs the metric and return quietly otherwise. LiveCalculatedMetrics gives the
 * calculated check its pairs of metric and definition.
 */
#include "client/performance/UnitScorecardEditing.h"

#include <memory>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitPostHTMLForm.h"
#include "client/performance/UnitScorecardSectionOrganizer.h"
#include "client/schemas/UnitQVSchema.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* EditorNamespace = "TFormQVScorecardEditor";
constexpr const char* HiddenNumber = "---";

// A position of 3 gives "3"; zero or a negative position gives the dashes.
std::string PageNumber(TQVSchemaPage& page, TQVSchema& schema) {
  const int position = page.GetVisiblePosition(schema);
  return position > 0 ? IntToStr(position) : std::string(HiddenNumber);
}

// The section that holds the field (nullptr when the field is in none of the schema's).
TQVSchemaPage* PageOfField(TQVSchema& schema, TQVSchemaField& field) {
  TQVSchemaPageList& pages = schema.GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaFieldList& fields = pages.GetItem(p).GetFields();
    // Compares addresses, so the field must be the very object held in this schema; a copy with
    // the same ID is not found.
    for (int f = 0; f < fields.Count(); ++f)
      if (&fields.GetItem(f) == &field) return &pages.GetItem(p);
  }
  return nullptr;
}

}  // namespace

std::string ScorecardEditorCaptionText(TQVScorecard& scorecard) {
  if (scorecard.IsNew()) return scorecard.GetName().GetAsString();
  return Format("%s - %s", {scorecard.GetScorecardNumber().GetAsString(), scorecard.GetName().GetAsString()});
}

void FillScorecardPreviewPost(TPostHTMLForm& post, TQVScorecard& scorecard, TQVSchemaFieldDefinitions& definitions,
                              TQVDataObject* selection) {
  TQVSchema& schema = scorecard.GetSchema();
  // For the schema itself or nullptr both casts give nullptr, and the section then stays empty,
  // which stands for the whole layout.
  auto* page = dynamic_cast<TQVSchemaPage*>(selection);
  auto* field = dynamic_cast<TQVSchemaField*>(selection);
  TQVSchemaPage* fieldPage = field ? PageOfField(schema, *field) : nullptr;
  TQVSchemaPage* section = page ? page : fieldPage;
  // A hidden section hides its fields too, so selecting a visible field inside it still posts
  // empty data.
  const bool hidden = (section && !section->GetIsVisible().GetAsBoolean()) ||
                      (field && !field->GetIsVisible().GetAsBoolean());

  std::string data;
  if (!hidden) {
    auto scratch =
        TQVDataObjectFactory::CreateObjectFromXML<TQVScorecard>("<qn:scorecard xmlns:qn=\"quarnel-node-2.2\"/>", true);
    TQVSchema& scratchSchema = scratch->GetSchema();
    if (section == nullptr) {
      scratchSchema.SetXML(schema.GetXML());
    } else {
      TQVSchemaPageList& pages = scratchSchema.GetPages();
      TQVSchemaPage& copy = pages.GetItem(pages.Add(TQVSchemaPage::CreateNewChild(scratchSchema)));
      copy.SetXML(section->GetXML());
      if (field) {
        // SetXML brought in all fields of the section. Clearing them on the copy leaves room for
        // just the selected one, inside a section that keeps its other properties.
        copy.GetFields().Clear();
        TQVSchemaFieldList& fields = copy.GetFields();
        TQVSchemaField& one = fields.GetItem(fields.Add(TQVSchemaField::CreateNewChild(copy)));
        one.SetXML(field->GetXML());
      }
    }
    data = scratch->GetXML();
  }
  post.SetField("ScorecardData", data);
  post.SetField("SchemaFieldDefinitionData", definitions.GetXML());
  post.SetField("SchemaPageNumber", section ? PageNumber(*section, schema) : std::string());
  std::string fieldNumber;
  if (field) {
    const int sectionPosition = fieldPage ? fieldPage->GetVisiblePosition(schema) : -1;
    const int position = fieldPage ? field->GetVisiblePosition(*fieldPage) : -1;
    // Both positions must be positive: the third visible field of the second section gives "2.3",
    // and a field in no section gives the dashes. Without a selected field the text stays empty.
    fieldNumber = sectionPosition > 0 && position > 0 ? Format("%d.%d", {sectionPosition, position}) : HiddenNumber;
  }
  post.SetField("SchemaFieldNumber", fieldNumber);
}

std::string MissingInputMetricNames(TScorecardSectionOrganizer& organizer) {
  std::string names;
  for (int i = 0; i < organizer.GetMissingCount(); ++i) {
    if (!names.empty()) names += "\r\n";
    names += organizer.GetMissingDefinition(i).GetFieldName().GetAsString();
  }
  return names;
}

// A null definition passes, as there is no field name to look for.
void CheckInputMetricRemovable(TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions,
                               TQVSchemaFieldDefinition* definition) {
  if (definition && scorecard.GetMetrics().UsesVariable(definition->GetFieldName().GetAsString(), metricDefinitions))
    throw EQVScorecardError(Translate(EditorNamespace, SErrorMetricUsedInFormula));
}

void CheckCalculatedMetricRemovable(TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions,
                                    TQVScorecardMetric& metric) {
  TQVScorecardMetricDefinition* definition =
      metricDefinitions.FindByID(metric.GetScorecardMetricDefinitionID().GetAsString());
  // With an unknown definition there is no name that a formula could be checked for, so the
  // removal is allowed.
  if (!definition) return;
  const std::string name = definition->GetFieldName().GetAsString();
  // The metric itself is left out by address, so its own formula can't block its removal. Metrics
  // with an unknown definition are passed over.
  for (auto [other, otherDefinition] : LiveCalculatedMetrics(scorecard, metricDefinitions))
    if (other != &metric && otherDefinition && otherDefinition->UsesVariable(name))
      throw EQVScorecardError(Translate(EditorNamespace, SErrorCalculatedMetricUsedInFormula));
}

// The pointers belong to the scorecard and to the definitions, so use the result before either
// list changes.
std::vector<std::pair<TQVScorecardMetric*, TQVScorecardMetricDefinition*>> LiveCalculatedMetrics(
    TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions) {
  std::vector<std::pair<TQVScorecardMetric*, TQVScorecardMetricDefinition*>> metrics;
  TQVScorecardMetricList& list = scorecard.GetMetrics().GetItems();
  for (int i = 0; i < list.Count(); ++i) {
    TQVScorecardMetric& metric = list.GetItem(i);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    metrics.push_back({&metric, metricDefinitions.FindByID(metric.GetScorecardMetricDefinitionID().GetAsString())});
  }
  return metrics;
}

bool ScorecardHasNoSessions(TQVScorecard& scorecard) {
  TQVScorecardSessionList& sessions = scorecard.GetSessions().GetItems();
  for (int i = 0; i < sessions.Count(); ++i)
    if (!sessions.GetItem(i).GetIsDeleted().GetAsBoolean()) return false;
  return true;
}
