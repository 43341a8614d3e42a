/*
 * Edits the files attached to a profile, and their revisions, in three dialogs: one for an
 * attachment, one for a single revision and one that lists all revisions. Each dialog works on its
 * own copy, made in Prepare, so cancelling leaves the caller's object as it was. The two property
 * dialogs move values from the model into an edit record, from there into the controls, and back
 * again on OK, where they store, validate and then close. The revision list opens the revision
 * dialog through a replaceable function and takes the result back as XML. Files are sent
 * separately, by UploadPendingRevisions.
 */
#include "client/suppliers/ui/UnitFormQVSchemaAttachments.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/shell/ui/UnitFormWait.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Keeps the calendar day only. A value of 5 March 14:30 becomes 5 March here, and FromQDate turns
// that into 5 March without a time, so a round trip through the controls drops the time of day.
QDate ToQDate(TDateTime value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

// "Select File to Add": the chosen path, or empty when cancelled.
std::string BrowseForFile(const std::string& current) {
  // The current path is offered as the starting name, and only an existing file can be chosen.
  // Callers treat an empty result as "leave the edit alone".
  TFileDialogRequest request;
  request.Title = "Select File to Add";
  request.Filter = "Any file (*.*)|*.*";
  request.FileName = current;
  request.FileMustExist = true;
  return QuarnelPrompt().PromptForFileName(request) ? request.FileName : std::string();
}

// Adds the OK and Cancel row shared by the two property dialogs. OK does not close the form by
// itself: the passed handler must set the modal result once its checks have passed. The handler is
// captured by value, so it outlives this call.
void OkCancelButtons(TQuarnelForm* form, QVBoxLayout* layout, TActionList* list, std::function<void()> ok) {
  TAction* okAction = list->AddAction("ActionOK", "OK", [form, ok](TAction*) { SafeCall(form, ok); });
  TAction* cancel = list->AddAction("ActionCancel", "Cancel", [form](TAction*) { form->SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {okAction, cancel}) {
    // Cuts the six letters of "Action" off the name, so "ActionOK" gives "ButtonOK". An action put
    // in this list needs that prefix.
    auto* button = new TButton(form, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

}  // namespace

// ---- Dates ----------------------------------------------------------------------------------

void TRevisionDateControls::Build(QWidget* owner, QFormLayout* form) {
  // Creates the controls as children of the owner, which deletes them; this object only keeps
  // pointers to them.
  DateEffective = new QDateEdit(owner);
  DateEffective->setObjectName("DateEffective");
  DateEffective->setCalendarPopup(true);
  DateExpiration = new QDateEdit(owner);
  DateExpiration->setObjectName("DateExpiration");
  DateExpiration->setCalendarPopup(true);
  CheckBoxNeverExpires = new QCheckBox("&Does not expire", owner);
  CheckBoxNeverExpires->setObjectName("CheckBoxNeverExpires");
  MemoNotes = new QPlainTextEdit(owner);
  MemoNotes->setObjectName("MemoNotes");
  MemoNotes->setFixedHeight(70);
  form->addRow("&Effective Date:", DateEffective);
  auto* expiration = new QHBoxLayout();
  expiration->addWidget(DateExpiration);
  expiration->addWidget(CheckBoxNeverExpires);
  expiration->addStretch(1);
  // The row's field is a layout, not a widget, so Qt cannot link the label to it. The buddy is set
  // by hand to make Alt+X reach the date.
  auto* label = new QLabel("E&xpiration Date:", owner);
  label->setBuddy(DateExpiration);
  form->addRow(label, expiration);
  form->addRow("Revision &Notes:", MemoNotes);
  // The lambda keeps a pointer to this object, so it must stay at its address as long as the owner
  // can send signals. Both dialogs hold it as their member Dates.
  QObject::connect(CheckBoxNeverExpires, &QCheckBox::toggled, owner,
                   [this](bool never) { EnableEditControl(DateExpiration, !never); });
}

// Fills the controls from the record and can be called again for another revision.
void TRevisionDateControls::Show(const TRevisionEdit& edit) {
  DateEffective->setDate(ToQDate(edit.Effective));
  DateExpiration->setDate(ToQDate(edit.Expiration));
  CheckBoxNeverExpires->setChecked(edit.NeverExpires);
  // Set explicitly because toggled fires only when the state changes. If the box was already clear
  // and NeverExpires is false, setChecked sends no signal and the date would keep its earlier
  // state.
  EnableEditControl(DateExpiration, !edit.NeverExpires);
  MemoNotes->setPlainText(QString::fromStdString(edit.Notes));
}

// The expiration date is read even when the box is ticked and the control disabled, so whoever
// uses the record must look at NeverExpires first.
void TRevisionDateControls::Read(TRevisionEdit& edit) const {
  edit.Effective = FromQDate(DateEffective->date());
  edit.NeverExpires = CheckBoxNeverExpires->isChecked();
  edit.Expiration = FromQDate(DateExpiration->date());
  edit.Notes = MemoNotes->toPlainText().toStdString();
}

// ---- Attachment dialog ----------------------------------------------------------------------

TFormQVSchemaAttachmentProperties::TFormQVSchemaAttachmentProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVSchemaAttachmentProperties");
  SetCaption("File Properties");
  SetPosition(TPosition::poScreenCenter);
  resize(560, 460);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSupplierPageHeader(this, "Attachment Properties",
                           "Select the file to attach, the associated profile field, and additional information about "
                           "the file."));
  auto* form = new QFormLayout();
  AddSupplierFileRow(this, form, EditFile, ButtonBrowse);
  ComboBoxField = new QComboBox(this);
  ComboBoxField->setObjectName("ComboBoxField");
  form->addRow("&Profile Field:", ComboBoxField);
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  form->addRow("&Name:", EditName);
  MemoDescription = new QPlainTextEdit(this);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setFixedHeight(60);
  form->addRow("&Description:", MemoDescription);
  Dates.Build(this, form);
  layout->addLayout(form);
  layout->addStretch(1);
  auto* list = new TActionList(this, "ActionList");
  OkCancelButtons(this, layout, list, [this] { ActionOKExecute(); });
  connect(ButtonBrowse, &QPushButton::clicked, this, [this] {
    // A cancelled prompt returns an empty path, and the file already shown is kept.
    const std::string path = BrowseForFile(EditFile->text().toStdString());
    if (!path.empty()) EditFile->setText(QString::fromStdString(path));
  });
  // textEdited is sent for typing but not for setText, so names filled in by the code do not count
  // as the user's own.
  connect(EditName, &QLineEdit::textEdited, this, [this] { FNameEdited = true; });
  // Suggests a name from the file while the stored document has none and the user has not typed
  // one. Picking a second file therefore replaces the suggestion from the first, but a typed name
  // stays.
  connect(EditFile, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FAttachment && FAttachment->GetLibraryDocument().GetName().GetText().empty() && !FNameEdited)
      EditName->setText(QString::fromStdString(NameFromFile(text.toStdString())));
  });
}

