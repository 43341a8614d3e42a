/*
 * Builds the e-mail window and ties its controls to a TEmailComposer, which holds the recipients,
 * attachments, mode and captions. User actions reach the composer mostly through Run, which
 * rebuilds the lists and menus from it afterwards, so the controls are a copy of the composer's
 * state. List rows stand in the same order as the composer's vectors, and code uses a row number
 * directly as an index. The list selection lives in the controls and must be read back before a
 * command that depends on it. FRefreshing marks changes made by code so that the list events
 * ignore them. The entry points at the end create a window per call and run it modally.
 */
#include "client/documents/ui/UnitFormSendEmail.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/documents/ui/UnitFormEmailGlobalFieldRequiredWizard.h"
#include "client/documents/ui/UnitFormEmailGlobalFields.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/documents/ui/UnitFormSendEmailPreview.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextSendEmail = 3200;
// The recipient columns' least widths; longer entries widen them.
constexpr int RecipientAddressWidth = 200;
constexpr int RecipientNameWidth = 200;
// The body editor takes this factory when a window is constructed, while the preview reads it each
// time it opens. Set it before creating the first window.
TFrameBrowserFactory GBrowserFactory;

QLabel* NamedLabel(QWidget* parent, const char* name, const std::string& text = {}) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

void SetSendEmailBrowserFactory(TFrameBrowserFactory factory) {
  GBrowserFactory = std::move(factory);
  // The lambda reads GBrowserFactory when it is called, not when it is installed. An empty factory
  // is handed on as an empty library factory, because a wrapping lambda would count as set and
  // then have nothing to call.
  SetLibraryBrowserFactory(GBrowserFactory ? TLibraryBrowserFactory([](QWidget* parent) { return GBrowserFactory(parent); })
                                           : TLibraryBrowserFactory());
}

