#pragma once
// What the fuzz targets share: a failed check aborts, so that libFuzzer keeps the input, and a
// private scratch folder for targets that go through files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

inline void FuzzRequire(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// A folder of this process, made on first use; ends with "/". In memory where the system has a
// shared-memory file system, so that targets which write and sync files run at fuzzing speed.
inline const std::string& FuzzScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = "/dev/shm/quarnel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      pattern = "/tmp/quarnel-fuzz-XXXXXX";
      FuzzRequire(mkdtemp(pattern.data()) != nullptr, "scratch folder");
    }
    return pattern + "/";
  }();
  return folder;
}

inline void FuzzWriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FuzzRequire(static_cast<bool>(out), "writing a scratch file");
}

// The input cut at every NUL byte (at most max pieces; the last one keeps the rest).
inline std::vector<std::string> FuzzSplit(std::string_view input, size_t max) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < max) {
    const size_t at = input.find('\0');
    if (at == std::string_view::npos) break;
    pieces.emplace_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  pieces.emplace_back(input);
  return pieces;
}
