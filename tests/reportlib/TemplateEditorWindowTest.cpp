// The spreadsheet template editor: range references, the range and query commands on a loaded
// template, the close question, and a trial run from the editor.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <deque>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "ReportTestSupport.h"
#include "ReportWindowTestSupport.h"
#include "platform/rtl/RunFiles.h"
#include "reportlib/UnitSpreadsheetTemplate.h"
#include "reportlib/ui/UnitTemplateEditorWindow.h"

namespace {

// Stands in for the dialogs. Each question is recorded and answered at once from what the test put
// in beforehand, so no command waits for a user. The deques are used up from the front, one entry
// for each call, and a call that finds its deque empty gets a refusal.
class TScript : public TTemplateEditorPrompts {
public:
  // Asked takes questions, save titles and range proposals in one sequence, so a comparison with
  // the whole vector also checks their order and that nothing more was asked.
  std::vector<std::string> Asked, Errors;
  std::deque<bool> OKAnswers;
  // Unlike the deques this answer is not used up: it holds for each close until the test sets
  // another.
  TAnswer CloseAnswer = aCancel;
  std::deque<std::string> Files;
  std::deque<std::pair<std::string, std::string>> Ranges;
  std::vector<std::string> Opened;

  bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
  void ShowError(const std::string& message) override { Errors.push_back(message); }
  std::deque<bool> ConfirmAnswers;
  // The deque is tested before front() and again before pop_front(), because both are undefined on
  // an empty deque. With nothing queued the answer is false.
  bool Confirm(const std::string& message) override {
    Asked.push_back(message);
    const bool answer = !ConfirmAnswers.empty() && ConfirmAnswers.front();
    if (!ConfirmAnswers.empty()) ConfirmAnswers.pop_front();
    return answer;
  }
  bool ConfirmOKCancel(const std::string& message) override {
    Asked.push_back(message);
    const bool answer = !OKAnswers.empty() && OKAnswers.front();
    if (!OKAnswers.empty()) OKAnswers.pop_front();
    return answer;
  }
  TAnswer AskYesNoCancel(const std::string& message) override {
    Asked.push_back(message);
    return CloseAnswer;
  }
  // Records the title like a question. With no file queued it returns an empty name.
  std::string SaveFileName(const std::string& title) override {
    Asked.push_back(title);
    if (Files.empty()) return {};
    std::string file = Files.front();
    Files.pop_front();
    return file;
  }
  // The proposal is recorded before the arguments are overwritten, so Asked shows what the editor
  // offered and not what the script replied. With no range queued it returns false and leaves both
  // arguments as they came.
  bool EditRange(const TSQLiteDataModule*, std::string& name, std::string& reference) override {
    Asked.push_back("range " + name + " " + reference);
    if (Ranges.empty()) return false;
    name = Ranges.front().first;
    reference = Ranges.front().second;
    Ranges.pop_front();
    return true;
  }
  // Only notes the file; no other program is started by the tests.
  void OpenDocument(const std::string& file) override { Opened.push_back(file); }
};

TEST(RangeReferenceTest, ReadsAndWritesReferences) {
  TSheetWorkbook workbook;
  // The new sheet gets index 1, after the Sheet1 that the workbook starts with. Its apostrophe has
  // to be doubled inside a quoted reference.
  workbook.AddSheet("It's");
  // Range is first column, first row, last column, last row, counted from 0. For $AA$10:$A$2 the
  // column AA is 26 and row 10 is 9; the corners are put in order, which gives {0, 1, 26, 9}.
  struct TCase {
    const char* Text;
    bool Valid;
    TSheetDefinedName Name;
    const char* Shown;
  } cases[] = {
      {"='Sheet1'!$A$1:$C$3", true, {"", 0, {0, 0, 2, 2}}, "='Sheet1'!$A$1:$C$3"},
      {"Sheet1!B2", true, {"", 0, {1, 1, 1, 1}}, "='Sheet1'!$B$2"},
      {"='It''s'!$AA$10:$A$2", true, {"", 1, {0, 1, 26, 9}}, "='It''s'!$A$2:$AA$10"},
      {"='Missing'!A1", false, {}, ""},
      {"=Sheet1!A0", false, {}, ""},
      {"=Sheet1!A1:", false, {}, ""},
      {"A1", false, {}, ""},
  };
  for (const TCase& c : cases) {
    TSheetDefinedName name;
    EXPECT_EQ(ParseRangeReference(workbook, c.Text, name), c.Valid) << c.Text;
    // For a refused text only the return value is checked, so nothing may be assumed about what
    // name then holds.
    if (!c.Valid) continue;
    EXPECT_EQ(name.Sheet, c.Name.Sheet) << c.Text;
    EXPECT_EQ(name.Range, c.Name.Range) << c.Text;
    // Writing back gives one normal form whatever was read: the sheet name quoted, the cells
    // absolute, and a single cell without a colon. Sheet1!B2 returns as ='Sheet1'!$B$2.
    EXPECT_EQ(RangeReference(workbook, name), c.Shown);
  }
  // The result is the message to show, and an empty one accepts the input. A reference of blanks
  // counts as missing.
  EXPECT_EQ(CheckRangeDialog("", "=Sheet1!A1"), STemplateRangeNoName);
  EXPECT_EQ(CheckRangeDialog("__MAIN__", " "), STemplateRangeNoReference);
  EXPECT_EQ(CheckRangeDialog("__MAIN__", "=Sheet1!A1"), "");
}

// Each test gets its own database with two orders and its own template file, already loaded in an
// editor, so a test may change or save the template freely.
class TemplateEditorWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is created.
    report_test::EnsureApplication();
    const std::string database = Folder.File("report.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE Orders(id INTEGER, Name TEXT); INSERT INTO Orders VALUES(1,'Ann'),(2,'Bob');",
                 nullptr, nullptr, nullptr);
    // The test's own connection is closed before the module is given the same file.
    sqlite3_close(db);
    Module.SetDatabaseFile(database);
    Module.LoadTables();
    Module.OpenDataSets();