TFormSendEmail::TFormSendEmail(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSendEmail");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(820, 720);
  // The form passes itself as the composer's text interface, and its subject and body methods use
  // EditSubject and WebBrowserBody, which are created further down. No composer command may run
  // before those controls exist.
  FComposer = std::make_unique<TEmailComposer>(GlobalSession(), static_cast<IEmailComposerText&>(*this));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 6);

  MainMenu = new TMainMenu(this, "MainMenu");
  layout->setMenuBar(MainMenu);
  MenuTemplates = new TMenuItem(this, "MenuTemplates", "&Templates");
  MenuSelectTemplate = MenuTemplates->AddNew("MenuSelectTemplate", "&Select Template...");
  MenuSelectTemplate->OnClick = [this](TMenuItem*) { Run([this] { FComposer->SelectTemplate(); }); };
  MenuSaveTemplate = MenuTemplates->AddNew("MenuSaveTemplate", "Save &Template");
  MenuSaveTemplate->OnClick = [this](TMenuItem*) { Run([this] { FComposer->SaveTemplate(); }); };
  MenuSaveTemplateAs = MenuTemplates->AddNew("MenuSaveTemplateAs", "Save Template &As...");
  MenuSaveTemplateAs->OnClick = [this](TMenuItem*) { Run([this] { FComposer->SaveTemplateAs(); }); };
  MenuTemplates->AddSeparator();
  // This item has no click handler of its own: RefreshFieldMenu fills it with entries. The same
  // item is also inserted into the pop-up menus of the body and the subject box, so one refresh
  // serves all three places.
  MenuInsertField = MenuTemplates->AddNew("MenuInsertField", "&Insert Field");
  MenuGlobalFields = MenuTemplates->AddNew("MenuGlobalFields", "&Global Fields...");
  MenuGlobalFields->OnClick = [this](TMenuItem*) { Run([this] { FComposer->GlobalFieldsCommand(); }); };
  MenuTemplates->AddSeparator();
  MenuCheckSpelling = MenuTemplates->AddNew("MenuCheckSpelling", "Check &Spelling");
  MenuCheckSpelling->OnClick = [this](TMenuItem*) { ActionCheckSpellingExecute(); };
  MainMenu->Add(MenuTemplates);

  PanelTitle = new QWidget(this);
  PanelTitle->setObjectName("PanelTitle");
  auto* titleLayout = new QVBoxLayout(PanelTitle);
  titleLayout->setContentsMargins(4, 6, 4, 6);
  LabelTitle = NamedLabel(PanelTitle, "LabelTitle");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 2);
  LabelTitle->setFont(bold);
  LabelDescriptionTitle = NamedLabel(PanelTitle, "LabelDescriptionTitle");
  LabelDescriptionTitle->setWordWrap(true);
  titleLayout->addWidget(LabelTitle);
  titleLayout->addWidget(LabelDescriptionTitle);
  layout->addWidget(PanelTitle);

  // Mode 0: sender, the two check boxes and the recipients.
  PanelHeader = new QWidget(this);
  PanelHeader->setObjectName("PanelHeader");
  auto* header = new QVBoxLayout(PanelHeader);
  header->setContentsMargins(0, 0, 0, 0);
  auto* fromRow = new QHBoxLayout();
  fromRow->addWidget(NamedLabel(PanelHeader, "LabelFromCaption", "From:"));
  LabelFrom = NamedLabel(PanelHeader, "LabelFrom");
  fromRow->addWidget(LabelFrom, 1);
  header->addLayout(fromRow);
  auto* checks = new QHBoxLayout();
  CheckBoxAutoBCC = new QCheckBox(SCaptionAutoBCC, PanelHeader);
  CheckBoxAutoBCC->setObjectName("CheckBoxAutoBCC");
  CheckBoxReadReceipt = new QCheckBox(SCaptionReadReceipt, PanelHeader);
  CheckBoxReadReceipt->setObjectName("CheckBoxReadReceipt");
  checks->addWidget(CheckBoxAutoBCC);
  checks->addWidget(CheckBoxReadReceipt);
  checks->addStretch();
  header->addLayout(checks);
  auto* recipientsRow = new QHBoxLayout();
  ListViewRecipients = new TListView(PanelHeader, "ListViewRecipients");
  ListViewRecipients->SetReadOnly(true);
  ListViewRecipients->SetMultiSelect(true);
  ListViewRecipients->SetCheckboxes(true);
  ListViewRecipients->AddColumn("Type", 60);
  ListViewRecipients->AddColumn("E-mail Address", RecipientAddressWidth);
  ListViewRecipients->AddColumn("Name", RecipientNameWidth);
  ListViewRecipients->AddColumn("Attendee Access", 160);
  ListViewRecipients->setMinimumHeight(130);
  ListViewRecipients->installEventFilter(this);
  ListViewRecipients->OnItemChecked = [this](TListView*, TListItem* item) {
    // Check marks set by RefreshRecipients, or by the correction below, must not count as clicks,
    // or they would toggle the model again.
    if (FRefreshing || !item) return;
    // The click changes the row only; the list is not sorted again (and the item stays).
    const int row = item->Index();
    // The row number is used as an index into Recipients, so a row without a matching entry is
    // dropped here.
    if (row < 0 || row >= static_cast<int>(FComposer->Recipients.size())) return;
    FComposer->ToggleChecked(row);
    const TEmailRecipient& recipient = FComposer->Recipients[row];
    FRefreshing = true;
    item->SetCaption(TEmailComposer::SendTypeCaption(recipient.SendType));
    // The composer decides the final state, so the row takes its caption and check mark from the
    // recipient after the toggle. The mark is written only where it differs from what the click
    // left.
    if (item->Checked() != recipient.Checked) item->SetChecked(recipient.Checked);
    FRefreshing = false;
  };
  ListViewRecipients->OnColumnClick = [this](TListView*, int column) {
    // The refresh at the end of Run clears the rows and selects them again from
    // Recipients[i].Selected. Without this copy the user's current selection would be replaced by
    // an older one.
    ReadRecipientSelection();
    Run([this, column] { FComposer->ClickColumn(column); });
  };
  ListViewRecipients->OnDblClick = [this](TListView*) {
    // The command works on the Selected flags in the model, so the rows' selection has to be
    // copied there first.
    ReadRecipientSelection();
    Run([this] { FComposer->CycleSelectedSendType(); });
  };
  ListViewRecipients->OnSelectItem = [this](TListView*, TListItem*, bool) {
    // Rebuilding the list changes the selection many times. Those events are skipped, and
    // RefreshAll and Run call UpdateControls once when the rows are complete.
    if (!FRefreshing) UpdateControls();
  };
  recipientsRow->addWidget(ListViewRecipients, 1);
  auto* recipientButtons = new QVBoxLayout();
  ButtonSendType = new QToolButton(PanelHeader);
  ButtonSendType->setObjectName("ButtonSendType");
  ButtonSendType->setText("Send T&ype");
  ButtonSendType->setPopupMode(QToolButton::InstantPopup);
  ButtonSendType->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PopupSendType = new TPopupMenu(this, "PopupSendType");
  const char* typeCaptions[] = {"To:", "CC:", "BCC:", "(do not send)"};
  // The position in typeCaptions is the send type handed to the composer: "BCC:" stands at
  // position 2 and calls ActionSendTypeExecute(2), the same number the B key gives in eventFilter.
  // The order here and the numbers there have to change together.
  for (int type = 0; type < 4; ++type) {
    auto* item = new TMenuItem(this, "MenuSendType" + std::to_string(type), typeCaptions[type]);
    item->OnClick = [this, type](TMenuItem*) { ActionSendTypeExecute(type); };
    PopupSendType->Add(item);
  }
  ButtonSendType->setMenu(PopupSendType);
  ButtonAddRecipient = new TButton(PanelHeader, "ButtonAddRecipient", "A&dd Recipient...");
  ButtonAddRecipient->OnClick = [this](TButton*) { ActionAddRecipientExecute(); };
  ButtonSelectAllBidders = new TButton(PanelHeader, "ButtonSelectAllBidders", "Select All &Bidders");
  ButtonSelectAllBidders->OnClick = [this](TButton*) { ActionSelectAllBiddersExecute(); };
  recipientButtons->addWidget(ButtonSendType);
  recipientButtons->addWidget(ButtonAddRecipient);
  recipientButtons->addWidget(ButtonSelectAllBidders);
  recipientButtons->addStretch();
  recipientsRow->addLayout(recipientButtons);
  header->addLayout(recipientsRow, 1);

  // Subject and body, in every mode.
  auto* editorPanel = new QWidget(this);
  auto* editorLayout = new QVBoxLayout(editorPanel);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  auto* subjectRow = new QHBoxLayout();
  LabelSubject = NamedLabel(editorPanel, "LabelSubject", "S&ubject:");
  EditSubject = new QLineEdit(editorPanel);
  EditSubject->setObjectName("EditSubject");
  LabelSubject->setBuddy(EditSubject);
  subjectRow->addWidget(LabelSubject);
  subjectRow->addWidget(EditSubject, 1);
  editorLayout->addLayout(subjectRow);
  WebBrowserBody = CreateFrame<TFrameHTMLEditor>(editorPanel, GBrowserFactory);
  WebBrowserBody->setObjectName("WebBrowserBody");
  WebBrowserBody->setMinimumHeight(220);
  editorLayout->addWidget(WebBrowserBody, 1);
  WebBrowserBody->SetReadOnly(false);
  // A starting value: RefreshAll sets both neighbours of the body again once the mode is known.
  WebBrowserBody->PreviousControl = EditSubject;

  // Mode 0: the attachments.
  PanelAttachments = new QWidget(this);
  PanelAttachments->setObjectName("PanelAttachments");
  auto* attachmentsLayout = new QHBoxLayout(PanelAttachments);
  attachmentsLayout->setContentsMargins(0, 0, 0, 0);
  ListViewAttachments = new TListView(PanelAttachments, "ListViewAttachments");
  ListViewAttachments->SetReadOnly(true);
  ListViewAttachments->AddColumn("Attachments", 400);
  ListViewAttachments->setMinimumHeight(70);
  ListViewAttachments->OnSelectItem = [this](TListView*, TListItem*, bool) {
    if (!FRefreshing) UpdateControls();
  };
  attachmentsLayout->addWidget(ListViewAttachments, 1);
  auto* attachmentButtons = new QVBoxLayout();
  ButtonAddAttachment = new QToolButton(PanelAttachments);
  ButtonAddAttachment->setObjectName("ButtonAddAttachment");
  ButtonAddAttachment->setText("Add &Attachment");
  // With this mode the button face and its arrow act separately. A click on the face goes straight
  // to the file dialog, and the arrow opens PopupAddAttachment with the project, file and library
  // entries.
  ButtonAddAttachment->setPopupMode(QToolButton::MenuButtonPopup);
  ButtonAddAttachment->setToolButtonStyle(Qt::ToolButtonTextOnly);
  PopupAddAttachment = new TPopupMenu(this, "PopupAddAttachment");
  ButtonAddAttachment->setMenu(PopupAddAttachment);
  connect(ButtonAddAttachment, &QToolButton::clicked, this, [this] { ActionAddFileExecute(); });
  ButtonRemove = new TButton(PanelAttachments, "ButtonRemove", "&Remove");
  ButtonRemove->OnClick = [this](TButton*) { ActionRemoveExecute(); };
  attachmentButtons->addWidget(ButtonAddAttachment);
  attachmentButtons->addWidget(ButtonRemove);
  attachmentButtons->addStretch();
  attachmentsLayout->addLayout(attachmentButtons);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("SplitterAttachments");
  splitter->addWidget(PanelHeader);
  splitter->addWidget(editorPanel);
  splitter->addWidget(PanelAttachments);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 5);
  splitter->setStretchFactor(2, 1);
  layout->addWidget(splitter, 1);

  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  ButtonPreview = new TButton(this, "ButtonPreview", "Pre&view...");
  ButtonPreview->OnClick = [this](TButton*) { ActionPreviewExecute(); };
  ButtonSend = new TButton(this, "ButtonSend", "&Send");
  ButtonSend->OnClick = [this](TButton*) { ActionSendExecute(); };
  ButtonSave = new TButton(this, "ButtonSave", "&Save");
  ButtonSave->OnClick = [this](TButton*) { ActionSaveExecute(); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  // Cancel and Close both end with mrCancel, so Execute and EditEmailDocument return false for
  // either. RefreshAll shows exactly one of them: Cancel in mode 1 and Close in the other modes.
  ButtonCancel->SetModalResult(mrCancel);
  ButtonClose = new TButton(this, "ButtonClose", "&Close");
  ButtonClose->SetModalResult(mrCancel);
  ButtonHelp = new TButton(this, "ButtonHelp", "&Help");
  ButtonHelp->OnClick = [](TButton*) { ShowHelpTopic(HelpContextSendEmail); };
  for (TButton* b : {ButtonPreview, ButtonSend, ButtonSave, ButtonCancel, ButtonClose, ButtonHelp}) bottom->addWidget(b);
  layout->addLayout(bottom);

  connect(EditSubject, &QLineEdit::selectionChanged, this, [this] { UpdateControls(); });
  // Insert Field on the edit pop-up menus of the body and of the subject box.
  if (QMenu* bodyMenu = WebBrowserBody->PopupMenu) {
    // In an empty menu value(0) gives a null action, and Qt then appends instead of inserting. The
    // field item therefore comes before its separator in both cases.
    QAction* first = bodyMenu->actions().value(0);
    bodyMenu->insertAction(first, MenuInsertField);
    bodyMenu->insertSeparator(first);
  }
  EditSubject->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EditSubject, &QLineEdit::customContextMenuRequested, this, [this](const QPoint& point) {
    // The caller owns the menu that createStandardContextMenu returns, so it is deleted when this
    // handler ends; exec blocks until the menu closes. Inserting an action does not transfer
    // ownership, so the shared MenuInsertField outlives each of these menus.
    std::unique_ptr<QMenu> menu(EditSubject->createStandardContextMenu());
    QAction* first = menu->actions().value(0);
    menu->insertAction(first, MenuInsertField);
    menu->insertSeparator(first);
    menu->exec(EditSubject->mapToGlobal(point));
  });

  // The model's dialogs are this program's windows.
  TEmailComposerDialogs& dialogs = FComposer->Dialogs;
  dialogs.RequiredFieldWizard = [this](const std::string& fieldsXml, std::string& resultXml) {
    auto wizard = CreateForm<TFormEmailGlobalFieldRequiredWizard>(this);
    // A cancelled wizard returns false and leaves resultXml untouched, so the caller must test the
    // result before using the text.
    if (!wizard->Execute(fieldsXml)) return false;
    resultXml = wizard->GetResultXML();
    return true;
  };
  dialogs.GlobalFields = [this] { return CreateForm<TFormEmailGlobalFields>(this)->Execute(); };
  dialogs.LibraryDocument = [this](int mode, bool saveMode) {
    auto library = CreateForm<TFormLibraryDocuments>(this);
    // An empty string tells the composer that no document was chosen.
    if (!library->Execute(mode, saveMode)) return std::string();
    return library->GetSelectedDocumentXML();
  };
  dialogs.Preview = [this](const std::string& batchXml) {
    CreateForm<TFormSendEmailPreview>(this, GBrowserFactory)->Execute(batchXml);
  };
}

