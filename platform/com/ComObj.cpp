/*
 * Turns a class identifier into a live object and carries calls to it. The registry gives the
 * library path, the library is loaded once and cached, its factory makes the object, and Attach
 * wraps it in a handle with a copied method table. Invoke checks arguments against that table,
 * lends them to the object as C values, and copies the answer into C++ values before the object's
 * own Free functions take the originals back. Failing status codes become exceptions on the way.
 * Copies of a handle share one TData, which gives back a single reference at the end.
 */
#include "platform/com/ComObj.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"

// ---- Errors ------------------------------------------------------------------------------------

EOleSysError::EOleSysError(std::string message, HRESULT errorCode)
    : EOleError(message.empty() ? ComErrorMessage(errorCode) : std::move(message)),
      FErrorCode(errorCode) {}

std::string ComErrorMessage(HRESULT code) {
  switch (code) {
    case S_OK: return "The operation completed successfully.";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_FAIL: return "Unspecified error";
    case E_OUTOFMEMORY: return "Not enough storage is available to complete this operation.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case DISP_E_MEMBERNOTFOUND: return "Member not found.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_EXCEPTION: return "Exception occurred.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case SELFREG_E_TYPELIB: return "Failed to register/unregister type library";
    case SELFREG_E_CLASS: return "Failed to register/unregister class";
    case CO_E_DLLNOTFOUND: return "DLL for class not found";
    case CO_E_ERRORINDLL: return "Error in the DLL";
    case HRESULT_MOD_NOT_FOUND: return "The specified module could not be found.";
    default:
      // Failing codes are negative as HRESULT, so the cast shows the plain 32-bit pattern:
      // 0x80040202 gives "Unspecified error $80040202".
      return Format("Unspecified error %s", {"$" + IntToHex(static_cast<uint32_t>(code), 8)});
  }
}

void OleCheck(HRESULT code) {
  // Only negative codes raise; S_FALSE (1) passes like S_OK.
  if (Failed(code)) throw EOleSysError({}, code);
}

// ---- Class registry ----------------------------------------------------------------------------

std::string ComClassKey(std::string_view classId) { return "CLSID\\" + std::string(classId); }

std::string ComServerFileName(std::string_view classId) {
  // An empty identifier would otherwise ask for a key with no class part, "CLSID\\InprocServer32".
  if (classId.empty()) return {};
  TRegistry registry(HKEY_CLASSES_ROOT);
  if (!registry.OpenKeyReadOnly(ComClassKey(classId) + "\\InprocServer32")) return {};
  try {
    return registry.ReadString("");
  } catch (const ERegistryException&) {
    // A default value that cannot be read counts as not registered, so CreateComObject reports
    // both cases with the same code.
    return {};
  }
}

// ---- Objects -----------------------------------------------------------------------------------

namespace {

// Copies a text and gives the original back to the object that allocated it, also when the copy
// runs out of memory. A null text becomes "".
std::string TakeText(QComObject* object, char* text) {
  if (text == nullptr) return {};
  std::string result;
  try {
    result = text;
  } catch (...) {
    object->Vtbl->FreeText(object, text);
    throw;
  }
  object->Vtbl->FreeText(object, text);
  return result;
}

// Moves a result to this side: the content is copied first, then the object frees its own storage,
// on the exception path too. For a node list only the pointers are copied, not the nodes. An
// unknown kind leaves the result empty.
TComValue TakeValue(QComObject* object, QComValue& value) {
  TComValue result;
  try {
    switch (value.Kind) {
      case QCOM_BOOLEAN: result = value.Boolean != 0; break;
      case QCOM_DOUBLE: result = value.Double; break;
      case QCOM_TEXT:
        // The length decides, not the terminator, so a text with zero bytes inside arrives whole.
        result = value.Text != nullptr ? std::string(value.Text, value.TextLength) : std::string();
        break;
      case QCOM_NODELIST:
        result = TComNodes(value.Nodes, value.Nodes + value.NodeCount);
        break;
      default: break;
    }
  } catch (...) {
    object->Vtbl->FreeValue(object, &value);
    throw;
  }
  object->Vtbl->FreeValue(object, &value);
  return result;
}

// Server libraries stay loaded for the rest of the process, as their objects and the call-backs
// they set up in shared libraries may outlive any one object.
struct TServerLibrary {
  void* Handle = nullptr;
  QDllGetClassObject GetClassObject = nullptr;
};

std::mutex GLibrariesLock;

// The map is created on first use, so it also works for a call made while other static objects are
// still being initialised. Callers must hold GLibrariesLock.
std::map<std::string, TServerLibrary>& Libraries() {
  static std::map<std::string, TServerLibrary> libraries;
  return libraries;
}

// The lock covers both lookup and load, so two threads asking for the same path cannot both add
// it. The key is the path text as registered. Failures are not cached, and a later call tries
// again.
TServerLibrary LoadServerLibrary(const std::string& path) {
  std::lock_guard<std::mutex> guard(GLibrariesLock);
  auto& libraries = Libraries();
  auto found = libraries.find(path);
  if (found != libraries.end()) return found->second;
  // RTLD_NOW makes missing symbols fail here instead of in the middle of a later call. RTLD_LOCAL
  // keeps the exports apart, as all server libraries use the same four names.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw EOleSysError({}, HRESULT_MOD_NOT_FOUND);
  TServerLibrary library;
  library.Handle = handle;
  library.GetClassObject =
      reinterpret_cast<QDllGetClassObject>(dlsym(handle, QCOM_DLLGETCLASSOBJECT));
  if (library.GetClassObject == nullptr) {
    dlclose(handle);
    throw EOleSysError({}, CO_E_ERRORINDLL);
  }
  libraries.emplace(path, library);
  return library;
}

}  // namespace

