/*
 * Builds the small modal dialogs of the contract workflow in code: a memo prompt, a rejection
 * prompt, a status override and an assign dialog with a supplier variant. They collect and check
 * input but do not change the contract; after OK the caller reads the result through getters such
 * as RejectNotes, NewState or SelectedUserID. A click handler that finds bad input throws before
 * SetModalResult, so SafeCall deals with the error and the dialog stays open. Override and assign
 * need Open, which Execute calls, before their checks have a contract state to work with. In the
 * assign dialog the candidate list and the combo box share one order, and the handlers convert
 * between the two by index.
 */
#include "client/contracts/ui/UnitFormQVContractWorkflowDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr const char* SWorkflowDialogsNamespace = "TFrameQVContractManagement";

std::string DialogText(const char* literal) { return ::Translate(SWorkflowDialogsNamespace, literal); }
QString QDialogText(const std::string& text) { return QString::fromStdString(text); }

// The title is escaped because it is placed inside bold markup, while the body text goes to its
// label as it is. The heading is returned and the body handed out through textLabel, so that a
// dialog can change both later, as SetTexts does.
QLabel* DialogHeader(QWidget* parent, QVBoxLayout* layout, const std::string& title, const std::string& text, QLabel** textLabel = nullptr) {
  auto* heading = new QLabel("<b>" + QDialogText(title).toHtmlEscaped() + "</b>", parent);
  heading->setObjectName("LabelHeader");
  auto* body = new QLabel(QDialogText(text), parent);
  body->setObjectName("LabelHeaderText");
  body->setWordWrap(true);
  layout->addWidget(heading);
  layout->addWidget(body);
  if (textLabel) *textLabel = body;
  return heading;
}

// Only creates and places the buttons. Each dialog must connect them itself, because some close
// directly on OK and others validate first.
void AddDialogButtons(QWidget* parent, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  auto* row = new QHBoxLayout();
  ok = new QPushButton("OK", parent);
  ok->setObjectName("ButtonOK");
  ok->setDefault(true);
  cancel = new QPushButton("Cancel", parent);
  cancel->setObjectName("ButtonCancel");
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
}

QPlainTextEdit* DialogNotesEdit(QWidget* parent, const char* name) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(name);
  // Tab moves on to the next control instead of entering a tab character, which keeps the dialogs
  // usable from the keyboard.
  edit->setTabChangesFocus(true);
  edit->setMinimumHeight(90);
  return edit;
}

// A memo's text with the platform's line breaks.
std::string DialogMemoText(const QPlainTextEdit* edit) {
  // toPlainText separates lines with a bare \n, so the loop widens each one: "a\nb" becomes
  // "a\r\nb".
  std::string text = edit->toPlainText().toStdString();
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

}  // namespace

// ---- TFormInputQueryMemo ----

