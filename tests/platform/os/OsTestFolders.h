#pragma once
// Points the user's folders (XDG variables, TMPDIR, HOME) at a fresh folder for one test, so
// that no test touches the real user's files, and puts everything back afterwards.

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/os/Folders.h"

class OsTestFolders : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quarnel-os-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FRoot = pattern;
    for (const char* sub : {"config", "data", "runtime", "tmp", "home"})
      std::filesystem::create_directories(FRoot / sub);
    SetVariable("XDG_CONFIG_HOME", (FRoot / "config").string());
    SetVariable("XDG_DATA_HOME", (FRoot / "data").string());
    SetVariable("XDG_RUNTIME_DIR", (FRoot / "runtime").string());
    SetVariable("TMPDIR", (FRoot / "tmp").string());
    SetVariable("HOME", (FRoot / "home").string());
    ResetTempFolder(false);
  }

  void TearDown() override {
    ResetTempFolder(false);
    for (const auto& [name, value] : FSaved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(FRoot, ec);
  }

  // Sets (or, with nullopt, removes) a variable for this test only.
  void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    if (!FSaved.count(name)) {
      const char* old = std::getenv(name.c_str());
      FSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  std::string Path(const std::string& relative) const { return (FRoot / relative).string(); }

  std::filesystem::path FRoot;

private:
  std::map<std::string, std::optional<std::string>> FSaved;
};
