#pragma once
// Lists that a handler of their own item changes fills again. Qt emits itemChanged from inside
// the item's setData, and the view's mouse handling goes on with the item after the handler
// returns: a refill made of clear() and new items frees what Qt uses next. A refill instead
// keeps the rows that stay (these make the list as long as wanted, adding or removing at the
// end only) and writes them in place; a rebuild that cannot keep the rows waits with
// DeferRebuild until the view is done with the item.

#include <functional>

class QListWidget;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;

// The tree has count top-level rows: surplus rows go from the end, missing ones are made by
// make (a plain item when it is empty). The rows that stay are the same items.
void SetTopLevelItemCount(QTreeWidget* list, int count,
                          const std::function<QTreeWidgetItem*(QTreeWidget* list)>& make = {});
// The list has count rows, likewise.
void SetItemCount(QListWidget* list, int count);

// Runs rebuild once control is back in the event loop; nothing when context has gone by then.
void DeferRebuild(QObject* context, std::function<void()> rebuild);
