/*
 * Brings a scorecard's schema in line with the formulas of its calculated metrics. The constructor
 * gathers the inputs of the placed metrics and lists those not shown; Organize then works the list
 * down in three passes: unhide, place beside related inputs, collect the rest in a default
 * section. A pass strikes off what it settles, so the next one sees just the remainder. The list
 * is a snapshot taken at construction.
 */
#include "client/performance/UnitScorecardSectionOrganizer.h"

#include <algorithm>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/performance/UnitCalculatedMetricFormulaEvaluator.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

namespace {

template <class T>
bool Contains(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool Overlaps(const std::vector<TQVSchemaFieldDefinition*>& a, const std::vector<TQVSchemaFieldDefinition*>& b) {
  return std::any_of(a.begin(), a.end(), [&b](const TQVSchemaFieldDefinition* item) { return Contains(b, item); });
}

}  // namespace

TScorecardSectionOrganizer::TScorecardSectionOrganizer(TQVScorecard& scorecard,
                                                       TQVScorecardMetricDefinitions& metricDefinitions,
                                                       TQVSchemaFieldDefinitions& fieldDefinitions)
    : FScorecard(scorecard), FMetricDefinitions(metricDefinitions), FFieldDefinitions(fieldDefinitions) {
  TCalculatedMetricFormulaEvaluator evaluator(metricDefinitions, fieldDefinitions);
  const auto inputsOf = [&evaluator](TQVScorecardMetricDefinition& definition, bool recursive) {
    std::vector<TQVDataObject*> found;
    evaluator.CollectDependencies(definition, found, recursive);
    TInputs inputs;
    for (TQVDataObject* object : found)
      if (auto* input = dynamic_cast<TQVSchemaFieldDefinition*>(object)) inputs.push_back(input);
    return inputs;
  };
  TQVScorecardMetricList& metrics = scorecard.GetMetrics().GetItems();
  for (int i = 0; i < metrics.Count(); ++i) {
    TQVScorecardMetric& metric = metrics.GetItem(i);
    if (metric.GetIsDeleted().GetAsBoolean()) continue;
    // A placement without a known definition has no formula to read.
    TQVScorecardMetricDefinition* definition =
        metricDefinitions.FindByID(metric.GetScorecardMetricDefinitionID().GetAsString());
    if (!definition) continue;
    FEntries.push_back({&metric, definition, inputsOf(*definition, false), inputsOf(*definition, true)});
  }

  // Two metrics may need the same input; the IsMissing test enters it once, in order of first use.
  for (const TScorecardSectionOrganizerCalculatedMetric& entry : FEntries)
    for (TQVSchemaFieldDefinition* input : entry.AllInputs)
      if (!IsMissing(input)) FMissing.push_back(input);
  // Every needed input starts as missing and is struck off when a shown field on a shown page
  // carries it. A null from FindByID erases nothing, as the list holds no nulls.
  TQVSchemaPageList& pages = scorecard.GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (!page.IsShown()) continue;
    TQVSchemaFieldList& fields = page.GetFields();
    for (int f = 0; f < fields.Count(); ++f)
      if (fields.GetItem(f).IsShown())
        RemoveMissing(fieldDefinitions.FindByID(fields.GetItem(f).GetSchemaFieldDefinitionID().GetAsString()));
  }
}

TScorecardSectionOrganizer::~TScorecardSectionOrganizer() = default;

bool TScorecardSectionOrganizer::IsMissing(TQVSchemaFieldDefinition* definition) const {
  return Contains(FMissing, definition);
}

void TScorecardSectionOrganizer::RemoveMissing(TQVSchemaFieldDefinition* definition) {
  std::erase(FMissing, definition);
}

// Searches hidden sections too, since just deletion rules one out; that is how Organize finds the
// inputs to unhide.
TQVSchemaPage* TScorecardSectionOrganizer::SectionOf(TQVSchemaFieldDefinition& definition) {
  TQVSchemaPageList& pages = FScorecard.GetSchema().GetPages();
  for (int p = 0; p < pages.Count(); ++p) {
    TQVSchemaPage& page = pages.GetItem(p);
    if (!page.GetIsDeleted().GetAsBoolean() && page.FindFieldByDefinition(definition)) return &page;
  }
  return nullptr;
}

TQVSchemaPage& TScorecardSectionOrganizer::NewSection(const std::string& name) {
  TQVSchema& schema = FScorecard.GetSchema();
  TQVSchemaPageList& pages = schema.GetPages();
  // Deleted sections do not count: live orders 2 and 5 beside a deleted 9 give 6, and a schema
  // without live sections gives 1.
  int sortOrder = 0;
  for (int p = 0; p < pages.Count(); ++p)
    if (!pages.GetItem(p).GetIsDeleted().GetAsBoolean())
      sortOrder = std::max(sortOrder, static_cast<int>(pages.GetItem(p).GetSortOrder().GetAsInteger()));
  TQVSchemaPage& page = pages.GetItem(pages.Add(TQVSchemaPage::CreateNewChild(schema)));
  page.GetSchemaID().SetAsString(schema.GetSchemaID().GetAsString());
  page.GetSortOrder().SetAsInteger(std::max(sortOrder + 1, 1));
  page.GetName().SetAsString(name);
  return page;
}

