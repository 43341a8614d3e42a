#pragma once
/* The binary interface between a client and an in-process automation server library. Only C
 * types cross it: numbers, UTF-8 texts and libxml2 nodes. Each side frees what it allocated
 * (results and error texts through the object's own Free functions), and no C++ exception
 * crosses: every function reports failure through its HRESULT.
 *
 * A server library exports exactly the four functions named below (C linkage). The client finds
 * the library of a class identifier in the class registry (see ComObj.h), loads it, asks
 * DllGetClassObject for the class factory and has the factory create the object. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _xmlNode;

typedef int32_t QHRESULT;

/* The kinds of values an automation method takes and returns. */
enum {
  QCOM_EMPTY = 0,
  QCOM_BOOLEAN = 1,  /* Boolean: 0 or 1 */
  QCOM_DOUBLE = 2,   /* Double */
  QCOM_TEXT = 3,     /* Text/TextLength: UTF-8, also zero-terminated */
  QCOM_NODELIST = 4  /* Nodes/NodeCount: libxml2 nodes owned by the caller, valid for the call */
};

typedef struct QComValue {
  int32_t Kind;
  int32_t Boolean;
  double Double;
  const char* Text;
  size_t TextLength;
  struct _xmlNode* const* Nodes;
  size_t NodeCount;
} QComValue;

/* One method of an object's dispatch interface. The texts and the parameter kinds stay valid
 * while the object lives. */
typedef struct QComMethodInfo {
  const char* Name;
  int32_t DispId;
  int32_t ResultKind;
  int32_t ParamCount;
  const int32_t* ParamKinds;
} QComMethodInfo;

typedef struct QComObject QComObject;

typedef struct QComObjectVtbl {
  uint32_t (*AddRef)(QComObject* self);
  uint32_t (*Release)(QComObject* self);
  int32_t (*GetMethodCount)(QComObject* self);
  QHRESULT (*GetMethodInfo)(QComObject* self, int32_t index, QComMethodInfo* info);
  /* Names compare without regard to case; DISP_E_UNKNOWNNAME when there is none. */
  QHRESULT (*GetIDOfName)(QComObject* self, const char* name, int32_t* dispId);
  /* args are in declaration order and of the declared kinds. On success *result holds the
   * method's result (free it with FreeValue). On failure *errorText may hold the error's
   * description (free it with FreeText); *result is then empty. */
  QHRESULT (*Invoke)(QComObject* self, int32_t dispId, const QComValue* args, int32_t argCount,
                     QComValue* result, char** errorText);
  void (*FreeValue)(QComObject* self, QComValue* value);
  void (*FreeText)(QComObject* self, char* text);
} QComObjectVtbl;

struct QComObject {
  const QComObjectVtbl* Vtbl;
};

typedef struct QComClassFactory QComClassFactory;

typedef struct QComClassFactoryVtbl {
  uint32_t (*AddRef)(QComClassFactory* self);
  uint32_t (*Release)(QComClassFactory* self);
  /* A new object with one reference. */
  QHRESULT (*CreateInstance)(QComClassFactory* self, QComObject** object);
  QHRESULT (*LockServer)(QComClassFactory* self, int32_t lock);
} QComClassFactoryVtbl;

struct QComClassFactory {
  const QComClassFactoryVtbl* Vtbl;
};

/* The exports of a server library. classId is the identifier in braces ("{...}"), compared
 * without regard to case. DllCanUnloadNow answers S_OK when no object, factory or lock is alive,
 * else S_FALSE. */
typedef QHRESULT (*QDllGetClassObject)(const char* classId, QComClassFactory** factory);
typedef QHRESULT (*QDllRegisterServer)(void);
typedef QHRESULT (*QDllUnregisterServer)(void);
typedef QHRESULT (*QDllCanUnloadNow)(void);

#define QCOM_DLLGETCLASSOBJECT "DllGetClassObject"
#define QCOM_DLLREGISTERSERVER "DllRegisterServer"
#define QCOM_DLLUNREGISTERSERVER "DllUnregisterServer"
#define QCOM_DLLCANUNLOADNOW "DllCanUnloadNow"

/* Status codes, with the values the platform gives them. */
#define QCOM_S_OK ((QHRESULT)0)
#define QCOM_S_FALSE ((QHRESULT)1)
#define QCOM_E_UNEXPECTED ((QHRESULT)0x8000FFFF)
#define QCOM_E_NOTIMPL ((QHRESULT)0x80004001)
#define QCOM_E_NOINTERFACE ((QHRESULT)0x80004002)
#define QCOM_E_POINTER ((QHRESULT)0x80004003)
#define QCOM_E_FAIL ((QHRESULT)0x80004005)
#define QCOM_E_OUTOFMEMORY ((QHRESULT)0x8007000E)
#define QCOM_E_INVALIDARG ((QHRESULT)0x80070057)
#define QCOM_DISP_E_MEMBERNOTFOUND ((QHRESULT)0x80020003)
#define QCOM_DISP_E_TYPEMISMATCH ((QHRESULT)0x80020005)
#define QCOM_DISP_E_UNKNOWNNAME ((QHRESULT)0x80020006)
#define QCOM_DISP_E_EXCEPTION ((QHRESULT)0x80020009)
#define QCOM_DISP_E_BADPARAMCOUNT ((QHRESULT)0x8002000E)
#define QCOM_CLASS_E_CLASSNOTAVAILABLE ((QHRESULT)0x80040111)
#define QCOM_REGDB_E_CLASSNOTREG ((QHRESULT)0x80040154)
#define QCOM_SELFREG_E_TYPELIB ((QHRESULT)0x80040200)
#define QCOM_SELFREG_E_CLASS ((QHRESULT)0x80040201)
#define QCOM_CO_E_DLLNOTFOUND ((QHRESULT)0x800401F8)
#define QCOM_CO_E_ERRORINDLL ((QHRESULT)0x800401F9)

#define QCOM_SUCCEEDED(hr) (((QHRESULT)(hr)) >= 0)
#define QCOM_FAILED(hr) (((QHRESULT)(hr)) < 0)

#ifdef __cplusplus
}
#endif
