#include "client/shell/ui/UnitCheckBoxImageList.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The box is drawn by the current style, so it matches the check boxes of the dialogs.
QIcon BoxImage(bool visible, bool checked, bool enabled) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  if (visible) {
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.rect = QRect(1, 1, 14, 14);
    option.state = (checked ? QStyle::State_On : QStyle::State_Off);
    if (enabled) option.state |= QStyle::State_Enabled;
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
  }
  return QIcon(pixmap);
}

}  // namespace

TImageListCheckBoxState::TImageListCheckBoxState(QObject* owner) : TImageList(owner, 16, 16) {
  LoadImages();
}

void TImageListCheckBoxState::LoadImages() {
  Clear();
  Add(BoxImage(false, false, true));  // CBSNONE
  Add(BoxImage(true, false, true));   // CBSUNCHECKED
  Add(BoxImage(true, true, true));    // CBSCHECKED
  Add(BoxImage(true, false, false));  // CBSGRAYUNCHECKED
  Add(BoxImage(true, true, false));   // CBSGRAYCHECKED
}
