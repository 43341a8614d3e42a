#pragma once
// The service-user wizard's logic without widgets: the edited qn:user element, its flags, the
// role and profile-type lists, the generated user name and password, the page checks, the user
// XML and the save with its follow-up requests. The window (TFormUserProperties) only mirrors
// the fields and asks its questions through IUserPropertiesPrompts.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* UserPropertiesTextNamespace = "TFormUserProperties";
inline constexpr int UserPropertiesHelpContext = 3112;

inline constexpr const char* SNoProfileText = "_CNoProfileText|(none)";
inline constexpr const char* SNotLoggedIn = "_CNotLoggedIn|(never logged in)";
inline constexpr const char* SDeletedPermissionRole = "_CDeletedPermissionRole|%s (*Deleted*)";
inline constexpr const char* SErrorCannotGrantUsersRole =
    "_CErrorCannotGrantUsersRole|You do not have permission to edit this user's permissions.";
inline constexpr const char* SErrorCannotGrantDefaultRole =
    "_CErrorCannotGrantDefaultRole|You do not have permission to grant any roles in the system.  Therefore, you "
    "cannot create a new user.";
inline constexpr const char* SErrorCannotChangeOwnPermissions =
    "_CErrorCannotChangeOwnPermissions|You cannot modify your own permissions.";
inline constexpr const char* SErrorCannotChangeOwnPermissions2 =
    "_CErrorCannotChangeOwnPermissions2|You cannot modify your own permissions.";
inline constexpr const char* SErrorCannotCreateSysAdmin =
    "_CErrorCannotCreateSysAdmin|You do not have permission to grant this role.";
inline constexpr const char* SErrorCannotOverrideAnyPermissions =
    "_CErrorCannotOverrideAnyPermissions|You do not have access to override user permissions";
inline constexpr const char* SErrorCannotOverrideUsersPermissions =
    "_CErrorCannotOverrideUsersPermissions|You do not have access to change these permissions";
inline constexpr const char* SPromptDuplicateUser =
    "_CPromptDuplicateUser|A user with this name already exists. Click OK to continue creating this user.";
inline constexpr const char* SErrorFirstNameTooShort =
    "_CErrorFirstNameTooShort|The first name must be at least one character.";
inline constexpr const char* SErrorLastNameTooShort =
    "_CErrorLastNameTooShort|The last name must be at least one character.";
inline constexpr const char* SPromptGenerateUserName =
    "_CPromptGenerateUserName|A user name and password have not been specified.  Would you like the server to "
    "automatically generate the user name and password for this user?";
inline constexpr const char* SErrorUserNameTooShort =
    "_CErrorUserNameTooShort|The user name must be at least three characters.";
inline constexpr const char* SErrorNoEmailAddress =
    "_CErrorNoEmailAddress|Usernames are based off the user's e-mail address.  Please enter a valid e-mail address "
    "and try again.";
inline constexpr const char* SErrorInvalidUserEmailAddress =
    "_CErrorInvalidEmailAddress|The e-mail address is invalid.  Please correct the address and try again.";
inline constexpr const char* SErrorInvalidEmailForUserName =
    "_CErrorInvalidEmailAddress|Usernames are based off the user's e-mail address.  Please enter a valid email "
    "address and try again.";
inline constexpr const char* SPromptDuplicateName =
    "_CPromptDuplicateName|The default user name already exists in the database.  Either this user is already in "
    "the system, or the name is similar.  If you continue to create this account, this user's name will be \"%s\" "
    "by default.";
inline constexpr const char* SPromptChangeUserName =
    "_CPromptChangeUserName|Changing the user name or password will invalidate the user's connection.  Are you "
    "sure you want to change the user name or password?";
inline constexpr const char* SPromptPasswordReset = "_CPromptPasswordReset|This user's password has been reset.";
inline constexpr const char* SPromptClearProfile =
    "_CPromptClearProfile|WARNING: Clearing the profile will remove all information currently saved for this "
    "user.  Are you sure you want to clear the profile?";
inline constexpr const char* SPromptForceUpdate =
    "_CPromptForceUpdate|This user will now be required to modify his profile the next time he or she logs in.";
inline constexpr const char* SPromptChangeProfileType =
    "_CPromptChangeProfileType|WARNING: Changing the profile type will remove all profile information currently "
    "saved for this user.  Are you sure you want to clear the profile?";
inline constexpr const char* SPromptProfileNotFound =
    "_CPromptProfileNotFound|The profile type for this specified user has been removed.  The wizard will use the "
    "default profile type.";
inline constexpr const char* SErrorNoProfiles =
    "_CErrorNoProfiles|No profiles exist in the system.  Please contact the server administrator.";
inline constexpr const char* SPromptSendPasswordResetEmail =
    "_CPromptSendPasswordResetEmail|You have reset this user's password.  Would you like to send an e-mail with "
    "the new login information now?";

// The translated text of one of the constants above.
std::string UserPropertiesText(const char* literal);

// The fields a failed check puts the focus on.
enum class TUserField { None, FirstName, LastName, UserName, Email };

class EUserFieldError : public EQuarnelError {
public:
  EUserFieldError(TUserField field, const std::string& message) : EQuarnelError(message), Field(field) {}
  TUserField Field;
};

