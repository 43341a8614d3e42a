#pragma once
// "Company Management": a company edited under its edit lock, page by page (Information,
// Overview, Profiles, Triggers, Attachments) through the page tree or Next and Back. The dialog
// edits its caller's company and sends nothing for it: the caller saves after OK.

#include <memory>
#include <string>
#include <vector>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/suppliers/UnitCompanyManagement.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QComboBox;
class QLineEdit;
class TAction;
class TActionList;
class TFramePageControlTreeView;
class TFrameQVCompanyAttachments;
class TFrameQVCompanyPropertiesTriggers;
class TFrameQVProfiles;
class TPageControl;
class TQuarnelUserLock;
class TQVDataObjectWebBrowserTransformer;
class TQVSchemaFieldDefinitions;
class TTabSheet;
class TTreeNode;

inline constexpr const char* SCompanyOverviewStyleSheet = "suppliers/qvcompanyoverview.xsl";

// "Company Information": name, type, keywords and whether the company is active.
class TFrameQVCompanyInformation : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyInformation(QWidget* parent = nullptr);
  void SetCompany(TQVCompany& company, bool readOnly);
  void Store();
  void Validate();

  QLineEdit* EditName;
  QComboBox* ComboBoxType;
  QLineEdit* EditKeywords;
  QComboBox* ComboBoxActive;

private:
  TQVCompany* FCompany = nullptr;
};

// The company rendered by "suppliers\qvcompanyoverview.xsl", with print and export.
class TFrameQVCompanyOverview : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyOverview(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameQVCompanyOverview() override;
  // Fetches the overview once and each missing profile type, then renders.
  void SetCompany(TQVCompany& company, TQVSchemaFieldDefinitions* definitions);
  void SetPageActive(bool active);
  std::string ViewHtml() const { return FHtml; }
  TQVCompanyOverview& Overview() { return *FOverview; }

  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionPrint;
  TAction* ActionPrintPreview;
  TAction* ActionExport;
  TAction* ActionExportToWord;
  TAction* ActionExportToExcel;

private:
  void UpdateActions();

  std::unique_ptr<TQVCompanyOverview> FOverview;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  TFrameBrowserFactory FBrowserFactory;
  std::string FHtml;
  bool FActive = true;
};

class TFormQVCompanyManagement : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVCompanyManagement(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVCompanyManagement() override;

  // Locks the company (none for a new one), fills the pages and runs modally; true on OK. A
  // cancelled lock returns false without showing anything.
  bool Execute(TQVCompany& company, TQVSchemaFieldDefinitions* definitions);
  TQVCompany& GetCompany() const { return *FCompany; }
  bool ReadOnly() const { return FReadOnly; }

  // Execute's steps before the dialog shows; false when the lock was cancelled.
  bool Prepare(TQVCompany& company, TQVSchemaFieldDefinitions* definitions);
  void GoToPage(int index);
  void ActionFinishExecute();
  // The page of a kind, or -1 when it was removed.
  int PageIndexOf(TCompanyPage page) const;
  TCompanyPage PageAt(int index) const { return FPages[index]; }
  int PageCount() const;
  int ActivePageIndex() const;

  TPageControl* PageControl;
  TFramePageControlTreeView* FrameTreeView;
  TFrameQVCompanyInformation* FrameInformation;
  TFrameQVCompanyOverview* FrameOverview;
  TFrameQVProfiles* FrameProfiles;
  TFrameQVCompanyPropertiesTriggers* FrameTriggers;
  TFrameQVCompanyAttachments* FrameAttachments;
  TActionList* ActionList;
  TAction* ActionNext;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionCancel;
  TAction* ActionHelp;

private:
  void FillPage(int index);
  void StorePage(int index);
  void ValidatePage(int index);
  void TellActive();
  void SetCaptionFromCompany();
  void PageChanging(bool& allowChange);

  TQVCompany* FCompany = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TQuarnelUserLock> FLock;
  std::vector<TTabSheet*> FSheets;
  std::vector<TCompanyPage> FPages;
  TTreeNode* FTreeTarget = nullptr;
  bool FReadOnly = false;
};
