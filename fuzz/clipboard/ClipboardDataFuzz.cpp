// Data objects pasted from the clipboard: another program can put any bytes under the
// program's format name. The payload is deciphered and expanded, cut into elements, and each
// element's class looked up and an object made of it. A damaged payload gives an empty set,
// and an unknown element the clipboard's own error; nothing else may come out.
//
// Input: one flag byte (bit 0: the rest is the objects' XML, packed as the program packs it;
// else the rest is the payload itself), then the text.
// Seeds: fuzz/clipboard/seeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/core/UnitQVClipboard.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    SetPacketKey("FuzzKey0123456789abcdefghijklmnop");  // as after a login
    RegisterUserDataObjects();
    RegisterPermissionDataObjects();
    return true;
  }();
  (void)registered;
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string payload = (data[0] & 1) ? EncryptText(CompressString(text, true), true) : text;

  TQVClipboardData clipboard;
  clipboard.SetText(payload);
  for (int i = 0; i < clipboard.Count(); ++i) {
    try {
      std::unique_ptr<TQVDataObject> object = clipboard.CreateObject(i);
      FuzzRequire(object != nullptr, "an object for a known element");
    } catch (const EQuarnelError&) {
    }
  }
  // What was read packs again into a payload that reads back to the same items.
  TQVClipboardData again;
  std::string joined;
  for (int i = 0; i < clipboard.Count(); ++i) joined += clipboard.Item(i);
  if (!joined.empty()) {
    again.SetText(EncryptText(CompressString(joined, true), true));
    FuzzRequire(again.Count() == clipboard.Count(), "the items read back");
  }
  return 0;
}
