#pragma once
// The calculated metrics placed on one scorecard, as a flat tree sorted by the definitions' names;
// the scorecard editor lists them, follows the selection and removes a placed metric.

#include <functional>
#include <vector>

#include "platform/ui/UnitQuarnelFrame.h"

class QTreeWidget;
class QTreeWidgetItem;
class TQVScorecard;
class TQVScorecardMetric;
class TQVScorecardMetricDefinitions;

class TFrameQVScorecardCalculatedMetricTreeView : public TQuarnelFrame {
  Q_OBJECT
public:
  explicit TFrameQVScorecardCalculatedMetricTreeView(QWidget* parent = nullptr);

  // Both borrowed; refreshes.
  void Show(TQVScorecard* scorecard, TQVScorecardMetricDefinitions* metricDefinitions);
  // Rebuilds the tree from the scorecard's live metrics, then raises the selection event once.
  void Refresh();
  // The placed metric of the selected node, or nullptr.
  TQVScorecardMetric* SelectedMetric() const;
  // Flags the placed metric deleted and refreshes.
  void DeleteMetric(TQVScorecardMetric* metric);
  void Select(TQVScorecardMetric* metric);
  // The captions in tree order.
  std::vector<std::string> Captions() const;

  QTreeWidget* TreeView = nullptr;
  // (frame, selected metric or nullptr)
  std::function<void(TFrameQVScorecardCalculatedMetricTreeView*, TQVScorecardMetric*)> OnSelectionChange;

private:
  void TreeViewChange();
  TQVScorecard* FScorecard = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  bool FUpdating = false;
};
