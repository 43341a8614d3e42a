// The library's exports: the class factory of Xformix, self-registration and the unload test.
// Nothing else of the library is visible outside it.

#include "platform/com/ComServ.h"
#include "xsltext/UnitXformix.h"

namespace {

TComServer& Server() {
  static TComServer server(BidvaneTypeLibrary(), {XformixClass()}, reinterpret_cast<const void*>(&Server));
  return server;
}

}  // namespace

QUARNEL_COM_SERVER_EXPORTS(Server)
