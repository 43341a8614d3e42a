#pragma once
// "Map Excel Cells to Bids": each lot, or each item of an ItemBid lot, mapped to the cell of the
// bid workbook where bidders enter their bid, against a sample workbook shown as in the workbook
// frame; also opens the list of extra fields collected from the workbooks.

#include <string>

#include "client/projects/UnitExcelBidMapper.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class QSplitter;
class TAction;
class TActionList;
class TButton;
class TFrameExcelFile;
class TListView;
class TLookupComboBox;
class TToolBar;

inline constexpr int ExcelBidMapperHelpContext = 4135;

class TFormExcelBidMapper : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormExcelBidMapper(QWidget* owner = nullptr);
  ~TFormExcelBidMapper() override;

  // Loads both texts, fills the list and shows the dialog; true on Finish.
  bool Execute(const std::string& eventXml, const std::string& excelBidCellsXml);
  // Execute without showing the dialog.
  void Load(const std::string& eventXml, const std::string& excelBidCellsXml);
  std::string GetExcelBidCellsXML() const { return FMap.GetExcelBidCellsXML(); }
  std::string GetEventExcelBidFieldsXML() const { return FMap.GetEventExcelBidFieldsXML(); }
  const TExcelBidCellMap& Map() const { return FMap; }
  const std::string& LastFileName() const { return FLastFileName; }

  // Raises the check's message (focusing its editor) unless silent; false when it fails silently.
  bool CheckEntry(bool silent, bool allowEmpty);
  // The editors into the row, and the row's columns refreshed.
  void StoreEntry(int row);
  void ShowRow(int row);
  void ShowCellInGrid(const std::string& sheetName, const std::string& reference);
  bool WorkbookVisible() const;
  // Opens the workbook and shows it below the list; raises what the reader raises.
  void OpenExcelFile(const std::string& fileName);
  // The list's selection moved: the row left is checked and stored, the new one shown.
  void SelectionChanged();
  void EditorEnter();
  void GridDblClick();

  void ActionOpenExcelFileExecute();
  void ActionLinkCellExecute();
  void ActionLinkCellUpdate();
  void ActionLinkVerticallyExecute();
  void ActionLinkHorizontallyExecute();
  void ActionLinkRangeUpdate();
  void ActionRemoveLinkExecute();
  void ActionRemoveLinkUpdate();
  void ActionAdditionalFieldsExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate() {}
  void ActionHelpExecute();

  TListView* ListView;
  TLookupComboBox* ComboBoxWorksheet;
  QLineEdit* EditCell;
  QLabel* LabelName;
  QSplitter* Splitter;
  TFrameExcelFile* FrameExcelFile;
  TToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionOpenExcelFile;
  TAction* ActionLinkCell;
  TAction* ActionLinkHorizontally;
  TAction* ActionLinkVertically;
  TAction* ActionRemoveLink;
  TAction* ActionAdditionalFields;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList();
  void RefreshRow(int row);
  void LinkRange(bool vertically);
  int SelectedRow() const;
  void EnableEditors(bool enabled);

  TExcelBidCellMap FMap;
  std::string FLastFileName;
  // The row whose entry the editors show; -1 when none.
  int FShownRow = -1;
  bool FOpened = false;
  bool FChangingSelection = false;
};

// Opens the mapper on the project; on Finish the project document takes the edited extra
// fields and excelBidCellsXml the edited map. True on Finish.
bool ExecuteExcelBidMapper(TXMLNode& eventNode, std::string& excelBidCellsXml);
