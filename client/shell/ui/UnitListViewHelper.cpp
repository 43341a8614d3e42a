/*
 * Attaches helper objects to the rows of a TListView and adds state images and sorting by column.
 * A row's data holds a box and the box owns the helper, so a helper can move to another row and
 * leave an empty box behind. AddItem sets this up, the delegate paints the image, and the event
 * filter turns a click on it into ToggleCheck. Sorting and moving carry the helpers along and
 * point FItem at the new row. The list view has to outlive its TListViewHelper, whose destructor
 * still uses it.
 */
#include "client/shell/ui/UnitListViewHelper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"

namespace {

constexpr int StateImageWidth = 16;

// What an item's data holds: the helper, which can move on to another item. The live boxes are
// recorded so that other data never passes for a helper.
struct THelperBox;
// Holds the addresses of the boxes that exist now, entered and removed by THelperBox's constructor
// and destructor. There is no lock, so boxes must be created and destroyed on one thread.
std::unordered_set<const void*>& LiveBoxes() {
  static std::unordered_set<const void*> boxes;
  return boxes;
}
struct THelperBox {
  explicit THelperBox(std::unique_ptr<TListItemHelper> helper) : Helper(std::move(helper)) {
    LiveBoxes().insert(this);
  }
  ~THelperBox() { LiveBoxes().erase(this); }
  std::unique_ptr<TListItemHelper> Helper;
};

// Data is an untyped pointer, so its address is looked up before the cast; a row with other data
// gives null instead of a wrong cast.
THelperBox* BoxOf(const TListItem* item) {
  if (item == nullptr || item->Data() == nullptr || !LiveBoxes().contains(item->Data())) return nullptr;
  return static_cast<THelperBox*>(item->Data());
}

// Draws the helpers' state images before the first column's content.
class TListHelperDelegate : public QStyledItemDelegate {
public:
  TListHelperDelegate(TListViewHelper* helper, QObject* parent)
      : QStyledItemDelegate(parent), FHelper(helper) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    if (index.column() == 0 && FHelper->CheckBoxes() && FHelper->StateImages()) {
      TListItemHelper* helper = TListViewHelper::ItemHelper(FHelper->ListView()->Items(index.row()));
      if (helper && helper->StateImageIndex() >= 0) {
        // Centres the 16-pixel image in the row: at height 22 it starts 3 pixels down.
        // StateIconRect repeats this geometry for clicks, so the two must change together.
        const QRect box(opt.rect.left(), opt.rect.top() + (opt.rect.height() - StateImageWidth) / 2,
                        StateImageWidth, StateImageWidth);
        FHelper->StateImages()->Icon(helper->StateImageIndex()).paint(painter, box);
        opt.rect.setLeft(opt.rect.left() + StateImageWidth);
      }
    }
    QStyledItemDelegate::paint(painter, opt, index);
  }

private:
  TListViewHelper* FHelper;
};

struct TItemSnapshot {
  std::string Caption;
  std::vector<std::string> SubItems;
  int ImageIndex;
  bool Checked;
  bool Selected;
  TListItem* Original;
};

}  // namespace

// ---- TListViewHelper ------------------------------------------------------------------------

TListViewHelper::TListViewHelper(TListView* listView) : FListView(listView) {
  FOldColumnClick = FListView->OnColumnClick;
  FListView->OnColumnClick = [this](TListView* sender, int column) {
    SortByColumn(column);
    if (FOldColumnClick) FOldColumnClick(sender, column);
  };
  FOldDelegate = FListView->itemDelegate();
  FDelegate = new TListHelperDelegate(this, FListView);
  FListView->setItemDelegate(FDelegate);
  FListView->viewport()->installEventFilter(this);
}

// The list gets its old delegate back before this one is deleted, so it isn't left with a dangling
// pointer. Helpers still in rows lose their FListHelper, which RefreshStateImage and NotifyChanged
// test for null.
TListViewHelper::~TListViewHelper() {
  FListView->viewport()->removeEventFilter(this);
  FListView->OnColumnClick = FOldColumnClick;
  if (FOldDelegate) FListView->setItemDelegate(FOldDelegate);
  delete FDelegate;
  for (int i = 0; i < FListView->ItemCount(); ++i)
    if (TListItemHelper* helper = ItemHelper(FListView->Items(i))) helper->FListHelper = nullptr;
}

