// The seven exports of the built library, loaded with dlopen as the client loads it: handles,
// emptied slots, the status values and the library's own error box, which the test reads and
// closes under the offscreen platform.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tests/reportlib/ErrorBoxReader.h"
#include "ReportTestSupport.h"
#include "client/shell/UnitTabularyHandler.h"
#include "reportlib/UnitTabulary.h"
#include "tests/TestPaths.h"

namespace {

using report_test::ReadFile;
using report_test::ReportXML;
using report_test::TTempFolder;
using report_test::WriteFile;

QApplication& Application() { return report_test::OffscreenApplication(); }
using report_test::TErrorBoxReader;

// The library is loaded once for the whole suite, so its handles go on counting from test to test.
// Tests therefore compare a handle with an earlier one of their own and not with a fixed number.
class TabularyExportsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The application has to exist before an export can show its error box.
    Application();
    FLibrary = std::make_unique<TTabularyDLLImport>(BuiltPath("Tabulary"));
  }
  static void TearDownTestSuite() { FLibrary.reset(); }

  // A library that did not load, or that lacks an export, stops each test here with its name in
  // the message, before a call through a missing function.
  void SetUp() override {
    ASSERT_EQ(FLibrary->LoadError(), "");
    ASSERT_EQ(FLibrary->MissingExport(), "");
    WriteFile(FFolder.File("data.xml"),
              ReportXML("<Table name=\"Orders\"><Field name=\"id\" type=\"integer\"/></Table>",
                        "<Orders id=\"1\"/>"));
  }

  int32_t Create(const std::string& xml, const std::string& database) {
    // The status starts at a value that is neither 0 nor -1, so an export that fails to set it is
    // caught by either comparison. Load and Unload do the same.
    int32_t status = 99;
    FLibrary->CreateSQLiteDatabaseFromXML(xml.c_str(), database.c_str(), 1, '.', &status);
    return status;
  }
  // The caller's handle goes straight to the export, so a test can see whether a failed load left
  // it alone.
  int32_t Load(const std::string& database, int32_t& handle) {
    int32_t status = 99;
    FLibrary->LoadSQLiteDatabase(database.c_str(), &handle, &status);
    return status;
  }
  int32_t Unload(int32_t handle) {
    int32_t status = 99;
    FLibrary->UnloadSQLiteDatabase(handle, &status);
    return status;
  }

  static std::unique_ptr<TTabularyDLLImport> FLibrary;
  TTempFolder FFolder;
};

std::unique_ptr<TTabularyDLLImport> TabularyExportsTest::FLibrary;

TEST_F(TabularyExportsTest, HandlesAreNeverReusedAndEmptiedSlotsUnloadQuietly) {
  TErrorBoxReader boxes;
  const std::string database = FFolder.File("report.db");
  ASSERT_EQ(Create(FFolder.File("data.xml"), database), 0);

  int32_t first = -7;
  int32_t second = -7;
  int32_t third = -7;
  ASSERT_EQ(Load(database, first), 0);
  ASSERT_EQ(Load(database, second), 0);
  // Handles are consecutive. If the first is 0, the second is 1, and the third load gives 2
  // although slot 0 has been emptied by then.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Unload(first), 0);
  ASSERT_EQ(Load(database, third), 0);
  EXPECT_EQ(third, first + 2);
  // Unloading a slot that is already empty succeeds and shows no box; an error is kept for numbers
  // outside the list.
  EXPECT_EQ(Unload(first), 0);
  EXPECT_TRUE(boxes.Texts.empty());

  // One number below the list and one just past its end. Both return -1, and the message repeats
  // the number that was passed.
  EXPECT_EQ(Unload(-1), -1);
  EXPECT_EQ(Unload(third + 1), -1);
  EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"List index out of bounds (-1)",
                                                   "List index out of bounds (" + std::to_string(third + 1) + ")"}));
  EXPECT_EQ(boxes.Names, (std::vector<std::string>{"TabularyErrorBox", "TabularyErrorBox"}));
  EXPECT_TRUE(boxes.Critical);
  EXPECT_TRUE(boxes.OnlyOK);
  // The loads after and the unloads before have not disturbed the other handles.
  EXPECT_EQ(Unload(second), 0);
  EXPECT_EQ(Unload(third), 0);
}

