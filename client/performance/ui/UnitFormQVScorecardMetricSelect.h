#pragma once
// "Metric Selection": a modal picker over the subdomain's enabled metrics, used to add metrics to
// a calculated metric's formula.

#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TButton;
class TFrameQVSystemMetricListView;
class TQVDataObject;
class TQVScorecardMetricDefinitions;
class TQVSchemaFieldDefinitions;

class TFormQVScorecardMetricSelect : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardMetricSelect(QWidget* owner = nullptr);

  // kinds: bits of mkInputMetrics, mkCalculatedMetrics, mkStatements. True after OK.
  bool Execute(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions,
               bool multiSelect, int kinds);
  // What Execute does before the dialog shows.
  void Load(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions,
            bool multiSelect, int kinds);
  // Metric definitions and input-metric definitions mixed, owned by their collections.
  const std::vector<TQVDataObject*>& GetSelected() const;

  TFrameQVSystemMetricListView* FrameListView = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

private:
  void UpdateOK();
  void FrameListViewDblClick();
};
