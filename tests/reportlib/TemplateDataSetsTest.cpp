// Template queries: the read-only connection they run on, the dataset name rules, the "__SQL"
// rows the query commands write, and the data sets and field tree made from them.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <deque>
#include <filesystem>

#include "ReportTestSupport.h"
#include "reportlib/UnitTemplateDataSets.h"

namespace {

using report_test::TTempFolder;

// Creates the file if it is not there yet. A failed assertion leaves just this function, not the
// test that called it, so the test goes on and fails at its next check.
void Exec(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Answers the prompts from prepared lists and records what was shown. An empty list of names acts
// as Cancel, so a test that runs out of answers ends its dialog and does not loop.
class TScriptedPrompts : public TTemplatePrompts {
public:
  std::deque<std::string> Names;  // answers to the name box; none left: cancel
  std::vector<std::string> Errors;
  std::vector<std::string> Questions;
  bool Answer = true;

  bool InputText(const std::string& caption, const std::string& prompt, std::string& value) override {
    EXPECT_EQ(caption, "Dataset Name");
    EXPECT_EQ(prompt, "Please enter a unique name for the dataset:");
    // Cancel leaves the caller's value as it was.
    if (Names.empty()) return false;
    value = Names.front();
    Names.pop_front();
    return true;
  }
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  bool Confirm(const std::string& message) override {
    Questions.push_back(message);
    return Answer;
  }
};

// Wires the query commands to scripted answers on both sides: Prompts gives the names,
// EditorAnswers gives the SQL. Details are not built here, so the module holds table data sets and
// template queries alone.
class TemplateDataSetsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Database = Folder.File("report.db");
    Exec(Database,
         "CREATE TABLE Orders(id INTEGER, Name TEXT);"
         "INSERT INTO Orders VALUES(1,'one'),(2,'two');"
         "CREATE TABLE private_ForeignKeys(a TEXT);");
    Module.SetDatabaseFile(Database);
    Module.LoadTables();
    Module.OpenDataSets();
    // The callback plays the query window. It notes the SQL it was opened with, then replaces it
    // with the next prepared answer; with no answer left it returns false, which counts as Cancel.
    Adapter = std::make_unique<TFlexcelSQLiteDatabaseAdapter>(
        Module, [this](TSQLiteDataModule&, TSQLiteConnection&, std::string& sql) {
          EditorSaw.push_back(sql);
          if (EditorAnswers.empty()) return false;
          sql = EditorAnswers.front();
          EditorAnswers.pop_front();
          return true;
        });
    Sets = std::make_unique<TTemplateDataSets>(&Module, Adapter.get(), Prompts);
  }
  // Name and SQL of every "__SQL" row down to the last one present, "|" between rows.
  std::string Rows() {
    // SQLSheet makes the sheet if it is missing, so calling Rows changes a workbook that had none.
    // Tests that count sheets have to allow for this.
    const TSheetWorksheet& sheet = TTemplateDataSets::SQLSheet(Workbook);
    std::string rows;
    for (int row = 0; row <= sheet.LastRow(); ++row) {
      if (row > 0) rows += "|";
      rows += sheet.RawText(0, row) + "=" + sheet.RawText(1, row);
    }
    return rows;
  }

  TTempFolder Folder;
  std::string Database;
  TSQLiteDataModule Module;
  TScriptedPrompts Prompts;
  std::deque<std::string> EditorAnswers;
  std::vector<std::string> EditorSaw;
  // The data sets hold a plain pointer to the adapter and the adapter refers to the module. The
  // order of these members destroys the data sets first, then the adapter, then the module.
  std::unique_ptr<TFlexcelSQLiteDatabaseAdapter> Adapter;
  TSheetWorkbook Workbook;
  std::unique_ptr<TTemplateDataSets> Sets;
};

