/*
 * Implements the two modal property dialogs for a scorecard's reminder and notification templates.
 * In both, Load wraps the template in an editor object and fills the controls from the values it
 * reads, and OK collects the controls into a values struct, stores it through the editor and
 * validates. A dialog closes with OK only if that succeeds, after which the caller takes the
 * result from the dialog's template. FLoading keeps the filling of controls from counting as a
 * user change, and FModified decides whether closing asks to save. The helpers at the top handle
 * senders and the email document for both dialogs.
 */
#include "client/performance/ui/UnitFormQVScorecardTriggerProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitScorecardPermissions.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/UnitNumberSpinBoxes.h"

namespace {

QString TriggerText(const std::string& text) { return QString::fromStdString(text); }

// Shows the amount as "#0.##": no trailing zeros.
class TTriggerTimeSpanEdit : public TDoubleSpinEdit {
public:
  using TDoubleSpinEdit::TDoubleSpinEdit;
  // Two decimals are formatted first and then cut back: 1.50 becomes 1.5, and 2.00 loses its zeros
  // and then its decimal point to become 2. The locale supplies the point, so a decimal comma
  // works as well.
  QString textFromValue(double value) const override {
    QString text = locale().toString(value, 'f', 2);
    const QChar point = locale().decimalPoint().front();
    // Zeros are cut only if there is a decimal point, as otherwise 100 would shrink to 1. With a
    // point, 10.00 stops at the point and gives 10.
    if (text.contains(point)) {
      while (text.endsWith('0')) text.chop(1);
      if (text.endsWith(point)) text.chop(1);
    }
    return text;
  }
};

QCheckBox* TriggerCheckBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  return box;
}

QComboBox* TriggerComboBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  // The box grows to fit its longest entry. The sender boxes override this after creation.
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return box;
}

// "OK" and "Cancel" at the bottom right; OK closes only when save and checks pass.
void AddTriggerButtons(TQuarnelForm* form, QVBoxLayout* layout, const std::function<bool()>& save, QPushButton*& ok,
                       QPushButton*& cancel) {
  // Locals of the exact type are needed because a reference to a QPushButton pointer can't stand
  // in for a reference to a TButton pointer; the results are converted on assignment below.
  TButton* okButton = nullptr;
  TButton* cancelButton = nullptr;
  AddModalOkCancelRow(form, layout, okButton, cancelButton, save)->setContentsMargins(8, 0, 8, 0);
  ok = okButton;
  cancel = cancelButton;
}

// Fills the box so that row i is senders[i], which SelectedSender relies on. The first sender
// whose user ID matches is selected: with IDs 5, 7, 7 and a selected 7, that is row 1.
void FillSenders(QComboBox* box, const std::vector<TQVScorecardAttendee*>& senders, const std::string& selected) {
  box->clear();
  int index = -1;
  for (size_t i = 0; i < senders.size(); ++i) {
    box->addItem(TriggerText(senders[i]->GetDisplayName()));
    if (index < 0 && !selected.empty() && senders[i]->GetUserID().GetAsString() == selected) index = static_cast<int>(i);
  }
  // Set even when it is -1, because Qt selects the first entry by itself when items are added to
  // an empty box. An empty or unknown sender must show as no choice, not as the first attendee.
  box->setCurrentIndex(index);
}

// Turns the row back into a user ID. The vector must be the one the box was filled from; no
// selection gives an empty string.
std::string SelectedSender(const QComboBox* box, const std::vector<TQVScorecardAttendee*>& senders) {
  const int index = box->currentIndex();
  return index >= 0 && index < static_cast<int>(senders.size()) ? senders[index]->GetUserID().GetAsString()
                                                                 : std::string();
}

// The e-mail in the composer's document mode; the edited document's XML, or empty when cancelled.
std::string EditTriggerEmail(TQVEmailDocument& document) {
  // A document without an ID is handed over as an empty node; one with an ID is passed as its XML.
  TXMLNode node = document.GetEmailDocumentID().GetText().empty() ? TXMLNode() : LoadXML(document.GetXML());
  if (!::EditEmailDocument(TXMLNode(), node, ReminderEmailTemplateType, document.GetFieldXML().GetText())) return {};
  // An empty node gives an empty string too, which callers treat like a cancel and leave the
  // document unchanged.
  return node ? node.Xml() : std::string();
}

}  // namespace

