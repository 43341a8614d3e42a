#pragma once
// A private world for start-up tests: the user's folders (HOME and the XDG folders) point into a
// fresh temporary folder, the packet key is a test key, and program folders of both layouts are
// written there from the repository's data/.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "tests/TestPaths.h"

namespace startup_test {

inline constexpr const char* TestPacketKey = "StartupTestKey4Kp8Wn2Qz6";

inline std::string RepositoryData() { return SourceDir() + "/data"; }

inline std::string ReadRaw(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void WriteRaw(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline unsigned FileMode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Sets environment variables for the life of the object and puts the old values back.
class TEnvironmentScope {
public:
  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }
  ~TEnvironmentScope() {
    for (const auto& [name, value] : FSaved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

private:
  void Remember(const std::string& name) {
    if (FSaved.count(name)) return;
    const char* value = std::getenv(name.c_str());
    FSaved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> FSaved;
};

class TStartupWorld : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-startup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern + "/";
    Environment.Set("HOME", Root + "home");
    Environment.Set("XDG_DATA_HOME", Root + "home/.local/share");
    Environment.Set("XDG_CONFIG_HOME", Root + "home/.config");
    Environment.Set("XDG_CACHE_HOME", Root + "home/.cache");
    Environment.Set("LC_ALL", "en_US.UTF-8");
    Environment.Unset("QUARNEL_PACKET_KEY");
    std::filesystem::create_directories(Root + "home");
    SetPacketKey(TestPacketKey);
    GDebugXml = false;
  }

  void TearDown() override {
    GDebugXml = false;
    ClearPacketKey();
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }

  // <root>/bin/ with the normal layout of the repository's data.
  std::string NormalProgramFolder() {
    const std::string folder = Root + "bin/";
    if (!FNormalWritten) WriteInstallationData(RepositoryData(), folder, TDataLayout::dlNormal);
    FNormalWritten = true;
    return folder;
  }
  // <root>/dev/bin/ with the development layout; its sibling is <root>/dev/Common/.
  std::string DevelopmentProgramFolder() {
    const std::string folder = Root + "dev/bin/";
    if (!FDevelopmentWritten) WriteInstallationData(RepositoryData(), folder, TDataLayout::dlDevelopment);
    FDevelopmentWritten = true;
    return folder;
  }
  std::string UserFolder() const { return Root + "home/.local/share/Quarnel/Bidvane Desktop/"; }

  TEnvironmentScope Environment;
  std::string Root;

private:
  bool FNormalWritten = false;
  bool FDevelopmentWritten = false;
};

}  // namespace startup_test
