#pragma once
// The test setup of the extension library: a settings store of its own (XDG_CONFIG_HOME in a
// temporary folder) into which the built library registers itself, as an installation does.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/ComABI.h"

namespace xformix_test {

inline void* LibraryHandle() {
  static void* handle = dlopen(XFORMIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

inline std::string LibraryPath() { return std::filesystem::canonical(XFORMIX_LIBRARY).string(); }

template <typename F>
F LibraryExport(const char* name) {
  return reinterpret_cast<F>(dlsym(LibraryHandle(), name));
}

class TSettingsStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/xformixtest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    FHadOld = old != nullptr;
    if (FHadOld) FOld = old;
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
    ASSERT_NE(LibraryHandle(), nullptr) << dlerror();
  }
  void TearDown() override {
    if (FHadOld)
      setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(FFolder);
  }
  static QHRESULT Register() { return LibraryExport<QDllRegisterServer>(QCOM_DLLREGISTERSERVER)(); }
  static QHRESULT Unregister() { return LibraryExport<QDllUnregisterServer>(QCOM_DLLUNREGISTERSERVER)(); }
  static QHRESULT CanUnloadNow() { return LibraryExport<QDllCanUnloadNow>(QCOM_DLLCANUNLOADNOW)(); }

  std::string FFolder;
  std::string FOld;
  bool FHadOld = false;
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
