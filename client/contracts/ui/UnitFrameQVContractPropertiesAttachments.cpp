/*
 * Shows a contract's attachments as a sorted list beside a browser page that describes the
 * selected ones, and lets the user add, edit, rename, remove, e-mail and open them. LoadContract
 * keeps a pointer to the contract and FillList pairs list rows with its attachments in FItems,
 * through which later lookups go. Commands that add, edit or remove change the contract, then run
 * FillList before Render and UpdateActions, because refilling replaces the rows. FFilling marks
 * changes made to the list by code, so that its signals aren't taken for the user's. Links in the
 * page come back as named actions through the link executor.
 */
#include "client/contracts/ui/UnitFrameQVContractPropertiesAttachments.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/ui/UnitContractTabSupport.h"
#include "client/contracts/ui/UnitFormQVLibraryDocumentProperties.h"
#include "client/contracts/ui/UnitFrameQVContractPropertiesLocked.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQVUsers.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/ui/UnitFormExternalLinkDialog.h"
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
std::string TrAttachments(const char* literal) { return TContractAttachments::Tr(literal); }
}  // namespace

TFrameQVContractPropertiesAttachments::TFrameQVContractPropertiesAttachments(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameQVContractPropertiesAttachments");
  ActionList = new TActionList(this, "ActionList");
  // The handler is copied into the action's own lambda, so it outlives this constructor, and it
  // runs through SafeCall with the frame as its owner.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) { SafeCall(this, run); });
  };
  // The button itself does the same as Upload File; its drop-down menu, set below, offers both
  // kinds of attachment.
  ActionNew = add("ActionNew", "&New Attachment", [this] { ActionUploadFileExecute(); });
  ActionUploadFile = add("ActionUploadFile", "&Upload File...", [this] { ActionUploadFileExecute(); });
  ActionExternalURL = add("ActionExternalURL", "&External URL...", [this] { ActionExternalURLExecute(); });
  ActionEdit = add("ActionEdit", "&Edit Properties...", [this] { ActionEditExecute(); });
  ActionEdit->SetShortCut("Alt+Return");
  ActionRename = add("ActionRename", "Re&name", [this] { ActionRenameExecute(); });
  ActionRename->SetVisible(false);
  ActionRemove = add("ActionRemove", "&Remove", [this] { ActionRemoveExecute(); });
  ActionEmail = add("ActionEmail", "&E-mail...", [this] { ActionEmailExecute(); });
  // WebBrowser stays null until the first Render, so both print actions test it before use.
  ActionPrintPreview = add("ActionPrintPreview", "Print Preview", [this] {
    if (WebBrowser) PrintPreviewBrowser(*WebBrowser);
  });
  ActionPrint = add("ActionPrint", "&Print", [this] {
    if (WebBrowser) PrintBrowser(*WebBrowser, true);
  });
  ActionPrint->SetShortCut("Ctrl+P");
  ActionHelp = add("ActionHelp", "&Help", [] { ShowHelpTopic(ContractAttachmentsHelpContext); });
  ActionHelp->SetShortCut("F1");
  // Placed on no toolbar or menu: a link in the page reaches it by its name through FLinkActions,
  // so renaming the action breaks such links.
  ActionWebBrowserGetDocument =
      add("ActionWebBrowserGetDocument", "Get Document", [this] { ActionWebBrowserGetDocumentExecute(); });

  auto* newMenu = new QMenu(this);
  newMenu->addAction(ActionUploadFile);
  newMenu->addAction(ActionExternalURL);
  ActionNew->setMenu(newMenu);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // With MenuButtonPopup a click on the button runs ActionNew, and only its arrow opens the menu.
  const TContractTabTop top = AddContractTabTop(
      this, layout, "Contract Attachments",
      "Attach any files associated with this contract, such as the contract document itself.  Each attachment can "
      "store multiple revisions to maintain the history of the file.",
      ActionNew, QToolButton::MenuButtonPopup);
  LabelTitle = top.Header.Title;
  LabelDescriptionTitle = top.Header.Description;
  FrameLocked = top.Locked;
  // The frame's own OnLockChanged is read when the lock changes, not now, so the owner may set it
  // after construction.
  FrameLocked->OnLockChanged = [this](TFrameQVContractPropertiesLocked*, bool locked) {
    if (OnLockChanged) OnLockChanged(this, locked);
  };

  QToolBar* toolbar = top.ToolBar;
  toolbar->addAction(ActionEdit);
  toolbar->addAction(ActionRemove);
  toolbar->addSeparator();
  toolbar->addAction(ActionEmail);
  toolbar->addAction(ActionPrintPreview);
  toolbar->addAction(ActionPrint);
  toolbar->addSeparator();
  toolbar->addAction(ActionHelp);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  ListView = new QTreeWidget(splitter);
  ListView->setObjectName("ListView");
  ListView->setColumnCount(1);
  ListView->setHeaderLabels({"Attachment"});
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Rows carry the editable flag, but no click or key opens the editor; only editItem in
  // ActionRenameExecute does, after its lock check.
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  ListView->addActions({ActionUploadFile, ActionExternalURL, ActionEdit, ActionRename, ActionRemove, ActionEmail,
                        ActionPrintPreview, ActionPrint, ActionHelp});
  PanelBrowser = new QWidget(splitter);
  PanelBrowser->setObjectName("PanelBrowser");
  splitter->addWidget(ListView);
  splitter->addWidget(PanelBrowser);
  // The page takes the extra width when the window grows, while the list keeps roughly its
  // starting 220.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 700});
  layout->addWidget(splitter, 1);

  // Selecting rows redraws the page and the buttons. Code that fills the list or selects under
  // FFilling gets no redraw from here and must call Render and UpdateActions itself.
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (FFilling || FDestroying) return;
    SafeCall(this, [this] {
      Render();
      UpdateActions();
    });
  });
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEdit->Execute(); });
  // Qt sends itemChanged for text and icons set by code as well; without the FFilling test every
  // row filled in would be handled as a rename.
  connect(ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (!FFilling) SafeCall(this, [this, item] { ListViewEdited(item); });
  });
  UpdateActions();
}