// Lists the attendees who hold the edit permission under the given roles. With no roles the list
// is empty, so no sender can be chosen.
std::vector<TQVScorecardAttendee*> ScorecardTriggerSenders(TQVScorecardAttendeeList& attendees,
                                                           TQVPermissionRoles* roles) {
  std::vector<TQVScorecardAttendee*> senders;
  for (int i = 0; i < attendees.Count(); ++i) {
    TQVScorecardAttendee& attendee = attendees.GetItem(i);
    // The pointers refer into the attendee list and the dialogs keep them in FSenders, so that
    // list must stay in place while a dialog is open.
    if (roles && HasScorecardAttendeePermission(attendee, PermissionScorecardEdit, *roles)) senders.push_back(&attendee);
  }
  return senders;
}

// Proposes the signed-in user as the sender, but nobody without a server connection or in a child
// subdomain.
std::string DefaultTriggerSender() {
  if (!GQuarnelServer) return {};
  // Child means that both names are known and differ: "east" under root "main" is a child and
  // gives an empty sender, while "main" under "main", or a missing name on either side, gives the
  // signed-in user.
  const bool child = !GQuarnelServer->Subdomain().empty() && !GQuarnelServer->RootSubdomain().empty() &&
                     !SameText(GQuarnelServer->Subdomain(), GQuarnelServer->RootSubdomain());
  return child ? std::string() : GQuarnelServer->UserId();
}

// ---- Reminder Properties -----------------------------------------------------------------------------

