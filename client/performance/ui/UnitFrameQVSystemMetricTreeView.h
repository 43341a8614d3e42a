#pragma once
// The subdomain's metric catalogue as a tree: the groups Calculated Metrics, Input Metrics and
// Statements, each with its metrics, enabled ones first; disabled ones (when shown) in grey
// italics.

#include <functional>
#include <optional>
#include <vector>

#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QTreeWidget;
class QTreeWidgetItem;

class TFrameQVSystemMetricTreeView : public TQuarnelFrame {
  Q_OBJECT
public:
  explicit TFrameQVSystemMetricTreeView(QWidget* parent = nullptr);

  // Clears and adds the groups of Kinds (calculated, input, statements), expanded, and selects
  // the first one.
  void Load(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  // The selected metric, or false for a group or nothing.
  bool SelectedMetric(TSystemMetric& metric) const;
  // The group of the selected node (itself or its parent).
  std::optional<TSystemMetricKind> SelectedGroup() const;
  bool IsGroupSelected() const;
  // Reloads one group's children (when the group is shown), expanded.
  void ReloadGroup(TSystemMetricKind kind);
  // Every group's children again in order; the selection stays on its object.
  void Sort();
  void SelectObject(TQVDataObject* object);
  void SelectGroup(TSystemMetricKind kind);
  QTreeWidgetItem* GroupNode(TSystemMetricKind kind) const;
  // The captions of a group's children, in tree order.
  std::vector<std::string> GroupCaptions(TSystemMetricKind kind) const;

  int Kinds() const { return FKinds; }
  void SetKinds(int kinds) { FKinds = kinds; }
  bool ShowDisabled() const { return FShowDisabled; }
  void SetShowDisabled(bool value) { FShowDisabled = value; }

  QTreeWidget* TreeView = nullptr;
  std::function<void(TFrameQVSystemMetricTreeView*)> OnSelectionChange;
  std::function<void(TFrameQVSystemMetricTreeView*)> OnDblClick;

private:
  void FillGroup(QTreeWidgetItem* group, TSystemMetricKind kind);
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  int FKinds = mkAllMetrics;
  bool FShowDisabled = false;
  bool FLoading = false;
};
