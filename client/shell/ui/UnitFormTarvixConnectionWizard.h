#pragma once
// The connection wizard: creates a server connection or edits a saved one, in welcome mode for
// the first connection of a new user. Its fields, pages and steps live in its mediator; the
// dialog binds the controls to it and shows what the steps report.

#include <memory>
#include <string>

#include "client/shell/UnitMediatorConnectionWizard.h"
#include "client/shell/ui/UnitConnectionDialogUI.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;
class TPageControl;
class TPanel;
class TTabSheet;

inline constexpr const char* SConnectionTestRunning = "Performing Connection Test . . .";
inline constexpr const char* SConnectionTestSucceeded = "Success!!  Connected to server";

class TFormTarvixConnectionWizard : public TQuarnelForm {
  Q_OBJECT

public:
  // ui: what the private sessions of the tests and requests ask (nullptr: the global session's).
  explicit TFormTarvixConnectionWizard(QWidget* owner = nullptr, IQuarnelServerUI* ui = nullptr);

  // Before Execute: the connection element's text, or empty for a new connection.
  void SetConnectionXml(const std::string& xml);
  // Shows the wizard modally (the start page for a new connection, the connection page
  // otherwise); true when closed with Finish.
  bool Execute(bool welcomeMode);
  std::string GetConnectionXml();
  TMediatorConnectionWizard& Mediator() { return FMediator; }
  int HelpContext() const { return ConnectionWizardHelpContext; }

  // Handlers, as the controls call them.
  void ActionNextUpdate();
  void ActionNextExecute();
  void ActionBackUpdate();
  void ActionBackExecute();
  void ActionHelpExecute();
  void ButtonAdvancedClick();
  void ButtonChangePasswordClick();
  void LabelForgotUserNameClick();
  void LabelForgotPasswordClick();

  TPageControl* PageControl;
  TTabSheet* TabSheetStart;
  TTabSheet* TabSheetConnection;
  TTabSheet* TabSheetConnectionTest;
  QLabel* ImageStart;
  QLabel* LabelTitleStart;
  QLabel* LabelDescriptionStart;
  TPanel* PanelBodyConnection;
  QLineEdit* EditConnectionName;
  QLineEdit* EditServerLocation;
  QLineEdit* EditUserName;
  QLineEdit* EditPassword;
  QLabel* LabelForgotUserName;
  QLabel* LabelForgotPassword;
  TButton* ButtonAdvanced;
  TButton* ButtonChangePassword;
  TPanel* PanelBodyWelcomeConnection;
  QLineEdit* EditWelcomeServerLocation;
  QLineEdit* EditWelcomeUserName;
  QLineEdit* EditWelcomePassword;
  TButton* ButtonWelcomeAdvanced;
  TPanel* PanelConnectionTest;
  QLabel* LabelCompletion;
  QPlainTextEdit* MemoConnectionTest;
  QCheckBox* CheckBoxSavePassword;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  void FormCreate() override;
  void FormShow() override;

private:
  void SetWelcomeMode(bool welcomeMode);
  void PageControlChange();
  void GoPage(int delta);
  bool CheckLeavePage();
  // Shows the mediator's fields.
  void ShowFields();
  // Opens the settings dialog for the working element; true on Finish.
  bool EditSettings();

  TConnectionDialogUI FUI;
  TMediatorConnectionWizard FMediator;
};
