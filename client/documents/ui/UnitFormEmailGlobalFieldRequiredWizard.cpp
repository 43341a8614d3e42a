/*
 * Walks the user through a list of required fields, one value per step, in a single modal dialog.
 * TEmailGlobalFieldWizard holds the position and the collected values; the form shows the current
 * name and passes each entered value to Advance, which either ends the dialog or leads to the next
 * ShowStep. Load must come before the other step methods, and GetResultXML is read after Execute
 * returns true.
 */
#include "client/documents/ui/UnitFormEmailGlobalFieldRequiredWizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

TFormEmailGlobalFieldRequiredWizard::TFormEmailGlobalFieldRequiredWizard(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormEmailGlobalFieldRequiredWizard");
  SetCaption("Required Global Fields");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  LabelIntro = new QLabel("Your subdomain requires your own value for the following field. Please enter it.", this);
  LabelIntro->setObjectName("LabelIntro");
  LabelIntro->setWordWrap(true);
  LabelFieldName = new QLabel(this);
  LabelFieldName->setObjectName("LabelFieldName");
  QFont bold = LabelFieldName->font();
  bold.setBold(true);
  LabelFieldName->setFont(bold);
  MemoValue = new QPlainTextEdit(this);
  MemoValue->setObjectName("MemoValue");
  MemoValue->setMinimumSize(380, 120);
  layout->addWidget(LabelIntro);
  layout->addWidget(LabelFieldName);
  layout->addWidget(MemoValue, 1);
  auto* bottom = new QHBoxLayout();
  bottom->addStretch();
  ButtonNext = new TButton(this, "ButtonNext", "Next >");
  ButtonNext->SetDefault(true);
  ButtonNext->OnClick = [this](TButton*) { ButtonNextClick(); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TButton*) { Close(); };
  bottom->addWidget(ButtonNext);
  bottom->addWidget(ButtonCancel);
  layout->addLayout(bottom);
  // FWizard is null until Load, so the button stays off for text changes before that; afterwards
  // the wizard judges the text at each edit.
  connect(MemoValue, &QPlainTextEdit::textChanged, this,
          [this] { ButtonNext->setEnabled(FWizard && FWizard->MainButtonEnabled(MemoValue->toPlainText().toStdString())); });
}

TFormEmailGlobalFieldRequiredWizard::~TFormEmailGlobalFieldRequiredWizard() = default;

void TFormEmailGlobalFieldRequiredWizard::Load(const std::string& fieldsXml) {
  FWizard = std::make_unique<TEmailGlobalFieldWizard>(fieldsXml);
  ShowStep();
}

bool TFormEmailGlobalFieldRequiredWizard::Execute(const std::string& fieldsXml) {
  Load(fieldsXml);
  // With nothing to ask for, the caller gets success at once and no window appears.
  if (FWizard->Finished()) return true;
  return ShowModal() == mrOk;
}

std::string TFormEmailGlobalFieldRequiredWizard::GetResultXML() const { return FWizard->GetResultXML(); }

// Reuses the same widgets for each step. The button is disabled after clear(), whose textChanged
// handler may have just set it, so a step starts with Next off until the text is edited.
void TFormEmailGlobalFieldRequiredWizard::ShowStep() {
  LabelFieldName->setText(QString::fromStdString(FWizard->CurrentName()));
  ButtonNext->setText(QString::fromStdString(FWizard->MainButtonCaption()));
  MemoValue->clear();
  ButtonNext->setEnabled(false);
  MemoValue->setFocus();
}

void TFormEmailGlobalFieldRequiredWizard::ButtonNextClick() {
  const std::string value = StringReplace(MemoValue->toPlainText().toStdString(), "\n", "\r\n", rfReplaceAll);
  // True ends the dialog as accepted; false means there is another step to show. The value is
  // passed with "\r\n" line ends, so "a\nb" from the memo arrives as "a\r\nb".
  if (FWizard->Advance(value)) {
    SetModalResult(mrOk);
    return;
  }
  ShowStep();
}

// Asks for confirmation only while steps remain: an accepted, unloaded or finished wizard leaves
// canClose as it came in.
void TFormEmailGlobalFieldRequiredWizard::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FWizard || FWizard->Finished()) return;
  canClose = FWizard->ConfirmClose();
}