    TSheetWorkbook workbook;
    workbook.Sheet(0).SetText(0, 0, "Name");
    // SetText takes column, then row, so this is cell A2. The Qt grid takes row, then column, and
    // shows the same cell as item(1, 0).
    workbook.Sheet(0).SetText(0, 1, "##Orders##Name");
    workbook.Sheet(0).SetColumnWidth(0, 5000);
    // One row for each query: its name in column 0, its SQL in column 1. This adds Totals as a
    // data set beside the database table Orders.
    TSheetWorksheet& sql = TTemplateDataSets::SQLSheet(workbook);
    sql.SetVeryHidden(true);
    sql.SetText(0, 0, "Totals");
    sql.SetText(1, 0, "SELECT count(*) AS n FROM Orders");
    // __Orders__ covers only A2, the cell with the field tag, and a run repeats it for each order.
    // AAA (A1), BBB (A1:B1) and CCC (B2) are there for the delete test.
    workbook.DefinedNames() = {{"__Orders__", 0, {0, 1, 0, 1}},
                               {"AAA", 0, {0, 0, 0, 0}},
                               {"BBB", 0, {0, 0, 1, 0}},
                               {"CCC", 0, {1, 1, 1, 1}}};
    Template = Folder.File("template.xls");
    workbook.SaveToFile(Template);
    Editor = std::make_unique<TFormFlexcelTemplateEditor>(&Module, Script);
    Editor->LoadTemplate(Template);
  }

  // Members are destroyed in reverse order, so the editor goes before the script and the module it
  // was given, and the folder goes last. Keep Editor at the end.
  report_test::TTempFolder Folder;
  TSQLiteDataModule Module;
  TScript Script;
  std::string Template;
  std::unique_ptr<TFormFlexcelTemplateEditor> Editor;
};

