#pragma once
// Helpers the tests of the core units have in common: what a call raises, and whole files.

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "platform/rtl/Exceptions.h"
#include "tests/client/core/ErrorOfTestSupport.h"

// The message of the E that f raises; "" when it raises nothing. Other exceptions pass through.
template <typename E = EQuarnelError, typename F>
std::string MessageOf(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}


// The bytes of a file; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates or replaces a file with the bytes.
inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}
