/*
 * Fills a flat tree with one row per placed calculated metric, each row carrying the raw pointer
 * of its metric. Show stores the two borrowed collections and Refresh rebuilds the rows from them,
 * so a row's pointer is good only while that metric lives. A user's selection arrives through the
 * tree's signal, while a rebuild reports once by itself; FUpdating keeps the two from overlapping.
 */
#include "client/performance/ui/UnitFrameQVScorecardCalculatedMetricTreeView.h"

#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardMetricDefinitions.h"
#include "client/performance/UnitScorecardMetricCatalogue.h"

namespace {

constexpr int PlacedMetricRole = Qt::UserRole + 1;

// A row without the role gives an invalid QVariant, whose value is a null pointer, so it reads
// like no row at all.
TQVScorecardMetric* PlacedMetricOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TQVScorecardMetric*>(item->data(0, PlacedMetricRole).value<void*>()) : nullptr;
}

}  // namespace

TFrameQVScorecardCalculatedMetricTreeView::TFrameQVScorecardCalculatedMetricTreeView(QWidget* parent)
    : TQuarnelFrame(parent) {
  SetName("FrameQVScorecardCalculatedMetricTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(TreeView);
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { TreeViewChange(); });
}

void TFrameQVScorecardCalculatedMetricTreeView::Show(TQVScorecard* scorecard,
                                                     TQVScorecardMetricDefinitions* metricDefinitions) {
  FScorecard = scorecard;
  FMetricDefinitions = metricDefinitions;
  Refresh();
}

void TFrameQVScorecardCalculatedMetricTreeView::Refresh() {
  // Clearing the tree can raise itemSelectionChanged; the flag mutes TreeViewChange until the rows
  // are complete. The catch resets it, since otherwise one failed rebuild would silence the tree
  // for good.
  FUpdating = true;
  try {
    TreeView->clear();
    if (FScorecard)
      for (const TPlacedCalculatedMetric& placed : PlacedCalculatedMetrics(*FScorecard, FMetricDefinitions)) {
        auto* item = new QTreeWidgetItem(TreeView);
        item->setText(0, QString::fromStdString(placed.Caption));
        item->setData(0, PlacedMetricRole, QVariant::fromValue(static_cast<void*>(placed.Metric)));
      }
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  // The rebuild leaves no row selected, so the listener gets nullptr here and has to call Select
  // to bring a metric back.
  if (OnSelectionChange) OnSelectionChange(this, SelectedMetric());
}

TQVScorecardMetric* TFrameQVScorecardCalculatedMetricTreeView::SelectedMetric() const {
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  return selected.isEmpty() ? nullptr : PlacedMetricOf(selected.front());
}

void TFrameQVScorecardCalculatedMetricTreeView::DeleteMetric(TQVScorecardMetric* metric) {
  if (!metric) return;
  metric->GetIsDeleted().SetAsBoolean(true);
  Refresh();
}

void TFrameQVScorecardCalculatedMetricTreeView::Select(TQVScorecardMetric* metric) {
  // A metric that has no row leaves the selection as it was. A match raises OnSelectionChange
  // through the tree's signal, if the selection really changes.
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
    if (PlacedMetricOf(TreeView->topLevelItem(i)) == metric) {
      TreeView->setCurrentItem(TreeView->topLevelItem(i));
      return;
    }
}

std::vector<std::string> TFrameQVScorecardCalculatedMetricTreeView::Captions() const {
  std::vector<std::string> captions;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
    captions.push_back(TreeView->topLevelItem(i)->text(0).toStdString());
  return captions;
}

void TFrameQVScorecardCalculatedMetricTreeView::TreeViewChange() {
  if (!FUpdating && OnSelectionChange) OnSelectionChange(this, SelectedMetric());
}
