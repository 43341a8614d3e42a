// The spreadsheet runner: a template with bands, a nested detail band, tags, a deleted row and
// a template query, filled from a report database and read back with xlrd.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "ReportTestSupport.h"
#include "reportlib/UnitSpreadsheetTemplate.h"

namespace {

using report_test::TTempFolder;

// Reads the pipe until the command closes it, then waits for the command with pclose. The exit
// status is not looked at; callers add 2>&1, so a Python traceback lands in the returned text and
// shows up in the failed comparison.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Every sheet: name and visibility, then its rows as typed cells; the number format of the cell
// at (1, 1) of the first sheet.
const char* const DumpScript = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for sheet in book.sheets():
    print("sheet %s %d" % (sheet.name, sheet.visibility))
    for r in range(sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                cells.append("n:%g" % cell.value)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                cells.append("t:" + cell.value)
            else:
                cells.append("")
        print("|".join(cells).rstrip("|"))
first = book.sheet_by_index(0)
print("format " + book.format_map[book.xf_list[first.cell(1, 2).xf_index].format_key].format_str)
print("width %d" % first.colinfo_map[0].width)
)";

// Each test works on the same small database, loaded into Module, and on workbooks saved in its
// own folder. The expected outputs below depend on the exact rows inserted here.
class SpreadsheetTemplateTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string database = Folder.File("report.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    // The rows are picked for their edges. Bob has no items, the item "other" belongs to an order
    // 3 that does not exist, and Code and Amount are text columns whose values look like numbers
    // for Ann but not for Bob.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Orders(id INTEGER, Name TEXT, Code TEXT, Amount TEXT);"
                           "INSERT INTO Orders VALUES(1,'Ann','0042','3.5'),(2,'Bob','X1','3,5');"
                           "CREATE TABLE Items(order_id INTEGER, What TEXT);"
                           "INSERT INTO Items VALUES(1,'nail'),(1,'screw'),(3,'other');"
                           "CREATE TABLE private_ForeignKeys(tablename TEXT, fieldname TEXT,"
                           " foreigntablename TEXT, foreignfieldname TEXT);"
                           "INSERT INTO private_ForeignKeys VALUES('Items','order_id','Orders','id');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Module.SetDatabaseFile(database);
    Module.LoadTables();
    Module.BuildDetailDataSets();
    Module.OpenDataSets();
  }

  // Cell positions are given as column, then row, both from 0: SetText(2, 1, ...) is the third
  // column of the second row. Returns the path of the saved template.
  std::string WriteTemplate() {
    TSheetWorkbook workbook;
    TSheetWorksheet& sheet = workbook.Sheet(0);
    TSheetStyle money;
    money.NumberFormat = "0.00";
    const int moneyStyle = workbook.AddStyle(money);
    sheet.SetText(0, 0, "Report");
    sheet.SetText(0, 1, "##Orders##Name");
    sheet.SetText(1, 1, "##Orders##Code");
    sheet.SetText(2, 1, "##Orders##Amount");
    // The style sits on the template cell and has to travel with the copies of the band; the dump
    // reads the number format back from Ann's amount.
    sheet.CellForWrite(2, 1).Style = moneyStyle;
    sheet.SetText(0, 2, "item");
    // One cell mixes the detail's field, plain text and a field of the outer band, so the master's
    // record must still be current while the detail band repeats.
    sheet.SetText(1, 2, "##Orders_Items##What of ##Orders##Name");
    sheet.SetText(0, 3, "gone");
    // This row lies inside the Orders band, so its copy has to vanish for Ann and for Bob alike.
    sheet.SetText(1, 3, "...delete row...");
    sheet.SetText(0, 4, "End");
    sheet.SetText(0, 5, "##Q1##n");
    sheet.SetColumnWidth(0, 4000);
    // SQLSheet makes the sheet when the workbook has none. Very hidden is the visibility that the
    // dump prints as 2.
    TSheetWorksheet& sql = TTemplateDataSets::SQLSheet(workbook);
    sql.SetVeryHidden(true);
    sql.SetText(0, 0, "Q1");
    sql.SetText(1, 0, "SELECT count(*) AS n FROM Orders");
    // A range is left column, top row, right column, bottom row. Orders covers columns 0 to 2 of
    // rows 1 to 3, and Orders_Items covers row 2 within it, which makes it the nested band.
    // "Other" names no band and is there to show that foreign names survive.
    workbook.DefinedNames() = {{"__Orders__", 0, {0, 1, 2, 3}},
                               {"__Orders_Items__", 0, {0, 2, 2, 2}},
                               {"__MAIN__", 0, {0, 5, 0, 5}},
                               {"Other", 0, {0, 0, 0, 0}}};
    const std::string file = Folder.File("template.xls");
    workbook.SaveToFile(file);
    return file;
  }