TEST_F(TemplateEditorWindowTest, ShowsSheetsRangesAndFieldsWithoutTheQuerySheet) {
  // The workbook has two sheets, but the one holding the queries gets no tab.
  ASSERT_EQ(Editor->Sheets()->count(), 1);
  EXPECT_EQ(Editor->Sheets()->tabText(0), QStringLiteral("Sheet1"));
  auto* grid = qobject_cast<QTableWidget*>(Editor->Sheets()->widget(0));
  // QTableWidget returns null for a cell that was never filled, so this has to stop the test
  // before the text is read.
  ASSERT_NE(grid->item(1, 0), nullptr);
  EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("##Orders##Name"));
  EXPECT_EQ(Editor->Ranges()->topLevelItemCount(), 4);
  QTreeWidgetItem* tables = Editor->Fields()->topLevelItem(0);
  ASSERT_EQ(tables->childCount(), 2);
  EXPECT_EQ(tables->child(0)->text(0), QStringLiteral("Orders"));
  EXPECT_EQ(tables->child(1)->text(0), QStringLiteral("Totals"));
  // The query commands follow the current node: off at first, on for Totals, which comes from the
  // template, and off again for Orders, which is a database table.
  EXPECT_FALSE(Editor->Action(QStringLiteral("Edit &Query..."))->isEnabled());
  Editor->Fields()->setCurrentItem(tables->child(1));
  EXPECT_TRUE(Editor->Action(QStringLiteral("Edit &Query..."))->isEnabled());
  Editor->Fields()->setCurrentItem(tables->child(0));
  EXPECT_FALSE(Editor->Action(QStringLiteral("Delete Q&uery..."))->isEnabled());
  // Loading and moving through the tree must not count as a change, or closing would ask about
  // saving.
  EXPECT_FALSE(Editor->Modified());
  // Optional picture of the window, written to the path in the variable. Without the variable
  // nothing is shown and the checks are the same.
  if (qEnvironmentVariableIsSet("TABULARY_SHOT")) {
    Editor->Fields()->setCurrentItem(tables->child(1));
    Editor->show();
    Editor->grab().save(qEnvironmentVariable("TABULARY_SHOT"));
  }
}

TEST_F(TemplateEditorWindowTest, DeletingThreeRangesAndCancellingTheSecondDeletesOnlyTheFirst) {
  for (int i = 0; i < Editor->Ranges()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = Editor->Ranges()->topLevelItem(i);
    item->setSelected(item->text(0) != QStringLiteral("__Orders__"));
  }
  // Two answers for three selected ranges. The refusal at BBB ends the command, so CCC is not
  // asked about, while AAA is already gone and stays deleted.
  Script.OKAnswers = {true, false};
  Editor->DeleteRanges();
  EXPECT_EQ(Script.Asked, (std::vector<std::string>{"Are you sure you want to delete the range \"AAA\"?",
                                                    "Are you sure you want to delete the range \"BBB\"?"}));
  std::vector<std::string> names;
  for (const TSheetDefinedName& name : Editor->Workbook().DefinedNames()) names.push_back(name.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"__Orders__", "BBB", "CCC"}));
  EXPECT_EQ(Editor->Ranges()->topLevelItemCount(), 3);
}

TEST_F(TemplateEditorWindowTest, NewRangeProposesTheSelectionAndSavingKeepsIt) {
  auto* grid = qobject_cast<QTableWidget*>(Editor->Sheets()->widget(0));
  // The arguments are top, left, bottom, right: rows 2 to 3 and columns 0 to 1, which is A3:B4 in
  // the proposal.
  grid->setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 1), true);
  Script.Ranges = {{"__MAIN__", "='Sheet1'!$A$3:$B$4"}};
  Editor->NewRange();
  // Two spaces, because the proposed name between them is empty.
  EXPECT_EQ(Script.Asked.back(), "range  ='Sheet1'!$A$3:$B$4");
  EXPECT_TRUE(Editor->Modified());
  ASSERT_TRUE(Editor->Save());
  TSheetWorkbook read;
  read.LoadFromFile(Template);
  // The four ranges of the fixture and the new one, which is added at the end.
  ASSERT_EQ(read.DefinedNames().size(), 5u);
  EXPECT_EQ(read.DefinedNames().back(), (TSheetDefinedName{"__MAIN__", 0, {0, 2, 1, 3}}));
  // The query sheet is not shown in the editor, so this checks that saving still writes it, with
  // its text and its hidden state.
  EXPECT_TRUE(read.Sheet(1).VeryHidden());
  EXPECT_EQ(read.Sheet(1).RawText(0, 0), "Totals");
}

TEST_F(TemplateEditorWindowTest, ClosingAChangedTemplateAsksAndCancelKeepsTheWindow) {
  Editor->show();
  auto* grid = qobject_cast<QTableWidget*>(Editor->Sheets()->widget(0));
  // Setting an item acts like typing into row 4, column 2. The editor passes it on to the
  // workbook, where the text 0042 becomes an integer cell at (2, 4).
  grid->setItem(4, 2, new QTableWidgetItem(QStringLiteral("0042")));
  EXPECT_EQ(Editor->Workbook().Sheet(0).CellType(2, 4), sctInteger);
  Script.CloseAnswer = TTemplateEditorPrompts::aCancel;
  Editor->close();
  EXPECT_TRUE(Editor->isVisible());
  EXPECT_EQ(Script.Asked, std::vector<std::string>{"Would you like to save your changes?"});
  // The second close asks again, and this answer lets the window go without saving.
  Script.CloseAnswer = TTemplateEditorPrompts::aNo;
  Editor->close();
  EXPECT_FALSE(Editor->isVisible());
}

