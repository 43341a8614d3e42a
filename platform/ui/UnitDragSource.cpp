#include "platform/ui/UnitDragSource.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

constexpr const char* SourceFormat = "application/x-quarnel-drag-source";

}  // namespace

void MarkDragSource(QMimeData& data, const QWidget* source) {
  // The process and the control's address: another program's mark names no control of ours.
  const QString mark = QString::number(QCoreApplication::applicationPid()) + ":" +
                       QString::number(reinterpret_cast<quintptr>(source), 16);
  data.setData(SourceFormat, mark.toUtf8());
}

QObject* DragSourceOf(const QDropEvent& event) {
  if (QObject* source = event.source()) return source;
  const QMimeData* data = event.mimeData();
  if (!data || !data->hasFormat(SourceFormat)) return nullptr;
  const QStringList parts = QString::fromUtf8(data->data(SourceFormat)).split(':');
  if (parts.size() != 2 || parts[0] != QString::number(QCoreApplication::applicationPid())) return nullptr;
  bool ok = false;
  const quintptr address = parts[1].toULongLong(&ok, 16);
  if (!ok || address == 0) return nullptr;
  // Only a control that still lives: the address is compared, never followed blindly.
  for (QWidget* widget : QApplication::allWidgets())
    if (reinterpret_cast<quintptr>(widget) == address) return widget;
  return nullptr;
}
