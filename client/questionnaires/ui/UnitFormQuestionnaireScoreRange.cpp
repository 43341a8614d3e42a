/*
 * Edits one score range in a modal dialog whose state lives in Model. Execute loads the model,
 * sets number formats and score limits, then shows the values and waits for the user. A committed
 * change in an edit goes into the model, and ShowValues then writes the model back to the edits,
 * so the two stay in step. FLoading keeps those writes from coming back as user changes. The
 * caller reads the result with GetScoreRangeXML after Execute returns true.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireScoreRange.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextScoreRange = 8109;


// Turns a null edit into an empty optional, which the model keeps as an open bound; a typed 0
// stays a real value.
std::optional<double> ValueOf(TFloatSpinEdit* edit) {
  if (edit->IsNull()) return std::nullopt;
  return edit->Value();
}

}  // namespace

TFormQuestionnaireScoreRange::TFormQuestionnaireScoreRange(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuestionnaireScoreRange");
  SetCaption(SCaptionScoreRange);
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  EditMinimumValue = new TFloatSpinEdit(this, "EditMinimumValue");
  EditMaximumValue = new TFloatSpinEdit(this, "EditMaximumValue");
  EditScore = new TFloatSpinEdit(this, "EditScore");
  // The two bounds may be null, but the score may not: its handler reads Value() without a null
  // test.
  for (TFloatSpinEdit* edit : {EditMinimumValue, EditMaximumValue}) {
    edit->SetAllowNulls(true);
    edit->SetMinValue(-1e15);
    edit->SetMaxValue(1e15);
  }
  EditMinimumValue->setPlaceholderText("(empty = minimum value)");
  EditMaximumValue->setPlaceholderText("(empty = maximum value)");
  form->addRow("Minimum Value:", EditMinimumValue);
  form->addRow("Maximum Value:", EditMaximumValue);
  form->addRow("Score:", EditScore);
  auto* buttons = new QHBoxLayout();
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  buttons->addWidget(ButtonHelp);
  buttons->addStretch();
  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonBack->setEnabled(false);
  ButtonFinish = new TButton(this, "ButtonFinish", "Finish");
  ButtonFinish->setDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  for (TButton* button : {ButtonBack, ButtonFinish, ButtonCancel}) buttons->addWidget(button);
  layout->addLayout(buttons);
  setMinimumWidth(420);

  // While FLoading is above zero the change comes from the form's own writes, and storing it would
  // overwrite the model with what is half shown.
  EditMinimumValue->OnValueChanged = [this](TFloatSpinEdit*) {
    if (FLoading) return;
    Model.SetMinimum(ValueOf(EditMinimumValue));
    ShowValues();
  };
  EditMaximumValue->OnValueChanged = [this](TFloatSpinEdit*) {
    if (FLoading) return;
    Model.SetMaximum(ValueOf(EditMaximumValue));
    ShowValues();
  };
  EditScore->OnValueChanged = [this](TFloatSpinEdit*) {
    if (FLoading) return;
    Model.SetScore(EditScore->Value());
    ShowValues();
  };
  // A number typed is a change before the edit is left: Finish takes the text.
  for (TFloatSpinEdit* edit : {EditMinimumValue, EditMaximumValue, EditScore})
    connect(edit, &QLineEdit::textEdited, this, [this] {
      if (!FLoading) ButtonFinish->setEnabled(true);
    });
  connect(ButtonFinish, &QPushButton::clicked, this, [this] {
    if (Finish()) SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowFormHelp(HelpContextScoreRange); });
}

// FLoading is a counter rather than a flag, so a load within another load does not lift the guard
// early.
void TFormQuestionnaireScoreRange::ShowValues() {
  ++FLoading;
  const auto show = [](TFloatSpinEdit* edit, const std::optional<double>& value) {
    if (value)
      edit->SetValue(*value);
    else
      edit->SetNull(true);
  };
  show(EditMinimumValue, Model.Minimum);
  show(EditMaximumValue, Model.Maximum);
  EditScore->SetValue(Model.Score);
  ButtonFinish->setEnabled(Model.CanFinish());
  --FLoading;
}

bool TFormQuestionnaireScoreRange::Execute(const std::string& rangeXml, const TXMLNode& scoreRanges, double minScore,
                                           double maxScore, int scoreDigits, int valueDigits) {
  Model.Load(rangeXml, scoreRanges, minScore, maxScore, scoreDigits, valueDigits);
  // New formats and limits can alter what an edit holds from before, so they are set under the
  // guard and leave the freshly loaded model alone. ShowValues comes last, when the limits already
  // fit the new values.
  ++FLoading;
  for (TFloatSpinEdit* edit : {EditMinimumValue, EditMaximumValue}) edit->SetFloatFormat(DigitsFormatMask(valueDigits));
  EditScore->SetFloatFormat(DigitsFormatMask(scoreDigits));
  EditScore->SetMinValue(minScore);
  EditScore->SetMaxValue(maxScore);
  --FLoading;
  ShowValues();
  return ShowModal() == mrOk;
}

// Commits typed text first, so that the overlap check sees it. An overlap is reported and returns
// false, which leaves the dialog open; other exceptions pass to the caller.
bool TFormQuestionnaireScoreRange::Finish() {
  for (TFloatSpinEdit* edit : {EditMinimumValue, EditMaximumValue, EditScore}) edit->CommitText();
  try {
    Model.Finish();
    return true;
  } catch (const EScoreRangeOverlap& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
}