TFormSendEmail::~TFormSendEmail() {
  // The composer refers back to this form, so it is destroyed while the form and its controls are
  // still whole. The child widgets go later, in the QWidget base destructor.
  FComposer.reset();
}

// ---- Subject and body ----------------------------------------------------------------------------------

std::string TFormSendEmail::Subject() { return EditSubject->text().toStdString(); }

void TFormSendEmail::SetSubject(const std::string& subject) { EditSubject->setText(QString::fromStdString(subject)); }

std::string TFormSendEmail::BodyInnerHTML() { return WebBrowserBody->Editor().GetBodyInnerHTML(); }

// Wraps the fragment into a full document and waits until it has loaded before switching editing
// on, so that the setting applies to the new document and a following BodyInnerHTML reads the new
// text.
void TFormSendEmail::SetBodyInnerHTML(const std::string& html) {
  WebBrowserBody->SetHTML(TFrameHTMLEditor::WrapHTML(html));
  WebBrowserBody->Editor().WaitForDocument();
  WebBrowserBody->SetReadOnly(false);
}

std::string TFormSendEmail::BodyInnerText() {
  IWebBrowser* browser = WebBrowserBody->Browser();
  // Without a browser the result is the same empty string as for a body that holds only white
  // space.
  return browser ? Trim(browser->GetBodyText()) : std::string();
}