TEST_F(TemplateDataSetsTest, QueryConnectionReadsOnlyAndRefusesTheRest) {
  // ATTACH and VACUUM INTO would create this file, so its absence at the end shows that neither
  // got as far as touching the disk.
  const std::string copy = Folder.File("copy.db");
  struct TCase {
    std::string SQL;
    bool Allowed;
  } cases[] = {
      {"SELECT * FROM Orders", true},
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3) SELECT x FROM c", true},
      {"PRAGMA table_info(Orders)", true},
      {"SELECT 1;  ", true},
      {"INSERT INTO Orders VALUES(9, 'x')", false},
      {"UPDATE Orders SET Name = 'x'", false},
      {"DELETE FROM Orders", false},
      {"CREATE TABLE t(a)", false},
      {"DROP TABLE Orders", false},
      {"ALTER TABLE Orders ADD COLUMN c", false},
      {"ATTACH '" + copy + "' AS other", false},
      {"PRAGMA user_version = 5", false},
      {"PRAGMA journal_mode = DELETE", false},
      {"VACUUM INTO '" + copy + "'", false},
      {"BEGIN", false},
      {"SELECT 1; DROP TABLE Orders", false},
      {"SELECT load_extension('libother')", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.SQL);
    // Making the data set does not judge the SQL; the refusal comes when it is opened. A closing
    // semicolon followed by blanks passes, a second statement after it does not.
    auto dataSet = Adapter->CreateDataSet("Probe", c.SQL);
    if (c.Allowed) {
      EXPECT_NO_THROW(dataSet->Open());
    } else {
      EXPECT_THROW(dataSet->Open(), ESQLiteError);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(copy));
  // Reads the file through a separate connection: still the two inserted orders, and still the
  // user version 0 that SQLite gives a new database.
  EXPECT_EQ(report_test::Query(Database, "SELECT count(*) FROM Orders"), "2");
  EXPECT_EQ(report_test::Query(Database, "PRAGMA user_version"), "0");
  // The refusal says what was refused, not SQLite's bare "not authorized".
  auto insert = Adapter->CreateDataSet("Probe", "INSERT INTO Orders VALUES(9, 'x')");
  try {
    insert->Open();
    FAIL();
  } catch (const ESQLiteError& e) {
    EXPECT_STREQ(e.what(), "Only queries that read the report database are allowed here (INSERT is not).");
  }
}

TEST_F(TemplateDataSetsTest, NameRules) {
  Sets->Add("Q1", "SELECT 1 AS one", false);
  struct TCase {
    const char* Name;
    const char* Former;
    std::string Message;
  } cases[] = {
      {"", "", STemplateNameEmpty},
      {"1abc", "", STemplateNameFirstLetter},
      {"_abc", "", STemplateNameFirstLetter},
      {"ab_c", "", STemplateNameCharacters},
      {"ab c", "", STemplateNameCharacters},
      {"orders", "", STemplateNameNotUnique},            // a table in another case
      {"DATASOURCEORDERS", "", STemplateNameNotUnique},  // its data source
      {"q1", "", STemplateNameNotUnique},                // another template query
      {"Q1", "Q1", ""},                                  // keeping its own name
      {"q1", "Q1", STemplateNameNotUnique},              // only the exact former name passes
      {"Q2", "Q1", ""},
      {"Abc123", "", ""},
  };
  // An empty message means that the name is accepted. Uniqueness ignores case, but the exemption
  // for the former name does not: renaming "Q1" to "Q1" passes, while "q1" collides with the "Q1"
  // that is still there.
  for (const TCase& c : cases) EXPECT_EQ(Sets->CheckName(c.Name, c.Former), c.Message) << c.Name;
}

TEST_F(TemplateDataSetsTest, NewQueryAsksAgainAfterABadNameThenStoresRowAndDataSet) {
  // The first answer breaks the name rules, so an error is shown and the box comes back for the
  // second. The query window opens only once a name has been accepted.
  Prompts.Names = {"1abc", "Q1"};
  EditorAnswers = {"SELECT Name FROM Orders WHERE id = 2"};
  std::string name, sql = "SELECT\r\n1";
  ASSERT_TRUE(Sets->EditQuery(Workbook, name, sql));
  EXPECT_EQ(Prompts.Errors, std::vector<std::string>{STemplateNameFirstLetter});
  EXPECT_EQ(EditorSaw, std::vector<std::string>{"SELECT 1"});  // CR LF to a blank, trimmed
  EXPECT_EQ(name, "Q1");
  // What is stored is the text that came back from the query window, not the one passed in.
  EXPECT_EQ(Rows(), "Q1=SELECT Name FROM Orders WHERE id = 2");
  TSQLiteDataSet* q1 = Module.FindDataSet("q1");
  ASSERT_NE(q1, nullptr);
  // The query is opened as part of the edit, so its fields can be read straight away.
  EXPECT_TRUE(q1->Active());
  EXPECT_EQ(q1->FieldByName("Name").AsString(), "two");
  // The sheet is made once, after the last sheet, hidden.
  ASSERT_EQ(Workbook.SheetCount(), 2);
  EXPECT_EQ(Workbook.Sheet(1).Name(), "__SQL");
  EXPECT_TRUE(Workbook.Sheet(1).Hidden());
}

