/*
 * Edits one trigger time as an amount, a unit, a direction and an execution mode, with FTime as
 * the model behind the controls. Load moves the data from XML through FTime into the controls, and
 * Store moves it back. There are no change handlers, so FTime lags behind the controls until Store
 * runs; both the OK button and GetTriggerTimeXml therefore call Store before they use the model.
 */
#include "client/workflow/ui/UnitFormWorkflowScheduleTriggerTime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The amount as "#0.##": no trailing zeros.
class TTimeSpanEdit : public TDoubleSpinEdit {
public:
  using TDoubleSpinEdit::TDoubleSpinEdit;
  QString textFromValue(double value) const override {
    // Formats with two decimals, then cuts zeros and a bare point from the end: 1.50 becomes 1.5
    // and 2.00 becomes 2. The loop stops once the point is gone, so 10.00 ends as 10 and keeps its
    // own zero.
    QString text = QString::number(value, 'f', 2);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
    return text;
  }
};

}  // namespace

TFormWorkflowScheduleTriggerTime::TFormWorkflowScheduleTriggerTime(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormWorkflowScheduleTriggerTime");
  SetCaption("Schedule the Trigger Time");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  resize(480, 280);
  auto* layout = new QVBoxLayout(this);

  auto* timeRow = new QHBoxLayout();
  auto* timeLabel = new QLabel(Q("&Time:"), this);
  EditTimeSpan = new TTimeSpanEdit(this);
  EditTimeSpan->setObjectName("EditTimeSpan");
  EditTimeSpan->setDecimals(2);
  EditTimeSpan->setSingleStep(1);
  // The spin box clamps and rounds whatever setValue gives it, so an amount outside 0 to
  // MaxTimeAmount is changed on Load and Store writes the changed value back.
  EditTimeSpan->setRange(0, MaxTimeAmount);
  timeLabel->setBuddy(EditTimeSpan);
  ComboBoxTimeType = new QComboBox(this);
  ComboBoxTimeType->setObjectName("ComboBoxTimeType");
  // The row number is the unit number that Load and Store exchange with FTime, so the order of
  // STimeTypes matters. In the next box row 0 means before and row 1 means after.
  for (const char* unit : STimeTypes) ComboBoxTimeType->addItem(Q(TranslatedText(unit)));
  ComboBoxIsAfter = new QComboBox(this);
  ComboBoxIsAfter->setObjectName("ComboBoxIsAfter");
  for (const char* direction : SBeforeAfter) ComboBoxIsAfter->addItem(Q(TranslatedText(direction)));
  timeRow->addWidget(timeLabel);
  timeRow->addWidget(EditTimeSpan);
  timeRow->addWidget(ComboBoxTimeType);
  timeRow->addWidget(ComboBoxIsAfter);
  timeRow->addStretch(1);
  layout->addLayout(timeRow);

  auto* occurs = new QGroupBox(Q("When the Trigger Time Occurs:"), this);
  occurs->setObjectName("GroupBoxExecution");
  auto* occursLayout = new QVBoxLayout(occurs);
  RadioButtonExecuteImmediately = new QRadioButton(Q("Execute &immediately"), occurs);
  RadioButtonExecuteImmediately->setObjectName("RadioButtonExecuteImmediately");
  RadioButtonRequireApproval = new QRadioButton(Q("&Require administrative approval before executing"), occurs);
  RadioButtonRequireApproval->setObjectName("RadioButtonRequireApproval");
  RadioButtonDoNotExecute = new QRadioButton(Q("&Do not execute (disabled)"), occurs);
  RadioButtonDoNotExecute->setObjectName("RadioButtonDoNotExecute");
  occursLayout->addWidget(RadioButtonExecuteImmediately);
  occursLayout->addWidget(RadioButtonRequireApproval);
  occursLayout->addWidget(RadioButtonDoNotExecute);
  layout->addWidget(occurs);
  CheckBoxExecuted = new QCheckBox(Q("&Executed"), this);
  CheckBoxExecuted->setObjectName("CheckBoxExecuted");
  layout->addWidget(CheckBoxExecuted);
  layout->addStretch(1);
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TFormWorkflowScheduleTriggerTime::Load(const std::string& triggerTimeXml, const std::string& referenceTimeIsoUtc) {
  FTime.Load(triggerTimeXml, referenceTimeIsoUtc);
  EditTimeSpan->setValue(FTime.Amount());
  ComboBoxTimeType->setCurrentIndex(FTime.Unit());
  ComboBoxIsAfter->setCurrentIndex(FTime.After() ? 1 : 0);
  // The three buttons share the group box as parent and exclude each other, so the one call with
  // true decides which mark is shown.
  RadioButtonExecuteImmediately->setChecked(FTime.Mode() == temExecuteImmediately);
  RadioButtonRequireApproval->setChecked(FTime.Mode() == temRequireApproval);
  RadioButtonDoNotExecute->setChecked(FTime.Mode() == temDisabled);
  CheckBoxExecuted->setChecked(FTime.Executed());
  CheckBoxExecuted->setEnabled(FTime.ExecutedEnabled());
}

bool TFormWorkflowScheduleTriggerTime::Execute(const std::string& triggerTimeXml, const std::string& referenceTimeIsoUtc) {
  Load(triggerTimeXml, referenceTimeIsoUtc);
  return ShowModal() == mrOk;
}

// Copies every control into FTime. When neither of the first two radio buttons is checked the mode
// becomes temDisabled, and the executed mark is read even while its box is greyed.
void TFormWorkflowScheduleTriggerTime::Store() {
  FTime.SetAmount(EditTimeSpan->value());
  FTime.SetUnit(ComboBoxTimeType->currentIndex());
  FTime.SetAfter(ComboBoxIsAfter->currentIndex() == 1);
  FTime.SetMode(RadioButtonExecuteImmediately->isChecked() ? temExecuteImmediately
                : RadioButtonRequireApproval->isChecked()  ? temRequireApproval
                                                           : temDisabled);
  FTime.SetExecuted(CheckBoxExecuted->isChecked());
}

// Store has to come first because the question is worked out from FTime. A null question closes
// the dialog at once. Cancel at the prompt leaves it open with FTime already updated, and the next
// OK stores the controls again.
void TFormWorkflowScheduleTriggerTime::ButtonOKClick() {
  Store();
  // An empty FClock falls back to the current UTC time; SetClock replaces it with a given one.
  if (const char* question = FTime.PastTimeQuestion(FClock ? FClock() : NowUTC()))
    if (QuarnelPrompt().MessageDlg(TranslatedText(question), TMsgDlgType::mtConfirmation,
                                   TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
      return;
  SetModalResult(mrOk);
}

// Reads the controls at the moment of the call, whichever way the dialog was closed, so a caller
// should check the result of Execute first.
std::string TFormWorkflowScheduleTriggerTime::GetTriggerTimeXml() {
  Store();
  return FTime.TriggerTimeXml();
}
