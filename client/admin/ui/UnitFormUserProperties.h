#pragma once
// The service-user wizard: a user page (names, contact data, user name and generated password,
// role and overrides, profile type and profile, inactive box) and a classification page. Its
// logic is TUserProperties'; EditUserProperties runs it and saves the user.

#include <string>

#include "client/admin/UnitUserProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;
class TFrameClassificationSelect;
class TPageControl;
class TTabSheet;

class TFormUserProperties : public TQuarnelForm, public IUserPropertiesPrompts {
  Q_OBJECT

public:
  explicit TFormUserProperties(QWidget* owner = nullptr);
  ~TFormUserProperties() override;

  TUserProperties& Model() { return FModel; }
  // qn:getprofiles; a subdomain without profiles is told so and offers only "(none)".
  void LoadProfiles();
  void LoadUser(const std::string& xml);
  // Each showing starts on the user page; true when closed with Finish.
  bool ShowWizard();
  std::string GetUserXML();

  // Handlers (a refusal is shown in an error box and the wizard stays on its page).
  void ActionNextExecute();
  void ActionBackExecute();
  void ButtonGenerateUserNameClick();
  void ButtonResetPasswordClick();
  void ButtonPermissionsClick();
  void ButtonEditProfileClick();
  void ButtonClearProfileClick();
  void ButtonForceUpdateClick();
  void CheckBoxLockedUserNameClick();
  void ComboBoxPermissionRoleChange();
  void ComboBoxProfileTypeChange();

  // IUserPropertiesPrompts.
  bool ConfirmOKCancel(const std::string& text) override;
  void Inform(const std::string& text) override;
  void ShowError(const std::string& text) override;

  TPageControl* PageControl;
  TTabSheet* TabSheetUserProperties;
  TTabSheet* TabSheetClassification;
  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QLineEdit* EditFirstName;
  QLineEdit* EditLastName;
  QLineEdit* EditUserName;
  QLineEdit* EditPassword;
  QLineEdit* EditCompanyName;
  QLineEdit* EditPhoneNumber;
  QLineEdit* EditEmailAddress;
  QPlainTextEdit* EditNotes;
  QCheckBox* CheckBoxLockedUserName;
  QCheckBox* CheckBoxDisabled;
  QLabel* LabelLastLogin;
  TButton* ButtonGenerateUserName;
  TButton* ButtonResetPassword;
  QComboBox* ComboBoxPermissionRole;
  TButton* ButtonPermissions;
  QComboBox* ComboBoxProfileType;
  TButton* ButtonEditProfile;
  TButton* ButtonClearProfile;
  TButton* ButtonForceUpdate;
  TFrameClassificationSelect* FrameClassificationSelect;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void Guard(const std::function<void()>& work);
  void ReadFields();
  void ShowFields();
  void ShowPage();
  void FillCombos();

  TUserProperties FModel;
  bool FFilling = false;
  std::string FNoProfileWizardReason;
};

// Creates or edits a user of a company (see TUserProperties); the saved user element, or nothing
// when the administrator cancelled.
TXMLNode EditUserProperties(const TXMLNode& userNode, const std::string& companyId, int permissionUserTypeId,
                            const TXMLNode& subdomainInfo, const std::string& companyName);
// The editor the shell reaches through its entry point.
void InstallUserPropertiesEditor();