TEST_F(TemplateDataSetsTest, RenamingQ1ToQ2RewritesItsRowInPlace) {
  TSheetWorksheet& sheet = TTemplateDataSets::SQLSheet(Workbook);
  sheet.SetText(0, 0, "Q1");
  sheet.SetText(1, 0, "SELECT 1 AS a");
  sheet.SetText(0, 1, "Q3");
  sheet.SetText(1, 1, "SELECT 3 AS c");
  // With true the rows are loaded as the editor does it, with false as a run does it; the two
  // treat rows without a name differently.
  Sets->Load(Workbook, true);
  Prompts.Names = {"Q2"};
  EditorAnswers = {"SELECT 2 AS b"};
  // A name that is already filled in marks the edit of an existing query; it serves as the former
  // name when the new one is checked.
  std::string name = "Q1", sql = Adapter->GetDataSetSQL(*Sets->Find("Q1"));
  ASSERT_TRUE(Sets->EditQuery(Workbook, name, sql));
  EXPECT_EQ(EditorSaw, std::vector<std::string>{"SELECT 1 AS a"});
  // The row keeps its place and the one below is untouched. The data set goes by its new name as
  // well, and the component Q1 no longer exists.
  EXPECT_EQ(Rows(), "Q2=SELECT 2 AS b|Q3=SELECT 3 AS c");
  EXPECT_EQ(Module.FindComponent("Q1"), nullptr);
  ASSERT_NE(Module.FindDataSet("Q2"), nullptr);
  EXPECT_EQ(Module.FindDataSet("Q2")->FieldByName("b").AsString(), "2");
}

TEST_F(TemplateDataSetsTest, CancelledOrFailingEditsStoreNothing) {
  // Name box cancelled.
  std::string name, sql;
  // No name is prepared, so the first box is cancelled and the query window does not open.
  EXPECT_FALSE(Sets->EditQuery(Workbook, name, sql));
  EXPECT_TRUE(EditorSaw.empty());
  // Query window cancelled.
  Prompts.Names = {"Q1"};
  EXPECT_FALSE(Sets->EditQuery(Workbook, name, sql));
  // A failing query raises and is never written.
  Prompts.Names = {"Q1"};
  EditorAnswers = {"SELECT * FROM Missing"};
  // The table does not exist, so the query fails when it is tried. Its half-made data set must be
  // gone afterwards: the next edit uses Q1 again, and a leftover would make that name a duplicate,
  // so the prompt would end in Cancel and no error would be raised.
  EXPECT_THROW(Sets->EditQuery(Workbook, name, sql), ESQLiteError);
  Prompts.Names = {"Q1"};
  EditorAnswers = {"DELETE FROM Orders"};
  EXPECT_THROW(Sets->EditQuery(Workbook, name, sql), ESQLiteError);
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(Module.FindComponent("Q1"), nullptr);
  EXPECT_EQ(report_test::Query(Database, "SELECT count(*) FROM Orders"), "2");
}

TEST_F(TemplateDataSetsTest, DeletingAsksAndOnYesMovesTheRowsBelowUp) {
  TSheetWorksheet& sheet = TTemplateDataSets::SQLSheet(Workbook);
  const char* names[] = {"A1", "B2", "C3"};
  for (int i = 0; i < 3; ++i) {
    sheet.SetText(0, i, names[i]);
    sheet.SetText(1, i, std::string("SELECT ") + std::to_string(i) + " AS v");
  }
  Sets->Load(Workbook, true);
  Prompts.Answer = false;
  // On No the rows and the component stay exactly as they were.
  EXPECT_FALSE(Sets->DeleteQuery(Workbook, "B2"));
  EXPECT_EQ(Prompts.Questions, std::vector<std::string>{"Are you sure you want to delete the query \"B2\"?"});
  EXPECT_EQ(Rows(), "A1=SELECT 0 AS v|B2=SELECT 1 AS v|C3=SELECT 2 AS v");
  EXPECT_NE(Module.FindComponent("B2"), nullptr);

  Prompts.Answer = true;
  // The name is found regardless of case. C3 moves from the third row to the second; a gap left
  // there would hide it from the editor, which stops at the first row without a name.
  EXPECT_TRUE(Sets->DeleteQuery(Workbook, "b2"));
  EXPECT_EQ(Rows(), "A1=SELECT 0 AS v|C3=SELECT 2 AS v");
  EXPECT_EQ(Module.FindComponent("B2"), nullptr);
  EXPECT_EQ(Sets->Items().size(), 2u);
  EXPECT_TRUE(TTemplateDataSets::SQLSheet(Workbook).Hidden());
}