TFrameQVContractPropertiesAttachments::~TFrameQVContractPropertiesAttachments() {
  // Set first, so that a selection change raised during teardown returns from its handler without
  // rendering.
  FDestroying = true;
  // The executor was given pointers to the browser and to FLinkActions, so it goes before either
  // of them.
  FLinkExecutor.reset();
}

// Creates the browser and its link handling once, on the first Render. BrowserFactory therefore
// has to be set before that; a later change has no effect.
void TFrameQVContractPropertiesAttachments::EnsureBrowser() {
  if (WebBrowser) return;
  WebBrowser = EmbedFrameBrowser(PanelBrowser, BrowserFactory, FOwnedBrowser);
  // Reporting the event as handled keeps the browser's own context menu from appearing.
  WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  // Three answers for a link's action name: no value when the frame has no such action, false when
  // the action is disabled, true when it has been executed.
  FLinkActions = std::make_unique<TFunctionWebBrowserActionList>([this](const std::string& name) -> std::optional<bool> {
    TAction* action = ActionList->FindAction(name, false);
    if (!action) return std::nullopt;
    if (!action->Enabled()) return false;
    action->Execute();
    return true;
  });
  FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FLinkActions.get());
}

void TFrameQVContractPropertiesAttachments::LoadContract(const TContractPropertiesTabLoad& load) {
  // A load without a contract is ignored, and the tab keeps the one it had.
  if (load.Contract) LoadContract(*load.Contract, load.IsActivePage, load.Locked);
}

// The contract is kept by pointer, not copied, so it must outlive its use here. For a page that
// isn't active only the list is filled; the browser and the page wait for the next Render.
void TFrameQVContractPropertiesAttachments::LoadContract(TQVContract& contract, bool isActivePage, bool locked) {
  FContract = &contract;
  FActive = isActivePage;
  FrameLocked->SetLocked(locked);
  FillList();
  if (isActivePage) Render();
  FrameLocked->Bind(contract, ContractAreaAttachments);
  // Comes after Render, which may just have created the browser that the print actions depend on.
  UpdateActions();
}

