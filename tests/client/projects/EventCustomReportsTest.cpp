// Custom reports of a project: the report-data XML written from the installed table definitions,
// the database built by the report library, a template from the stand-in's document library run
// on the project and its workbook read back; the temporary files removed with the object.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include "tests/reportlib/ErrorBoxReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/projects/UnitEventCustomReports.h"
#include "client/shell/UnitTabularyHandler.h"
#include "platform/os/Folders.h"
#include "platform/sheet/Workbook.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using projects_test::ErrorOf;

// Reads in binary so line endings and database bytes come back unchanged. A file that cannot be
// opened and an empty file both give an empty string, so a test that cares about the difference
// has to check existence separately.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Looks the literal up in the namespace of the reports' texts, so expectations compare with the
// translated wording and not with the source literal.
std::string Text(const char* literal) { return Translate(EventCustomReportsTextNamespace, literal); }

// A data folder of its own holding the installation's table definitions (plain, as under the
// developer switch), and the desktop's opener replaced by a record of what was opened.
class TCustomReportsWorld {
public:
  // The globals are saved before they are overwritten, and the destructor puts them back. Both
  // hooks capture this object, so they must not outlive it.
  TCustomReportsWorld() {
    FSavedDebugXml = GDebugXml;
    FSavedDataFolder = GDataFolder;
    GDebugXml = true;
    FDataFolder = MakePrivateTempSubfolder("customreport-data-");
    GDataFolder = FDataFolder;
    // The folder and the file name are joined without a separator, so the folder has to come back
    // with one at its end. The copy throws if it fails, which stops the test before it runs
    // without definitions.
    fs::copy_file((SourceDir() + "/data") + "/tabledefinitions.ini", FDataFolder + TableDefinitionsFileName);
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
    TCustomReportsUI ui;
    // Hands out the queued documents front to back, one per call. The root is recorded before the
    // queue is checked, so a cancelled pick leaves an entry in Roots too. With an empty queue it
    // returns false and leaves xml untouched.
    ui.PickTemplate = [this](int root, std::string& xml) {
      Roots.push_back(root);
      if (Documents.empty()) return false;
      xml = Documents.front();
      Documents.erase(Documents.begin());
      return true;
    };
    ui.ShowWait = [this](const std::string& caption, const std::string& text) {
      WaitVisible = true;
      WaitCaption = caption;
      WaitText = text;
    };
    ui.HideWait = [this] { WaitVisible = false; };
    // The request is copied before FileName is overwritten, so Dialogs keeps the name the code
    // proposed and not the one chosen here. An empty ChosenFile stands for a cancelled dialog.
    ui.ChooseFile = [this](TFileDialogRequest& request) {
      Dialogs.push_back(request);
      request.FileName = ChosenFile;
      return !ChosenFile.empty();
    };
    SetCustomReportsUI(std::move(ui));
  }
  ~TCustomReportsWorld() {
    // The launcher and the UI hooks go first, because their lambdas point into this object and
    // would dangle once it is destroyed.
    SetShellOpenLauncher({});
    SetCustomReportsUI({});
    GDebugXml = FSavedDebugXml;
    GDataFolder = FSavedDataFolder;
    std::error_code ignored;
    // The error_code overload is used so that a failed removal cannot throw out of the destructor.
    fs::remove_all(FDataFolder, ignored);
  }
  // Points the data folder here again (after a world that sets its own).
  void UseDataFolder() { GDataFolder = FDataFolder; }

  std::vector<std::string> Opened;
  // The picker hands these documents over in turn, then is cancelled.
  std::vector<std::string> Documents;
  std::vector<int> Roots;
  bool WaitVisible = false;
  // ShowWait fills the caption and text and HideWait leaves them alone, so a test can still read
  // them after the form has closed.
  std::string WaitCaption;
  std::string WaitText;
  std::vector<TFileDialogRequest> Dialogs;
  // Set by a test before the save dialog is reached; empty means the user cancels.
  std::string ChosenFile;

private:
  bool FSavedDebugXml = false;
  std::string FSavedDataFolder;
  std::string FDataFolder;
};

// GoogleTest builds a new fixture for each test, so every test starts with its own data folder,
// empty records and freshly installed hooks. Within one test the records add up, also across the
// cases of a loop.
class EventCustomReportsTest : public ::testing::Test {
protected:
  TCustomReportsWorld Reports;
};

