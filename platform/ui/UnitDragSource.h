#pragma once
// The control a drag inside the program began at. Qt names it only while its own drag runs; the
// drag's data carries it as well, so a drop can tell the program's controls from other programs
// (whose drags name no control) however the drop event was made.

class QDropEvent;
class QMimeData;
class QObject;
class QWidget;

// Marks data about to be dragged as coming from source.
void MarkDragSource(QMimeData& data, const QWidget* source);
// The control the drag began at; nullptr for a drag from outside the program or from a control
// that is gone.
QObject* DragSourceOf(const QDropEvent& event);
