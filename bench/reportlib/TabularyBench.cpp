// Making a report database from report-data XML (reading the file, converting, inserting,
// putting the file in place) against an anchor of libxml2's text reader, the C++ library and
// SQLite alone that reads the same file, converts each value by its field's type and inserts it
// with prepared statements (one row per step) into a fresh database with the same settings in
// one transaction. 200 000 rows in four tables; each measurement is one run. Items per second
// count rows. Before timing, both databases are checked to hold the same rows (every value, with
// its storage class, in rowid order). The conversion reads on a worker thread beside the writing
// one, so its CPU time counts both threads (MeasureProcessCPUTime); the ratio of the goal is
// taken on both columns.
#include <benchmark/benchmark.h>

#include <libxml/xmlreader.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "platform/rtl/SysUtils.h"
#include "reportlib/UnitSQLite.h"
#include "reportlib/UnitSQLiteDatabaseWriter.h"
#include "reportlib/UnitXMLToSQL.h"

namespace {

// Rows per table of the run at hand: each benchmark sets it from its argument (500, 5 000 and
// 50 000: 2 000 to 200 000 rows in all).
int RowsPerTable = 50000;
constexpr int TableCount = 4;
int RowCount() { return RowsPerTable * TableCount; }

struct TBenchColumn {
  const char* Name;
  const char* Type;
};

struct TBenchTable {
  const char* Name;
  std::vector<TBenchColumn> Columns;
};

const std::vector<TBenchTable>& Tables() {
  static const std::vector<TBenchTable> tables = {
      {"Suppliers", {{"id", "integer"}, {"name", "string"}, {"rating", "float"}, {"active", "boolean"}, {"joined", "datetime"}}},
      {"Orders", {{"id", "integer"}, {"supplierid", "integer"}, {"amount", "float"}, {"placed", "datetime"}, {"note", "string"}}},
      {"Lines", {{"id", "integer"}, {"orderid", "integer"}, {"quantity", "integer"}, {"price", "float"}, {"description", "string"}}},
      {"Notes", {{"id", "integer"}, {"lineid", "integer"}, {"text", "string"}}},
  };
  return tables;
}

// The text of one value of the file.
std::string ValueText(int table, int column, int row) {
  const std::string type = Tables()[table].Columns[column].Type;
  const int n = row * 7 + column * 13 + table;
  if (column == 0) return std::to_string(row + 1);
  if (type == "integer") return std::to_string(n % 50000 + 1);
  if (type == "float") return std::to_string(n % 10000) + "." + std::to_string(n % 100);
  if (type == "boolean") return n % 2 == 0 ? "true" : "false";
  if (type == "datetime") {
    char text[32];
    std::snprintf(text, sizeof text, "20%02d-%02d-%02dT%02d:%02d:%02d", 10 + n % 15, 1 + n % 12,
                  1 + n % 28, n % 24, n % 60, (n * 3) % 60);
    return text;
  }
  static const char* words[] = {"Bolts & nuts", "Caf\xC3\xA9 supplies", "Steel \"grade A\"",
                                "Packaging", "Supplier's own freight", "Misc."};
  return std::string(words[n % 6]) + " " + std::to_string(n);
}

struct TFixture {
  std::string Folder;
  std::string XMLFile;
};

const TFixture& Fixture() {
  static std::map<int, TFixture> fixtures;
  auto found = fixtures.find(RowsPerTable);
  if (found != fixtures.end()) return found->second;
  const TFixture& fixture = fixtures[RowsPerTable] = [] {
    TFixture f;
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulary-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    f.Folder = pattern;
    f.XMLFile = f.Folder + "/data.xml";

    std::string xml = "<?xml version=\"1.0\"?>\r\n<Database>\r\n<TableDefinitions>\r\n";
    for (const TBenchTable& table : Tables()) {
      xml += std::string("<Table name=\"") + table.Name + "\" nodename=\"" + table.Name + "\">\r\n";
      for (const TBenchColumn& column : table.Columns)
        xml += std::string("<Field name=\"") + column.Name + "\" type=\"" + column.Type + "\"/>\r\n";
      xml += "</Table>\r\n";
    }
    xml += "</TableDefinitions>\r\n<TableData>\r\n";
    for (size_t t = 0; t < Tables().size(); ++t) {
      const TBenchTable& table = Tables()[t];
      for (int row = 0; row < RowsPerTable; ++row) {
        xml += std::string("<") + table.Name;
        for (size_t c = 0; c < table.Columns.size(); ++c) {
          xml += std::string(" ") + table.Columns[c].Name + "=\"";
          AppendXMLEncoded(xml, ValueText(static_cast<int>(t), static_cast<int>(c), row));
          xml += "\"";
        }
        xml += "/>\r\n";
      }
    }
    xml += "</TableData>\r\n</Database>\r\n";
    std::ofstream(f.XMLFile, std::ios::binary) << xml;
    return f;
  }();
  return fixture;
}


std::string FreshDatabase(const char* name) {
  const std::string file = Fixture().Folder + "/" + name;
  std::filesystem::remove(file);
  return file;
}

void Convert(const std::string& database) {
  CreateSQLiteDatabaseFromXMLFile(Fixture().XMLFile, database, true, '.');
}

// ---- The anchor: libxml2's text reader, the C++ library and SQLite alone ----------------------

enum TAnchorType { AtText, AtInteger, AtBoolean, AtFloat, AtDateTime };

TAnchorType AnchorType(const std::string& word) {
  if (word == "integer") return AtInteger;
  if (word == "boolean") return AtBoolean;
  if (word == "float") return AtFloat;
  if (word == "datetime") return AtDateTime;
  return AtText;
}

// Days from 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYY-MM-DDThh:mm:ss" in UTC to a local date and time as days since 1899-12-30.
double AnchorDateTime(const char* text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &se) != 6) return 0;
  const int64_t seconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + se;
  const time_t utc = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&utc, &local);
  // Whole days and the part of a day added separately, as a day count is usually built.
  const int64_t total = seconds + local.tm_gmtoff + int64_t{25569} * 86400;
  int64_t days = total / 86400, rest = total % 86400;
  if (rest < 0) rest += 86400, --days;
  return static_cast<double>(days) + static_cast<double>(rest) / 86400.0;
}

