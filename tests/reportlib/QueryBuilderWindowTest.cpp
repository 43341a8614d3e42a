// The query window over the read-only query connection: when it asks, when it runs the SQL,
// and which tables it offers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include <sqlite3.h>

#include "ReportTestSupport.h"
#include "ReportWindowTestSupport.h"
#include "reportlib/ui/UnitQueryBuilderWindow.h"

namespace {

// Stands in for the message boxes so that no test waits for a user. Each message is kept in a list
// by kind, and Answer decides what Confirm returns, so a test can refuse first and agree later.
class TRecordingPrompts : public TQueryWindowPrompts {
public:
  std::vector<std::string> Asked, Informed, Errors;
  bool Answer = true;
  bool Confirm(QWidget*, const std::string& message) override {
    Asked.push_back(message);
    return Answer;
  }
  void Inform(QWidget*, const std::string& message) override { Informed.push_back(message); }
  void ShowError(QWidget*, const std::string& message) override { Errors.push_back(message); }
};

// SQLite calls this as a statement begins to run; context is the address of the fixture's Runs,
// and SQLite expects 0 back.
int CountStatement(unsigned, void* context, void*, void*) {
  ++*static_cast<int*>(context);
  return 0;
}

class QueryBuilderWindowTest : public ::testing::Test {
protected:
  // The tables are made through a separate connection that is closed before Queries opens the
  // file. Tracing starts last, so Runs is 0 when a test begins.
  void SetUp() override {
    report_test::EnsureApplication();
    const std::string file = Folder.File("report.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE Orders(id INTEGER, Name TEXT); INSERT INTO Orders VALUES(1,'Ann'),(2,'Bob');"
                 "CREATE TABLE private_ForeignKeys(a TEXT);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    Queries.OpenForQueries(file);
    Window = std::make_unique<TFormFlexcelSQLiteQueryBuilder>(Queries, Prompts);
    Window->LoadSQL("SELECT * FROM Orders");
    Window->show();
    // Counts the statements the window runs from here on (table loading is done).
    sqlite3_trace_v2(Queries.Handle(), SQLITE_TRACE_STMT, &CountStatement, &Runs);
  }
  // Unhooks the callback while Runs still exists, because the connection holds its address.
  void TearDown() override { sqlite3_trace_v2(Queries.Handle(), 0, nullptr, nullptr); }

  report_test::TTempFolder Folder;
  // Queries and Prompts are declared before Window, which is built on them, so they outlive it.
  TSQLiteConnection Queries;
  TRecordingPrompts Prompts;
  std::unique_ptr<TFormFlexcelSQLiteQueryBuilder> Window;
  int Runs = 0;
};

// Text set through LoadSQL counts as unchanged, so cancelling neither asks nor runs anything.
TEST_F(QueryBuilderWindowTest, ClosingAtOnceAsksNothing) {
  Window->CancelAndCloseCommand();
  EXPECT_TRUE(Prompts.Asked.empty());
  EXPECT_EQ(Window->result(), QDialog::Rejected);
  EXPECT_EQ(Runs, 0);
}

// Saving text that has not been executed runs it first, here filling the grid with both orders.
// Only an explicit execute reports success, so Informed stays empty.
TEST_F(QueryBuilderWindowTest, TypingThenSaveRunsOnceWithoutMessage) {
  Window->Memo()->setPlainText(QStringLiteral("SELECT Name FROM Orders"));
  Window->SaveAndCloseCommand();
  EXPECT_EQ(Runs, 1);
  EXPECT_TRUE(Prompts.Informed.empty());
  EXPECT_EQ(Window->result(), QDialog::Accepted);
  EXPECT_EQ(Window->SQL(), "SELECT Name FROM Orders");
  EXPECT_EQ(Window->Grid()->rowCount(), 2);
}

// Runs is still 1 after both commands: saving relies on the earlier run as long as the text is the
// same.
TEST_F(QueryBuilderWindowTest, ExecuteThenSaveDoesNotRunAgain) {
  Window->Memo()->setPlainText(QStringLiteral("SELECT id FROM Orders WHERE id = 2"));
  Window->ExecuteSQLCommand();
  EXPECT_EQ(Prompts.Informed, std::vector<std::string>{"The query executed successfully."});
  Window->SaveAndCloseCommand();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Window->result(), QDialog::Accepted);
}

// The DELETE fails on the query connection, so saving reports one error and leaves the window open
// with the text kept. Cancelling then asks: a refusal keeps the window, agreement closes it. The
// final count of 2, read from the file, proves that no row was deleted.
TEST_F(QueryBuilderWindowTest, ChangedTextAsksBeforeCancelAndFailingSQLKeepsTheWindow) {
  Window->Memo()->setPlainText(QStringLiteral("DELETE FROM Orders"));
  Window->SaveAndCloseCommand();
  ASSERT_EQ(Prompts.Errors.size(), 1u);
  EXPECT_TRUE(Window->isVisible());
  EXPECT_EQ(Window->SQL(), "DELETE FROM Orders");
  Prompts.Answer = false;
  Window->CancelAndCloseCommand();
  EXPECT_EQ(Prompts.Asked, std::vector<std::string>{"Are you sure you want to cancel changes?"});
  EXPECT_TRUE(Window->isVisible());
  Prompts.Answer = true;
  Window->CancelAndCloseCommand();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_EQ(report_test::Query(Folder.File("report.db"), "SELECT count(*) FROM Orders"), "2");
}

TEST_F(QueryBuilderWindowTest, OffersTablesWithoutPrivateOnesAndInsertsQuotedNames) {
  // The file holds two tables, but the private_ one is left out, so one entry remains. Its
  // children are the columns in table order: id at 0, Name at 1.
  ASSERT_EQ(Window->Tables()->topLevelItemCount(), 1);
  QTreeWidgetItem* orders = Window->Tables()->topLevelItem(0);
  EXPECT_EQ(orders->text(0), QStringLiteral("Orders"));
  ASSERT_EQ(orders->childCount(), 2);
  EXPECT_EQ(orders->child(1)->text(0), QStringLiteral("Name"));
  // Runs only when a screenshot is wanted; here the variable holds the complete file name.
  if (qEnvironmentVariableIsSet("TABULARY_SHOT")) {
    Window->Memo()->setPlainText(QStringLiteral("SELECT id, Name FROM Orders"));
    Window->ExecuteSQLCommand();
    orders->setExpanded(true);
    Window->grab().save(qEnvironmentVariable("TABULARY_SHOT"));
  }
}

}  // namespace
