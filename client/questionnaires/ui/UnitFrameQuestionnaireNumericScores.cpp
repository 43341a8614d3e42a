/*
 * Shows the score ranges of the current question as a list and a line graph, and lets the user
 * add, edit and delete them. The question data stays in FModel; FRows is a copy of the rows on
 * show, and list items point into it by index. A command changes the model, calls
 * RefreshNumericScores to rebuild rows, list and graph, and then raises OnChanged for the owner.
 * Row pointers therefore hold only until the next refresh.
 */
#include "client/questionnaires/ui/UnitFrameQuestionnaireNumericScores.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QToolBar>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireScoreRange.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
// Item data role that holds the item's index in FRows, kept in column 0.
constexpr int ScoresRowRole = Qt::UserRole + 1;
}

TFrameQuestionnaireNumericScores::TFrameQuestionnaireNumericScores(QWidget* parent, TQuestionnaireEditorModel& model)
    : QWidget(parent), FModel(model) {
  setObjectName("PanelNumericScores");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout();
  auto* toolBar = new QToolBar(this);
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto action = [this, toolBar](const char* name, const char* caption) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    toolBar->addAction(a);
    return a;
  };
  ActionAddNumericScore = action("ActionAddNumericScore", "Add");
  ActionEditNumericScore = action("ActionEditNumericScore", "Edit");
  ActionDeleteNumericScore = action("ActionDeleteNumericScore", "Delete");
  left->addWidget(toolBar);
  ListViewNumericScores = new QTreeWidget(this);
  ListViewNumericScores->setObjectName("ListViewNumericScores");
  ListViewNumericScores->setColumnCount(2);
  ListViewNumericScores->setHeaderLabels({"Answer", "Score"});
  ListViewNumericScores->setColumnWidth(0, 120);
  ListViewNumericScores->setColumnWidth(1, 60);
  ListViewNumericScores->setRootIsDecorated(false);
  ListViewNumericScores->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewNumericScores->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewNumericScores->setMinimumWidth(220);
  left->addWidget(ListViewNumericScores);
  layout->addLayout(left);

  // The chart takes ownership of the series when it is added. Series and axes must both be in the
  // chart before attachAxis links them.
  SeriesNumericScores = new QLineSeries();
  SeriesNumericScores->setColor(Qt::red);
  auto* chart = new QChart();
  chart->addSeries(SeriesNumericScores);
  chart->legend()->hide();
  auto* x = new QValueAxis(chart);
  auto* y = new QValueAxis(chart);
  x->setTitleText("Answer");
  y->setTitleText("Score");
  // The order matters: RefreshNumericScores takes axes()[0] as the answer axis and axes()[1] as
  // the score axis.
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  SeriesNumericScores->attachAxis(x);
  SeriesNumericScores->attachAxis(y);
  GraphNumericScores = new QChartView(chart, this);
  GraphNumericScores->setObjectName("GraphNumericScores");
  GraphNumericScores->setRenderHint(QPainter::Antialiasing);
  GraphNumericScores->setMinimumSize(320, 200);
  layout->addWidget(GraphNumericScores, 1);

  connect(ActionAddNumericScore, &QAction::triggered, this, [this] { EditScoreRange(nullptr); });
  connect(ActionEditNumericScore, &QAction::triggered, this, [this] {
    if (const TNumericScoreRow* row = SelectedRow()) EditScoreRange(row);
  });
  // A double click does not pass through ActionEditNumericScore, so its disabled state gives no
  // protection here and the edit rule is tested directly.
  connect(ListViewNumericScores, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (const TNumericScoreRow* row = SelectedRow(); row && CanEditNumericScore(FModel, row)) EditScoreRange(row);
  });
  connect(ActionDeleteNumericScore, &QAction::triggered, this, [this] { ActionDeleteNumericScoreExecute(); });
  connect(ListViewNumericScores, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

// Returns null unless exactly one item is selected and its index lies within FRows. The pointer
// goes into the vector, so it must not be kept across RefreshNumericScores.
const TNumericScoreRow* TFrameQuestionnaireNumericScores::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ListViewNumericScores->selectedItems();
  if (selected.size() != 1) return nullptr;
  const size_t index = selected.front()->data(0, ScoresRowRole).toULongLong();
  return index < FRows.size() ? &FRows[index] : nullptr;
}

