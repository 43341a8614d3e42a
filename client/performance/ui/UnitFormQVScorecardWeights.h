#pragma once
// "Evaluator Weightings": the evaluator weights of a private copy of a scorecard in two grids,
// per input metric and per subject, check boxes in the simple mode and numbers in the advanced
// one. The caller takes the copy after OK.

#include <memory>
#include <string>

#include "client/performance/UnitScorecardWeights.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QToolBar;

class TFormQVScorecardWeights : public TQuarnelForm {
  Q_OBJECT
public:
  // roles: the scorecard module's roles of the viewed subdomain.
  TFormQVScorecardWeights(QWidget* owner, TQVPermissionRoles& roles);
  ~TFormQVScorecardWeights() override;

  bool Execute(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* fieldDefinitions);
  // What Execute does before the window shows.
  void Load(TQVScorecard* scorecard, TQVSchemaFieldDefinitions* fieldDefinitions);
  TQVScorecard& GetScorecard() { return FModel->Scorecard(); }
  TScorecardWeightsModel& Model() { return *FModel; }

  // index 0 input metrics, 1 subjects.
  void ToggleAdvanced(int index);
  void Reset(int index);
  void SetColumnChecked(int index, int column, bool checked);
  // Fills the grid's widget from its helper.
  void FillGrid(int index);

  QTabWidget* PageControl;
  QTableWidget* GridInputMetrics;
  QTableWidget* GridSubjects;
  QAction* ActionResetInputMetrics;
  QAction* ActionResetSubjects;
  QAction* ActionAdvancedModeInputMetrics;
  QAction* ActionAdvancedModeSubjects;
  QAction* ActionCheckAll;
  QAction* ActionUncheckAll;
  QDoubleSpinBox* EditDefaultFieldWeight;
  QDoubleSpinBox* EditDefaultSubjectWeight;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  QTableWidget* Grid(int index) const { return index == 0 ? GridInputMetrics : GridSubjects; }
  void SetMode(int index, bool advanced);
  void CellChanged(int index, int row, int column);
  void EndEdits();

  TQVPermissionRoles* FRoles;
  std::unique_ptr<TScorecardWeightsModel> FModel;
  QLabel* FDefaultLabels[2] = {nullptr, nullptr};
  QAction* FDefaultEditActions[2] = {nullptr, nullptr};
  QAction* FDefaultLabelActions[2] = {nullptr, nullptr};
  QMenu* FColumnPopup = nullptr;
  int FPopupColumn = -1;
  bool FLoading = false;
};
