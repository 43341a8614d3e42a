#pragma once
// The local login: the person at the computer picks a local user of the installation and types
// its password. The users and the check live in its mediator.

#include <string>

#include "client/shell/UnitMediatorLogin.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class TButton;
class TComboBox;

class TFormLogin : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLogin(QWidget* owner = nullptr);

  // False without showing anything when the installation lists no local user; otherwise shows
  // the dialog modally and returns true when a user logged in.
  bool Execute();
  // The user who logged in.
  const std::string& UserName() const { return FMediator.AcceptedUserName(); }
  void FillUserList();
  TMediatorLogin& Mediator() { return FMediator; }

  void ButtonLoginClick();

  QLabel* LabelUserName;
  TComboBox* ComboBoxUserName;
  QLabel* LabelPassword;
  QLineEdit* EditPassword;
  TButton* ButtonLogin;
  TButton* ButtonCancel;

private:
  TMediatorLogin FMediator;
};

// The local login as the start-up hub calls it (TQuarnelStartupOptions::LocalLogin).
bool ExecuteLocalLogin(std::string& userName);
