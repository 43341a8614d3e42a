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

#define XFORMIX_EXPORT extern "C" __attribute__((visibility("default")))

XFORMIX_EXPORT QHRESULT DllGetClassObject(const char* classId, QComClassFactory** factory) {
  try {
    return Server().GetClassObject(classId, factory);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

XFORMIX_EXPORT QHRESULT DllRegisterServer() {
  try {
    return Server().RegisterServer();
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

XFORMIX_EXPORT QHRESULT DllUnregisterServer() {
  try {
    return Server().UnregisterServer();
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

XFORMIX_EXPORT QHRESULT DllCanUnloadNow() {
  try {
    return Server().CanUnloadNow();
  } catch (...) {
    return S_FALSE;
  }
}
