#pragma once
// The e-mail composer: the one modal window in which the client writes e-mail. Mode 0 sends
// to the attendees of a project or any prepared list, mode 1 writes an e-mail document that is
// sent later, mode 2 edits an e-mail template of the library. The window binds its controls
// to the composer's model (UnitEmailComposer) and fills the model's dialogs with its own.

#include <functional>
#include <memory>
#include <string>

#include "client/core/UnitEmailEntryPoints.h"
#include "client/documents/UnitEmailComposer.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TAction;
class TActionList;
class TButton;
class TFrameHTMLEditor;
class TListView;
class TMainMenu;
class TMenuItem;
class TPopupMenu;

inline constexpr const char* SCaptionAutoBCC = "Automatically BCC this e-mail to me";
inline constexpr const char* SCaptionReadReceipt = "Request a read receipt for this e-mail";

// The browsers of the body, of the preview and of the library window; tests give headless
// ones. Empty: the WebEngine browser.
void SetSendEmailBrowserFactory(TFrameBrowserFactory factory);

class TFormSendEmail : public TQuarnelForm, private IEmailComposerText {
  Q_OBJECT

public:
  explicit TFormSendEmail(QWidget* owner = nullptr);
  ~TFormSendEmail() override;

  // True when the window was closed with OK; false at once when the sender prompt was cancelled.
  bool Execute(int mode, const TXMLNode& context, int templateTypeID, const TXMLNode& emailXML, int templateID,
               const std::string& fieldXML, const std::string& description);
  // Execute's steps up to showing the window (tests and Execute).
  bool Prepare(int mode, const TXMLNode& context, int templateTypeID, const TXMLNode& emailXML, int templateID,
               const std::string& fieldXML, const std::string& description);
  // Mode 1 for an e-mail document (in/out; a new one when empty). True on OK.
  bool EditEmailDocument(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID,
                         const std::string& fieldXML);
  void AddDataField(const std::string& name, const TXMLNode& node) { FComposer->AddDataField(name, node); }
  TEmailComposer& Composer() { return *FComposer; }

  // Model to controls.
  void RefreshAll();
  void RefreshRecipients();
  void RefreshAttachments();
  void RefreshFieldMenu();
  void RefreshProjectMenus();
  void UpdateControls();
  // Controls to the model's selection.
  void ReadRecipientSelection();

  // Commands.
  void ActionSendExecute();
  void ActionPreviewExecute();
  void ActionSaveExecute();
  void ActionAddRecipientExecute();
  void ActionAddFileExecute();
  void ActionAddLibraryDocumentExecute();
  void ActionRemoveExecute();
  void ActionSendTypeExecute(int type);
  void ActionSelectAllBiddersExecute();
  void ActionCheckSpellingExecute();
  void InsertField(const std::string& name);

  QWidget *PanelTitle, *PanelHeader, *PanelAttachments;
  QLabel *LabelTitle, *LabelDescriptionTitle, *LabelFrom, *LabelSubject;
  QLineEdit* EditSubject;
  TFrameHTMLEditor* WebBrowserBody;
  TListView *ListViewRecipients, *ListViewAttachments;
  QCheckBox *CheckBoxAutoBCC, *CheckBoxReadReceipt;
  TButton *ButtonPreview, *ButtonSend, *ButtonSave, *ButtonCancel, *ButtonClose, *ButtonHelp, *ButtonAddRecipient,
      *ButtonRemove, *ButtonSelectAllBidders;
  QToolButton *ButtonSendType, *ButtonAddAttachment;
  TMainMenu* MainMenu;
  TMenuItem *MenuTemplates, *MenuSelectTemplate, *MenuSaveTemplate, *MenuSaveTemplateAs, *MenuInsertField,
      *MenuGlobalFields, *MenuCheckSpelling;
  TPopupMenu *PopupSendType, *PopupAddAttachment;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::string Subject() override;
  void SetSubject(const std::string& subject) override;
  std::string BodyInnerHTML() override;
  void SetBodyInnerHTML(const std::string& html) override;
  std::string BodyInnerText() override;
  // Runs a command that may change the model, refreshing the controls whatever happens.
  void Run(const std::function<void()>& command);

  std::unique_ptr<TEmailComposer> FComposer;
  bool FRefreshing = false;
  std::string FPendingBody;
};

// The entry points of every module: the composer in send mode for a prepared message (true
// when sent) and in e-mail document mode; installed at start.
bool ShowSendEmailFormWindow(const TXMLNode& contextNode, const TXMLNode& emailNode, int templateType);
bool ExecuteSendEmailWindow(const TSendEmailRequest& request);
bool EditEmailDocumentWindow(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID,
                             const std::string& fieldXML, const TEmailDataFields& dataFields);
// Puts the entry points and the documents prompt in place (start-up).
void InstallSendEmailForm();