TEST_F(EventCustomReportsTest, ReportDataHoldsTheContextsDefinitionsAndTheTableData) {
  struct TCase {
    const char* Name;
    std::string Data;
    // The exact tail of the file. With data, the fragment sits directly between the TableData
    // tags; without data, the expected tail has single spaces around and inside an empty TableData
    // element.
    std::string EndsWith;
  };
  const TCase cases[] = {
      {"data", "<qn:lot internallotid=\"1\" name=\"A\"/>", "<TableData><qn:lot internallotid=\"1\" name=\"A\"/></TableData></Database>"},
      {"no data", "", "</TableDefinitions> <TableData> </TableData></Database>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEventCustomReports reports(BuiltPath("Tabulary"));
    ASSERT_TRUE(reports.Initialize(0, c.Data));
    const std::string file = reports.BuildDatabaseXML("qn:event", GDataFolder + TableDefinitionsFileName);
    EXPECT_EQ(file, reports.TempFolder() + "database.xml");
    const std::string written = ReadBytes(file);
    // The text kept by the object must match the file byte for byte, which is why the file is read
    // in binary.
    EXPECT_EQ(written, reports.DatabaseXML());
    // Searching backwards from position 0 can only match at position 0, so this is a starts-with
    // test.
    EXPECT_EQ(written.rfind("<Database><TableDefinitions nodename=\"qn:event\">", 0), 0u) << written;
    EXPECT_NE(written.find("<Table name=\"Lot\" nodename=\"qn:lot\">"), std::string::npos);
    EXPECT_EQ(written.find("qn:questionnaireresponse"), std::string::npos) << "only the context's definitions";
    // The sizes are unsigned: if the file were shorter than the expected tail, the subtraction
    // below would wrap round and substr would throw. The ASSERT ends the test before that.
    ASSERT_GE(written.size(), c.EndsWith.size());
    EXPECT_EQ(written.substr(written.size() - c.EndsWith.size()), c.EndsWith);
  }
}

TEST_F(EventCustomReportsTest, BuildFailuresSayWhyAndCloseTheWaitForm) {
  struct TCase {
    const char* Name;
    int Context;
    std::string Library;
    // Only a part of the error has to match, so the library case can name a fixed phrase while the
    // others use the translated message.
    std::string Message;
  };
  const std::string noLibrary = "/nonexistent-folder/libTabulary.so";
  // Contexts 8 and -1 have no table definitions and are told so. Context 1 gets past that check
  // but finds nothing for its kind and ends in the general failure message. The last case uses the
  // valid context 0, so the library path is what fails.
  const TCase cases[] = {
      {"unknown context", 8, BuiltPath("Tabulary"), Text(SErrorNoTableDefinitionsFound)},
      {"negative context", -1, BuiltPath("Tabulary"), Text(SErrorNoTableDefinitionsFound)},
      {"no definitions for the kind", 1, BuiltPath("Tabulary"), Text(SCustomReportsFailedMessage)},
      {"no report library", 0, noLibrary, "could not be loaded"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string folder;
    {
      // The object lives in an inner block so that its destructor has run when the folder is
      // checked below. The folder name is copied out first, as the object can no longer be asked
      // for it then.
      TEventCustomReports reports(c.Library);
      reports.Initialize(c.Context, "<qn:event internaleventid=\"1\"/>");
      folder = reports.TempFolder();
      const std::string error = ErrorOf([&] { reports.BuildDatabase(true); });
      EXPECT_NE(error.find(c.Message), std::string::npos) << error;
      // The form must be closed on the error path as well, not just after a successful build.
      EXPECT_FALSE(Reports.WaitVisible);
      EXPECT_EQ(Reports.WaitCaption, Text(SCustomReportsWaitCaption));
      EXPECT_EQ(Reports.WaitText, Text(SCustomReportsWaitCreatingDatabase));
      EXPECT_FALSE(fs::exists(folder + "temp_database.xml"));
      if (c.Context == 1) EXPECT_EQ(ReadBytes(folder + "database.xml"), "") << "nothing found, nothing written";
    }
    EXPECT_FALSE(fs::exists(folder)) << "the object's files go with it";
  }
}

TEST_F(EventCustomReportsTest, DatabaseSavedByTheUserStaysWhileTheTemporaryFilesGo) {
  // The target lies in a folder of its own outside the object's temporary folder, so removing that
  // folder cannot take the user's file along.
  const std::string target = MakePrivateTempSubfolder("customreport-export-") + "project.dat";
  Reports.ChosenFile = target;
  std::string folder;
  {
    TEventCustomReports reports(BuiltPath("Tabulary"));
    reports.Initialize(0, "<qn:event internaleventid=\"5\" name=\"Export\"/><qn:lot internallotid=\"9\" name=\"L\"/>");
    folder = reports.TempFolder();
    ASSERT_TRUE(reports.SaveDatabaseAs());
    EXPECT_EQ(reports.DatabaseFile(), target);
    // An ASSERT, because the lines below index the first dialog and would read past the end if
    // none had been shown.
    ASSERT_EQ(Reports.Dialogs.size(), 1u);
    EXPECT_TRUE(Reports.Dialogs[0].Save);
    EXPECT_TRUE(Reports.Dialogs[0].OverwritePrompt);
    EXPECT_EQ(Reports.Dialogs[0].DefaultExt, "dat");
    // This is the proposed name, recorded before the chosen target replaced it in the request.
    EXPECT_EQ(Reports.Dialogs[0].FileName, "temp_database.dat");
    EXPECT_EQ(Reports.Dialogs[0].Filter, Text(SCustomReportsDatabaseFilter));
    // After a successful build the report data stays until the object is destroyed, while
    // temp_database.xml is already gone.
    EXPECT_TRUE(fs::exists(folder + "database.xml"));
    EXPECT_FALSE(fs::exists(folder + "temp_database.xml"));
  }
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_TRUE(fs::exists(target));
  // SQLite database files begin with this text, so the match shows that a real database was
  // written and not the XML or an empty file.
  EXPECT_EQ(ReadBytes(target).rfind("SQLite format 3", 0), 0u);

  // Second half, the cancelled dialog: the call returns false and no report data exists, so the
  // user is asked for the file before anything is built.
  Reports.ChosenFile.clear();
  TEventCustomReports reports(BuiltPath("Tabulary"));
  reports.Initialize(0, "");
  EXPECT_FALSE(reports.SaveDatabaseAs());
  EXPECT_FALSE(fs::exists(reports.TempFolder() + "database.xml")) << "nothing built";
}

QApplication& Application() { return report_test::OffscreenApplication(); }
using report_test::TErrorBoxReader;

// A project of the stand-in and a template of its document library.
class EventCustomReportsService : public EventCustomReportsTest {
protected:
  // Runs once before the suite's first fixture is constructed, so a QApplication exists by the
  // time a test shows a message box.
  static void SetUpTestSuite() { Application(); }
  // Reports belongs to the base class and is built before World. SetUp runs after both
  // constructors, so the folder with the table definitions is the current one when the test body
  // starts.
  void SetUp() override { Reports.UseDataFolder(); }
  std::string Project() {
    return GQuarnelServer->SendRequest("<qn:event " + projects_test::Qn + " internaleventid=\"610\"/>");
  }
  // A template listing the lots (name and id), stored by the service under the name.
  void StoreLotTemplate(const std::string& storedName, bool knownTable = true) {
    TSheetWorkbook workbook;
    TSheetWorksheet& sheet = workbook.Sheet(0);
    // Cells are addressed column first, then row: the heading is in row 0, the name placeholder in
    // column 0 of row 1 and the id placeholder in column 1 of row 1.
    sheet.SetText(0, 0, "Lots");
    // With knownTable false the placeholders and the band name refer to a table the database does
    // not have, which makes the run fail.
    const std::string table = knownTable ? "Lot" : "Missing";
    sheet.SetText(0, 1, "##" + table + "##name");
    sheet.SetText(1, 1, "##" + table + "##internallotid");
    // The defined name marks the band that is repeated per record. Its range runs from column 0,
    // row 1 to column 1, row 1, so it covers both placeholders and leaves the heading out.
    workbook.DefinedNames() = {{"__" + table + "__", 0, {0, 1, 1, 1}}};
    const std::string file = MakePrivateTempSubfolder("customreport-template-") + "template.xls";
    workbook.SaveToFile(file);
    World.Service->Store().PutFile(storedName, ReadBytes(file), "42");
  }
  // The document as the library window hands it over.
  std::string Document(const std::string& fileName, const std::string& storedName) {
    // fileName becomes the local name of the download, storedName is the key on the service. The
    // revision that is not current comes first and points to a file no test here stores, so taking
    // the first revision instead of the current one would not fetch the template.
    return "<qn:librarydocument " + projects_test::Qn + " librarydocumentid=\"1090\" librarydocumentfiletypesetid=\"0\" filename=\"" +
           fileName + "\"><qn:librarydocumentrevisions><qn:librarydocumentrevision iscurrent=\"0\" href=\"http://" +
           World.Service->Host() + LocalServiceDownloadPath + "?file=old\"/><qn:librarydocumentrevision iscurrent=\"1\" href=\"http://" +
           World.Service->Host() + LocalServiceDownloadPath + "?file=" + storedName + "\"/></qn:librarydocumentrevisions></qn:librarydocument>";
  }
  // Replaces the whole queue; documents left from an earlier call are dropped, not appended to.
  void PickDocuments(std::vector<std::string> documents) { Reports.Documents = std::move(documents); }

  permission_test::TSignedInWorld World;
};

TEST_F(EventCustomReportsService, ExcelTemplateRunsOnTheProjectAndTheWorkbookIsOpened) {
  StoreLotTemplate("lots-template.xls");
  PickDocuments({Document("Lot list.xls", "lots-template.xls")});
  std::string folder;
  {
    TEventCustomReports reports(BuiltPath("Tabulary"));
    reports.Initialize(0, Project());
    folder = reports.TempFolder();
    // The database has to be built before RunReport, which fills the template from it. No save
    // dialog is involved here, so the file stays under its default name in the temporary folder.
    reports.BuildDatabase(true);
    EXPECT_EQ(reports.DatabaseFile(), folder + "temp_database.dat");
    EXPECT_FALSE(fs::exists(folder + "temp_database.xml"));
    ASSERT_TRUE(reports.SelectTemplate());
    EXPECT_EQ(Reports.Roots, std::vector<int>{6});
    EXPECT_EQ(reports.TemplateFile(), folder + "Lot list.xls");
    // The kind comes from the document that was picked. Document writes 0 there; 1 is the fallback
    // when the attribute is not a number.
    reports.SetTemplateKind(StrToIntDef(LoadXML(reports.GetTemplateXML()).GetAttribute("librarydocumentfiletypesetid"), 1));
    reports.RunReport();
    ASSERT_EQ(Reports.Opened, std::vector<std::string>{reports.ResultFile()});

    // The result is loaded while the report object is still alive, because its destructor deletes
    // the workbook.
    TSheetWorkbook result;
    result.LoadFromFile(reports.ResultFile());
    const TSheetWorksheet& sheet = result.Sheet(0);
    EXPECT_EQ(sheet.RawText(0, 0), "Lots");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Folding cartons", "611"}, {"Shipping boxes", "612"}, {"Pallet wrap", "613"}};
    // Row 0 holds the heading, so record i is in row i + 1: the first lot, 611, is expected in row
    // 1.
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(sheet.RawText(0, static_cast<int>(i) + 1), expected[i].first);
      EXPECT_EQ(sheet.RawText(1, static_cast<int>(i) + 1), expected[i].second);
    }
    // The project has seven lots, in rows 1 to 7 below the heading. Only the first three are
    // compared cell by cell; this catches missing or surplus rows.
    EXPECT_EQ(sheet.LastRow(), 7) << "one row per lot of the project";
  }
  EXPECT_FALSE(fs::exists(folder)) << "database, report data, template and result go with the object";
}

TEST_F(EventCustomReportsService, SecondTemplateReplacesTheFirstDownloadAndCancelKeepsIt) {
  StoreLotTemplate("first.xls");
  StoreLotTemplate("second.xls");
  // The second name carries a relative path. Only its last part may be used, or the download would
  // land outside the temporary folder.
  PickDocuments({Document("first.xls", "first.xls"), Document("..\\..\\second.xls", "second.xls")});
  TEventCustomReports reports(BuiltPath("Tabulary"));
  reports.Initialize(0, Project());
  ASSERT_TRUE(reports.SelectTemplate());
  // Copied, because TemplateFile names the second download after the next pick.
  const std::string first = reports.TemplateFile();
  ASSERT_TRUE(fs::exists(first));
  ASSERT_TRUE(reports.SelectTemplate());
  EXPECT_FALSE(fs::exists(first)) << "the first download is deleted";
  EXPECT_EQ(reports.TemplateFile(), reports.TempFolder() + "second.xls") << "the service's name stays in the folder";
  EXPECT_TRUE(fs::exists(reports.TemplateFile()));
  // The queue held two documents, so the third pick is a cancel. It must leave the current
  // template and its file in place.
  EXPECT_FALSE(reports.SelectTemplate()) << "cancelled";
  EXPECT_TRUE(fs::exists(reports.TemplateFile()));
}

TEST_F(EventCustomReportsService, FailedExcelRunOpensNoWorkbookOfAnEarlierRun) {
  StoreLotTemplate("good.xls");
  StoreLotTemplate("bad.xls", false);
  PickDocuments({Document("good.xls", "good.xls"), Document("bad.xls", "bad.xls")});
  TEventCustomReports reports(BuiltPath("Tabulary"));
  reports.Initialize(0, Project());
  reports.BuildDatabase(true);
  ASSERT_TRUE(reports.SelectTemplate());
  // The good run comes first so that a result file exists when the bad template runs; without it
  // the check for a leftover workbook would prove nothing.
  reports.RunReport();
  ASSERT_EQ(Reports.Opened.size(), 1u);
  ASSERT_TRUE(reports.SelectTemplate());
  {
    // The reader lives just for the failing run, so its texts are the boxes of that run alone.
    TErrorBoxReader boxes;
    EXPECT_THROW(reports.RunReport(), EQuarnelError);
    EXPECT_EQ(boxes.Texts.size(), 1u) << "the library says why itself";
  }
  EXPECT_EQ(Reports.Opened.size(), 1u) << "nothing opened";
  EXPECT_FALSE(fs::exists(reports.ResultFile())) << "the earlier result was removed before the run";

  // With the template file deleted, RunReport has to stop with the message that names the missing
  // path.
  fs::remove(reports.TemplateFile());
  EXPECT_EQ(ErrorOf([&] { reports.RunReport(); }), Format(Text(SErrorNoTemplate), {reports.TemplateFile()}));
}

// A run the library answers with a failure fails, whatever file it left under the result's name.
TEST_F(EventCustomReportsService, ExcelRunAnsweredWithAFailureOpensNothing) {
  StoreLotTemplate("good.xls");
  PickDocuments({Document("good.xls", "good.xls")});
  // This test library answers the run with a failure but still writes a result file, so success
  // has to be judged by the answer and not by the file's existence.
  TEventCustomReports reports(BuiltPath("test_failing_tabulary"));
  reports.Initialize(0, Project());
  reports.BuildDatabase(true);
  ASSERT_TRUE(reports.SelectTemplate());
  EXPECT_THROW(reports.RunReport(), EAbort);
  EXPECT_TRUE(fs::exists(reports.ResultFile())) << "the library wrote a file";
  EXPECT_TRUE(Reports.Opened.empty());
}

}  // namespace