// ---- Opening -------------------------------------------------------------------------------------------

bool TFormSendEmail::Prepare(int mode, const TXMLNode& context, int templateTypeID, const TXMLNode& emailXML,
                             int templateID, const std::string& fieldXML, const std::string& description) {
  // The controls are refreshed even when the composer reports failure, so they match whatever
  // state it was left in. The returned flag alone tells Execute not to show the window.
  const bool ok = FComposer->Prepare(mode, context, templateTypeID, emailXML, templateID, fieldXML, description);
  RefreshAll();
  return ok;
}

// Returns true only if the window was shown and closed with mrOk, which is set by
// ActionSaveExecute, or by ActionSendExecute once SendCommand returns true. A failed preparation
// and a cancelled window both give false.
bool TFormSendEmail::Execute(int mode, const TXMLNode& context, int templateTypeID, const TXMLNode& emailXML,
                             int templateID, const std::string& fieldXML, const std::string& description) {
  if (!Prepare(mode, context, templateTypeID, emailXML, templateID, fieldXML, description)) return false;
  return ShowModal() == mrOk;
}

// Works like Execute, but loads from an existing document and writes back to it.
// StoreEmailDocument runs only after mrOk, so leaving with Cancel skips the write-back.
bool TFormSendEmail::EditEmailDocument(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID,
                                       const std::string& fieldXML) {
  if (!FComposer->PrepareEmailDocument(context, emailDocument, templateTypeID, fieldXML)) return false;
  RefreshAll();
  if (ShowModal() != mrOk) return false;
  FComposer->StoreEmailDocument(emailDocument);
  return true;
}