TFormQVSchemaAttachmentProperties::~TFormQVSchemaAttachmentProperties() = default;

// Loads a copy of the attachment and decides whether this is a new file or an existing one. That
// choice, kept in FNewFile, governs which controls are open and how OK stores the result.
void TFormQVSchemaAttachmentProperties::Prepare(TQVSchemaInstanceDocument& attachment,
                                                const std::vector<TQVSchemaFieldDefinition*>& fields, int schemaType) {
  FAttachment = TQVSchemaInstanceDocument::CreateCopy(attachment);
  // Only a new attachment gets its document type, chosen by the schema type, and the signed-in
  // user as owner; an existing one keeps both. Without a server the owner is not set.
  if (FAttachment->IsNew()) {
    FAttachment->GetLibraryDocument().GetLibraryDocumentTypeID().SetAsInteger(LibraryDocumentTypeFor(schemaType));
    if (GQuarnelServer) FAttachment->GetLibraryDocument().GetOwnerUserID().SetAsString(GQuarnelServer->UserId());
  }
  // FRevision points into the copy, not into the caller's attachment, and must not be used after
  // FAttachment is replaced. An attachment without a current revision counts as a new file and
  // gets a revision to hold the edits.
  FRevision = FAttachment->GetCurrentRevision();
  FNewFile = FRevision == nullptr;
  if (FNewFile) FRevision = &FAttachment->AddRevision();
  const TAttachmentEdit edit = ReadAttachmentEdit(*FAttachment, *FRevision, Date());
  // Setting the file can fire the name suggestion, so the stored name has to be written after it.
  // FNameEdited is then reset, so that a reused dialog starts with suggestions on.
  EditFile->setText(QString::fromStdString(edit.Revision.File));
  EditName->setText(QString::fromStdString(edit.Name));
  FNameEdited = false;
  MemoDescription->setPlainText(QString::fromStdString(edit.Description));
  ComboBoxField->clear();
  // FFieldIDs runs parallel to the combo box: entry i is the ID of item i. Both are cleared and
  // filled together.
  FFieldIDs.clear();
  for (TQVSchemaFieldDefinition* field : fields) {
    // Only attachment fields are offered. With a text field followed by attachment fields A and B,
    // the box holds A and B at 0 and 1, so a combo index is no index into fields.
    if (field->GetSchemaFieldTypeID().GetAsInteger() != AttachmentFieldType) continue;
    ComboBoxField->addItem(QString::fromStdString(field->GetFieldName().GetText()));
    FFieldIDs.push_back(field->GetSchemaFieldDefinitionID().GetAsString());
    if (FFieldIDs.back() == edit.FieldID) ComboBoxField->setCurrentIndex(ComboBoxField->count() - 1);
  }
  // Without a stored field the first one is preselected, or nothing when the profile type has no
  // attachment field.
  if (edit.FieldID.empty()) ComboBoxField->setCurrentIndex(ComboBoxField->count() > 0 ? 0 : -1);
  Dates.Show(edit.Revision);
  // The file and its field can be chosen only for a new file. For an existing one the name,
  // description, dates and notes remain open.
  for (QWidget* control : {static_cast<QWidget*>(EditFile), static_cast<QWidget*>(ButtonBrowse),
                           static_cast<QWidget*>(ComboBoxField)})
    EnableEditControl(control, FNewFile);
}

