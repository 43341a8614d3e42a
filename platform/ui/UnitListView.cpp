/*
 * Shows a flat list with columns in a Qt tree view, through a model that holds no rows and asks
 * the view for them. FOwnerData picks the source: items the view owns, or a row count plus a
 * handler that fills a row on demand. Item setters report to the view, which looks up the row and
 * has the model announce the change. Code that adds or removes entries in FItems or FColumns, or
 * changes FItemsCount, must go through the model's insert, remove or reset calls, or Qt's indexes
 * no longer match the data.
 */
#include "platform/ui/UnitListView.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"

// ---- Model --------------------------------------------------------------------------------------

class TListViewModel : public QAbstractTableModel {
public:
  explicit TListViewModel(TListView* view) : QAbstractTableModel(view), FView(view) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // Rows have no children, so the tree view stays a flat table.
    if (parent.isValid()) return 0;
    return FView->ItemCount();
  }

  int columnCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid()) return 0;
    // A list without columns still reports one, so that captions can show; headerData gives that
    // column no text.
    return std::max(1, FView->ColumnCount());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const int row = index.row();
    const int column = index.column();
    std::string caption;
    std::vector<std::string> subItems;
    int imageIndex = -1;
    bool checked = false;
    // The row is fetched before the role is looked at and nothing is cached, so the owner-data
    // handler runs again for each cell and role Qt asks about and has to be quick.
    if (FView->FOwnerData) {
      const TVirtualListRow data = FView->DataRow(row);
      caption = data.Caption;
      subItems = data.SubItems;
      imageIndex = data.ImageIndex;
    } else {
      const TListItem* item = FView->Items(row);
      if (!item) return {};
      caption = item->Caption();
      subItems = item->SubItems();
      imageIndex = item->ImageIndex();
      checked = item->Checked();
    }
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: {
        if (column == 0) return QString::fromStdString(caption);
        // Sub-items start at column 1: column 3 reads subItems[2], and a row with two sub-items
        // shows an empty cell there.
        const size_t sub = static_cast<size_t>(column - 1);
        return sub < subItems.size() ? QString::fromStdString(subItems[sub]) : QString();
      }
      case Qt::DecorationRole:
        if (column == 0 && FView->SmallImages()) return FView->SmallImages()->Icon(imageIndex);
        return {};
      case Qt::CheckStateRole:
        // An empty value means no check box at all, whereas Qt::Unchecked draws an empty box.
        if (column == 0 && FView->Checkboxes() && !FView->FOwnerData)
          return checked ? Qt::Checked : Qt::Unchecked;
        return {};
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= FView->ColumnCount()) return {};
    return QString::fromStdString(FView->Column(section).Caption);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FView->dragEnabled()) result |= Qt::ItemIsDragEnabled;
    // Matches what setData accepts: column 0 of rows backed by items. Offering more here would
    // open editors whose result is refused.
    if (index.column() == 0 && !FView->FOwnerData) {
      if (!FView->ReadOnly()) result |= Qt::ItemIsEditable;
      if (FView->Checkboxes()) result |= Qt::ItemIsUserCheckable;
    }
    return result;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!index.isValid() || index.column() != 0 || FView->FOwnerData) return false;
    TListItem* item = FView->Items(index.row());
    if (!item) return false;
    if (role == Qt::EditRole) {
      std::string text = value.toString().toStdString();
      // The handler may rewrite text before it is stored. SetCaption runs in the same call, so a
      // handler that raises leaves the old caption in place.
      SafeCall(FView, [&] {
        if (FView->OnEdited) FView->OnEdited(FView, item, text);
        item->SetCaption(text);
      });
      return true;
    }
    if (role == Qt::CheckStateRole) {
      // Stored before the handler runs, so OnItemChecked reads the new state from the item. A
      // SetChecked made from code does not come through here and raises no event.
      item->SetChecked(value.toInt() == Qt::Checked);
      SafeCall(FView, [&] {
        if (FView->OnItemChecked) FView->OnItemChecked(FView, item);
      });
      return true;
    }
    return false;
  }

  void Reset() {
    beginResetModel();
    endResetModel();
  }
  // Qt counts the last row in: three rows inserted at 5 are announced as 5 to 7.
  void BeginInsert(int row, int count = 1) { beginInsertRows({}, row, row + count - 1); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(int row, int count = 1) { beginRemoveRows({}, row, row + count - 1); }
  void EndRemove() { endRemoveRows(); }
  void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }
  void AllChanged() {
    // An empty list has no last row, and index(-1, ...) would give Qt an invalid range.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
  TListView* FView;
};