// ---- Model to controls ---------------------------------------------------------------------------------

void TFormSendEmail::RefreshAll() {
  const int mode = FComposer->Mode();
  SetCaption(FComposer->FormCaption());
  LabelTitle->setText(QString::fromStdString(FComposer->Title()));
  LabelDescriptionTitle->setText(QString::fromStdString(FComposer->Description()));
  LabelFrom->setText(QString::fromStdString(FComposer->FromCaption()));
  // Mode 0 shows recipients, attachments, Preview, Send and Close. Mode 1 hides those and shows
  // Save and Cancel. With another value Close is the only one of these buttons left, apart from
  // Help, which stays visible throughout.
  PanelHeader->setVisible(mode == 0);
  PanelAttachments->setVisible(mode == 0);
  for (QWidget* w : std::initializer_list<QWidget*>{ButtonPreview, ButtonSend}) w->setVisible(mode == 0);
  ButtonSave->setVisible(mode == 1);
  ButtonCancel->setVisible(mode == 1);
  ButtonClose->setVisible(mode != 1);
  // The check box and the attachment list are hidden outside mode 0, so the controls reached when
  // leaving the body forwards or backwards have to follow the mode.
  WebBrowserBody->NextControl = mode == 0 ? static_cast<QWidget*>(CheckBoxAutoBCC) : ButtonSave;
  WebBrowserBody->PreviousControl = mode == 0 ? static_cast<QWidget*>(ListViewAttachments) : EditSubject;
  RefreshRecipients();
  RefreshAttachments();
  RefreshProjectMenus();
  RefreshFieldMenu();
  // This comes last because it reads the selection from the lists that were just rebuilt.
  UpdateControls();
}

