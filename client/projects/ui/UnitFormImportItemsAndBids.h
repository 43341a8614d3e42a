#pragma once
// "Import Items": a two-page wizard that turns a workbook sheet or a delimited file into the lots
// of a project's first lot group and, through columns assigned to bidders, into their bids. The
// rules live in TImportItemsAndBids; the form binds its controls to it.

#include <string>

#include "client/projects/UnitImportItemsAndBids.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QActionGroup;
class QGroupBox;
class QLineEdit;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TListView;
class TPageControl;
class TPopupMenu;
class TTabSheet;

inline constexpr int ImportItemsAndBidsHelpContext = 4130;

class TFormImportItemsAndBids : public TQuarnelForm, public IImportItemsAndBidsDialog, private IItemImportQuestions {
  Q_OBJECT

public:
  explicit TFormImportItemsAndBids(QWidget* owner = nullptr);
  ~TFormImportItemsAndBids() override;

  // Loads the project (refusing one without lot groups before anything is shown) and shows the
  // file page modally; true on Finish.
  bool Execute(const std::string& eventXml) override;
  std::string GetEventXML() const override { return FImport.GetEventXML(); }
  std::string BuildBidHistory(const TXMLNode& eventNode) const override { return FImport.BuildBidHistory(eventNode); }

  TImportItemsAndBids& Import() { return FImport; }
  void ActionBackExecute();
  void ActionNextExecute();
  void ActionNextUpdate();
  // A click on a preview column's header: the kind menu under it.
  void ListViewPreviewColumnClick(int column);
  // Choosing a kind for the column clicked last.
  void SetColumnTag(int column, int tag);
  void ComboBoxWorksheetNameChange();

  TPageControl* PageControl;
  TTabSheet* TabSheetFile;
  TTabSheet* TabSheetParams;
  QLineEdit* EditFileName;
  TButton* ButtonFileName;
  TListView* ListViewPreview;
  TImportParamsSection Params{};
  QGroupBox* GroupBoxWorksheetName;
  TComboBox* ComboBoxWorksheetName;
  TPopupMenu* PopupMenuListViewParamColumns;
  TActionList* ActionList = nullptr;
  TAction* ActionBack = nullptr;
  TAction* ActionNext = nullptr;
  TAction* ActionHelp = nullptr;
  TButton* ButtonBack = nullptr;
  TButton* ButtonNext = nullptr;
  TButton* ButtonCancel = nullptr;
  TButton* ButtonHelp = nullptr;

private:
  bool ConfirmWarning(const std::string& text) override;
  void BuildHeaderMenu();
  void GoToPage(int index);
  void ParamsChange();
  void LoadSource();
  void SyncPreview();
  void ResetParams();

  TImportItemsAndBids FImport;
  QActionGroup* FMenuGroup;
  int FClickedColumn = -1;
  bool FResetting = false;
};
