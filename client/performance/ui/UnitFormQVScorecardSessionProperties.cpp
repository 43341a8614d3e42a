/*
 * Builds and runs the modal dialog that edits one session. Load copies the session into FSession
 * and spreads its values over the controls; StoreAndValidate goes the other way, from the controls
 * into FSession and on to the session's own Validate. OK and the close prompt are both given
 * StoreAndValidate as their save step, so the caller finds the result in GetSession. Load has to
 * come first, since FSession is empty until then. FLoading and FChanged together tell the user's
 * edits from the values Load puts in.
 */
#include "client/performance/ui/UnitFormQVScorecardSessionProperties.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/performance/UnitScorecardSessionEditing.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDialogButtonRows.h"
#include "platform/ui/UnitPickers.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The buddy gives the ampersand its effect: with "&Name:", Alt+N moves the focus to EditName. Each
// field is therefore created before its label, and a new caption needs a letter other than N, P,
// T, S and E.
QLabel* SessionFieldLabel(QWidget* parent, const char* caption, QWidget* buddy) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TFormQVScorecardSessionProperties::TFormQVScorecardSessionProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  auto* layout = SetUpScorecardDialog(
      this, "FormQVScorecardSessionProperties", "Session Properties", "Session Properties",
      "Specify the session name, performance period (the period of time on which the subjects are being "
      "evaluated), and the evaluation period (the period of time that the session is open for scoring).");
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(16, 8, 16, 8);
  auto* properties = new QLabel("General Properties", body);
  properties->setObjectName("LabelProperties");
  auto* bevel = new QFrame(body);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  grid->addWidget(properties, 0, 0, 1, 4);
  grid->addWidget(bevel, 1, 0, 1, 4);
  EditName = new QLineEdit(body);
  EditName->setObjectName("EditName");
  grid->addWidget(SessionFieldLabel(body, "&Name:", EditName), 2, 0);
  grid->addWidget(EditName, 2, 1, 1, 3);
  // Column 0 holds the captions, columns 1 and 3 the fields, and column 2 only the "to" between
  // the performance dates. The evaluation rows leave column 2 empty, so their time pickers line up
  // under the performance end date.
  EditAssessmentPeriodStartDate = new TDateTimePicker(body, "EditAssessmentPeriodStartDate", TDateTimeKind::dtkDate);
  EditAssessmentPeriodEndDate = new TDateTimePicker(body, "EditAssessmentPeriodEndDate", TDateTimeKind::dtkDate);
  grid->addWidget(SessionFieldLabel(body, "&Performance Period:", EditAssessmentPeriodStartDate), 3, 0);
  grid->addWidget(EditAssessmentPeriodStartDate, 3, 1);
  grid->addWidget(SessionFieldLabel(body, "&to", EditAssessmentPeriodEndDate), 3, 2, Qt::AlignCenter);
  grid->addWidget(EditAssessmentPeriodEndDate, 3, 3);
  EditEvaluationPeriodStartDate = new TDateTimePicker(body, "EditEvaluationPeriodStartDate", TDateTimeKind::dtkDate);
  EditEvaluationPeriodStartTime = new TDateTimePicker(body, "EditEvaluationPeriodStartTime", TDateTimeKind::dtkTime);
  grid->addWidget(SessionFieldLabel(body, "Evaluation Period &Starts:", EditEvaluationPeriodStartDate), 4, 0);
  grid->addWidget(EditEvaluationPeriodStartDate, 4, 1);
  grid->addWidget(EditEvaluationPeriodStartTime, 4, 3);
  EditEvaluationPeriodEndDate = new TDateTimePicker(body, "EditEvaluationPeriodEndDate", TDateTimeKind::dtkDate);
  EditEvaluationPeriodEndTime = new TDateTimePicker(body, "EditEvaluationPeriodEndTime", TDateTimeKind::dtkTime);
  grid->addWidget(SessionFieldLabel(body, "Evaluation Period &Ends:", EditEvaluationPeriodEndDate), 5, 0);
  grid->addWidget(EditEvaluationPeriodEndDate, 5, 1);
  grid->addWidget(EditEvaluationPeriodEndTime, 5, 3);
  CheckBoxShowReportsInPortal = new QCheckBox("Show Reports In Portal", body);
  CheckBoxShowReportsInPortal->setObjectName("CheckBoxShowReportsInPortal");
  grid->addWidget(CheckBoxShowReportsInPortal, 6, 1, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  layout->addWidget(body, 1);
  // The row hands its buttons back through TButton pointers taken by reference; the QPushButton
  // members cannot bind to those, hence the two locals.
  TButton* ok = nullptr;
  TButton* cancel = nullptr;
  AddModalOkCancelRow(this, layout, ok, cancel, [this] { return StoreAndValidate(); })->setContentsMargins(8, 0, 8, 0);
  ButtonOK = ok;
  ButtonCancel = cancel;
  for (TDateTimePicker* picker : {EditAssessmentPeriodStartDate, EditAssessmentPeriodEndDate,
                                  EditEvaluationPeriodStartDate, EditEvaluationPeriodStartTime,
                                  EditEvaluationPeriodEndDate, EditEvaluationPeriodEndTime})
    picker->OnChange = [this](TDateTimePicker*) { EditNameChange(); };
  connect(EditName, &QLineEdit::textChanged, this, [this] { EditNameChange(); });
  connect(CheckBoxShowReportsInPortal, &QCheckBox::toggled, this, [this] { EditNameChange(); });
  SetWidth(576);
  SetHeight(347);
}

