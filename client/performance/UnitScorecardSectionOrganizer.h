#pragma once
// Run when a scorecard is saved: every input metric a placed calculated metric needs, directly or
// through other calculated metrics, must be a visible field on a visible section. Hidden inputs
// are shown again, the rest are placed on a section per calculated metric where that is
// unambiguous, and what remains goes to the "Other" section.

#include <memory>
#include <string>
#include <vector>

class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;
class TQVSchemaPage;
class TQVScorecard;
class TQVScorecardMetric;
class TQVScorecardMetricDefinition;
class TQVScorecardMetricDefinitions;

inline constexpr const char* SDefaultSectionName = "_CDefaultSectionName|Other";

struct TScorecardSectionOrganizerCalculatedMetric {
  TQVScorecardMetric* Metric = nullptr;
  TQVScorecardMetricDefinition* Definition = nullptr;
  std::vector<TQVSchemaFieldDefinition*> DirectInputs;
  std::vector<TQVSchemaFieldDefinition*> AllInputs;
};

class TScorecardSectionOrganizer {
public:
  TScorecardSectionOrganizer(TQVScorecard& scorecard, TQVScorecardMetricDefinitions& metricDefinitions,
                             TQVSchemaFieldDefinitions& fieldDefinitions);
  ~TScorecardSectionOrganizer();

  int GetMissingCount() const { return static_cast<int>(FMissing.size()); }
  TQVSchemaFieldDefinition& GetMissingDefinition(int index) const { return *FMissing.at(static_cast<size_t>(index)); }
  // Changes the scorecard's schema so that nothing is missing.
  void Organize();

private:
  using TInputs = std::vector<TQVSchemaFieldDefinition*>;

  bool IsMissing(TQVSchemaFieldDefinition* definition) const;
  void RemoveMissing(TQVSchemaFieldDefinition* definition);
  // The first live section with a live field of the definition.
  TQVSchemaPage* SectionOf(TQVSchemaFieldDefinition& definition);
  TQVSchemaPage& NewSection(const std::string& name);
  void PlaceMissing(TQVSchemaPage& section, const TInputs& inputs);
  void Place(TScorecardSectionOrganizerCalculatedMetric& entry, const TInputs& inputs);
  bool SharedWithOthers(const TScorecardSectionOrganizerCalculatedMetric& entry, bool direct) const;

  TQVScorecard& FScorecard;
  TQVScorecardMetricDefinitions& FMetricDefinitions;
  TQVSchemaFieldDefinitions& FFieldDefinitions;
  std::vector<TScorecardSectionOrganizerCalculatedMetric> FEntries;
  TInputs FMissing;
};
