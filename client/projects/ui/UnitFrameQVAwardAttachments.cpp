/*
 * Builds the award's attachments page, its notes page and the modal note editor. On the
 * attachments page the list and the browser both draw on FListed, and a new award, an addition or
 * a removal runs LoadList, ShowPage and SetActions in that order. Links in either page reach the
 * page's actions by name through ActionsOf and LinkExecutor, and those actions read the link's
 * values from LinkExecutor->Params(). Notes are edited in a working copy that is applied to the
 * award after OK. Both pages only borrow the award, so it must outlive their use of it.
 */
#include "client/projects/ui/UnitFrameQVAwardAttachments.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/documents/ui/UnitLibraryDocumentImages.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// One factory shared by both pages, created on first use so that it does not depend on the order
// in which globals are initialized.
TFrameBrowserFactory& AttachmentsBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

QWidget* Header(QWidget* parent, QVBoxLayout* layout, const char* title, const char* text) {
  layout->addWidget(new QLabel(QString("<b>") + title + "</b>", parent));
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  layout->addWidget(label);
  return label;
}

QToolButton* ToolButton(QWidget* parent, QHBoxLayout* bar, TAction* action) {
  auto* button = new QToolButton(parent);
  // The first six letters, "Action", are cut off: "ActionNew" gives "ButtonNew". A name shorter
  // than six characters would make substr throw.
  button->setObjectName(QString::fromStdString("Button" + action->Name().substr(6)));
  button->setDefaultAction(action);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(button);
  return button;
}

// An unknown name gives nullopt, which keeps it apart from a known action whose Execute returned
// false. The lambda holds the plain list pointer, so the action list must outlive the result.
std::unique_ptr<TFunctionWebBrowserActionList> ActionsOf(TActionList* list) {
  return std::make_unique<TFunctionWebBrowserActionList>([list](const std::string& name) -> std::optional<bool> {
    TAction* action = list->FindAction(name, false);
    if (!action) return std::nullopt;
    return action->Execute();
  });
}

// Null when there is no permissions cache, no server or no cache for the subdomain; the note
// editor hands that null on to its working copy.
TQVUser* CurrentUser() {
  if (!GQVPermissionsCache || !GQuarnelServer) return nullptr;
  TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache();
  return cache ? &cache->GetCurrentUser() : nullptr;
}

}  // namespace

// The pages read the factory in their constructors, so it has to be set before a page is created.
void SetAwardBrowserFactory(TFrameBrowserFactory factory) { AttachmentsBrowserFactory() = std::move(factory); }

// ---- Attachments -------------------------------------------------------------------------------

void TListViewHelperAwardAttachments::Populate(const std::vector<TQVEventAwardDocument*>& documents) {
  TListView* list = ListView();
  list->BeginUpdate();
  list->ClearItems();
  for (TQVEventAwardDocument* document : documents)
    AddItem(document, ListItemHelperClassOf<TListItemHelperAwardAttachment>());
  list->EndUpdate();
}

// Null when the item's data object is missing or is not an award document, so callers must check.
TQVEventAwardDocument* TListViewHelperAwardAttachments::DocumentOfItem(const TListItem* item) {
  return dynamic_cast<TQVEventAwardDocument*>(ItemDataObject(item));
}

void TListItemHelperAwardAttachment::Refresh() {
  auto* document = dynamic_cast<TQVEventAwardDocument*>(DataObject());
  if (!document || !Item()) return;
  Item()->SetCaption(document->GetDisplayNameProperty().GetAsString());
  Item()->SetImageIndex(0);
  TListItemHelper::Refresh();
}

