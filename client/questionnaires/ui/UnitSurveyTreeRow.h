#pragma once
// The survey windows' trees after a refused leave: the row of the shown page becomes current and
// highlighted again. Set at once, and once more when the click that moved the tree has been
// handled, since the click's own selection of the clicked row follows the change signal.

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

inline void ReturnToShownRow(QTreeWidget* tree, const std::function<QTreeWidgetItem*()>& shownRow, bool& selecting) {
  const auto restore = [&selecting](QTreeWidget* view, QTreeWidgetItem* row) {
    if (!row) return;
    selecting = true;
    view->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
    selecting = false;
  };
  restore(tree, shownRow());
  QPointer<QTreeWidget> guard(tree);
  QTimer::singleShot(0, tree, [guard, shownRow, restore] {
    if (guard) restore(guard, shownRow());
  });
}
