#pragma once
// The older import wizard that the question import and the item and item-group imports embed:
// a delimited text or a worksheet becomes an XML fragment, one row element per line and one
// attribute per mapped column; invalid rows are flagged for the owner, who reads the XML.

#include <functional>
#include <string>

#include "client/shell/UnitFrameImportData.h"
#include "client/shell/ui/UnitImportWizardPages.h"

class QActionGroup;
class QLineEdit;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TListView;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TTabSheet;
struct TVirtualListRow;

inline constexpr int FrameImportHelpContext = 4130;

class TFrameImport : public TImportWizardFrame {
  Q_OBJECT

public:
  explicit TFrameImport(QWidget* parent = nullptr);
  ~TFrameImport() override;

  // Keeps the row element name and the result template, empties the lines, resets the
  // parameters and shows page one.
  void Initialize(const std::string& resultXml, const std::string& rowElementName);
  TFrameImportField* AddField(const std::string& caption, const std::string& attributeName, int maxLength,
                              bool required, bool numeric, const std::string& defaultValue);
  void ClearFields();
  // Owners call it after changing the fields.
  void ResetColumnMapping();
  // The result built at Finish.
  std::string GetResultXml() const { return FModel.GetResultXml(); }

  TFrameImportModel& Model() { return FModel; }

  // Handlers.
  // Reads the chosen file and previews it; the columns keep their fields by position.
  void LoadFile();
  void RefreshPreview();
  void ListViewPreviewColumnClick(int column);
  void ActionNextExecute() override;
  void ActionHelpExecute() override;
  void ButtonCancelClick() override;
  void GoToPage(int index) override;
  void PageChanged();
  int ClickedColumn() const { return FClickedColumn; }

  std::function<void(TFrameImport* sender)> OnFinish;
  std::function<void(TFrameImport* sender)> OnCancel;
  std::function<void(TFrameImport* sender)> OnPageChange;

  TTabSheet* TabSheetFile;
  TTabSheet* TabSheetParams;
  TPanel* PanelLotStructure;
  TPanel* PanelLotType;
  TListView* ListViewPreview;
  TPopupMenu* PopupMenuColumns;

private:
  void RebuildColumnMenu();
  void SyncPreview();
  void ReadParams();

  TFrameImportModel FModel;
  QActionGroup* FMenuGroup;
  int FClickedColumn = -1;
  bool FResetting = false;
};
