/*
 * Runs a modal password prompt and hands the entry back only when it is closed with OK. The three
 * shorter calls all end in Execute, which fills the controls, shows the form and reads them again.
 * The save state travels both ways: going in it decides whether the check box is offered and
 * ticked, coming out it carries the user's choice. The dialog object can be used again, since
 * Execute resets the edit and the box before showing.
 */
#include "client/shell/ui/UnitPasswordDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelServerUI.h"
#include "platform/ui/UnitControls.h"

TPasswordDialog::TPasswordDialog(QWidget* owner) : TQuarnelForm(owner) {
  SetName("PasswordDialog");
  SetCaption("Password Dialog");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  LabelPassword = new QLabel("Please enter your password to continue:", this);
  LabelPassword->setObjectName("LabelPassword");
  LabelPassword->setWordWrap(true);
  EditPassword = new QLineEdit(this);
  EditPassword->setObjectName("EditPassword");
  EditPassword->setEchoMode(QLineEdit::Password);
  CheckBoxSavePassword = new QCheckBox("Save Password", this);
  CheckBoxSavePassword->setObjectName("CheckBoxSavePassword");
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->SetModalResult(mrOk);
  ButtonOK->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);

  layout->addWidget(LabelPassword);
  layout->addWidget(EditPassword);
  layout->addWidget(CheckBoxSavePassword);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  resize(320, 140);
}

void TPasswordDialog::FormShow() { EditPassword->setFocus(); }

bool TPasswordDialog::ExecuteNoSave(std::string& password) {
  // The state only tells Execute to hide the box; whatever it writes back is dropped here.
  int saveState = PasswordSaveStateNotOffered;
  return Execute(password, saveState);
}

bool TPasswordDialog::ExecutePromptNoSave(const std::string& prompt, std::string& password) {
  int saveState = PasswordSaveStateNotOffered;
  return ExecutePrompt(prompt, password, saveState);
}

bool TPasswordDialog::ExecutePrompt(const std::string& prompt, std::string& password, int& saveState) {
  // The label keeps this text, so a later Execute on the same object shows it instead of the
  // constructor's wording.
  LabelPassword->setText(QString::fromStdString(prompt));
  return Execute(password, saveState);
}

bool TPasswordDialog::Execute(std::string& password, int& saveState) {
  // The password passed in is preset, so OK without typing returns it.
  EditPassword->setText(QString::fromStdString(password));
  const bool offered = saveState != PasswordSaveStateNotOffered;
  // Enabled is set along with visible because it is read after closing, when isVisible would be
  // false for every child of the hidden form.
  CheckBoxSavePassword->setEnabled(offered);
  CheckBoxSavePassword->setVisible(offered);
  CheckBoxSavePassword->setChecked(saveState == PasswordSaveStateSaved);
  EditPassword->setFocus();
  // Any other way of closing leaves both password and saveState as the caller passed them.
  if (ShowModal() != mrOk) return false;
  password = EditPassword->text().toStdString();
  if (CheckBoxSavePassword->isEnabled()) {
    saveState = CheckBoxSavePassword->isChecked() ? PasswordSaveStateSaved : PasswordSaveStateNotSaved;
  } else {
    saveState = PasswordSaveStateNotOffered;
  }
  return true;
}
