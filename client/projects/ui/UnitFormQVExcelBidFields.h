#pragma once
// The extra fields collected from bidders' spreadsheet bids: the list of a project's fields and
// the two property dialogs (a single row or column field, a table field) that map a field to the
// cells of a sample workbook. Every dialog edits a stand-alone copy, so Cancel leaves the
// caller's objects as they were.

#include <initializer_list>
#include <memory>
#include <string>

#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/shell/ui/UnitListViewHelper.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFrameExcelFile;
class TImageList;
class TListView;
class TToolBar;
class QAction;
class QLineEdit;
class QVBoxLayout;

inline constexpr int ExcelBidFieldsHelpContext = 10110;
inline constexpr int ExcelBidFieldPropertiesHelpContext = 10470;
inline constexpr int ExcelBidTableFieldPropertiesHelpContext = 10129;
inline constexpr const char* SExcelFilesFilter = "Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx";
inline constexpr const char* SFieldNameTable = "_CFieldNameTable|(table)";
inline constexpr const char* SPromptDeleteFields = "_CPromptDelete|Are you sure you want to delete the selected fields?";

// Icons of the four field shapes in the list.
enum TExcelBidFieldShape { efsTable, efsSingleCell, efsColumn, efsRow };
TExcelBidFieldShape ExcelBidFieldShape(TQVEventExcelBidField& field);
// The row images: of the field list by TExcelBidFieldShape, of the bid-cell mapper 0 for a lot
// and 1 for an item; small cell grids with the cells the row stands for filled.
TImageList* CreateExcelBidFieldImages(QObject* owner);
TImageList* CreateExcelBidMapperImages(QObject* owner);

// What the two property dialogs share: the edited copy, the sample workbook and the actions that
// open it.
class TFormQVExcelBidFieldBase : public TQuarnelForm {
  Q_OBJECT

public:
  // Edits a copy of the field (an empty new field when there is none), opens the workbook when a
  // file is named; true on Finish.
  bool Execute(TQVEventExcelBidField* field, const std::string& fileName);
  // Execute without showing the dialog.
  void Load(TQVEventExcelBidField* field, const std::string& fileName);
  // The edited copy, owned by the dialog.
  TQVEventExcelBidField* Field() const { return FField.get(); }
  const std::string& LastFileName() const { return FLastFileName; }

  // Opens the workbook in the frame and remembers it; raises what the reader raises.
  void OpenExcelFile(const std::string& fileName);
  void ActionOpenExcelFileExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate() {}
  void ActionHelpExecute();

  TFrameExcelFile* FrameExcelFile;
  TToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionOpenExcelFile;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  TFormQVExcelBidFieldBase(QWidget* owner, int helpContext);
  // The wizard buttons and the open action; then the tool bar with the range actions and the
  // workbook beside the fields, between the header and the buttons.
  void CreateButtons(QVBoxLayout* layout);
  void PlaceBody(QVBoxLayout* layout, QWidget* fields, std::initializer_list<QAction*> rangeActions, int fieldsWidth);
  // Fills the three edits from the frame's selection: the sheet of the active tab, the top-left
  // cell and, unless one cell is selected, the bottom-right cell.
  void SetRangeFromSelection(QLineEdit* worksheet, QLineEdit* startCell, QLineEdit* endCell);
  virtual void LoadControls() = 0;
  virtual void StoreControls() = 0;
  virtual void AfterOpen() {}
  virtual void UpdateActions() = 0;

  std::unique_ptr<TQVEventExcelBidField> FField;
  std::string FLastFileName;

private:
  int FHelpContext;
};

class TFormQVExcelBidFieldProperties : public TFormQVExcelBidFieldBase {
  Q_OBJECT

public:
  explicit TFormQVExcelBidFieldProperties(QWidget* owner = nullptr);

  void ActionSetIdentifierRangeExecute();
  void ActionSetValueRangeExecute();

  QLineEdit* EditFieldName;
  TComboBox* ComboBoxFieldType;
  QLineEdit* EditIdentifierWorksheet;
  QLineEdit* EditIdentifierStartCell;
  QLineEdit* EditIdentifierEndCell;
  QLineEdit* EditValueWorksheet;
  QLineEdit* EditValueStartCell;
  QLineEdit* EditValueEndCell;
  TAction* ActionSetIdentifierRange;
  TAction* ActionSetValueRange;

protected:
  void LoadControls() override;
  void StoreControls() override;
  void UpdateActions() override;
};

class TFormQVExcelBidTableFieldProperties : public TFormQVExcelBidFieldBase {
  Q_OBJECT

public:
  explicit TFormQVExcelBidTableFieldProperties(QWidget* owner = nullptr);

  void ActionSetRangeExecute();

  QLineEdit* EditValueWorksheet;
  QLineEdit* EditValueStartCell;
  QLineEdit* EditValueEndCell;
  TComboBox* ComboBoxFormat;
  TAction* ActionSetRange;

protected:
  void LoadControls() override;
  void StoreControls() override;
  void AfterOpen() override;
  void UpdateActions() override;
};

class TListViewHelperExcelBidFields : public TListViewHelper {
  Q_OBJECT

public:
  using TListViewHelper::TListViewHelper;
  // Lists the fields not deleted, by sort order.
  void Populate(TQVEventExcelBidFields* fields);
  void Populate() override;
  int CompareItems(TListItem* item1, TListItem* item2) override;
  static TQVEventExcelBidField* FieldOfItem(const TListItem* item);

private:
  TQVEventExcelBidFields* FFields = nullptr;
};

class TListItemHelperExcelBidField : public TListItemHelper {
public:
  void Refresh() override;
};

class TFormQVExcelBidFields : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVExcelBidFields(QWidget* owner = nullptr);
  ~TFormQVExcelBidFields() override;

  // Edits a copy of the collection (an empty one when there is none); true on Finish.
  bool Execute(TQVEventExcelBidFields* fields, const std::string& fileName);
  void Load(TQVEventExcelBidFields* fields, const std::string& fileName);
  TQVEventExcelBidFields* Fields() const { return FFields.get(); }
  const std::string& LastFileName() const { return FLastFileName; }

  void ActionNewRowColumnFieldExecute();
  void ActionNewTableFieldExecute();
  void ActionEditFieldExecute();
  void ActionDeleteExecute();
  void ActionDuplicateExecute();
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate() {}
  void ActionHelpExecute();
  void UpdateActions();

  TListView* ListView;
  TToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionNewField;
  TAction* ActionNewTableField;
  TAction* ActionNewRowColumnField;
  TAction* ActionEditField;
  TAction* ActionDelete;
  TAction* ActionDuplicate;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void NewField(int selectionType);
  // Runs the property dialog of the field's selection type on it; the dialog's copy on Finish.
  std::unique_ptr<TFormQVExcelBidFieldBase> RunPropertyDialog(TQVEventExcelBidField& field, bool& finished);
  void AppendAndSelect(TQVEventExcelBidField& field);
  void Renumber();
  void MoveSelected(int delta);
  TQVEventExcelBidField* SelectedField() const;

  std::unique_ptr<TQVEventExcelBidFields> FFields;
  std::unique_ptr<TListViewHelperExcelBidFields> FHelper;
  std::string FLastFileName;
};
