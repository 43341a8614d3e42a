/*
 * Builds one top-level node per shown metric kind and hangs that kind's metrics below it, tagging
 * nodes so that a selection can be mapped back to a kind or a data object. Load must run first,
 * since it stores the definitions that FillGroup reads again on each ReloadGroup or Sort. While
 * FLoading is set, selection signals from the rebuilding are held back from the host.
 */
#include "client/performance/ui/UnitFrameQVSystemMetricTreeView.h"

#include <QApplication>
#include <QPalette>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int GroupRole = Qt::UserRole + 1;   // the group's kind, -1 on a metric
constexpr int ObjectRole = Qt::UserRole + 2;  // a metric's data object

const char* GroupCaption(TSystemMetricKind kind) {
  switch (kind) {
    case TSystemMetricKind::Calculated:
      return SCaptionCalculatedMetrics;
    case TSystemMetricKind::Input:
      return SCaptionInputMetrics;
    case TSystemMetricKind::Statement:
      return SCaptionStatementMetrics;
  }
  return SCaptionInputMetrics;
}

// Groups carry no ObjectRole value, so the empty variant yields nullptr for them as it does for a
// null item.
TQVDataObject* ObjectOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TQVDataObject*>(item->data(0, ObjectRole).value<void*>()) : nullptr;
}

bool IsGroup(const QTreeWidgetItem* item) { return item && item->data(0, GroupRole).toInt() >= 0; }

}  // namespace

TFrameQVSystemMetricTreeView::TFrameQVSystemMetricTreeView(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVSystemMetricTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(TreeView);
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!FLoading && OnSelectionChange) OnSelectionChange(this);
  });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OnDblClick) OnDblClick(this);
  });
}

void TFrameQVSystemMetricTreeView::Load(TQVScorecardMetricDefinitions* metricDefinitions,
                                        TQVSchemaFieldDefinitions* fieldDefinitions) {
  // Only the pointers are kept, so both definitions must stay alive for as long as groups may be
  // reloaded.
  FMetricDefinitions = metricDefinitions;
  FFieldDefinitions = fieldDefinitions;
  FLoading = true;
  try {
    TreeView->clear();
    for (TSystemMetricKind kind :
         {TSystemMetricKind::Calculated, TSystemMetricKind::Input, TSystemMetricKind::Statement}) {
      // A kind left out here gets no node at all, so GroupNode later returns nullptr for it and
      // ReloadGroup does nothing.
      if ((FKinds & KindBit(kind)) == 0) continue;
      auto* group = new QTreeWidgetItem(TreeView);
      group->setText(0, QString::fromStdString(TranslatedText(GroupCaption(kind))));
      group->setData(0, GroupRole, static_cast<int>(kind));
      FillGroup(group, kind);
      group->setExpanded(true);
    }
    if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  } catch (...) {
    // Without this reset a failed load would leave the host's selection callback muted.
    FLoading = false;
    throw;
  }
  FLoading = false;
  // Reports once for the whole load, also when no group is shown and nothing is selected.
  if (OnSelectionChange) OnSelectionChange(this);
}

void TFrameQVSystemMetricTreeView::FillGroup(QTreeWidgetItem* group, TSystemMetricKind kind) {
  // takeChildren detaches the items and hands their ownership to the caller, so they are deleted
  // here.
  for (QTreeWidgetItem* child : group->takeChildren()) delete child;
  const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
  for (const TSystemMetric& metric : SystemMetricGroup(FMetricDefinitions, FFieldDefinitions, kind, FShowDisabled)) {
    auto* item = new QTreeWidgetItem(group);
    item->setText(0, QString::fromStdString(metric.Name));
    // The -1 must be stored: a missing value would read as 0, which IsGroup takes for a group.
    item->setData(0, GroupRole, -1);
    item->setData(0, ObjectRole, QVariant::fromValue(static_cast<void*>(metric.Object)));
    if (!metric.Enabled) {
      QFont font = item->font(0);
      font.setItalic(true);
      item->setFont(0, font);
      item->setForeground(0, grey);
    }
  }
}

QTreeWidgetItem* TFrameQVSystemMetricTreeView::GroupNode(TSystemMetricKind kind) const {
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
    if (TreeView->topLevelItem(i)->data(0, GroupRole).toInt() == static_cast<int>(kind))
      return TreeView->topLevelItem(i);
  return nullptr;
}

bool TFrameQVSystemMetricTreeView::SelectedMetric(TSystemMetric& metric) const {
  QTreeWidgetItem* item = TreeView->currentItem();
  // An item can stay current after being deselected, so being current is not enough to count as
  // selected.
  if (!item || IsGroup(item) || !item->isSelected()) return false;
  return DescribeSystemMetric(ObjectOf(item), metric);
}

std::optional<TSystemMetricKind> TFrameQVSystemMetricTreeView::SelectedGroup() const {
  QTreeWidgetItem* item = TreeView->currentItem();
  // A metric steps up to its group: with a metric under the Input node current, the parent's
  // GroupRole gives Input.
  if (item && !IsGroup(item)) item = item->parent();
  if (!item) return std::nullopt;
  return static_cast<TSystemMetricKind>(item->data(0, GroupRole).toInt());
}

bool TFrameQVSystemMetricTreeView::IsGroupSelected() const {
  QTreeWidgetItem* item = TreeView->currentItem();
  return item && IsGroup(item) && item->isSelected();
}

void TFrameQVSystemMetricTreeView::ReloadGroup(TSystemMetricKind kind) {
  QTreeWidgetItem* group = GroupNode(kind);
  if (!group) return;
  // Remembers the data object, not the item, because FillGroup deletes the group's items.
  // Afterwards the address is only compared with those of the new items.
  TQVDataObject* selected = ObjectOf(TreeView->currentItem());
  const bool groupSelected = TreeView->currentItem() == group;
  FLoading = true;
  FillGroup(group, kind);
  group->setExpanded(true);
  // Cleared before the selection is restored, so that a host callback sees the finished group. If
  // the object is no longer listed, SelectObject changes nothing and the current item is whatever
  // Qt left.
  FLoading = false;
  if (groupSelected)
    TreeView->setCurrentItem(group);
  else if (selected)
    SelectObject(selected);
}

void TFrameQVSystemMetricTreeView::Sort() {
  // Each ReloadGroup restores the selection before the next one reads the current item, so the
  // selected object carries through all three passes.
  for (TSystemMetricKind kind : {TSystemMetricKind::Calculated, TSystemMetricKind::Input, TSystemMetricKind::Statement})
    ReloadGroup(kind);
}

void TFrameQVSystemMetricTreeView::SelectObject(TQVDataObject* object) {
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* group = TreeView->topLevelItem(i);
    for (int j = 0; j < group->childCount(); ++j)
      if (ObjectOf(group->child(j)) == object) {
        TreeView->setCurrentItem(group->child(j));
        return;
      }
  }
}

void TFrameQVSystemMetricTreeView::SelectGroup(TSystemMetricKind kind) {
  if (QTreeWidgetItem* group = GroupNode(kind)) TreeView->setCurrentItem(group);
}

std::vector<std::string> TFrameQVSystemMetricTreeView::GroupCaptions(TSystemMetricKind kind) const {
  std::vector<std::string> captions;
  if (QTreeWidgetItem* group = GroupNode(kind))
    for (int i = 0; i < group->childCount(); ++i) captions.push_back(group->child(i)->text(0).toStdString());
  return captions;
}