TFormQVScorecardSessionProperties::~TFormQVScorecardSessionProperties() = default;

// Setting a control from code signals a change just as typing does, so changes made while Load
// runs are not counted.
void TFormQVScorecardSessionProperties::EditNameChange() {
  if (!FLoading) FChanged = true;
}

// Without a session a new one is created, so FSession is set in either case. The caller's session
// is only read, and cancelling leaves it as it was.
void TFormQVScorecardSessionProperties::Load(TQVScorecardSession* session) {
  FSession = session ? TQVScorecardSession::CreateCopy(*session) : TQVScorecardSession::Create();
  FLoading = true;
  const TSessionPropertiesValues values = ReadSessionProperties(*FSession, Now());
  EditName->setText(QString::fromStdString(values.Name));
  EditAssessmentPeriodStartDate->SetDateTime(values.AssessmentStart);
  EditAssessmentPeriodEndDate->SetDateTime(values.AssessmentEnd);
  EditEvaluationPeriodStartDate->SetDateTime(values.EvaluationStartDate);
  EditEvaluationPeriodStartTime->SetDateTime(values.EvaluationStartTime);
  EditEvaluationPeriodEndDate->SetDateTime(values.EvaluationEndDate);
  EditEvaluationPeriodEndTime->SetDateTime(values.EvaluationEndTime);
  // A session with no stored setting leaves the box as it stands, which is unchecked in a freshly
  // built dialog.
  if (FSession->GetShowReportsInPortal().HasValue()) CheckBoxShowReportsInPortal->setChecked(values.ShowReportsInPortal);
  FLoading = false;
  FChanged = false;
}

bool TFormQVScorecardSessionProperties::Execute(TQVScorecardSession* session) {
  Load(session);
  return ShowModal() == mrOk;
}

// The values are stored before they are checked because Validate looks at the session, not at the
// controls. After a false result FSession thus holds the rejected input until the next attempt
// overwrites it, so a caller should use it only after true.
bool TFormQVScorecardSessionProperties::StoreAndValidate() {
  TSessionPropertiesValues values;
  values.Name = EditName->text().toStdString();
  values.AssessmentStart = EditAssessmentPeriodStartDate->Date();
  values.AssessmentEnd = EditAssessmentPeriodEndDate->Date();
  // Date and time travel as separate fields: a start on 3 March at 09:30 gives 3 March in
  // EvaluationStartDate and 09:30 in EvaluationStartTime.
  values.EvaluationStartDate = EditEvaluationPeriodStartDate->Date();
  values.EvaluationStartTime = EditEvaluationPeriodStartTime->Time();
  values.EvaluationEndDate = EditEvaluationPeriodEndDate->Date();
  values.EvaluationEndTime = EditEvaluationPeriodEndTime->Time();
  values.ShowReportsInPortal = CheckBoxShowReportsInPortal->isChecked();
  StoreSessionProperties(*FSession, values);
  try {
    FSession->Validate();
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  return true;
}

// After OK the values are already stored, and without a change there is nothing to ask; canClose
// then keeps the value it came with.
void TFormQVScorecardSessionProperties::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FChanged) return;
  AskToSaveScorecardChanges(this, canClose, [this] { return StoreAndValidate(); });
}
