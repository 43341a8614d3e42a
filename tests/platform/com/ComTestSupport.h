#pragma once
// Tests of automation servers work in a settings store of their own: XDG_CONFIG_HOME points at a
// fresh temporary folder for each test and is put back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace com_test {

class TPrivateSettingsStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/comstore-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FFolder = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    FHadOld = old != nullptr;
    if (FHadOld) FOld = old;
    setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
  }
  void TearDown() override {
    if (FFolder.empty()) return;
    if (FHadOld)
      setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(FFolder);
  }

  // The store's folder.
  std::string FFolder;

private:
  std::string FOld;
  bool FHadOld = false;
};

}  // namespace com_test