void BindValue(sqlite3_stmt* statement, int at, TAnchorType type, const char* text) {
  const size_t length = std::strlen(text);
  switch (type) {
    case AtInteger:
    case AtBoolean: {
      int64_t value = 0;
      if (type == AtBoolean && strcasecmp(text, "true") == 0) value = 1;
      else if (type == AtInteger || strcasecmp(text, "false") != 0) std::from_chars(text, text + length, value);
      sqlite3_bind_int64(statement, at, value);
      return;
    }
    case AtFloat: {
      double value = 0;
      std::from_chars(text, text + length, value);
      sqlite3_bind_double(statement, at, value);
      return;
    }
    case AtDateTime:
      sqlite3_bind_double(statement, at, AnchorDateTime(text));
      return;
    default:
      sqlite3_bind_text(statement, at, text, static_cast<int>(length), SQLITE_TRANSIENT);
  }
}

struct TAnchorTable {
  std::string Name;
  std::vector<std::string> Columns;
  std::vector<TAnchorType> Types;
  std::map<std::string, int> ColumnOf;
  sqlite3_stmt* Insert = nullptr;
};

std::string NameOf(xmlTextReaderPtr reader) { return reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)); }

std::string AttributeOf(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The same tables and settings as the conversion (the file's pragmas, a connection without
// SQLite's locks, one transaction), the file read with libxml2's text reader, each value converted
// by its field's type and bound to its table's prepared insert, a row per step, and the file
// synced at the end.
void AnchorConvert(const std::string& database) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    std::abort();
  auto run = [db](const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  };
  run("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
  run("CREATE TABLE private_ForeignKeys (tablename varchar(255), fieldname varchar(255), "
      "foreigntablename varchar(255), foreignfieldname varchar(255))");
  xmlTextReaderPtr reader = xmlReaderForFile(Fixture().XMLFile.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  if (!reader) std::abort();
  std::vector<TAnchorTable> tables;
  std::map<std::string, size_t> tableOfNode;
  int depth = -1;  // of TableData's rows once it is open
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    const int at = xmlTextReaderDepth(reader);
    if (depth < 0) {
      const std::string name = NameOf(reader);
      if (name == "Table") {
        tableOfNode[AttributeOf(reader, "nodename")] = tables.size();
        tables.emplace_back().Name = AttributeOf(reader, "name");
      } else if (name == "Field" && !tables.empty()) {
        TAnchorTable& table = tables.back();
        table.ColumnOf[AttributeOf(reader, "name")] = static_cast<int>(table.Columns.size());
        table.Columns.push_back(AttributeOf(reader, "name"));
        table.Types.push_back(AnchorType(AttributeOf(reader, "type")));
      } else if (name == "TableData") {
        depth = at + 1;
        for (TAnchorTable& table : tables) {
          std::string create = "CREATE TABLE \"" + table.Name + "\" (";
          std::string insert = "INSERT INTO \"" + table.Name + "\" (";
          std::string parameters;
          for (size_t c = 0; c < table.Columns.size(); ++c) {
            const char* comma = c > 0 ? ", " : "";
            const TAnchorType type = table.Types[c];
            create += std::string(comma) + "\"" + table.Columns[c] + "\" " +
                      (type == AtText ? "TEXT" : type == AtInteger || type == AtBoolean ? "INTEGER" : "REAL");
            insert += std::string(comma) + "\"" + table.Columns[c] + "\"";
            parameters += std::string(comma) + "?" + std::to_string(c + 1);
          }
          run(create + ")");
          if (sqlite3_prepare_v2(db, (insert + ") VALUES (" + parameters + ")").c_str(), -1, &table.Insert, nullptr) !=
              SQLITE_OK)
            std::abort();
        }
      }
      continue;
    }
    if (at != depth) continue;
    const auto found = tableOfNode.find(NameOf(reader));
    if (found == tableOfNode.end()) continue;
    TAnchorTable& table = tables[found->second];
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
      const auto column = table.ColumnOf.find(NameOf(reader));
      if (column == table.ColumnOf.end()) continue;
      BindValue(table.Insert, column->second + 1, table.Types[static_cast<size_t>(column->second)],
                reinterpret_cast<const char*>(xmlTextReaderConstValue(reader)));
    }
    if (sqlite3_step(table.Insert) != SQLITE_DONE) std::abort();
    sqlite3_reset(table.Insert);
    sqlite3_clear_bindings(table.Insert);
  }
  xmlFreeTextReader(reader);
  for (TAnchorTable& table : tables) sqlite3_finalize(table.Insert);
  run("COMMIT");
  sqlite3_close(db);
  // The file made durable, as the conversion does before putting its file in place.
  const int descriptor = open(database.c_str(), O_RDONLY);
  if (descriptor < 0 || fsync(descriptor) != 0) std::abort();
  close(descriptor);
}

// Every row of the benchmark's tables as text: each value quoted by SQLite with its storage
// class, in rowid order.
std::string Rows(const std::string& database) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  for (const TBenchTable& table : Tables()) {
    std::string select = "SELECT ";
    for (size_t c = 0; c < table.Columns.size(); ++c)
      select += std::string(c > 0 ? " || ',' || " : "") + "typeof(\"" + table.Columns[c].Name + "\") || ':' || quote(\"" +
                table.Columns[c].Name + "\")";
    select += std::string(" FROM \"") + table.Name + "\" ORDER BY rowid";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      out += "no table " + std::string(table.Name);
      continue;
    }
    out += table.Name;
    out += '\n';
    while (sqlite3_step(statement) == SQLITE_ROW) {
      out += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      out += '\n';
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return out;
}

// Once before timing: both databases hold the same rows.
bool SameRows(benchmark::State& state) {
  RowsPerTable = static_cast<int>(state.range(0));
  static std::map<int, bool> checked;
  auto found = checked.find(RowsPerTable);
  if (found == checked.end()) found = checked.emplace(RowsPerTable, [] {
    const std::string converted = FreshDatabase("check-converted.db"), bare = FreshDatabase("check-anchor.db");
    Convert(converted);
    AnchorConvert(bare);
    const std::string rows = Rows(converted), anchorRows = Rows(bare);
    if (rows != anchorRows) {
      size_t at = 0;
      while (at < rows.size() && at < anchorRows.size() && rows[at] == anchorRows[at]) ++at;
      const size_t from = rows.rfind('\n', at) == std::string::npos ? 0 : rows.rfind('\n', at) + 1;
      std::fprintf(stderr, "converted: %s\nanchor:    %s\n", rows.substr(from, 160).c_str(), anchorRows.substr(from, 160).c_str());
    }
    return rows == anchorRows && rows.size() > static_cast<size_t>(RowCount());
  }()).first;
  const bool same = found->second;
  if (!same) state.SkipWithError("the converted and the anchor's database hold different rows");
  return same;
}

void BM_CreateSQLiteDatabaseFromXML(benchmark::State& state) {
  if (!SameRows(state)) return;
  const TFixture& fixture = Fixture();
  const std::string database = FreshDatabase("converted.db");
  for (auto _ : state) Convert(database);
  state.SetItemsProcessed(state.iterations() * RowCount());
  state.counters["xml_MB"] = static_cast<double>(std::filesystem::file_size(fixture.XMLFile)) / 1e6;
}

void BM_AnchorReadConvertInsert(benchmark::State& state) {
  if (!SameRows(state)) return;
  for (auto _ : state) AnchorConvert(FreshDatabase("anchor.db"));
  state.SetItemsProcessed(state.iterations() * RowCount());
}

// Where the converter's time goes: the same pass with a target that keeps nothing.
class TDiscardingTarget : public TXMLToSQLTarget {
public:
  void Start(TXMLToSQL&) override {}
  void CreateTable(TXMLToSQL&, const TXMLToSQLTable&) override {}
  void Insert(TXMLToSQL&, const TXMLToSQLTable&, const std::vector<int>&,
              const std::vector<TSQLiteValue>& values) override {
    Values += values.size();
  }
  void CreateIndex(TXMLToSQL&, const TXMLToSQLIndex&) override {}
  void InsertForeignKey(TXMLToSQL&, const TXMLToSQLForeignKey&) override {}
  void Finish(TXMLToSQL&) override {}
  size_t Values = 0;
};

void BM_ConvertWithoutDatabase(benchmark::State& state) {
  RowsPerTable = static_cast<int>(state.range(0));
  const TFixture& fixture = Fixture();
  std::ifstream in(fixture.XMLFile, std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    TXMLToSQLite converter;
    converter.SetConvertDates(true);
    converter.SetDecimalSeparator('.');
    converter.SetXMLText(xml);
    TDiscardingTarget target;
    converter.ConvertInto(target);
    benchmark::DoNotOptimize(target.Values);
  }
  state.SetItemsProcessed(state.iterations() * RowCount());
}

// The argument is the rows per table.
BENCHMARK(BM_AnchorReadConvertInsert)->Arg(500)->Arg(5000)->Arg(50000)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSQLiteDatabaseFromXML)->Arg(500)->Arg(5000)->Arg(50000)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithoutDatabase)->Arg(50000)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