// ---- TListItem ----------------------------------------------------------------------------------

TListItem::TListItem(TListView* owner) : FOwner(owner) {}

void TListItem::Changed() {
  if (FOwner) FOwner->ItemChanged(this);
}

void TListItem::SetCaption(const std::string& caption) {
  FCaption = caption;
  Changed();
}

std::string TListItem::SubItem(int index) const {
  if (index < 0 || index >= SubItemCount()) return {};
  return FSubItems[static_cast<size_t>(index)];
}

void TListItem::SetSubItem(int index, const std::string& text) {
  if (index < 0) return;
  // Fills any gap with empty texts: setting index 3 on an item with one sub-item makes four, of
  // which 1 and 2 are empty.
  if (index >= SubItemCount()) FSubItems.resize(static_cast<size_t>(index) + 1);
  FSubItems[static_cast<size_t>(index)] = text;
  Changed();
}

void TListItem::AddSubItem(const std::string& text) {
  FSubItems.push_back(text);
  Changed();
}

void TListItem::ClearSubItems() {
  FSubItems.clear();
  Changed();
}

void TListItem::SetImageIndex(int index) {
  FImageIndex = index;
  Changed();
}

void TListItem::SetChecked(bool value) {
  FChecked = value;
  Changed();
}

// Searched anew at each call, because insertions and removals shift the rows; -1 when the item is
// not in the list.
int TListItem::Index() const { return FOwner ? FOwner->IndexOfItem(this) : -1; }

bool TListItem::Selected() const {
  if (!FOwner) return false;
  const int row = Index();
  return row >= 0 && FOwner->selectionModel()->isRowSelected(row, {});
}

void TListItem::SetSelected(bool value) {
  if (!FOwner) return;
  const int row = Index();
  if (row < 0) return;
  const QModelIndex index = FOwner->model()->index(row, 0);
  // Adds or removes this row alone and leaves the other selected rows as they are, unlike
  // SetItemIndex, which replaces the selection.
  FOwner->selectionModel()->select(
      index, (value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                 QItemSelectionModel::Rows);
}

void TListItem::Delete() {
  // The item is destroyed during this call, so neither it nor a pointer to it may be used
  // afterwards.
  if (FOwner) FOwner->DeleteItem(Index());
}

// ---- TListView ----------------------------------------------------------------------------------

TListView::TListView(QWidget* parent, const std::string& name)
    : QTreeView(parent), FModel(new TListViewModel(this)) {
  setObjectName(QString::fromStdString(name));
  // Has to come before the connection to selectionModel() below, since setModel gives the view a
  // new selection model.
  setModel(FModel);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Agrees with the initial FReadOnly; SetReadOnly changes both together.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (OnColumnClick) SafeCall(this, [this, column] { OnColumnClick(this, column); });
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // Checked at each change, so the handler can be assigned or removed at any time.
            if (!OnSelectItem) return;
            auto report = [this](const QItemSelection& selection, bool state) {
              // The rows are copied out before any handler runs, with column 0 standing for the
              // whole row: a selected row of three columns yields three indexes but one event.
              std::vector<int> rows;
              for (const QModelIndex& index : selection.indexes())
                if (index.column() == 0) rows.push_back(index.row());
              for (int row : rows) {
                // Null in owner-data mode, or when an earlier handler removed the row, so
                // OnSelectItem must cope with a null item.
                TListItem* item = Items(row);
                SafeCall(this, [&] { OnSelectItem(this, item, state); });
              }
            };
            // Moving the selection from row 2 to row 5 reports 2 as deselected first, then 5 as
            // selected.
            report(deselected, false);
            report(selected, true);
          });
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
    if (OnDblClick) SafeCall(this, [this] { OnDblClick(this); });
  });
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    if (FPopupMenu) FPopupMenu->popup(viewport()->mapToGlobal(position));
  });
}

// Without a handler the selection lambda returns at once.
TListView::~TListView() { OnSelectItem = nullptr; }

int TListView::AddColumn(const std::string& caption, int width) {
  FModel->Reset();
  FColumns.push_back({caption, width});
  FModel->Reset();
  // Every column goes back to its stored width. A width the user dragged lives in the header
  // alone, so it is replaced here.
  for (int i = 0; i < ColumnCount(); ++i) header()->resizeSection(i, FColumns[static_cast<size_t>(i)].Width);
  ApplyViewStyle();
  return ColumnCount() - 1;
}

