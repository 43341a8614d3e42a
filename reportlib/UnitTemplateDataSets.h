#pragma once
// The queries a spreadsheet template carries in its sheet "__SQL" (column A the dataset name,
// column B its SQL, one row each, without gaps) and the data sets made from them in the report
// database module beside the tables, so that ranges and tags address them like tables. Also the
// "Database Fields" tree and the query commands of the editor. Questions go through
// TTemplatePrompts, which the editor window answers with dialogs and the tests with scripts.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Workbook.h"
#include "reportlib/UnitFlexcelDatabaseAdapter.h"
#include "reportlib/UnitSQLiteDataModule.h"

QUARNEL_DECLARE_ERROR(ETemplateError, EQuarnelError)

inline constexpr const char* STemplateSQLSheet = "__SQL";
inline constexpr const char* STemplateDataSetExists = "A dataset with the name \"%s\" already exists.";
inline constexpr const char* STemplateNoAdapter = "There is no database adapter associated with the editor.";
inline constexpr const char* STemplateNameCaption = "Dataset Name";
inline constexpr const char* STemplateNamePrompt = "Please enter a unique name for the dataset:";
inline constexpr const char* STemplateNameEmpty = "Please specify a dataset name.";
inline constexpr const char* STemplateNameFirstLetter =
    "The first character of a dataset name must be a letter.  Please try again.";
inline constexpr const char* STemplateNameCharacters =
    "The dataset name can only contain numbers and letters.  Please try again.";
inline constexpr const char* STemplateNameNotUnique =
    "A dataset with this name already exists.  Please specify a unique dataset name.";
inline constexpr const char* STemplateDeleteQuery = "Are you sure you want to delete the query \"%s\"?";
inline constexpr const char* STemplateDeleteRowTag = "...delete row...";
inline constexpr const char* STemplatePageBreakTag = "...page break...";

class TTemplatePrompts {
public:
  virtual ~TTemplatePrompts() = default;
  // An input box; false when cancelled.
  virtual bool InputText(const std::string& caption, const std::string& prompt,
                         std::string& value) = 0;
  virtual void ShowError(const std::string& message) = 0;
  // A confirmation with Yes and No; true for Yes.
  virtual bool Confirm(const std::string& message) = 0;
};

// For runs, which ask nothing: every question is cancelled, errors are raised by the caller.
class TSilentTemplatePrompts : public TTemplatePrompts {
public:
  bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
  void ShowError(const std::string&) override {}
  bool Confirm(const std::string&) override { return false; }
};

struct TFieldTreeNode {
  enum TKind : int { fkTables = 0, fkDataSet = 1, fkField = 2, fkExtras = 3, fkExtra = 4 };
  TKind Kind = fkTables;
  std::string Text;
  std::vector<TFieldTreeNode> Children;
};

struct TQueryActions {
  bool Visible = false;
  bool NewEnabled = false;
  bool EditEnabled = false;
  bool DeleteEnabled = false;
};

class TTemplateDataSets {
public:
  // The module and the adapter are not owned; either may be missing.
  TTemplateDataSets(TSQLiteDataModule* module, TFlexcelDatabaseAdapter* adapter,
                    TTemplatePrompts& prompts);
  ~TTemplateDataSets();
  TTemplateDataSets(const TTemplateDataSets&) = delete;
  TTemplateDataSets& operator=(const TTemplateDataSets&) = delete;

  // Makes the data sets again from the workbook. In the editor (editing) the sheet "__SQL" is
  // made when missing and its rows read down to the first empty name; in a run every sheet
  // "__SQL" is read with every row present, rows without a name skipped. Without a module it
  // does nothing.
  void Load(TSheetWorkbook& workbook, bool editing);
  void Clear();
  // With reuse an existing data set of that name gets the new SQL; without it is an error.
  // The data set is opened; its SQL error passes to the caller.
  TSQLiteDataSet& Add(const std::string& name, const std::string& sql, bool reuse);
  void TestQuery(const std::string& sql);
  TFlexcelDatabaseAdapter& Adapter() const;

  // The sheet "__SQL", added after the last sheet and hidden when missing.
  static TSheetWorksheet& SQLSheet(TSheetWorkbook& workbook);
  // The message of the first name rule the name breaks; empty when it is a good name. Keeping
  // the former name exactly is allowed.
  std::string CheckName(const std::string& name, const std::string& formerName) const;

  // Asks for the name and the SQL, tests the SQL, stores both in the sheet and loads the data
  // sets again. False when the user cancelled. On true name and sql hold the stored values.
  bool EditQuery(TSheetWorkbook& workbook, std::string& name, std::string& sql);
  // Asks first; false on No.
  bool DeleteQuery(TSheetWorkbook& workbook, const std::string& name);

  TSQLiteDataSet* Find(const std::string& name) const;
  const std::vector<std::pair<std::string, TSQLiteDataSet*>>& Items() const { return FItems; }

  // "Tables" with a node per data set of the module (by name, without regard to case) and its
  // fields, then "Extras".
  std::vector<TFieldTreeNode> BuildFieldTree() const;
  // selectedKind/selectedText: the selected node, kind -1 for none.
  TQueryActions QueryActions(int selectedKind, const std::string& selectedText) const;
  // What dragging a node into a cell gives: a field's tag "##Set##Field" (with alt its name,
  // CR LF, then the tag), an Extras entry its own text, others nothing.
  static std::string DragText(const TFieldTreeNode& node, const std::string& dataSetName, bool alt);

private:
  TSQLiteDataModule* FModule;
  TFlexcelDatabaseAdapter* FAdapter;
  TTemplatePrompts& FPrompts;
  // In the module's name space, which owns them; the module outlives this list.
  std::vector<std::pair<std::string, TSQLiteDataSet*>> FItems;
};
