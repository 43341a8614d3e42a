#pragma once
// The subdomain's enabled metrics as a flat two-column list (name, type), sorted by kind and
// name, where a user picks metrics for a formula.

#include <functional>
#include <vector>

#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QTreeWidget;

class TFrameQVSystemMetricListView : public TQuarnelFrame {
  Q_OBJECT
public:
  explicit TFrameQVSystemMetricListView(QWidget* parent = nullptr);

  // Both owned by the host.
  void Load(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Which kinds the next Load shows (bits of mkInputMetrics, mkCalculatedMetrics, mkStatements).
  void SetKinds(int kinds) { FKinds = kinds; }
  int Kinds() const { return FKinds; }
  void SetMultiSelect(bool value);
  // The data objects of the selected rows, in list order.
  const std::vector<TQVDataObject*>& Selected() const { return FSelected; }
  // The rows as "name|type" texts, for the host and its checks.
  std::vector<std::string> RowTexts() const;

  QTreeWidget* ListView = nullptr;
  std::function<void(TFrameQVSystemMetricListView*)> OnSelectionChange;
  std::function<void(TFrameQVSystemMetricListView*)> OnDblClick;

private:
  void RebuildSelection();
  std::vector<TSystemMetric> FRows;
  std::vector<TQVDataObject*> FSelected;
  int FKinds = mkAllMetrics;
};
