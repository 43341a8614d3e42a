#pragma once
// The supplier-management routines on windows and controls: the window placement of a widget,
// its normal rectangle, list-view clearing and column fitting, and setters that leave the
// control's handlers out.

#include <memory>
#include <string>

#include "client/core/UnitFormPlacement.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;
class TListView;

inline constexpr const char* SGetNormalRectFailed = "GetNormalRect(%x) failed %d";

// A top-level widget as the placement rules see it. Left and top are the frame's position,
// width and height the form's size.
class TWidgetPlacementWindow : public IPlacementWindow {
public:
  explicit TWidgetPlacementWindow(QWidget* window) : FWindow(window) {}

  std::string ClassName() const override;
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  void SetLeft(int value) override;
  void SetTop(int value) override;
  void SetWidth(int value) override;
  void SetHeight(int value) override;
  bool Maximized() const override;
  void Maximize() override;
  TPlacementRect NormalRect() const override;
  bool ShowingModal() const override;
  void RemoveMinimizeButton() override;
  std::vector<TPlacementRect> Monitors() const override;
  TPlacementRect Desktop() const override;

private:
  QWidget* FWindow;
};

// SaveRestoreFormPlacement of UnitFormPlacement.h for a window; a nil window raises the
// assertion error.
std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacement(QWidget* window, const std::string& mode,
                                                           const std::string& keyName = {});
// The window's normal (restored) rectangle; raises SGetNormalRectFailed for a nil widget or one
// that is not a window.
TPlacementRect GetNormalRect(QWidget* window);

// Deletes every item, last to first; with freeData each item's data goes first.
void ClearListView(TListView* listView, bool freeData);
// Shares the list view's width (less a vertical scroll bar and 4 pixels) among its columns in
// the proportion of their widths (FitColumnWidths).
void FitListViewColumns(TListView* listView);
// Checks or edits without raising the control's handlers.
void SetCheckedSilently(QAbstractButton* checkBox, bool checked);
void SetEditTextSilently(QLineEdit* edit, const std::string& text);
// The width of the combo box's drop-down list.
void SetComboDropDownWidth(QComboBox* comboBox, int width);
