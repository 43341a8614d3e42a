/*
 * Resizes tree and list widgets by adding or dropping rows at the end, so the remaining rows keep
 * their item objects, and posts rebuilds to the event loop.
 */
#include "platform/ui/UnitItemRows.h"

#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

void SetTopLevelItemCount(QTreeWidget* list, int count, const std::function<QTreeWidgetItem*(QTreeWidget*)>& make) {
  if (count < 0) count = 0;
  while (list->topLevelItemCount() > count) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
  while (list->topLevelItemCount() < count) {
    QTreeWidgetItem* item = make ? make(list) : nullptr;
    if (item == nullptr) item = new QTreeWidgetItem();
    // make may have attached the item to the tree itself; adding it here too would be a second
    // insertion.
    if (item->treeWidget() != list) list->addTopLevelItem(item);
  }
}

void SetItemCount(QListWidget* list, int count) {
  if (count < 0) count = 0;
  while (list->count() > count) delete list->takeItem(list->count() - 1);
  while (list->count() < count) new QListWidgetItem(list);
}

void DeferRebuild(QObject* context, std::function<void()> rebuild) {
  // The timer's context cancels the call when the object goes first.
  QTimer::singleShot(0, context, std::move(rebuild));
}
