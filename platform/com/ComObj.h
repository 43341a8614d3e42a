#pragma once
// In-process automation objects without a system COM: a class registry in the settings store and
// creation of an object by its class identifier.
//
// The class registry lives under HKEY_CLASSES_ROOT of the settings store (platform/os/Registry.h):
//   CLSID\{class id}                  default value: the class's description
//   CLSID\{class id}\InprocServer32   default value: the absolute path of the server library;
//                                     ThreadingModel
// A server library writes and removes these entries in its DllRegisterServer and
// DllUnregisterServer (see ComServ.h). CreateComObject loads the library of a registered class
// (once per process; it stays loaded) and asks its class factory for a new object.
//
// An object answers calls by method name with typed arguments (ComABI.h: boolean, double, UTF-8
// text, list of libxml2 nodes). Failing calls raise EOleException with the object's message.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com/ComABI.h"
#include "platform/rtl/Exceptions.h"

using HRESULT = QHRESULT;

inline constexpr HRESULT S_OK = QCOM_S_OK;
inline constexpr HRESULT S_FALSE = QCOM_S_FALSE;
inline constexpr HRESULT E_UNEXPECTED = QCOM_E_UNEXPECTED;
inline constexpr HRESULT E_NOTIMPL = QCOM_E_NOTIMPL;
inline constexpr HRESULT E_NOINTERFACE = QCOM_E_NOINTERFACE;
inline constexpr HRESULT E_POINTER = QCOM_E_POINTER;
inline constexpr HRESULT E_FAIL = QCOM_E_FAIL;
inline constexpr HRESULT E_OUTOFMEMORY = QCOM_E_OUTOFMEMORY;
inline constexpr HRESULT E_INVALIDARG = QCOM_E_INVALIDARG;
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = QCOM_DISP_E_MEMBERNOTFOUND;
inline constexpr HRESULT DISP_E_TYPEMISMATCH = QCOM_DISP_E_TYPEMISMATCH;
inline constexpr HRESULT DISP_E_UNKNOWNNAME = QCOM_DISP_E_UNKNOWNNAME;
inline constexpr HRESULT DISP_E_EXCEPTION = QCOM_DISP_E_EXCEPTION;
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = QCOM_DISP_E_BADPARAMCOUNT;
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = QCOM_CLASS_E_CLASSNOTAVAILABLE;
inline constexpr HRESULT REGDB_E_CLASSNOTREG = QCOM_REGDB_E_CLASSNOTREG;
inline constexpr HRESULT SELFREG_E_TYPELIB = QCOM_SELFREG_E_TYPELIB;
inline constexpr HRESULT SELFREG_E_CLASS = QCOM_SELFREG_E_CLASS;
inline constexpr HRESULT CO_E_DLLNOTFOUND = QCOM_CO_E_DLLNOTFOUND;
inline constexpr HRESULT CO_E_ERRORINDLL = QCOM_CO_E_ERRORINDLL;
inline constexpr HRESULT HRESULT_MOD_NOT_FOUND = static_cast<HRESULT>(0x8007007Eu);

inline bool Succeeded(HRESULT code) { return code >= 0; }
inline bool Failed(HRESULT code) { return code < 0; }

QUARNEL_DECLARE_ERROR(EOleError, EQuarnelError)

// A failing status code; without a message the platform's text of the code.
class EOleSysError : public EOleError {
public:
  EOleSysError(std::string message, HRESULT errorCode);
  HRESULT ErrorCode() const noexcept { return FErrorCode; }

private:
  HRESULT FErrorCode;
};

// A call that an object failed, with the object's own description of the error.
class EOleException : public EOleSysError {
public:
  using EOleSysError::EOleSysError;
};

// The platform's text of a status code ("Class not registered", "Catastrophic failure", ...).
std::string ComErrorMessage(HRESULT code);
// Raises EOleSysError for a failing code.
void OleCheck(HRESULT code);

// The value kinds of ComABI.h; TComValue's alternatives are in the same order.
enum class TComType : int32_t {
  ctEmpty = QCOM_EMPTY,
  ctBoolean = QCOM_BOOLEAN,
  ctDouble = QCOM_DOUBLE,
  ctText = QCOM_TEXT,
  ctNodeList = QCOM_NODELIST
};
using TComNodes = std::vector<_xmlNode*>;
using TComValue = std::variant<std::monostate, bool, double, std::string, TComNodes>;

inline TComType ComTypeOf(const TComValue& value) { return static_cast<TComType>(value.index()); }

// ---- Class registry ----------------------------------------------------------------------------

// "CLSID\{class id}".
std::string ComClassKey(std::string_view classId);
// The registered server library of a class; "" when the class is not registered.
std::string ComServerFileName(std::string_view classId);

// ---- Objects -----------------------------------------------------------------------------------

struct TComMethod {
  std::string Name;
  int32_t DispId = 0;
  TComType Result = TComType::ctEmpty;
  std::vector<TComType> Params;
};

// A shared handle to an object of a server library; the object is released with the last handle.
class TComObject {
public:
  TComObject() = default;
  bool IsEmpty() const noexcept { return FData == nullptr; }
  explicit operator bool() const noexcept { return FData != nullptr; }

  // The methods of the object's dispatch interface, in the interface's order.
  const std::vector<TComMethod>& Methods() const;
  // The method of that name (without regard to case); nullptr when there is none.
  const TComMethod* FindMethod(std::string_view name) const;

  // Calls the method with arguments of its declared kinds. Raises EOleSysError with
  // DISP_E_UNKNOWNNAME, DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH for a call that does not fit,
  // and EOleException with the object's message and code when the method fails.
  TComValue Invoke(std::string_view name, const std::vector<TComValue>& arguments) const;
  TComValue Invoke(const TComMethod& method, const std::vector<TComValue>& arguments) const;

  // The object itself (without a reference of its own).
  QComObject* Raw() const noexcept;

  // Takes over one reference of a raw object.
  static TComObject Attach(QComObject* object);

private:
  struct TData;
  std::shared_ptr<TData> FData;
};

// A new object of a registered class. Raises EOleSysError: "Class not registered" when the class
// registry has no server library for it (or the path is not absolute), "The specified module
// could not be found." when the library cannot be loaded, "Error in the DLL" when it lacks the
// factory export, and the factory's own failure otherwise.
TComObject CreateComObject(std::string_view classId);