// x and y are viewport coordinates. A row without a state image has an empty StateIconRect, which
// contains no point, so a click there toggles nothing.
void TListViewHelper::DoMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  if (!FCheckBoxes || button != Qt::LeftButton) return;
  const QModelIndex index = FListView->indexAt(QPoint(x, y));
  if (!index.isValid()) return;
  TListItem* item = FListView->Items(index.row());
  if (StateIconRect(item).contains(QPoint(x, y)))
    if (TListItemHelper* helper = ItemHelper(item)) helper->ToggleCheck();
}

// Treats rows as equal, which makes the stable sort in Resort keep their order. An override has to
// apply FAscending itself, as Resort doesn't, and must give a strict weak ordering.
int TListViewHelper::CompareItems(TListItem*, TListItem*) { return 0; }

void TListViewHelper::Refresh() { Populate(); }

TListItem* TListViewHelper::AddItem(TQVDataObject* dataObject, TListItemHelperClass helperClass) {
  TListItem* item = FListView->AddItem();
  auto box = std::make_shared<THelperBox>(helperClass());
  TListItemHelper* helper = box->Helper.get();
  // The box is handed to the item here, so the helper's raw pointer had to be taken first. Create
  // comes before Refresh, which reads FListHelper.
  item->SetData(std::move(box));
  helper->Create(this, dataObject, item);
  helper->Refresh();
  return item;
}

void TListViewHelper::Populate() {
  FListView->BeginUpdate();
  FListView->ClearItems();
  FListView->EndUpdate();
}

void TListViewHelper::DeleteSelectedItems() {
  const std::vector<int> selected = FListView->SelectedIndexes();
  // Deletes from the back so that, with ascending indexes, the remaining ones stay valid: for 1
  // and 3, removing 3 first leaves 1 in place.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) FListView->DeleteItem(*it);
}

TListItemHelper* TListViewHelper::ItemHelper(const TListItem* item) {
  THelperBox* box = BoxOf(item);
  return box ? box->Helper.get() : nullptr;
}

TQVDataObject* TListViewHelper::ItemDataObject(const TListItem* item) {
  TListItemHelper* helper = ItemHelper(item);
  return helper ? helper->DataObject() : nullptr;
}

TListItemHelper* TListViewHelper::SelectedHelper() const { return ItemHelper(FListView->Selected()); }

void TListViewHelper::NotifyItemChanged(TListItem* item) {
  if (!SuppressItemChanged && OnItemChanged) OnItemChanged(FListView, item);
}

void TListViewHelper::SetCheckBoxes(bool on) {
  FCheckBoxes = on;
  if (on && !FStateImages) FStateImages = std::make_unique<TImageListCheckBoxState>();
  for (int i = 0; i < FListView->ItemCount(); ++i)
    if (TListItemHelper* helper = ItemHelper(FListView->Items(i))) helper->RefreshStateImage();
  FListView->viewport()->update();
}

void TListViewHelper::SetSort(int column, bool ascending) {
  FSortColumn = column;
  FAscending = ascending;
  if (FListView->ItemCount() >= 2) Resort();
}

void TListViewHelper::SortByColumn(int column) {
  SetSort(column, column == FSortColumn ? !FAscending : true);
}

void TListViewHelper::Resort() {
  const int count = FListView->ItemCount();
  if (count < 2) return;
  std::vector<TListItem*> order;
  for (int i = 0; i < count; ++i) order.push_back(FListView->Items(i));
  std::stable_sort(order.begin(), order.end(),
                   [this](TListItem* a, TListItem* b) { return CompareItems(a, b) < 0; });
  // The items stay where they are; their contents and helpers take the sorted order.
  std::vector<TItemSnapshot> snapshots;
  std::vector<std::shared_ptr<THelperBox>> boxes;
  // Everything is read out before a row is written, because the writes below go over rows whose
  // contents are still needed. The helpers move into new boxes now, so replacing a row's data
  // later can't destroy a helper that is still to be placed.
  for (TListItem* item : order) {
    snapshots.push_back({item->Caption(), item->SubItems(), item->ImageIndex(), item->Checked(),
                         item->Selected(), item});
    THelperBox* box = BoxOf(item);
    boxes.push_back(box ? std::make_shared<THelperBox>(std::move(box->Helper)) : nullptr);
  }
  FListView->BeginUpdate();
  for (int i = 0; i < count; ++i) {
    TListItem* item = FListView->Items(i);
    const TItemSnapshot& s = snapshots[static_cast<size_t>(i)];
    item->SetCaption(s.Caption);
    item->ClearSubItems();
    for (const std::string& text : s.SubItems) item->AddSubItem(text);
    item->SetImageIndex(s.ImageIndex);
    item->SetChecked(s.Checked);
    if (boxes[static_cast<size_t>(i)]) {
      boxes[static_cast<size_t>(i)]->Helper->FItem = item;
      item->SetData(boxes[static_cast<size_t>(i)]);
    } else if (s.Original != item) {
      // This place now shows a row without a helper, so the data of its former occupant is
      // dropped; a row that hasn't moved keeps its own.
      item->SetData(nullptr);
    }
  }
  // The selection follows the content: a selected row that sorts from 0 to 2 ends up selected at
  // 2.
  for (int i = 0; i < count; ++i) FListView->Items(i)->SetSelected(snapshots[static_cast<size_t>(i)].Selected);
  FListView->EndUpdate();
}

