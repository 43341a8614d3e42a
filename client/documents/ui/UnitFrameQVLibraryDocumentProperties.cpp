/*
 * Edits the name and description of a library document and manages its revisions. SetDocument
 * fills the controls and the revision list, and ApplyChanges writes name and description back,
 * while the revision commands act on the document at once. A list helper ties each row to a
 * revision object, and the commands find their target through the selected row. The file work is
 * left to the shared revision routines, which receive the file dialog as a callback. Changes of
 * selection and finished commands end in UpdateActions, which sets the commands to match the
 * selection and the document.
 */
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/documents/ui/UnitDocumentDialogControls.h"
#include "client/documents/ui/UnitLibraryDocumentImages.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextLibraryDocumentProperties = 8000;

// Passed to the revision routines as their way to ask for a file, so they need not know the prompt
// service.
bool PromptFileDialog(TFileDialogRequest& request) { return QuarnelPrompt().PromptForFileName(request); }

}  // namespace

// ---- The revision list ---------------------------------------------------------------------------

void TListViewHelperLibraryDocumentRevisions::Populate(TQVLibraryDocument* document) {
  // The pointer is kept, so that a later Populate without an argument can refresh the rows from
  // the same document. A null document gives an empty list.
  FDocument = document;
  Populate();
}

void TListViewHelperLibraryDocumentRevisions::Populate() {
  TListView* list = ListView();
  list->BeginUpdate();
  list->ClearItems();
  if (FDocument) {
    TQVLibraryDocumentRevisionList& revisions = FDocument->GetRevisions().GetList();
    for (int i = 0; i < revisions.Count(); ++i) {
      TQVLibraryDocumentRevision& revision = revisions.GetItem(i);
      // Deleted revisions stay in the document's list and are merely left out here, so a row index
      // is not an index into the revisions. The row holds a pointer to the revision, not a copy,
      // and must be gone before the revision is freed.
      if (!revision.GetIsDeleted().GetAsBoolean())
        AddItem(&revision, ListItemHelperClassOf<TListItemHelperLibraryDocumentRevision>());
    }
  }
  list->EndUpdate();
  Resort();
}

// Sorts by falling revision number: for 3 and 2 the result is -1, so 3 stands first. A row without
// a revision counts as 0 and goes below the numbered ones. Uploading relies on this order when it
// selects the first row.
int TListViewHelperLibraryDocumentRevisions::CompareItems(TListItem* item1, TListItem* item2) {
  TQVLibraryDocumentRevision* a = GetRevisionOfItem(item1);
  TQVLibraryDocumentRevision* b = GetRevisionOfItem(item2);
  const int na = a ? a->GetRevision().GetAsInteger() : 0;
  const int nb = b ? b->GetRevision().GetAsInteger() : 0;
  return nb < na ? -1 : (nb > na ? 1 : 0);
}

TQVLibraryDocumentRevision* TListViewHelperLibraryDocumentRevisions::GetRevisionOfItem(const TListItem* item) {
  return dynamic_cast<TQVLibraryDocumentRevision*>(ItemDataObject(item));
}

// The list allows several rows to be selected, so anything but exactly one counts as no selection.
// With raise set the result is never null, because the method throws instead; with raise off the
// caller must test it.
TQVLibraryDocumentRevision* TListViewHelperLibraryDocumentRevisions::GetSelectedRevision(bool raise) {
  if (ListView()->SelectedCount() == 1)
    if (TQVLibraryDocumentRevision* revision = GetRevisionOfItem(ListView()->Selected())) return revision;
  if (raise) throw EQVDocumentsError(TQVLibraryDocumentRevisionRoutines::Tr(SErrorNoRevisionSelected));
  return nullptr;
}