class IUserPropertiesPrompts {
public:
  virtual ~IUserPropertiesPrompts() = default;
  // A warning or question with OK and Cancel; true on OK.
  virtual bool ConfirmOKCancel(const std::string& text) = 0;
  virtual void Inform(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
};

// The edit fields as the window shows them.
struct TUserPropertiesFields {
  std::string FirstName, LastName, UserName, CompanyName, Telephone, Email, Notes;
  bool Disabled = false;
};

class TUserProperties {
public:
  // Edits the override set: role set and override XML in, the new override XML out; true on
  // Finish. The program opens the permissions editor; tests answer themselves.
  using TOverrideEditor = std::function<bool(const std::string& userName, const std::string& roleSetXml,
                                             const std::string& overrideXml, std::string& result)>;
  // Edits a profile document in place; true when the profile wizard finished.
  using TProfileEditor = std::function<bool(std::string& profileXml)>;

  explicit TUserProperties(IUserPropertiesPrompts& prompts);

  // qn:getprofiles; raises SErrorNoProfiles (the lists then hold only "(none)").
  void LoadProfiles();
  void SetSubdomainInfo(const TXMLNode& info) { FSubdomainInfo = info; }
  const TXMLNode& SubdomainInfo() const { return FSubdomainInfo; }
  void SetOverrideEditor(TOverrideEditor editor) { FOverrideEditor = std::move(editor); }
  void SetProfileEditor(TProfileEditor editor) { FProfileEditor = std::move(editor); }
  // A new user of the company (the user element is built when the wizard is shown).
  void SetNewUser(const std::string& companyId, int userType, const std::string& companyName);
  // Loads a user element's XML (raises when the role may not be granted).
  void LoadUser(const std::string& xml);
  // Each showing: the flags start again; a new user element is built when there is none.
  void BeginShow();

  TUserPropertiesFields Fields;
  const TXMLNode& User() const { return FUser; }
  bool IsNewUser() const { return FNewUser; }
  bool GenerateVisible() const { return FGenerateVisible; }
  bool UserNameLocked() const { return FUserNameLocked; }
  std::string LastLoginText() const;
  // The kind the classification frame loads with: 0 sponsor, 1 any other user type.
  int ClassificationKind() const { return FUserType == 0 ? 0 : 1; }
  // The user's qn:subdomainclassification, or a new empty one for the company.
  std::string ClassificationXml() const;
  TXMLNode SubdomainClasses() const;

  // Roles.
  const std::vector<std::string>& RoleNames() const { return FRoleNames; }
  int RoleIndex() const { return FRoleIndex; }
  // Selecting a role; a refused one leaves the last accepted role selected and raises.
  void ChangeRole(int index);
  void EditOverrides();

  // Profile types: item 0 "(none)", item i the i-th profile of type 1.
  const std::vector<std::string>& ProfileTypeNames() const { return FProfileTypeNames; }
  int ProfileIndex() const { return FProfileIndex; }
  void ChangeProfileType(int index);
  void EditProfile();
  void ClearProfile(bool ask = true);
  void ForceUpdate();
  bool ProfileButtonsEnabled() const { return FProfileIndex > 0; }
  bool ClearEnabled() const { return ProfileKept() && FProfileIndex > 0; }
  bool ForceEnabled() const { return ClearEnabled() && !FForcePressed; }
  bool NoStoredProfile() const { return FNoStoredProfile; }
  bool ProfileReplaced() const { return FProfileReplaced; }
  bool RestartRevision() const { return FRestartRevision; }
  bool PasswordReset() const { return FPasswordReset; }

  // User name and password.
  void GenerateUserName();
  void ResetPassword();
  // The lock box clicked to the given state; returns the state it ends in.
  bool SetUserNameLocked(bool locked);

  // Next on the user page: the duplicate-name check of a new user, then the page's checks;
  // false when the administrator cancelled at the duplicate warning.
  bool CheckUserPage();
  void ValidateUserPage();

  std::string GetUserXML(const std::string& classificationXml);
  // The update of the user, the one request that carries its generated password; the answer's
  // user element without it (raises on an error answer).
  TXMLNode SaveUser(const std::string& userXml);
  // What follows a successful save: the profile or its clearing, then the saved user (without
  // the password).
  TXMLNode AfterSave(const TXMLNode& answerUser);
  // The offer to send the new login information after a reset.
  void OfferPasswordResetEmail(const TXMLNode& answerUser);

private:
  bool ProfileKept() const { return !FNoStoredProfile && !FProfileReplaced; }
  void ApplyProfileFlags();
  void FillRoles(const std::string& currentRoleId);
  bool CanGrantRole(int index) const;
  TXMLNode RoleSet(int index) const;
  bool IsOwnUser() const;
  void ValidateNames();
  bool ConfirmUserNameChange();
  std::string ProfileIdOf(int index) const;
  bool UsesEmailNames() const;

  IUserPropertiesPrompts& FPrompts;
  TOverrideEditor FOverrideEditor;
  TProfileEditor FProfileEditor;
  TXMLNode FUser;
  TXMLNode FSubdomainInfo;
  TXMLNode FProfilesAnswer;
  std::vector<TXMLNode> FProfiles;  // the type-1 profiles, item i-1
  std::vector<std::string> FProfileTypeNames;
  std::vector<TXMLNode> FRoles;
  std::vector<std::string> FRoleNames;
  int FRoleIndex = -1;
  int FAcceptedRole = -1;
  int FProfileIndex = 0;
  int FAcceptedProfile = -1;
  std::string FProfileXml;
  std::string FStoredRevision = "0";
  std::string FCompanyId;
  std::string FUserId;
  int FUserType = 1;
  bool FNewUser = true;
  bool FNoStoredProfile = true;
  bool FProfileReplaced = true;
  bool FRestartRevision = false;
  bool FPasswordReset = false;
  bool FForcePressed = false;
  bool FGenerateVisible = true;
  bool FUserNameLocked = true;
  bool FFilling = false;
};
