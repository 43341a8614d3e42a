/*
 * Opens the report library at run time and turns the status codes of its C functions into
 * exceptions. The import object records a failed load instead of raising; the handler runs
 * CheckLoaded in its constructors, which is why its later methods call through the function
 * pointers without testing them. LoadDatabase stores one database handle, and the editor and
 * report methods pass that field on as it stands, -1 when nothing is loaded.
 */
#include "client/shell/UnitTabularyHandler.h"

#include <dlfcn.h>

#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

std::string TabularyLibraryFileName() {
  const std::string folder = GetApplicationFolder();
  if (folder.empty()) return {};
  // No separator is added, so the folder must already end in one: "/opt/app/" gives
  // "/opt/app/libTabulary.so".
  return folder + TabularyLibraryName;
}

// ---- TTabularyDLLImport ----------------------------------------------------------------------

TTabularyDLLImport::TTabularyDLLImport() : FLibraryFileName(TabularyLibraryFileName()) { Load(); }

TTabularyDLLImport::TTabularyDLLImport(const std::string& libraryFileName)
    : FLibraryFileName(libraryFileName) {
  Load();
}

TTabularyDLLImport::~TTabularyDLLImport() {
  // The function pointers lead into the library's code, so a copy of one must not be called after
  // this.
  if (FHandle != nullptr) dlclose(FHandle);
}

void TTabularyDLLImport::Load() {
  // Only an absolute path: a bare name would be looked up along the loader's search path.
  if (FLibraryFileName.empty() || FLibraryFileName[0] != '/') {
    FLoadError = "the program folder is unknown";
    return;
  }
  // Clears an error left by an earlier dl call, so that the text read below belongs to this
  // dlopen.
  dlerror();
  // RTLD_NOW resolves the library's own undefined functions here, so an unmet dependency fails the
  // load instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // afterwards.
  FHandle = dlopen(FLibraryFileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FHandle == nullptr) {
    const char* reason = dlerror();
    // dlerror may return null, and a std::string must not be built from a null pointer.
    FLoadError = reason != nullptr ? reason : "unknown error";
    return;
  }
  // The index ties each field to its place in TabularyExportNames. An export that is not found
  // leaves its field null and FLoadError empty; MissingExport finds it later.
  auto find = [this](int index) { return dlsym(FHandle, TabularyExportNames[index]); };
  CreateSQLiteDatabaseFromXML = reinterpret_cast<TTabularyCreateSQLiteDatabaseFromXML>(find(0));
  LoadSQLiteDatabase = reinterpret_cast<TTabularyLoadSQLiteDatabase>(find(1));
  UnloadSQLiteDatabase = reinterpret_cast<TTabularyUnloadSQLiteDatabase>(find(2));
  InvokeExcelTemplateEditor = reinterpret_cast<TTabularyInvokeExcelTemplateEditor>(find(3));
  RunExcelTemplateReport = reinterpret_cast<TTabularyRunExcelTemplateReport>(find(4));
  InvokeFastReportTemplateEditor =
      reinterpret_cast<TTabularyInvokeFastReportTemplateEditor>(find(5));
  RunFastReportTemplateReport = reinterpret_cast<TTabularyRunFastReportTemplateReport>(find(6));
}

// Repeats the numbering used in Load, so a new export needs the same index here, in Load and in
// the name table, and a higher bound in MissingExport.
const void* TTabularyDLLImport::ExportAddress(int index) const {
  switch (index) {
    case 0: return reinterpret_cast<const void*>(CreateSQLiteDatabaseFromXML);
    case 1: return reinterpret_cast<const void*>(LoadSQLiteDatabase);
    case 2: return reinterpret_cast<const void*>(UnloadSQLiteDatabase);
    case 3: return reinterpret_cast<const void*>(InvokeExcelTemplateEditor);
    case 4: return reinterpret_cast<const void*>(RunExcelTemplateReport);
    case 5: return reinterpret_cast<const void*>(InvokeFastReportTemplateEditor);
    case 6: return reinterpret_cast<const void*>(RunFastReportTemplateReport);
    default: return nullptr;
  }
}

