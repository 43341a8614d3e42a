/*
 * Serves a library's classes to clients through C function tables. The constructor builds one
 * factory per class; GetClassObject finds it by identifier, CreateInstance wraps a new automation
 * object in a TDispatch, and Invoke checks the arguments, runs the method and turns its result or
 * exception into C values and a status code. Factory references and live objects are counted
 * together in the server's FObjects, explicit locks in FLocks, and CanUnloadNow reads both.
 * Registration writes the class, interface and type library entries by which clients find the
 * module.
 */
#include "platform/com/ComServ.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"

// ---- Arguments ---------------------------------------------------------------------------------

const QComValue& TComArguments::At(int32_t index, int32_t kind) const {
  // The accessors below all pass through this check. Invoke has already matched the arguments to
  // the declared kinds, so it fails when a method body reads an index or kind it did not declare;
  // Invoke then turns the exception into a status code.
  if (index < 0 || index >= FCount) throw EOleSysError({}, DISP_E_BADPARAMCOUNT);
  const QComValue& value = FValues[index];
  if (value.Kind != kind) throw EOleSysError({}, DISP_E_TYPEMISMATCH);
  return value;
}

bool TComArguments::Boolean(int32_t index) const { return At(index, QCOM_BOOLEAN).Boolean != 0; }

double TComArguments::Double(int32_t index) const { return At(index, QCOM_DOUBLE).Double; }

std::string TComArguments::Text(int32_t index) const {
  const QComValue& value = At(index, QCOM_TEXT);
  return value.Text != nullptr ? std::string(value.Text, value.TextLength) : std::string();
}

size_t TComArguments::NodeCount(int32_t index) const {
  const QComValue& value = At(index, QCOM_NODELIST);
  return value.Nodes != nullptr ? value.NodeCount : 0;
}

_xmlNode* TComArguments::Node(int32_t index, size_t position) const {
  const QComValue& value = At(index, QCOM_NODELIST);
  // A position past the end gives nullptr rather than an error, so FirstNode on an empty list is
  // nullptr. A wrong argument index still raises.
  if (value.Nodes == nullptr || position >= value.NodeCount) return nullptr;
  return value.Nodes[position];
}

_xmlNode* TComArguments::FirstNode(int32_t index) const { return Node(index, 0); }

// ---- Factories and objects ---------------------------------------------------------------------

namespace {

// A copy in memory of the C heap, which the peer gives back through FreeValue or FreeText.
char* CopyToHeap(std::string_view text) noexcept {
  // The extra byte is for the terminator: a text of 5 bytes takes 6. malloc is used because
  // FreeValue and FreeText give the memory back with free.
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Ends a failed call. An exception that carries a success code, such as S_FALSE, would look like a
// success to the client, so it is replaced by E_UNEXPECTED. If the message cannot be copied, the
// text stays null and the code alone reports the failure.
HRESULT FailCall(HRESULT code, const char* message, char** errorText) noexcept {
  if (Succeeded(code)) code = E_UNEXPECTED;
  if (errorText != nullptr && message != nullptr) *errorText = CopyToHeap(message);
  return code;
}

}  // namespace

// A class as clients see it, together with its parameter kinds in ABI form.
struct TComServer::TFactory {
  // What a client's pointer really points to. Base must stay the first member, since Of casts the
  // Base pointer back to THandle and reads Owner to reach the C++ object.
  struct THandle {
    QComClassFactory Base;
    TFactory* Owner;
  };
  THandle Handle{};
  TComServer* Server = nullptr;
  TAutoClass Class;
  // One list per entry of Class.Methods, at the same index. GetMethodInfo hands out pointers into
  // these lists, so they must not change after construction.
  std::vector<std::vector<int32_t>> ParamKinds;