bool TListViewHelperLibraryDocumentRevisions::RemoveSelectedRevision(bool ask) {
  TQVLibraryDocumentRevision* revision = GetSelectedRevision(true);
  TListItem* item = ListView()->Selected();
  // Both checks, for a single selected row and for a removable revision, come before the question,
  // so the user is not asked to confirm a removal that would then be refused. False is returned
  // just when the user cancels; the other refusals are exceptions.
  TQVLibraryDocumentRevisionRoutines::CheckRemovable(*FDocument, *revision);
  if (ask && MessageDlg(TQVLibraryDocumentRevisionRoutines::Tr(SPromptRemoveRevision), TMsgDlgType::mtConfirmation,
                        TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return false;
  // The item goes first: a revision not stored yet is freed with its element.
  ListView()->DeleteItem(item->Index());
  TQVLibraryDocumentRevisionRoutines::RemoveRevision(*FDocument, *revision);
  return true;
}

// Each row's flag is set from its selection, which marks the new current revision and unmarks the
// former one in a single pass. Exactly one row must be selected for one revision to end up
// current; UpdateActions enables the command under that condition. Deleted revisions have no row
// and keep their flag.
void TListViewHelperLibraryDocumentRevisions::SetSelectedAsCurrent() {
  TListView* list = ListView();
  for (int i = 0; i < list->ItemCount(); ++i) {
    TListItem* item = list->Items(i);
    if (TQVLibraryDocumentRevision* revision = GetRevisionOfItem(item)) revision->GetIsCurrent().SetAsBoolean(item->Selected());
    // The mark is part of the row's display, so rows that lost the flag must be refreshed as well
    // as the one that gained it.
    if (TListItemHelper* helper = ItemHelper(item)) helper->Refresh();
  }
}

// Can run many times for one row, hence the clearing of the subitems before they are added again.
// Their order must match the columns File Name, Revised By and Revision Time; the caption is the
// number column.
void TListItemHelperLibraryDocumentRevision::Refresh() {
  auto* revision = dynamic_cast<TQVLibraryDocumentRevision*>(DataObject());
  if (!revision || !Item()) return;
  Item()->SetCaption(IntToStr(revision->GetRevision().GetAsInteger()));
  Item()->SetImageIndex(0);
  Item()->ClearSubItems();
  Item()->AddSubItem(revision->GetFileName().GetAsString());
  Item()->AddSubItem(revision->GetRevisedByName());
  Item()->AddSubItem(revision->GetRevisionDateTime().GetDisplayText());
  TListItemHelper::Refresh();
}

// The result is an index into the state images that the frame sets up, so the two must change
// together. A row without a revision gets the blank image.
int TListItemHelperLibraryDocumentRevision::GetStateIndex() {
  auto* revision = dynamic_cast<TQVLibraryDocumentRevision*>(DataObject());
  return revision && revision->GetIsCurrent().GetAsBoolean() ? 1 : 0;
}

// ---- The frame -----------------------------------------------------------------------------------

TFrameQVLibraryDocumentProperties::TFrameQVLibraryDocumentProperties(QWidget* owner) : TQuarnelFrame(owner) {
  SetName("FrameQVLibraryDocumentProperties");
  auto* layout = new QVBoxLayout(this);
  LabelHeader = NewHeaderLabel(this, "Attachment Properties");
  layout->addWidget(LabelHeader);
  LabelDescription = new QLabel(
      "Specify a name and description of the attachment, view the revision history, and upload new revisions.", this);
  LabelDescription->setObjectName("LabelDescription");
  LabelDescription->setWordWrap(true);
  layout->addWidget(LabelDescription);

  auto* general = new QGroupBox("General Information", this);
  general->setObjectName("GroupBoxGeneral");
  auto* grid = new QGridLayout(general);
  auto* labelName = new QLabel("&Name:", general);
  labelName->setObjectName("LabelName");
  EditName = new QLineEdit(general);
  EditName->setObjectName("EditName");
  labelName->setBuddy(EditName);
  auto* labelMemo = new QLabel("&Description:", general);
  labelMemo->setObjectName("LabelMemoDescription");
  MemoDescription = new QPlainTextEdit(general);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setFixedHeight(60);
  labelMemo->setBuddy(MemoDescription);
  grid->addWidget(labelName, 0, 0);
  grid->addWidget(EditName, 0, 1);
  grid->addWidget(labelMemo, 1, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, 1, 1);
  layout->addWidget(general);

  ActionList = new TActionList(this, "ActionList");
  ActionUploadRevision = ActionList->AddAction("ActionUploadRevision", "&Upload Revision...",
                                               [this](TAction*) { ActionUploadRevisionExecute(); });
  ActionViewRevision =
      ActionList->AddAction("ActionViewRevision", "&View Revision", [this](TAction*) { ActionViewRevisionExecute(); });
  ActionDownloadRevision = ActionList->AddAction("ActionDownloadRevision", "&Download Revision...",
                                                 [this](TAction*) { ActionDownloadRevisionExecute(); });
  ActionSetAsCurrent =
      ActionList->AddAction("ActionSetAsCurrent", "Set as &Current", [this](TAction*) { ActionSetAsCurrentExecute(); });
  ActionRemove = ActionList->AddAction("ActionRemove", "&Remove", [this](TAction*) { ActionRemoveExecute(); });
  ActionRemove->SetShortCut("Del");
  ActionHelp = ActionList->AddAction("ActionHelp", "&Help", [this](TAction*) { ActionHelpExecute(); });
  ActionHelp->SetShortCut("F1");
  ActionHelp->SetHelpContext(HelpContextLibraryDocumentProperties);

  ToolBar = new TToolBar(this, "ToolBar");
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  AddActionItems(ToolBar, PopupMenu,
                 {ActionUploadRevision, ActionViewRevision, ActionDownloadRevision, ActionSetAsCurrent, ActionRemove,
                  ActionHelp});
  layout->addWidget(ToolBar);

  ListViewRevisions = new TListView(this, "ListViewRevisions");
  ListViewRevisions->SetViewStyle(TViewStyle::vsReport);
  ListViewRevisions->SetReadOnly(true);
  ListViewRevisions->SetMultiSelect(true);
  ListViewRevisions->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewRevisions->SetSmallImages(LibraryDocumentImages());
  ListViewRevisions->SetPopupMenu(PopupMenu);
  ListViewRevisions->AddColumn("#", 70);
  ListViewRevisions->AddColumn("File Name", 170);
  ListViewRevisions->AddColumn("Revised By", 120);
  ListViewRevisions->AddColumn("Revision Time", 150);
  ListViewRevisions->OnSelectItem = [this](TListView*, TListItem*, bool) {
    SafeCall(this, [this] { ListViewRevisionsSelectItem(); });
  };
  layout->addWidget(ListViewRevisions, 1);

  // The helper works on the list view, so the list must be created first; UpdateActions at the end
  // needs both.
  FRevisionsHelper = std::make_unique<TListViewHelperLibraryDocumentRevisions>(ListViewRevisions);
  // The state image marks the current revision: nothing at 0, a tick at 1.
  FRevisionsHelper->SetCheckBoxes(true);
  if (TImageList* states = FRevisionsHelper->StateImages()) {
    states->Clear();
    states->Add(QIcon());
    states->Add(style()->standardIcon(QStyle::SP_DialogApplyButton));
  }
  // Wide enough for every command of the tool bar.
  setMinimumWidth(ToolBar->sizeHint().width() + 24);
  UpdateActions();
}

TFrameQVLibraryDocumentProperties::~TFrameQVLibraryDocumentProperties() {
  // The flag is set first, so that an UpdateActions call during the teardown returns before it
  // touches the helper. The selection handler is then detached, and the helper is released while
  // its list view still exists, as child widgets are destroyed after this body.
  FDestroying = true;
  ListViewRevisions->OnSelectItem = nullptr;
  FRevisionsHelper.reset();
}

// The frame keeps the pointer without owning the document, so the document must outlive its use
// here or be replaced with another call. Null empties the fields and the list. The description is
// converted to plain text for the memo, and ApplyChanges converts it back.
void TFrameQVLibraryDocumentProperties::SetDocument(TQVLibraryDocument* document) {
  FDocument = document;
  EditName->setText(QString::fromStdString(document ? document->GetName().GetAsString() : std::string()));
  MemoDescription->setPlainText(
      QString::fromStdString(document ? DescriptionToText(document->GetDescription().GetAsString()) : std::string()));
  FRevisionsHelper->Populate(document);
  UpdateActions();
}

// The values are written before Validate runs, so after a false result the document already holds
// the new name and description. False is also the answer when no document is set.
bool TFrameQVLibraryDocumentProperties::ApplyChanges() {
  if (!FDocument) return false;
  FDocument->GetName().SetAsString(EditName->text().toStdString());
  FDocument->GetDescription().SetAsString(TextToDescription(MemoDescription->toPlainText().toStdString()));
  return FDocument->Validate();
}

void TFrameQVLibraryDocumentProperties::SetRevisionsEditable(bool editable) {
  FRevisionsEditable = editable;
  UpdateActions();
}

void TFrameQVLibraryDocumentProperties::UpdateActions() {
  if (FDestroying) return;
  const int selected = ListViewRevisions->SelectedCount();
  // Asked without raising, because no selection or several rows is an ordinary state here.
  TQVLibraryDocumentRevision* revision = FRevisionsHelper->GetSelectedRevision(false);
  ActionUploadRevision->SetEnabled(FDocument != nullptr);
  ActionDownloadRevision->SetEnabled(selected == 1);
  ActionViewRevision->SetEnabled(ActionDownloadRevision->Enabled());
  // Compares object addresses, which works because the rows point at the document's own revision
  // objects. The revision that is already current cannot be set again.
  ActionSetAsCurrent->SetEnabled(selected == 1 && revision && FDocument &&
                                 revision != FDocument->GetCurrentRevision());
  ActionRemove->SetEnabled(selected >= 1);
}

// Guards upload, set as current and remove. It throws, so it must be the first step of such a
// command, before anything is changed. Viewing and downloading do not call it and still work when
// the revisions may not be edited.
void TFrameQVLibraryDocumentProperties::CheckRevisionsEditable() const {
  if (!FRevisionsEditable) throw EQVDocumentsError(Tr(SErrorCannotEditRevisions));
}

void TFrameQVLibraryDocumentProperties::ActionUploadRevisionExecute() {
  CheckRevisionsEditable();
  if (!FDocument) return;
  if (AddRevisionFromFile(*FDocument)) {
    // The new revision has no row yet, so the list is filled again from the same document. The old
    // selection is cleared, and the first row, which has the highest revision number, is selected.
    // When no revision was added, the list and its selection stay as they are.
    FRevisionsHelper->Populate();
    ListViewRevisions->SetItemIndex(-1);
    if (ListViewRevisions->ItemCount() > 0) ListViewRevisions->Items(0)->SetSelected(true);
  }
  UpdateActions();
}

void TFrameQVLibraryDocumentProperties::ActionViewRevisionExecute() {
  // The dereference is safe because GetSelectedRevision throws when asked to raise and not exactly
  // one row is selected. Viewing and downloading share OpenRevision and differ just in the view
  // argument.
  OpenRevision(*FRevisionsHelper->GetSelectedRevision(true), true, true);
  UpdateActions();
}

void TFrameQVLibraryDocumentProperties::ActionDownloadRevisionExecute() {
  OpenRevision(*FRevisionsHelper->GetSelectedRevision(true), false, true);
  UpdateActions();
}

void TFrameQVLibraryDocumentProperties::ActionSetAsCurrentExecute() {
  CheckRevisionsEditable();
  FRevisionsHelper->SetSelectedAsCurrent();
  UpdateActions();
}

void TFrameQVLibraryDocumentProperties::ActionRemoveExecute() {
  CheckRevisionsEditable();
  FRevisionsHelper->RemoveSelectedRevision(true);
  UpdateActions();
}

void TFrameQVLibraryDocumentProperties::ActionHelpExecute() { ShowFormHelp(ActionHelp->HelpContext()); }

void TFrameQVLibraryDocumentProperties::ListViewRevisionsSelectItem() { UpdateActions(); }

bool TFrameQVLibraryDocumentProperties::OpenRevision(TQVLibraryDocumentRevision& revision, bool view, bool open) {
  return TQVLibraryDocumentRevisionRoutines::OpenRevision(revision, view, open, PromptFileDialog);
}

bool TFrameQVLibraryDocumentProperties::OpenCurrentRevision(TQVLibraryDocument& document, bool view, bool open) {
  return TQVLibraryDocumentRevisionRoutines::OpenCurrentRevision(document, view, open, PromptFileDialog);
}

// A null result means that no revision was added; the upload command tests for this before it
// refreshes the list.
TQVLibraryDocumentRevision* TFrameQVLibraryDocumentProperties::AddRevisionFromFile(TQVLibraryDocument& document) {
  return TQVLibraryDocumentRevisionRoutines::AddRevisionFromFile(document, PromptFileDialog);
}
