// A stand-in for the XSLT extension library: an automation server for the class Xformix with a
// few methods that show which object answered.

#include "platform/com/ComServ.h"

namespace {

// Serves one automation class whose methods let a test tell which object answered. The exported
// functions all forward to the one server built in Server(), whose class entry carries the method
// table and a maker of new objects. Echo answers from its argument alone, Calls counts within its
// own object, and Fail throws to show how an error travels back to the caller.
class TFakeXformix : public TAutoObject {
public:
  int Calls = 0;
};

std::vector<TAutoMethod> Methods() {
  using T = TComType;
  return {
      {"Echo", 1, T::ctText, {T::ctText},
       [](TAutoObject&, const TComArguments& a) -> TComResult { return "echo:" + a.Text(0); }},
      {"Calls", 2, T::ctDouble, {},
       [](TAutoObject& o, const TComArguments&) -> TComResult {
         // The cast holds because the class entry's maker creates nothing but TFakeXformix. The
         // count goes up before it is returned: a new object answers 1, then 2, so a second 1
         // means that another object was asked.
         return static_cast<double>(++static_cast<TFakeXformix&>(o).Calls);
       }},
      {"Fail", 3, T::ctText, {},
       [](TAutoObject&, const TComArguments&) -> TComResult { throw EQuarnelError("fake failure"); }},
  };
}

TComServer& Server() {
  static TComServer server(
      TTypeLibraryInfo{"{8E1C0B5A-2F47-4C39-A6D2-7B9E3F1A0C64}", "FakeXformixLibrary", "Fake", 1, 0, 0x409},
      {TAutoClass{"{BFFC7FF0-2221-4DA8-97FB-5C758FE14B13}", "Xformix", "{1673F38B-C0FD-4F11-A334-F99C4B2468E3}",
                  "IXformix", "Apartment", Methods(), [] { return std::make_unique<TFakeXformix>(); }}},
      reinterpret_cast<const void*>(&Server));
  return server;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) QHRESULT DllGetClassObject(const char* classId, QComClassFactory** factory) {
  return Server().GetClassObject(classId, factory);
}
__attribute__((visibility("default"))) QHRESULT DllRegisterServer() { return Server().RegisterServer(); }
__attribute__((visibility("default"))) QHRESULT DllUnregisterServer() { return Server().UnregisterServer(); }
__attribute__((visibility("default"))) QHRESULT DllCanUnloadNow() { return Server().CanUnloadNow(); }
}
