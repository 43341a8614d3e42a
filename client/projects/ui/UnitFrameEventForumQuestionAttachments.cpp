/*
 * Shows and edits the attachments of one forum question. LoadFromQuestion reads them from the
 * question node into FAttachments and fills the list, whose items point at those attachment
 * objects. Adding and deleting change FAttachments and the list, while the node is written only by
 * SaveToQuestion, which the owner must call. Because the items only point, they have to go before
 * the attachments do. SetActions derives the button states from the number of selected rows.
 */
#include "client/projects/ui/UnitFrameEventForumQuestionAttachments.h"

#include <QVBoxLayout>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "client/documents/ui/UnitLibraryDocumentImages.h"
#include "client/projects/UnitForumQuestions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// ---- The list --------------------------------------------------------------------------------

void TListViewHelperForumQuestionAttachments::Populate(TQVForumQuestionAttachments* attachments) {
  // The helper keeps the pointer without owning it, for later calls without an argument. Null
  // empties the list and drops the reference.
  FAttachments = attachments;
  Populate();
}

// Rows follow ShownAttachments, so a row number should not be used as an index into the
// attachments. AttachmentOfItem leads from a row to its object.
void TListViewHelperForumQuestionAttachments::Populate() {
  TListView* list = ListView();
  list->BeginUpdate();
  list->ClearItems();
  if (FAttachments)
    for (TQVForumQuestionAttachment* attachment : ShownAttachments(*FAttachments))
      AddItem(attachment, ListItemHelperClassOf<TListItemHelperForumQuestionAttachment>());
  list->EndUpdate();
}

// Gives null when the item carries no attachment, so callers test the result before using it.
TQVForumQuestionAttachment* TListViewHelperForumQuestionAttachments::AttachmentOfItem(const TListItem* item) {
  return dynamic_cast<TQVForumQuestionAttachment*>(ItemDataObject(item));
}

void TListItemHelperForumQuestionAttachment::Refresh() {
  auto* attachment = dynamic_cast<TQVForumQuestionAttachment*>(DataObject());
  if (!attachment || !Item()) return;
  Item()->SetCaption(attachment->GetLibraryDocument().GetName().GetAsString());
  Item()->SetImageIndex(0);
  Item()->ClearSubItems();
  TListItemHelper::Refresh();
}

// ---- The frame -------------------------------------------------------------------------------

