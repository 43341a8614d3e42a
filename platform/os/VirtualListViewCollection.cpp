/*
 * Keeps the rows of an owner-data list view and answers the view's requests for them. A change to
 * an item or to its sub-items goes to the collection, which passes it on as a new item count, when
 * that differs, and an invalidation, unless an update bracket is open. In the other direction the
 * view calls back for the content of a row or to search captions, and the answers are read from
 * the items at that moment.
 */
#include "platform/os/VirtualListViewCollection.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

// ---- TVirtualListViewItem -------------------------------------------------------------------

TVirtualListViewItem::TVirtualListViewItem(TPassKey, TVirtualListViewCollection& collection)
    : FCollection(collection) {}

void TVirtualListViewItem::SetCaption(const std::string& value) {
  if (value == FCaption) return;
  FCaption = value;
  Changed();
}

void TVirtualListViewItem::SetImageIndex(int value) {
  if (value == FImageIndex) return;
  FImageIndex = value;
  Changed();
}

void TVirtualListViewItem::SetData(TQuarnelTreeNodeData* value) {
  if (value == FData) return;
  FData = value;
  Changed();
}

// The position is searched for on each call, not stored, so it stays right after inserts and
// deletes; the cost grows with the number of items.
int TVirtualListViewItem::Index() const { return FCollection.IndexOf(*this); }

void TVirtualListViewItem::Changed() { FCollection.Changed(); }

// ---- TVirtualListViewCollection -------------------------------------------------------------

TVirtualListViewCollection::TVirtualListViewCollection(IVirtualListView* listView)
    : FListView(listView) {
  if (FListView == nullptr) throw EQuarnelError(SListViewRequired);
  // Both handlers capture this, so they must be unbound before the collection is gone; the
  // destructor does that.
  FListView->SetOnData([this](TVirtualListRow& row) { ListViewData(row); });
  FListView->SetOnDataFind(
      [this](TItemFind find, const std::string& findString, int startIndex, bool wrap) {
        return ListViewDataFind(find, findString, startIndex, wrap);
      });
  FListView->SetOwnerData(true);
}

TVirtualListViewCollection::~TVirtualListViewCollection() {
  // Clearing comes first, while the handlers are still bound, because it may make the list view
  // take a new count and repaint.
  Clear();
  FListView->SetOwnerData(false);
  FListView->SetOnData(nullptr);
  FListView->SetOnDataFind(nullptr);
}

TVirtualListViewItem& TVirtualListViewCollection::Add() { return Insert(Count()); }

TVirtualListViewItem& TVirtualListViewCollection::Insert(int index) {
  if (index < 0 || index > Count()) throw EListError(Format(SListIndexError, {index}));
  // The pass key lets make_unique reach the public constructor while only the collection can
  // create an item. Each item has its own allocation, so references handed out stay valid when the
  // vector grows or shifts, until that item is deleted.
  auto item = std::make_unique<TVirtualListViewItem>(TVirtualListViewItem::TPassKey{}, *this);
  TVirtualListViewItem& result = *item;
  FItems.insert(FItems.begin() + index, std::move(item));
  Changed();
  return result;
}

void TVirtualListViewCollection::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TVirtualListViewCollection::Clear() {
  if (FItems.empty()) return;
  // The bracket turns whatever is reported while the items go into a single update at the end;
  // inside an outer bracket even that waits for the outer EndUpdate.
  BeginUpdate();
  FItems.clear();
  EndUpdate();
}

TVirtualListViewItem& TVirtualListViewCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  return *FItems[static_cast<size_t>(index)];
}

int TVirtualListViewCollection::IndexOf(const TVirtualListViewItem& item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == &item) return static_cast<int>(i);
  return -1;
}

void TVirtualListViewCollection::BeginUpdate() { ++FUpdateCount; }

void TVirtualListViewCollection::EndUpdate() {
  // Only the outermost EndUpdate notifies, and it does so even if nothing changed. A call without
  // a matching BeginUpdate is ignored, so the count never goes below zero.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TVirtualListViewCollection::Changed() {
  if (FUpdateCount == 0) Update();
}

void TVirtualListViewCollection::Update() {
  // A changed caption or image leaves the count alone and costs only the repaint.
  if (Count() != FListViewCount) {
    FListViewCount = Count();
    FListView->SetItemsCount(FListViewCount);
  }
  FListView->Invalidate();
}

void TVirtualListViewCollection::ListViewData(TVirtualListRow& row) {
  if (FOnBeforeItemData) FOnBeforeItemData(*this, row);
  // The before event may have changed the items, so the row is looked up only now.
  if (row.Index >= 0 && row.Index < Count()) {
    const TVirtualListViewItem& item = *FItems[static_cast<size_t>(row.Index)];
    row.Caption = item.Caption();
    row.ImageIndex = item.ImageIndex();
    if (FListView->IsReportStyle()) {
      const TStringList& subItems = item.GetSubItems();
      for (int i = 0; i < subItems.Count(); ++i) row.SubItems.push_back(subItems[i]);
    }
  }
  if (FOnAfterItemData) FOnAfterItemData(*this, row);
}

int TVirtualListViewCollection::ListViewDataFind(TItemFind find, const std::string& findString,
                                                 int startIndex, bool wrap) const {
  if (find != TItemFind::ifPartialString && find != TItemFind::ifExactString) return -1;
  // An empty search text matches the first row examined.
  const std::string wanted = AnsiUpperCase(findString);
  auto matches = [&](int i) {
    return AnsiUpperCase(FItems[static_cast<size_t>(i)]->Caption()).compare(0, wanted.size(),
                                                                            wanted) == 0;
  };
  const int count = Count();
  // A negative start counts as 0.
  for (int i = std::max(startIndex, 0); i < count; ++i)
    if (matches(i)) return i;
  if (wrap) {
    // With 5 rows and a start of 3, rows 3 and 4 are tried first, then 0 to 2. A start of 9 skips
    // the first loop, and the limit of 5 keeps this one within the items.
    const int end = std::min(startIndex, count);
    for (int i = 0; i < end; ++i)
      if (matches(i)) return i;
  }
  return -1;
}
