#pragma once
// Fakes for the launcher's tests: a private runtime folder (so no real client's lock is seen),
// scratch folders, and scripts that stand in for the installer and the client and record how
// they were run.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace updrift_test {

inline std::string MakeTempFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0600) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  chmod(path.c_str(), mode);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A fake program: records its $0 and arguments under log/<name>.*, marks "<name>.started",
// sleeps, and last (atomically) writes "<name>.done" with the argument count. The script is a
// package file: the launcher gives it its run permission itself.
inline std::string RecorderScript(const std::string& log, const std::string& name, const std::string& sleep = "0") {
  const std::string base = ShellQuote(log) + "/" + name;
  return "#!/bin/sh\n"
         "printf '%s' \"$0\" > " + base + ".program\n"
         "i=0\n"
         "for a in \"$@\"; do i=$((i+1)); printf '%s' \"$a\" > " + base + ".arg$i; done\n"
         ": > " + base + ".started\n"
         "sleep " + sleep + "\n"
         "echo $# > " + base + ".tmp && mv " + base + ".tmp " + base + ".done\n";
}

struct TRun {
  bool Done = false;
  std::string Program;
  std::vector<std::string> Arguments;
};

inline TRun ReadRun(const std::string& log, const std::string& name) {
  TRun run;
  const std::string base = log + "/" + name;
  run.Done = Exists(base + ".done");
  if (!run.Done) return run;
  run.Program = ReadFile(base + ".program");
  const int count = std::atoi(ReadFile(base + ".done").c_str());
  for (int i = 1; i <= count; ++i) run.Arguments.push_back(ReadFile(base + ".arg" + std::to_string(i)));
  return run;
}

// Scratch folders and a private runtime folder for the client's lock, for one test.
class TUpdriftFixture : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) FOldRuntime = old;
    FRoot = MakeTempFolder("quarnel-updrift-test");
    ASSERT_FALSE(FRoot.empty());
    FRuntime = FRoot + "/run";
    FLog = FRoot + "/log";
    // Blanks and both kinds of quotes, as a user's folder may have them.
    FPackages = FRoot + "/my \"temp\" folder's copy";
    std::filesystem::create_directories(FRuntime);
    std::filesystem::create_directories(FLog);
    std::filesystem::create_directories(FPackages);
    chmod(FRuntime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", FRuntime.c_str(), 1);
  }
  void TearDown() override {
    if (FOldRuntime) {
      setenv("XDG_RUNTIME_DIR", FOldRuntime->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(FRoot, ignored);
  }

  // The fake client that the launcher starts again.
  std::string WriteClient() {
    const std::string path = FPackages + "/Tarvix Browser";
    WriteFile(path, RecorderScript(FLog, "client"), 0700);
    return path;
  }
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string FRoot;
  std::string FRuntime;
  std::string FLog;
  std::string FPackages;
  std::optional<std::string> FOldRuntime;
};

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace updrift_test