TFrameEventForumQuestionAttachments::TFrameEventForumQuestionAttachments(QWidget* owner) : TQuarnelFrame(owner) {
  SetName("FrameEventForumQuestionAttachments");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ActionList = new TActionList(this, "ActionList");
  ActionAddAttachment =
      ActionList->AddAction("ActionAddAttachment", "&Add...", [this](TAction*) { ActionAddAttachmentExecute(); });
  ActionDeleteAttachment =
      ActionList->AddAction("ActionDeleteAttachment", "&Delete", [this](TAction*) { ActionDeleteAttachmentExecute(); });
  ActionViewAttachment =
      ActionList->AddAction("ActionViewAttachment", "&View", [this](TAction*) { ActionViewAttachmentExecute(); });
  ActionDownloadAttachment = ActionList->AddAction("ActionDownloadAttachment", "Do&wnload...",
                                                   [this](TAction*) { ActionDownloadAttachmentExecute(); });
  ToolBar = new TToolBar(this, "ToolBar");
  AddActionItems(ToolBar, nullptr, {ActionAddAttachment, ActionDeleteAttachment});
  ToolBar->addSeparator();
  AddActionItems(ToolBar, nullptr, {ActionViewAttachment, ActionDownloadAttachment});
  layout->addWidget(ToolBar);

  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetReadOnly(true);
  ListView->SetMultiSelect(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->SetSmallImages(LibraryDocumentImages());
  ListView->AddColumn("Name", 300);
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { SetActions(); };
  // A double click counts as View only while that action is enabled, that is, with exactly one row
  // selected.
  ListView->OnDblClick = [this](TListView*) {
    SafeCall(this, [this] {
      if (ActionViewAttachment->Enabled()) ActionViewAttachmentExecute();
    });
  };
  layout->addWidget(ListView, 1);
  FHelper = std::make_unique<TListViewHelperForumQuestionAttachments>(ListView);
  SetActions();
}

// The list is a child widget and outlives the members of this frame, as Qt deletes children in the
// base destructor. Clearing the handler first keeps a late selection event from calling SetActions
// on a half-destroyed frame. The helper goes next, while both the list and the attachments it
// points to still exist.
TFrameEventForumQuestionAttachments::~TFrameEventForumQuestionAttachments() {
  ListView->OnSelectItem = nullptr;
  FHelper.reset();
}

void TFrameEventForumQuestionAttachments::LoadFromQuestion(const TXMLNode& question) {
  FQuestion = question;
  // The list is emptied before FAttachments is replaced. The assignment can free the old
  // attachments, and the items would otherwise still point at them.
  FHelper->Populate(nullptr);
  FAttachments = LoadQuestionAttachments(question);
  LoadList();
  SetActions();
}

void TFrameEventForumQuestionAttachments::SaveToQuestion() {
  // Does nothing until a question has been loaded, so an owner may call it at any time.
  if (FQuestion && FAttachments) SaveQuestionAttachments(FQuestion, *FAttachments);
}

// Needs no frame, so any code that holds an attachments object can upload its files. It does not
// touch the question node; the caller saves afterwards.
void TFrameEventForumQuestionAttachments::UploadFiles(TQVForumQuestionAttachments& attachments) {
  UploadAttachmentFiles(attachments);
}

void TFrameEventForumQuestionAttachments::LoadList() { FHelper->Populate(FAttachments.get()); }

// Delete works on any number of rows, View and Download on exactly one. With nothing selected only
// Add is enabled, with one row all four are, and with three rows Add and Delete.
void TFrameEventForumQuestionAttachments::SetActions() {
  const int selected = ListView->SelectedCount();
  ActionAddAttachment->SetEnabled(true);
  ActionDeleteAttachment->SetEnabled(selected >= 1);
  ActionViewAttachment->SetEnabled(selected == 1);
  ActionDownloadAttachment->SetEnabled(selected == 1);
}

void TFrameEventForumQuestionAttachments::AddFiles(const std::vector<std::string>& paths) {
  // Without a loaded question there is nowhere to put the files, and the paths are ignored.
  if (!FAttachments) return;
  for (const std::string& path : paths) AddAttachmentForFile(*FAttachments, path);
  // The list is rebuilt once, after the last file. That discards the old selection, so the actions
  // are worked out again.
  LoadList();
  SetActions();
}

void TFrameEventForumQuestionAttachments::ActionAddAttachmentExecute() {
  TFileDialogRequest request;
  request.Filter = TQVLibraryDocumentRevisionRoutines::Tr(SUploadFilter);
  request.AllowMultiSelect = true;
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  std::vector<std::string> files = request.Files;
  // Covers a prompt that fills in only the single name and leaves the list of files empty.
  if (files.empty() && !request.FileName.empty()) files.push_back(request.FileName);
  AddFiles(files);
}

void TFrameEventForumQuestionAttachments::ActionDeleteAttachmentExecute() {
  const std::vector<int> selected = ListView->SelectedIndexes();
  if (selected.empty() || !FAttachments) return;
  if (MessageDlg(::Translate(ForumAttachmentsNamespace, SPromptRemoveAttachments), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The attachments are collected while the row numbers are still valid. The rows are then deleted
  // from the last to the first, because a deletion moves up the rows below it: for rows 1 and 3,
  // deleting 1 first would turn row 3 into row 2.
  std::vector<TQVForumQuestionAttachment*> attachments;
  for (int index : selected)
    if (auto* attachment = TListViewHelperForumQuestionAttachments::AttachmentOfItem(ListView->Items(index)))
      attachments.push_back(attachment);
  // The items go first: a new attachment is freed with its element.
  for (auto at = selected.rbegin(); at != selected.rend(); ++at) ListView->DeleteItem(*at);
  for (TQVForumQuestionAttachment* attachment : attachments) RemoveAttachment(*FAttachments, *attachment);
  SetActions();
}

// Null unless exactly one row is selected. View and Download test for it, so they do nothing when
// called with no row or several.
TQVForumQuestionAttachment* TFrameEventForumQuestionAttachments::SelectedAttachment() const {
  return ListView->SelectedCount() == 1 ? TListViewHelperForumQuestionAttachments::AttachmentOfItem(ListView->Selected())
                                        : nullptr;
}

void TFrameEventForumQuestionAttachments::ActionViewAttachmentExecute() {
  if (TQVForumQuestionAttachment* attachment = SelectedAttachment())
    TFrameQVLibraryDocumentProperties::OpenCurrentRevision(attachment->GetLibraryDocument(), true, true);
}

// Takes the same path as View. Only the second argument differs: true to view, false to download.
void TFrameEventForumQuestionAttachments::ActionDownloadAttachmentExecute() {
  if (TQVForumQuestionAttachment* attachment = SelectedAttachment())
    TFrameQVLibraryDocumentProperties::OpenCurrentRevision(attachment->GetLibraryDocument(), false, true);
}
