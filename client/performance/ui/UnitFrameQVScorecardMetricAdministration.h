#pragma once
// The subdomain's metric administration: the metric tree beside the selected metric or group in
// the metric view, with the commands that create, edit, disable, enable and delete input metrics,
// calculated metrics and statements. Every change goes to the service at once; a rename or a new
// maximum rewrites the formulas that use the metric and sends them too.

#include <functional>
#include <memory>

#include "client/performance/UnitScorecardMetricCatalogue.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QAction;
class QMenu;
class QToolBar;
class TFrameQVScorecardMetricWebBrowser;
class TFrameQVSystemMetricTreeView;

class TFrameQVScorecardMetricAdministration : public TQuarnelFrame {
  Q_OBJECT
public:
  explicit TFrameQVScorecardMetricAdministration(QWidget* parent = nullptr);
  ~TFrameQVScorecardMetricAdministration() override;

  // Takes both collections (nil: the frame makes and requests its own) and refreshes.
  void Load(TQVScorecardMetricDefinitions* metricDefinitions, TQVSchemaFieldDefinitions* fieldDefinitions);
  // The tree, the selection in the metric view, the commands.
  void Refresh();
  bool SelectedMetric(TSystemMetric& metric) const;
  bool IsGroupSelected() const;
  TQVScorecardMetricDefinitions* MetricDefinitions() const { return FMetricDefinitions; }
  TQVSchemaFieldDefinitions* FieldDefinitions() const { return FFieldDefinitions; }

  bool ShowDisabled() const;
  void SetShowDisabled(bool value);
  int Kinds() const;
  void SetKinds(int kinds);
  bool AllowDelete() const { return FAllowDelete; }
  void SetAllowDelete(bool value);

  void NewInputMetric();
  void NewCalculatedMetric();
  void NewStatement();
  void EditSelected();
  void DisableSelected();
  void EnableSelected();
  void DeleteSelected();
  void UpdateCommands();

  QToolBar* Toolbar = nullptr;
  QMenu* MenuNew = nullptr;
  QAction* ActionNew = nullptr;
  QAction* ActionNewInputMetric = nullptr;
  QAction* ActionNewCalculatedMetric = nullptr;
  QAction* ActionNewStatement = nullptr;
  QAction* ActionEdit = nullptr;
  QAction* ActionDisable = nullptr;
  QAction* ActionEnable = nullptr;
  QAction* ActionDelete = nullptr;
  QAction* ActionHelp = nullptr;
  TFrameQVSystemMetricTreeView* FrameTreeView = nullptr;
  TFrameQVScorecardMetricWebBrowser* FrameBrowser = nullptr;

  // Selection changed (after the frame's own handling), double-click in the tree, and after the
  // Disable command (also when its question was cancelled).
  std::function<void(TFrameQVScorecardMetricAdministration*)> OnChange;
  std::function<void(TFrameQVScorecardMetricAdministration*)> OnDblClick;
  std::function<void(TFrameQVScorecardMetricAdministration*)> OnAfterDisable;
  // Replaces the frame's help topic when set.
  std::function<void()> OnHelp;

private:
  void Run(void (TFrameQVScorecardMetricAdministration::*command)());
  void TreeSelectionChange();
  void ShowSelected();
  void EditInputMetric(TQVSchemaFieldDefinition* definition);
  void EditStatement(TQVSchemaFieldDefinition* definition);
  // The dialog's copy into definition, or into a new one from create that joins the list, and on to
  // the service; the one stored.
  TQVSchemaFieldDefinition* SaveFieldDefinition(TQVSchemaFieldDefinition* definition,
                                                const TQVSchemaFieldDefinition& edited,
                                                const std::function<std::unique_ptr<TQVSchemaFieldDefinition>()>& create);
  void EditCalculatedMetric(TQVScorecardMetricDefinition* definition);
  // After a metric was saved: formulas that used its old name or scale by its maximum.
  void UpdateDependentFormulas(const std::string& oldName, const std::string& newName, bool hasMaximum,
                               Extended maximum);
  void AfterChange(TQVDataObject* select);
  bool MayAdminister() const;

  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  std::unique_ptr<TQVScorecardMetricDefinitions> FOwnedMetricDefinitions;
  std::unique_ptr<TQVSchemaFieldDefinitions> FOwnedFieldDefinitions;
  bool FAllowDelete = true;
};