namespace {

// The sample subdomain's own template, as the library window lists and hands it over, and the
// same template saved as .xlsx: texts and numbers filled, both bands repeated. Some lots have no
// currency: their empty texts once made the .xls result lose every text.
TEST_F(EventCustomReportsService, SampleTemplateOfTheLibraryListsTheProjectsLotsAndBids) {
  // Root 6 is the same root the picker is called with, so the listing is the one a user would
  // choose from.
  const std::string root =
      GQuarnelServer->SendRequest("<qn:librarydocuments " + projects_test::Qn + " librarydocumentrootid=\"6\"/>");
  EXPECT_NE(root.find("librarydocumentid=\"1053\""), std::string::npos) << root;
  const std::string document = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
      "<qn:librarydocument " + projects_test::Qn + " librarydocumentid=\"1053\"/>")).Xml();
  ASSERT_NE(document.find("lots-and-bids.xls"), std::string::npos) << document;
  const std::string xlsxDocument = Document("lots-and-bids.xlsx", "lots-and-bids.xlsx");
  // Expected rows from the top, each row a list of columns: the lot heading in row 0, seven lots
  // in rows 1 to 7, an empty row 8, the bid heading in row 9 and the first two bids in rows 10 and
  // 11.
  const std::vector<std::vector<std::string>> head = {
      {"Lot", "Name", "Currency"}, {"1", "Folding cartons", "USD"}, {"2", "Shipping boxes", "USD"},
      {"3", "Pallet wrap", "EUR"}, {"4", "Cartons and wrap", ""}, {"5", "Cartons and boxes", ""},
      {"6", "Labels", ""}, {"7", "Cartons alone", ""}, {"", "", ""},
      {"Bid", "Lot id", "Bidder", "Amount"}, {"b1", "611", "71", "200"}, {"b4", "611", "72", "220"}};
  struct TCase {
    const char* Name;
    std::string TemplateName;
  };
  // The order matters: the first case creates and stores the .xlsx template that the second case
  // downloads.
  const TCase cases[] = {{"as the library holds it", "lots-and-bids.xls"}, {"saved as .xlsx", "lots-and-bids.xlsx"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PickDocuments({c.TemplateName == "lots-and-bids.xls" ? document : xlsxDocument});
    TEventCustomReports reports(BuiltPath("Tabulary"));
    reports.Initialize(0, Project());
    reports.BuildDatabase(true);
    ASSERT_TRUE(reports.SelectTemplate());
    EXPECT_EQ(reports.TemplateFile(), reports.TempFolder() + c.TemplateName);
    if (c.TemplateName == "lots-and-bids.xls") {
      // The .xlsx case runs the same template.
      TSheetWorkbook workbook;
      workbook.LoadFromFile(reports.TemplateFile());
      // The copy goes to a folder of its own, so the report object's files are not touched before
      // its run.
      const std::string converted = MakePrivateTempSubfolder("customreport-xlsx-") + "template.xlsx";
      workbook.SaveToFile(converted);
      World.Service->Store().PutFile("lots-and-bids.xlsx", ReadBytes(converted), "42");
    }
    reports.SetTemplateKind(StrToIntDef(LoadXML(reports.GetTemplateXML()).GetAttribute("librarydocumentfiletypesetid"), 1));
    // Opened keeps growing over both cases, so each case compares with the count before its own
    // run.
    const size_t opened = Reports.Opened.size();
    reports.RunReport();
    ASSERT_EQ(Reports.Opened.size(), opened + 1);

    TSheetWorkbook result;
    result.LoadFromFile(reports.ResultFile());
    const TSheetWorksheet& sheet = result.Sheet(0);
    // Each row is compared only as far as its list goes, so lot rows check three columns and bid
    // rows four.
    for (size_t row = 0; row < head.size(); ++row)
      for (size_t col = 0; col < head[row].size(); ++col)
        EXPECT_EQ(sheet.RawText(static_cast<int>(col), static_cast<int>(row)), head[row][col]) << "row " << row << " column " << col;
    EXPECT_EQ(sheet.RawText(2, 11), "72");
    EXPECT_EQ(sheet.RawText(0, 16), "b3");
    EXPECT_EQ(sheet.RawText(0, 17), "p1") << "the package bids are bids too";
    EXPECT_EQ(sheet.RawText(0, 27), "b7");
    // The bids start in row 10, below the seven lots, the empty row and the second heading, so a
    // last row of 27 means 18 bids. It also shows that the lower band moved down as the upper one
    // grew.
    EXPECT_EQ(sheet.LastRow(), 27) << "one row per bid";
  }
}

}  // namespace