void TFrameQuestionnaireNumericScores::UpdateActions() {
  const TNumericScoreRow* row = SelectedRow();
  ActionAddNumericScore->setEnabled(CanAddNumericScore(FModel));
  ActionEditNumericScore->setEnabled(CanEditNumericScore(FModel, row));
  ActionDeleteNumericScore->setEnabled(CanDeleteNumericScore(FModel, row));
}

void TFrameQuestionnaireNumericScores::RefreshNumericScores() {
  const TNumericScoreInputs inputs = NumericScoreInputs(FModel);
  ListViewNumericScores->setEnabled(inputs.Active);
  ListViewNumericScores->setUpdatesEnabled(false);
  // The list is emptied before FRows is replaced, so no item is left with an index into the
  // earlier rows.
  ListViewNumericScores->clear();
  // The leading :: picks the free function; without it the name would resolve to this method.
  FRows = ::RefreshNumericScores(ScoreTarget(FModel), inputs);
  for (size_t i = 0; i < FRows.size(); ++i) {
    auto* item = new QTreeWidgetItem(ListViewNumericScores);
    item->setText(0, QString::fromStdString(FRows[i].Answer));
    item->setText(1, QString::fromStdString(FRows[i].Score));
    item->setData(0, ScoresRowRole, static_cast<qulonglong>(i));
    if (FRows[i].Default) item->setForeground(0, QBrush(Qt::darkGray));
  }
  ListViewNumericScores->setUpdatesEnabled(true);

  SeriesNumericScores->clear();
  GraphNumericScores->setVisible(inputs.Active);
  const std::vector<TScoreGraphPoint> points = NumericScoreGraph(ScoreTarget(FModel), inputs);
  for (const TScoreGraphPoint& p : points) SeriesNumericScores->append(p.X, p.Y);
  // minmax_element gives end iterators for an empty range, which must not be read. With no points
  // the axes keep their last ranges.
  if (!points.empty()) {
    const auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                                  [](const auto& a, const auto& b) { return a.X < b.X; });
    const auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                                  [](const auto& a, const auto& b) { return a.Y < b.Y; });
    const QList<QAbstractAxis*> axes = GraphNumericScores->chart()->axes();
    // The lower limits keep a single point or a flat line from giving an axis of zero length. For
    // answers 0 to 100 the span is 100 and the axis runs from -5 to 105. For scores 0 to 10 it
    // runs from 0 to 11; if each score is 0, the span counts as 1 and the top is 0.1.
    // applyNiceNumbers then adjusts these limits to round ticks.
    const double spanX = std::max(1e-9, maxX->X - minX->X);
    const double spanY = std::max(1.0, maxY->Y - minY->Y);
    axes[0]->setRange(minX->X - spanX / 20, maxX->X + spanX / 20);
    // Zero stays in view when the scores are positive; a lowest score of -5 moves the bottom to
    // -5.
    axes[1]->setRange(std::min(0.0, minY->Y), maxY->Y + spanY / 10);
    for (QAbstractAxis* axis : axes)
      if (auto* values = qobject_cast<QValueAxis*>(axis)) values->applyNiceNumbers();
  }
  UpdateActions();
}

// A null row means a new range. Cancelling leaves the model, the list and the owner untouched.
void TFrameQuestionnaireNumericScores::EditScoreRange(const TNumericScoreRow* row) {
  if (!IsScorableItemSelected(FModel)) return;
  const TScoreRangeRequest request = ScoreRangeRequest(FModel, row);
  auto dialog = CreateForm<TFormQuestionnaireScoreRange>();
  if (!dialog->Execute(request.RangeXml, request.ScoreRanges, request.MinScore, request.MaxScore, request.ScoreDigits,
                       request.ValueDigits))
    return;
  // The XML is copied out while the dialog still exists, because it comes from the dialog's own
  // model.
  const std::string xml = dialog->GetScoreRangeXML();
  dialog.reset();
  // Must come before the refresh: row points into FRows, which the refresh replaces.
  StoreEditorScoreRange(FModel, row, xml);
  RefreshNumericScores();
  if (OnChanged) OnChanged();
}

// Tests the delete rule again, as this method is public and can be called without the action.
void TFrameQuestionnaireNumericScores::ActionDeleteNumericScoreExecute() {
  const TNumericScoreRow* row = SelectedRow();
  if (!CanDeleteNumericScore(FModel, row)) return;
  if (MessageDlg(Translate("TFormQuestionnaireEditor", SPromptDeleteRange), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // As with editing, the row is used up before RefreshNumericScores replaces the vector it lives
  // in.
  DeleteEditorScoreRange(FModel, *row);
  RefreshNumericScores();
  if (OnChanged) OnChanged();
}
