#pragma once
// The rows behind an owner-data (virtual) list view. The list view asks for each visible row
// when it paints it; the collection answers from its items. No widget is involved here: the
// list view is reached through IVirtualListView, which the user-interface layer implements.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"

class TQuarnelTreeNodeData;
class TVirtualListViewCollection;

inline constexpr const char* SListViewRequired = "A ListView is required!";

// One row as the list view shows it.
struct TVirtualListRow {
  int Index = -1;
  std::string Caption;
  int ImageIndex = -1;
  std::vector<std::string> SubItems;
};

enum class TItemFind { ifData, ifPartialString, ifExactString, ifNearest };

// What the collection needs of an owner-data list view.
class IVirtualListView {
public:
  // Fill the row whose Index is set.
  using TDataEvent = std::function<void(TVirtualListRow& row)>;
  // The index of the row found, -1 for none.
  using TDataFindEvent = std::function<int(TItemFind find, const std::string& findString,
                                           int startIndex, bool wrap)>;

  virtual ~IVirtualListView() = default;
  virtual void SetOwnerData(bool value) = 0;
  virtual void SetItemsCount(int count) = 0;
  // True in the details (report) style, the one that shows sub-items.
  virtual bool IsReportStyle() const = 0;
  // Visible rows are asked for again.
  virtual void Invalidate() = 0;
  virtual void SetOnData(TDataEvent handler) = 0;
  virtual void SetOnDataFind(TDataFindEvent handler) = 0;
};

class TVirtualListViewItem {
  struct TPassKey {
    explicit TPassKey() = default;
  };

public:
  TVirtualListViewItem(TPassKey, TVirtualListViewCollection& collection);
  TVirtualListViewItem(const TVirtualListViewItem&) = delete;
  TVirtualListViewItem& operator=(const TVirtualListViewItem&) = delete;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int value);
  // The navigation-tree node data of the row; not owned.
  TQuarnelTreeNodeData* Data() const { return FData; }
  void SetData(TQuarnelTreeNodeData* value);
  // Changes of the list notify the collection.
  TStringList& GetSubItems() { return FSubItems; }
  const TStringList& GetSubItems() const { return FSubItems; }

  int Index() const;
  TVirtualListViewCollection& Collection() const { return FCollection; }

private:
  friend class TVirtualListViewCollection;

  class TSubItems : public TStringList {
  public:
    explicit TSubItems(TVirtualListViewItem& owner) : FOwner(owner) {}

  protected:
    void Changed() override { FOwner.Changed(); }

  private:
    TVirtualListViewItem& FOwner;
  };

  void Changed();

  TVirtualListViewCollection& FCollection;
  std::string FCaption;
  int FImageIndex = -1;
  TQuarnelTreeNodeData* FData = nullptr;
  TSubItems FSubItems{*this};
};

class TVirtualListViewCollection {
public:
  // Called before and after a row is filled (row.Index tells which).
  using TRowEvent = std::function<void(TVirtualListViewCollection& sender, TVirtualListRow& row)>;

  // Binds the list view's data and data-find events and switches it to owner-data mode; raises
  // EQuarnelError SListViewRequired without a list view. The list view must outlive the
  // collection.
  explicit TVirtualListViewCollection(IVirtualListView* listView);
  // Clears the items, switches owner-data mode off and unbinds the two events.
  ~TVirtualListViewCollection();
  TVirtualListViewCollection(const TVirtualListViewCollection&) = delete;
  TVirtualListViewCollection& operator=(const TVirtualListViewCollection&) = delete;

  TVirtualListViewItem& Add();
  TVirtualListViewItem& Insert(int index);
  void Delete(int index);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises EListError SListIndexError for an index outside 0..Count-1.
  TVirtualListViewItem& GetItem(int index) const;
  int IndexOf(const TVirtualListViewItem& item) const;

  // Changes between BeginUpdate and the matching EndUpdate reach the list view once, at the end.
  void BeginUpdate();
  void EndUpdate();
  // Gives the list view the item count when it differs from the one it last got, then
  // invalidates it.
  void Update();

  IVirtualListView* ListView() const { return FListView; }
  void SetOnBeforeItemData(TRowEvent handler) { FOnBeforeItemData = std::move(handler); }
  void SetOnAfterItemData(TRowEvent handler) { FOnAfterItemData = std::move(handler); }

  // The list view's data event: fills one row.
  void ListViewData(TVirtualListRow& row);
  // The list view's data-find event: the first row from startIndex on (then, with wrap, from
  // the first row up to the one before startIndex) whose caption begins with findString, case
  // not regarded; only for the partial- and exact-string kinds. -1 when none.
  int ListViewDataFind(TItemFind find, const std::string& findString, int startIndex,
                       bool wrap) const;

private:
  friend class TVirtualListViewItem;
  void Changed();

  IVirtualListView* FListView;
  std::vector<std::unique_ptr<TVirtualListViewItem>> FItems;
  int FListViewCount = 0;
  int FUpdateCount = 0;
  TRowEvent FOnBeforeItemData;
  TRowEvent FOnAfterItemData;
};
