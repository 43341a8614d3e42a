#pragma once
// The "Attachments" tab of a contract: its files (library documents with revisions) and links in
// a list beside the page of the selected ones ("contracts\qvcontractattachments.xsl"), with new
// files and links, properties, removal and e-mail. Everything changes the contract in memory;
// the dialog's caller uploads the new files (UploadPendingFiles) and sends the contract.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractAttachments.h"
#include "client/contracts/ui/IContractPropertiesTab.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TAction;
class TFrameQVContractPropertiesLocked;
class TActionList;
class TFunctionWebBrowserActionList;
class TQVDataObjectWebBrowserTransformer;
class TWebBrowserLinkExecutor;

inline constexpr int ContractAttachmentsHelpContext = 3024;
inline constexpr int ContractAreaAttachments = 5;
inline constexpr int ContractAreaRemoveAttachments = 6;

class TFrameQVContractPropertiesAttachments : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesAttachments(QWidget* parent = nullptr);
  ~TFrameQVContractPropertiesAttachments() override;

  // The tab protocol.
  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void LoadContract(TQVContract& contract, bool isActivePage, bool locked);
  void SaveToContract() override {}
  bool ValidateTab(bool) override { return true; }
  QWidget* TabWidget() override { return this; }
  // The files of new revisions, uploaded (the caller, after OK).
  void UploadPendingFiles() override;
  // Also used by the module frame for links of its contract view.
  static bool CanViewAttachments(TQVContract& contract, bool raiseErrors);
  static void OpenAttachment(TQVContract& contract, TQVContractDocument& attachment, bool viewOnly);
  static TQVContractDocument& AddFileAttachment(TQVContract& contract, const std::string& path);

  void FillList();
  void Render();
  void UpdateActions();
  std::vector<TQVContractDocument*> Selected() const;
  void Select(TQVContractDocument* attachment);
  const std::string& PageHtml() const { return FHtml; }

  void ActionUploadFileExecute();
  void ActionExternalURLExecute();
  void ActionEditExecute();
  void ActionRenameExecute();
  void ActionRemoveExecute();
  void ActionEmailExecute();
  void ActionWebBrowserGetDocumentExecute();
  void ListViewEdited(QTreeWidgetItem* item);

  // Rights; by default the signed-in user's.
  std::function<TContractAccess()> Access = [] { return TContractAccess::Current(); };
  TFrameBrowserFactory BrowserFactory;

  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  TFrameQVContractPropertiesLocked* FrameLocked;
  QTreeWidget* ListView;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionUploadFile;
  TAction* ActionExternalURL;
  TAction* ActionEdit;
  TAction* ActionRename;
  TAction* ActionRemove;
  TAction* ActionEmail;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionHelp;
  TAction* ActionWebBrowserGetDocument;

private:
  TQVContractDocument* AttachmentOf(QTreeWidgetItem* item) const;
  void RefreshItem(QTreeWidgetItem* item);
  void EnsureBrowser();

  TQVContract* FContract = nullptr;
  std::vector<std::pair<QTreeWidgetItem*, TQVContractDocument*>> FItems;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FLinkActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  std::string FHtml;
  bool FActive = false;
  bool FFilling = false;
  bool FDestroying = false;
};
