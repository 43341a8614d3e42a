// The import frames offscreen: the list view's rows, menu and import with its wait form and
// invalid-records dialog, the spreadsheet import wizard's pages over text files and the
// workbook fixtures, and the older import frame from file to XML.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "client/shell/ui/UnitFrameImport.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/shell/ui/UnitMultipleMessagesDialog.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace fs = std::filesystem;

namespace {

using TValues = std::vector<std::string>;

// Returns the text of the exception the call raises, or an empty string when it raises none, so
// comparing with a message fails both for a missing exception and for a wrong one. Anything not
// derived from std::exception passes through.
template <class F>
std::string Failure(F&& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// The fixtures are read in place from the source tree, so tests must not write to these paths.
std::string SheetFixture(const char* name) {
  return (fs::path(SourceDir()) / "tests/platform/sheet/fixtures" / name).string();
}

// Base of the fixtures below: gives each test an empty folder for its input files and leaves no
// wait form or pending deletion behind for the next one.
class ImportFrameTest : public UiTest {
protected:
  ImportFrameTest() {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the path, which is why it is emptied before use.
    FFolder = fs::temp_directory_path() / ("import-frames-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
    // The program installs the workbook helpers at start-up.
    InstallExcelUtilitiesEntryPoints();
  }
  ~ImportFrameTest() override {
    HideWaitFormCompletely();
    // Objects released with deleteLater wait for an event loop, and none is running here;
    // delivering the events by hand destroys them now instead of during a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fs::remove_all(FFolder);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (FFolder / name).string();
    // Binary mode keeps line ends such as "\r\n" exactly as given. The temporary stream closes at
    // the end of the statement, so the file is complete when its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The texts of a row as the list view shows them.
  static TValues Shown(TListView* list, int row) {
    // Reading goes through the model on purpose: in the owner-data list of the import frame, that
    // request is what fills a row.
    TValues texts;
    for (int column = 0; column < list->ColumnCount(); ++column)
      texts.push_back(Str(list->model()->data(list->model()->index(row, column)).toString()));
    return texts;
  }
  static TValues Headers(TListView* list) {
    TValues captions;
    for (int column = 0; column < list->ColumnCount(); ++column) captions.push_back(list->Column(column).Caption);
    return captions;
  }
  // Saves the widget's picture for a look.
  static void Grab(QWidget* widget, const std::string& name) {
    widget->grab().save(QString::fromStdString(TestOutputPath("" + name + ".png")));
  }

  fs::path FFolder;
};

// ---- The list view ------------------------------------------------------------------------------

class ListViewTest : public ImportFrameTest {
protected:
  // The last argument of AddField marks a field as required. It gives the menu entry its " *" and
  // makes Import reject a record with an empty name.
  ListViewTest() : Frame(CreateFrame<TFrameQVImportListView>(nullptr)) {
    Frame->resize(500, 300);
    Frame->FieldList().AddField("name", "Company Name", true);
    Frame->FieldList().AddField("city", "City", false);
  }
  std::unique_ptr<TFrameQVImportListView> Frame;
};

TEST_F(ListViewTest, RowsAreFilledWhenShownAndStartIndexMovesTheTop) {
  // The arguments are lines, start index, delimiter and text qualifier. The blank line is dropped,
  // leaving three records, and index 1 skips the first, so two rows show. That skipped line still
  // names the columns, matched without regard to case; "Notes" fits no field and is ignored.
  Frame->SetRecords({"company name,City,Notes", "", "Acme,Paris,big", "Bolt,Rome"}, 1, ",", "\"");
  TListView* list = Frame->ListView;
  EXPECT_TRUE(list->OwnerData());
  EXPECT_EQ(list->ItemCount(), 2);
  EXPECT_EQ(Headers(list), (TValues{"Company Name", "City", "< Ignore >"}));
  EXPECT_EQ(list->ColumnWidth(0), 100);
  EXPECT_FALSE(Frame->Model().Row(1).Filled);
  // "Bolt,Rome" has two values for three columns; the missing one reads as blank.
  EXPECT_EQ(Shown(list, 1), (TValues{"Bolt", "Rome", ""}));
  EXPECT_TRUE(Frame->Model().Row(1).Filled);

  Frame->SetStartIndex(0);
  EXPECT_EQ(list->ItemCount(), 3);
  EXPECT_EQ(Shown(list, 0), (TValues{"company name", "City", "Notes"}));
  // The record count itself is a valid start index and leaves the list empty; one more is refused.
  Frame->SetStartIndex(3);
  EXPECT_EQ(list->ItemCount(), 0);
  EXPECT_EQ(Failure([&] { Frame->SetStartIndex(4); }),
            "Please specify a start index no less than zero and no more than the record count.");
  // With nothing after the start index, Import raises instead of returning false, which is kept
  // for a refused import.
  EXPECT_EQ(Failure([&] { Frame->Import(); }),
            "There are no records to import.  Please adjust the settings and try again.");

  // Fewer columns: the surplus goes from the right.
  Frame->SetRecords({"a;b"}, 0, ";", "");
  EXPECT_EQ(list->ColumnCount(), 2);
  EXPECT_EQ(Frame->ColumnField(0), "name");  // the mapping of the column stays
}

TEST_F(ListViewTest, TheMappingMenuOpensUnderTheHeader) {
  // Six columns of 100 pixels are 600 wide against a frame of 500, so there is room for the scroll
  // by 60 below.
  Frame->SetRecords({"x,y,z,w,v,u"}, 0, ",", "\"");
  Frame->show();
  TPopupMenu* menu = Frame->PopupMenuListViewParamColumns;
  const QList<QAction*> items = menu->actions();
  // "< Ignore >" plus the two fields. The check must stop the test, since the items are indexed
  // next.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(Str(items[0]->text()), "< Ignore >");
  EXPECT_EQ(Str(items[1]->text()), "Company Name *");
  EXPECT_TRUE(static_cast<TImportMenuTBXItem*>(items[1])->Required());
  EXPECT_EQ(Str(items[2]->text()), "City");
  // One exclusive group spans all entries, so checking a field unchecks the previous choice.
  EXPECT_TRUE(items[0]->actionGroup() == items[2]->actionGroup() && items[0]->actionGroup()->isExclusive());

  Frame->ListView->horizontalScrollBar()->setValue(60);
  Frame->ListViewColumnClick(2);
  QHeaderView* header = Frame->ListView->header();
  // Column 2 starts at 2 * 100 = 200; with the header scrolled by 60, the menu belongs at x = 140,
  // just below the header.
  const QPoint expected = header->mapToGlobal(QPoint(200 - header->offset(), header->height()));
  EXPECT_EQ(Frame->LastMenuPosition(), expected);
  EXPECT_TRUE(items[0]->isChecked());
  Grab(menu, "import-mapping-menu");
  menu->hide();
  // The click carries no column: it applies to the one last passed to ListViewColumnClick, here
  // column 2.
  static_cast<TMenuItem*>(items[2])->Click();
  EXPECT_EQ(Frame->ColumnField(2), "city");
  EXPECT_EQ(Frame->ListView->Column(2).Caption, "City");
  Frame->ListViewColumnClick(2);
  EXPECT_TRUE(items[2]->isChecked());
  menu->hide();
  static_cast<TMenuItem*>(items[0])->Click();
  EXPECT_EQ(Frame->ColumnField(2), "");

  // A field that goes away takes its mappings with it.
  Frame->SetColumnField(1, "city");
  Frame->FieldList().ClearFields();
  Frame->FieldList().AddField("code", "Code", false);
  Frame->RebuildColumnMenu();
  // The old "city" mapping must not survive, as the field no longer exists; the menu is down to "<
  // Ignore >" and "Code".
  EXPECT_EQ(Frame->ColumnField(1), "");
  EXPECT_EQ(menu->actions().size(), 2);
}

// One run of Import: the lines fed in, how the record handler treats each name, and what the
// dialog must show. With Answer at mrNone no dialog is scripted and the fields describing it are
// not compared.
struct TImportCase {
  const char* Name;
  TValues Lines;
  // Names the handler refuses without raising, or raises for.
  TValues Refused;
  TValues Raising;
  // The dialog's answer; mrNone when no dialog is expected.
  TModalResult Answer;
  bool Result;
  // Just the first text is compared with the memo. The others matter through their number: more
  // than one enables the button for the next message.
  TValues Messages;
  const char* PreText;
  const char* PostText;
  // False when no record is left to import, as there is then nothing to choose between.
  bool CancelShown;
};

TEST_F(ListViewTest, ImportHandsOverEveryRowAndAsksAboutInvalidOnes) {
  // In the second case ",Rome" lacks the required name and Bolt is refused, so two of three
  // records are invalid and one remains; OK then gives true. In the last case none remain, so even
  // OK gives false.
  const TImportCase cases[] = {
      {"all valid", {"Acme,Paris", "Bolt,Rome"}, {}, {}, mrNone, true, {}, "", "", false},
      {"some invalid, OK",
       {"Acme,Paris", ",Rome", "Bolt,Oslo"},
       {"Bolt"},
       {},
       mrOk,
       true,
       {"Record #2: No value is specified for the required field \"Company Name\".",
        "Record #3: No additional information provided."},
       "There are 2 records that cannot be imported.  Detailed information about each record is available below.",
       "Would you like to import the remaining 1 records?",
       true},
      {"some invalid, Cancel",
       {"Acme,Paris", "Bolt,Oslo"},
       {},
       {"Acme"},
       mrCancel,
       false,
       {"Record #1: Duplicate company"},
       "There are 1 records that cannot be imported.  Detailed information about each record is available below.",
       "Would you like to import the remaining 1 records?",
       true},
      {"none valid",
       {"Acme,Paris"},
       {"Acme"},
       {},
       mrOk,
       false,
       {"Record #1: No additional information provided."},
       "There are 1 records that cannot be imported.  Detailed information about each record is available below.",
       "No records can be imported.  Please correct the importation and try again.",
       false},
  };
  for (const TImportCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame->SetRecords(c.Lines, 0, ",", "\"");
    // These lines have no header row to match captions against, so the columns are mapped by hand
    // in each round.
    Frame->SetColumnField(0, "name");
    Frame->SetColumnField(1, "city");
    std::vector<std::string> events;
    Frame->OnBeginImport = [&](TFrameQVImportListView*) { events.push_back("begin"); };
    Frame->OnEndImport = [&](TFrameQVImportListView*) { events.push_back("end"); };
    Frame->OnImportRecord = [&](TFrameQVImportListView*, TFrameQVImportRecord& record, bool& accept) {
      const std::string name = record.GetValue("name");
      events.push_back(name + "@" + std::to_string(record.RowNumber));
      for (const std::string& refused : c.Refused)
        if (refused == name) accept = false;
      // The exception text becomes the reason in the dialog, while a plain refusal gets the
      // general wording. Either way the import goes on: in the Cancel case, Bolt after the raising
      // Acme is still counted as the one remaining record.
      for (const std::string& raising : c.Raising)
        if (raising == name) throw EQuarnelError("Duplicate company");
    };
    if (c.Answer != mrNone) {
      Prompt.ExpectModal("TFormMultipleMessagesDialog", [&](IModalForm& form) {
        auto& dialog = dynamic_cast<TFormMultipleMessagesDialog&>(form);
        EXPECT_EQ(dialog.Caption(), "Invalid Records");
        EXPECT_EQ(Str(dialog.LabelPreMessage->text()), c.PreText);
        EXPECT_EQ(Str(dialog.LabelPostMessage->text()), c.PostText);
        EXPECT_EQ(Str(dialog.MemoMessages->toPlainText()), c.Messages.front());
        EXPECT_FALSE(dialog.ButtonOK->isHidden());
        EXPECT_EQ(!dialog.ButtonCancel->isHidden(), c.CancelShown);
        EXPECT_EQ(dialog.ButtonNextMessage->isEnabled(), c.Messages.size() > 1);
        // Here the returned value itself is the dialog's answer; no button is clicked.
        return c.Answer;
      });
    }
    EXPECT_EQ(Frame->Import(), c.Result);
    EXPECT_EQ(events.front(), "begin");
    EXPECT_EQ(events.back(), "end");
    // One event per line plus "begin" and "end". In the "some invalid, OK" case the record without
    // a name never reaches the handler: 3 + 2 - 1 = 4. The total also shows that the handler is
    // not called a second time after OK.
    EXPECT_EQ(events.size(), c.Lines.size() + 2 - (std::string(c.Name) == "some invalid, OK" ? 1 : 0));
    EXPECT_EQ(Prompt.WaitCaption, "Validating Records");
    EXPECT_EQ(Prompt.WaitText, "Please wait while the records are validated...");
    EXPECT_EQ(Prompt.WaitAnimation, 4);
    EXPECT_TRUE(Prompt.WaitProgressVisible);
    EXPECT_FALSE(Prompt.WaitVisible);
    // Every wait form shown must have been closed again, or the global count would carry over into
    // the next round.
    EXPECT_EQ(GWaitFormCount, 0);
  }
}

TEST_F(ListViewTest, AnExceptionPartWayStillEndsTheImport) {
  // The second record lacks its required name, which is what brings up the dialog that then fails.
  Frame->SetRecords({"Acme,Paris", ",Rome"}, 0, ",", "\"");
  Frame->SetColumnField(0, "name");
  int ends = 0;
  Frame->OnEndImport = [&](TFrameQVImportListView*) { ++ends; };
  Prompt.ExpectModal("TFormMultipleMessagesDialog",
                     [](IModalForm&) -> TModalResult { throw EQuarnelError("The dialog failed"); });
  EXPECT_EQ(Failure([&] { Frame->Import(); }), "The dialog failed");
  // The end event fires once even when the exception leaves Import, so a handler can rely on it to
  // undo what it did at the beginning.
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(GWaitFormCount, 0);
  // The last position reported for two records is 1 of 2, or 50; the bar is not moved to 100 for
  // the final record.
  EXPECT_EQ(Prompt.WaitProgressPosition, 50);
}

// A line break travels as "<br />": the list shows a blank in its place, the import takes the text
// as it came.
TEST_F(ListViewTest, ALineBreakShowsAsABlankAndIsImportedAsItCame) {
  // Both spellings of the tag are used, lower and upper case, to show that the list treats them
  // alike.
  Frame->SetRecords({"\"Acme<br />North\",\"Paris<BR />Lyon\""}, 0, ",", "\"");
  Frame->SetColumnField(0, "name");
  Frame->SetColumnField(1, "city");
  EXPECT_EQ(Shown(Frame->ListView, 0), (TValues{"Acme North", "Paris Lyon"}));
  std::vector<std::string> imported;
  Frame->OnImportRecord = [&](TFrameQVImportListView*, TFrameQVImportRecord& record, bool&) {
    imported = {record.GetValue("name"), record.GetValue("city")};
  };
  EXPECT_TRUE(Frame->Import());
  EXPECT_EQ(imported, (std::vector<std::string>{"Acme<br />North", "Paris<BR />Lyon"}));
}

// ---- The spreadsheet import wizard --------------------------------------------------------------

class WizardTest : public ImportFrameTest {
protected:
  // The wizard asks its owner for the fields through OnGetFields, and the counter shows how often.
  // OnClose is counted for finishing and cancelling alike.
  WizardTest() : Wizard(CreateFrame<TFrameQVImport>(nullptr)) {
    Wizard->resize(640, 480);
    Wizard->OnGetFields = [this](TFrameQVImport*, TFrameQVImportFieldList& fields) {
      ++FieldRequests;
      fields.AddField("item", "Item", true);
      fields.AddField("price", "Price", false);
    };
    Wizard->OnClose = [this](TFrameQVImport*) { ++Closes; };
  }
  // Setting the text is enough: the wizard reacts to the change by refreshing the worksheet list
  // and the Next action.
  void ChooseFile(const std::string& path) { Wizard->EditFileName->setText(QString::fromStdString(path)); }
  std::string RecordsPageRow(int row) {
    TValues texts = Shown(Wizard->FrameListView->ListView, row);
    std::string joined;
    // A bar is added once something has been joined, so trailing blanks show and leading ones do
    // not: {"a", "", ""} gives "a||", but {"", "x"} gives "x".
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
    return joined;
  }
  std::unique_ptr<TFrameQVImport> Wizard;
  int FieldRequests = 0;
  int Closes = 0;
};

TEST_F(WizardTest, TheFilePageFollowsTheFileName) {
  EXPECT_FALSE(Wizard->ActionNext->Enabled());
  EXPECT_FALSE(Wizard->ActionBack->Enabled());
  EXPECT_EQ(Wizard->ActionNext->Caption(), "Next >");
  // The extension makes the wizard try the file as a workbook. When that fails, a placeholder
  // takes the place of the sheet names and Next stays disabled.
  const std::string bad = Write("broken.xls", "not a workbook");
  ChooseFile(bad);
  EXPECT_EQ(Wizard->ComboBoxWorksheet->Items(), (TValues{"(invalid Excel file)"}));
  EXPECT_FALSE(Wizard->ComboBoxWorksheet->isEnabled());
  EXPECT_FALSE(Wizard->ActionNext->Enabled());
  ChooseFile(Write("plain.csv", "Item,Price\n"));
  // A text file has no sheets, so the placeholder of the previous file must be gone.
  EXPECT_TRUE(Wizard->ComboBoxWorksheet->Items().empty());
  EXPECT_FALSE(Wizard->ComboBoxWorksheet->isEnabled());
  EXPECT_TRUE(Wizard->ActionNext->Enabled());
  for (const char* workbook : {"reader.xls", "reader.xlsx"}) {
    ChooseFile(SheetFixture(workbook));
    EXPECT_EQ(Wizard->ComboBoxWorksheet->Items(), (TValues{"Bids", "Hidden sheet", "Empty"})) << workbook;
    // The first sheet is chosen at once, which lets the user go on without opening the list.
    EXPECT_EQ(Wizard->ComboBoxWorksheet->ItemIndex(), 0);
    EXPECT_TRUE(Wizard->ComboBoxWorksheet->isEnabled());
    EXPECT_TRUE(Wizard->ActionNext->Enabled());
  }
  ChooseFile((FFolder / "missing.csv").string());
  EXPECT_FALSE(Wizard->ActionNext->Enabled());
  // Calling the method directly bypasses the disabled action, so the missing file has to be caught
  // there as well.
  EXPECT_EQ(Failure([&] { Wizard->ActionNextExecute(); }),
            "The specified file does not exist.  Please check the location and try again.");
  // The answer must be queued before the click, because the click asks for the file name right
  // away.
  Prompt.ExpectFileName(SheetFixture("reader.xlsx"));
  Wizard->ButtonBrowse->Click();
  EXPECT_EQ(Str(Wizard->EditFileName->text()), SheetFixture("reader.xlsx"));
  EXPECT_EQ(Prompt.Calls.back().Filter,
            "Microsoft Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx|Delimited Files (*.txt, *.csv)|*.txt;*.csv|All "
            "Files (*.*)|*.*");
}

TEST_F(WizardTest, WorkbookRowsReachTheRecordsPage) {
  for (const char* workbook : {"reader.xls", "reader.xlsx"}) {
    SCOPED_TRACE(workbook);
    // Both workbooks run through the same wizard, so it has to return to its first page and drop
    // the earlier rows.
    Wizard->Reset();
    ChooseFile(SheetFixture(workbook));
    Wizard->ActionNextExecute();
    EXPECT_EQ(Wizard->PageControl->ActivePage(), Wizard->TabSheetRecords);
    EXPECT_EQ(Wizard->ActionNext->Caption(), "Finish");
    EXPECT_TRUE(Wizard->ActionBack->Enabled());
    ASSERT_GE(Wizard->Lines.size(), 3u);
    // Row 1 is the header and the first record: it maps Item and Price.
    EXPECT_EQ(Wizard->FrameListView->ColumnField(0), "item");
    EXPECT_EQ(Wizard->FrameListView->ColumnField(1), "price");
    // The quotes inside the cell come through unchanged, and the two bars at the end stand for two
    // empty columns.
    EXPECT_EQ(RecordsPageRow(1), "Grüße \"quoted\"|1234.50||");
  }
  // Two rounds and two requests: the fields are asked for once per pass through the wizard.
  EXPECT_EQ(FieldRequests, 2);
}

TEST_F(WizardTest, DelimiterQualifierAndStartRowRefreshTheRows) {
  ChooseFile(Write("people.txt", "Item;Price\r\n'a;b';2\r\nc;3\r\n"));
  Wizard->ActionNextExecute();
  TListView* list = Wizard->FrameListView->ListView;
  EXPECT_EQ(list->ItemCount(), 3);
  EXPECT_EQ(list->ColumnCount(), 1);  // commas: one value per line
  Wizard->Params.DelimiterButtons->button(2)->click();
  // Without a qualifier "'a;b';2" splits at both semicolons into "'a", "b'" and "2", and the
  // longest row sets the column count.
  EXPECT_EQ(list->ColumnCount(), 3);  // the single quotes are no qualifier yet
  EXPECT_FALSE(Wizard->Params.EditDelimiter->isEnabled());
  Wizard->Params.ComboBoxTextQualifier->setCurrentIndex(1);
  // In Qt, setCurrentIndex does not emit activated, which is for choices made by the user, so the
  // test emits it itself.
  emit Wizard->Params.ComboBoxTextQualifier->activated(1);
  EXPECT_EQ(list->ColumnCount(), 2);
  EXPECT_EQ(RecordsPageRow(1), "a;b|2");
  // The start row counts from 1: with 3, the first two of the three lines are skipped.
  Wizard->Params.EditStartImport->setValue(3);
  EXPECT_EQ(list->ItemCount(), 1);
  EXPECT_EQ(RecordsPageRow(0), "c|3");
  EXPECT_EQ(Wizard->FrameListView->ColumnField(0), "item");  // the mapping stays
  Wizard->Params.EditStartImport->setValue(1);
  EXPECT_EQ(list->ItemCount(), 3);
  // "Other:" with an empty edit gives no values at all.
  Wizard->Params.DelimiterButtons->button(3)->click();
  EXPECT_TRUE(Wizard->Params.EditDelimiter->isEnabled());
  EXPECT_EQ(list->ItemCount(), 3);
  // The rows are still there; they just have no values to make columns from.
  EXPECT_EQ(list->ColumnCount(), 0);
  Wizard->Params.EditDelimiter->setText(";");
  EXPECT_EQ(list->ColumnCount(), 2);
}

TEST_F(WizardTest, OwnerPagesFinishAndCancel) {
  // Created without a parent; InsertPage puts it on the new page, which owns it from then on.
  auto* panel = new TPanel(nullptr, "PanelOwnerOptions");
  auto* owner = Wizard->InsertPage(1, panel);
  EXPECT_EQ(owner->PageIndex(), 1);
  EXPECT_EQ(Wizard->TabSheetRecords->PageIndex(), 2);
  EXPECT_EQ(panel->parentWidget(), owner);
  int validations = 0;
  bool proceed = false;
  // Called for the owner's page alone, as the check on page requires. The flag proceed is captured
  // by reference, so the test can change the answer between two presses of Next.
  Wizard->OnValidatePage = [&](TFrameQVImport*, TTabSheet* page, bool& next) {
    EXPECT_EQ(page, owner);
    ++validations;
    next = proceed;
  };
  // The line ",3" has no item, so each attempt to finish brings up the dialog for invalid records.
  ChooseFile(Write("items.csv", "Item,Price\nBolt,2\n,3\n"));
  Wizard->ActionNextExecute();
  EXPECT_EQ(Wizard->PageControl->ActivePage(), owner);
  EXPECT_EQ(Wizard->ActionNext->Caption(), "Next >");
  Wizard->ActionNextExecute();  // the owner keeps the wizard on its page
  EXPECT_EQ(Wizard->PageControl->ActivePage(), owner);
  proceed = true;
  Wizard->ActionNextExecute();
  EXPECT_EQ(validations, 2);
  EXPECT_EQ(Wizard->ActionNext->Caption(), "Finish");

  // A refused import leaves the wizard open.
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [](IModalForm&) { return mrCancel; });
  Wizard->ActionNextExecute();
  // Result is 0 while the wizard is open, 1 once it has finished and 2 after Cancel. The refused
  // import changes neither Result nor the page.
  EXPECT_EQ(Wizard->Result(), 0);
  EXPECT_EQ(Closes, 0);
  EXPECT_EQ(Wizard->PageControl->ActivePage(), Wizard->TabSheetRecords);
  Prompt.ExpectModal("TFormMultipleMessagesDialog", [](IModalForm&) { return mrOk; });
  int imported = 0;
  Wizard->SetOnImportRecord([&](TFrameQVImportListView*, TFrameQVImportRecord&, bool&) { ++imported; });
  Wizard->ActionNextExecute();
  EXPECT_EQ(Wizard->Result(), 1);
  EXPECT_EQ(Closes, 1);
  EXPECT_EQ(imported, 2);  // the header row is a record too at start row 1

  Wizard->ActionBackExecute();
  EXPECT_EQ(Wizard->PageControl->ActivePage(), owner);
  // The page being removed is the active one, so the wizard has to move to a remaining page, here
  // the general one.
  Wizard->RemovePage(owner);
  EXPECT_EQ(Wizard->PageControl->ActivePage(), Wizard->TabSheetGeneral);
  EXPECT_EQ(Wizard->PageControl->PageCount(), 2);
  Wizard->ButtonCancelClick();
  EXPECT_EQ(Wizard->Result(), 2);
  EXPECT_EQ(Closes, 2);
  // RemovePage takes the page out without destroying it, so the test deletes it, and the panel
  // goes with it as its child.
  delete owner;
  Wizard->Reset();
  EXPECT_EQ(Wizard->Result(), 0);
  EXPECT_TRUE(Wizard->Lines.empty());
  EXPECT_EQ(Wizard->PageControl->ActivePage(), Wizard->TabSheetGeneral);
}

TEST_F(WizardTest, ScreenshotsOfBothPages) {
  // Made without a parent; SetOptionsPanel places it in PanelOptions, so it is freed with the
  // wizard.
  auto* options = new QLabel("Owner options", nullptr);
  Wizard->SetOptionsPanel(options);
  ChooseFile(SheetFixture("reader.xlsx"));
  Wizard->show();
  Grab(Wizard.get(), "import-wizard-file");
  Wizard->ActionNextExecute();
  Grab(Wizard.get(), "import-wizard-records");
  EXPECT_EQ(options->parentWidget(), Wizard->PanelOptions);
}

// ---- The older import frame ---------------------------------------------------------------------

class OldImportTest : public ImportFrameTest {
protected:
  OldImportTest() : Frame(CreateFrame<TFrameImport>(nullptr)) {
    Frame->resize(640, 480);
    // The first argument is the document the result is built in, the second the element name for
    // each imported row.
    Frame->Initialize("<op:itemgroups xmlns:op=\"urn:op\"/>", "op:itemgroup");
    Frame->AddField("Item Name", "name", 255, true, false, "");
    // The last argument is the value used when no column is mapped: the first test leaves Quantity
    // unmapped and still finishes with quantity "0".
    Frame->AddField("Quantity", "quantity", 0, true, true, "0");
    Frame->ResetColumnMapping();
    Frame->OnFinish = [this](TFrameImport*) { ++Finishes; };
    Frame->OnCancel = [this](TFrameImport*) { ++Cancels; };
    Frame->OnPageChange = [this](TFrameImport*) { ++PageChanges; };
  }
  std::unique_ptr<TFrameImport> Frame;
  int Finishes = 0;
  int Cancels = 0;
  int PageChanges = 0;
};

TEST_F(OldImportTest, AWorksheetBecomesRowElements) {
  Frame->EditFileName->setText(QString::fromStdString(SheetFixture("reader.xls")));
  Frame->ActionNextExecute();
  EXPECT_EQ(Frame->PageControl->ActivePage(), Frame->TabSheetParams);
  EXPECT_EQ(Frame->ActionNext->Caption(), "Finish");
  TListView* list = Frame->ListViewPreview;
  EXPECT_EQ(Headers(list), (TValues{"< Ignore >", "< Ignore >", "< Ignore >", "< Ignore >"}));
  EXPECT_EQ(Shown(list, 0), (TValues{"Item", "Price", "", ""}));
  // Item Name has no such fallback, so finishing is refused until a column is mapped to it.
  EXPECT_EQ(Failure([&] { Frame->ActionNextExecute(); }),
            "The importation must specify the \"Item Name\" field.  Select the field type by clicking on the column "
            "header of each field.");
  Frame->show();
  Frame->ListViewPreviewColumnClick(0);
  TPopupMenu* menu = Frame->PopupMenuColumns;
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  menu->hide();
  static_cast<TMenuItem*>(menu->actions()[1])->Click();
  EXPECT_EQ(list->Column(0).Caption, "Item Name");
  // Start row 2 leaves out the header line, and the preview follows at once.
  Frame->Params.EditStartImport->setValue(2);
  EXPECT_EQ(Shown(list, 0)[0], "Grüße \"quoted\"");
  Grab(Frame.get(), "import-frame-params");
  Frame->ActionNextExecute();
  EXPECT_EQ(Finishes, 1);
  // The result is parsed instead of compared as text, so the test does not depend on how the XML
  // is written out.
  const TXMLNode result = LoadXML(Frame->GetResultXml());
  EXPECT_EQ(result.NodeName(), "op:itemgroups");
  EXPECT_EQ(result.FirstChild().GetAttribute("name"), "Grüße \"quoted\"");
  EXPECT_EQ(result.FirstChild().GetAttribute("quantity"), "0");
  // Moving to the second page is the single change so far: neither the refused attempt nor the
  // finishing one leaves that page.
  EXPECT_EQ(PageChanges, 1);
  Frame->ActionBackExecute();
  EXPECT_EQ(PageChanges, 2);
  EXPECT_EQ(Frame->PageControl->ActivePage(), Frame->TabSheetFile);
  EXPECT_EQ(Frame->ActionNext->Caption(), "Next >");
  Frame->ButtonCancelClick();
  EXPECT_EQ(Cancels, 1);
}

TEST_F(OldImportTest, ReloadingKeepsTheMappingByPosition) {
  Frame->EditFileName->setText(QString::fromStdString(Write("a.csv", "n1,5\nn2,6\n")));
  Frame->ActionNextExecute();
  // Maps the first column to Item Name and the second to Quantity without going through the menu.
  Frame->Model().SetColumnFieldIndex(0, 0);
  Frame->Model().SetColumnFieldIndex(1, 1);
  Frame->ActionBackExecute();
  // A different file with the same number of columns: the mapping belongs to positions, so it
  // applies here without being chosen again.
  Frame->EditFileName->setText(QString::fromStdString(Write("b.csv", " x ,7\n")));
  Frame->ActionNextExecute();
  EXPECT_EQ(Headers(Frame->ListViewPreview), (TValues{"Item Name", "Quantity"}));
  Frame->ActionNextExecute();
  const TXMLNode row = LoadXML(Frame->GetResultXml()).FirstChild();
  // Values are taken as they stand, with the blanks around them.
  EXPECT_EQ(row.GetAttribute("name"), " x ");
  EXPECT_EQ(row.GetAttribute("quantity"), "7");
  Frame->ActionBackExecute();
  Frame->EditFileName->setText(QString::fromStdString(Write("c.csv", "only\n")));
  Frame->ActionNextExecute();
  // With one column in the file the second mapping has nothing to show on, while the first stays.
  EXPECT_EQ(Headers(Frame->ListViewPreview), (TValues{"Item Name"}));
}

}  // namespace
