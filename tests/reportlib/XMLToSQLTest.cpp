// The report-data XML as the converter reads it, checked in the database it writes; refused
// names and failed conversions, which leave the old database file as it was; dates across a
// change of daylight-saving time; numbers read with the separator the caller passes.

#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "client/core/UnitQVDateTime.h"
#include "platform/rtl/SysUtils.h"
#include "reportlib/UnitSQLiteDatabaseWriter.h"
#include "reportlib/UnitXMLToSQL.h"

namespace {

using report_test::Query;
using report_test::ReadFile;
using report_test::ReportXML;
using report_test::TTempFolder;
using report_test::WriteFile;

// One rule of the converter: the XML goes in, and Sql boils the finished database down to a single
// text that must equal Expected. Name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct TConversionCase {
  const char* Name;
  std::string XML;
  // Where storage matters the query puts typeof() before the value, because 42 stored as text and
  // 42 stored as an integer would otherwise read the same.
  const char* Sql;
  const char* Expected;
};

// Puts both texts in as they are, without escaping, so a case can pass entities, single quotes or
// names that must be refused.
std::string Table(const std::string& attributes, const std::string& children) {
  return "<Table " + attributes + ">" + children + "</Table>";
}

// In the case with empty old and new values, k=1 has no s, and the empty old value supplies n/a.
// For k=2 the x matches X without regard to case and its empty new value leaves NULL. For k=3 both
// y and Y match, and the first one listed gives why. The z of k=4 matches nothing and stays. Among
// repeated attributes the first value that is not empty counts: s="" s="three" gives three, while
// s="five" s="5b" gives five, and a second field with the same nodename gets the same value.
const TConversionCase ConversionCases[] = {
    {"TypeWordsGiveTheColumnTypes",
     ReportXML(Table("name=\"T\"",
                     "<Field name=\"s\" type=\"string\"/><Field name=\"c\" type=\"Char\"/>"
                     "<Field name=\"t\" type=\"text\"/><Field name=\"v\" type=\"VarChar(20)\"/>"
                     "<Field name=\"i\" type=\"INTEGER\"/><Field name=\"n\" type=\"int\"/>"
                     "<Field name=\"b\" type=\"boolean\"/><Field name=\"f\" type=\"float\"/>"
                     "<Field name=\"d\" type=\"double\"/><Field name=\"e\" type=\"extended\"/>"
                     "<Field name=\"r\" type=\"real\"/><Field name=\"m\" type=\"decimal(10,2)\"/>"
                     "<Field name=\"dt\" type=\"date\"/><Field name=\"tm\" type=\"time\"/>"
                     "<Field name=\"dtt\" type=\"DateTime\"/>"),
               ""),
     "SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('T')",
     "s TEXT,c TEXT,t TEXT,v TEXT,i INTEGER,n INTEGER,b INTEGER,f REAL,d REAL,e REAL,r REAL,"
     "m REAL,dt REAL,tm REAL,dtt REAL"},
    {"BooleansAreTrueFalseOrWholeNumbers",
     ReportXML(Table("name=\"T\"", "<Field name=\"k\" type=\"integer\"/><Field name=\"b\" type=\"boolean\"/>"),
               "<T k=\"1\" b=\"TRUE\"/><T k=\"2\" b=\"2\"/><T k=\"3\" b=\"False\"/><T k=\"4\" b=\"-1\"/>"),
     "SELECT group_concat(typeof(b) || ':' || b, ',') FROM (SELECT b FROM T ORDER BY k)",
     "integer:1,integer:2,integer:0,integer:-1"},
    {"NumbersAndTextAreStoredWithTheirTypes",
     ReportXML(Table("name=\"T\"", "<Field name=\"i\" type=\"integer\"/><Field name=\"f\" type=\"float\"/>"
                                   "<Field name=\"s\" type=\"string\"/>"),
               "<T i=\"42\" f=\"3.5\" s=\"0042\"/><T i=\" -7\" f=\"1E3\" s=\"x\"/>"),
     "SELECT group_concat(typeof(i) || ':' || i || ' ' || typeof(f) || ':' || f || ' ' || typeof(s) || ':' || s, ',') FROM T",
     "integer:42 real:3.5 text:0042,integer:-7 real:1000.0 text:x"},
    {"AnEmptyOldValueSuppliesMissingValuesAndAnEmptyNewValueDropsOne",
     ReportXML(Table("name=\"T\"",
                     "<Field name=\"k\" type=\"integer\"/>"
                     "<Field name=\"s\" type=\"string\"><Translation oldvalue=\"\" newvalue=\"n/a\"/>"
                     "<Translation oldvalue=\"X\" newvalue=\"\"/><Translation oldvalue=\"y\" newvalue=\"why\"/>"
                     "<Translation oldvalue=\"Y\" newvalue=\"second\"/></Field>"),
               "<T k=\"1\"/><T k=\"2\" s=\"x\"/><T k=\"3\" s=\"Y\"/><T k=\"4\" s=\"z\"/>"),
     "SELECT group_concat(k || '=' || ifnull(s, 'NULL'), ',') FROM T", "1=n/a,2=NULL,3=why,4=z"},
    {"TranslationsApplyBeforeTheNumberIsRead",
     ReportXML(Table("name=\"T\"",
                     "<Field name=\"b\" type=\"boolean\"><Translation oldvalue=\"yes\" newvalue=\"1\"/>"
                     "<Translation oldvalue=\"no\" newvalue=\"0\"/></Field>"),
               "<T b=\"Yes\"/><T b=\"no\"/>"),
     "SELECT group_concat(b, ',') FROM T", "1,0"},
    {"RowsBeforeTheirDefinitionInsertNothing",
     "<Database><TableData><T a=\"early\"/></TableData><TableDefinitions>" +
         Table("name=\"T\"", "<Field name=\"a\" type=\"string\"/>") +
         "</TableDefinitions><TableData><T a=\"late\"/></TableData><TableData/><TableData><T a=\"again\"/></TableData></Database>",
     "SELECT group_concat(a, ',') FROM T", "late,again"},
    {"AnIndexWithoutNameIsNamedAfterTableAndFields",
     ReportXML(Table("name=\"T\"", "<Index field=\"a, b\"/><Field name=\"a\" type=\"string\"/>"
                                   "<Field name=\"b\" type=\"integer\"/><Index field=\"B desc\" name=\"byB\"/>"),
               "<T a=\"x\" b=\"1\"/>"),
     "SELECT group_concat(name || ':' || sql, '|') FROM sqlite_master WHERE type = 'index'",
     "T_a__b:CREATE INDEX \"T_a__b\" ON \"T\" (\"a\", \"b\")|byB:CREATE INDEX \"byB\" ON \"T\" (\"b\" DESC)"},
    {"QuotesAndEntitiesAreStoredAsText",
     ReportXML(Table("name=\"T\"", "<Field name=\"s\" type=\"string\"/>"),
               "<T s=\"it's\"/><T s='say \"hi\"'/><T s=\"a &amp; b &lt;c&gt;\"/>"
               "<T s=\"x'); DROP TABLE T; --\"/>"),
     "SELECT group_concat(s, '|') FROM T",
     "it's|say \"hi\"|a & b <c>|x'); DROP TABLE T; --"},
    {"RowNamesMatchWithoutRegardToCaseAtAnyDepth",
     ReportXML(Table("name=\"Items\" nodename=\"item\"", "<Field name=\"n\" nodename=\"num\" type=\"integer\"/>"),
               "<ITEM num=\"1\"/><Group><Item num=\"2\"><item num=\"3\"/></Item></Group><other num=\"4\"/>"),
     "SELECT group_concat(n, ',') FROM Items", "1,2,3"},
    {"TheFirstTableWithARowNameTakesTheRows",
     ReportXML(Table("name=\"A\" nodename=\"row\"", "<Field name=\"v\" type=\"string\"/>") +
                   Table("name=\"B\" nodename=\"Row\"", "<Field name=\"v\" type=\"string\"/>"),
               "<row v=\"1\"/><ROW v=\"2\"/>"),
     "SELECT (SELECT count(*) FROM A) || ',' || (SELECT count(*) FROM B)", "2,0"},
    {"ARowWithoutAnyValueAddsNothing",
     ReportXML(Table("name=\"T\"", "<Field name=\"a\" type=\"string\"/><Field name=\"b\" type=\"integer\"/>"),
               "<T c=\"1\"/><T a=\"\"/><T b=\"5\"/>"),
     "SELECT count(*) || ':' || group_concat(ifnull(a, 'NULL') || '/' || b) FROM T", "1:NULL/5"},
    {"ForeignKeysAreRowsOfThePrivateTable",
     ReportXML(Table("name=\"Orders\"", "<Field name=\"id\" type=\"integer\"/>") +
                   Table("name=\"Lines\"", "<ForeignKey field=\"orderid\" foreigntable=\"Orders\" foreignfield=\"id\"/>"
                                           "<Field name=\"orderid\" type=\"integer\"/><ForeignKey field=\"x\"/>"),
               ""),
     "SELECT tablename || ',' || ifnull(fieldname, 'NULL') || ',' || ifnull(foreigntablename, 'NULL') || ',' || "
     "ifnull(foreignfieldname, 'NULL') FROM private_ForeignKeys",
     "Lines,orderid,Orders,id|Lines,x,NULL,NULL"},
    {"AttributesInAnyOrderFillTheirFieldsWithTheirFirstValue",
     ReportXML(Table("name=\"T\"", "<Field name=\"k\" type=\"integer\"/><Field name=\"s\" type=\"string\"/>"
                                   "<Field name=\"t\" nodename=\"s\" type=\"string\"/><Field name=\"n\" type=\"float\"/>"),
               "<T k=\"1\" s=\"one\" n=\"1.5\"/><T n=\"2.5\" s=\"two\" k=\"2\"/><T x=\"?\" k=\"3\" s=\"\" s=\"three\"/>"
               "<T k=\"4\" n=\"4.5\"/><T s=\"five\" k=\"5\" s=\"5b\"/><T k=\"6\" s=\"six\" n=\"\"/>"),
     "SELECT group_concat(k || ':' || ifnull(s, 'NULL') || '/' || ifnull(t, 'NULL') || '/' || ifnull(n, 'NULL'), ',') "
     "FROM (SELECT * FROM T ORDER BY k)",
     "1:one/one/1.5,2:two/two/2.5,3:three/three/NULL,4:NULL/NULL/4.5,5:five/five/NULL,6:six/six/NULL"},
    {"ATableWithoutColumnsIsNotCreated",
     ReportXML(Table("name=\"Empty\"", "") + "<Table name=\"Bare\"/>", "<Empty a=\"1\"/>"),
     "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'", "private_ForeignKeys"},
};

