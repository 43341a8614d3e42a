#pragma once
// The report library behind its seven exports: the table of loaded report databases and the
// error boundary every export runs in.
//
// A handle is the index of a database in the table. Handles are never reused: a load always
// appends, an unload empties the slot, and the table only grows while the library is loaded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <map>

#include "reportlib/UnitFastReport.h"
#include "reportlib/UnitSQLiteDataModule.h"
#include "reportlib/UnitSpreadsheetTemplate.h"

inline constexpr const char* STabularyNoDatabase =
    "No report database is loaded under the handle %d.";
inline constexpr const char* STabularyFastReportUnavailable =
    "FastReport templates cannot be designed or run with this version of the report library.";

class TTabularyLibrary {
public:
  TTabularyLibrary();
  ~TTabularyLibrary();
  TTabularyLibrary(const TTabularyLibrary&) = delete;
  TTabularyLibrary& operator=(const TTabularyLibrary&) = delete;

  // A decimal separator of 0 keeps the user's.
  void CreateSQLiteDatabaseFromXML(const std::string& xmlFile, const std::string& databaseFile,
                                   uint8_t convertDates, uint8_t decimalSeparator);
  // The new handle; nothing enters the table when the load fails.
  int32_t LoadSQLiteDatabase(const std::string& databaseFile);
  // An emptied slot is left alone.
  void UnloadSQLiteDatabase(int32_t handle);
  void InvokeExcelTemplateEditor(const std::string& templateFile, int32_t handle);
  void RunExcelTemplateReport(const std::string& templateFile, const std::string& outputFile,
                              int32_t handle);
  void InvokeFastReportTemplateEditor(const std::string& templateFile, int32_t handle);
  void RunFastReportTemplateReport(const std::string& templateFile, int32_t handle);

  // The database of a handle, nullptr for an emptied slot; the list-index error for a handle
  // outside the table.
  TSQLiteDataModule* Database(int32_t handle) const;
  // The spreadsheet template editor window; the library's window layer sets it.
  void SetTemplateEditor(TTemplateEditorFunction editor) { FTemplateEditor = std::move(editor); }
  // Shows a prepared FastReport run (HTML, and what it did not draw); set by the window layer.
  using TReportPreviewFunction =
      std::function<void(const std::string& html, const std::vector<std::string>& notDrawn)>;
  void SetReportPreview(TReportPreviewFunction preview) { FReportPreview = std::move(preview); }
  int32_t Count() const { return static_cast<int32_t>(FDatabases.size()); }

private:
  // As Database, but an emptied slot fails too.
  TSQLiteDataModule& LoadedDatabase(int32_t handle) const;

  std::vector<std::unique_ptr<TSQLiteDataModule>> FDatabases;
  TTemplateEditorFunction FTemplateEditor;
  TReportPreviewFunction FReportPreview;
  // One FastReport module per handle, made on first use; after FDatabases, so it goes first.
  std::map<int32_t, std::unique_ptr<TFastReportDataModule>> FReports;
};

// Shows an error message to the user; must not raise.
using TTabularyErrorBox = void (*)(const std::string& message);

// Runs body and sets status to 0, or shows the error with the box and sets status to -1; a
// silent abort sets -1 without a message. Nothing raised in body leaves this function.
void TabularyGuarded(int32_t* status, TTabularyErrorBox box, const std::function<void()>& body) noexcept;
