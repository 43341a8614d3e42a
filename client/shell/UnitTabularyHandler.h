#pragma once
// The client side of the report library (libTabulary.so): the loaded library with its seven
// entry points, and the handler that the custom-report and document windows drive.
//
// The library is loaded by absolute path from the program's own folder, never along the loader's
// search path. A missing library or entry point is reported when the handler is made, so no
// operation ever calls through a null address.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"

// ---- The library's binary interface --------------------------------------------------------
// Seven C functions; file names are zero-terminated UTF-8, Status is 0 on success and -1 when
// the library caught an error and has already shown its own message to the user.
extern "C" {
typedef void (*TTabularyCreateSQLiteDatabaseFromXML)(const char* xmlFileName,
                                                      const char* databaseFileName,
                                                      uint8_t convertDates, uint8_t secondByte,
                                                      int32_t* status);
typedef void (*TTabularyLoadSQLiteDatabase)(const char* databaseFileName, int32_t* handle,
                                             int32_t* status);
typedef void (*TTabularyUnloadSQLiteDatabase)(int32_t handle, int32_t* status);
typedef void (*TTabularyInvokeExcelTemplateEditor)(const char* templateFileName, int32_t handle,
                                                    int32_t* status);
typedef void (*TTabularyRunExcelTemplateReport)(const char* templateFileName,
                                                 const char* outputFileName, int32_t handle,
                                                 int32_t* status);
typedef void (*TTabularyInvokeFastReportTemplateEditor)(const char* templateFileName,
                                                         int32_t handle, int32_t* status);
typedef void (*TTabularyRunFastReportTemplateReport)(const char* templateFileName, int32_t handle,
                                                      int32_t* status);
}

// The library's file name in the program folder.
inline constexpr const char* TabularyLibraryName = "libTabulary.so";

// The export names, in the order of TTabularyDLLImport's fields.
inline constexpr const char* TabularyExportNames[7] = {
    "CreateSQLiteDatabaseFromXML",    "LoadSQLiteDatabase",          "UnloadSQLiteDatabase",
    "InvokeExcelTemplateEditor",      "RunExcelTemplateReport",      "InvokeFastReportTemplateEditor",
    "RunFastReportTemplateReport"};

QUARNEL_DECLARE_ERROR(ETabularyError, EQuarnelError)

inline constexpr const char* STabularyNotLoaded =
    "The report library \"%s\" could not be loaded: %s";
inline constexpr const char* STabularyExportMissing =
    "The report library \"%s\" has no function %s. Please re-install the application.";

// The absolute path of the report library: the program folder plus TabularyLibraryName; empty
// when the program folder is unknown.
std::string TabularyLibraryFileName();

// The loaded library and the addresses of its exports. Loading never raises: a library that
// cannot be loaded leaves every address null, an export it lacks leaves that address null, and
// LoadError() says why.
class TTabularyDLLImport {
public:
  // Loads TabularyLibraryFileName().
  TTabularyDLLImport();
  // Loads the library at this absolute path (a relative path is not loaded).
  explicit TTabularyDLLImport(const std::string& libraryFileName);
  ~TTabularyDLLImport();
  TTabularyDLLImport(const TTabularyDLLImport&) = delete;
  TTabularyDLLImport& operator=(const TTabularyDLLImport&) = delete;

  void* Handle() const noexcept { return FHandle; }
  const std::string& LibraryFileName() const noexcept { return FLibraryFileName; }
  // Why the library is not loaded; empty when it is.
  const std::string& LoadError() const noexcept { return FLoadError; }
  // The name of the first export the loaded library lacks; empty when it has all seven.
  std::string MissingExport() const;
  // Raises ETabularyError when the library is not loaded or lacks an export.
  void CheckLoaded() const;

  TTabularyCreateSQLiteDatabaseFromXML CreateSQLiteDatabaseFromXML = nullptr;
  TTabularyLoadSQLiteDatabase LoadSQLiteDatabase = nullptr;
  TTabularyUnloadSQLiteDatabase UnloadSQLiteDatabase = nullptr;
  TTabularyInvokeExcelTemplateEditor InvokeExcelTemplateEditor = nullptr;
  TTabularyRunExcelTemplateReport RunExcelTemplateReport = nullptr;
  TTabularyInvokeFastReportTemplateEditor InvokeFastReportTemplateEditor = nullptr;
  TTabularyRunFastReportTemplateReport RunFastReportTemplateReport = nullptr;

private:
  void Load();
  const void* ExportAddress(int index) const;

  void* FHandle = nullptr;
  std::string FLibraryFileName;
  std::string FLoadError;
};

// The report library as the windows use it: one loaded report database at a time.
class TTabularyHandler {
public:
  // Loads the library (TabularyLibraryFileName(), or the given absolute path); raises
  // ETabularyError when it or one of its exports is missing.
  TTabularyHandler();
  explicit TTabularyHandler(const std::string& libraryFileName);
  // Unloads the current database (errors are swallowed: the library has shown them) and frees
  // the library.
  ~TTabularyHandler();
  TTabularyHandler(const TTabularyHandler&) = delete;
  TTabularyHandler& operator=(const TTabularyHandler&) = delete;

  // A non-zero status raises the silent EAbort with an empty message.
  static void CheckResult(int32_t status);

  void CreateDatabaseFromXML(const std::string& xmlFile, const std::string& databaseFile,
                             uint8_t convertDates, uint8_t secondByte);
  // Unloads a loaded database first (the handle becomes -1 also when that fails); the handle
  // stays -1 when the load fails.
  void LoadDatabase(const std::string& databaseFile);
  // Only when a database is loaded; the handle keeps its value.
  void UnloadDatabase();
  void InvokeExcelTemplateEditor(const std::string& templateFile);
  void RunExcelTemplateReport(const std::string& templateFile, const std::string& outputFile);
  void InvokeFastReportTemplateEditor(const std::string& templateFile);
  void RunFastReportTemplateReport(const std::string& templateFile);

  int32_t DatabaseHandle() const noexcept { return FDatabaseHandle; }
  const TTabularyDLLImport& DLLImport() const noexcept { return *FDLLImport; }

private:
  std::unique_ptr<TTabularyDLLImport> FDLLImport;
  int32_t FDatabaseHandle = -1;
};
