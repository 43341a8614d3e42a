#pragma once
// Copy and paste of data objects between the tree and list helpers and the program's clipboard
// format, free of widgets.

#include <functional>

#include "client/core/UnitQVClipboard.h"

class TQVDataObject;

// Places the object as a one-object set; without an object the clipboard is emptied.
void CopyDataObjectToClipboard(TQVDataObjectClipboard& clipboard, const TQVDataObject* object);

// Reads the set on the clipboard and hands a new object for each item, in order, to paste; each
// object is freed once paste returns. Nothing happens when the clipboard holds no set.
void PasteDataObjectsFromClipboard(TQVDataObjectClipboard& clipboard,
                                   const std::function<void(TQVDataObject& object)>& paste);
