/*
 * Keeps one connection element and two sets of edit fields in step while a three-page wizard
 * creates or edits a connection. SetConnectionXml parses a text into the element and LoadFields
 * copies it out to both pages; StoreFields goes the other way, from the page that the welcome mode
 * selects. CheckLeavePage joins the two directions around a connection test. The forgotten name
 * and password steps also store the fields first, through GetConnectionXml, whereas ChangePassword
 * works on the element as it stands. BeginExecute freezes FIsNew, on which the first page, the
 * step numbers and the Back button depend.
 */
#include "client/shell/UnitMediatorConnectionWizard.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitEmailAddresses.h"
#include "client/shell/UnitMediatorConnectionSettings.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A stored password that can no longer be deciphered shows as an empty field.
std::string DecipheredPassword(const TXMLNode& connection) {
  try {
    return DecryptString(GetAttribute(connection, "password"));
  } catch (const EQuarnelError&) {
    return {};
  }
}

}  // namespace

TMediatorConnectionWizard::TMediatorConnectionWizard(IQuarnelServerUI* ui) : FUI(ui) {}

std::string TMediatorConnectionWizard::TranslatedText(const char* literal) const {
  return Translate(ConnectionWizardNamespace, literal);
}

// ---- The working element ------------------------------------------------------------------------

void TMediatorConnectionWizard::SetConnectionXml(const std::string& xml) {
  // CheckLeavePage and ChangePassword reload a filled element while the wizard is open. Without
  // the FShown test that would turn a new connection into an edited one, and the caption would
  // jump from "Step 2 of 3" to "Step 1 of 2".
  if (!FShown) FIsNew = xml.empty();
  if (xml.empty())
    NewConnectionXml();
  else
    FConnection = LoadConnectionXml(xml);
  // Unlike FIsNew this follows every load, so a new connection gains the password change once its
  // test has succeeded and the element was loaded back.
  FChangePasswordEnabled = !xml.empty();
  LoadFields();
}

void TMediatorConnectionWizard::NewConnectionXml() {
  FConnection = LoadConnectionXml("<qn:connection xmlns:qn=\"quarnel-node-2.2\"/>");
  SetAttribute(FConnection, "server", GDefaultServer);
  SetAttribute(FConnection, "subdomain", GDefaultSubdomain);
  const std::vector<TXMLNode> existing = ConnectionElements(GSettingsDocument);
  // Just the transport, encryption and proxy settings are taken over; the name, user name and
  // password of the existing connection stay behind. With no stored connection the six attributes
  // remain unset.
  if (!existing.empty())
    for (const char* name : {"transport", "encryption", "proxyserver", "proxyport", "proxyusername", "proxypassword"})
      CopyAttribute(existing.front(), name, FConnection);
}

void TMediatorConnectionWizard::LoadFields() {
  ConnectionName = GetAttribute(FConnection, "name");
  UserName = GetAttribute(FConnection, "username");
  // Decides whether the element's password may overwrite the edits. CheckLeavePage reloads the
  // element after a test, and a password typed for a connection that cannot save it has to survive
  // that.
  FSavePasswordVisible = ConnectionCanSavePasswords(FConnection);
  if (FSavePasswordVisible) {
    Password = DecipheredPassword(FConnection);
    SavePassword = ConnectionSavesPassword(FConnection);
    WelcomePassword = Password;
  } else {
    // The element holds no password to show: what the user typed on either page stays.
    SavePassword = false;
  }
  ServerLocation = ConnectionServerLocation(FConnection);
  // The welcome page gets the same values, so that a later switch of the welcome mode starts from
  // the loaded element.
  WelcomeUserName = UserName;
  WelcomeServerLocation = ServerLocation;
}

void TMediatorConnectionWizard::StoreFields() {
  if (!FConnection) NewConnectionXml();
  // Server and subdomain share one edit: "host/acme" is stored as server "host" and subdomain
  // "acme".
  const std::string& location = FWelcomeMode ? WelcomeServerLocation : ServerLocation;
  const std::string subdomain = TextAfterSlash(location);
  std::string name = ConnectionName;
  // The welcome page has no name field, so the subdomain serves as the name: "host/acme" gives
  // "acme", and a location without a subdomain gives "quarnel".
  if (FWelcomeMode) name = subdomain.empty() ? std::string(QuarnelDefaultConnectionName) : subdomain;
  SetAttribute(FConnection, "name", name);
  SetAttribute(FConnection, "username", FWelcomeMode ? WelcomeUserName : UserName);
  SetAttribute(FConnection, "password", EncryptString(FWelcomeMode ? WelcomePassword : Password));
  SetAttribute(FConnection, "savepassword", SavePassword ? "1" : "0");
  SetAttribute(FConnection, "server", TextBeforeSlash(location));
  SetAttribute(FConnection, "subdomain", subdomain);
}

std::string TMediatorConnectionWizard::GetConnectionXml() {
  StoreFields();
  return FConnection.Xml();
}

void TMediatorConnectionWizard::BeginExecute(bool welcomeMode) {
  // A caller that set no element gets a new one here, before FirstPage reads FIsNew and before
  // FShown stops it from changing.
  if (!FConnection) SetConnectionXml({});
  FShown = true;
  SetWelcomeMode(welcomeMode);
  SetPageIndex(FirstPage());
}