TFormQVScorecardReminderProperties::TFormQVScorecardReminderProperties(QWidget* owner, TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  SetName("FormQVScorecardReminderProperties");
  SetCaption("Reminder Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  AddScorecardHeader(this, layout, "Reminder Properties",
                     "Select the schedule, content, and other properties for email reminder.");
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 8, 16, 8);
  // The amount has two decimals and lies between 0 and 999. The spin box clamps a value outside
  // that range when it is set.
  EditTimeSpan = new TTriggerTimeSpanEdit(body);
  EditTimeSpan->setObjectName("EditTimeSpan");
  EditTimeSpan->setDecimals(2);
  EditTimeSpan->setSingleStep(1);
  EditTimeSpan->setMinimum(0);
  EditTimeSpan->setMaximum(999);
  ComboBoxTimeType = TriggerComboBox(body, "ComboBoxTimeType");
  ComboBoxEvent = TriggerComboBox(body, "ComboBoxEvent");
  auto* when = new QHBoxLayout();
  when->addWidget(EditTimeSpan);
  when->addWidget(ComboBoxTimeType);
  when->addWidget(new QLabel("before evaluations", body));
  when->addWidget(ComboBoxEvent);
  when->addStretch(1);
  grid->addWidget(new QLabel("When it is:", body), 0, 0);
  grid->addLayout(when, 0, 1);
  EditEmailDocument = new QLineEdit(body);
  EditEmailDocument->setObjectName("EditEmailDocument");
  EditEmailDocument->setReadOnly(true);
  auto* emailButton = new TButton(body, "ButtonEmailDocument", "...");
  emailButton->setMaximumWidth(40);
  // Exceptions are caught here, since the click arrives from the event loop and no caller there
  // could report them. EAbort means a silent stop.
  emailButton->OnClick = [this](TButton*) {
    try {
      EditEmail();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  };
  ButtonEmailDocument = emailButton;
  auto* send = new QHBoxLayout();
  send->addWidget(EditEmailDocument, 1);
  send->addWidget(ButtonEmailDocument);
  grid->addWidget(new QLabel("Send:", body), 1, 0);
  grid->addLayout(send, 1, 1);
  ComboBoxFromAttendee = TriggerComboBox(body, "ComboBoxFromAttendee");
  // Sized by a minimum length and not by its contents, so that long attendee names can't widen the
  // dialog.
  ComboBoxFromAttendee->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  grid->addWidget(new QLabel("From:", body), 2, 0);
  grid->addWidget(ComboBoxFromAttendee, 2, 1);
  grid->addWidget(new QLabel("To:", body), 3, 0, Qt::AlignTop);
  auto* to = new QVBoxLayout();
  CheckBoxViewReports = TriggerCheckBox(body, "CheckBoxViewReports", "Users with the view reports permission");
  CheckBoxEditScorecard = TriggerCheckBox(body, "CheckBoxEditScorecard", "Users with the edit scorecard permission");
  CheckBoxEvaluateBidder =
      TriggerCheckBox(body, "CheckBoxEvaluateBidder", "Users with the evaluate permission (bidder), whose status is:");
  CheckBoxNotStartedBidder = TriggerCheckBox(body, "CheckBoxNotStartedBidder", "Not Started");
  CheckBoxNotSubmittedBidder = TriggerCheckBox(body, "CheckBoxNotSubmittedBidder", "Not Submitted");
  CheckBoxSubmittedBidder = TriggerCheckBox(body, "CheckBoxSubmittedBidder", "Submitted");
  CheckBoxEvaluateInternal = TriggerCheckBox(body, "CheckBoxEvaluateInternal",
                                             "Users with the evaluate permission (internal), whose status is:");
  CheckBoxNotStartedInternal = TriggerCheckBox(body, "CheckBoxNotStartedInternal", "Not Started");
  CheckBoxNotSubmittedInternal = TriggerCheckBox(body, "CheckBoxNotSubmittedInternal", "Not Submitted");
  CheckBoxSubmittedInternal = TriggerCheckBox(body, "CheckBoxSubmittedInternal", "Submitted");
  to->addWidget(CheckBoxViewReports);
  to->addWidget(CheckBoxEditScorecard);
  // Lays three status boxes in one row, indented by 24 to show that they belong to the group box
  // above them.
  const auto statusRow = [&](QCheckBox* a, QCheckBox* b, QCheckBox* c) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(24, 0, 0, 0);
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(c);
    row->addStretch(1);
    to->addLayout(row);
  };
  to->addWidget(CheckBoxEvaluateBidder);
  statusRow(CheckBoxNotStartedBidder, CheckBoxNotSubmittedBidder, CheckBoxSubmittedBidder);
  to->addWidget(CheckBoxEvaluateInternal);
  statusRow(CheckBoxNotStartedInternal, CheckBoxNotSubmittedInternal, CheckBoxSubmittedInternal);
  grid->addLayout(to, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  layout->addWidget(body, 1);
  // OK runs SaveAndValidate first, and a false answer leaves the dialog open.
  AddTriggerButtons(this, layout, [this] { return SaveAndValidate(); }, ButtonOK, ButtonCancel);

  // These signals also fire when code sets a value, so ControlChange has to check FLoading.
  connect(EditTimeSpan, &QDoubleSpinBox::valueChanged, this, [this] { ControlChange(); });
  for (QComboBox* box : {ComboBoxTimeType, ComboBoxEvent, ComboBoxFromAttendee})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { ControlChange(); });
  for (QCheckBox* box : {CheckBoxViewReports, CheckBoxEditScorecard})
    connect(box, &QCheckBox::toggled, this, [this] { ControlChange(); });
  // Uses clicked and not toggled, because clicked isn't sent by setChecked. Otherwise Load would
  // run GroupClick when it ticks a group.
  for (QCheckBox* group : {CheckBoxEvaluateBidder, CheckBoxEvaluateInternal})
    connect(group, &QCheckBox::clicked, this, [this, group] { GroupClick(group); });
  SetWidth(620);
  SetHeight(430);
}

TFormQVScorecardReminderProperties::~TFormQVScorecardReminderProperties() = default;

// Ignores the signals that Load causes, so a freshly opened dialog counts as unmodified.
void TFormQVScorecardReminderProperties::ControlChange() {
  if (!FLoading) FModified = true;
}