// Rebuilds the rows in the order of Recipients, so that row i shows Recipients[i];
// ReadRecipientSelection and the check handler rely on that. Check marks and selection come from
// the model, so whatever was not read back before is lost.
void TFormSendEmail::RefreshRecipients() {
  FRefreshing = true;
  ListViewRecipients->ClearItems();
  for (const TEmailRecipient& row : FComposer->Recipients) {
    TListItem* item = ListViewRecipients->AddItem(TEmailComposer::SendTypeCaption(row.SendType));
    item->AddSubItem(row.Address);
    item->AddSubItem(row.Name);
    item->AddSubItem(row.Access);
    item->SetChecked(row.Checked);
    item->SetSelected(row.Selected);
  }
  // Addresses and names show whole: their columns grow to the longest entry.
  const QFontMetrics metrics = ListViewRecipients->fontMetrics();
  // Column 0 holds the send type, 1 the address and 2 the name. With an average character width of
  // 7 pixels, a 250 pixel address asks for 264, while a 150 pixel one asks for 164 and the column
  // stays at 200.
  for (int column : {1, 2}) {
    int width = column == 1 ? RecipientAddressWidth : RecipientNameWidth;
    for (const TEmailRecipient& row : FComposer->Recipients)
      width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(column == 1 ? row.Address : row.Name)) +
                                  2 * metrics.averageCharWidth());
    ListViewRecipients->SetColumnWidth(column, width);
  }
  FRefreshing = false;
}

// Copies the row selection into the model. It must run before the composer reorders or changes
// Recipients, because rows and entries are matched by position; an entry without a row counts as
// not selected.
void TFormSendEmail::ReadRecipientSelection() {
  for (size_t i = 0; i < FComposer->Recipients.size(); ++i) {
    TListItem* item = ListViewRecipients->Items(static_cast<int>(i));
    FComposer->Recipients[i].Selected = item && item->Selected();
  }
}

// Rows follow the order of Attachments, so a row number can be given to RemoveAttachment. Unlike
// the recipients, the selected attachment is not stored in the model and is not selected again
// after a rebuild.
void TFormSendEmail::RefreshAttachments() {
  FRefreshing = true;
  ListViewAttachments->ClearItems();
  for (const TEmailAttachment& attachment : FComposer->Attachments) ListViewAttachments->AddItem(attachment.Caption);
  FRefreshing = false;
}

void TFormSendEmail::RefreshProjectMenus() {
  PopupAddAttachment->clear();
  // Both project groups are built alike; the documents flag decides which composer method receives
  // the tag on a click. An entry that is not enabled is still listed, but greyed out.
  const auto addGroup = [this](const std::vector<TProjectFileEntry>& entries, bool documents) {
    for (const TProjectFileEntry& entry : entries) {
      auto* item = new TMenuItem(PopupAddAttachment, {}, entry.Caption);
      item->SetTag(entry.Tag);
      item->SetEnabled(entry.Enabled);
      // The tag is copied into the handler, because entry refers to the composer's list and is
      // valid only during this loop.
      const int tag = entry.Tag;
      item->OnClick = [this, tag, documents](TMenuItem*) {
        Run([this, tag, documents] {
          if (documents) FComposer->AddProjectDocument(tag);
          else FComposer->AddProjectAttachment(tag);
        });
      };
      PopupAddAttachment->Add(item);
    }
  };
  // The two project groups need a context. Without one the menu holds just the file and library
  // entries, with no separators above them.
  if (FComposer->Context()) {
    addGroup(FComposer->ProjectDocumentEntries, true);
    PopupAddAttachment->AddSeparator();
    addGroup(FComposer->ProjectAttachmentEntries, false);
    PopupAddAttachment->AddSeparator();
  }
  auto* fromFile = new TMenuItem(PopupAddAttachment, "MenuFromFile", "From &File...");
  fromFile->OnClick = [this](TMenuItem*) { ActionAddFileExecute(); };
  PopupAddAttachment->Add(fromFile);
  auto* fromLibrary = new TMenuItem(PopupAddAttachment, "MenuFromDocumentLibrary", "From Document &Library...");
  fromLibrary->OnClick = [this](TMenuItem*) { ActionAddLibraryDocumentExecute(); };
  PopupAddAttachment->Add(fromLibrary);
}