TEST_F(TemplateEditorWindowTest, RunReportSavesWhenAskedAndOpensTheOutput) {
  const std::string output = Folder.File("out.xls");
  // If the command asks an OK/Cancel question it gets a refusal, and the report is expected to be
  // written all the same.
  Script.OKAnswers = {false};
  Script.Files = {output};
  Editor->RunReportCommand();
  EXPECT_EQ(Script.Opened, std::vector<std::string>{output});
  TSheetWorkbook read;
  read.LoadFromFile(output);
  // The range on row 1 was repeated downwards: Ann takes the place of the tag and Bob follows in
  // row 2.
  EXPECT_EQ(read.Sheet(0).RawText(0, 1), "Ann");
  EXPECT_EQ(read.Sheet(0).RawText(0, 2), "Bob");
  // The editor goes on with its own queries.
  EXPECT_NE(Editor->DataSets().Find("Totals"), nullptr);
  EXPECT_TRUE(Script.Errors.empty());
}

}  // namespace

namespace {

// The model index of a "Database Fields" node by its path of captions.
QModelIndex FieldIndex(QTreeWidget* tree, const QStringList& path) {
  // An invalid index stands for the root of the model. Each caption is searched among the children
  // of the node found before it, and one missing caption makes the whole result invalid.
  QModelIndex index;
  for (const QString& caption : path) {
    QModelIndex next;
    for (int row = 0; row < tree->model()->rowCount(index) && !next.isValid(); ++row) {
      const QModelIndex child = tree->model()->index(row, 0, index);
      if (child.data().toString() == caption) next = child;
    }
    if (!next.isValid()) return {};
    index = next;
  }
  return index;
}

// Drags the text onto the grid and drops it at the centre of the cell, through the window as
// the platform's drag does (an empty text: data of another kind).
bool Drop(QTableWidget* grid, const QString& text, int row, int col) {
  QMimeData data;
  if (text.isEmpty())
    data.setData(QStringLiteral("application/x-other"), QByteArray("x"));
  else
    data.setText(text);
  // The events go to the window, so the centre of the cell is converted from viewport to window
  // coordinates.
  const QPoint at = grid->viewport()->mapTo(grid->window(), grid->visualRect(grid->model()->index(row, col)).center());
  // There is no window handle until the native window exists, so the editor must be shown before
  // this is called.
  QWindow* window = grid->window()->windowHandle();
  // The enter event has to come first: Qt delivers a drop only where the drag was accepted on
  // entering.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  return drop.isAccepted();
}

TEST_F(TemplateEditorWindowTest, FieldTagsDraggedFromDatabaseFieldsLandInTheCellDroppedOn) {
  Editor->show();
  // Lets Qt finish showing and laying out the window, since the drop position is taken from the
  // cell's place on screen.
  QApplication::processEvents();
  auto* grid = qobject_cast<QTableWidget*>(Editor->Sheets()->widget(0));
  const QString tables = Editor->Fields()->topLevelItem(0)->text(0);
  const QModelIndex field = FieldIndex(Editor->Fields(), {tables, QStringLiteral("Orders"), QStringLiteral("Name")});
  ASSERT_TRUE(field.isValid());
  // mimeData returns a new object that belongs to the caller.
  std::unique_ptr<QMimeData> data(Editor->Fields()->model()->mimeData({field}));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->text(), QStringLiteral("##Orders##Name"));
  // A data set node carries nothing to drop.
  EXPECT_EQ(Editor->Fields()->model()->mimeData({field.parent()}), nullptr);