const TListColumn& TListView::Column(int index) const {
  // Gives a bad index something to refer to. For a good index the reference points into FColumns
  // and does not outlast adding or deleting a column.
  static const TListColumn none;
  if (index < 0 || index >= ColumnCount()) return none;
  return FColumns[static_cast<size_t>(index)];
}

void TListView::DeleteColumn(int index) {
  if (index < 0 || index >= ColumnCount()) return;
  FModel->Reset();
  FColumns.erase(FColumns.begin() + index);
  FModel->Reset();
  for (int i = 0; i < ColumnCount(); ++i) header()->resizeSection(i, FColumns[static_cast<size_t>(i)].Width);
  ApplyViewStyle();
}

void TListView::SetColumnCaption(int index, const std::string& caption) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Caption = caption;
  FModel->HeaderChanged();
}

void TListView::SetColumnWidth(int index, int width) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Width = width;
  header()->resizeSection(index, width);
}

int TListView::ColumnWidth(int index) const {
  if (index < 0 || index >= ColumnCount()) return 0;
  // Reads the header rather than FColumns, so the result includes resizing by the user.
  return header()->sectionSize(index);
}

QStringList TListView::ColumnCaptions() const {
  QStringList captions;
  for (const TListColumn& column : FColumns) captions.append(QString::fromStdString(column.Caption));
  return captions;
}

void TListView::SetColumnCaptions(const QStringList& captions) {
  // Surplus captions are ignored and missing ones leave the old text: two captions for three
  // columns change the first two.
  for (int i = 0; i < captions.size() && i < ColumnCount(); ++i)
    FColumns[static_cast<size_t>(i)].Caption = captions[i].toStdString();
  FModel->HeaderChanged();
}

TListItem* TListView::AddItem(const std::string& caption) {
  return InsertItem(static_cast<int>(FItems.size()), caption);
}

TListItem* TListView::InsertItem(int index, const std::string& caption) {
  // An index out of range inserts at the nearer end instead of failing.
  index = std::clamp(index, 0, static_cast<int>(FItems.size()));
  auto item = std::make_unique<TListItem>(this);
  // Written directly, not through SetCaption, because the item has no row yet that could be
  // announced.
  item->FCaption = caption;
  TListItem* result = item.get();
  FModel->BeginInsert(index);
  FItems.insert(FItems.begin() + index, std::move(item));
  FModel->EndInsert();
  // The list keeps ownership. The pointer stays valid while other rows come and go, since FItems
  // holds pointers rather than the items themselves.
  return result;
}

int TListView::ItemCount() const {
  return FOwnerData ? FItemsCount : static_cast<int>(FItems.size());
}

TListItem* TListView::Items(int index) const {
  if (FOwnerData || index < 0 || index >= static_cast<int>(FItems.size())) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

void TListView::DeleteItem(int index) {
  if (FOwnerData || index < 0 || index >= static_cast<int>(FItems.size())) return;
  // Qt deselects the row during this call, while Items still finds it, so OnSelectItem receives a
  // live item.
  FModel->BeginRemove(index);
  // Held until the function ends, so the item is freed after the view has finished removing the
  // row.
  std::unique_ptr<TListItem> item = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  FModel->EndRemove();
}

void TListView::ClearItems() {
  // A model reset drops the selection without a signal. Clearing it first lets OnSelectItem report
  // the deselected items while they still exist.
  selectionModel()->clearSelection();
  FModel->Reset();
  FItems.clear();
  FModel->Reset();
}

int TListView::IndexOfItem(const TListItem* item) const {
  // A linear search, which each item setter that calls Changed goes through; filling a long list
  // by many setter calls pays for it each time.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return static_cast<int>(i);
  return -1;
}

std::vector<int> TListView::SelectedIndexes() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  // Qt returns rows in no promised order; Selected and ItemIndex rely on the sorting to get the
  // topmost one.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TListItem* TListView::Selected() const {
  const std::vector<int> rows = SelectedIndexes();
  return rows.empty() ? nullptr : Items(rows.front());
}

int TListView::SelectedCount() const { return static_cast<int>(SelectedIndexes().size()); }

int TListView::ItemIndex() const {
  const std::vector<int> rows = SelectedIndexes();
  return rows.empty() ? -1 : rows.front();
}

