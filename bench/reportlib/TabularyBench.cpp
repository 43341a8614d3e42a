// Making a report database from report-data XML (reading the file, converting, inserting,
// putting the file in place) against a bare loop of prepared inserts of the same values,
// already in memory, with SQLite alone (one row per step), into a fresh database with the same
// settings in one transaction. 200 000
// rows in four tables; each measurement is one run. Items per second count rows. Before timing,
// both databases are checked to hold the same rows (every value, with its storage class, in
// rowid order). The conversion reads on a worker thread beside the writing one, so its CPU time
// counts both threads (MeasureProcessCPUTime); the ratio of the goal is taken on both columns.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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

constexpr int RowsPerTable = 50000;
constexpr int TableCount = 4;
constexpr int RowCount = RowsPerTable * TableCount;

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

// One value as the bare loop binds it.
struct TBareValue {
  enum TKind { IsInteger, IsReal, IsText } Kind = IsText;
  int64_t Integer = 0;
  double Real = 0;
  std::string Text;
};

struct TFixture {
  std::string Folder;
  std::string XMLFile;
  // The converted values of every table, row by row, as the bare loop binds them.
  std::vector<std::vector<std::vector<TBareValue>>> Values;
};

const TFixture& Fixture() {
  static const TFixture fixture = [] {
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
    TXMLToSQLite converter;
    converter.SetConvertDates(true);
    converter.SetDecimalSeparator('.');
    f.Values.resize(Tables().size());
    for (size_t t = 0; t < Tables().size(); ++t) {
      const TBenchTable& table = Tables()[t];
      for (int row = 0; row < RowsPerTable; ++row) {
        xml += std::string("<") + table.Name;
        std::vector<TBareValue> values;
        for (size_t c = 0; c < table.Columns.size(); ++c) {
          const std::string text = ValueText(static_cast<int>(t), static_cast<int>(c), row);
          xml += std::string(" ") + table.Columns[c].Name + "=\"";
          AppendXMLEncoded(xml, text);
          xml += "\"";
          // Converted before timing by the converter itself, so that both sides bind the same values.
          const TSQLiteValue value = converter.ConvertValue(converter.FieldTypeCode(table.Columns[c].Type), text);
          TBareValue bare;
          bare.Kind = value.Kind == TSQLiteValue::vkInteger ? TBareValue::IsInteger
                      : value.Kind == TSQLiteValue::vkReal  ? TBareValue::IsReal
                                                            : TBareValue::IsText;
          bare.Integer = value.Integer;
          bare.Real = value.Real;
          bare.Text = value.Text;
          values.push_back(std::move(bare));
        }
        xml += "/>\r\n";
        f.Values[t].push_back(std::move(values));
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

// With SQLite alone: the same tables, the same settings (the file's pragmas, a connection
// without SQLite's locks as the product opens it), one transaction, one prepared insert per
// table, a row per step, and the file synced at the end.
void InsertBare(const std::string& database) {
  const TFixture& fixture = Fixture();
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
  for (size_t t = 0; t < Tables().size(); ++t) {
    const TBenchTable& table = Tables()[t];
    std::string create = std::string("CREATE TABLE \"") + table.Name + "\" (";
    std::string insert = std::string("INSERT INTO \"") + table.Name + "\" (";
    std::string parameters;
    for (size_t c = 0; c < table.Columns.size(); ++c) {
      const std::string type = table.Columns[c].Type;
      const char* comma = c > 0 ? ", " : "";
      create += std::string(comma) + "\"" + table.Columns[c].Name + "\" " +
                (type == "string" ? "TEXT" : type == "integer" || type == "boolean" ? "INTEGER" : "REAL");
      insert += std::string(comma) + "\"" + table.Columns[c].Name + "\"";
      parameters += std::string(comma) + "?" + std::to_string(c + 1);
    }
    run(create + ")");
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ") VALUES (" + parameters + ")").c_str(), -1, &statement, nullptr) != SQLITE_OK)
      std::abort();
    for (const auto& row : fixture.Values[t]) {
      for (size_t c = 0; c < row.size(); ++c) {
        const int at = static_cast<int>(c + 1);
        const TBareValue& v = row[c];
        if (v.Kind == TBareValue::IsInteger) sqlite3_bind_int64(statement, at, v.Integer);
        else if (v.Kind == TBareValue::IsReal) sqlite3_bind_double(statement, at, v.Real);
        else sqlite3_bind_text(statement, at, v.Text.data(), static_cast<int>(v.Text.size()), SQLITE_STATIC);
      }
      if (sqlite3_step(statement) != SQLITE_DONE) std::abort();
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
  }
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
  static const bool same = [] {
    const std::string converted = FreshDatabase("check-converted.db"), bare = FreshDatabase("check-bare.db");
    Convert(converted);
    InsertBare(bare);
    const std::string rows = Rows(converted);
    return rows == Rows(bare) && rows.size() > static_cast<size_t>(RowCount);
  }();
  if (!same) state.SkipWithError("the converted and the bare database hold different rows");
  return same;
}

void BM_CreateSQLiteDatabaseFromXML(benchmark::State& state) {
  if (!SameRows(state)) return;
  const TFixture& fixture = Fixture();
  const std::string database = FreshDatabase("converted.db");
  for (auto _ : state) Convert(database);
  state.SetItemsProcessed(state.iterations() * RowCount);
  state.counters["xml_MB"] = static_cast<double>(std::filesystem::file_size(fixture.XMLFile)) / 1e6;
}

void BM_BarePreparedInserts(benchmark::State& state) {
  if (!SameRows(state)) return;
  for (auto _ : state) InsertBare(FreshDatabase("bare.db"));
  state.SetItemsProcessed(state.iterations() * RowCount);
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
  state.SetItemsProcessed(state.iterations() * RowCount);
}

BENCHMARK(BM_BarePreparedInserts)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateSQLiteDatabaseFromXML)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertWithoutDatabase)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
