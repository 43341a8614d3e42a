#pragma once
// The test setup of the extension library: a settings store of its own into which the built
// library registers itself, as an installation does.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/ComABI.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/TestPaths.h"

namespace xformix_test {

inline void* LibraryHandle() {
  static void* handle = dlopen(BuiltPath("Xformix"), RTLD_NOW | RTLD_LOCAL);
  return handle;
}

inline std::string LibraryPath() { return std::filesystem::canonical(BuiltPath("Xformix")).string(); }

template <typename F>
F LibraryExport(const char* name) {
  return reinterpret_cast<F>(dlsym(LibraryHandle(), name));
}

class TSettingsStoreTest : public com_test::TPrivateSettingsStoreTest {
protected:
  void SetUp() override {
    TPrivateSettingsStoreTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(LibraryHandle(), nullptr) << dlerror();
  }
  static QHRESULT Register() { return LibraryExport<QDllRegisterServer>(QCOM_DLLREGISTERSERVER)(); }
  static QHRESULT Unregister() { return LibraryExport<QDllUnregisterServer>(QCOM_DLLUNREGISTERSERVER)(); }
  static QHRESULT CanUnloadNow() { return LibraryExport<QDllCanUnloadNow>(QCOM_DLLCANUNLOADNOW)(); }
};

// Registered before every test.
class TRegisteredTest : public TSettingsStoreTest {
protected:
  void SetUp() override {
    TSettingsStoreTest::SetUp();
    ASSERT_EQ(Register(), QCOM_S_OK);
  }
};

}  // namespace xformix_test