void TListView::SetItemIndex(int index) {
  // Any index out of range, such as -1, clears the selection.
  if (index < 0 || index >= ItemCount()) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex modelIndex = FModel->index(index, 0);
  selectionModel()->setCurrentIndex(
      modelIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TListView::SetMultiSelect(bool value) {
  FMultiSelect = value;
  setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                         : QAbstractItemView::SingleSelection);
}

void TListView::SetCheckboxes(bool value) {
  FCheckboxes = value;
  FModel->AllChanged();
}

void TListView::SetReadOnly(bool value) {
  FReadOnly = value;
  setEditTriggers(value ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

void TListView::SetViewStyle(TViewStyle style) {
  FViewStyle = style;
  ApplyViewStyle();
}

void TListView::ApplyViewStyle() {
  // The other three styles look alike here: no header, and just the caption column.
  const bool report = FViewStyle == TViewStyle::vsReport;
  setHeaderHidden(!report);
  for (int i = 1; i < FModel->columnCount(); ++i) setColumnHidden(i, !report);
}

void TListView::SetSmallImages(TImageList* images) {
  FImages = images;
  FModel->AllChanged();
}

void TListView::BeginUpdate() {
  // Calls nest, and painting stops at the outermost one: after two BeginUpdate calls the first
  // EndUpdate only lowers the count to 1.
  if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count never goes below zero.
  if (FUpdateCount > 0 && --FUpdateCount == 0) setUpdatesEnabled(true);
}

TColor TListView::Color() const { return ControlColor(this); }

void TListView::SetColor(TColor color) { SetControlColor(this, color); }

void TListView::ItemChanged(const TListItem* item) {
  const int row = IndexOfItem(item);
  // An item not in the list, such as one still being built, has nothing to announce.
  if (row >= 0) FModel->RowChanged(row);
}

void TListView::SetOwnerData(bool value) {
  if (FOwnerData == value) return;
  selectionModel()->clearSelection();
  FModel->Reset();
  FOwnerData = value;
  // Switching either way frees all items and starts with no rows, so item pointers become invalid
  // and owner-data mode needs SetItemsCount next.
  FItems.clear();
  FItemsCount = 0;
  FModel->Reset();
}

void TListView::SetItemsCount(int count) {
  selectionModel()->clearSelection();
  FModel->Reset();
  FItemsCount = std::max(0, count);
  FModel->Reset();
}

void TListView::InsertItemsCount(int index, int count) {
  if (!FOwnerData || count <= 0) return;
  // With 10 rows, an index of 12 becomes 10 and the new rows go at the end.
  index = std::clamp(index, 0, FItemsCount);
  FModel->BeginInsert(index, count);
  FItemsCount += count;
  FModel->EndInsert();
}

void TListView::RemoveItemsCount(int index, int count) {
  if (!FOwnerData || index < 0 || index >= FItemsCount) return;
  // Cut to the rows that exist: with 10 rows, removing 5 at index 8 removes 2.
  count = std::min(count, FItemsCount - index);
  if (count <= 0) return;
  FModel->BeginRemove(index, count);
  FItemsCount -= count;
  FModel->EndRemove();
}

void TListView::Invalidate() {
  // Since rows are not cached, announcing the change is enough to have the visible ones fetched
  // again.
  FModel->AllChanged();
  viewport()->update();
}

TVirtualListRow TListView::DataRow(int index) const {
  TVirtualListRow row;
  row.Index = index;
  // Without a handler the row is blank apart from its index.
  if (FOnData) FOnData(row);
  return row;
}

int TListView::FindCaption(const std::string& text, int startIndex, bool partial, bool wrap) const {
  if (!FOnDataFind) return -1;
  // The handler's answer is passed on as it is, without a check against the row count.
  return FOnDataFind(partial ? TItemFind::ifPartialString : TItemFind::ifExactString, text,
                     startIndex, wrap);
}

void TListView::startDrag(Qt::DropActions supportedActions) {
  if (selectionModel()->selectedRows().isEmpty()) return;
  // With a handler, allow stays false until the handler has returned, which is how raising stops
  // the drag.
  bool allow = !OnStartDrag;
  if (OnStartDrag)
    SafeCall(this, [&] {
      bool answer = true;
      OnStartDrag(this, answer);
      allow = answer;
    });
  if (!allow) return;
  // The rows themselves stay with the list: the data only says where the drag began.
  auto* data = new QMimeData();
  MarkDragSource(*data, this);
  auto* drag = new QDrag(this);
  // The drag takes ownership of the data, and Qt deletes the drag itself when it is over.
  drag->setMimeData(data);
  // The result is not used, so a target that accepts a move removes no rows here, as the base
  // class would. Copy is added to the permitted actions because it is also the default one.
  drag->exec(supportedActions | Qt::CopyAction, Qt::CopyAction);
}