TFormInputQueryMemo::TFormInputQueryMemo(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormInputQueryMemo");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  LabelPrompt = new QLabel(this);
  LabelPrompt->setObjectName("LabelPrompt");
  LabelPrompt->setWordWrap(true);
  Memo = DialogNotesEdit(this, "Memo");
  layout->addWidget(LabelPrompt);
  layout->addWidget(Memo, 1);
  AddDialogButtons(this, layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Unlike the other dialogs here, which call resize and can be laid out larger, this one has a
  // fixed size.
  setFixedSize(440, 260);
}

bool InputQueryMemo(const std::string& caption, const std::string& prompt, std::string& value) {
  TFormInputQueryMemo form;
  form.SetCaption(caption);
  form.LabelPrompt->setText(QDialogText(prompt));
  // setPlainText reads \r\n as a single break, so a text that came from an earlier call can be
  // passed in again without its blank lines doubling.
  form.Memo->setPlainText(QDialogText(value));
  // On any result but OK the method leaves before the assignment, so value keeps what the caller
  // passed in. An empty memo is accepted and makes value empty.
  if (form.ShowModal() != mrOk) return false;
  value = DialogMemoText(form.Memo);
  return true;
}

// ---- TFormQVContractRejectPrompt ----

TFormQVContractRejectPrompt::TFormQVContractRejectPrompt(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractRejectPrompt");
  SetCaption("Reject Contract");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  auto* layout = new QVBoxLayout(this);
  DialogHeader(this, layout, "Reject Contract",
         "Please enter a note to specify the reasons why you are rejecting the contract.  If you have made changes to the "
         "contract document, you may also upload a new revision.");
  auto* form = new QFormLayout();
  EditNotes = DialogNotesEdit(this, "EditNotes");
  auto* notesLabel = new QLabel("Rejection &Notes:", this);
  notesLabel->setBuddy(EditNotes);
  form->addRow(notesLabel, EditNotes);
  auto* fileRow = new QHBoxLayout();
  EditNewRevision = new QLineEdit(this);
  EditNewRevision->setObjectName("EditNewRevision");
  // Read-only, so the user cannot type a path; it comes from the file dialog opened by the button
  // beside it.
  EditNewRevision->setReadOnly(true);
  ButtonSelectFile = new QPushButton("...", this);
  ButtonSelectFile->setObjectName("ButtonSelectFile");
  ButtonSelectFile->setFixedWidth(32);
  fileRow->addWidget(EditNewRevision, 1);
  fileRow->addWidget(ButtonSelectFile);
  auto* fileLabel = new QLabel("New &Revision:", this);
  fileLabel->setBuddy(EditNewRevision);
  form->addRow(fileLabel, fileRow);
  layout->addLayout(form, 1);
  AddDialogButtons(this, layout, ButtonOK, ButtonCancel);
  // ButtonOKClick throws on an empty note. An exception must not escape into Qt's event loop,
  // hence the SafeCall around the handler.
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonSelectFile, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonSelectFileClick(); }); });
  resize(520, 300);
}

std::string TFormQVContractRejectPrompt::RejectNotes() const { return DialogMemoText(EditNotes); }
// Empty when no revision was selected, which is allowed: ButtonOKClick checks the note but not the
// file.
std::string TFormQVContractRejectPrompt::RevisionFile() const { return EditNewRevision->text().toStdString(); }

void TFormQVContractRejectPrompt::ButtonSelectFileClick() {
  TFileDialogRequest request;
  request.Title = "Select Revision";
  request.Filter = "Microsoft Word Documents (*.doc, *.docx)|*.doc;*.docx";
  request.FileMustExist = true;
  // Cancelling the file dialog leaves an earlier choice in place.
  if (QuarnelPrompt().PromptForFileName(request)) EditNewRevision->setText(QDialogText(request.FileName));
}

void TFormQVContractRejectPrompt::ButtonOKClick() {
  // Only an empty text is refused here; the note loop also refuses blanks.
  if (EditNotes->toPlainText().isEmpty()) throw EQuarnelError(DialogText(SErrorRejectNoteRequired));
  SetModalResult(mrOk);
}

// ---- TFormQVContractOverrideState ----

TFormQVContractOverrideState::TFormQVContractOverrideState(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractOverrideState");
  SetCaption("Override Contract Status");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  // Without a permission cache the answer is no, so Open refuses. The member is a replaceable
  // function, so another source of permissions can be set before Open is called.
  HasPermission = [](int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); };
  auto* layout = new QVBoxLayout(this);
  DialogHeader(this, layout, "Override the Contract Status",
         "Adjust the status of the contract as needed.  Because this overrides the traditional contract workflow, it should "
         "only be used when the status cannot otherwise be changed through the workflow.");
  auto* group = new QGroupBox("Status", this);
  group->setObjectName("GroupBoxStatus");
  auto* form = new QFormLayout(group);
  LabelOldStatusValue = new QLabel(group);
  LabelOldStatusValue->setObjectName("LabelOldStatusValue");
  auto* oldLabel = new QLabel("&Old Status:", group);
  oldLabel->setBuddy(LabelOldStatusValue);
  form->addRow(oldLabel, LabelOldStatusValue);
  ComboBoxNewStatus = new QComboBox(group);
  ComboBoxNewStatus->setObjectName("ComboBoxNewStatus");
  // The states 1 to 11 are added in order, so state n sits at index n - 1; state 4, for example,
  // is at index 3. Open and NewState rely on this, so a state left out or moved here would break
  // both.
  for (int state = 1; state <= 11; ++state) ComboBoxNewStatus->addItem(QDialogText(TQVContractStateProperty::StateDisplayText(state)));
  auto* stateLabel = new QLabel("New &Status:", group);
  stateLabel->setBuddy(ComboBoxNewStatus);
  form->addRow(stateLabel, ComboBoxNewStatus);
  EditNotes = DialogNotesEdit(group, "EditNotes");
  auto* notesLabel = new QLabel("&Notes:", group);
  notesLabel->setBuddy(EditNotes);
  form->addRow(notesLabel, EditNotes);
  layout->addWidget(group, 1);
  AddDialogButtons(this, layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  resize(520, 340);
}