bool TFormQVSchemaAttachmentProperties::Execute(TQVSchemaInstanceDocument& attachment,
                                                const std::vector<TQVSchemaFieldDefinition*>& fields, int schemaType) {
  Prepare(attachment, fields, schemaType);
  return ShowModal() == mrOk;
}

// Collects the controls into one record, stores it in the copy and validates the copy. The result
// is set last, so an exception from either step leaves the dialog open with the user's input.
void TFormQVSchemaAttachmentProperties::ActionOKExecute() {
  TAttachmentEdit edit;
  edit.Revision.File = EditFile->text().toStdString();
  const int field = ComboBoxField->currentIndex();
  // With nothing selected the index is -1 and the field ID is left empty; the range test also
  // keeps the lookup inside FFieldIDs.
  edit.FieldID = field >= 0 && field < static_cast<int>(FFieldIDs.size()) ? FFieldIDs[field] : std::string();
  edit.Name = EditName->text().toStdString();
  edit.Description = MemoDescription->toPlainText().toStdString();
  Dates.Read(edit.Revision);
  // The file the user named may be sent.
  if (FNewFile && !edit.Revision.File.empty()) TQVLibraryDocumentRevisionRoutines::RecordChosenFile(edit.Revision.File);
  // Validation looks at the attachment and the revision rather than at the record, so the edits
  // have to be stored first.
  StoreAttachmentEdit(*FAttachment, *FRevision, FNewFile, edit);
  ValidateAttachmentEdit(*FAttachment, *FRevision, FNewFile);
  SetModalResult(mrOk);
}

// ---- Revision dialog ------------------------------------------------------------------------

TFormQVSchemaAttachmentRevisionProperties::TFormQVSchemaAttachmentRevisionProperties(QWidget* owner)
    : TQuarnelForm(owner) {
  SetName("FormQVSchemaAttachmentRevisionProperties");
  SetCaption("Revision Properties");
  SetPosition(TPosition::poScreenCenter);
  resize(540, 360);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSupplierPageHeader(this, "Revision Selection",
                           "Select the document to be uploaded and detail the changes that have been made since the "
                           "previous revision."));
  auto* form = new QFormLayout();
  AddSupplierFileRow(this, form, EditFile, ButtonBrowse);
  Dates.Build(this, form);
  layout->addLayout(form);
  layout->addStretch(1);
  auto* list = new TActionList(this, "ActionList");
  OkCancelButtons(this, layout, list, [this] { ActionOKExecute(); });
  connect(ButtonBrowse, &QPushButton::clicked, this, [this] {
    const std::string path = BrowseForFile(EditFile->text().toStdString());
    if (!path.empty()) EditFile->setText(QString::fromStdString(path));
  });
}