// GoogleTest finds this by the type's namespace and prints the name for a failed case instead of
// the bytes of the struct.
void PrintTo(const TConversionCase& c, std::ostream* out) { *out << c.Name; }

// Holds no state. Each case makes its own folder, so the cases can run in any order.
class ConversionTest : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(ConversionTest, WritesTheDatabase) {
  const TConversionCase& c = GetParam();
  TTempFolder folder;
  WriteFile(folder.File("data.xml"), c.XML);
  // The third argument turns date conversion on or off and the last is the decimal separator of
  // the XML, passed here so that the result does not depend on the user's settings.
  ASSERT_NO_THROW(CreateSQLiteDatabaseFromXMLFile(folder.File("data.xml"), folder.File("report.db"), false, '.'));
  EXPECT_EQ(Query(folder.File("report.db"), c.Sql), c.Expected);
  // Only the input and the result may remain; a working file left behind by the conversion would
  // show up in this list.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"data.xml", "report.db"}));
}

// The last argument builds the test names from the Name field, so a failure tells which rule broke
// and not just a number.
INSTANTIATE_TEST_SUITE_P(Rules, ConversionTest, ::testing::ValuesIn(ConversionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Refused names and failed conversions ----------------------------------------------------

struct TFailureCase {
  // As with the conversion cases, this becomes part of the test's name and must be unique.
  const char* Name;
  std::string XML;
  // A part of the expected error, which is enough for the check; the thrown text may have more
  // around it.
  const char* Message;
};

// A definition with one field and no rows, so a failure can come only from the definitions. The
// text in more follows the field inside the same table, which is where the index cases and the
// second column go.
std::string OneField(const std::string& tableAttributes, const std::string& fieldAttributes,
                     const std::string& more = "") {
  return ReportXML(Table(tableAttributes, "<Field " + fieldAttributes + "/>" + more), "");
}

// The first cases are refused by name, then come index lists, type words and values. An index
// without a name is reported under the one derived for it: "a, nosuch" in table T gives
// T_a__nosuch, the comma and the space each becoming an underscore. An index list must consist of
// known columns, each with no order word but a permitted one, so an empty item after a last comma
// is refused too. The two cases at the end carry SQLite's own messages: it compares names without
// regard to case, so t clashes with T and A with a.
const TFailureCase FailureCases[] = {
    {"TableNameWithSQL", OneField("name=\"T (a); DROP TABLE x; --\"", "name=\"a\" type=\"string\""),
     "The table name \"T (a); DROP TABLE x; --\" is not valid"},
    {"TableNameOfSQLite", OneField("name=\"SQLite_stat1\"", "name=\"a\" type=\"string\""),
     "The table name \"SQLite_stat1\" is not valid"},
    {"EmptyTableName", OneField("nodename=\"row\"", "name=\"a\" type=\"string\""),
     "The table name \"\" is not valid"},
    {"ColumnNameWithQuote", OneField("name=\"T\"", "name='a\"b' type=\"string\""),
     "The column name \"a\"b\" is not valid"},
    {"ColumnNameStartingWithDigit", OneField("name=\"T\"", "name=\"1a\" type=\"string\""),
     "The column name \"1a\" is not valid"},
    {"IndexName", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Index name=\"by a\" field=\"a\"/>"),
     "The index name \"by a\" is not valid"},
    {"IndexOfUnknownColumn", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Index field=\"a, nosuch\"/>"),
     "The index \"T_a__nosuch\" of the table \"T\" lists \"a, nosuch\""},
    {"IndexWithSQL", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Index name=\"i\" field=\"a); DROP TABLE T; --\"/>"),
     "The index \"i\" of the table \"T\" lists \"a); DROP TABLE T; --\""},
    {"IndexWithoutColumns", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Index name=\"i\"/>"),
     "The index \"i\" of the table \"T\" lists \"\""},
    {"IndexWithEmptyItem", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Index name=\"i\" field=\"a,\"/>"),
     "The index \"i\" of the table \"T\" lists \"a,\""},
    {"IndexWithOtherOrderWord", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Index name=\"i\" field=\"a ASCENDING\"/>"),
     "The index \"i\" of the table \"T\" lists \"a ASCENDING\""},
    {"UnknownTypeWord", OneField("name=\"T\"", "name=\"a\" type=\"Blob\""), "Unknown field type \"Blob\""},
    {"NoTypeWord", OneField("name=\"T\"", "name=\"a\""), "Unknown field type \"\""},
    {"BooleanYes", ReportXML(Table("name=\"T\"", "<Field name=\"b\" type=\"boolean\"/>"), "<T b=\"yes\"/>"),
     "'yes' is not a valid integer value"},
    {"IntegerWithFraction", ReportXML(Table("name=\"T\"", "<Field name=\"i\" type=\"int\"/>"), "<T i=\"1.5\"/>"),
     "'1.5' is not a valid integer value"},
    {"FloatWithOtherSeparator", ReportXML(Table("name=\"T\"", "<Field name=\"f\" type=\"float\"/>"), "<T f=\"3,5\"/>"),
     "'3,5' is not a valid floating point value"},
    {"TableDefinedTwice",
     ReportXML(Table("name=\"T\"", "<Field name=\"a\" type=\"string\"/>") +
                   Table("name=\"t\" nodename=\"u\"", "<Field name=\"a\" type=\"string\"/>"),
               ""),
     "table \"t\" already exists"},
    {"DuplicateColumn", OneField("name=\"T\"", "name=\"a\" type=\"string\"", "<Field name=\"A\" type=\"int\"/>"),
     "duplicate column name: A"},
};

