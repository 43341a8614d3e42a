#pragma once
// "Metric Administration": the metric administration frame in a modal window, disabled metrics
// listed; and "Metric Select", the same frame as the scorecard editor's metric picker.

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TButton;
class TFrameQVScorecardMetricAdministration;
class TQVDataObject;
class TQVScorecardMetricDefinitions;
class TQVSchemaFieldDefinitions;

class TFormQVScorecardMetricAdministration : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardMetricAdministration(QWidget* owner = nullptr);

  // Shows disabled metrics and loads the frame with both collections (nil: the frame requests
  // its own); shown modally.
  void Execute(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  void Load(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);

  TFrameQVScorecardMetricAdministration* FrameMetricAdministration = nullptr;
  TButton* ButtonClose = nullptr;
};

class TFormQVScorecardMetricAdministrationSelect : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardMetricAdministrationSelect(QWidget* owner = nullptr);

  // Bits of mkInputMetrics, mkCalculatedMetrics, mkStatements.
  void SetKinds(int kinds);
  void SetAllowDelete(bool value);
  // Hides disabled metrics and loads the frame; true when closed with OK.
  bool Execute(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  void Load(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  // A TQVSchemaFieldDefinition (input metric or statement) or a TQVScorecardMetricDefinition;
  // nullptr for a group; a disabled metric raises.
  TQVDataObject* GetSelectedMetric() const;
  void UpdateOK();

  TFrameQVScorecardMetricAdministration* FrameMetricAdministration = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

private:
  void FrameDblClick();
};