TFormQVSchemaAttachmentRevisionProperties::~TFormQVSchemaAttachmentRevisionProperties() = default;

// Copies the revision and notes whether it is new. The caller gets changes only by reading
// GetRevision after Execute returns true.
void TFormQVSchemaAttachmentRevisionProperties::Prepare(TQVSchemaInstanceDocumentRevision& revision) {
  FRevision = TQVSchemaInstanceDocumentRevision::CreateCopy(revision);
  FNew = FRevision->IsNew();
  const TRevisionEdit edit = ReadRevisionEdit(*FRevision, Date());
  EditFile->setText(QString::fromStdString(edit.File));
  Dates.Show(edit);
  // The file belongs to a revision for good: once it is no longer new, only its dates and notes
  // can be edited.
  EnableEditControl(EditFile, FNew);
  EnableEditControl(ButtonBrowse, FNew);
}

bool TFormQVSchemaAttachmentRevisionProperties::Execute(TQVSchemaInstanceDocumentRevision& revision,
                                                        TQVSchemaInstanceDocument&) {
  Prepare(revision);
  return ShowModal() == mrOk;
}

// Follows the same order as the attachment dialog: read, store in the copy, validate, close.
void TFormQVSchemaAttachmentRevisionProperties::ActionOKExecute() {
  TRevisionEdit edit;
  // For an existing revision the path is left empty on purpose, as the edit box then only displays
  // a name and no file is being chosen.
  edit.File = FNew ? EditFile->text().toStdString() : std::string();
  Dates.Read(edit);
  if (FNew && !edit.File.empty()) TQVLibraryDocumentRevisionRoutines::RecordChosenFile(edit.File);
  StoreRevisionEdit(*FRevision, FNew, edit);
  ValidateRevisionEdit(*FRevision, FNew);
  SetModalResult(mrOk);
}

// ---- Revision manager -----------------------------------------------------------------------

