#pragma once
// The spreadsheet import wizard that the supplier, contract and scorecard-rule imports embed:
// page one chooses a delimited text or a workbook and its worksheet and shows the owner's
// options, page two the delimiter, qualifier and first row over the import list view, where the
// user maps columns to fields; owners may insert pages of their own. Finish runs the import.

#include <functional>
#include <string>
#include <vector>

#include "client/shell/ui/UnitImportWizardPages.h"

class QLineEdit;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFrameQVImportFieldList;
class TFrameQVImportListView;
class TFrameQVImportRecord;
class TPageControl;
class TPanel;
class TTabSheet;

inline constexpr int FrameQVImportHelpContext = 4130;

class TFrameQVImport : public TImportWizardFrame {
  Q_OBJECT

public:
  explicit TFrameQVImport(QWidget* parent = nullptr);

  // Empty lines, first qualifier and delimiter, start row 1, Result 0, page one.
  void Reset();
  // The owner's panel fills the options area of page one.
  void SetOptionsPanel(QWidget* panel);
  // A page with a hidden tab at the index (the panel fills it when given); the page shown stays.
  TTabSheet* InsertPage(int pageIndex, QWidget* panel);
  void RemovePage(TTabSheet* page);
  TFrameQVImportFieldList& GetFieldList();
  void SetOnBeginImport(std::function<void(TFrameQVImportListView*)> handler);
  void SetOnImportRecord(std::function<void(TFrameQVImportListView*, TFrameQVImportRecord&, bool&)> handler);
  void SetOnEndImport(std::function<void(TFrameQVImportListView*)> handler);

  // 0 while open, 1 after Finish, 2 after Cancel.
  int Result() const { return FResult; }
  std::vector<std::string> Lines;

  // Handlers.
  // Reads the chosen file into Lines.
  void LoadFile();
  void GoToPage(int index) override;
  // Validates the page shown, then shows the next one or, on the last, imports.
  void ActionNextExecute() override;
  void ActionHelpExecute() override;
  void ButtonCancelClick() override;
  void RefreshRecords();
  void EditStartImportChange();

  std::string Delimiter() const;
  std::string Qualifier() const;

  std::function<void(TFrameQVImport* sender, TFrameQVImportFieldList& fieldList)> OnGetFields;
  std::function<void(TFrameQVImport* sender, bool& proceed)> OnFileLoaded;
  std::function<void(TFrameQVImport* sender, TTabSheet* page, bool& proceed)> OnValidatePage;
  // On Finish, after the last page's checks and before any row is imported; proceed false keeps
  // the wizard on its page.
  std::function<void(TFrameQVImport* sender, bool& proceed)> OnConfirmImport;
  std::function<void(TFrameQVImport* sender)> OnClose;

  TTabSheet* TabSheetGeneral;
  TTabSheet* TabSheetRecords;
  TPanel* PanelOptions;
  TFrameQVImportListView* FrameListView;

private:
  void ValidatePage(TTabSheet* page, bool& proceed);

  int FResult = 0;
  bool FResetting = false;
};