// Gives nullptr for a row not in FItems, which callers take as nothing to do.
TQVContractDocument* TFrameQVContractPropertiesAttachments::AttachmentOf(QTreeWidgetItem* item) const {
  for (const auto& [node, attachment] : FItems)
    if (node == item) return attachment;
  return nullptr;
}

void TFrameQVContractPropertiesAttachments::RefreshItem(QTreeWidgetItem* item) {
  TQVContractDocument* attachment = AttachmentOf(item);
  if (!attachment) return;
  // The old value is put back rather than false, because FillList calls this while it is filling
  // itself: the flag must still be true for the next rows. Called from ListViewEdited, it goes
  // back to false.
  const bool filling = FFilling;
  FFilling = true;
  item->setText(0, QString::fromStdString(TContractAttachments::DisplayName(*attachment)));
  item->setIcon(0, style()->standardIcon(attachment->IsInternal() ? QStyle::SP_FileIcon : QStyle::SP_DriveNetIcon));
  FFilling = filling;
}

// Rebuilds all rows from the contract and leaves none selected. Earlier row pointers are dead
// afterwards, so callers keep the attachment and pass it to Select to find its new row.
void TFrameQVContractPropertiesAttachments::FillList() {
  FFilling = true;
  ListView->clear();
  FItems.clear();
  if (FContract) {
    std::vector<TQVContractDocument*> listed = TContractAttachments::Listed(*FContract);
    // Orders by shown name without regard to case, so "b.doc" comes after "A.doc"; equal names
    // keep the order in which Listed gave them.
    std::stable_sort(listed.begin(), listed.end(), [](TQVContractDocument* a, TQVContractDocument* b) {
      return AnsiCompareText(TContractAttachments::DisplayName(*a), TContractAttachments::DisplayName(*b)) < 0;
    });
    for (TQVContractDocument* attachment : listed) {
      auto* item = new QTreeWidgetItem(ListView);
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      // The pair has to be in FItems before RefreshItem, which looks the attachment up there and
      // would otherwise leave the row without text or icon.
      FItems.emplace_back(item, attachment);
      RefreshItem(item);
    }
  }
  FFilling = false;
}

// The result follows the order of the rows, not the order in which the user picked them.
std::vector<TQVContractDocument*> TFrameQVContractPropertiesAttachments::Selected() const {
  std::vector<TQVContractDocument*> selected;
  for (const auto& [item, attachment] : FItems)
    if (item->isSelected()) selected.push_back(attachment);
  return selected;
}

// Selects the one row of the attachment, or none when it isn't listed. The selection handler is
// held off, so the caller renders.
void TFrameQVContractPropertiesAttachments::Select(TQVContractDocument* attachment) {
  FFilling = true;
  ListView->clearSelection();
  for (const auto& [item, shown] : FItems)
    if (shown == attachment) {
      item->setSelected(true);
      // The current row is the one ActionRenameExecute edits, so it is moved along with the
      // selection.
      ListView->setCurrentItem(item);
    }
  FFilling = false;
}

void TFrameQVContractPropertiesAttachments::Render() {
  if (!FContract) return;
  EnsureBrowser();
  if (!FTransformer) FTransformer = std::make_unique<TQVDataObjectWebBrowserTransformer>(SContractAttachmentsStyleSheet);
  // The page is built from the selection at this moment; the object is needed only until Display
  // returns, and the resulting text stays in FHtml for PageHtml.
  std::unique_ptr<TQVDataObject> shown = TContractAttachments::PageObject(*FContract, Selected());
  FHtml = FTransformer->Display(shown.get(), *WebBrowser);
}

