#pragma once
// The spreadsheet template editor: the template's sheets as grids over the workbook layer
// (cell texts edited in place, field tags put in from "Database Fields"), its named ranges, and
// the template queries, with save, save as and a trial run.

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/sheet/Workbook.h"
#include "reportlib/UnitFlexcelDatabaseAdapter.h"
#include "reportlib/UnitTemplateDataSets.h"

class QAction;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

inline constexpr const char* STemplateEditorCaption = "Excel Template Editor";
inline constexpr const char* STemplateSaveChanges = "Would you like to save your changes?";
inline constexpr const char* STemplateSaveBeforeRun =
    "You must save your changes before the report is executed.  Would you like to save your changes?";
inline constexpr const char* STemplateDeleteRange = "Are you sure you want to delete the range \"%s\"?";
inline constexpr const char* STemplateReloadFromProgram =
    "The template was changed in the spreadsheet program.  Would you like to load the changes?";

// The editor's questions; the Qt answers by default, the tests by script.
class TTemplateEditorPrompts : public TTemplatePrompts {
public:
  bool InputText(const std::string& caption, const std::string& prompt, std::string& value) override;
  void ShowError(const std::string& message) override;
  bool Confirm(const std::string& message) override;  // Yes / No
  virtual bool ConfirmOKCancel(const std::string& message);
  enum TAnswer { aYes, aNo, aCancel };
  virtual TAnswer AskYesNoCancel(const std::string& message);
  // A save dialog for .xls files; empty when cancelled.
  virtual std::string SaveFileName(const std::string& title);
  // The range dialog; false on Cancel.
  virtual bool EditRange(const TSQLiteDataModule* module, std::string& name, std::string& reference);
  // Opens a finished report with the desktop's program for it.
  virtual void OpenDocument(const std::string& fileName);
};

class TFormFlexcelRangeSelect : public QDialog {
  Q_OBJECT
public:
  TFormFlexcelRangeSelect(TTemplatePrompts& prompts, QWidget* parent = nullptr);
  // Fills the name suggestions and both texts; true on OK with the user's texts.
  bool Execute(const TSQLiteDataModule* module, std::string& name, std::string& reference);
  QComboBox* NameBox() const { return FName; }
  QLineEdit* ReferenceEdit() const { return FReference; }
  void accept() override;

private:
  TTemplatePrompts& FPrompts;
  QComboBox* FName;
  QLineEdit* FReference;
};

class TFormFlexcelTemplateEditor : public QDialog {
  Q_OBJECT
public:
  TFormFlexcelTemplateEditor(TSQLiteDataModule* module, TTemplateEditorPrompts& prompts,
                             QWidget* parent = nullptr);
  ~TFormFlexcelTemplateEditor() override;

  // Reads the template (an empty name starts a new workbook) and its queries.
  void LoadTemplate(const std::string& fileName);
  bool Save();
  bool SaveAs();
  void RunReport(const std::string& outputFile);
  void RefreshRanges();
  void RunReportCommand();
  void NewRange();
  void EditRange();
  void DeleteRanges();
  void NewQuery();
  void EditQuery();
  void DeleteQuery();
  bool Modified() const { return FModified; }

  TSheetWorkbook& Workbook() { return FWorkbook; }
  TTemplateDataSets& DataSets() { return *FDataSets; }
  QTreeWidget* Ranges() const { return FRanges; }
  QTreeWidget* Fields() const { return FFields; }
  QTabWidget* Sheets() const { return FSheets; }
  QAction* Action(const QString& caption) const;
  // The selected field tree node becomes the node of this data set name.
  void SelectDataSetNode(const std::string& name);
  // Puts the drag text of the selected field node into the current cell.
  void InsertSelectedField(bool alt);
  // The text a drag of a field tree node carries; empty for nodes that give none.
  std::string FieldDragText(const QTreeWidgetItem* item, bool alt) const;
  // A field's drag text into a cell of the grid: with alt the caption into the cell and the tag
  // into the one below.
  void DropFieldText(QTableWidget* grid, int row, int col, const std::string& text);

  // Saves the template into a private temporary copy and opens that with the desktop's program
  // for it; back in this window, a changed copy is offered for loading.
  void OpenInSpreadsheetProgram();
  // The return to the window (its activation): when the copy changed since it was last looked
  // at, asks and loads it. A copy that cannot be read leaves the template as it is.
  void ReturnedFromSpreadsheetProgram();
  const std::string& ExternalCopy() const { return FExternalCopy; }

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  void BuildFieldTree();
  void ShowSheets();
  void UpdateRangeActions();
  void UpdateQueryActions();
  void CellEdited(int sheet, int row, int col, const QString& text);
  void SelectRangeCells();
  bool AskToClose();
  QTableWidget* CurrentGrid(int* sheetIndex) const;
  void Guarded(const std::function<void()>& command);

  TSQLiteDataModule* FModule;
  TTemplateEditorPrompts& FPrompts;
  std::unique_ptr<TFlexcelSQLiteDatabaseAdapter> FAdapter;
  std::unique_ptr<TTemplateDataSets> FDataSets;
  TSheetWorkbook FWorkbook;
  std::string FTemplateFile;
  bool FModified = false;
  bool FFilling = false;
  QTreeWidget* FRanges = nullptr;
  QTreeWidget* FFields = nullptr;
  QTabWidget* FSheets = nullptr;
  std::string FExternalFolder;
  std::string FExternalCopy;
  std::filesystem::file_time_type FExternalStamp{};
  bool FAskingReload = false;
};

// The editor window for the library's export: loads the template and shows it modally, with the
// normal cursor over it whatever the caller shows.
void ShowTemplateEditor(const std::string& templateFile, TSQLiteDataModule* module);
// The busy cursor of the spreadsheet entry (SetTemplateBusyCursor): the hourglass until the
// guard goes.
std::shared_ptr<void> TemplateBusyCursor();