TEST_F(TabularyExportsTest, TemplateExportsCheckTheHandleAndSayWhatIsMissing) {
  const std::string database = FFolder.File("report.db");
  ASSERT_EQ(Create(FFolder.File("data.xml"), database), 0);
  int32_t handle = -7;
  int32_t emptied = -7;
  // Prepares the two kinds of handle the table needs: one whose slot is within the list but empty,
  // and one with a loaded database.
  ASSERT_EQ(Load(database, emptied), 0);
  ASSERT_EQ(Unload(emptied), 0);
  ASSERT_EQ(Load(database, handle), 0);

  const std::string outside = "List index out of bounds (-1)";
  const std::string missing = "The file \"/nonexistent/template.xls\" does not exist.  Please try again.";
  const std::string designer = SFastReportDesignerMissing;
  const std::string notReport = FFolder.File("other.fr3");
  // The file exists and has the right extension, so what gets it refused is its content.
  WriteFile(notReport, "<Workbook/>");
  const std::string refused = "\"" + notReport + "\" is not a FastReport template.";
  const std::string noDatabase = "No report database is loaded under the handle " + std::to_string(emptied) + ".";
  struct TCall {
    std::function<void(int32_t, int32_t*)> Call;
    int32_t Handle;
    std::string Message;
  };
  const char* file = "/nonexistent/template.xls";
  const std::string out = FFolder.File("x.xls");
  // The expected messages also fix the order of the checks. A handle outside the list is reported
  // first, even though the template is missing as well. For an emptied handle the Excel editor
  // goes on to the missing file, while the Excel run and both FastReport calls stop at the missing
  // database.
  const TCall calls[] = {
      {[&](int32_t h, int32_t* s) { FLibrary->InvokeExcelTemplateEditor(file, h, s); }, -1, outside},
      {[&](int32_t h, int32_t* s) { FLibrary->InvokeExcelTemplateEditor(file, h, s); }, emptied, missing},
      {[&](int32_t h, int32_t* s) { FLibrary->RunExcelTemplateReport(file, out.c_str(), h, s); }, handle, missing},
      {[&](int32_t h, int32_t* s) { FLibrary->RunExcelTemplateReport(file, out.c_str(), h, s); }, emptied, noDatabase},
      {[&](int32_t h, int32_t* s) { FLibrary->RunExcelTemplateReport(file, out.c_str(), h, s); }, -1, outside},
      {[&](int32_t h, int32_t* s) { FLibrary->InvokeFastReportTemplateEditor(file, h, s); }, -1, outside},
      {[&](int32_t h, int32_t* s) { FLibrary->InvokeFastReportTemplateEditor(file, h, s); }, emptied, noDatabase},
      {[&](int32_t h, int32_t* s) { FLibrary->InvokeFastReportTemplateEditor(file, h, s); }, handle, designer},
      {[&](int32_t h, int32_t* s) { FLibrary->RunFastReportTemplateReport(file, h, s); }, emptied, noDatabase},
      {[&](int32_t h, int32_t* s) { FLibrary->RunFastReportTemplateReport(notReport.c_str(), h, s); }, handle, refused},
  };
  for (const TCall& call : calls) {
    // A new reader for each call, so the comparison below proves that the call showed exactly one
    // box.
    TErrorBoxReader boxes;
    int32_t status = 99;
    call.Call(call.Handle, &status);
    EXPECT_EQ(status, -1) << call.Message;
    EXPECT_EQ(boxes.Texts, std::vector<std::string>{call.Message});
  }
  EXPECT_EQ(Unload(handle), 0);
}

