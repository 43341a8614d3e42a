/*
 * Connects Qt widgets to the toolkit-independent placement and column-fitting rules.
 * SaveRestoreFormPlacement wraps a window in a TWidgetPlacementWindow, through which the rules
 * read and change position, size and state. The remaining helpers clear or fit list views and set
 * control values without emitting signals. Apart from the two window routines that raise for a nil
 * widget, the free functions ignore a nil control.
 */
#include "client/shell/ui/UnitSMFormUtilities.h"

#include <cstdint>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QWidget>

#include "client/core/UnitSMUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"

namespace {

// The system's code for a handle that names no window.
constexpr int ErrorInvalidWindowHandle = 1400;

TPlacementRect RectOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace

// ---- TWidgetPlacementWindow ---------------------------------------------------------------------

std::string TWidgetPlacementWindow::ClassName() const { return FWindow->metaObject()->className(); }

int TWidgetPlacementWindow::Left() const { return FWindow->x(); }

int TWidgetPlacementWindow::Top() const { return FWindow->y(); }

int TWidgetPlacementWindow::Width() const { return FWindow->width(); }

int TWidgetPlacementWindow::Height() const { return FWindow->height(); }

void TWidgetPlacementWindow::SetLeft(int value) { FWindow->move(value, FWindow->y()); }

void TWidgetPlacementWindow::SetTop(int value) { FWindow->move(FWindow->x(), value); }

void TWidgetPlacementWindow::SetWidth(int value) {
  // A TForm is sized through its own setter; any other widget is resized directly, with its
  // current height passed back so that only the width changes.
  if (auto* form = qobject_cast<TForm*>(FWindow)) {
    form->SetWidth(value);
  } else {
    FWindow->resize(value, FWindow->height());
  }
}

void TWidgetPlacementWindow::SetHeight(int value) {
  if (auto* form = qobject_cast<TForm*>(FWindow)) {
    form->SetHeight(value);
  } else {
    FWindow->resize(FWindow->width(), value);
  }
}

bool TWidgetPlacementWindow::Maximized() const { return FWindow->isMaximized(); }

// The maximized bit is added to the current state, so other state bits are kept.
void TWidgetPlacementWindow::Maximize() { FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized); }

TPlacementRect TWidgetPlacementWindow::NormalRect() const { return GetNormalRect(FWindow); }

bool TWidgetPlacementWindow::ShowingModal() const {
  if (auto* form = qobject_cast<TForm*>(FWindow)) return form->IsModal();
  return FWindow->isModal();
}

void TWidgetPlacementWindow::RemoveMinimizeButton() {
  // Visibility has to be read before the flag changes, since afterwards a shown window would
  // already report itself hidden. A window that was hidden stays hidden.
  const bool visible = FWindow->isVisible();
  FWindow->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  // Changing the flags hides a shown window.
  if (visible) FWindow->show();
}

std::vector<TPlacementRect> TWidgetPlacementWindow::Monitors() const {
  std::vector<TPlacementRect> monitors;
  for (QScreen* screen : QGuiApplication::screens()) monitors.push_back(RectOf(screen->geometry()));
  return monitors;
}

TPlacementRect TWidgetPlacementWindow::Desktop() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  // The virtual geometry spans all screens of the primary screen's virtual desktop, not just that
  // screen. With no screen at all the result is a default rectangle.
  return screen ? RectOf(screen->virtualGeometry()) : TPlacementRect{};
}

// ---- Placement ----------------------------------------------------------------------------------

std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacement(QWidget* window, const std::string& mode,
                                                           const std::string& keyName) {
  // Checked here because the adapter's methods use the widget pointer without testing it.
  if (!window) throw EAssertionFailed(SAssertionFailed);
  TWidgetPlacementWindow placement(window);
  // The cast selects the overload that works on the interface. The adapter is a local object, so
  // its address is good only for the duration of this call.
  return SaveRestoreFormPlacement(static_cast<IPlacementWindow*>(&placement), mode, keyName);
}

TPlacementRect GetNormalRect(QWidget* window) {
  if (!window || !window->isWindow()) {
    // Only the low 32 bits of the pointer go into the message; a nil widget is reported as handle
    // 0 with code 1400.
    const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    throw EQuarnelError(Format(SGetNormalRectFailed, {static_cast<int64_t>(handle), ErrorInvalidWindowHandle}));
  }
  // In these three states the current geometry is not the restored one, so Qt's remembered normal
  // geometry is preferred. If that is invalid, the current position and size are used instead.
  if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
    const QRect normal = window->normalGeometry();
    if (normal.isValid()) return RectOf(normal);
  }
  return {window->x(), window->y(), window->width(), window->height()};
}

// ---- List views ---------------------------------------------------------------------------------

void ClearListView(TListView* listView, bool freeData) {
  if (!listView) return;
  // Going from last to first keeps the remaining indexes valid: with three items the loop deletes
  // 2, 1 and 0.
  for (int i = listView->ItemCount() - 1; i >= 0; --i) {
    if (freeData) listView->Items(i)->SetData(nullptr);
    listView->DeleteItem(i);
  }
}

void FitListViewColumns(TListView* listView) {
  if (!listView || listView->ColumnCount() == 0) return;
  // Room for a vertical scroll bar is set aside whether or not one is showing. A 300 pixel wide
  // view with a 16 pixel bar leaves 300 - 16 - 4 = 280.
  const int available =
      listView->width() - listView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, listView) - 4;
  std::vector<int> widths;
  // All widths are collected before any is set, so the proportions come from the widths as they
  // were on entry.
  for (int i = 0; i < listView->ColumnCount(); ++i) widths.push_back(listView->ColumnWidth(i));
  const std::vector<int> fitted = FitColumnWidths(widths, available);
  for (int i = 0; i < listView->ColumnCount(); ++i) listView->SetColumnWidth(i, fitted[static_cast<size_t>(i)]);
}

// ---- Silent setters -------------------------------------------------------------------------------

void SetCheckedSilently(QAbstractButton* checkBox, bool checked) {
  if (!checkBox) return;
  // The blocker suppresses every signal of the control until the function returns, then restores
  // the earlier blocking state, so a control that was already blocked remains so.
  const QSignalBlocker blocker(checkBox);
  checkBox->setChecked(checked);
}

void SetEditTextSilently(QLineEdit* edit, const std::string& text) {
  if (!edit) return;
  const QSignalBlocker blocker(edit);
  edit->setText(QString::fromStdString(text));
}

void SetComboDropDownWidth(QComboBox* comboBox, int width) {
  // This sets a minimum on the list's view, so the drop-down may still be wider than the given
  // width.
  if (comboBox && comboBox->view()) comboBox->view()->setMinimumWidth(width);
}
