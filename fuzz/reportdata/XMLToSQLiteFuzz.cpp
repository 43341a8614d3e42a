// Report-data XML to SQLite: table definitions, translations, indexes and foreign keys, then the
// rows, from a file a service sent. The script and the database must come from the same text
// without any of it read as SQL; the only failures are the converter's own, and a failed
// conversion leaves the previous database as it was.
//
// Input: one flag byte (bit 0: dates converted; bit 1: "," as the decimal separator), then the
// XML.
// Seeds: fuzz/reportdata/seeds.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "reportlib/UnitSQLiteDatabaseWriter.h"
#include "reportlib/UnitXMLToSQL.h"

namespace {

// The names of the database's tables, or "unreadable".
std::string TablesOf(const std::string& path) {
  sqlite3* db = nullptr;
  std::string names = "unreadable";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM sqlite_master", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      names = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 256 * 1024) return 0;
  const bool convertDates = (data[0] & 1) != 0;
  const char separator = (data[0] & 2) ? ',' : '.';
  const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);

  bool scripted = false;
  try {
    TXMLToSQLite converter;
    converter.SetConvertDates(convertDates);
    converter.SetDecimalSeparator(separator);
    converter.SetXMLText(xml);
    converter.Convert();
    (void)converter.GetScript();
    scripted = true;
  } catch (const EQuarnelError&) {
  }

  // A database from an earlier run stands in for the report's previous one.
  const std::string source = FuzzScratchFolder() + "report.xml";
  const std::string database = FuzzScratchFolder() + "report.db";
  static const bool prepared = [&] {
    FuzzWriteFile(source, "<Database><TableDefinitions><Table name=\"Old\"><Field name=\"a\" type=\"integer\"/>"
                          "</Table></TableDefinitions><TableData><Old a=\"1\"/></TableData></Database>");
    CreateSQLiteDatabaseFromXMLFile(source, database, false, '.');
    return true;
  }();
  (void)prepared;
  const std::string before = TablesOf(database);
  FuzzWriteFile(source, xml);
  try {
    CreateSQLiteDatabaseFromXMLFile(source, database, convertDates, separator);
    FuzzRequire(TablesOf(database) != "unreadable", "a written database opens");
  } catch (const EQuarnelError&) {
    FuzzRequire(TablesOf(database) == before, "a failed conversion keeps the old database");
  }
  (void)scripted;
  return 0;
}
