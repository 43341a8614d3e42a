#pragma once
// "Calculated Metric Properties": one calculated metric as a weighted average (a table of
// metrics with weights) or a custom formula checked while typing and tried on test values.

#include <memory>

#include "client/performance/UnitCalculatedMetricEditing.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class TButton;
class TFloatSpinEdit;

class TFormQVScorecardCalculatedMetricProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardCalculatedMetricProperties(QWidget* owner = nullptr);
  ~TFormQVScorecardCalculatedMetricProperties() override;

  // Edits a copy (a new definition with minimum 0 without one); true after OK.
  bool Execute(TQVScorecardMetricDefinition* definition, TQVScorecardMetricDefinitions* metricDefinitions,
               TQVSchemaFieldDefinitions* fieldDefinitions);
  // What Execute does before the dialog shows.
  void Load(TQVScorecardMetricDefinition* definition, TQVScorecardMetricDefinitions* metricDefinitions,
            TQVSchemaFieldDefinitions* fieldDefinitions);
  TQVScorecardMetricDefinition& GetDefinition() { return FEditor->Definition(); }
  TCalculatedMetricEditor& Editor() { return *FEditor; }
  // The controls into the copy and its checks; false with the message shown.
  bool StoreAndValidate();

  void SetFormulaTypeByUser(int formulaType);
  void InsertMetric();
  void RemoveMetric();
  void AutoWeight();
  void ResetChanges();
  void EditRules();
  void FillWeightGrid();
  void CheckCustomFormula();
  void RefreshTestValues();
  void ComputeTestValue();
  void UpdateActions();

  QLineEdit* EditName = nullptr;
  QLineEdit* EditPrompt = nullptr;
  QRadioButton* RadioWeightedAverage = nullptr;
  QRadioButton* RadioCustomFormula = nullptr;
  TFloatSpinEdit* EditMinValue = nullptr;
  TFloatSpinEdit* EditMaxValue = nullptr;
  QToolBar* Toolbar = nullptr;
  QAction* ActionInsertMetric = nullptr;
  QAction* ActionRemoveMetric = nullptr;
  QAction* ActionAutoWeight = nullptr;
  QAction* ActionReset = nullptr;
  QAction* ActionRules = nullptr;
  QTabWidget* PageControl = nullptr;
  QTableWidget* GridWeightedAverage = nullptr;
  QPlainTextEdit* MemoCustomFormula = nullptr;
  QLabel* LabelFormulaError = nullptr;
  QTableWidget* GridCustomFormulaTestValues = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  void Run(void (TFormQVScorecardCalculatedMetricProperties::*command)());
  void LoadControls();
  void ShowFormulaType();
  void WeightCellChanged(int row, int column);
  std::unique_ptr<TCalculatedMetricEditor> FEditor;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  int FUpdating = 0;
};