// The state shared by all copies of a handle. It owns one reference to Object, and copying is
// disabled because a second destructor run would release that reference twice.
struct TComObject::TData {
  QComObject* Object = nullptr;
  std::vector<TComMethod> Methods;

  TData() = default;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;
  ~TData() {
    if (Object != nullptr) Object->Vtbl->Release(Object);
  }
};

TComObject TComObject::Attach(QComObject* object) {
  if (object == nullptr) throw EOleSysError({}, E_POINTER);
  auto data = std::make_shared<TData>();
  // Ownership is taken before the method table is read, so a failing GetMethodInfo releases the
  // object when data goes out of scope.
  data->Object = object;
  const int32_t count = object->Vtbl->GetMethodCount(object);
  for (int32_t i = 0; i < count; ++i) {
    QComMethodInfo info{};
    OleCheck(object->Vtbl->GetMethodInfo(object, i, &info));
    TComMethod method;
    method.Name = info.Name != nullptr ? info.Name : "";
    method.DispId = info.DispId;
    // The cast needs no table because TComType takes its values from the ABI's kinds.
    method.Result = static_cast<TComType>(info.ResultKind);
    for (int32_t p = 0; p < info.ParamCount; ++p)
      method.Params.push_back(static_cast<TComType>(info.ParamKinds[p]));
    data->Methods.push_back(std::move(method));
  }
  TComObject result;
  result.FData = std::move(data);
  return result;
}

const std::vector<TComMethod>& TComObject::Methods() const {
  static const std::vector<TComMethod> none;
  return FData != nullptr ? FData->Methods : none;
}

// The first match in interface order wins. The pointer refers into the shared table and is valid
// only while some handle to this object exists.
const TComMethod* TComObject::FindMethod(std::string_view name) const {
  for (const TComMethod& method : Methods())
    if (SameText(method.Name, name)) return &method;
  return nullptr;
}

QComObject* TComObject::Raw() const noexcept { return FData != nullptr ? FData->Object : nullptr; }

// On an empty handle the method list is empty, so this overload reports DISP_E_UNKNOWNNAME, while
// the one taking a TComMethod reports E_POINTER.
TComValue TComObject::Invoke(std::string_view name, const std::vector<TComValue>& arguments) const {
  const TComMethod* method = FindMethod(name);
  if (method == nullptr) throw EOleSysError({}, DISP_E_UNKNOWNNAME);
  return Invoke(*method, arguments);
}

TComValue TComObject::Invoke(const TComMethod& method, const std::vector<TComValue>& arguments) const {
  if (FData == nullptr) throw EOleSysError({}, E_POINTER);
  if (arguments.size() != method.Params.size()) throw EOleSysError({}, DISP_E_BADPARAMCOUNT);
  std::vector<QComValue> args(arguments.size());
  for (size_t i = 0; i < arguments.size(); ++i) {
    const TComValue& argument = arguments[i];
    // Kinds must match exactly and nothing is converted: the text "1" does not fit a double
    // parameter.
    if (ComTypeOf(argument) != method.Params[i]) throw EOleSysError({}, DISP_E_TYPEMISMATCH);
    QComValue& arg = args[i];
    arg = QComValue{};
    arg.Kind = static_cast<int32_t>(method.Params[i]);
    if (const auto* b = std::get_if<bool>(&argument)) arg.Boolean = *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&argument)) arg.Double = *d;
    if (const auto* s = std::get_if<std::string>(&argument)) {
      // Texts and node arrays are lent, not copied; they point into arguments, which must stay
      // unchanged until the call returns.
      arg.Text = s->c_str();
      arg.TextLength = s->size();
    }
    if (const auto* n = std::get_if<TComNodes>(&argument)) {
      arg.Nodes = n->data();
      arg.NodeCount = n->size();
    }
  }
  QComObject* object = FData->Object;
  QComValue result{};
  char* errorText = nullptr;
  const HRESULT code = object->Vtbl->Invoke(object, method.DispId, args.data(),
                                            static_cast<int32_t>(args.size()), &result, &errorText);
  // The text is taken before the status is looked at, so it is freed after a success as well. If
  // it is empty, the exception falls back to the platform's text for the code.
  std::string message = TakeText(object, errorText);
  if (Failed(code)) {
    object->Vtbl->FreeValue(object, &result);
    throw EOleException(std::move(message), code);
  }
  return TakeValue(object, result);
}

TComObject CreateComObject(std::string_view classId) {
  const std::string path = ComServerFileName(classId);
  // Only an absolute path: a bare name would be looked up along the loader's search path.
  if (path.empty() || path[0] != '/') throw EOleSysError({}, REGDB_E_CLASSNOTREG);
  const TServerLibrary library = LoadServerLibrary(path);
  // A string_view need not end in a zero byte, but the export expects a C string.
  const std::string id(classId);
  QComClassFactory* factory = nullptr;
  OleCheck(library.GetClassObject(id.c_str(), &factory));
  if (factory == nullptr) throw EOleSysError({}, CLASS_E_CLASSNOTAVAILABLE);
  QComObject* object = nullptr;
  const HRESULT code = factory->Vtbl->CreateInstance(factory, &object);
  // The factory is released before the status is checked, so a failed creation does not leave its
  // reference behind. The object does not need the client's factory reference.
  factory->Vtbl->Release(factory);
  OleCheck(code);
  return TComObject::Attach(object);
}
