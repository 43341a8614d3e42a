#pragma once
// The survey editor's score ranges of a numeric question or cell: the list of ranges with its
// Add, Edit and Delete commands and the line graph of score against answer.

#include <functional>
#include <vector>

#include <QWidget>

#include "client/questionnaires/UnitQuestionnaireEditorScores.h"

class QAction;
class QChart;
class QChartView;
class QLineSeries;
class QTreeWidget;
class QTreeWidgetItem;

class TFrameQuestionnaireNumericScores : public QWidget {
  Q_OBJECT
public:
  TFrameQuestionnaireNumericScores(QWidget* parent, TQuestionnaireEditorModel& model);
  // Rebuilds the list and the graph from the current item.
  void RefreshNumericScores();
  void UpdateActions();
  // Add (no row) or edit through the range dialog.
  void EditScoreRange(const TNumericScoreRow* row);
  void ActionDeleteNumericScoreExecute();
  const TNumericScoreRow* SelectedRow() const;
  const std::vector<TNumericScoreRow>& Rows() const { return FRows; }
  std::function<void()> OnChanged;

  QTreeWidget* ListViewNumericScores;
  QChartView* GraphNumericScores;
  QLineSeries* SeriesNumericScores;
  QAction* ActionAddNumericScore;
  QAction* ActionEditNumericScore;
  QAction* ActionDeleteNumericScore;

private:
  TQuestionnaireEditorModel& FModel;
  std::vector<TNumericScoreRow> FRows;
};