TEST_F(TemplateDataSetsTest, LoadingInARunSkipsNamelessRowsAndRefusesDuplicates) {
  TSheetWorksheet& sheet = Workbook.AddSheet("__SQL");
  sheet.SetText(0, 0, "First");
  sheet.SetText(1, 0, "SELECT id FROM Orders");
  sheet.SetText(1, 1, "SELECT 'no name'");  // no name: skipped
  sheet.SetText(0, 3, "Later");             // after a gap: read in a run
  sheet.SetText(1, 3, "SELECT 2 AS x");
  // A run reads down to the last row. Row 1 has SQL but no name and row 2 is empty, so "First" and
  // "Later" are what remains.
  Sets->Load(Workbook, false);
  ASSERT_EQ(Sets->Items().size(), 2u);
  EXPECT_EQ(Sets->Items()[1].first, "Later");
  EXPECT_EQ(Module.FindDataSet("First")->RecordCount(), 2);
  // The editor stops at the first row without a name.
  Sets->Load(Workbook, true);
  // The load replaces what was loaded before. If it added to it, "First" would clash with itself.
  EXPECT_EQ(Sets->Items().size(), 1u);

  // Fills the name missing in row 1 with one that differs from row 0 in case alone, which a run
  // refuses as a duplicate.
  sheet.SetText(0, 1, "first");
  EXPECT_THROW(Sets->Load(Workbook, false), ETemplateError);
  // Takes away the data sets made from the template and leaves the module's own tables.
  Sets->Clear();
  EXPECT_EQ(Module.FindComponent("First"), nullptr);
  EXPECT_NE(Module.FindComponent("Orders"), nullptr);
}

TEST_F(TemplateDataSetsTest, TemplateWithoutSQLSheetRunsWithTablesOnly) {
  Sets->Load(Workbook, false);
  EXPECT_TRUE(Sets->Items().empty());
  // Loading looks for the sheet without making it, unlike SQLSheet, so a template that has no
  // queries is not changed by a run.
  EXPECT_EQ(Workbook.SheetCount(), 1);
}

TEST_F(TemplateDataSetsTest, FieldTreeSortsDataSetsAndGatesTheQueryCommands) {
  Sets->Add("alpha", "SELECT 1 AS z, 2 AS y", false);
  const std::vector<TFieldTreeNode> tree = Sets->BuildFieldTree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Text, "Tables");
  ASSERT_EQ(tree[0].Children.size(), 2u);  // private tables give no data set
  // The order ignores case: compared by character codes, "Orders" would come before "alpha".
  EXPECT_EQ(tree[0].Children[0].Text, "alpha");
  EXPECT_EQ(tree[0].Children[1].Text, "Orders");
  ASSERT_EQ(tree[0].Children[0].Children.size(), 2u);
  EXPECT_EQ(tree[0].Children[0].Children[0].Text, "z");  // field order, not sorted
  EXPECT_EQ(tree[1].Text, "Extras");
  EXPECT_EQ(tree[1].Children[0].Text, "...delete row...");
  EXPECT_EQ(tree[1].Children[1].Text, "...page break...");

  // The second data set is Orders and its second field is Name.
  const TFieldTreeNode& field = tree[0].Children[1].Children[1];
  EXPECT_EQ(TTemplateDataSets::DragText(field, "Orders", false), "##Orders##Name");
  // The last argument puts the bare field name on a line above the tag, as a caption. Extras give
  // their own text, and a group such as "Tables" gives nothing to drag.
  EXPECT_EQ(TTemplateDataSets::DragText(field, "Orders", true), "Name\r\n##Orders##Name");
  EXPECT_EQ(TTemplateDataSets::DragText(tree[1].Children[1], "", false), "...page break...");
  EXPECT_EQ(TTemplateDataSets::DragText(tree[0], "", false), "");

  TQueryActions onTable = Sets->QueryActions(TFieldTreeNode::fkDataSet, "Orders");
  // A table offers New alone, since there is no query behind it to edit or delete. A template
  // query offers Edit and Delete too, and is recognised in any case.
  EXPECT_TRUE(onTable.Visible && onTable.NewEnabled);
  EXPECT_FALSE(onTable.EditEnabled || onTable.DeleteEnabled);
  TQueryActions onQuery = Sets->QueryActions(TFieldTreeNode::fkDataSet, "ALPHA");
  EXPECT_TRUE(onQuery.EditEnabled && onQuery.DeleteEnabled);
  // Without an adapter there is nothing to run queries on, so the commands are hidden and a direct
  // test of a query raises an error.
  TTemplateDataSets noAdapter(&Module, nullptr, Prompts);
  EXPECT_FALSE(noAdapter.QueryActions(TFieldTreeNode::fkDataSet, "alpha").Visible);
  EXPECT_THROW(noAdapter.TestQuery("SELECT 1"), ETemplateError);
}

}  // namespace