// Ticking a group enables its three status boxes and ticks them all; unticking it clears and
// disables them. A disabled status box therefore never stays ticked after a click on its group.
void TFormQVScorecardReminderProperties::GroupClick(QCheckBox* group) {
  const bool on = group->isChecked();
  const bool bidder = group == CheckBoxEvaluateBidder;
  for (QCheckBox* box : bidder ? std::vector<QCheckBox*>{CheckBoxNotStartedBidder, CheckBoxNotSubmittedBidder,
                                                        CheckBoxSubmittedBidder}
                               : std::vector<QCheckBox*>{CheckBoxNotStartedInternal, CheckBoxNotSubmittedInternal,
                                                        CheckBoxSubmittedInternal}) {
    box->setEnabled(on);
    box->setChecked(on);
  }
  FModified = true;
}

// Prepares the dialog for one reminder. The order matters: the editor comes first, then the
// evaluation statuses, then the lists, and only then the values that select entries in those
// lists.
void TFormQVScorecardReminderProperties::Load(TQVScheduledTriggerTemplate* reminder, TQVScorecardAttendeeList& attendees) {
  FEditor = std::make_unique<TScorecardReminderEditor>(reminder);
  // The statuses are fetched from the server only if the editor still needs them, and before Read
  // below. Without a connection the step is skipped.
  if (FEditor->NeedsEvaluationStatuses() && GQuarnelServer)
    RequestDataObject(*GQuarnelServer, FEditor->Action().GetEvaluationStatuses());
  // Clearing and filling the boxes already sends change signals, so the flag goes up before the
  // first of them.
  FLoading = true;
  ComboBoxTimeType->clear();
  // The row number is the value itself, stored as TimeType: 0 is minutes, 2 is days, 5 is years.
  // Reordering the entries would change the meaning of stored choices.
  for (const char* item : {"_CTimeTypeArray|minutes", "_CTimeTypeArray|hours", "_CTimeTypeArray|days",
                           "_CTimeTypeArray|weeks", "_CTimeTypeArray|months", "_CTimeTypeArray|years"})
    ComboBoxTimeType->addItem(TriggerText(TranslatedText(item)));
  ComboBoxEvent->clear();
  // Row 0 is the opening of evaluations and row 1 their due date; Event holds this row number.
  ComboBoxEvent->addItem(TriggerText(TranslatedText("_CEvaluationEventsArray|open")));
  ComboBoxEvent->addItem(TriggerText(TranslatedText("_CEvaluationEventsArray|are due")));
  FSenders = ScorecardTriggerSenders(attendees, FRoles);
  // The default sender goes in as a proposal; the editor's Read returns the sender that is then
  // selected.
  const TReminderValues values = FEditor->Read(DefaultTriggerSender());
  FillSenders(ComboBoxFromAttendee, FSenders, values.SenderUserID);
  EditTimeSpan->setValue(values.TimeSpan);
  ComboBoxTimeType->setCurrentIndex(values.TimeType);
  ComboBoxEvent->setCurrentIndex(values.Event);
  CheckBoxViewReports->setChecked(values.ViewReports);
  CheckBoxEditScorecard->setChecked(values.EditScorecard);
  CheckBoxEvaluateBidder->setChecked(values.EvaluateBidder);
  CheckBoxEvaluateInternal->setChecked(values.EvaluateInternal);
  // Both arrays follow the order Not Started, Not Submitted, Submitted, the same in which Values
  // collects them, so index 1 is Not Submitted in both directions.
  QCheckBox* bidder[] = {CheckBoxNotStartedBidder, CheckBoxNotSubmittedBidder, CheckBoxSubmittedBidder};
  QCheckBox* internal[] = {CheckBoxNotStartedInternal, CheckBoxNotSubmittedInternal, CheckBoxSubmittedInternal};
  for (int i = 0; i < 3; ++i) {
    bidder[i]->setChecked(values.BidderStatuses[i]);
    // The status boxes are open to input only while their group is ticked, the same state that
    // GroupClick leaves.
    bidder[i]->setEnabled(values.EvaluateBidder);
    internal[i]->setChecked(values.InternalStatuses[i]);
    internal[i]->setEnabled(values.EvaluateInternal);
  }
  EditEmailDocument->setText(TriggerText(values.Subject));
  FLoading = false;
  // Cleared last, so only what the user does after this counts as a change.
  FModified = false;
}