void TFrameQVContractPropertiesAttachments::UpdateActions() {
  // Edit and Rename need exactly one row, Remove and E-mail at least one: with two selected the
  // first pair is off and the second on.
  const size_t count = Selected().size();
  ActionEdit->SetEnabled(count == 1);
  ActionRename->SetEnabled(count == 1);
  ActionRemove->SetEnabled(count >= 1);
  ActionEmail->SetEnabled(count >= 1);
  for (TAction* action : {ActionNew, ActionUploadFile, ActionExternalURL}) action->SetEnabled(FContract != nullptr);
  ActionPrint->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser));
  ActionPrintPreview->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser));
}

// ---- Commands -----------------------------------------------------------------------------------

void TFrameQVContractPropertiesAttachments::ActionUploadFileExecute() {
  if (!FContract) return;
  // Lock and rights are checked before the file dialog opens, so the user doesn't pick files in
  // vain. Neither result is tested, so a refusal has to arrive as an exception.
  FrameLocked->CheckEditable();
  TContractAttachments::CheckModifyAttachments(Access(), *FContract);
  TFileDialogRequest request;
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  request.Filter = TQVLibraryDocumentRevisionRoutines::Tr(SUploadFilter);
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  std::vector<std::string> files = request.Files;
  // Covers a prompt that fills in only FileName: the single name becomes a list of one, and the
  // loop below serves both cases.
  if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
  TQVContractDocument* last = nullptr;
  // Each file becomes an attachment of its own, and the last one added ends up selected: of three
  // files, the third.
  for (const std::string& path : files) last = &AddFileAttachment(*FContract, path);
  FillList();
  if (last) Select(last);
  Render();
  UpdateActions();
}

void TFrameQVContractPropertiesAttachments::ActionExternalURLExecute() {
  if (!FContract) return;
  TContractAttachments::CheckModifyAttachments(Access(), *FContract);
  TFormExternalLink dialog(this);
  if (!dialog.Execute("", "")) return;
  TQVContractDocument& added = TContractAttachments::AddLinkAttachment(*FContract, dialog.GetLinkName(), dialog.GetLinkURL());
  FillList();
  Select(&added);
  Render();
  UpdateActions();
}

void TFrameQVContractPropertiesAttachments::ActionEditExecute() {
  const std::vector<TQVContractDocument*> selected = Selected();
  if (!FContract || selected.size() != 1) return;
  FrameLocked->CheckEditable();
  TContractAttachments::CheckModifyAttachments(Access(), *FContract);
  TQVContractDocument& attachment = *selected.front();
  if (attachment.IsInternal()) {
    TFormQVLibraryDocumentProperties dialog(this);
    dialog.Open(attachment.GetLibraryDocument());
    // Changing revisions is a right of its own, so the dialog may open with the properties
    // editable and the revisions not.
    dialog.SetRevisionsEditable(TContractAttachments::CanModifyRevisions(Access(), *FContract));
    if (dialog.ShowModal() != mrOk) return;
    // Reached only after OK; the dialog document's XML then replaces the content of the
    // attachment's library document.
    attachment.GetLibraryDocument().SetXML(dialog.GetDocument().GetXML());
  } else {
    TFormExternalLink dialog(this);
    if (!dialog.Execute(attachment.GetExternalLinkText().GetAsString(), attachment.GetExternalLinkURL().GetAsString()))
      return;
    // Checked before either field is set, so a refused address leaves the old text and address
    // together.
    TContractAttachments::CheckLinkAddress(dialog.GetLinkURL());
    attachment.GetExternalLinkText().SetAsString(dialog.GetLinkName());
    attachment.GetExternalLinkURL().SetAsString(Trim(dialog.GetLinkURL()));
  }
  // A new name can move the row, so the list is sorted again and the same attachment is found in
  // it.
  FillList();
  Select(&attachment);
  Render();
  UpdateActions();
}

void TFrameQVContractPropertiesAttachments::ActionRenameExecute() {
  if (!FContract) return;
  FrameLocked->CheckEditable();
  // Only opens the editor in the row; the new name arrives later through itemChanged, in
  // ListViewEdited.
  if (QTreeWidgetItem* item = ListView->currentItem()) ListView->editItem(item, 0);
}

