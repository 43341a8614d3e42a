#pragma once
// What the user wizard edits: one local user of the installation (qnini:user with username,
// the enciphered password and theme), the page shown and the checks of the settings page.
// Nothing of it is sent to the service.

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* UserWizardNamespace = "TFormUserWizard";
inline constexpr int UserWizardHelpContext = 1210;

inline constexpr const char* SUserWizardCaptionCreate = "_CFormCaptionCreate|New User Wizard -- Step %d of %d";
inline constexpr const char* SUserWizardCaptionEdit = "_CFormCaptionEdit|Edit User Properties --  Step %d of %d";
inline constexpr const char* SUserWizardCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SUserWizardCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SErrorUserTooShort = "_CErrorUserTooShort|Your user name must be at least %d characters long.";
inline constexpr const char* SErrorDifferentPasswords =
    "_CErrorDifferentPasswords|Your confirmation password did not match your password.  Please recheck and try "
    "again.";
inline constexpr const char* SErrorPasswordTooShort =
    "_CErrorPasswordTooShort|Your password must be at least %d characters long.";

inline constexpr const char* QuarnelNewLocalUserXml = "<qnini:user xmlns:qnini=\"quarnel-globalini\" theme=\"default\"/>";
inline constexpr int LocalUserNameMinLength = 2;
inline constexpr int LocalPasswordMinLength = 2;

inline constexpr int UserWizardPageStart = 0;
inline constexpr int UserWizardPageSettings = 1;
inline constexpr int UserWizardPageCount = 2;

enum class TUserWizardField { uwfNone, uwfUserName, uwfPassword, uwfConfirmation };

// A check of the settings page that failed, with the field to focus.
class EUserWizardInvalid : public EQuarnelError {
public:
  EUserWizardInvalid(std::string message, TUserWizardField field) : EQuarnelError(std::move(message)), FField(field) {}
  TUserWizardField Field() const { return FField; }

private:
  TUserWizardField FField;
};

class TMediatorUserWizard {
public:
  // Empty: create mode with a new user element. Otherwise edit mode on a copy of the element;
  // the fields show its name and its deciphered password.
  void SetUserXML(const std::string& xml);
  // Writes the name and the enciphered password into the element (a new one when none exists)
  // and returns its text.
  std::string GetUserXML();
  bool CreateMode() const { return FCreateMode; }

  std::string UserName;
  std::string Password;
  std::string Confirmation;
  bool UserNameEnabled() const { return FUserNameEnabled; }
  void SetUserNameEnabled(bool enabled) { FUserNameEnabled = enabled; }

  int FirstPage() const { return FCreateMode ? UserWizardPageStart : UserWizardPageSettings; }
  int PageIndex() const { return FPageIndex; }
  void SetPageIndex(int index);
  bool IsLastPage() const { return FPageIndex == UserWizardPageCount - 1; }
  std::string Caption() const;
  std::string NextCaption() const;
  bool NextEnabled() const;
  bool BackEnabled() const;
  // The field that gets the focus on the settings page.
  TUserWizardField FocusField() const;

  // The checks of the shown page; raises EUserWizardInvalid (the name first, then the
  // confirmation, then the password's length).
  void ValidatePage() const;

  std::string TranslatedText(const char* literal) const;

private:
  TXMLNode FUser;
  bool FCreateMode = true;
  bool FUserNameEnabled = true;
  int FPageIndex = UserWizardPageStart;
};