  // The folder is declared first and so destroyed last, after the module that reads the database
  // in it.
  TTempFolder Folder;
  TSQLiteDataModule Module;
  TSilentTemplatePrompts Prompts;
};

TEST_F(SpreadsheetTemplateTest, BandsRepeatPerRecordWithNestedDetailsAndTypedValues) {
  // The second argument is the query editor's callback; a run opens no editor, so none is given.
  TFlexcelSQLiteDatabaseAdapter adapter(Module, nullptr);
  TTemplateDataSets dataSets(&Module, &adapter, Prompts);
  const std::string output = Folder.File("out.xls");
  RunSpreadsheetTemplate(WriteTemplate(), output, Module, dataSets);
  const std::string script = Folder.File("dump.py");
  report_test::WriteFile(script, DumpScript);
  // Text that reads as a number becomes a number cell: "0042" gives 42 and "3.5" gives 3.5, while
  // "X1" and "3,5" stay text. Ann's band yields her row and two item rows, Bob's yields his row
  // alone, and the rows below move to fit. The query counts two orders, hence n:2.
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + script + " " + output + " 2>&1"),
            "sheet Sheet1 0\n"
            "t:Report\n"
            "t:Ann|n:42|n:3.5\n"
            "t:item|t:nail of Ann\n"
            "t:item|t:screw of Ann\n"
            "t:Bob|t:X1|t:3,5\n"
            "t:End\n"
            "n:2\n"
            "sheet __SQL 2\n"
            "t:Q1|t:SELECT count(*) AS n FROM Orders\n"
            "format 0.00\n"
            "width 4000\n");
  // The template's other names stay; band names go.
  TSheetWorkbook read;
  read.LoadFromFile(output);
  // Four names went in; the three between double underscores, "__MAIN__" among them, are gone
  // after the run.
  ASSERT_EQ(read.DefinedNames().size(), 1u);
  EXPECT_EQ(read.DefinedNames()[0].Name, "Other");
}

// Saves and loads without a run in between, so the band names must all still be there, with their
// ranges unchanged.
TEST_F(SpreadsheetTemplateTest, TemplateNamesAndVeryHiddenSheetsSurviveARoundTrip) {
  TSheetWorkbook read;
  read.LoadFromFile(WriteTemplate());
  ASSERT_EQ(read.DefinedNames().size(), 4u);
  EXPECT_EQ(read.DefinedNames()[1], (TSheetDefinedName{"__Orders_Items__", 0, {0, 2, 2, 2}}));
  ASSERT_EQ(read.SheetCount(), 2);
  EXPECT_TRUE(read.Sheet(1).VeryHidden());
  EXPECT_FALSE(read.Sheet(0).Hidden());
}

TEST_F(SpreadsheetTemplateTest, MissingTemplateAndUnknownDataSetsAreErrors) {
  TFlexcelSQLiteDatabaseAdapter adapter(Module, nullptr);
  TTemplateDataSets dataSets(&Module, &adapter, Prompts);
  const std::string missing = Folder.File("none.xls");
  try {
    RunSpreadsheetTemplate(missing, Folder.File("out.xls"), Module, dataSets);
    FAIL();
  } catch (const EReportDataSetError& e) {
    EXPECT_EQ(std::string(e.what()), "The file \"" + missing + "\" does not exist.  Please try again.");
  }
  // The band name refers to a data set that the module does not have. The filling is called
  // directly on a workbook in memory, without template or output files.
  TSheetWorkbook workbook;
  workbook.DefinedNames() = {{"__Nothing__", 0, {0, 0, 0, 0}}};
  EXPECT_THROW(FillSpreadsheetTemplate(workbook, Module), EReportDataSetError);
  EXPECT_FALSE(std::filesystem::exists(Folder.File("out.xls")));
}

}  // namespace