TFrameQVAwardAttachments::TFrameQVAwardAttachments(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameAwardAttachments");
  auto* layout = new QVBoxLayout(this);
  Header(this, layout, "Award Attachments", "Attach files associated with the award.");
  ActionList = new TActionList(this, "ActionList");
  ActionNew = ActionList->AddAction("ActionNew", "&New Attachment", [this](TAction*) { ActionNewExecute(); });
  ActionRemove = ActionList->AddAction("ActionRemove", "&Remove", [this](TAction*) { ActionRemoveExecute(); });
  ActionRemove->SetShortCut("Del");
  ActionRename = ActionList->AddAction("ActionRename", "Rename", [this](TAction*) { ActionRenameExecute(); });
  // It has no caption and no button: it is there to be run by name from a link in the page.
  ActionWebBrowserGetDocument = ActionList->AddAction(
      "ActionWebBrowserGetDocument", "", [this](TAction*) { ActionWebBrowserGetDocumentExecute(); });
  auto* bar = new QHBoxLayout();
  ToolButton(this, bar, ActionNew);
  ToolButton(this, bar, ActionRemove);
  bar->addStretch(1);
  layout->addLayout(bar);

  auto* splitter = new QSplitter(this);
  ListView = new TListView(splitter, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetMultiSelect(true);
  // Needed for renaming in place, which ActionRenameExecute starts.
  ListView->SetReadOnly(false);
  ListView->SetSmallImages(LibraryDocumentImages());
  ListView->AddColumn("Name", 180);
  ListView->setHeaderHidden(true);
  ListView->header()->setStretchLastSection(true);
  ListView->setMinimumWidth(160);
  FHelper = std::make_unique<TListViewHelperAwardAttachments>(ListView);
  auto* browserPanel = new QWidget(splitter);
  browserPanel->setObjectName("PanelWebBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, AttachmentsBrowserFactory(), FBrowser);
  splitter->setStretchFactor(1, 1);
  layout->addWidget(splitter, 1);
  // FActions must exist before the executor, which gets its plain pointer.
  FActions = ActionsOf(ActionList);
  LinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FActions.get());

  connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // LoadList clears and refills the list; without this check the page could be drawn for
    // selections that are only half loaded.
    if (FLoading) return;
    ShowPage();
    SetActions();
  });
  ListView->OnEdited = [this](TListView*, TListItem* item, std::string& text) { RenameItem(item, text); };
}

// The list view is a child widget and is destroyed after this body, so its callback into the frame
// is cut first. LinkExecutor is declared before FBrowser and FActions and would otherwise be
// destroyed after them, although it holds pointers to the browser and the actions.
TFrameQVAwardAttachments::~TFrameQVAwardAttachments() {
  ListView->OnEdited = nullptr;
  LinkExecutor.reset();
}

void TFrameQVAwardAttachments::SetAward(TQVEventAward* award) {
  FAward = award;
  LoadList();
  ShowPage();
  SetActions();
}

// FListed holds plain pointers to the award's documents, so it has to be reloaded after documents
// are added or removed. Without an award the list is emptied.
void TFrameQVAwardAttachments::LoadList() {
  FLoading = true;
  FListed = FAward ? ListedAwardDocuments(*FAward) : std::vector<TQVEventAwardDocument*>{};
  FHelper->Populate(FListed);
  FLoading = false;
}

TQVEventAwardDocument* TFrameQVAwardAttachments::ItemDocument(int row) const {
  return row >= 0 && row < ListView->ItemCount() ? TListViewHelperAwardAttachments::DocumentOfItem(ListView->Items(row))
                                                 : nullptr;
}

std::vector<TQVEventAwardDocument*> TFrameQVAwardAttachments::SelectedDocuments() const {
  std::vector<TQVEventAwardDocument*> selected;
  for (int row : ListView->SelectedIndexes())
    if (TQVEventAwardDocument* document = ItemDocument(row)) selected.push_back(document);
  return selected;
}

// The page follows the selection. With five documents listed, none selected shows all five, two
// selected shows a collection of those two, and one selected shows that document by itself.
void TFrameQVAwardAttachments::ShowPage() {
  if (!WebBrowser) return;
  std::vector<TQVEventAwardDocument*> shown = SelectedDocuments();
  // Taken before the fallback to FListed: when the award has just one document and nothing is
  // selected, the page still gets a collection and not the single object.
  const bool single = shown.size() == 1;
  if (shown.empty()) shown = FListed;
  // The style sheet gets a collection of just the shown documents. The copy must live until
  // Display returns, because object points into it.
  auto copy = CopyAwardDocuments(shown);
  TQVEventAwardDocuments* collection = copy.get();
  TQVDataObject* object = collection;
  if (single) object = &collection->GetList().GetItem(0);
  TQVDataObjectWebBrowserTransformer transformer(SAwardAttachmentsStylesheet);
  PageHtml = transformer.Display(object, *WebBrowser);
}

void TFrameQVAwardAttachments::SetActions() {
  const std::size_t selected = SelectedDocuments().size();
  // Renaming edits one caption in place, so it needs exactly one item; removal takes one or more.
  ActionRename->SetEnabled(selected == 1);
  ActionRemove->SetEnabled(selected >= 1);
}