void TFormQVContractOverrideState::Open(TQVContract& contract) {
  // Checked before any control is filled. Execute calls Open first, so without the right the
  // exception leaves Execute and the dialog is not shown.
  if (!HasPermission(PermissionOverrideContractState)) throw EQuarnelError(DialogText(SErrorNoOverridePermission));
  // Kept for ButtonOKClick, which compares the chosen state with the one the contract had when the
  // dialog was filled.
  FState = contract.GetContractStateID().GetState();
  LabelOldStatusValue->setText(QDialogText(TQVContractStateProperty::StateDisplayText(FState)));
  // A state outside 1 to 11 has no entry, so the combo box is left without a selection instead of
  // showing a wrong status.
  ComboBoxNewStatus->setCurrentIndex(FState >= 1 && FState <= 11 ? FState - 1 : -1);
}

bool TFormQVContractOverrideState::Execute(TQVContract& contract) {
  Open(contract);
  return ShowModal() == mrOk;
}

// The reverse of the mapping used in Open: index 3 gives state 4. With nothing selected the index
// is -1 and the result is 0, which is not one of the listed states.
int TFormQVContractOverrideState::NewState() const { return ComboBoxNewStatus->currentIndex() + 1; }
std::string TFormQVContractOverrideState::OverrideNotes() const { return DialogMemoText(EditNotes); }

void TFormQVContractOverrideState::ButtonOKClick() {
  // OverrideError returns null when the change is allowed, otherwise an untranslated message that
  // is translated here before it is raised.
  if (const char* error = TContractWorkflowActions::OverrideError(FState, NewState())) throw EQuarnelError(DialogText(error));
  SetModalResult(mrOk);
}

// ---- TFormQVContractAssign ----