namespace {

// A page-break tag breaks the page below each copy of its row; the template's own breaks stay
// above the copies of their rows. xlrd reads the breaks as the format stores them.
TEST_F(SpreadsheetTemplateTest, PageBreakTagsAndTheTemplatesBreaksReachTheOutput) {
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  sheet.SetText(0, 0, "Head");
  sheet.SetText(0, 1, "##Orders##Name");
  // The tag is cut out of the cell and the text before it stays, so the output cell reads "x".
  sheet.SetText(1, 1, "x...page break...");
  sheet.SetText(0, 2, "End");
  sheet.SetText(0, 3, "Tail");
  // The break lies above row 3, the "Tail" row, counted from 0.
  sheet.AddRowPageBreak(3);
  workbook.DefinedNames() = {{"__Orders__", 0, {0, 1, 1, 1}}};
  const std::string file = Folder.File("breaks.xls");
  workbook.SaveToFile(file);

  TFlexcelSQLiteDatabaseAdapter adapter(Module, nullptr);
  TTemplateDataSets dataSets(&Module, &adapter, Prompts);
  const std::string output = Folder.File("breaks-out.xls");
  RunSpreadsheetTemplate(file, output, Module, dataSets);
  const std::string script = Folder.File("breaks.py");
  report_test::WriteFile(script,
                         "import sys, xlrd\n"
                         "sheet = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                         "print([sheet.cell_value(r, 0) for r in range(sheet.nrows)], sheet.cell_value(1, 1))\n"
                         "print(sheet.horizontal_page_breaks)\n");
  // The Orders row at row 1 becomes rows 1 and 2, which puts "End" on row 3 and "Tail" on row 4.
  // The tag breaks below both copies, at 2 and 3, and the template's own break moves from 3 to 4.
  // The 0 and 255 are the column span that the format stores with a break.
  EXPECT_EQ(RunCommand("/usr/bin/python3 " + script + " " + output + " 2>&1"),
            "['Head', 'Ann', 'Bob', 'End', 'Tail'] x\n"
            "[(2, 0, 255), (3, 0, 255), (4, 0, 255)]\n");
  TSheetWorkbook read;
  read.LoadFromFile(output);
  EXPECT_EQ(read.Sheet(0).RowPageBreaks(), (std::set<int>{2, 3, 4}));
}

}  // namespace

namespace {

// The entry's busy cursor lasts for the editor or the run and goes on every way out; a missing
// template is refused before it shows.
TEST_F(SpreadsheetTemplateTest, TheBusyCursorSpansTheEntryAndEndsOnFailure) {
  // The first counter holds the cursors that exist now, the second those made so far. Together
  // they show both that a cursor appeared and that it went away again.
  int alive = 0;
  int made = 0;
  // A shared pointer built with a deleter runs that deleter when its last owner goes, even though
  // the pointer itself is null. That makes it a plain end-of-scope signal.
  SetTemplateBusyCursor([&] {
    ++made;
    ++alive;
    return std::shared_ptr<void>(nullptr, [&](void*) { --alive; });
  });
  const std::string file = WriteTemplate();
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    bool Throws;
    int AliveInside;
  };
  // Stays -1 when the editor callback is not called, which is what the two run cases expect.
  int aliveInEditor = -1;
  const TCase cases[] = {
      {"editor",
       [&] {
         ExecuteExcelTemplate(file, {}, &Module, true,
                              [&](const std::string&, TSQLiteDataModule*) { aliveInEditor = alive; });
       },
       false, 1},
      {"editor failing",
       [&] {
         ExecuteExcelTemplate(file, {}, &Module, true, [&](const std::string&, TSQLiteDataModule*) {
           aliveInEditor = alive;
           throw EReportDataSetError("refused");
         });
       },
       true, 1},
      {"run", [&] { ExecuteExcelTemplate(file, Folder.File("run.xls"), &Module, false, {}); }, false, -1},
      {"run without database", [&] { ExecuteExcelTemplate(file, Folder.File("run2.xls"), nullptr, false, {}); },
       true, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    aliveInEditor = -1;
    const int before = made;
    if (c.Throws)
      EXPECT_THROW(c.Call(), EReportDataSetError);
    else
      EXPECT_NO_THROW(c.Call());
    // Each call makes exactly one cursor, and by the time it has returned or thrown that cursor is
    // gone.
    EXPECT_EQ(made, before + 1);
    EXPECT_EQ(aliveInEditor, c.AliveInside);
    EXPECT_EQ(alive, 0);
  }
  // The template is missing, so the count stays at the 4 cursors of the four cases above.
  EXPECT_THROW(ExecuteExcelTemplate(Folder.File("none.xls"), {}, &Module, true, {}), EReportDataSetError);
  EXPECT_EQ(made, 4);
  // The factory refers to this test's local counters, so it must be taken out before they go out
  // of scope; a later call would otherwise write to dead variables.
  SetTemplateBusyCursor({});
}

}  // namespace