// ---- Pages --------------------------------------------------------------------------------------

void TMediatorConnectionWizard::SetPageIndex(int index) {
  // Out-of-range steps stay on the nearest page: -1 becomes 0 and 3 becomes 2, so Back and Next
  // can pass the index plus or minus one.
  if (index < 0) index = 0;
  if (index >= ConnectionWizardPageCount) index = ConnectionWizardPageCount - 1;
  FPageIndex = index;
}

std::string TMediatorConnectionWizard::Caption() const {
  if (FIsNew)
    return Format(TranslatedText(SConnectionWizardCaptionCreate), {FPageIndex + 1, ConnectionWizardPageCount});
  // An edited connection skips the start page, so page 1 reads "Step 1 of 2", where a new
  // connection shows "Step 2 of 3" for it.
  return Format(TranslatedText(SConnectionWizardCaptionEdit), {FPageIndex, ConnectionWizardPageCount - 1});
}

std::string TMediatorConnectionWizard::NextCaption() const {
  return TranslatedText(IsLastPage() ? SConnectionWizardCaptionFinish : SConnectionWizardCaptionNext);
}

std::string TMediatorConnectionWizard::StartTitle() const {
  return TranslatedText(FWelcomeMode ? SLabelTitleStartWelcome : SLabelTitleStartConnection);
}

std::string TMediatorConnectionWizard::StartDescription() const {
  return TranslatedText(FWelcomeMode ? SLabelDescriptionStartWelcome : SLabelDescriptionStartConnection);
}

bool TMediatorConnectionWizard::NextEnabled() const {
  if (FPageIndex != ConnectionWizardPageConnection) return true;
  // No name is required here, because StoreFields derives it from the location in welcome mode.
  if (FWelcomeMode) return !WelcomeServerLocation.empty() && !WelcomeUserName.empty() && !WelcomePassword.empty();
  return !ConnectionName.empty() && !ServerLocation.empty() && !UserName.empty() && !Password.empty();
}

bool TMediatorConnectionWizard::BackEnabled() const {
  // Page 2 can go back in either mode; page 1 can do so just for a new connection, since an edited
  // one has no start page before it.
  return FPageIndex > ConnectionWizardPageConnection || (FPageIndex == ConnectionWizardPageConnection && FIsNew);
}

// ---- Buttons ------------------------------------------------------------------------------------

TMediatorConnectionWizard::TLeavePage TMediatorConnectionWizard::CheckLeavePage() {
  TLeavePage result;
  if (FPageIndex != ConnectionWizardPageConnection) return result;
  // The test reads the element, not the edits, so the fields must be stored first. They stay
  // stored when the test fails.
  StoreFields();
  TMediatorConnectionSettings settings(FUI);
  settings.SetSettingsXml(FConnection.Xml());
  // False means that the service was not reached; the general advice about server location and
  // firewall is shown in place of the failure's own message. A service that answered with an error
  // takes the next branch, and its text is passed on as it is.
  if (!settings.TestConnection(false)) {
    result.Allowed = false;
    result.Error = TranslatedText(SErrorCannotConnect);
  } else if (!settings.ConnectionError().empty()) {
    result.Allowed = false;
    result.Error = settings.ConnectionError();
  } else {
    SetConnectionXml(settings.GetSettingsXml());
  }
  return result;
}

std::string TMediatorConnectionWizard::ForgotUserName(const std::string& emailAddress) {
  const std::string address = Trim(emailAddress);
  if (!IsValidEmailAddressList(address)) throw EConnectionWizardError(TranslatedText(SErrorInvalidEmailAddress));
  auto session = NewPrivateSession(FUI);
  // The session gets an element parsed afresh from the text, with the fields of the page in use
  // already stored in it.
  session->LoadConnection(LoadConnectionXml(GetConnectionXml()));
  const TXMLNode request = LoadConnectionXml("<qn:emailusername xmlns:qn=\"quarnel-node-2.2\" />");
  SetAttribute(request, "emailaddress", address);
  SetAttribute(request, "subdomain", TextAfterSlash(FWelcomeMode ? WelcomeServerLocation : ServerLocation));
  session->ParseReply(session->SendRequest(PreprocessAccountRequest(request)));
  return TranslatedText(SMessageSentForgotUserName);
}

bool TMediatorConnectionWizard::ForgotPassword(const std::string& userName) {
  // The stored fields go into the working element as usual, but the user name asked for is set on
  // the copy alone, so the edits and FConnection keep their own.
  const TXMLNode copy = LoadConnectionXml(GetConnectionXml());
  SetAttribute(copy, "username", userName);
  return ResetPassword(copy, FUI);
}

bool TMediatorConnectionWizard::ChangePassword(TQuarnelServer& session) {
  if (!FConnection) return false;
  // The global qualifier is needed: inside the class the plain name finds this method and hides
  // the free function. On failure the fields are left untouched.
  if (!::ChangePassword(session, FConnection)) return false;
  SetConnectionXml(FConnection.Xml());
  // The old password may still stand in the fields when the element's is not shown.
  Password = DecipheredPassword(FConnection);
  WelcomePassword = Password;
  return true;
}