// Gives failed cases a readable name in the output, as for the conversion cases.
void PrintTo(const TFailureCase& c, std::ostream* out) { *out << c.Name; }

class FailedConversionTest : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(FailedConversionTest, StopsWithTheErrorAndKeepsTheOldFile) {
  const TFailureCase& c = GetParam();
  TTempFolder folder;
  WriteFile(folder.File("data.xml"), c.XML);
  // The old file is deliberately not a database. Any write to it would change the text, so the
  // comparison below shows whether it was touched.
  WriteFile(folder.File("report.db"), "the old database");
  try {
    CreateSQLiteDatabaseFromXMLFile(folder.File("data.xml"), folder.File("report.db"), false, '.');
    // Reached only when no exception came. It records a failure without throwing, so the handler
    // below does not hide it, and an exception outside EQuarnelError would fail the test by
    // itself.
    ADD_FAILURE() << "converted";
  } catch (const EQuarnelError& e) {
    // Searches inside the message instead of comparing all of it, and prints the full text when
    // the part is not found.
    EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(folder.File("report.db")), "the old database");
  // A failed conversion must also clear away what it had begun to write.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"data.xml", "report.db"}));
}

INSTANTIATE_TEST_SUITE_P(Refusals, FailedConversionTest, ::testing::ValuesIn(FailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DatabaseFileTest, AMissingXMLFileFailsAndASuccessReplacesTheOldFileEntirely) {
  TTempFolder folder;
  WriteFile(folder.File("report.db"), "the old database");
  // A missing input is reported as a file error and not as a conversion error, and the old file
  // stays.
  EXPECT_THROW(CreateSQLiteDatabaseFromXMLFile(folder.File("none.xml"), folder.File("report.db"), false, '.'),
               EInOutError);
  EXPECT_EQ(ReadFile(folder.File("report.db")), "the old database");

  // A real database in its place is replaced, not added to.
  WriteFile(folder.File("a.xml"), ReportXML(Table("name=\"A\"", "<Field name=\"v\" type=\"string\"/>"), "<A v=\"1\"/>"));
  WriteFile(folder.File("b.xml"), ReportXML(Table("name=\"B\"", "<Field name=\"v\" type=\"string\"/>"), "<B v=\"2\"/>"));
  // The first run has to replace a file that is not a database at all, the second one that is a
  // real database.
  CreateSQLiteDatabaseFromXMLFile(folder.File("a.xml"), folder.File("report.db"), false, '.');
  CreateSQLiteDatabaseFromXMLFile(folder.File("b.xml"), folder.File("report.db"), false, '.');
  // Table A is gone. If the second run had worked inside the existing file, A would still be
  // listed.
  EXPECT_EQ(Query(folder.File("report.db"), "SELECT group_concat(name) FROM sqlite_master"),
            "private_ForeignKeys,B");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.xml", "b.xml", "report.db"}));

  // The folder of the target does not exist. The XML itself is good, so the error can come only
  // from the output side.
  EXPECT_THROW(CreateSQLiteDatabaseFromXMLFile(folder.File("a.xml"), folder.File("no/such/report.db"), false, '.'),
               EInOutError);
}

TEST(DatabaseFileTest, AnErrorOnEitherSideOfALongConversionStopsItAndKeepsTheOldFile) {
  // Enough rows that the reading side runs ahead of the writing side and has to wait.
  std::string rows;
  // Numbers 0 to 39999, one row each, all of them valid for the integer column.
  for (int i = 0; i < 40000; ++i) rows += "<T a=\"" + std::to_string(i) + "\"/>";
  const std::string definition = Table("name=\"T\"", "<Field name=\"a\" type=\"integer\"/>");
  // In the first case SQLite refuses to create T a second time, so the writing side fails after
  // the rows have been handed over. In the second the x cannot be read as a number, so the reading
  // side fails with 40000 rows before it and as many still to come. Either way the other side has
  // to stop as well, and the caller gets the error.
  const std::string cases[][2] = {
      {"<Database><TableDefinitions>" + definition + "</TableDefinitions><TableData>" + rows +
           "</TableData><TableDefinitions>" + definition + "</TableDefinitions></Database>",
       "table \"T\" already exists"},
      {ReportXML(definition, rows + "<T a=\"x\"/>" + rows), "'x' is not a valid integer value"},
  };
  for (const auto& [xml, message] : cases) {
    // A new folder for each case, so files left by the first could not hide or cause a failure in
    // the second.
    TTempFolder folder;
    WriteFile(folder.File("data.xml"), xml);
    WriteFile(folder.File("report.db"), "the old database");
    try {
      CreateSQLiteDatabaseFromXMLFile(folder.File("data.xml"), folder.File("report.db"), false, '.');
      ADD_FAILURE() << "converted";
    } catch (const EQuarnelError& e) {
      // The whole message is compared here: the error must reach the caller unchanged from
      // whichever side it arose on.
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(ReadFile(folder.File("report.db")), "the old database");
    // Stopping in the middle must not leave a half-written database beside the old one.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"data.xml", "report.db"}));
  }
}

// ---- Rows written in groups ------------------------------------------------------------------

// Every row of every table of the database as text: each value quoted by SQLite with its storage
// class, in rowid order.
std::string DumpRows(const std::string& databaseFile) {
  // The tables are sorted by name, so two databases compare equal even if their tables were
  // created in a different order.
  const std::string tables =
      Query(databaseFile, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)");
  std::string out;
  size_t from = 0;
  while (from < tables.size()) {
    // For the last name find returns npos, and the minimum turns that into the end of the text.
    // With "N,W" the first comma is at 1 and gives N; then the end, 3, gives W, and from becomes
    // 4, which ends the loop.
    const size_t comma = std::min(tables.find(',', from), tables.size());
    const std::string table = tables.substr(from, comma - from);
    from = comma + 1;
    // SQL that writes SQL: for columns i and s it yields typeof("i") || ':' || quote("i") || ','
    // || typeof("s") || ':' || quote("s"). quote() is needed for missing values too, because
    // joining a bare NULL with || would make the whole row NULL.
    const std::string columns = Query(databaseFile, "SELECT group_concat('typeof(\"' || name || '\") || '':'' || quote(\"' || name || '\")', ' || '','' || ') FROM pragma_table_info('" + table + "')");
    // Rowid order is the order of insertion here, so the dump also shows rows that were written in
    // the wrong sequence.
    out += table + ":" + Query(databaseFile, "SELECT " + columns + " FROM \"" + table + "\" ORDER BY rowid") + "\n";
  }
  return out;
}

// Inserts row by row, one prepared statement per row, with SQLite alone.
class TRowByRowTarget : public TXMLToSQLTarget {
public:
  // Only borrows the connection. The caller opens it before the conversion and closes it
  // afterwards.
  explicit TRowByRowTarget(sqlite3* db) : FDb(db) {}
  void Start(TXMLToSQL& converter) override { Run(converter.ScriptHeader()); }
  void CreateTable(TXMLToSQL& converter, const TXMLToSQLTable& table) override { Run(converter.BuildCreateTable(table)); }
  // columns holds positions in table.Fields, and values runs parallel to it. Only the listed
  // columns are named in the statement, so a column left out of a row gets SQLite's default, which
  // is NULL for these tables.
  void Insert(TXMLToSQL&, const TXMLToSQLTable& table, const std::vector<int>& columns,
              const std::vector<TSQLiteValue>& values) override {
    std::string names, parameters;
    for (size_t i = 0; i < columns.size(); ++i) {
      // Identifiers cannot be bound as parameters, so the names go into the SQL text, in quotes.
      names += std::string(i > 0 ? "," : "") + "\"" + table.Fields[static_cast<size_t>(columns[i])]->Name + "\"";
      // One question mark for each column: three columns give "?,?,?".
      parameters += i > 0 ? ",?" : "?";
    }
    const std::string sql = "INSERT INTO \"" + table.Name + "\" (" + names + ") VALUES (" + parameters + ")";
    sqlite3_stmt* statement = nullptr;
    // A failure here leaves only this function, since it returns void; the conversion then goes on
    // with the next row.
    ASSERT_EQ(sqlite3_prepare_v2(FDb, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(FDb);
    for (size_t i = 0; i < values.size(); ++i) {
      // SQLite counts parameters from 1, the vector from 0.
      const int at = static_cast<int>(i + 1);
      const TSQLiteValue& v = values[i];
      // The value is bound in the type the converter chose, so the storage class can be compared
      // later. A value of any other kind is left unbound, and SQLite takes that as NULL.
      if (v.Kind == TSQLiteValue::vkInteger) sqlite3_bind_int64(statement, at, v.Integer);
      else if (v.Kind == TSQLiteValue::vkReal) sqlite3_bind_double(statement, at, v.Real);
      else if (v.Kind == TSQLiteValue::vkText) sqlite3_bind_text(statement, at, v.Text.c_str(), -1, SQLITE_TRANSIENT);
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // Each statement has to be finalized, or sqlite3_close would refuse to close the connection
    // while it is open.
    sqlite3_finalize(statement);
  }
  void CreateIndex(TXMLToSQL& converter, const TXMLToSQLIndex& index) override { Run(converter.BuildCreateIndex(index)); }
  void InsertForeignKey(TXMLToSQL& converter, const TXMLToSQLForeignKey& key) override {
    Run(converter.BuildForeignKeyInsert(key));
  }
  // Each row was written as it came, so nothing is waiting at the end.
  void Finish(TXMLToSQL&) override {}

private:
  // The converter may return an empty text when there is nothing to run, so that is skipped. A
  // failing statement is reported with its SQL, and the conversion continues.
  void Run(const std::string& sql) {
    if (!sql.empty()) EXPECT_EQ(sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3* FDb;
};

// Runs of rows with the same columns around the group size, rows of two tables taking turns,
// rows that leave values out, entities, translations, a row name of no table, a wide table, and
// rows again after further definitions.
std::string GroupedRowsXML() {
  // The empty old value means that a row without s is stored with the text none, so a value the
  // row does not have must still reach its column.
  const std::string narrow = Table("name=\"N\"", "<Field name=\"i\" type=\"integer\"/><Field name=\"s\" type=\"string\">"
                                                 "<Translation oldvalue=\"\" newvalue=\"none\"/></Field><Field name=\"f\" type=\"float\"/>");
  std::string wideFields;
  // Twenty columns c0 to c19, so that a full row needs twenty parameters and reaches the limit per
  // statement much sooner than a row of N.
  for (int c = 0; c < 20; ++c) wideFields += "<Field name=\"c" + std::to_string(c) + "\" type=\"integer\"/>";
  std::string rows;
  int n = 0;
  // Numbers the rows of N through i from 1 upwards, so a lost, doubled or misplaced row can be
  // recognised in the dump.
  auto row = [&](const std::string& attributes) { rows += "<N i=\"" + std::to_string(++n) + "\" " + attributes + "/>"; };
  // Lengths just below, at and just above 32 and 64, with short ones at both ends: 228 rows in
  // all. The text of s names the run and the position within it, and its &amp; has to arrive as a
  // plain &.
  for (int run : {1, 31, 32, 33, 64, 65, 2})
    for (int k = 0; k < run; ++k) row("s=\"run " + std::to_string(run) + " &amp; " + std::to_string(k) + "\" f=\"" + std::to_string(k) + ".25\"");
  for (int k = 0; k < 40; ++k) {
    // When k is 0, 3, 6 and so on the row has no s and relies on the translation; the others have
    // both s and f.
    row(k % 3 == 0 ? "f=\"1.5\"" : "s=\"x\" f=\"-0.125\"");
    // Eight times, at k = 0, 5 up to 35, a row of W with only two of its columns comes in between,
    // so the target has to change table and column list. Unknown belongs to no table and must
    // leave no trace.
    if (k % 5 == 0) rows += "<W c0=\"" + std::to_string(k) + "\" c19=\"7\"/><Unknown i=\"9\"/>";
  }
  std::string wideRow = "<W";
  for (int c = 0; c < 20; ++c) wideRow += " c" + std::to_string(c) + "=\"" + std::to_string(c) + "\"";
  // Seventy full rows in succession, 1400 values together, which have to be split over several
  // statements.
  for (int k = 0; k < 70; ++k) rows += wideRow + "/>";
  // A second block of definitions follows the rows, so pending rows and a new table meet. After it
  // N receives a row once more, without f, and Later gets two rows for its indexed column.
  return "<?xml version=\"1.0\"?>\r\n<Database><TableDefinitions>" + narrow + Table("name=\"W\"", wideFields) +
         "</TableDefinitions><TableData>" + rows + "</TableData><TableDefinitions>" +
         Table("name=\"Later\"", "<Field name=\"a\" type=\"string\"/><Index field=\"a\"/>") +
         "</TableDefinitions><TableData><N i=\"1000\" s=\"after\"/><Later a=\"z\"/><Later a=\"y\"/></TableData></Database>";
}

TEST(GroupedInsertTest, TheDatabaseHoldsTheRowsOfARowByRowInsert) {
  TTempFolder folder;
  WriteFile(folder.File("data.xml"), GroupedRowsXML());
  {
    sqlite3* db = nullptr;
    // The expected result is built first in a file of its own, from the same XML that was written
    // to data.xml.
    ASSERT_EQ(sqlite3_open(folder.File("expected.db").c_str(), &db), SQLITE_OK);
    TXMLToSQLite converter;
    // Set explicitly, because f has values such as 0.25 that must not be read by the user's
    // settings.
    converter.SetDecimalSeparator('.');
    converter.SetXMLText(GroupedRowsXML());
    TRowByRowTarget target(db);
    converter.ConvertInto(target);
    // Closed before DumpRows reads the file.
    sqlite3_close(db);
  }
  const std::string expected = DumpRows(folder.File("expected.db"));
  // Guards the comparison itself: two empty dumps would be equal as well. The searched row is the
  // last of the run of 65, whose positions go from 0 to 64, and it also proves that the entity was
  // decoded.
  ASSERT_NE(expected.find("'run 65 & 64'"), std::string::npos);
  // Proves that the translation for missing values took part.
  ASSERT_NE(expected.find("'none'"), std::string::npos);

  CreateSQLiteDatabaseFromXMLFile(folder.File("data.xml"), folder.File("report.db"), false, '.');
  EXPECT_EQ(DumpRows(folder.File("report.db")), expected);

  // With fewer parameters allowed per statement the groups shrink, down to one row of the wide
  // table per statement.
  for (int limit : {20, 45, 99}) {
    // With 20 parameters one full row of W fits into a statement, with 45 two rows (40), with 99
    // four (80). Rows of N need three each, so 45 has room for 15 of them. The result must be the
    // same as before each time.
    const std::string file = folder.File("limited" + std::to_string(limit) + ".db");
    TSQLiteConnection connection;
    connection.Open(file, true, true);
    // The limit belongs to this connection and is set before the writer is created, so the writer
    // works under it from the start.
    sqlite3_limit(connection.Handle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit);
    TXMLToSQLite converter;
    converter.SetDecimalSeparator('.');
    converter.SetXMLText(GroupedRowsXML());
    {
      // The inner block ends the writer's life before the connection it uses is closed.
      TSQLiteDatabaseWriter writer(connection);
      ConvertOverlapped(converter, writer);
    }
    connection.Close();
    EXPECT_EQ(DumpRows(file), expected) << limit;
  }
}

// ---- Dates and numbers -----------------------------------------------------------------------

class LocalZoneTest : public ::testing::Test {
protected:
  void SetUp() override { SetLocalTimeZone("Europe/Berlin"); }
  void TearDown() override { SetLocalTimeZone(""); }
};

TEST_F(LocalZoneTest, ConvertedDatesFollowTheDaylightRuleOfTheirDate) {
  // Each text has two expected values: read as UTC and shown in local time, and taken as it
  // stands.
  struct TDateCase {
    const char* Text;
    TDateTime Converted;
    TDateTime Unconverted;
  };
  // Berlin is one hour ahead of UTC in winter and two in summer, and changes at 01:00 UTC. So
  // 00:59:59 on 31 March becomes 01:59:59, and one second later 03:00:00. On 27 October 00:30 plus
  // two hours and 01:30 plus one hour both give 02:30. A date without a time counts as midnight
  // and moves by 2/24 of a day. A text that is no date, or has a month 13, gives 0 in both modes.
  const TDateCase cases[] = {
      // Winter time, the day before the change, then summer time.
      {"2024-03-30T12:00:00", EncodeDateTime(2024, 3, 30, 13, 0, 0, 0), EncodeDateTime(2024, 3, 30, 12, 0, 0, 0)},
      {"2024-03-31T00:59:59", EncodeDateTime(2024, 3, 31, 1, 59, 59, 0), EncodeDateTime(2024, 3, 31, 0, 59, 59, 0)},
      {"2024-03-31T01:00:00", EncodeDateTime(2024, 3, 31, 3, 0, 0, 0), EncodeDateTime(2024, 3, 31, 1, 0, 0, 0)},
      // The hour that the autumn change repeats: once in summer time, once in winter time.
      {"2024-10-27T00:30:00", EncodeDateTime(2024, 10, 27, 2, 30, 0, 0), EncodeDateTime(2024, 10, 27, 0, 30, 0, 0)},
      {"2024-10-27T01:30:00", EncodeDateTime(2024, 10, 27, 2, 30, 0, 0), EncodeDateTime(2024, 10, 27, 1, 30, 0, 0)},
      {"2024-07-01", EncodeDate(2024, 7, 1) + 2.0 / 24, EncodeDate(2024, 7, 1)},
      {"soon", 0, 0},
      {"2024-13-01T00:00:00", 0, 0},
  };
  for (bool convert : {true, false}) {
    TXMLToSQLite converter;
    converter.SetConvertDates(convert);
    for (const TDateCase& c : cases) {
      const TDateTime expected = convert ? c.Converted : c.Unconverted;
      // The values are days, so the tolerance of 1e-9 is less than a tenth of a millisecond. It
      // absorbs rounding in the fractions of a day.
      EXPECT_NEAR(converter.ConvertDateTime(c.Text), expected, 1e-9) << c.Text << " convert " << convert;
    }
  }
}

TEST_F(LocalZoneTest, DateColumnsHoldBoundDayNumbers) {
  TTempFolder folder;
  WriteFile(folder.File("data.xml"),
            ReportXML(Table("name=\"T\"", "<Field name=\"k\" type=\"int\"/><Field name=\"d\" type=\"datetime\"/>"),
                      "<T k=\"1\" d=\"2024-03-31T01:00:00\"/><T k=\"2\" d=\"unreadable\"/>"));
  // Here the third argument is true, so the date is converted to local time on its way into the
  // database.
  CreateSQLiteDatabaseFromXMLFile(folder.File("data.xml"), folder.File("report.db"), true, '.');
  const double expected = EncodeDateTime(2024, 3, 31, 3, 0, 0, 0);
  // The comparison is done inside SQLite and gives 1 or 0. The expected number becomes part of the
  // SQL, so it must be written with a point. The first row matches; the second, with its
  // unreadable text, does not, but is still a real.
  EXPECT_EQ(Query(folder.File("report.db"), "SELECT typeof(d) || ':' || (abs(d - " + FloatToStrDot(expected) +
                                                ") < 1e-9) FROM T ORDER BY k"),
            "real:1|real:0");
  // An unreadable date is stored as day number 0, not as NULL, and does not stop the conversion,
  // unlike an unreadable number.
  EXPECT_EQ(Query(folder.File("report.db"), "SELECT d FROM T WHERE k = 2"), "0.0");
}

TEST(DecimalSeparatorTest, FloatsAreReadWithThePassedSeparatorWhateverTheUserLocale) {
  // The opposite of what the first file uses: under these settings the point in 3.5 would be a
  // thousands separator. The test fails if the converter looks at them instead of at its argument.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // Needs a name, as an unnamed object would be destroyed at the end of the line and the settings
  // would not cover the rest of the test.
  TFormatSettingsScope userLocale(comma);

  TTempFolder folder;
  const std::string definitions = Table("name=\"T\"", "<Field name=\"f\" type=\"float\"/>");
  WriteFile(folder.File("dot.xml"), ReportXML(definitions, "<T f=\"3.5\"/><T f=\"-0.25\"/>"));
  WriteFile(folder.File("comma.xml"), ReportXML(definitions, "<T f=\"3,5\"/>"));

  CreateSQLiteDatabaseFromXMLFile(folder.File("dot.xml"), folder.File("dot.db"), false, '.');
  EXPECT_EQ(Query(folder.File("dot.db"), "SELECT group_concat(typeof(f) || ':' || f) FROM T"), "real:3.5,real:-0.25");
  // The same number written with a comma and read with a comma must give the same real, 3.5.
  CreateSQLiteDatabaseFromXMLFile(folder.File("comma.xml"), folder.File("comma.db"), false, ',');
  EXPECT_EQ(Query(folder.File("comma.db"), "SELECT typeof(f) || ':' || f FROM T"), "real:3.5");

  // The script is SQL, so its literals use "." too.
  TXMLToSQLite converter;
  converter.SetDecimalSeparator(',');
  converter.SetXMLText(ReportXML(definitions, "<T f=\"3,5\"/>"));
  // Convert has to run before GetScript, which returns the statements it produced.
  converter.Convert();
  EXPECT_NE(converter.GetScript().find("VALUES (3.5); "), std::string::npos) << converter.GetScript();
}

// Checks the script as exact text: each statement ends in a semicolon, a space and a line break.
TEST(ScriptTest, GetScriptRendersEveryStatementOnItsLine) {
  TXMLToSQLite converter;
  // The third row has no attributes and therefore no statement. The column b is filled from the
  // attribute bee, its nodename.
  converter.SetXMLText(ReportXML(
      Table("name=\"T\" nodename=\"row\"",
            "<Field name=\"a\" type=\"string\"/><Field name=\"b\" nodename=\"bee\" type=\"integer\"/>"
            "<Index field=\"a, b\"/><ForeignKey field=\"b\" foreigntable=\"M\" foreignfield=\"id\"/>"),
      "<row a=\"it's\" bee=\"7\"/><row bee=\"8\"/><row/>"));
  converter.Convert();
  // The table for foreign keys comes first. The index and the foreign key follow the rows although
  // the XML defines them earlier. The second row has no a, so its statement lists only b, and the
  // apostrophe in it's is doubled.
  EXPECT_EQ(converter.GetScript(),
            "CREATE TABLE private_ForeignKeys (tablename varchar(255), fieldname varchar(255), "
            "foreigntablename varchar(255), foreignfieldname varchar(255)); \r\n"
            "CREATE TABLE \"T\" (\"a\" TEXT, \"b\" INTEGER); \r\n"
            "INSERT INTO \"T\" (\"a\", \"b\") VALUES ('it''s', 7); \r\n"
            "INSERT INTO \"T\" (\"b\") VALUES (8); \r\n"
            "CREATE INDEX \"T_a__b\" ON \"T\" (\"a\", \"b\"); \r\n"
            "INSERT INTO private_ForeignKeys (tablename, fieldname, foreigntablename, foreignfieldname) "
            "VALUES ('T', 'b', 'M', 'id'); \r\n");
  // An empty text is written as NULL, not as two quotes.
  EXPECT_EQ(TXMLToSQL::QuoteText(""), "NULL");
  ASSERT_EQ(converter.Tables().size(), 1u);
  // The field keeps both names: b for the column and bee for the attribute it is read from.
  EXPECT_EQ(converter.Tables()[0]->Fields[1]->AttributeName, "bee");
}

TEST(IdentifierTest, OnlyPlainNamesOutsideSQLitesOwnAreIdentifiers) {
  // The last two come close to SQLite's reserved prefix but do not begin with it, so they are
  // allowed.
  for (const char* good : {"a", "_", "T_a__b", "Orders2", "private_ForeignKeys", "sqlit_e", "xsqlite_"})
    EXPECT_TRUE(IsValidSQLIdentifier(good)) << good;
  // The reserved prefix is refused in capitals as well, and a letter outside ASCII is not
  // accepted. A quote or a semicolon must not pass, because these names are put into the SQL text.
  for (const char* bad : {"", "2a", "a b", "a-b", "a\"b", "sqlite_master", "SQLITE_x", "é", "a;"})
    EXPECT_FALSE(IsValidSQLIdentifier(bad)) << bad;
}

}  // namespace
