#pragma once
// What the fuzz targets share: a failed check aborts, so that libFuzzer keeps the input, a
// private scratch folder for targets that go through files, and the cutting of inputs into parts.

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

// The text cut into lines as the importers read a file: at every "\n", a "\r" before it dropped;
// the piece after the last "\n" is a line too.
inline std::vector<std::string> FuzzTextLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}