TEST_F(TabularyExportsTest, FailuresShowTheirMessageAndChangeNothing) {
  TErrorBoxReader boxes;
  const std::string database = FFolder.File("report.db");
  // Stands in the place of the database to be created. The conversion fails on the unknown field
  // type and must leave this text as it was; the same file then serves as something that is not a
  // database.
  WriteFile(database, "the old database");
  WriteFile(FFolder.File("bad.xml"),
            ReportXML("<Table name=\"T\"><Field name=\"a\" type=\"blob\"/></Table>", ""));
  EXPECT_EQ(Create(FFolder.File("bad.xml"), database), -1);
  EXPECT_EQ(ReadFile(database), "the old database");

  // A recognisable value that both failed loads must leave in place.
  int32_t handle = 1234;
  EXPECT_EQ(Load(database, handle), -1);
  EXPECT_EQ(Load(FFolder.File("missing.db"), handle), -1);
  EXPECT_EQ(handle, 1234);
  ASSERT_EQ(boxes.Texts.size(), 3u);
  EXPECT_EQ(boxes.Texts[0], "Unknown field type \"blob\"");
  EXPECT_EQ(boxes.Texts[1], "file is not a database");
  // Compares the beginning alone, since the message may go on after these words.
  EXPECT_EQ(boxes.Texts[2].rfind("unable to open database file", 0), 0u) << boxes.Texts[2];

  // Nothing half-built entered the table: the next handle follows the last good one.
  ASSERT_EQ(Create(FFolder.File("data.xml"), database), 0);
  int32_t a = -7;
  int32_t b = -7;
  ASSERT_EQ(Load(database, a), 0);
  ASSERT_EQ(Unload(a), 0);
  ASSERT_EQ(Load(database, b), 0);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(Unload(b), 0);
}

TEST(TabularyWithoutApplicationTest, ErrorsGoToStandardErrorWithoutAQtApplication) {
  // An application made earlier in the same process would hide the case under test, so this needs
  // a process in which no fixture has made one, for instance through a test filter.
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "a Qt application runs in this process";
  TTabularyDLLImport library(BuiltPath("Tabulary"));
  ASSERT_EQ(library.MissingExport(), "");
  ::testing::internal::CaptureStderr();
  int32_t status = 99;
  // The handle -1 fails without a database, which makes it the shortest way to an error.
  library.UnloadSQLiteDatabase(-1, &status);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, -1);
  EXPECT_NE(output.find("List index out of bounds (-1)"), std::string::npos) << output;
}

// A run's busy cursor needs a GUI application; a host without one still gets the error.
TEST(TabularyWithoutApplicationTest, ARunThatFailsReportsThroughTheFallback) {
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "a Qt application runs in this process";
  TTabularyDLLImport library(BuiltPath("Tabulary"));
  ASSERT_EQ(library.MissingExport(), "");
  TTempFolder folder;
  WriteFile(folder.File("data.xml"),
            ReportXML("<Table name=\"Orders\"><Field name=\"id\" type=\"integer\"/></Table>", "<Orders id=\"1\"/>"));
  // The file exists, so the run gets past the check for a missing template and fails on the
  // content.
  WriteFile(folder.File("template.xlsx"), "no workbook");
  int32_t status = 99;
  library.CreateSQLiteDatabaseFromXML(folder.File("data.xml").c_str(), folder.File("report.db").c_str(), 1, '.', &status);
  ASSERT_EQ(status, 0);
  int32_t handle = -1;
  library.LoadSQLiteDatabase(folder.File("report.db").c_str(), &handle, &status);
  ASSERT_EQ(status, 0);
  ::testing::internal::CaptureStderr();
  // Set again because the load has just left 0 here, which would hide a run that does not write
  // its status.
  status = 99;
  library.RunExcelTemplateReport(folder.File("template.xlsx").c_str(), folder.File("out.xlsx").c_str(), handle, &status);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, -1);
  EXPECT_NE(output.find("Tabulary: "), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(folder.File("out.xlsx")));
}

TEST(TabularyLibraryTest, ExportsOnlyTheSevenFunctions) {
  // RTLD_NOW resolves the functions at once, so an unresolved one fails here and not at a later
  // call. RTLD_LOCAL keeps the library's symbols out of the global lookup used below.
  void* handle = dlopen(BuiltPath("Tabulary"), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  for (const char* name : TabularyExportNames) EXPECT_NE(dlsym(handle, name), nullptr) << name;
  // Its own copies of the runtime and of the error boundary stay inside.
  const char* runtime = "_Z8StrToIntSt17basic_string_viewIcSt11char_traitsIcEE";
  // A control for the check that follows: the name is found in the test's own process, so a null
  // from the library means that the symbol is hidden and not that the name is misspelt. The lookup
  // works only if the test program exports its symbols dynamically.
  EXPECT_NE(dlsym(RTLD_DEFAULT, runtime), nullptr) << "the test's own copy";
  for (const char* name : {runtime, "_Z15TabularyGuardedPiPFvRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEERKSt8functionIFvvEE"})
    EXPECT_EQ(dlsym(handle, name), nullptr) << name;
  dlclose(handle);
}

}  // namespace
