#pragma once
// List views in the report style (columns of captions and sub-items) over a model of their own
// items, or in owner-data mode over a row count whose rows a handler fills when they are shown
// (the virtual list-view collection drives that mode through IVirtualListView).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QStringList>
#include <QTreeView>

#include "platform/os/VirtualListViewCollection.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"

class TListView;
class TListViewModel;

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListItem {
public:
  explicit TListItem(TListView* owner);

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  int SubItemCount() const { return static_cast<int>(FSubItems.size()); }
  // The empty text beyond the last sub-item.
  std::string SubItem(int index) const;
  void SetSubItem(int index, const std::string& text);
  void AddSubItem(const std::string& text);
  void ClearSubItems();
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);
  bool Checked() const { return FChecked; }
  void SetChecked(bool value);

  void* Data() const { return FData.get(); }
  void SetData(std::shared_ptr<void> data) { FData = std::move(data); }
  template <class T>
  T* DataAs() const {
    return static_cast<T*>(FData.get());
  }

  TListView* ListView() const { return FOwner; }
  int Index() const;
  bool Selected() const;
  void SetSelected(bool value);
  // Removes and frees the item.
  void Delete();

  const std::vector<std::string>& SubItems() const { return FSubItems; }

private:
  friend class TListView;
  void Changed();

  TListView* FOwner;
  std::string FCaption;
  std::vector<std::string> FSubItems;
  int FImageIndex = -1;
  bool FChecked = false;
  std::shared_ptr<void> FData;
};

struct TListColumn {
  std::string Caption;
  int Width = 50;
};

class TListView : public QTreeView, public IVirtualListView {
  Q_OBJECT
  // The column captions, for translation pages.
  Q_PROPERTY(QStringList columnCaptions READ ColumnCaptions WRITE SetColumnCaptions)

public:
  explicit TListView(QWidget* parent = nullptr, const std::string& name = {});
  ~TListView() override;

  // Columns
  int AddColumn(const std::string& caption, int width = 50);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  const TListColumn& Column(int index) const;
  // Removes the column; the columns after it move one to the left.
  void DeleteColumn(int index);
  void SetColumnCaption(int index, const std::string& caption);
  void SetColumnWidth(int index, int width);
  int ColumnWidth(int index) const;
  QStringList ColumnCaptions() const;
  void SetColumnCaptions(const QStringList& captions);

  // Items
  TListItem* AddItem(const std::string& caption = {});
  TListItem* InsertItem(int index, const std::string& caption = {});
  int ItemCount() const;
  TListItem* Items(int index) const;
  void DeleteItem(int index);
  void ClearItems();
  int IndexOfItem(const TListItem* item) const;

  TListItem* Selected() const;
  int SelectedCount() const;
  std::vector<int> SelectedIndexes() const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool value);
  bool Checkboxes() const { return FCheckboxes; }
  void SetCheckboxes(bool value);
  // False lets the user edit captions in place.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  TViewStyle ViewStyle() const { return FViewStyle; }
  void SetViewStyle(TViewStyle style);
  TImageList* SmallImages() const { return FImages; }
  void SetSmallImages(TImageList* images);
  TPopupMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu) { FPopupMenu = menu; }
  void BeginUpdate();
  void EndUpdate();

  TColor Color() const;
  void SetColor(TColor color);

  std::function<void(TListView* sender, TListItem* item, bool selected)> OnSelectItem;
  std::function<void(TListView* sender)> OnDblClick;
  // After a caption was edited in place; text may be changed.
  std::function<void(TListView* sender, TListItem* item, std::string& text)> OnEdited;
  std::function<void(TListView* sender, int column)> OnColumnClick;
  // A check box was clicked.
  std::function<void(TListView* sender, TListItem* item)> OnItemChecked;
  // The selected rows are about to be dragged (setDragEnabled lets them be); clearing AllowDrag,
  // or raising, keeps them from being dragged this time. The drag's data names this list as its
  // source (UnitDragSource.h).
  std::function<void(TListView* sender, bool& allowDrag)> OnStartDrag;

  // IVirtualListView: owner-data mode
  bool OwnerData() const { return FOwnerData; }
  void SetOwnerData(bool value) override;
  void SetItemsCount(int count) override;
  // Owner-data rows added or removed at index without asking for the other rows again; the
  // selection and scroll position of the rows that stay are kept.
  void InsertItemsCount(int index, int count);
  void RemoveItemsCount(int index, int count);
  bool IsReportStyle() const override { return FViewStyle == TViewStyle::vsReport; }
  void Invalidate() override;
  void SetOnData(TDataEvent handler) override { FOnData = std::move(handler); }
  void SetOnDataFind(TDataFindEvent handler) override { FOnDataFind = std::move(handler); }
  // The row of the index as the handler fills it (owner-data mode).
  TVirtualListRow DataRow(int index) const;
  // Owner-data search through the find handler; -1 without one.
  int FindCaption(const std::string& text, int startIndex, bool partial, bool wrap) const;

protected:
  void startDrag(Qt::DropActions supportedActions) override;

private:
  friend class TListItem;
  friend class TListViewModel;
  void ItemChanged(const TListItem* item);
  void ApplyViewStyle();

  TListViewModel* FModel;
  std::vector<TListColumn> FColumns;
  std::vector<std::unique_ptr<TListItem>> FItems;
  bool FMultiSelect = false;
  bool FCheckboxes = false;
  bool FReadOnly = true;
  TViewStyle FViewStyle = TViewStyle::vsReport;
  QPointer<TImageList> FImages;
  QPointer<TPopupMenu> FPopupMenu;
  bool FOwnerData = false;
  int FItemsCount = 0;
  TDataEvent FOnData;
  TDataFindEvent FOnDataFind;
  int FUpdateCount = 0;
};