QRect TListViewHelper::StateIconRect(TListItem* item) const {
  TListItemHelper* helper = ItemHelper(item);
  if (!FCheckBoxes || !helper || helper->StateImageIndex() < 0) return {};
  const QRect cell = FListView->visualRect(FListView->model()->index(item->Index(), 0));
  if (cell.isEmpty()) return {};
  return QRect(cell.left(), cell.top() + (cell.height() - StateImageWidth) / 2, StateImageWidth,
               StateImageWidth);
}

bool TListViewHelper::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FListView->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint point = mouse->position().toPoint();
    DoMouseDown(mouse->button(), mouse->modifiers(), point.x(), point.y());
  }
  // Returning false passes the press on, so the list still does its own handling, such as
  // selection.
  return false;
}

// ---- TListItemHelper ------------------------------------------------------------------------

void TListItemHelper::RefreshStateImage() {
  // An index of -1 means no image: the delegate then draws none and leaves the content unshifted.
  FStateImageIndex = FListHelper && FListHelper->CheckBoxes() ? GetStateIndex() : -1;
  if (FListHelper) FListHelper->ListView()->viewport()->update();
}

void TListItemHelper::NotifyChanged() {
  if (FListHelper) FListHelper->NotifyItemChanged(FItem);
}

void TListItemHelper::Create(TListViewHelper* listHelper, TQVDataObject* dataObject, TListItem* item) {
  FListHelper = listHelper;
  FDataObject = dataObject;
  FItem = item;
}

void TListItemHelper::Refresh() { RefreshStateImage(); }

void TListItemHelper::Reload() {
  RequestDataObject(*GQuarnelServer, *FDataObject);
  Refresh();
}

bool TListItemHelper::CanMoveUp() const { return FItem->Index() > 0; }

bool TListItemHelper::CanMoveDown() const {
  return FItem->Index() < FItem->ListView()->ItemCount() - 1;
}

void TListItemHelper::MoveUp() { MoveToIndex(FItem->Index() - 1); }

// The target counts rows while the old one is still there, hence + 2: from 1 in a list of four the
// new row is inserted at 3, and deleting the old one at 1 brings it to 2.
void TListItemHelper::MoveDown() { MoveToIndex(FItem->Index() + 2); }

void TListItemHelper::MoveToIndex(int index) {
  TListView* list = FItem->ListView();
  TListItem* old = FItem;
  THelperBox* box = BoxOf(old);
  if (box == nullptr || index < 0) return;
  const bool selected = old->Selected();
  // An index at or past the end appends: moving down from 2 in a list of four asks for 4.
  TListItem* item = index < list->ItemCount() ? list->InsertItem(index) : list->AddItem();
  // The helper goes with its box's contents; the old item's box is left empty.
  auto moved = std::make_shared<THelperBox>(std::move(box->Helper));
  item->SetData(moved);
  FItem = item;
  // The old row's index is read again because an insertion above has shifted it: moving up from 2
  // inserts at 1, and the old row is then at 3.
  list->DeleteItem(old->Index());
  Refresh();
  // In a single-selection list the deletion may have moved the selection on: it comes back.
  if (selected && !list->MultiSelect()) {
    list->SetItemIndex(item->Index());
  } else {
    item->SetSelected(selected);
  }
}