void TFrameQVContractPropertiesAttachments::ListViewEdited(QTreeWidgetItem* item) {
  TQVContractDocument* attachment = AttachmentOf(item);
  if (!attachment) return;
  const std::string name = Trim(item->text(0).toStdString());
  if (name.empty()) {
    QuarnelPrompt().MessageDlg(TrAttachments(SErrorNoContractAttachmentName), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    // Puts the attachment's present name back in the row; RefreshItem sets FFilling, so this isn't
    // handled as another edit.
    RefreshItem(item);
    return;
  }
  // The name is stored without surrounding blanks. The list isn't refilled here: that would delete
  // the row whose change signal is still being handled, so the row keeps its place until the next
  // FillList.
  TContractAttachments::SetDisplayName(*attachment, name);
  Render();
}

void TFrameQVContractPropertiesAttachments::ActionRemoveExecute() {
  const std::vector<TQVContractDocument*> selected = Selected();
  if (!FContract || selected.empty()) return;
  // Removal is checked as an area of its own, 6 instead of the tab's 5, so a locked tab can answer
  // differently for it than for other edits.
  if (FrameLocked->Locked()) CheckContractTabEditable(*FContract, true, ContractAreaRemoveAttachments);
  TContractAttachments::CheckModifyAttachments(Access(), *FContract);
  if (QuarnelPrompt().MessageDlg(TrAttachments(SPromptRemoveContractAttachments), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    return;
  for (TQVContractDocument* attachment : selected) TContractAttachments::Remove(*FContract, *attachment);
  // Has to come before Render and UpdateActions: until then FItems still pairs the removed
  // attachments with selected rows, and Selected would return them.
  FillList();
  Render();
  UpdateActions();
}

void TFrameQVContractPropertiesAttachments::ActionEmailExecute() {
  const std::vector<TQVContractDocument*> selected = Selected();
  if (!FContract || selected.empty()) return;
  TContractAttachments::Email(Access(), *FContract, selected);
}

void TFrameQVContractPropertiesAttachments::ActionWebBrowserGetDocumentExecute() {
  // The parameters belong to the link being followed, so without an executor, before the first
  // Render, there is nothing to open.
  if (!FContract || !FLinkExecutor) return;
  const std::string id = FLinkExecutor->Params().Values("contractdocumentid");
  TQVContractDocument& attachment = TContractAttachments::FindAttachment(*FContract, id);
  // Only the exact value "1" asks for viewing; a missing or different value opens the document
  // normally.
  OpenAttachment(*FContract, attachment, FLinkExecutor->Params().Values("viewonly") == "1");
}

// ---- Class routines -----------------------------------------------------------------------------

bool TFrameQVContractPropertiesAttachments::CanViewAttachments(TQVContract& contract, bool raiseErrors) {
  // Being static, this can't use the frame's Access and goes by the current rights, even where a
  // frame was given others.
  return TContractAttachments::CanViewAttachments(TContractAccess::Current(), contract, raiseErrors);
}

void TFrameQVContractPropertiesAttachments::OpenAttachment(TQVContract& contract, TQVContractDocument& attachment,
                                                           bool viewOnly) {
  // Passes true so that a missing right raises and nothing below runs; the returned value is not
  // looked at.
  CanViewAttachments(contract, true);
  if (attachment.IsInternal()) {
    TFrameQVLibraryDocumentProperties::OpenCurrentRevision(attachment.GetLibraryDocument(), viewOnly, true);
    return;
  }
  // An external link has no revisions, so its address goes to the system shell.
  ShellOpen(attachment.GetExternalLinkURL().GetAsString());
}

TQVContractDocument& TFrameQVContractPropertiesAttachments::AddFileAttachment(TQVContract& contract, const std::string& path) {
  return TContractAttachments::AddFileAttachment(contract, path);
}

void TFrameQVContractPropertiesAttachments::UploadPendingFiles() {
  if (FContract) TContractAttachments::UploadPendingFiles(*FContract);
}