void TFormSendEmail::RefreshFieldMenu() {
  MenuInsertField->Clear();
  const auto entries = FComposer->FieldMenu();
  if (entries.empty()) {
    // A disabled entry explains why there is nothing to insert, where the submenu would otherwise
    // open empty.
    TMenuItem* none = MenuInsertField->AddNew("MenuNoTemplateFields", TranslatedText(SCaptionNoTemplateFields));
    none->SetEnabled(false);
    return;
  }
  std::string group;
  bool first = true;
  for (const auto& [entryGroup, name] : entries) {
    // A separator is placed where the group name changes, ignoring case, and none before the first
    // entry. Groups "Job", "job", "Bid" give one separator, before "Bid". Entries of one group
    // must arrive next to each other, or the group is split.
    if (!first && !SameText(entryGroup, group)) MenuInsertField->AddSeparator();
    first = false;
    group = entryGroup;
    TMenuItem* item = MenuInsertField->AddNew({}, name);
    // The name is copied, because entries is a local list that is gone by the time the item is
    // clicked.
    const std::string field = name;
    item->OnClick = [this, field](TMenuItem*) { InsertField(field); };
  }
}

// Sets what depends on the current selection and on the composer's state. ItemIndex is negative
// while no attachment is selected, which disables Remove; selecting all bidders needs a context.
void TFormSendEmail::UpdateControls() {
  const bool selected = ListViewRecipients->SelectedCount() > 0;
  ButtonSendType->setEnabled(selected);
  ButtonSelectAllBidders->setEnabled(static_cast<bool>(FComposer->Context()));
  ButtonRemove->setEnabled(ListViewAttachments->ItemIndex() >= 0);
  MenuSaveTemplate->SetEnabled(FComposer->SaveTemplateEnabled());
  SetCaption(FComposer->FormCaption());
}

// Runs a composer command and then brings the controls up to date. The refresh sits in a
// destructor so that it also happens when the command throws; the exception then travels on to the
// caller. A command that uses the recipient selection needs ReadRecipientSelection before this
// call.
void TFormSendEmail::Run(const std::function<void()>& command) {
  struct TRefresh {
    TFormSendEmail* Form;
    ~TRefresh() {
      Form->RefreshRecipients();
      Form->RefreshAttachments();
      Form->RefreshProjectMenus();
      Form->RefreshFieldMenu();
      Form->UpdateControls();
    }
  } refresh{this};
  command();
}

// ---- Commands ------------------------------------------------------------------------------------------

void TFormSendEmail::ActionSendExecute() {
  // The two check boxes have no handlers of their own, so the composer learns their state only
  // here and in ActionPreviewExecute, just before the command that uses it.
  FComposer->AutoBCC = CheckBoxAutoBCC->isChecked();
  FComposer->ReadReceipt = CheckBoxReadReceipt->isChecked();
  bool close = false;
  Run([this, &close] { close = FComposer->SendCommand(); });
  // The window closes only if SendCommand returned true. On false, or when the command throws, it
  // stays open with the refreshed lists.
  if (close) SetModalResult(mrOk);
}

void TFormSendEmail::ActionPreviewExecute() {
  FComposer->AutoBCC = CheckBoxAutoBCC->isChecked();
  FComposer->ReadReceipt = CheckBoxReadReceipt->isChecked();
  Run([this] { FComposer->PreviewCommand(); });
}

void TFormSendEmail::ActionSaveExecute() {
  // An exception from CheckSave skips the next line and leaves the window open. Otherwise the
  // window closes with mrOk, on which EditEmailDocument stores the message.
  FComposer->CheckSave();
  SetModalResult(mrOk);
}

void TFormSendEmail::ActionAddRecipientExecute() {
  Run([this] { FComposer->AddRecipient(TXMLNode(), true); });
  // The focus goes to the list so that the T, C, B and Delete keys handled in eventFilter work at
  // once.
  ListViewRecipients->setFocus();
}

void TFormSendEmail::ActionAddFileExecute() {
  TFileDialogRequest request;
  request.Title = "Add Attachment";
  request.Filter = "All files (*.*)|*.*";
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  std::vector<std::string> files = request.Files;
  // The dialog's single FileName counts only if its Files list is empty, so a file named in both
  // is not added twice.
  if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
  // Chosen by the user: the message may carry them and the preview may open them.
  for (const std::string& file : files) {
    RecordChosenFile(file);
    RegisterClientWrittenFile(file);
  }
  // Run calls the command before it returns, so capturing the local list by reference is enough.
  Run([this, &files] { FComposer->AddLocalFiles(files); });
}

void TFormSendEmail::ActionAddLibraryDocumentExecute() {
  Run([this] { FComposer->AddLibraryDocument(); });
}

