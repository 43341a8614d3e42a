/*
 * Fills a flat list from the rows SystemMetricList returns and turns the user's selection back
 * into data objects. Each item carries the index of its row in FRows, so FRows and the items must
 * be replaced together, as Load does. Selection changes from the user and the end of a Load both
 * run through RebuildSelection, which refreshes FSelected before the host's callback reads it.
 */
#include "client/performance/ui/UnitFrameQVSystemMetricListView.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/performance/ui/UnitScorecardWindowParts.h"

namespace {

// Holds the item's index into FRows; it is valid only until the next Load replaces the rows.
constexpr int RowRole = Qt::UserRole + 1;

const char* TypeText(TSystemMetricKind kind) {
  switch (kind) {
    case TSystemMetricKind::Input:
      return STypeInputMetric;
    case TSystemMetricKind::Calculated:
      return STypeCalculatedMetric;
    case TSystemMetricKind::Statement:
      return STypeStatementMetric;
  }
  return STypeInputMetric;
}

}  // namespace

TFrameQVSystemMetricListView::TFrameQVSystemMetricListView(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVSystemMetricListView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView = NewScorecardList(this, "ListView", {{"Name", 300}, {"Type", 200}}, false);
  // NewScorecardList makes headers clickable with a sort arrow; both are turned off because the
  // rows keep the order SystemMetricList gave them.
  ListView->header()->setSectionsClickable(false);
  ListView->header()->setSortIndicatorShown(false);
  layout->addWidget(ListView);
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { RebuildSelection(); });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OnDblClick) OnDblClick(this);
  });
}

void TFrameQVSystemMetricListView::SetMultiSelect(bool value) {
  ListView->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TFrameQVSystemMetricListView::Load(TQVScorecardMetricDefinitions* metricDefinitions,
                                        TQVSchemaFieldDefinitions* fieldDefinitions) {
  {
    // Clearing would otherwise emit selection changes while items and FRows disagree; the block
    // ends before RebuildSelection, so the host is told once, with the new rows.
    const QSignalBlocker blocker(ListView);
    ListView->clear();
    FRows = SystemMetricList(metricDefinitions, fieldDefinitions, FKinds);
    for (size_t i = 0; i < FRows.size(); ++i) {
      auto* item = new QTreeWidgetItem(ListView);
      item->setText(0, QString::fromStdString(FRows[i].Name));
      item->setText(1, QString::fromStdString(TranslatedText(TypeText(FRows[i].Kind))));
      item->setData(0, RowRole, static_cast<int>(i));
    }
  }
  RebuildSelection();
}

std::vector<std::string> TFrameQVSystemMetricListView::RowTexts() const {
  std::vector<std::string> rows;
  for (int i = 0; i < ListView->topLevelItemCount(); ++i)
    rows.push_back(ListView->topLevelItem(i)->text(0).toStdString() + "|" +
                   ListView->topLevelItem(i)->text(1).toStdString());
  return rows;
}

void TFrameQVSystemMetricListView::RebuildSelection() {
  FSelected.clear();
  // Walking the items top to bottom gives list order, which Qt's selectedItems() does not promise.
  for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView->topLevelItem(i);
    if (!item->isSelected()) continue;
    const int row = item->data(0, RowRole).toInt();
    if (row >= 0 && row < static_cast<int>(FRows.size())) FSelected.push_back(FRows[static_cast<size_t>(row)].Object);
  }
  if (OnSelectionChange) OnSelectionChange(this);
}
