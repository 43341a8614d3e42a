#pragma once
// "Survey Evaluator Weighting": the evaluators' percentages of each section's weight over
// TQuestionnaireEvaluatorWeightingModel, in a grid of sections by evaluators with a total column.

#include <memory>
#include <string>

#include "client/questionnaires/UnitQuestionnaireEvaluatorWeighting.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QTableWidget;
class QToolBar;
class TButton;
class TQuarnelServer;

class TFormQuestionnaireEvaluatorWeighting : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireEvaluatorWeighting(QWidget* owner = nullptr, TQuarnelServer* server = nullptr);
  ~TFormQuestionnaireEvaluatorWeighting() override;

  // Shows the dialog modally; true when it closed with Finish (or saving on close).
  bool Execute(const std::string& questionnaireXml, const std::string& attendeesXml);
  // What Execute does before the window shows; raises without a usable section.
  void Load(const std::string& questionnaireXml, const std::string& attendeesXml);
  std::string GetQuestionnaireXml() const { return FModel->GetQuestionnaireXml(); }

  TQuestionnaireEvaluatorWeightingModel& Model() { return *FModel; }
  // The grid again from the model.
  void FillGrid();
  // The row's automatic cells and total, and Finish.
  void RefreshRow(int row);
  // Stores the cell's text (a conversion error is shown and the text reverted).
  void StoreCell(int row, int column);
  // What the in-place editor holds, stored as the user types.
  void StoreTyped(int row, int column, const std::string& text);
  void AutoWeightExecute();

  QTableWidget* StringGrid;
  QToolBar* ToolBar;
  QAction* ActionAutoWeight;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

  // Closing without Finish after a change asks whether to keep it.
  void FormCloseQuery(bool& canClose) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void PaintCell(int row, int column);

  std::unique_ptr<TQuestionnaireEvaluatorWeightingModel> FModel;
  bool FFilling = false;
};
