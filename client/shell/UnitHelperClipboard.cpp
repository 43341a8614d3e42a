/*
 * Carries data objects to and from the clipboard as sets, where copying null empties it and
 * pasting rebuilds each item.
 */
#include "client/shell/UnitHelperClipboard.h"

#include "client/core/UnitQVDataObject.h"

void CopyDataObjectToClipboard(TQVDataObjectClipboard& clipboard, const TQVDataObject* object) {
  if (object == nullptr) {
    clipboard.ClearClipboard();
    return;
  }
  TQVClipboardData data;
  data.Add(object);
  clipboard.Copy(data);
}

void PasteDataObjectsFromClipboard(TQVDataObjectClipboard& clipboard,
                                   const std::function<void(TQVDataObject& object)>& paste) {
  if (!clipboard.HasData()) return;
  TQVClipboardData data;
  clipboard.Paste(data);
  for (int i = 0; i < data.Count(); ++i) {
    std::unique_ptr<TQVDataObject> object = data.CreateObject(i);
    // The object is only lent and dies with this turn of the loop, so paste must copy what it
    // keeps.
    paste(*object);
  }
}