void TScorecardSectionOrganizer::PlaceMissing(TQVSchemaPage& section, const TInputs& inputs) {
  TQVSchemaFieldList& fields = section.GetFields();
  for (TQVSchemaFieldDefinition* definition : inputs) {
    if (!IsMissing(definition)) continue;
    // The last row is worked out afresh for each definition because the field just added counts
    // too: with rows 1 and 3 taken, two new fields get 4 and 5.
    int row = 0;
    for (int f = 0; f < fields.Count(); ++f)
      row = std::max(row, static_cast<int>(fields.GetItem(f).GetRowNumber().GetAsInteger()));
    TQVSchemaField& field = fields.GetItem(fields.Add(TQVSchemaField::CreateNewChild(section)));
    field.GetSchemaPageID().SetAsString(section.GetSchemaPageID().GetText());
    field.GetSchemaFieldDefinitionID().SetAsString(definition->GetSchemaFieldDefinitionID().GetAsString());
    field.GetRowNumber().SetAsInteger(std::max(row + 1, 1));
    field.GetAllowComment().SetAsBoolean(definition->GetAllowComment().GetAsBoolean());
    field.GetIsRequired().SetAsBoolean(definition->GetIsRequiredForSchemaType().GetAsBoolean());
    field.GetIsDeleted().SetAsBoolean(false);
    // Struck off at once, so a later metric sharing this input does not place it again.
    RemoveMissing(definition);
  }
}

// Uses the one section that already holds some of the inputs. With A on section 1 and B missing, B
// joins section 1; if the metric also needs C from section 2, nothing is placed and B stays
// missing for a later step. When no input has a section, a new one takes the metric's display
// name.
void TScorecardSectionOrganizer::Place(TScorecardSectionOrganizerCalculatedMetric& entry, const TInputs& inputs) {
  TQVSchemaPage* common = nullptr;
  for (TQVSchemaFieldDefinition* definition : inputs) {
    TQVSchemaPage* section = SectionOf(*definition);
    if (!section) continue;
    if (common && common != section) return;  // spread over two sections: ambiguous
    common = section;
  }
  if (std::none_of(inputs.begin(), inputs.end(), [this](TQVSchemaFieldDefinition* d) { return IsMissing(d); })) return;
  PlaceMissing(common ? *common : NewSection(entry.Definition->GetDisplayName().GetAsString()), inputs);
}

bool TScorecardSectionOrganizer::SharedWithOthers(const TScorecardSectionOrganizerCalculatedMetric& entry,
                                                  bool direct) const {
  // Direct inputs are compared with direct inputs alone. If X reads a, and Y reads X and b, their
  // full sets share a, but their direct sets, a and b, do not overlap.
  for (const TScorecardSectionOrganizerCalculatedMetric& other : FEntries) {
    if (&other == &entry) continue;
    if (direct ? Overlaps(entry.DirectInputs, other.DirectInputs) : Overlaps(entry.AllInputs, other.AllInputs)) return true;
  }
  return false;
}

void TScorecardSectionOrganizer::Organize() {
  if (FMissing.empty()) return;
  // Walks backwards, so erasing does not move the entries still to visit. std::next(it).base() is
  // the forward iterator to the current entry: in A, B, C, erasing C returns the end, and the
  // reverse iterator made from that reads B next.
  for (auto it = FMissing.rbegin(); it != FMissing.rend();) {
    TQVSchemaFieldDefinition* definition = *it;
    TQVSchemaPage* section = SectionOf(*definition);
    TQVSchemaField* field = section ? section->FindFieldByDefinition(*definition) : nullptr;
    if (!field) {
      ++it;
      continue;
    }
    section->GetIsVisible().SetAsBoolean(true);
    field->GetIsVisible().SetAsBoolean(true);
    it = decltype(it)(FMissing.erase(std::next(it).base()));
  }

  // The full input set is tried first, then the direct inputs if another metric shares part of the
  // full set. A metric that shares both, or has no direct inputs, is passed over.
  for (TScorecardSectionOrganizerCalculatedMetric& entry : FEntries) {
    if (entry.AllInputs.empty()) continue;
    if (!SharedWithOthers(entry, false))
      Place(entry, entry.AllInputs);
    else if (!entry.DirectInputs.empty() && !SharedWithOthers(entry, true))
      Place(entry, entry.DirectInputs);
  }

  if (FMissing.empty()) return;
  const std::string other = Translate("TScorecardSectionOrganizer", SDefaultSectionName);
  TQVSchemaPage* section = nullptr;
  TQVSchemaPageList& pages = FScorecard.GetSchema().GetPages();
  for (int p = 0; p < pages.Count() && !section; ++p)
    if (pages.GetItem(p).GetName().GetAsString() == other && !pages.GetItem(p).GetIsDeleted().GetAsBoolean())
      section = &pages.GetItem(p);
  // The copy is needed because PlaceMissing erases from FMissing while it loops over its inputs.
  // Everything in the copy is still missing, so FMissing ends empty.
  const TInputs rest = FMissing;
  PlaceMissing(section ? *section : NewSection(other), rest);
}
