#pragma once
// The user wizard: creates or edits a local user of the installation. Its fields, pages and
// checks live in its mediator.

#include <string>

#include "client/shell/UnitMediatorUserWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class TAction;
class TActionList;
class TButton;
class TPageControl;
class TTabSheet;

class TFormUserWizard : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormUserWizard(QWidget* owner = nullptr);

  // Empty: create mode; otherwise edit mode on the given qnini:user element.
  void SetUserXML(const std::string& xml);
  std::string GetUserXML();
  bool GetUserNameEnabled() const { return FMediator.UserNameEnabled(); }
  void SetUserNameEnabled(bool enabled);
  // Shows the wizard modally on its first page; true when finished.
  bool Execute();
  TMediatorUserWizard& Mediator() { return FMediator; }
  int HelpContext() const { return UserWizardHelpContext; }

  void ActionNextUpdate();
  // Checks the page (a failed check focuses its field and raises), then goes on or finishes.
  void ActionNextExecute();
  void ActionBackUpdate();
  void ActionBackExecute();
  void ActionHelpExecute();

  TPageControl* PageControl;
  TTabSheet* TabSheetStart;
  TTabSheet* TabSheetSettings;
  QLabel* ImageStart;
  QLabel* LabelTitleStart;
  QLabel* LabelHeadingStart;
  QLabel* LabelDescriptionStart;
  QLabel* LabelNotSent;
  QLabel* LabelHeaderSettings;
  QLabel* LabelDescriptionSettings;
  QGroupBox* GroupBoxUserName;
  QGroupBox* GroupBoxPassword;
  QLineEdit* EditUserName;
  QLineEdit* EditPassword;
  QLineEdit* EditConfirmPassword;
  QLabel* LabelUserNameExample;
  QLabel* LabelPasswordExample;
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
  void PageControlChange();
  void GoPage(int delta);
  void ShowFields();
  QLineEdit* FieldEdit(TUserWizardField field) const;

  TMediatorUserWizard FMediator;
};
