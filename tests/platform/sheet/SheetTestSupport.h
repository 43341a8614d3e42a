#pragma once
// Writing workbooks to a scratch folder and reading them back with an independent library
// (python3-xlrd for .xls, python3-openpyxl for .xlsx) through dump_workbook.py.

#include <cstdio>
#include "tests/TestPaths.h"
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace sheettest {

inline std::filesystem::path ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "sheettest.XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  return folder;
}

inline std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(SourceDir()) / "tests/platform/sheet/fixtures" / name;
}

// "0.cells.B2" -> "number|12" and so on; fails the test when the script fails.
inline std::map<std::string, std::string> DumpWorkbook(const std::filesystem::path& file) {
  const std::string script = SourceDir() + "/tests/platform/sheet/dump_workbook.py";
  const std::string command = "/usr/bin/python3 '" + script + "' '" + file.string() + "' 2>&1";
  std::map<std::string, std::string> result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return result;
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) result[line.substr(0, tab)] = line.substr(tab + 1);
    start = end + 1;
  }
  return result;
}

inline std::string Get(const std::map<std::string, std::string>& dump, const std::string& key) {
  const auto it = dump.find(key);
  return it == dump.end() ? std::string("<none>") : it->second;
}

}  // namespace sheettest
