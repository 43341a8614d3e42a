// The service's answer to a data-object request or update: the packed text (compressed, then
// 6-bit text) in the CDATA section after the answer's first element, unpacked and loaded into
// an object of the element's registered class. Whatever the answer, only the session's, the
// unpacker's, the XML layer's or the object's own errors come out; text that unpacked packs and
// unpacks to itself again.
//
// Input: one flag byte (bit 0: the rest is the object's XML, which the target packs into an
// answer as the service does, inside the status head; else the rest is the answer itself, as
// the session hands it on), then the text.
// Seeds: fuzz/projects/packed-seeds (objects of the local stand-in service).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVSharedDataObjects.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitQVProject.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;  // as the start-up reads them
    RegisterSharedDataObjects();
    RegisterUserDataObjects();
    RegisterPermissionDataObjects();
    RegisterProjectDataObjects();
    return true;
  }();
  (void)registered;
  if (size == 0 || size > 128 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // As SendRequest hands it on: the status head around the payload.
  const std::string reply = (data[0] & 1) ? "<sv td=\"2026-01-02T03:04:05\"><qn:dataobject xmlns:qn=\"quarnel-node-2.2\">"
                                                "<![CDATA[" + PackText(text) + "]]></qn:dataobject></sv>"
                                          : text;
  TQuarnelServer session("fuzz-packed");
  std::string unpacked;
  try {
    unpacked = UnpackObjectReply(session, reply);
  } catch (const EQuarnelError&) {
    return 0;
  }
  if (data[0] & 1) FuzzRequire(unpacked == text, "a packed object unpacks to itself");
  FuzzRequire(UnpackText(PackText(unpacked)) == unpacked, "packing round-trips");
  try {
    std::unique_ptr<TQVDataObject> object = CreateRegisteredDataObject(unpacked);
    FuzzRequire(object != nullptr, "an object for a registered element");
    (void)object->GetXML();
  } catch (const EQuarnelError&) {
  }
  return 0;
}