  static TFactory* Of(QComClassFactory* self) { return reinterpret_cast<THandle*>(self)->Owner; }
  static uint32_t AddRef(QComClassFactory* self);
  static uint32_t Release(QComClassFactory* self);
  static HRESULT CreateInstance(QComClassFactory* self, QComObject** object);
  static HRESULT LockServer(QComClassFactory* self, int32_t lock);
};

// One object handed to a client: its reference count, the automation object it owns and the
// factory that describes its methods. It uses the same handle layout as TFactory.
struct TComServer::TDispatch {
  struct THandle {
    QComObject Base;
    TDispatch* Owner;
  };
  THandle Handle{};
  // Starts at 1, the reference that CreateInstance passes to its caller.
  std::atomic<uint32_t> References{1};
  // Not owned; the server keeps its factories until it is destroyed itself.
  TFactory* Factory = nullptr;
  std::unique_ptr<TAutoObject> Object;

  static TDispatch* Of(QComObject* self) { return reinterpret_cast<THandle*>(self)->Owner; }
  static uint32_t AddRef(QComObject* self);
  static uint32_t Release(QComObject* self);
  static int32_t GetMethodCount(QComObject* self);
  static HRESULT GetMethodInfo(QComObject* self, int32_t index, QComMethodInfo* info);
  static HRESULT GetIDOfName(QComObject* self, const char* name, int32_t* dispId);
  static HRESULT Invoke(QComObject* self, int32_t dispId, const QComValue* args, int32_t argCount,
                        QComValue* result, char** errorText);
  static void FreeValue(QComObject* self, QComValue* value);
  static void FreeText(QComObject* self, char* text);
};

namespace {

// The entries are matched by position, so their order must follow QComClassFactoryVtbl. AddRef and
// Release have the same signature, and swapping them would still compile.
const QComClassFactoryVtbl KFactoryVtbl = {
    &TComServer::TFactory::AddRef,
    &TComServer::TFactory::Release,
    &TComServer::TFactory::CreateInstance,
    &TComServer::TFactory::LockServer,
};

// Also matched by position, in the order of QComObjectVtbl.
const QComObjectVtbl KDispatchVtbl = {
    &TComServer::TDispatch::AddRef,       &TComServer::TDispatch::Release,
    &TComServer::TDispatch::GetMethodCount, &TComServer::TDispatch::GetMethodInfo,
    &TComServer::TDispatch::GetIDOfName,  &TComServer::TDispatch::Invoke,
    &TComServer::TDispatch::FreeValue,    &TComServer::TDispatch::FreeText,
};

}  // namespace

// Factories live as long as the server; their references only keep the library from unloading.
uint32_t TComServer::TFactory::AddRef(QComClassFactory* self) {
  ++Of(self)->Server->FObjects;
  // A fixed number, as there is no count per factory; the real count is the server-wide FObjects.
  return 2;
}

uint32_t TComServer::TFactory::Release(QComClassFactory* self) {
  --Of(self)->Server->FObjects;
  return 1;
}

// Builds the dispatch object completely before the client sees it. Until release() the unique_ptr
// owns it, so a null or throwing Create frees everything and leaves FObjects unchanged. Every
// exception ends here as a status code, because none may cross the C boundary.
HRESULT TComServer::TFactory::CreateInstance(QComClassFactory* self, QComObject** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  TFactory* factory = Of(self);
  try {
    auto dispatch = std::make_unique<TDispatch>();
    dispatch->Handle.Base.Vtbl = &KDispatchVtbl;
    dispatch->Handle.Owner = dispatch.get();
    dispatch->Factory = factory;
    dispatch->Object = factory->Class.Create();
    if (dispatch->Object == nullptr) return E_UNEXPECTED;
    ++factory->Server->FObjects;
    *object = &dispatch.release()->Handle.Base;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const EOleSysError& e) {
    return Failed(e.ErrorCode()) ? e.ErrorCode() : E_UNEXPECTED;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// Locks and unlocks must be paired, as CanUnloadNow tests FLocks for exactly zero.
HRESULT TComServer::TFactory::LockServer(QComClassFactory* self, int32_t lock) {
  if (lock != 0)
    ++Of(self)->Server->FLocks;
  else
    --Of(self)->Server->FLocks;
  return S_OK;
}

uint32_t TComServer::TDispatch::AddRef(QComObject* self) { return ++Of(self)->References; }

uint32_t TComServer::TDispatch::Release(QComObject* self) {
  TDispatch* dispatch = Of(self);
  const uint32_t left = --dispatch->References;
  if (left == 0) {
    // Read before the deletion below, since the path to the server runs through the dispatch
    // object.
    TComServer* server = dispatch->Factory->Server;
    try {
      std::unique_ptr<TDispatch> owned(dispatch);
    } catch (...) {
    }
    // Counted down only after the object is gone, so CanUnloadNow does not answer S_OK while its
    // destructor is still running in this library.
    --server->FObjects;
  }
  return left;
}

int32_t TComServer::TDispatch::GetMethodCount(QComObject* self) {
  return static_cast<int32_t>(Of(self)->Factory->Class.Methods.size());
}

// Name and ParamKinds point into the factory's data, not into copies, so the client must not free
// them. A method without parameters reports ParamCount 0, and its ParamKinds may then be null.
HRESULT TComServer::TDispatch::GetMethodInfo(QComObject* self, int32_t index, QComMethodInfo* info) {
  if (info == nullptr) return E_POINTER;
  const TFactory* factory = Of(self)->Factory;
  const auto& methods = factory->Class.Methods;
  if (index < 0 || static_cast<size_t>(index) >= methods.size()) return E_INVALIDARG;
  const TAutoMethod& method = methods[static_cast<size_t>(index)];
  const auto& kinds = factory->ParamKinds[static_cast<size_t>(index)];
  info->Name = method.Name.c_str();
  info->DispId = method.DispId;
  info->ResultKind = static_cast<int32_t>(method.Result);
  info->ParamCount = static_cast<int32_t>(kinds.size());
  info->ParamKinds = kinds.data();
  return S_OK;
}

// The first method with a matching name wins. The comparison runs inside the try block so that
// nothing thrown there reaches the client.
HRESULT TComServer::TDispatch::GetIDOfName(QComObject* self, const char* name, int32_t* dispId) {
  if (name == nullptr || dispId == nullptr) return E_POINTER;
  try {
    for (const TAutoMethod& method : Of(self)->Factory->Class.Methods)
      if (SameText(method.Name, name)) {
        *dispId = method.DispId;
        return S_OK;
      }
  } catch (...) {
    return E_UNEXPECTED;
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT TComServer::TDispatch::Invoke(QComObject* self, int32_t dispId, const QComValue* args,
                                      int32_t argCount, QComValue* result, char** errorText) {
  // Both outputs are reset before the checks that can fail, so after any failure the client can
  // pass them to FreeValue and FreeText without reading leftover memory.
  if (errorText != nullptr) *errorText = nullptr;
  if (result == nullptr) return E_POINTER;
  *result = QComValue{};
  TDispatch* dispatch = Of(self);
  const auto& methods = dispatch->Factory->Class.Methods;
  size_t index = 0;
  while (index < methods.size() && methods[index].DispId != dispId) ++index;
  // This and the checks below fail without an error text, so the client shows the platform's text
  // for the code.
  if (index == methods.size()) return DISP_E_MEMBERNOTFOUND;
  const TAutoMethod& method = methods[index];
  // The index found in Methods also selects the parameter kinds, as the constructor fills both in
  // the same order.
  const auto& kinds = dispatch->Factory->ParamKinds[index];
  if (argCount < 0 || static_cast<size_t>(argCount) != kinds.size()) return DISP_E_BADPARAMCOUNT;
  if (argCount > 0 && args == nullptr) return E_POINTER;
  for (int32_t i = 0; i < argCount; ++i)
    if (args[i].Kind != kinds[static_cast<size_t>(i)]) return DISP_E_TYPEMISMATCH;
  try {
    TComResult value = method.Call(*dispatch->Object, TComArguments(args, argCount));
    if (const auto* b = std::get_if<bool>(&value)) {
      result->Kind = QCOM_BOOLEAN;
      result->Boolean = *b ? 1 : 0;
    } else if (const auto* d = std::get_if<double>(&value)) {
      result->Kind = QCOM_DOUBLE;
      result->Double = *d;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      // The copy is made before result is touched, so running out of memory returns an empty
      // result.
      char* text = CopyToHeap(*s);
      if (text == nullptr) return FailCall(E_OUTOFMEMORY, nullptr, errorText);
      result->Kind = QCOM_TEXT;
      result->Text = text;
      // The length is passed separately so that zero bytes inside the text survive.
      result->TextLength = s->size();
    }
    // A value that is none of the three types above leaves result at QCOM_EMPTY, which is still a
    // success.
    return S_OK;
  } catch (const EOleSysError& e) {
    // This handler comes first to keep the code the method chose; the handlers below have none and
    // report E_UNEXPECTED.
    return FailCall(e.ErrorCode(), e.what(), errorText);
  } catch (const std::exception& e) {
    return FailCall(E_UNEXPECTED, e.what(), errorText);
  } catch (...) {
    return FailCall(E_UNEXPECTED, "Catastrophic failure", errorText);
  }
}

void TComServer::TDispatch::FreeValue(QComObject*, QComValue* value) {
  if (value == nullptr) return;
  // Only texts own memory here. Resetting the value afterwards makes a second call on it harmless,
  // because the kind is then QCOM_EMPTY.
  if (value->Kind == QCOM_TEXT) std::free(const_cast<char*>(value->Text));
  *value = QComValue{};
}

void TComServer::TDispatch::FreeText(QComObject*, char* text) { std::free(text); }

// ---- Server ------------------------------------------------------------------------------------

TComServer::TComServer(TTypeLibraryInfo library, std::vector<TAutoClass> classes,
                       const void* addressInModule)
    : FLibrary(std::move(library)), FModuleAddress(addressInModule) {
  for (TAutoClass& autoClass : classes) {
    auto factory = std::make_unique<TFactory>();
    factory->Handle.Base.Vtbl = &KFactoryVtbl;
    factory->Handle.Owner = factory.get();
    // Each factory keeps this pointer, so the server must stay at the same address for its whole
    // life.
    factory->Server = this;
    // The kinds must be collected before autoClass is moved into the factory below, which takes
    // its method list away.
    for (const TAutoMethod& method : autoClass.Methods) {
      std::vector<int32_t> kinds;
      for (TComType type : method.Params) kinds.push_back(static_cast<int32_t>(type));
      factory->ParamKinds.push_back(std::move(kinds));
    }
    factory->Class = std::move(autoClass);
    // Moving the unique_ptr leaves the factory where it is, so Handle.Owner stays right when the
    // vector grows.
    FFactories.push_back(std::move(factory));
  }
}

// Defined here rather than in the header because deleting the factories needs the full TFactory
// type.
TComServer::~TComServer() = default;

// The caller receives a counted reference and must release it; until then CanUnloadNow answers
// S_FALSE. An unknown identifier leaves *factory null.
HRESULT TComServer::GetClassObject(const char* classId, QComClassFactory** factory) noexcept {
  if (factory == nullptr) return E_POINTER;
  *factory = nullptr;
  if (classId == nullptr) return E_POINTER;
  try {
    for (const auto& f : FFactories)
      if (SameText(f->Class.ClassID, classId)) {
        TFactory::AddRef(&f->Handle.Base);
        *factory = &f->Handle.Base;
        return S_OK;
      }
  } catch (...) {
    return E_UNEXPECTED;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT TComServer::CanUnloadNow() const noexcept {
  return FObjects.load() == 0 && FLocks.load() == 0 ? S_OK : S_FALSE;
}

std::string TComServer::ModuleFileName() const { return ModuleFileNameOf(FModuleAddress); }

namespace {

// Creates the key if needed and sets one value; an empty name means the key's default value. The
// key is closed each time, so no write depends on the one before.
void WriteKey(TRegistry& registry, const std::string& key, const std::string& name,
              const std::string& value) {
  if (!registry.OpenKey("\\" + key, true)) throw EOleSysError({}, SELFREG_E_CLASS);
  registry.WriteString(name, value);
  registry.CloseKey();
}

std::string VersionText(const TTypeLibraryInfo& library) {
  return IntToStr(library.MajorVersion) + "." + IntToStr(library.MinorVersion);
}

}  // namespace

// Writes the entries that ComServerFileName later reads, plus those of the type library and
// interfaces. Libraries without a LibraryID and classes without an InterfaceID skip the parts that
// would need one.
void TComServer::Register() const {
  const std::string path = ModuleFileName();
  if (path.empty()) throw EOleSysError({}, SELFREG_E_CLASS);
  TRegistry registry(HKEY_CLASSES_ROOT);
  const std::string version = VersionText(FLibrary);
  if (!FLibrary.LibraryID.empty()) {
    const std::string key = ComTypeLibraryKey(FLibrary.LibraryID) + "\\" + version;
    WriteKey(registry, key, "", FLibrary.HelpString);
    // The locale is written in hexadecimal without padding: version 1.0 with LCID 1033 gives
    // "TypeLib\{id}\1.0\409\linux".
    WriteKey(registry, key + "\\" + IntToHex(FLibrary.LCID, 1) + "\\linux", "", path);
  }
  for (const auto& factory : FFactories) {
    const TAutoClass& autoClass = factory->Class;
    const std::string classKey = ComClassKey(autoClass.ClassID);
    WriteKey(registry, classKey, "", autoClass.Description);
    WriteKey(registry, classKey + "\\InprocServer32", "", path);
    WriteKey(registry, classKey + "\\InprocServer32", "ThreadingModel", autoClass.ThreadingModel);
    if (!FLibrary.LibraryID.empty()) {
      WriteKey(registry, classKey + "\\TypeLib", "", FLibrary.LibraryID);
      WriteKey(registry, classKey + "\\Version", "", version);
    }
    if (!autoClass.InterfaceID.empty()) {
      const std::string interfaceKey = ComInterfaceKey(autoClass.InterfaceID);
      WriteKey(registry, interfaceKey, "", autoClass.InterfaceName);
      if (!FLibrary.LibraryID.empty()) {
        WriteKey(registry, interfaceKey + "\\TypeLib", "", FLibrary.LibraryID);
        WriteKey(registry, interfaceKey + "\\TypeLib", "Version", version);
      }
    }
  }
}

// Deletes from the class, interface and library keys, above the subkeys that Register wrote. The
// library key carries no version here, unlike in Register.
void TComServer::Unregister() const {
  TRegistry registry(HKEY_CLASSES_ROOT);
  for (const auto& factory : FFactories) {
    registry.DeleteKey("\\" + ComClassKey(factory->Class.ClassID));
    if (!factory->Class.InterfaceID.empty())
      registry.DeleteKey("\\" + ComInterfaceKey(factory->Class.InterfaceID));
  }
  if (!FLibrary.LibraryID.empty()) registry.DeleteKey("\\" + ComTypeLibraryKey(FLibrary.LibraryID));
}

HRESULT TComServer::RegisterServer() noexcept {
  try {
    Register();
    return S_OK;
  } catch (const EOleSysError& e) {
    // The code of the failing step is passed on if it is a failure; anything else becomes
    // SELFREG_E_CLASS.
    return Failed(e.ErrorCode()) ? e.ErrorCode() : SELFREG_E_CLASS;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

HRESULT TComServer::UnregisterServer() noexcept {
  try {
    Unregister();
    return S_OK;
  } catch (...) {
    return SELFREG_E_CLASS;
  }
}

// Asks the dynamic loader which module contains the address. The loader may know it by a relative
// name or a link, so realpath makes it absolute, as CreateComObject accepts only paths that start
// with '/'. Any failure gives "", which Register reports as SELFREG_E_CLASS.
std::string ModuleFileNameOf(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0')
    return {};
  // realpath needs room for PATH_MAX bytes when it is given a buffer.
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return {};
  return resolved;
}

std::string ComTypeLibraryKey(std::string_view libraryId) {
  return "TypeLib\\" + std::string(libraryId);
}

std::string ComInterfaceKey(std::string_view interfaceId) {
  return "Interface\\" + std::string(interfaceId);
}