// True only after OK, which means that SaveAndValidate succeeded. The caller then reads the result
// from Template.
bool TFormQVScorecardReminderProperties::Execute(TQVScheduledTriggerTemplate* reminder,
                                                 TQVScorecardAttendeeList& attendees) {
  Load(reminder, attendees);
  return ShowModal() == mrOk;
}

// Collects the controls without changing anything. The selected sender may be empty; whether that
// is acceptable is left to the editor.
TReminderValues TFormQVScorecardReminderProperties::Values() const {
  TReminderValues values;
  values.TimeSpan = EditTimeSpan->value();
  // An unselected box reports -1, which is raised to 0, the first entry, so the stored number is a
  // valid row.
  values.TimeType = std::max(0, ComboBoxTimeType->currentIndex());
  values.Event = std::max(0, ComboBoxEvent->currentIndex());
  values.SenderUserID = SelectedSender(ComboBoxFromAttendee, FSenders);
  values.ViewReports = CheckBoxViewReports->isChecked();
  values.EditScorecard = CheckBoxEditScorecard->isChecked();
  values.EvaluateBidder = CheckBoxEvaluateBidder->isChecked();
  values.EvaluateInternal = CheckBoxEvaluateInternal->isChecked();
  values.BidderStatuses = {CheckBoxNotStartedBidder->isChecked(), CheckBoxNotSubmittedBidder->isChecked(),
                           CheckBoxSubmittedBidder->isChecked()};
  values.InternalStatuses = {CheckBoxNotStartedInternal->isChecked(), CheckBoxNotSubmittedInternal->isChecked(),
                             CheckBoxSubmittedInternal->isChecked()};
  return values;
}

