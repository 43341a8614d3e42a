/*
 * Keeps the loaded report databases in a table and carries out requests against them by handle.
 * Report runs go through LoadedDatabase, which raises for a handle outside the table or an emptied
 * slot, while editing a spreadsheet template accepts an emptied slot. TabularyGuarded turns
 * whatever a request raises into a status and at most one message.
 */
#include "reportlib/UnitTabulary.h"

#include "platform/rtl/SysUtils.h"
#include "reportlib/UnitSQLiteDatabaseWriter.h"

TTabularyLibrary::TTabularyLibrary() = default;
TTabularyLibrary::~TTabularyLibrary() = default;

void TTabularyLibrary::CreateSQLiteDatabaseFromXML(const std::string& xmlFile,
                                                   const std::string& databaseFile,
                                                   uint8_t convertDates, uint8_t decimalSeparator) {
  // A byte of 44 gives ',' whatever the user's settings; only 0 falls back to them.
  const char separator = decimalSeparator != 0 ? static_cast<char>(decimalSeparator)
                                               : FormatSettings().DecimalSeparator;
  CreateSQLiteDatabaseFromXMLFile(xmlFile, databaseFile, convertDates != 0, separator);
}

int32_t TTabularyLibrary::LoadSQLiteDatabase(const std::string& databaseFile) {
  auto module = std::make_unique<TSQLiteDataModule>();
  module->SetDatabaseFile(databaseFile);
  module->LoadTables();
  module->BuildDetailDataSets();
  module->OpenDataSets();
  // Added last, so a step that raises destroys the module and leaves the table untouched. With two
  // slots already there, even emptied ones, the new handle is 2.
  FDatabases.push_back(std::move(module));
  return static_cast<int32_t>(FDatabases.size() - 1);
}

TSQLiteDataModule* TTabularyLibrary::Database(int32_t handle) const {
  if (handle < 0 || handle >= Count()) throw EListError(Format(SListIndexError, {handle}));
  return FDatabases[static_cast<size_t>(handle)].get();
}

TSQLiteDataModule& TTabularyLibrary::LoadedDatabase(int32_t handle) const {
  TSQLiteDataModule* database = Database(handle);
  if (database == nullptr) throw EQuarnelError(Format(STabularyNoDatabase, {handle}));
  return *database;
}

void TTabularyLibrary::UnloadSQLiteDatabase(int32_t handle) {
  if (Database(handle) == nullptr) return;
  // The report module was attached to this database, so it goes before the database is freed.
  FReports.erase(handle);
  FDatabases[static_cast<size_t>(handle)].reset();
}

void TTabularyLibrary::InvokeExcelTemplateEditor(const std::string& templateFile, int32_t handle) {
  // An emptied slot edits without a database: no fields, no queries.
  TSQLiteDataModule* database = Database(handle);
  ExecuteExcelTemplate(templateFile, {}, database, true, FTemplateEditor);
}

void TTabularyLibrary::RunExcelTemplateReport(const std::string& templateFile,
                                              const std::string& outputFile, int32_t handle) {
  // A run without a database would fill no tag, so an emptied slot fails.
  ExecuteExcelTemplate(templateFile, outputFile, &LoadedDatabase(handle), false, {});
}

void TTabularyLibrary::InvokeFastReportTemplateEditor(const std::string&, int32_t handle) {
  // Called for its errors alone: a bad handle is reported as such before the designer message.
  LoadedDatabase(handle);
  // A visual band designer is not part of this library.
  throw EQuarnelError(SFastReportDesignerMissing);
}

void TTabularyLibrary::RunFastReportTemplateReport(const std::string& templateFile, int32_t handle) {
  TSQLiteDataModule& database = LoadedDatabase(handle);
  // The lookup adds an empty entry on first use. LoadedDatabase has raised by now for an emptied
  // slot, so no entry is made for one.
  std::unique_ptr<TFastReportDataModule>& report = FReports[handle];
  if (!report) report = std::make_unique<TFastReportDataModule>();
  report->AttachDatabase(database);
  report->LoadFromFile(templateFile);
  const std::string html = report->PrepareHtml();
  if (!FReportPreview) throw EQuarnelError(STabularyFastReportUnavailable);
  FReportPreview(html, report->NotDrawn());
}

void TabularyGuarded(int32_t* status, TTabularyErrorBox box,
                     const std::function<void()>& body) noexcept {
  int32_t result = -1;
  std::string message;
  bool show = true;
  try {
    body();
    result = 0;
    show = false;
  } catch (const EAbort&) {
    // EAbort is caught ahead of the general handler, which would otherwise show its text.
    show = false;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown error in the report library.";
  }
  if (show && box != nullptr) {
    // The box gets its own handler because an exception leaving a noexcept function ends the
    // program.
    try {
      box(message);
    } catch (...) {
      // The status still says that it failed.
    }
  }
  if (status != nullptr) *status = result;
}
