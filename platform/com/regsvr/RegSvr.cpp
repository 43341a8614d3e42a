// quarnel-regsvr [-u] <library>: registers (or with -u unregisters) the classes of an in-process
// automation server library in the user's class registry, by calling the library's own
// DllRegisterServer or DllUnregisterServer. The installation runs it for the libraries it puts in
// place.

#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/com/ComObj.h"

int main(int argc, char** argv) {
  bool unregister = false;
  const char* library = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0)
      unregister = true;
    else if (library == nullptr)
      library = argv[i];
    else
      library = nullptr, i = argc;
  }
  if (library == nullptr) {
    std::fprintf(stderr, "Usage: quarnel-regsvr [-u] <library>\n");
    return 2;
  }
  // The library registers the path it was loaded from, so load it by its absolute path.
  char path[PATH_MAX];
  if (realpath(library, path) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", library, ComErrorMessage(HRESULT_MOD_NOT_FOUND).c_str());
    return 1;
  }
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, dlerror());
    return 1;
  }
  const char* name = unregister ? QCOM_DLLUNREGISTERSERVER : QCOM_DLLREGISTERSERVER;
  auto function = reinterpret_cast<QDllRegisterServer>(dlsym(handle, name));
  if (function == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, ComErrorMessage(CO_E_ERRORINDLL).c_str());
    return 1;
  }
  const HRESULT result = function();
  if (Failed(result)) {
    std::fprintf(stderr, "%s in %s failed: %s\n", name, path, ComErrorMessage(result).c_str());
    return 1;
  }
  std::printf("%s in %s succeeded.\n", name, path);
  return 0;
}