// Returns false to keep the dialog open, after showing the reason unless it was an EAbort. It
// serves both the OK button and the question asked on closing.
bool TFormQVScorecardReminderProperties::SaveAndValidate() {
  try {
    const TReminderValues values = Values();
    // Store comes before Validate, so after a failed check the editor already holds the rejected
    // values. The next attempt overwrites them from the controls.
    FEditor->Store(values);
    FEditor->Validate(values);
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

// Opens the composer on the editor's email document and takes the result over at once, without
// waiting for OK. The caller still sees it only if the dialog ends with OK.
void TFormQVScorecardReminderProperties::EditEmail() {
  const std::string edited = EditTriggerEmail(FEditor->Action().GetEmailDocument());
  if (edited.empty()) return;
  FEditor->SetEmailDocumentXml(edited);
  // The subject is read again from the document just set, so the line shows what the composer
  // returned.
  EditEmailDocument->setText(TriggerText(FEditor->Action().GetEmailDocument().GetSubject().GetAsString()));
  FModified = true;
}

void TFormQVScorecardReminderProperties::FormCloseQuery(bool& canClose) {
  // After OK the values have been stored and checked, and without changes there is nothing to
  // save, so neither case asks.
  if (ModalResult() == mrOk || !FModified) return;
  // The save callback runs the same store and check as OK, so answering yes can't get round the
  // validation.
  AskToSaveScorecardChanges(this, canClose, [this] { return SaveAndValidate(); });
}

// ---- Notification Properties -------------------------------------------------------------------------

TFormQVScorecardNotificationProperties::TFormQVScorecardNotificationProperties(QWidget* owner,
                                                                               TQVPermissionRoles* roles)
    : TQuarnelForm(owner), FRoles(roles) {
  SetName("FormQVScorecardNotificationProperties");
  SetCaption("Notification Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  AddScorecardHeader(this, layout, "Notification Properties",
                     "Select the action, content, and other properties for the email notification.");
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 8, 16, 8);
  ComboBoxStatus = TriggerComboBox(body, "ComboBoxStatus");
  auto* when = new QHBoxLayout();
  when->addWidget(new QLabel("Any evaluator's status becomes", body));
  when->addWidget(ComboBoxStatus);
  when->addStretch(1);
  grid->addWidget(new QLabel("When:", body), 0, 0);
  grid->addLayout(when, 0, 1);
  EditEmailDocument = new QLineEdit(body);
  EditEmailDocument->setObjectName("EditEmailDocument");
  EditEmailDocument->setReadOnly(true);
  auto* emailButton = new TButton(body, "ButtonEmailDocument", "...");
  emailButton->setMaximumWidth(40);
  // Reports errors here for the same reason as in the reminder dialog: the event loop has no
  // handler for them.
  emailButton->OnClick = [this](TButton*) {
    try {
      EditEmail();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  };
  ButtonEmailDocument = emailButton;
  auto* send = new QHBoxLayout();
  send->addWidget(EditEmailDocument, 1);
  send->addWidget(ButtonEmailDocument);
  grid->addWidget(new QLabel("Send:", body), 1, 0);
  grid->addLayout(send, 1, 1);
  ComboBoxFromAttendee = TriggerComboBox(body, "ComboBoxFromAttendee");
  // Keeps long attendee names from widening the dialog.
  ComboBoxFromAttendee->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  grid->addWidget(new QLabel("From:", body), 2, 0);
  grid->addWidget(ComboBoxFromAttendee, 2, 1);
  grid->addWidget(new QLabel("To:", body), 3, 0, Qt::AlignTop);
  auto* to = new QVBoxLayout();
  CheckBoxCreator = TriggerCheckBox(body, "CheckBoxCreator", "Notification Creator");
  CheckBoxExecutor = TriggerCheckBox(body, "CheckBoxExecutor", "The evaluator whose status changed");
  CheckBoxEditScorecard = TriggerCheckBox(body, "CheckBoxEditScorecard", "Users with the edit scorecard permission");
  to->addWidget(CheckBoxCreator);
  to->addWidget(CheckBoxExecutor);
  to->addWidget(CheckBoxEditScorecard);
  grid->addLayout(to, 3, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);
  layout->addWidget(body, 1);
  AddTriggerButtons(this, layout, [this] { return SaveAndValidate(); }, ButtonOK, ButtonCancel);
  for (QComboBox* box : {ComboBoxStatus, ComboBoxFromAttendee})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { ControlChange(); });
  // toggled also fires when Load sets the boxes, which ControlChange filters out through FLoading.
  for (QCheckBox* box : {CheckBoxCreator, CheckBoxExecutor, CheckBoxEditScorecard})
    connect(box, &QCheckBox::toggled, this, [this] { ControlChange(); });
  SetWidth(560);
  SetHeight(330);
}

TFormQVScorecardNotificationProperties::~TFormQVScorecardNotificationProperties() = default;

void TFormQVScorecardNotificationProperties::ControlChange() {
  if (!FLoading) FModified = true;
}

// Prepares the dialog for one notification. The creator's box is settled first, which may take a
// request to the server; then the values are read and the controls set.
void TFormQVScorecardNotificationProperties::Load(TQVChangeTriggerTemplate* notification,
                                                  TQVScorecardAttendeeList& attendees) {
  FEditor = std::make_unique<TScorecardNotificationEditor>(notification);
  FLoading = true;
  ComboBoxStatus->clear();
  // The row number is the stored Status: 0 is Not Submitted and 1 is Submitted. Not Started isn't
  // offered as a trigger.
  ComboBoxStatus->addItem(TriggerText(TranslatedText("_CEvaluationStatusArray|Not Submitted")));
  ComboBoxStatus->addItem(TriggerText(TranslatedText("_CEvaluationStatusArray|Submitted")));
  FSenders = ScorecardTriggerSenders(attendees, FRoles);
  // The creator's address, unless the creator belongs to another subdomain.
  const std::string signedIn = GQuarnelServer ? GQuarnelServer->UserId() : std::string();
  // The signed-in user's ID is handed to the editor, which answers with the creator's ID; this may
  // be empty, and then the lookup below is skipped.
  const std::string creatorId = FEditor->CreatorUserID(signedIn);
  const std::string caption = TranslatedText(SNotificationCreator);
  // The plain caption is set first and stays if there is no connection, no creator ID or a creator
  // from another subdomain.
  CheckBoxCreator->setText(TriggerText(caption));
  if (GQuarnelServer && !creatorId.empty()) {
    auto user = TQVUser::Create();
    // The ID has to be set before the request, as it tells which user to fetch; the subdomain and
    // email address are read from the answer.
    user->GetUserID().SetAsString(creatorId);
    RequestDataObject(*GQuarnelServer, *user);
    if (!SameText(user->GetSubdomain().GetAsString(), GQuarnelServer->Subdomain())) {
      // A disabled box still takes its stored tick further down, and Values reads it regardless,
      // so saving doesn't drop the setting.
      CheckBoxCreator->setEnabled(false);
    } else {
      CheckBoxCreator->setEnabled(true);
      CheckBoxCreator->setText(TriggerText(Format("%s (%s)", {caption, user->GetEmail().GetAsString()})));
    }
  }
  // Read only now, when the sender list and the status rows exist for the values to select from.
  const TNotificationValues values = FEditor->Read(DefaultTriggerSender());
  ComboBoxStatus->setCurrentIndex(values.Status);
  FillSenders(ComboBoxFromAttendee, FSenders, values.SenderUserID);
  EditEmailDocument->setText(TriggerText(values.Subject));
  CheckBoxEditScorecard->setChecked(values.EditScorecard);
  CheckBoxExecutor->setChecked(values.Executor);
  CheckBoxCreator->setChecked(values.Creator);
  FLoading = false;
  // Cleared last, so that filling the controls doesn't make closing ask about changes.
  FModified = false;
}

bool TFormQVScorecardNotificationProperties::Execute(TQVChangeTriggerTemplate* notification,
                                                     TQVScorecardAttendeeList& attendees) {
  Load(notification, attendees);
  return ShowModal() == mrOk;
}

TNotificationValues TFormQVScorecardNotificationProperties::Values() const {
  TNotificationValues values;
  // No selection, -1, becomes 0, which is Not Submitted.
  values.Status = std::max(0, ComboBoxStatus->currentIndex());
  values.SenderUserID = SelectedSender(ComboBoxFromAttendee, FSenders);
  values.Creator = CheckBoxCreator->isChecked();
  values.Executor = CheckBoxExecutor->isChecked();
  values.EditScorecard = CheckBoxEditScorecard->isChecked();
  return values;
}

// Keeps the dialog open on false, as in the reminder dialog. An EAbort does so without a message.
bool TFormQVScorecardNotificationProperties::SaveAndValidate() {
  try {
    // Passes the signed-in user's ID along with the values, the same ID that Load gave to
    // CreatorUserID, or an empty one without a connection.
    FEditor->Store(Values(), GQuarnelServer ? GQuarnelServer->UserId() : std::string());
    // The check runs on the editor's template, so it has to follow Store to see the new values.
    FEditor->Template().Validate();
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

void TFormQVScorecardNotificationProperties::EditEmail() {
  const std::string edited = EditTriggerEmail(FEditor->Action().GetEmailDocument());
  // Empty means that the composer was cancelled; the document, the subject line and the flag stay
  // as they are.
  if (edited.empty()) return;
  FEditor->SetEmailDocumentXml(edited);
  EditEmailDocument->setText(TriggerText(FEditor->Action().GetEmailDocument().GetSubject().GetAsString()));
  FModified = true;
}

void TFormQVScorecardNotificationProperties::FormCloseQuery(bool& canClose) {
  // Closing by any way other than OK asks only if something was changed.
  if (ModalResult() == mrOk || !FModified) return;
  AskToSaveScorecardChanges(this, canClose, [this] { return SaveAndValidate(); });
}
