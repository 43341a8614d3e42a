#pragma once
// Temporary folders, files and SQLite reads for the report library's tests.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace report_test {

class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulary-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  std::string File(const std::string& name) const { return FPath + "/" + name; }
  const std::string& Path() const { return FPath; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

private:
  std::string FPath;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The rows of a query: columns joined with ",", rows with "|", NULL written as NULL; a failing
// query gives "error: " and SQLite's message.
inline std::string Query(const std::string& databaseFile, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "error: cannot open";
  }
  sqlite3_stmt* statement = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    result = std::string("error: ") + sqlite3_errmsg(db);
  } else {
    bool firstRow = true;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      if (!firstRow) result += "|";
      firstRow = false;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) result += ",";
        const unsigned char* text = sqlite3_column_text(statement, i);
        result += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

// A report-data document of one definitions section and one data section.
inline std::string ReportXML(const std::string& definitions, const std::string& data) {
  return "<?xml version=\"1.0\"?>\r\n<Database><TableDefinitions>" + definitions +
         "</TableDefinitions><TableData>" + data + "</TableData></Database>";
}

}  // namespace report_test