std::string TTabularyDLLImport::MissingExport() const {
  // Empty here does not mean complete, which is why CheckLoaded tests the handle first.
  if (FHandle == nullptr) return {};
  for (int i = 0; i < 7; ++i)
    if (ExportAddress(i) == nullptr) return TabularyExportNames[i];
  return {};
}

void TTabularyDLLImport::CheckLoaded() const {
  if (FHandle == nullptr)
    throw ETabularyError(Format(STabularyNotLoaded, {FLibraryFileName, FLoadError}));
  const std::string missing = MissingExport();
  if (!missing.empty())
    throw ETabularyError(Format(STabularyExportMissing, {FLibraryFileName, missing}));
}

// ---- TTabularyHandler ------------------------------------------------------------------------

TTabularyHandler::TTabularyHandler() : FDLLImport(std::make_unique<TTabularyDLLImport>()) {
  // If this raises, the handler's destructor does not run, but the finished FDLLImport member is
  // destroyed and closes the library.
  FDLLImport->CheckLoaded();
}

TTabularyHandler::TTabularyHandler(const std::string& libraryFileName)
    : FDLLImport(std::make_unique<TTabularyDLLImport>(libraryFileName)) {
  FDLLImport->CheckLoaded();
}

TTabularyHandler::~TTabularyHandler() {
  try {
    // Members are destroyed after this body, so the library is still open while the database is
    // unloaded.
    UnloadDatabase();
  } catch (const EQuarnelError&) {
    // The library has shown its own message; the handler goes away regardless.
  }
}

void TTabularyHandler::CheckResult(int32_t status) {
  if (status != 0) throw EAbort("");
}

void TTabularyHandler::CreateDatabaseFromXML(const std::string& xmlFile,
                                             const std::string& databaseFile,
                                             uint8_t convertDates, uint8_t secondByte) {
  // Status starts at 0, so a call that does not write it counts as a success.
  int32_t status = 0;
  FDLLImport->CreateSQLiteDatabaseFromXML(xmlFile.c_str(), databaseFile.c_str(), convertDates,
                                          secondByte, &status);
  CheckResult(status);
}

void TTabularyHandler::LoadDatabase(const std::string& databaseFile) {
  if (FDatabaseHandle != -1) {
    try {
      UnloadDatabase();
    } catch (...) {
      // Forgetting the handle before passing the error on keeps a later LoadDatabase or the
      // destructor from unloading it again. The new database is not loaded in this case.
      FDatabaseHandle = -1;
      throw;
    }
    // UnloadDatabase leaves the field unchanged, so without this a failed load would end with the
    // old handle.
    FDatabaseHandle = -1;
  }
  int32_t status = 0;
  // The library writes the handle only when the load succeeds.
  FDLLImport->LoadSQLiteDatabase(databaseFile.c_str(), &FDatabaseHandle, &status);
  CheckResult(status);
}

void TTabularyHandler::UnloadDatabase() {
  if (FDatabaseHandle == -1) return;
  int32_t status = 0;
  FDLLImport->UnloadSQLiteDatabase(FDatabaseHandle, &status);
  CheckResult(status);
}

void TTabularyHandler::InvokeExcelTemplateEditor(const std::string& templateFile) {
  int32_t status = 0;
  FDLLImport->InvokeExcelTemplateEditor(templateFile.c_str(), FDatabaseHandle, &status);
  CheckResult(status);
}

void TTabularyHandler::RunExcelTemplateReport(const std::string& templateFile,
                                              const std::string& outputFile) {
  int32_t status = 0;
  FDLLImport->RunExcelTemplateReport(templateFile.c_str(), outputFile.c_str(), FDatabaseHandle,
                                     &status);
  CheckResult(status);
}

void TTabularyHandler::InvokeFastReportTemplateEditor(const std::string& templateFile) {
  int32_t status = 0;
  FDLLImport->InvokeFastReportTemplateEditor(templateFile.c_str(), FDatabaseHandle, &status);
  CheckResult(status);
}

void TTabularyHandler::RunFastReportTemplateReport(const std::string& templateFile) {
  int32_t status = 0;
  FDLLImport->RunFastReportTemplateReport(templateFile.c_str(), FDatabaseHandle, &status);
  CheckResult(status);
}