#include <algorithm>

#include "client/projects/UnitProjectExportEntryPoints.h"

namespace {

// The main window's report command on the installed builder: a stand-in project with an
// unpublished bid reaches the template through the command, and the database export writes
// where the user chose.
TEST_F(EventCustomReportsService, TheReportCommandRunsTheChosenTemplateOnThePublishedBids) {
  InstallProjectExportEntryPoints(BuiltPath("Tabulary"));
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  sheet.SetText(0, 0, "Bids");
  sheet.SetText(0, 1, "##Bid##bidid");
  // A single cell this time: the range starts and ends at column 0, row 1.
  workbook.DefinedNames() = {{"__Bid__", 0, {0, 1, 0, 1}}};
  const std::string templateFile = MakePrivateTempSubfolder("customreport-template-") + "bids.xls";
  workbook.SaveToFile(templateFile);
  World.Service->Store().PutFile("bids-template.xls", ReadBytes(templateFile), "42");
  PickDocuments({Document("Bid list.xls", "bids-template.xls")});
  const TXMLNode project = LoadXML(GQuarnelServer->ParseReply(Project()).Xml());
  // Needed before the selection below, whose path uses the qn prefix.
  EnsureQnSelection(project);
  // Bid b4 was never published; the copy in its attendee's data is not marked.
  for (const TXMLNode& bid : project.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid"))
    bid.SetAttribute("ispublished", bid.GetAttribute("bidid") == "b4" ? "0" : "1");
  project.SetAttribute("unsealeddatetime", "2026-12-15T10:00:00");
  // The marked project has to be stored back, because the command is given just a request with the
  // project's id and reads the project from the service itself.
  World.Service->Store().PutObject(project);

  // The desktop's program reads the workbook when it is asked to open it.
  const std::string opened = MakePrivateTempSubfolder("customreport-opened-") + "result.xls";
  SetShellOpenLauncher([&](const std::string& address, std::string&) {
    Reports.Opened.push_back(address);
    // The copy is taken inside the launcher because the command does not hand out its report
    // object, and the result file is deleted with it. copy_file throws if the target exists, so a
    // second opening would not pass unnoticed.
    fs::copy_file(address, opened);
    return true;
  });
  const TXMLNode request = LoadXML("<qn:event " + projects_test::Qn + " internaleventid=\"610\"/>");
  ASSERT_TRUE(RunProjectReport(*GQuarnelServer, request));
  ASSERT_EQ(Reports.Opened.size(), 1u);
  TSheetWorkbook result;
  result.LoadFromFile(opened);
  std::vector<std::string> bids;
  // Starts below the heading and skips empty cells, so only bid ids are collected.
  for (int row = 1; row <= result.Sheet(0).LastRow(); ++row)
    if (!result.Sheet(0).RawText(0, row).empty()) bids.push_back(result.Sheet(0).RawText(0, row));
  // Without any bids the check that b4 is missing would hold trivially.
  EXPECT_FALSE(bids.empty());
  EXPECT_EQ(std::find(bids.begin(), bids.end(), "b4"), bids.end()) << "the unpublished bid never reaches the report";
  EXPECT_NE(std::find(bids.begin(), bids.end(), "b1"), bids.end());

  Reports.ChosenFile = MakePrivateTempSubfolder("customreport-export-") + "project.dat";
  ASSERT_TRUE(ExportProjectReportDatabase(*GQuarnelServer, request));
  EXPECT_EQ(ReadBytes(Reports.ChosenFile).rfind("SQLite format 3", 0), 0u);
  // Clears the installed entry points so that later tests do not find this test's builder.
  SetProjectExportEntryPoints({});
}

// The data workbook's project fields, as the stand-in keeps a project's answers.
TEST_F(EventCustomReportsService, ProjectFieldsAreTheQuickInstanceTheSchemaAndTheProjectDefinitions) {
  // The stored values refer to their fields by definition id, 401 and 403, and not by name. One
  // carries a text, the other the id of a chosen option.
  World.Service->Store().PutObject(LoadXML(
      "<qn:schemainstance " + projects_test::Qn + " schemainstanceid=\"640\" schemaid=\"3\">"
      "<qn:schemainstancevalue schemainstancevalueid=\"6401\" schemainstanceid=\"640\" schemafielddefinitionid=\"401\" "
      "schemafieldtypeid=\"0\" shorttextvalue=\"CC-9\"/>"
      "<qn:schemainstancevalue schemainstancevalueid=\"6402\" schemainstanceid=\"640\" schemafielddefinitionid=\"403\" "
      "schemafieldtypeid=\"3\" schemafielddefinitionoptionid=\"1043\"/></qn:schemainstance>"));
  // The arguments are the ids of the instance and of its schema, matching schemainstanceid 640 and
  // schemaid 3 above.
  const TProjectFieldDocuments fields = RequestProjectFieldDocuments("640", "3");
  ASSERT_TRUE(fields.Loaded());
  // The values come back as attributes under the field's name: definition 401 becomes CostCentre
  // with its text, and 403 becomes Priority with the option's id 1043, not a label.
  EXPECT_EQ(fields.SchemaInstance.GetAttribute("CostCentre"), "CC-9");
  EXPECT_EQ(fields.SchemaInstance.GetAttribute("Priority"), "1043");
  EXPECT_EQ(fields.Schema.GetAttribute("name"), "Project details");
  EnsureQnSelection(fields.FieldDefinitions);
  EXPECT_TRUE(fields.FieldDefinitions.SelectSingleNode("qn:schemafielddefinition[@fieldname = 'CostCentre']"));
}

}  // namespace