TFormQVSchemaAttachmentRevisions::TFormQVSchemaAttachmentRevisions(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVSchemaAttachmentRevisions");
  SetCaption("Attachment Revisions");
  SetPosition(TPosition::poScreenCenter);
  resize(820, 420);
  // Default editor, replaceable by the caller. The form and its copy of the revision end with this
  // function, so the edited state has to be handed out as XML before it returns. On cancel
  // resultXml is left untouched and the result is false.
  EditRevision = [](TQVSchemaInstanceDocumentRevision& revision, TQVSchemaInstanceDocument& attachment,
                    std::string& resultXml) {
    TFormQVSchemaAttachmentRevisionProperties form;
    if (!form.Execute(revision, attachment)) return false;
    resultXml = form.GetRevision().GetXML();
    return true;
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSupplierPageHeader(this, "Attachment Revisions",
                           "Download and view any of this file's revisions and/or upload new revisions.  Set a revision "
                           "as \"current\" and it will become the current version of this file to be used when the file "
                           "is downloaded or attached throughout the software."));
  ActionList = new TActionList(this, "ActionList");
  // Shared by the actions that need a row; it looks up the selection at each update instead of
  // remembering it.
  const auto selected = [this](TAction* a) { a->SetEnabled(SelectedRevision() != nullptr); };
  ActionNewRevision = ActionList->AddAction("ActionNewRevision", "&New Revision...",
                                            [this](TAction*) { SafeCall(this, [this] { NewRevision(); }); });
  ActionEditProperties = ActionList->AddAction(
      "ActionEditProperties", "&Edit Properties...", [this](TAction*) { SafeCall(this, [this] { EditSelected(); }); },
      selected);
  ActionEditProperties->SetShortCut("Ctrl+Return");
  ActionDownload = ActionList->AddAction(
      "ActionDownload", "&Download...",
      [this](TAction*) {
        // The save prompt is passed in as a function, so the routine itself decides when to ask
        // for a file name.
        SafeCall(this, [this] {
          if (TQVSchemaInstanceDocumentRevision* revision = SelectedRevision())
            TQVLibraryDocumentRevisionRoutines::OpenRevision(
                revision->GetLibraryDocumentRevision(), false, false,
                [](TFileDialogRequest& request) { return QuarnelPrompt().PromptForFileName(request); });
        });
      },
      selected);
  ActionCurrent = ActionList->AddAction(
      "ActionCurrent", "&Current", [this](TAction*) { SafeCall(this, [this] { ToggleCurrent(); }); },
      [this](TAction* a) {
        TQVSchemaInstanceDocumentRevision* revision = SelectedRevision();
        a->SetEnabled(revision != nullptr);
        // The check mark comes from the model, not from the click. Clicking flips it in Qt first,
        // and the refresh after ToggleCurrent then sets it to what the revision really holds.
        a->SetChecked(revision && revision->GetLibraryDocumentRevision().GetIsCurrent().GetAsBoolean());
      });
  ActionCurrent->setCheckable(true);
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("ToolBarRevisions");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* a : {ActionNewRevision, ActionEditProperties, ActionDownload, ActionCurrent}) toolbar->addAction(a);
  layout->addWidget(toolbar);
  ListViewRevisions = new QTreeWidget(this);
  ListViewRevisions->setObjectName("ListViewRevisions");
  ListViewRevisions->setRootIsDecorated(false);
  ListViewRevisions->setHeaderLabels(
      {"Revision #", "File Name", "Uploaded By", "Uploaded At", "Effective Date", "Expiration Date"});
  // One width per header label; a new column needs an entry here and a higher loop limit.
  const int widths[] = {65, 150, 150, 112, 112, 112};
  for (int i = 0; i < 6; ++i) ListViewRevisions->setColumnWidth(i, widths[i]);
  ListViewRevisions->header()->setSectionsClickable(false);
  layout->addWidget(ListViewRevisions, 1);
  // Refreshes the actions on each move of the selection, so that Edit, Download and the Current
  // mark match the row at once.
  connect(ListViewRevisions, &QTreeWidget::currentItemChanged, this, [this] { ActionList->UpdateActions(); });
  // Double-clicking goes to the same routine as Download, but with both flags true and an empty
  // function in place of the file prompt.
  connect(ListViewRevisions, &QTreeWidget::itemDoubleClicked, this, [this] {
    SafeCall(this, [this] {
      if (TQVSchemaInstanceDocumentRevision* revision = SelectedRevision())
        TQVLibraryDocumentRevisionRoutines::OpenRevision(revision->GetLibraryDocumentRevision(), true, true, {});
    });
  });
  ActionFinish = ActionList->AddAction("ActionFinish", "Finish", [this](TAction*) { SetModalResult(mrOk); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // The dialog has a single page, so Back is shown disabled and has no action bound to it.
  auto* back = new TButton(this, "ButtonBack", "< Back");
  back->setEnabled(false);
  buttons->addWidget(back);
  for (TAction* action : {ActionFinish, ActionCancel}) {
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
}

TFormQVSchemaAttachmentRevisions::~TFormQVSchemaAttachmentRevisions() = default;

// All later adding, removing and editing happens in this copy. The rows point into it, so the list
// is rebuilt as soon as it is replaced.
void TFormQVSchemaAttachmentRevisions::Prepare(TQVSchemaInstanceDocument& attachment) {
  FAttachment = TQVSchemaInstanceDocument::CreateCopy(attachment);
  Fill();
}

bool TFormQVSchemaAttachmentRevisions::Execute(TQVSchemaInstanceDocument& attachment) {
  Prepare(attachment);
  return ShowModal() == mrOk;
}

// Rebuilds the rows from the copy and tries to keep the selection. It has to follow every change
// to the revisions, since the rows hold texts and pointers taken at the time of the last fill.
void TFormQVSchemaAttachmentRevisions::Fill() {
  // Must be read before clear deletes the items. The pointer is only compared below, never
  // followed.
  const TQVSchemaInstanceDocumentRevision* keep = SelectedRevision();
  ListViewRevisions->clear();
  for (TQVSchemaInstanceDocumentRevision* revision : ShownRevisions(*FAttachment)) {
    const TRevisionRow row = RevisionRowOf(*revision, *FAttachment);
    auto* item = new QTreeWidgetItem(ListViewRevisions, QStringList{QString::fromStdString(row.Number),
                                                                    QString::fromStdString(row.FileName),
                                                                    QString::fromStdString(row.UploadedBy),
                                                                    QString::fromStdString(row.UploadedAt),
                                                                    QString::fromStdString(row.Effective),
                                                                    QString::fromStdString(row.Expires)});
    item->setIcon(0, style()->standardIcon(row.Current ? QStyle::SP_DialogApplyButton : QStyle::SP_FileIcon));
    // The row carries the address of its revision without owning it. It stays usable only while
    // that revision remains in FAttachment.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(revision)));
    // If the earlier revision is no longer shown, no row matches and this loop selects nothing.
    if (revision == keep) ListViewRevisions->setCurrentItem(item);
  }
  GrowColumnsToContents(ListViewRevisions);
  // Needed even when the selection did not move, because the revision under it may have changed
  // its current state.
  ActionList->UpdateActions();
}

// Returns null when no row is current; callers have to test for it. The cast relies on Fill having
// stored exactly this pointer type.
TQVSchemaInstanceDocumentRevision* TFormQVSchemaAttachmentRevisions::SelectedRevision() const {
  QTreeWidgetItem* item = ListViewRevisions->currentItem();
  return item ? static_cast<TQVSchemaInstanceDocumentRevision*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// Adds the revision to the copy before editing, because the editor needs a real revision with its
// attachment. Cancelling takes it out again, so no empty revision is left behind.
void TFormQVSchemaAttachmentRevisions::NewRevision() {
  TQVSchemaInstanceDocumentRevision& added = FAttachment->AddRevision();
  std::string xml;
  if (!EditRevision(added, *FAttachment, xml)) {
    FAttachment->GetRevisions().Remove(added);
    Fill();
    return;
  }
  // The editor changed only its own copy; this brings the accepted values into the revision that
  // the attachment holds.
  added.SetXML(xml);
  // The new revision becomes the only current one.
  added.GetLibraryDocumentRevision().GetIsCurrent().SetAsBoolean(false);
  // The toggle works as "switch on" here only because the flag was cleared just before. Were it
  // still set, the same call would act on a revision that is already current.
  ToggleCurrentRevision(*FAttachment, added);
  Fill();
  // Fill restores the earlier selection, so the new row has to be looked up by address. With the
  // second row selected before, Fill selects that one again and this loop then moves on to the
  // added revision.
  for (int i = 0; i < ListViewRevisions->topLevelItemCount(); ++i)
    if (ListViewRevisions->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == &added)
      ListViewRevisions->setCurrentItem(ListViewRevisions->topLevelItem(i));
}

// Cancelling needs no undo, since the revision is written only after the editor returned true.
void TFormQVSchemaAttachmentRevisions::EditSelected() {
  TQVSchemaInstanceDocumentRevision* revision = SelectedRevision();
  if (!revision) return;
  std::string xml;
  if (!EditRevision(*revision, *FAttachment, xml)) return;
  revision->SetXML(xml);
  Fill();
}

// Refills even when nothing is selected, which also puts the check mark of the action back in step
// with the model.
void TFormQVSchemaAttachmentRevisions::ToggleCurrent() {
  if (TQVSchemaInstanceDocumentRevision* revision = SelectedRevision()) ToggleCurrentRevision(*FAttachment, *revision);
  Fill();
}

// Sends the files of the pending revisions of a whole profile, one after another, and uses none of
// the dialog's own state. An exception from one upload ends the loop: the files before it have
// been sent, the later ones have not.
void TFormQVSchemaAttachmentRevisions::UploadPendingRevisions(TQVSchemaInstance& instance) {
  const std::vector<TQVSchemaInstanceDocumentRevision*> pending = PendingRevisions(instance);
  // Returns before the wait window is created, so it does not flash up when there is nothing to
  // send.
  if (pending.empty()) return;
  const char* ns = "TFormQVSchemaAttachmentRevisions";
  TFormWait wait;
  wait.ShowWait(::Translate(ns, SUploadWaitCaption), "", 4, true);
  wait.SetProgressMin(0);
  wait.SetProgressMax(static_cast<int>(pending.size()));
  int done = 0;
  for (TQVSchemaInstanceDocumentRevision* revision : pending) {
    TQVLibraryDocumentRevision& library = revision->GetLibraryDocumentRevision();
    // The text is set before the upload, so the window names the file being sent, not the last one
    // finished.
    wait.SetMessageText(Format(::Translate(ns, SUploadingWaitText), {library.GetFileName().GetText()}));
    TQVLibraryDocumentRevisionRoutines::UploadRevisionFile(library);
    // Counts finished files: with three pending the bar stands at 0 during the first upload and
    // reaches its maximum of 3 after the last.
    wait.SetProgressPosition(++done);
  }
}
