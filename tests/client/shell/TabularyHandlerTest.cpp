/*
 * Exercises the wrapper around a report library that is loaded at run time, using a fake library
 * that logs its calls and can be told to fail. The handler tests open that library themselves,
 * clear its log, run a handler, and then compare the log with the expected calls. A handler keeps
 * one database handle, with -1 for none, and unloads that database when it is destroyed. Library
 * calls that fail raise an EAbort with an empty message, whereas a missing library or entry point
 * raises an ETabularyError with a readable text.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/shell/UnitTabularyHandler.h"
#include "platform/os/Folders.h"
#include "tests/TestPaths.h"

namespace {

// Returns an absolute path, which the loader needs because it does not accept bare names. It
// throws if the file does not exist.
std::string LibraryPath(const char* built) { return std::filesystem::canonical(built).string(); }

// The test holds its own reference to the fake library, so that its log and its list of loaded
// databases outlive each handler.
class TabularyHandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPath = LibraryPath(BuiltPath("fake_tabulary"));
    // Opening the same file again gives the same loaded instance, so the log read here is the one
    // the handler's calls write to.
    FLibrary = dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A fatal failure here skips the test body, but TearDown still runs, which is why it checks
    // the pointer before closing.
    ASSERT_NE(FLibrary, nullptr) << dlerror();
    FReset = reinterpret_cast<void (*)()>(dlsym(FLibrary, "FakeTabularyReset"));
    FSetStatus = reinterpret_cast<void (*)(const char*, int32_t)>(dlsym(FLibrary, "FakeTabularySetStatus"));
    FLog = reinterpret_cast<const char* (*)()>(dlsym(FLibrary, "FakeTabularyLog"));
    ASSERT_TRUE(FReset && FSetStatus && FLog);
    // Clears the log and forced results that an earlier test may have left if the library stayed
    // loaded.
    FReset();
  }
  void TearDown() override {
    if (FLibrary != nullptr) dlclose(FLibrary);
  }
  std::string Log() const { return FLog(); }
  // Makes the named library function report the given status from now on; the tests use -1 for
  // failure.
  void SetStatus(const char* name, int32_t status) { FSetStatus(name, status); }

  // Runs the operation and returns the message of the EAbort it raises; fails without one.
  template <typename F>
  std::string AbortMessage(F operation) {
    // Other exceptions pass through and fail the test.
    try {
      operation();
    } catch (const EAbort& e) {
      return e.Message();
    }
    ADD_FAILURE() << "no EAbort";
    // Differs from the empty text of a silent abort, so a missing exception cannot be taken for
    // one.
    return "<none>";
  }

  std::string FPath;
  void* FLibrary = nullptr;
  void (*FReset)() = nullptr;
  void (*FSetStatus)(const char*, int32_t) = nullptr;
  const char* (*FLog)() = nullptr;
};

TEST_F(TabularyHandlerTest, ImportFindsAllSevenExports) {
  TTabularyDLLImport import(FPath);
  EXPECT_NE(import.Handle(), nullptr);
  EXPECT_TRUE(import.LoadError().empty());
  EXPECT_EQ(import.MissingExport(), "");
  EXPECT_NE(import.CreateSQLiteDatabaseFromXML, nullptr);
  EXPECT_NE(import.RunFastReportTemplateReport, nullptr);
  // CheckLoaded throws for an incomplete import, so its silence covers the exports that are not
  // compared one by one above.
  EXPECT_NO_THROW(import.CheckLoaded());
}

TEST_F(TabularyHandlerTest, DestroyWithoutDatabaseCallsNothing) {
  { TTabularyHandler handler(FPath); EXPECT_EQ(handler.DatabaseHandle(), -1); }
  EXPECT_EQ(Log(), "");
}

TEST_F(TabularyHandlerTest, CallsPassArgumentsInOrderAndDestroyUnloads) {
  {
    // The inner block destroys the handler before the log is compared; otherwise the final unload
    // would be missing from it.
    TTabularyHandler handler(FPath);
    handler.CreateDatabaseFromXML("/r/data.xml", "/r/report.db", 1, 46);
    handler.LoadDatabase("/r/report.db");
    // The first handle is 0, so 0 is a valid database and a test for "none" must compare with -1.
    // The template calls below pass this handle as their last argument.
    EXPECT_EQ(handler.DatabaseHandle(), 0);
    handler.InvokeExcelTemplateEditor("/r/a.xls");
    handler.RunExcelTemplateReport("/r/a.xls", "/r/out.xls");
    handler.InvokeFastReportTemplateEditor("/r/b.fr3");
    handler.RunFastReportTemplateReport("/r/b.fr3");
  }
  EXPECT_EQ(Log(),
            "CreateSQLiteDatabaseFromXML(/r/data.xml,/r/report.db,1,46)\n"
            "LoadSQLiteDatabase(/r/report.db)\n"
            "InvokeExcelTemplateEditor(/r/a.xls,0)\n"
            "RunExcelTemplateReport(/r/a.xls,/r/out.xls,0)\n"
            "InvokeFastReportTemplateEditor(/r/b.fr3,0)\n"
            "RunFastReportTemplateReport(/r/b.fr3,0)\n"
            "UnloadSQLiteDatabase(0)\n");
}

// The old database is unloaded before the new one is loaded, so the two are never open together.
TEST_F(TabularyHandlerTest, SecondLoadUnloadsTheFirst) {
  TTabularyHandler handler(FPath);
  handler.LoadDatabase("a.db");
  handler.LoadDatabase("b.db");
  EXPECT_EQ(handler.DatabaseHandle(), 1);  // handles are never reused
  EXPECT_EQ(Log(), "LoadSQLiteDatabase(a.db)\nUnloadSQLiteDatabase(0)\nLoadSQLiteDatabase(b.db)\n");
}

TEST_F(TabularyHandlerTest, FailedSecondLoadLeavesNothingLoaded) {
  {
    TTabularyHandler handler(FPath);
    handler.LoadDatabase("a.db");
    // Set after the first load, so that only the second one fails. By then the first database has
    // already been unloaded and there is nothing to fall back to.
    SetStatus("LoadSQLiteDatabase", -1);
    EXPECT_EQ(AbortMessage([&] { handler.LoadDatabase("b.db"); }), "");
    EXPECT_EQ(handler.DatabaseHandle(), -1);
  }
  // The first database was unloaded and nothing is unloaded at destruction.
  EXPECT_EQ(Log(), "LoadSQLiteDatabase(a.db)\nUnloadSQLiteDatabase(0)\nLoadSQLiteDatabase(b.db)\n");
}

TEST_F(TabularyHandlerTest, FailedUnloadBeforeALoadResetsTheHandleAndStops) {
  TTabularyHandler handler(FPath);
  handler.LoadDatabase("a.db");
  SetStatus("UnloadSQLiteDatabase", -1);
  // The message does not matter here, but the helper still fails the test if no EAbort is raised.
  AbortMessage([&] { handler.LoadDatabase("b.db"); });
  // The handle is given up even though the unload failed, so neither a later load nor the
  // destructor tries it again. The log shows that b.db was not reached.
  EXPECT_EQ(handler.DatabaseHandle(), -1);
  EXPECT_EQ(Log(), "LoadSQLiteDatabase(a.db)\nUnloadSQLiteDatabase(0)\n");
}

// The handler does not check for a loaded database itself: it passes -1 on and turns the library's
// failure into an abort without text.
TEST_F(TabularyHandlerTest, TemplateCallWithoutDatabasePassesMinusOneAndAbortsSilently) {
  TTabularyHandler handler(FPath);
  EXPECT_EQ(AbortMessage([&] { handler.RunFastReportTemplateReport("t.fr3"); }), "");
  EXPECT_EQ(AbortMessage([&] { handler.RunExcelTemplateReport("t.xls", "o.xls"); }), "");
  EXPECT_EQ(Log(), "RunFastReportTemplateReport(t.fr3,-1)\nRunExcelTemplateReport(t.xls,o.xls,-1)\n");
}

TEST_F(TabularyHandlerTest, UnloadKeepsTheHandleAndDestroyUnloadsAgain) {
  {
    TTabularyHandler handler(FPath);
    handler.LoadDatabase("a.db");
    handler.UnloadDatabase();
    // The handle survives an explicit unload, so the destructor unloads 0 a second time, which
    // accounts for the second unload line in the log.
    EXPECT_EQ(handler.DatabaseHandle(), 0);
  }
  // The library ignores the second unload of an emptied slot.
  EXPECT_EQ(Log(), "LoadSQLiteDatabase(a.db)\nUnloadSQLiteDatabase(0)\nUnloadSQLiteDatabase(0)\n");
}

TEST_F(TabularyHandlerTest, DestroySwallowsAFailingUnload) {
  {
    TTabularyHandler handler(FPath);
    handler.LoadDatabase("a.db");
    // The failure strikes in the destructor, where an escaping exception would end the program.
    // The log shows that the unload was attempted once.
    SetStatus("UnloadSQLiteDatabase", -1);
  }
  EXPECT_EQ(Log(), "LoadSQLiteDatabase(a.db)\nUnloadSQLiteDatabase(0)\n");
}

TEST(TabularyCheckResultTest, OnlyZeroPasses) {
  EXPECT_NO_THROW(TTabularyHandler::CheckResult(0));
  // Positive codes count as failures too, so a check for negative values would not be enough.
  for (int32_t status : {-1, 1, -2}) {
    try {
      TTabularyHandler::CheckResult(status);
      ADD_FAILURE() << status;
    } catch (const EAbort& e) {
      EXPECT_EQ(e.Message(), "") << status;
    }
  }
}

// ---- Missing library or entry point ---------------------------------------------------------

TEST(TabularyLoadingTest, LibraryLivesInTheProgramFolder) {
  ASSERT_FALSE(GetApplicationFolder().empty());
  // The file name is appended without a separator, so the application folder has to end with one.
  EXPECT_EQ(TabularyLibraryFileName(), GetApplicationFolder() + "libTabulary.so");
}

TEST(TabularyLoadingTest, MissingLibraryLeavesNullAddressesAndHandlerRaisesAClearError) {
  // The folder does not exist either, so loading must fail on any machine that runs the test.
  const std::string missing = std::filesystem::temp_directory_path().string() + "/no-such-dir/libTabulary.so";
  // The import itself does not throw: it keeps the reason in LoadError and leaves its addresses
  // null. Raising the error is left to the handler.
  TTabularyDLLImport import(missing);
  EXPECT_EQ(import.Handle(), nullptr);
  EXPECT_EQ(import.LoadSQLiteDatabase, nullptr);
  EXPECT_FALSE(import.LoadError().empty());
  try {
    TTabularyHandler handler(missing);
    FAIL() << "no error";
  } catch (const EAbort&) {
    FAIL() << "a missing library must not be silent";
  } catch (const ETabularyError& e) {
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // The text after the colon comes from the system and varies.
    EXPECT_EQ(std::string(e.what()).rfind("The report library \"" + missing + "\" could not be loaded: ", 0), 0u)
        << e.what();
  }
}

TEST(TabularyLoadingTest, RelativeNameIsNeverLookedUpAlongTheSearchPath) {
  // The C library is always found along the search path; a bare name must not get that far.
  TTabularyDLLImport import("libc.so.6");
  EXPECT_EQ(import.Handle(), nullptr);
  EXPECT_THROW(import.CheckLoaded(), ETabularyError);
}

TEST(TabularyLoadingTest, MissingEntryPointIsNamed) {
  const std::string path = LibraryPath(BuiltPath("fake_tabulary_partial"));
  TTabularyDLLImport import(path);
  // The library opens and the exports it does have are resolved; what is missing is a single
  // function, and it is reported by name.
  ASSERT_NE(import.Handle(), nullptr);
  EXPECT_NE(import.InvokeFastReportTemplateEditor, nullptr);
  EXPECT_EQ(import.RunFastReportTemplateReport, nullptr);
  EXPECT_EQ(import.MissingExport(), "RunFastReportTemplateReport");
  try {
    TTabularyHandler handler(path);
    FAIL() << "no error";
  } catch (const ETabularyError& e) {
    // Having a handle is not enough for the handler: its constructor refuses a library that lacks
    // an entry point, before any call could go through the null address.
    EXPECT_EQ(std::string(e.what()), "The report library \"" + path +
                                         "\" has no function RunFastReportTemplateReport. Please "
                                         "re-install the application.");
  }
}

}  // namespace
