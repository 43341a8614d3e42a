#pragma once
// Controllers for lists of data objects: the list helper hooks the list's events once and every
// item carries an item helper that knows its data object and fills the item's texts.

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QPointer>

#include "platform/ui/UnitListView.h"

class QAbstractItemDelegate;
class TImageListCheckBoxState;
class TListItemHelper;
class TQVDataObject;

// An item-helper class: makes an unbound helper of its class.
using TListItemHelperClass = std::unique_ptr<TListItemHelper> (*)();

template <class T>
std::unique_ptr<TListItemHelper> MakeListItemHelper() {
  return std::make_unique<T>();
}
template <class T>
constexpr TListItemHelperClass ListItemHelperClassOf() {
  return &MakeListItemHelper<T>;
}

class TListViewHelper : public QObject {
  Q_OBJECT

public:
  explicit TListViewHelper(TListView* listView);
  ~TListViewHelper() override;

  TListView* ListView() const { return FListView; }

  // X and Y in the list's client coordinates.
  virtual void DoMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  virtual int CompareItems(TListItem* item1, TListItem* item2);
  virtual void Refresh();
  virtual TListItem* AddItem(TQVDataObject* dataObject, TListItemHelperClass helperClass);
  virtual void Populate();
  virtual void DeleteSelectedItems();

  static TListItemHelper* ItemHelper(const TListItem* item);
  static TQVDataObject* ItemDataObject(const TListItem* item);
  TListItemHelper* SelectedHelper() const;
  void NotifyItemChanged(TListItem* item);
  bool CheckBoxes() const { return FCheckBoxes; }
  void SetCheckBoxes(bool on);
  int SortColumn() const { return FSortColumn; }
  bool Ascending() const { return FAscending; }
  void SetSort(int column, bool ascending);
  void SortByColumn(int column);
  void Resort();
  TImageListCheckBoxState* StateImages() const { return FStateImages.get(); }
  // The area of an item's state image in the list's client coordinates (empty without one).
  QRect StateIconRect(TListItem* item) const;

  std::function<void(TListView* listView, TListItem* item)> OnItemChanged;
  bool SuppressItemChanged = false;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TListItemHelper;
  TListView* FListView;
  std::function<void(TListView*, int)> FOldColumnClick;
  QPointer<QAbstractItemDelegate> FOldDelegate;
  QAbstractItemDelegate* FDelegate = nullptr;
  std::unique_ptr<TImageListCheckBoxState> FStateImages;
  int FSortColumn = 0;
  bool FAscending = true;
  bool FCheckBoxes = false;
};

class TListItemHelper {
public:
  TListItemHelper() = default;
  virtual ~TListItemHelper() = default;
  TListItemHelper(const TListItemHelper&) = delete;
  TListItemHelper& operator=(const TListItemHelper&) = delete;

  virtual void RefreshStateImage();
  virtual void NotifyChanged();
  virtual void Create(TListViewHelper* listHelper, TQVDataObject* dataObject, TListItem* item);
  virtual void Refresh();
  virtual void Reload();
  virtual int GetStateIndex() { return 0; }
  virtual void ToggleCheck() {}

  static TListItemHelper* FromItem(const TListItem* item) { return TListViewHelper::ItemHelper(item); }
  bool CanMoveUp() const;
  bool CanMoveDown() const;
  void MoveUp();
  void MoveDown();
  void MoveToIndex(int index);

  TListViewHelper* ListHelper() const { return FListHelper; }
  TListItem* Item() const { return FItem; }
  TQVDataObject* DataObject() const { return FDataObject; }
  // The state image shown, -1 for none.
  int StateImageIndex() const { return FStateImageIndex; }

private:
  friend class TListViewHelper;
  TListViewHelper* FListHelper = nullptr;
  TListItem* FItem = nullptr;
  TQVDataObject* FDataObject = nullptr;
  int FStateImageIndex = -1;
};
