#pragma once
// The server side of in-process automation: what a server library builds its objects and its
// four exports (ComABI.h) from.
//
// A class is described by a TAutoClass: identifiers, its dispatch interface as a table of methods
// with typed parameters, and a function that makes the implementation object. TComServer hands
// out the class factories, counts objects and locks for DllCanUnloadNow, and writes and removes
// the class registry entries (ComObj.h) and the type library entries:
//   CLSID\{class}                   default: description
//   CLSID\{class}\InprocServer32    default: the library's absolute path; ThreadingModel
//   CLSID\{class}\TypeLib           default: {library}       CLSID\{class}\Version: "1.0"
//   TypeLib\{library}\1.0           default: help string     ...\1.0\<lcid hex>\linux: the path
//   Interface\{interface}           default: interface name  ...\TypeLib: {library}, Version
//
// Every call into a server runs inside the error boundary: an exception that leaves a method
// fails the call with E_UNEXPECTED (or the EOleSysError's own code) and the exception's message
// as the error's description; nothing is thrown across ComABI.h.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/ComObj.h"

// The arguments of one call, already checked against the method's declared kinds.
class TComArguments {
public:
  TComArguments(const QComValue* values, int32_t count) : FValues(values), FCount(count) {}
  int32_t Count() const noexcept { return FCount; }
  bool Boolean(int32_t index) const;
  double Double(int32_t index) const;
  std::string Text(int32_t index) const;
  size_t NodeCount(int32_t index) const;
  // The first node of a node-list argument; nullptr for an empty list.
  _xmlNode* FirstNode(int32_t index) const;
  _xmlNode* Node(int32_t index, size_t position) const;

private:
  const QComValue& At(int32_t index, int32_t kind) const;
  const QComValue* FValues;
  int32_t FCount;
};

// What a method returns: nothing, a boolean, a double or a text.
using TComResult = std::variant<std::monostate, bool, double, std::string>;

// The implementation object behind one automation object.
class TAutoObject {
public:
  virtual ~TAutoObject() = default;
};

struct TAutoMethod {
  std::string Name;
  int32_t DispId = 0;
  TComType Result = TComType::ctEmpty;
  std::vector<TComType> Params;
  std::function<TComResult(TAutoObject& object, const TComArguments& arguments)> Call;
};

struct TAutoClass {
  std::string ClassID;      // "{...}"
  std::string Description;  // the class's help string
  std::string InterfaceID;
  std::string InterfaceName;
  std::string ThreadingModel = "Apartment";
  std::vector<TAutoMethod> Methods;
  std::function<std::unique_ptr<TAutoObject>()> Create;
};

struct TTypeLibraryInfo {
  std::string LibraryID;
  std::string Name;
  std::string HelpString;
  int MajorVersion = 1;
  int MinorVersion = 0;
  int LCID = 0x409;
};

class TComServer {
public:
  // addressInModule: any address inside the server library, to find its file.
  TComServer(TTypeLibraryInfo library, std::vector<TAutoClass> classes, const void* addressInModule);
  ~TComServer();
  TComServer(const TComServer&) = delete;
  TComServer& operator=(const TComServer&) = delete;

  // The four exports.
  HRESULT GetClassObject(const char* classId, QComClassFactory** factory) noexcept;
  HRESULT RegisterServer() noexcept;
  HRESULT UnregisterServer() noexcept;
  HRESULT CanUnloadNow() const noexcept;

  // The absolute path of the server library's file; "" when it cannot be found.
  std::string ModuleFileName() const;
  const TTypeLibraryInfo& TypeLibrary() const noexcept { return FLibrary; }
  // Live objects, factory references and server locks.
  long ObjectCount() const noexcept { return FObjects.load(); }

  struct TFactory;
  struct TDispatch;

private:
  void Register() const;
  void Unregister() const;

  TTypeLibraryInfo FLibrary;
  std::vector<std::unique_ptr<TFactory>> FFactories;
  const void* FModuleAddress;
  mutable std::atomic<long> FObjects{0};
  mutable std::atomic<long> FLocks{0};
};

// The four exports of a server library, each calling server(), a function that returns the
// library's TComServer; a failure while it is first built becomes the export's error code.
#define QUARNEL_COM_SERVER_EXPORT extern "C" __attribute__((visibility("default")))
#define QUARNEL_COM_SERVER_EXPORTS(server)                                                                \
  QUARNEL_COM_SERVER_EXPORT QHRESULT DllGetClassObject(const char* classId, QComClassFactory** factory) { \
    try {                                                                                                 \
      return server().GetClassObject(classId, factory);                                                   \
    } catch (...) {                                                                                       \
      return E_UNEXPECTED;                                                                                \
    }                                                                                                     \
  }                                                                                                       \
  QUARNEL_COM_SERVER_EXPORT QHRESULT DllRegisterServer() {                                                \
    try {                                                                                                 \
      return server().RegisterServer();                                                                   \
    } catch (...) {                                                                                       \
      return SELFREG_E_CLASS;                                                                             \
    }                                                                                                     \
  }                                                                                                       \
  QUARNEL_COM_SERVER_EXPORT QHRESULT DllUnregisterServer() {                                              \
    try {                                                                                                 \
      return server().UnregisterServer();                                                                 \
    } catch (...) {                                                                                       \
      return SELFREG_E_CLASS;                                                                             \
    }                                                                                                     \
  }                                                                                                       \
  QUARNEL_COM_SERVER_EXPORT QHRESULT DllCanUnloadNow() {                                                  \
    try {                                                                                                 \
      return server().CanUnloadNow();                                                                     \
    } catch (...) {                                                                                       \
      return S_FALSE;                                                                                     \
    }                                                                                                     \
  }

// The absolute path of the loaded file that holds an address; "" when none.
std::string ModuleFileNameOf(const void* address);
// The type library key: "TypeLib\{library}".
std::string ComTypeLibraryKey(std::string_view libraryId);
// The interface key: "Interface\{interface}".
std::string ComInterfaceKey(std::string_view interfaceId);