void TFrameQVAwardAttachments::ActionNewExecute() {
  if (!FAward) return;
  TFileDialogRequest request;
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  request.Filter = TranslatedText("_CUploadFilter|Any file (*.*)|*.*");
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  std::vector<std::string> files = request.Files;
  // A prompt that fills in only FileName still yields one file.
  if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
  for (const std::string& file : files) AddAttachmentFromFile(*FAward, file);
  LoadList();
  ShowPage();
  SetActions();
}

void TFrameQVAwardAttachments::ActionRemoveExecute() {
  // The documents are gathered before anything is removed, so the loop below does not depend on
  // the list's rows or selection.
  const std::vector<TQVEventAwardDocument*> selected = SelectedDocuments();
  if (!FAward || selected.empty()) return;
  if (MessageDlg(TranslatedText(SPromptRemove), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  for (TQVEventAwardDocument* document : selected) RemoveAwardDocument(*FAward, *document);
  LoadList();
  ShowPage();
  SetActions();
}

void TFrameQVAwardAttachments::ActionRenameExecute() {
  // Starts the in-place editor on the name column; its end arrives in RenameItem through OnEdited.
  if (ListView->SelectedCount() == 1) ListView->edit(ListView->model()->index(ListView->ItemIndex(), 0));
}

// The text goes in as typed and comes out as the caption to show. After success it is read back
// from the document, so the list shows the name as the document holds it. The list is not
// reloaded, since only this caption changed.
void TFrameQVAwardAttachments::RenameItem(TListItem* item, std::string& text) {
  TQVEventAwardDocument* document = TListViewHelperAwardAttachments::DocumentOfItem(item);
  if (!document) return;
  if (!RenameAwardDocument(*document, text)) {
    // The caption comes back.
    text = document->GetDisplayNameProperty().GetAsString();
    MessageDlg(TranslatedText(SErrorNoAttachmentName), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    return;
  }
  text = document->GetDisplayNameProperty().GetAsString();
  ShowPage();
}

void TFrameQVAwardAttachments::ActionWebBrowserGetDocumentExecute() {
  if (!FAward) return;
  // Unlike LinkNote, this lookup gives a reference, so there is no null case to handle here.
  TQVEventAwardDocument& document = FindAwardDocument(*FAward, LinkExecutor->Params().Values("eventawarddocumentid"));
  OpenAwardDocument(*FAward, document, LinkExecutor->Params().Values("viewonly") == "1");
}

// Separate from ActionNewExecute, which adds files to the award without calling this. Does nothing
// without an award.
void TFrameQVAwardAttachments::UploadFiles() {
  if (FAward) UploadAwardDocumentFiles(*FAward);
}

// ---- Notes -------------------------------------------------------------------------------------

TFrameQVAwardNotes::TFrameQVAwardNotes(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameAwardNotes");
  auto* layout = new QVBoxLayout(this);
  Header(this, layout, "Award Notes", "View, enter, and print notes for the award.");
  ActionList = new TActionList(this, "ActionList");
  ActionAddAwardNote = ActionList->AddAction("ActionAddAwardNote", "Add Note...", [this](TAction*) { EditNote(nullptr); });
  ActionExportToWord = ActionList->AddAction("ActionExportToWord", "Export to Word", [this](TAction*) {
    if (WebBrowser) ExportBrowserToWord(*WebBrowser);
  });
  ActionPrintPreview = ActionList->AddAction(
      "ActionPrintPreview", "Print Preview", [this](TAction*) { PrintPreviewBrowser(*WebBrowser); },
      [this](TAction* a) { a->SetEnabled(WebBrowser && CanPrintPreviewBrowser(*WebBrowser)); });
  ActionPrint = ActionList->AddAction(
      "ActionPrint", "Print", [this](TAction*) { PrintBrowser(*WebBrowser, true); },
      [this](TAction* a) { a->SetEnabled(WebBrowser && CanPrintBrowser(*WebBrowser)); });
  // Edit and Delete get no button in the bar below, because they work on the note named by the
  // link that ran them.
  ActionEditAwardNote = ActionList->AddAction("ActionEditAwardNote", "Edit", [this](TAction*) { ActionEditAwardNoteExecute(); });
  ActionDeleteAwardNote =
      ActionList->AddAction("ActionDeleteAwardNote", "Delete", [this](TAction*) { ActionDeleteAwardNoteExecute(); });
  auto* bar = new QHBoxLayout();
  for (TAction* action : {ActionAddAwardNote, ActionExportToWord, ActionPrintPreview, ActionPrint})
    ToolButton(this, bar, action);
  bar->addStretch(1);
  layout->addLayout(bar);
  auto* browserPanel = new QWidget(this);
  browserPanel->setObjectName("PanelWebBrowser");
  browserPanel->setMinimumHeight(200);
  WebBrowser = EmbedFrameBrowser(browserPanel, AttachmentsBrowserFactory(), FBrowser);
  layout->addWidget(browserPanel, 1);
  FActions = ActionsOf(ActionList);
  LinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowser, FActions.get());
}

// As on the attachments page, the executor must go before the browser and the actions it points
// to, and the declaration order alone would destroy it last.
TFrameQVAwardNotes::~TFrameQVAwardNotes() { LinkExecutor.reset(); }

void TFrameQVAwardNotes::SetAward(TQVEventAward* award) {
  FAward = award;
  ShowPage();
}

void TFrameQVAwardNotes::ShowPage() {
  if (!WebBrowser || !FAward) return;
  TQVDataObjectWebBrowserTransformer transformer(SAwardNotesStylesheet);
  PageHtml = transformer.Display(&FAward->GetNotes(), *WebBrowser);
}

// Null without an award or when the link's id matches none of its notes.
TQVEventAwardNote* TFrameQVAwardNotes::LinkNote() const {
  return FAward ? FindAwardNote(*FAward, LinkExecutor->Params().Values("eventawardnoteid")) : nullptr;
}

// The award's note stays as it was until ApplyAwardNote runs, so cancelling changes nothing.
// GetNote refers into the editor's working copy, so the editor must still exist at that point.
void TFrameQVAwardNotes::EditNote(TQVEventAwardNote* note) {
  if (!FAward) return;
  auto editor = CreateForm<TFormQVAwardNoteEditor>(this);
  if (editor->Execute(note, *FAward)) ApplyAwardNote(*FAward, note, editor->GetNote());
  ShowPage();
}

void TFrameQVAwardNotes::ActionEditAwardNoteExecute() { EditNote(LinkNote()); }

void TFrameQVAwardNotes::ActionDeleteAwardNoteExecute() {
  // A note the page names that is not among the award's notes is left alone.
  TQVEventAwardNote* note = LinkNote();
  if (!note) return;
  if (MessageDlg(TranslatedText(SPromptDeleteNote), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // The note is only marked as deleted here; it is not taken out of the award's collection.
  note->GetIsDeleted().SetAsBoolean(true);
  ShowPage();
}

// ---- The note editor ---------------------------------------------------------------------------

TFormQVAwardNoteEditor::TFormQVAwardNoteEditor(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVAwardNoteEditor");
  SetCaption("Award Note");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  Header(this, layout, "Award Note", "Enter information to associate with the award.");
  layout->addWidget(new QLabel("Note", this));
  MemoNotes = new QPlainTextEdit(this);
  MemoNotes->setObjectName("MemoNotes");
  MemoNotes->setMinimumSize(380, 160);
  layout->addWidget(MemoNotes, 1);
  ActionList = new TActionList(this, "ActionList");
  ActionFinish = ActionList->AddAction("ActionFinish", "OK", [this](TAction*) { ActionFinishExecute(); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {ActionFinish, ActionCancel}) {
    // "ActionFinish" gives "ButtonFinish", by the same rule as in ToolButton.
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

TFormQVAwardNoteEditor::~TFormQVAwardNoteEditor() = default;

// The copy is loaded first because the memo takes its text from it. True means OK was chosen and
// GetNote holds the finished note; after Cancel the memo's text never reaches the copy.
bool TFormQVAwardNoteEditor::Execute(TQVEventAwardNote* note, TQVEventAward& award) {
  FCopy.Load(note, award, CurrentUser());
  MemoNotes->setPlainText(QString::fromStdString(FCopy.Text()));
  return ShowModal() == mrOk;
}

void TFormQVAwardNoteEditor::ActionFinishExecute() {
  // The memo is written to the copy before the modal result is set, so the caller of Execute finds
  // the new text in GetNote.
  FCopy.Finish(MemoNotes->toPlainText().toStdString());
  SetModalResult(mrOk);
}
