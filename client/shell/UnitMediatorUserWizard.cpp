/*
 * Edits one local user through a paged wizard: SetUserXML fills the edits from the user's element,
 * ValidatePage checks them, and GetUserXML writes them back and returns the text. An empty text
 * selects create mode, which shifts the step numbers and opens the way back to the first page.
 * GetUserXML does not validate, so ValidatePage has to come before it.
 */
#include "client/shell/UnitMediatorUserWizard.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

std::string TMediatorUserWizard::TranslatedText(const char* literal) const {
  return Translate(UserWizardNamespace, literal);
}

void TMediatorUserWizard::SetUserXML(const std::string& xml) {
  FCreateMode = xml.empty();
  FUser = LoadDataXml(FCreateMode ? std::string(QuarnelNewLocalUserXml) : xml);
  UserName = GetAttribute(FUser, "username");
  Password = DecryptString(GetAttribute(FUser, "password"));
  // Filled in as well, so that an existing user whose password is not touched passes the
  // comparison in ValidatePage.
  Confirmation = Password;
  FPageIndex = FirstPage();
}

std::string TMediatorUserWizard::GetUserXML() {
  // Covers a call without an earlier SetUserXML; the fields are then written into a new user's
  // element.
  if (!FUser) FUser = LoadDataXml(QuarnelNewLocalUserXml);
  SetAttribute(FUser, "username", UserName);
  SetAttribute(FUser, "password", EncryptString(Password));
  return FUser.Xml();
}

void TMediatorUserWizard::SetPageIndex(int index) {
  if (index < 0) index = 0;
  if (index >= UserWizardPageCount) index = UserWizardPageCount - 1;
  FPageIndex = index;
}

std::string TMediatorUserWizard::Caption() const {
  if (FCreateMode) return Format(TranslatedText(SUserWizardCaptionCreate), {FPageIndex + 1, UserWizardPageCount});
  // Editing leaves out page 0, so page 1 counts as step 1 and the total is one less; in create
  // mode page 1 is step 2.
  return Format(TranslatedText(SUserWizardCaptionEdit), {FPageIndex, UserWizardPageCount - 1});
}

std::string TMediatorUserWizard::NextCaption() const {
  return TranslatedText(IsLastPage() ? SUserWizardCaptionFinish : SUserWizardCaptionNext);
}

bool TMediatorUserWizard::NextEnabled() const {
  if (FPageIndex != UserWizardPageSettings) return true;
  // Tests for empty fields alone; lengths and the match of the two passwords are left to
  // ValidatePage.
  return !UserName.empty() && !Password.empty() && !Confirmation.empty();
}

bool TMediatorUserWizard::BackEnabled() const {
  return FPageIndex > 1 || (FPageIndex == 1 && FCreateMode);
}

TUserWizardField TMediatorUserWizard::FocusField() const {
  return FUserNameEnabled ? TUserWizardField::uwfUserName : TUserWizardField::uwfPassword;
}

void TMediatorUserWizard::ValidatePage() const {
  if (FPageIndex != UserWizardPageSettings) return;
  // Lengths count characters, not bytes: "Zoë" counts as 3, although it takes 4 bytes in UTF-8.
  if (Utf8CharacterCount(UserName) < LocalUserNameMinLength)
    throw EUserWizardInvalid(Format(TranslatedText(SErrorUserTooShort), {LocalUserNameMinLength}),
                             TUserWizardField::uwfUserName);
  // The first failed rule raises, with the field to return to. A mismatch is reported before a
  // short password, so the length is judged once both entries agree.
  if (Confirmation != Password)
    throw EUserWizardInvalid(TranslatedText(SErrorDifferentPasswords), TUserWizardField::uwfPassword);
  if (Utf8CharacterCount(Password) < LocalPasswordMinLength)
    throw EUserWizardInvalid(Format(TranslatedText(SErrorPasswordTooShort), {LocalPasswordMinLength}),
                             TUserWizardField::uwfPassword);
}
