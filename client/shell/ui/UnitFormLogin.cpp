/*
 * Shows a dialog in which a local user is picked from a list and a password is typed, and keeps it
 * open until the login succeeds or is cancelled. The mediator supplies the user list, checks the
 * password and remembers the accepted user; the form only moves values between it and the
 * controls. ExecuteLocalLogin wraps the whole run for callers that just need the name.
 */
#include "client/shell/ui/UnitFormLogin.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormLogin::TFormLogin(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormLogin");
  SetCaption("Bidvane Desktop Login");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  LabelUserName = new QLabel("Local &User Name:", this);
  LabelUserName->setObjectName("LabelUserName");
  ComboBoxUserName = new TComboBox(this, "ComboBoxUserName");
  ComboBoxUserName->SetStyle(TComboBoxStyle::csDropDownList);
  LabelUserName->setBuddy(ComboBoxUserName);
  LabelPassword = new QLabel("Local &Password:", this);
  LabelPassword->setObjectName("LabelPassword");
  EditPassword = new QLineEdit(this);
  EditPassword->setObjectName("EditPassword");
  EditPassword->setEchoMode(QLineEdit::Password);
  LabelPassword->setBuddy(EditPassword);
  grid->addWidget(LabelUserName, 0, 0);
  grid->addWidget(ComboBoxUserName, 0, 1);
  grid->addWidget(LabelPassword, 1, 0);
  grid->addWidget(EditPassword, 1, 1);
  layout->addLayout(grid);

  ButtonLogin = new TButton(this, "ButtonLogin", "Login");
  ButtonLogin->SetDefault(true);
  // Unlike Cancel, this button carries no modal result, because the click handler must check the
  // password before the dialog may close.
  ButtonLogin->OnClick = [this](TButton*) { ButtonLoginClick(); };
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ButtonLogin);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
}

void TFormLogin::FillUserList() {
  // Stays -1, meaning no selection, unless the mediator sets it to the entry to preselect.
  int selected = -1;
  ComboBoxUserName->SetItems(FMediator.FillUserList(selected));
  ComboBoxUserName->SetItemIndex(selected);
}

bool TFormLogin::Execute() {
  FillUserList();
  if (ComboBoxUserName->count() == 0) return false;
  EditPassword->setFocus();
  return ShowModal() == mrOk;
}

void TFormLogin::ButtonLoginClick() {
  const std::string userName = ComboBoxUserName->ItemIndex() < 0 ? std::string() : ComboBoxUserName->Text();
  // Without a selected user the password check is skipped and the same error appears as for a
  // wrong password.
  if (ComboBoxUserName->ItemIndex() >= 0 && FMediator.CheckPassword(userName, EditPassword->text().toStdString())) {
    // UserName() reads the accepted name from the mediator, so it is stored before the dialog
    // closes with mrOk.
    FMediator.AcceptUser(userName);
    SetModalResult(mrOk);
    return;
  }
  MessageDlg(FMediator.TranslatedText(SErrorInvalidLocalPassword), TMsgDlgType::mtError,
             TMsgDlgButtons{TMsgDlgBtn::mbOK});
  EditPassword->clear();
  EditPassword->setFocus();
  // mrNone keeps the modal loop running, so the user can try again.
  SetModalResult(mrNone);
}

bool ExecuteLocalLogin(std::string& userName) {
  auto form = CreateForm<TFormLogin>();
  // On false the caller's userName keeps its old value.
  if (!form->Execute()) return false;
  userName = form->UserName();
  return true;
}