TFormQVContractAssign::TFormQVContractAssign(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractAssign");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  auto* layout = new QVBoxLayout(this);
  // Created empty because the texts differ by variant; SetTexts fills both labels, so FHeader and
  // FHeaderText must be set before it runs.
  FHeader = DialogHeader(this, layout, "", "", &FHeaderText);
  auto* group = new QGroupBox("Assign", this);
  group->setObjectName("GroupBoxAssign");
  auto* form = new QFormLayout(group);
  LabelCurrentAssigneeValue = new QLabel(group);
  LabelCurrentAssigneeValue->setObjectName("LabelCurrentAssigneeValue");
  auto* currentLabel = new QLabel("&Current Assignee:", group);
  currentLabel->setBuddy(LabelCurrentAssigneeValue);
  form->addRow(currentLabel, LabelCurrentAssigneeValue);
  ComboBoxAssignee = new QComboBox(group);
  ComboBoxAssignee->setObjectName("ComboBoxAssignee");
  auto* assigneeLabel = new QLabel("New &Assignee:", group);
  assigneeLabel->setBuddy(ComboBoxAssignee);
  form->addRow(assigneeLabel, ComboBoxAssignee);
  EditNotes = DialogNotesEdit(group, "EditNotes");
  auto* notesLabel = new QLabel("&Note:", group);
  notesLabel->setBuddy(EditNotes);
  form->addRow(notesLabel, EditNotes);
  layout->addWidget(group, 1);
  AddDialogButtons(this, layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // activated is emitted for choices made by the user, not for setCurrentIndex in code. It also
  // fires when the current entry is chosen again, which currentIndexChanged would not do.
  connect(ComboBoxAssignee, QOverload<int>::of(&QComboBox::activated), this,
          [this] { SafeCall(this, [this] { ComboBoxAssigneeChange(); }); });
  SetTexts("Assign Contract", "Assign the Contract",
           "Assign the contract to another user.  Assigning the contract indicates that the assignee has something to do for "
           "the contract.");
  resize(520, 340);
}

// Defined here and not in the header because FPicker is a unique_ptr to a type the header only
// forward declares, and deleting it needs the complete type.
TFormQVContractAssign::~TFormQVContractAssign() = default;

void TFormQVContractAssign::SetTexts(const char* caption, const char* header, const char* text) {
  SetCaption(caption);
  // Repeats the bold markup and the escaping of DialogHeader, since setText replaces the whole
  // label content.
  FHeader->setText("<b>" + QString(header).toHtmlEscaped() + "</b>");
  FHeaderText->setText(text);
}

// Installs the two callbacks the candidate list uses to load a user and to test the assign right.
// Neither captures the form, so a list supplied by a caller does not depend on the dialog's
// lifetime through them.
void TFormQVContractAssign::PrepareCandidates(TContractAssignCandidates& list) {
  list.RequestUser = [](TQVUser& user) {
    if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
    RequestDataObject(*GQuarnelServer, user);
  };
  // The right through the user's own roles, those of module 0 of the viewed subdomain.
  list.HoldsAssignRight = [](TQVUser& user) {
    // With no permission cache, or none for the subdomain, the callback answers false for
    // whichever user is asked about.
    TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
    return cache && user.GetPermissions().HasPermission(PermissionAssignedContract, cache->GetRoles(0), 0);
  };
}

// Works on the list passed in and leaves the combo box alone, so candidates can also be collected
// into a list other than the dialog's own.
void TFormQVContractAssign::CollectCandidates(TQVContract& contract, bool supplier, TContractAssignCandidates& list) {
  PrepareCandidates(list);
  list.Collect(contract, supplier);
}

// Rebuilds the combo box as "(unassigned)", the candidates, then "Other...". With three candidates
// these are index 0, 1 to 3, and 4. SelectedUserID and ComboBoxAssigneeChange depend on this
// layout.
void TFormQVContractAssign::FillCombo(const std::string& selectUserId) {
  // Makes ComboBoxAssigneeChange return at once should it be called while the entries are being
  // replaced.
  FFilling = true;
  ComboBoxAssignee->clear();
  // These two entries are not translated.
  ComboBoxAssignee->addItem("(unassigned)");
  for (const TContractAssignCandidates::TCandidate& candidate : FCandidates.Items()) ComboBoxAssignee->addItem(QDialogText(candidate.Display));
  ComboBoxAssignee->addItem("Other...");
  const int index = selectUserId.empty() ? -1 : FCandidates.IndexOf(selectUserId);
  // Moves past the "(unassigned)" entry: the candidate at position 2 is selected at index 3. An
  // empty or unknown id gives -1 and falls back to "(unassigned)".
  ComboBoxAssignee->setCurrentIndex(index >= 0 ? index + 1 : 0);
  FPreviousIndex = ComboBoxAssignee->currentIndex();
  FFilling = false;
}

void TFormQVContractAssign::Open(TQVContract& contract, bool supplier) {
  // The contract is kept by pointer and used again in ButtonOKClick and ComboBoxAssigneeChange, so
  // it must stay alive as long as the dialog is in use.
  FContract = &contract;
  FSupplier = supplier;
  CollectCandidates(contract, supplier, FCandidates);
  // The name shown comes from the last action of the assign history, and only if the contract has
  // a non-empty assignee id. In the other cases this caption remains.
  std::string current = DialogText(SCaptionUnassigned);
  if (contract.GetAssigneeID().HasValue() && !contract.GetAssigneeID().GetAsString().empty())
    if (TQVContractAssignedAction* last = contract.GetAssignHistory().GetLastAction())
      current = last->GetUser().GetDisplayNameWithCompany();
  LabelCurrentAssigneeValue->setText(QDialogText(current));
  // The new assignee starts at "(unassigned)", whoever the current assignee is.
  FillCombo("");
}

bool TFormQVContractAssign::ExecuteInMode(TQVContract& contract, bool supplier) {
  Open(contract, supplier);
  return ShowModal() == mrOk;
}

bool TFormQVContractAssign::Execute(TQVContract& contract) {
  // The contract's state chooses the mode: in supplier approval the candidates are collected for
  // the supplier, otherwise not. ExecuteInMode lets the caller decide instead.
  return ExecuteInMode(contract, contract.GetContractStateID().GetState() == contract_workflow::csSupplierApproval);
}

std::string TFormQVContractAssign::SelectedUserID() const {
  // Takes off the leading "(unassigned)" entry. With three candidates, "(unassigned)" gives -1 and
  // "Other..." gives 3; both fall outside the list and return an empty id.
  const int index = ComboBoxAssignee->currentIndex() - 1;
  if (index < 0 || index >= static_cast<int>(FCandidates.Count())) return {};
  return FCandidates.Items()[index].User->GetUserID().GetAsString();
}

std::string TFormQVContractAssign::AssignNote() const { return DialogMemoText(EditNotes); }

void TFormQVContractAssign::ComboBoxAssigneeChange() {
  if (FFilling) return;
  // Runs on every way out below, exceptions included, and records the entry finally selected,
  // which a later cancelled "Other..." goes back to.
  struct TKeepIndex {
    TFormQVContractAssign& Form;
    ~TKeepIndex() { Form.FPreviousIndex = Form.ComboBoxAssignee->currentIndex(); }
  } keep{*this};
  // Only the last entry, "Other...", goes on to the picker. For another entry keep simply records
  // the new index.
  if (ComboBoxAssignee->currentIndex() != ComboBoxAssignee->count() - 1) return;
  bool taken = false;
  // Puts back the previous entry unless a picked user was accepted. It is declared after keep and
  // so destroyed before it: the index is restored first and then recorded. In the opposite order
  // FPreviousIndex would hold the "Other..." entry.
  struct TRestore {
    TFormQVContractAssign& Form;
    bool& Taken;
    ~TRestore() {
      if (!Taken) Form.ComboBoxAssignee->setCurrentIndex(Form.FPreviousIndex);
    }
  } restore{*this, taken};
  // Created on first use and kept for later picks in the same dialog.
  if (!FPicker) FPicker = CreateCompanyPicker();
  std::string chosen;
  if (!FPicker->SelectCompaniesOrUsers(cpmPickUsers, chosen) || chosen.empty()) return;
  const TXMLNode root = LoadXML(chosen);
  // The picked user may be the root element itself or a child of it. The loop stops at the first
  // qn:user child, so further users in the answer are ignored.
  TXMLNode picked = root && root.NodeName() == "qn:user" ? root : TXMLNode();
  for (TXMLNode child = root && !picked ? root.FirstChild() : TXMLNode(); child && !picked; child = child.NextSibling())
    if (child.NodeName() == "qn:user") picked = child;
  if (!picked) return;
  std::unique_ptr<TQVUser> user = TQVUser::Create();
  user->GetUserID().SetAsString(GetAttribute(picked, "userid"));
  PrepareCandidates(FCandidates);
  // Only the id is taken from the picker's XML, so the user is requested from the server before
  // IsAssignable examines it.
  FCandidates.RequestUser(*user);
  if (!FCandidates.IsAssignable(*user, FSupplier)) {
    // The message comes from a virtual method, so the supplier variant refuses with its own text.
    // The return that follows lets restore bring back the earlier choice.
    QuarnelPrompt().MessageDlg(DialogText(NotAssignableMessage()), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  // Read before the move below, after which user is null.
  const std::string userId = user->GetUserID().GetAsString();
  FCandidates.Add(std::move(user));
  // Sorting can change positions, so FillCombo is given the user's id and looks up the index
  // again.
  FCandidates.Sort(FContract ? FContract->GetOwnerUserID().GetAsString() : std::string());
  FillCombo(userId);
  taken = true;
}

void TFormQVContractAssign::ButtonOKClick() {
  // AssignError gets an empty id for "(unassigned)" and decides whether that is acceptable. The
  // check needs the contract stored by Open.
  if (FContract)
    if (const char* error = TContractWorkflowActions::AssignError(*FContract, SelectedUserID())) throw EQuarnelError(DialogText(error));
  SetModalResult(mrOk);
}

// Differs from its base in name, texts and refusal message. It does not set the supplier mode
// itself; that still comes from Execute or from the argument of ExecuteInMode and Open.
TFormQVContractAssignToSupplier::TFormQVContractAssignToSupplier(QWidget* owner) : TFormQVContractAssign(owner) {
  SetName("FormQVContractAssignToSupplier");
  // Runs after the base constructor and so replaces the texts set there.
  SetTexts("Assign to Supplier", "Assign the Contract to the Supplier", "Specify the supplier who should approve the contract.");
}