void TFormSendEmail::ActionRemoveExecute() {
  // The index is taken before Run, whose refresh rebuilds the list. UpdateControls keeps the
  // button disabled while nothing is selected.
  const int index = ListViewAttachments->ItemIndex();
  Run([this, index] { FComposer->RemoveAttachment(index); });
}

void TFormSendEmail::ActionSendTypeExecute(int type) {
  ReadRecipientSelection();
  Run([this, type] { FComposer->SetSelectedSendType(type); });
}

void TFormSendEmail::ActionSelectAllBiddersExecute() {
  Run([this] { FComposer->SelectAllBidders(); });
}

void TFormSendEmail::ActionCheckSpellingExecute() {
  // Takes the focus out of the subject and the body before the check starts. Run is not needed, as
  // no composer command is involved.
  PanelTitle->setFocus();
  WebBrowserBody->ActionCheckSpellingExecute();
}

void TFormSendEmail::InsertField(const std::string& name) {
  const std::string placeholder = TEmailComposer::FieldPlaceholder(name);
  // The subject is the default target: it also gets the placeholder when the focus is on another
  // control or on none, since isAncestorOf is false for a null widget. The body is used only if
  // the focus lies inside it.
  if (EditSubject->hasFocus() || !WebBrowserBody->isAncestorOf(QApplication::focusWidget())) {
    EditSubject->insert(QString::fromStdString(placeholder));
    return;
  }
  IWebBrowser* browser = WebBrowserBody->Browser();
  if (!browser) return;
  // The placeholder goes in at the body's selection. If the browser gives no range for it, the
  // text goes to the subject box instead; without a browser nothing is inserted.
  if (auto range = browser->CreateTextRange(TTextRangeSource::trSelection)) {
    range->PasteHTML(placeholder);
    return;
  }
  EditSubject->insert(QString::fromStdString(placeholder));
}

bool TFormSendEmail::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewRecipients && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The numbers are the send types of the PopupSendType menu: T gives 0, C gives 1, B gives 2
    // and Delete gives 3, "(do not send)". Any other key gives -1 and goes on to the base class.
    const int type = key == Qt::Key_T ? 0 : key == Qt::Key_C ? 1 : key == Qt::Key_B ? 2 : key == Qt::Key_Delete ? 3 : -1;
    if (type >= 0) {
      ActionSendTypeExecute(type);
      // Returning true consumes the key, so the list view does not handle the letter as well.
      return true;
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// ---- Entry points --------------------------------------------------------------------------------------

bool ShowSendEmailFormWindow(const TXMLNode& contextNode, const TXMLNode& emailNode, int templateType) {
  auto form = CreateForm<TFormSendEmail>();
  // Opens in mode 0 with -1 as template ID. The field XML is taken from the "fieldxml" attribute
  // of the e-mail node, and the description is left empty.
  return form->Execute(0, contextNode, templateType, emailNode, -1, GetAttribute(emailNode, "fieldxml"), {});
}

bool ExecuteSendEmailWindow(const TSendEmailRequest& request) {
  auto form = CreateForm<TFormSendEmail>();
  // The data fields are added before Execute, because that call prepares the composer and then
  // blocks until the window closes.
  for (const auto& [name, node] : request.DataFields) form->AddDataField(name, node);
  return form->Execute(request.Mode, request.Context, request.TemplateTypeID, request.EmailXML, request.TemplateID,
                       request.FieldXML, request.Description);
}

bool EditEmailDocumentWindow(const TXMLNode& context, TXMLNode& emailDocument, int templateTypeID,
                             const std::string& fieldXML, const TEmailDataFields& dataFields) {
  auto form = CreateForm<TFormSendEmail>();
  // As above, the fields must be in place before the document is prepared. The form is local, so
  // its state ends with this call and the result reaches the caller through emailDocument.
  for (const auto& [name, node] : dataFields) form->AddDataField(name, node);
  return form->EditEmailDocument(context, emailDocument, templateTypeID, fieldXML);
}

// Registers the three functions above as the program's e-mail entry points. It has to run before
// other code opens this window through them.
void InstallSendEmailForm() {
  InstallDocumentsPrompt();
  TEmailEntryPoints points;
  points.ShowSendEmailForm = ShowSendEmailFormWindow;
  points.Execute = ExecuteSendEmailWindow;
  points.EditEmailDocument = EditEmailDocumentWindow;
  SetEmailEntryPoints(std::move(points));
}