  struct TCase {
    QString Text;
    int Row, Col;
    bool Accepted;
    std::vector<std::pair<std::pair<int, int>, std::string>> Cells;  // (col, row) -> text
  };
  // The plain tag fills one cell. The text made with true has two lines, so a drop at row 5 puts
  // the field name there and the tag in row 6. Data of another kind is refused.
  const TCase cases[] = {
      {data->text(), 3, 1, true, {{{1, 3}, "##Orders##Name"}}},
      {QString::fromStdString(Editor->FieldDragText(Editor->Fields()->itemFromIndex(field), true)), 5, 2, true,
       {{{2, 5}, "Name"}, {{2, 6}, "##Orders##Name"}}},
      {QString(), 8, 1, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    EXPECT_EQ(Drop(grid, c.Text, c.Row, c.Col), c.Accepted);
    for (const auto& [cell, text] : c.Cells) {
      ASSERT_NE(grid->item(cell.second, cell.first), nullptr);
      EXPECT_EQ(grid->item(cell.second, cell.first)->text().toStdString(), text);
      // The grid and the workbook are both checked, because a drop that changed only the display
      // would be lost on saving.
      EXPECT_EQ(Editor->Workbook().Sheet(0).RawText(cell.first, cell.second), text);
    }
  }
  EXPECT_EQ(grid->item(8, 1), nullptr);
  EXPECT_TRUE(Editor->Modified());
}

TEST_F(TemplateEditorWindowTest, OpenInSpreadsheetProgramReloadsTheChangedCopyWhenAsked) {
  Editor->Action(QStringLiteral("Open in Spreadsheet Program"))->trigger();
  // The message is evaluated only when the check fails, and then Errors has a first element.
  ASSERT_TRUE(Script.Errors.empty()) << Script.Errors.front();
  ASSERT_EQ(Script.Opened.size(), 1u);
  const std::string copy = Script.Opened.front();
  EXPECT_EQ(copy, Editor->ExternalCopy());
  EXPECT_NE(copy, Template);
  EXPECT_TRUE(IsWrittenFile(copy));
  namespace fs = std::filesystem;
  // The copy holds the user's template, so its folder must give no rights to the group or to
  // others.
  EXPECT_EQ(fs::status(fs::path(copy).parent_path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);

  // What the spreadsheet program does: save the copy with another text.
  int saves = 0;
  const auto change = [&](const std::string& text) {
    TSheetWorkbook workbook;
    workbook.LoadFromFile(copy);
    workbook.Sheet(0).SetText(0, 0, text);
    workbook.SaveToFile(copy);
    // Moves the file time forward so that two quick saves cannot look alike: 2 seconds after the
    // first save, 4 after the second.
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(++saves * 2));
  };
  const size_t askedBefore = Script.Asked.size();
  Editor->ReturnedFromSpreadsheetProgram();  // nothing changed: no question
  EXPECT_EQ(Script.Asked.size(), askedBefore);

  change("Customer");
  // A refused reload leaves the workbook in the editor as it was.
  Script.ConfirmAnswers = {false};
  Editor->ReturnedFromSpreadsheetProgram();
  ASSERT_EQ(Script.Asked.size(), askedBefore + 1);
  EXPECT_EQ(Script.Asked.back(), STemplateReloadFromProgram);
  EXPECT_EQ(Editor->Workbook().Sheet(0).RawText(0, 0), "Name");
  Editor->ReturnedFromSpreadsheetProgram();  // the same copy is not offered twice
  EXPECT_EQ(Script.Asked.size(), askedBefore + 1);

  change("Client");
  Script.ConfirmAnswers = {true};
  Editor->ReturnedFromSpreadsheetProgram();
  EXPECT_EQ(Editor->Workbook().Sheet(0).RawText(0, 0), "Client");
  auto* grid = qobject_cast<QTableWidget*>(Editor->Sheets()->widget(0));
  EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Client"));
  EXPECT_EQ(Editor->Ranges()->topLevelItemCount(), 4);
  // The reload changes only what the editor holds. The template file still has the old text, so
  // the window must count as changed.
  EXPECT_TRUE(Editor->Modified());
  EXPECT_TRUE(TTemplateDataSets::SQLSheet(Editor->Workbook()).VeryHidden());

  // A copy the program left unreadable: an error, and the template stays.
  {
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << "not a workbook";
  }
  // Further ahead than the 4 seconds of the last save, so the broken copy is noticed as a new one.
  fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(20));
  Script.ConfirmAnswers = {true};
  Editor->Action(QStringLiteral("Open in Spreadsheet Program"))->setEnabled(true);
  bool failed = false;
  try {
    // The load error leaves this call as an exception; it is not reported through ShowError by the
    // call itself.
    Editor->ReturnedFromSpreadsheetProgram();
  } catch (const std::exception&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(Editor->Workbook().Sheet(0).RawText(0, 0), "Client");

  // The folder goes with the window.
  Editor.reset();
  EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

}  // namespace
