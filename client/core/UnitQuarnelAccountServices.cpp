/*
 * Changes and resets passwords through a server session, and opens help and portal pages in an
 * installed browser callback. Password changes run on the session the caller passes in, while a
 * reset builds a private one, so the global session's state is not involved. Help requests first
 * find a base address, then build the topic address and hand it to OpenPortalPage, which may wrap
 * it in a sign-on post before calling the opener. Both page-opening functions need
 * SetPortalBrowserOpener to have been called first, or they raise. The global session
 * GQuarnelServer may be null, and the help and portal functions then fall back to fixed or empty
 * values.
 */
#include "client/core/UnitQuarnelAccountServices.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The opener is a function-local static, created on first use, so installing it does not depend on
// the initialization order of other globals. Returning a reference lets the setter and the callers
// share one object.
TPortalBrowserOpener& PortalOpener() {
  static TPortalBrowserOpener opener;
  return opener;
}

std::string AccountText(const char* literal) { return TranslateUtilitiesText(literal); }

// Having a session object is not enough: one without a server name counts as no service, and
// callers then use their offline fallback.
bool GlobalSessionHasServer() { return GQuarnelServer && !GQuarnelServer->Server().empty(); }

// The attribute of the answer to a request sent through the global session; empty without one.
std::string AskGlobalSession(const char* request, const char* attribute) {
  if (!GQuarnelServer) return {};
  const TXMLNode answer = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request));
  return GetAttribute(answer, attribute);
}

// Skips leading blanks and control characters, then a declaration if one follows, and trims the
// rest: "\n<?xml version=\"1.0\"?>\n<a/>" becomes "<a/>". A declaration that is never closed by
// "?>" leaves an empty text.
std::string WithoutXmlDeclaration(std::string text) {
  size_t start = 0;
  while (start < text.size() && static_cast<unsigned char>(text[start]) <= ' ') ++start;
  if (text.compare(start, 5, "<?xml") == 0) {
    const size_t end = text.find("?>", start);
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return Trim(std::string_view(text).substr(start));
}

// Only updates an element that already exists; a missing file or an unknown connection name is
// left alone without an error. Without saving, the old password attribute is removed, so no
// outdated copy stays in the file.
void UpdateSavedPassword(const std::string& path, const std::string& connectionName,
                         const std::string& encipheredPassword, bool save) {
  if (!FileExists(NormalizePath(path))) return;
  const TXMLNode settings = LoadDataFile(path);
  const TXMLNode stored = FindConnectionByName(settings, connectionName);
  if (!stored) return;
  if (save)
    stored.SetAttribute("password", encipheredPassword);
  else
    stored.RemoveAttribute("password");
  stored.SetAttribute("savepassword", save ? "1" : "0");
  WriteConnectionsFile(settings, path);
}

}  // namespace

// ---- Sessions -------------------------------------------------------------------------------

IQuarnelServerUI& AccountServicesUI() { return GQuarnelServer ? GQuarnelServer->UI() : NullQuarnelServerUI(); }

// Version and co-brand come from the global session when there is one, so that the private session
// presents itself the same way; otherwise the program-wide values serve.
std::unique_ptr<TQuarnelServer> NewPrivateSession(IQuarnelServerUI* ui) {
  auto session = std::make_unique<TQuarnelServer>(GSessionId);
  session->SetUI(ui ? ui : &AccountServicesUI());
  if (GQuarnelServer) {
    session->SetVersion(GQuarnelServer->Version());
    session->SetCobrand(GQuarnelServer->Cobrand());
  } else {
    session->SetVersion(GVersion);
    session->SetCobrand(GCobrand);
  }
  return session;
}

std::string PreprocessAccountRequest(const TXMLNode& request) {
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + QuarnelAccountRequestStylesheet).CreateProcessor();
  processor.SetStartMode(QuarnelAccountRequestMode);
  return WithoutXmlDeclaration(processor.Transform(request));
}

// ---- Passwords ------------------------------------------------------------------------------

bool ChangePassword(TQuarnelServer& session, const TXMLNode& connection, const std::string& settingsPath) {
  // Both settings are read before the prompts because the savepassword attribute is rewritten
  // further down.
  const bool canSave = ConnectionCanSavePasswords(connection);
  const bool saved = ConnectionSavesPassword(connection);
  IQuarnelServerUI& ui = session.UI();

  std::string oldPassword;
  int saveState = PasswordSaveStateNotOffered;
  if (!ui.PromptPassword(AccountText(SPromptOldPassword), oldPassword, saveState)) return false;
  std::string newPassword;
  // The prompt takes this variable by reference, so it is set again before each call rather than
  // carrying over the previous prompt's result.
  saveState = PasswordSaveStateNotOffered;
  if (!ui.PromptPassword(AccountText(SPromptNewPassword), newPassword, saveState)) return false;
  std::string confirmation;
  saveState = !canSave ? PasswordSaveStateNotOffered : (saved ? PasswordSaveStateSaved : PasswordSaveStateNotSaved);
  if (!ui.PromptPassword(AccountText(SPromptConfirmPassword), confirmation, saveState)) return false;
  // Testing canSave again means a state returned by the prompt cannot turn saving on where the
  // connection forbids it.
  const bool saveNew = canSave && saveState == PasswordSaveStateSaved;

  // Compared before the session is touched, so a mismatch leaves nothing to undo.
  if (newPassword != confirmation) throw EQuarnelAccountError(AccountText(SErrorPasswordConfirm));

  // Kept in its enciphered form, so the catch block can put it back exactly as it was if sending
  // or parsing fails.
  const std::string keptPassword = session.Password();
  const std::string encipheredNew = EncryptString(newPassword);
  try {
    session.SetPassword(EncryptString(oldPassword));
    // Both passwords are XML-encoded because a quote or ampersand in one would otherwise break the
    // attribute.
    const std::string request = "<qn:changepassword oldpassword=\"" + XMLEncode(oldPassword) + "\" newpassword=\"" +
                                XMLEncode(newPassword) + "\" xmlns:qn=\"quarnel-node-2.2\" />";
    session.ParseReply(session.SendRequest(request));
  } catch (...) {
    session.SetPassword(keptPassword);
    throw;
  }

  // The service now knows only the new password: the session and the element keep it whatever
  // happens to the file.
  session.SetPassword(encipheredNew);
  connection.SetAttribute("password", encipheredNew);
  connection.SetAttribute("savepassword", saveNew ? "1" : "0");
  if (canSave)
    UpdateSavedPassword(settingsPath.empty() ? GConnectionsFile : settingsPath, session.ConnectionName(),
                        encipheredNew, saveNew);
  ui.ShowMessage(AccountText(SMessagePasswordChanged), TQuarnelMessageKind::mkInformation);
  return true;
}

TXMLNode BuildResetPasswordRequest(const TXMLNode& connection) {
  const TXMLNode request = LoadDataXml("<qn:resetpassword xmlns:qn=\"quarnel-node-2.2\" desktop=\"true\" />");
  // The names are the same on both elements, so one loop copies them.
  for (const char* name : {"username", "subdomain", "server"}) SetAttribute(request, name, GetAttribute(connection, name));
  return request;
}

bool ResetPassword(const TXMLNode& connection, IQuarnelServerUI* ui) {
  // This session lives only for the one request and is destroyed on return, also when an error is
  // raised.
  auto session = NewPrivateSession(ui);
  // Loading may cache the time-out answer on the element: the caller's stays as it is.
  session->LoadConnection(LoadConnectionXml(connection.Xml()));
  const std::string request = PreprocessAccountRequest(BuildResetPasswordRequest(connection));
  session->ParseReply(session->SendRequest(request));
  session->UI().ShowMessage(AccountText(SMessageSentForgotPassword), TQuarnelMessageKind::mkInformation);
  return true;
}

// ---- Help and portals -----------------------------------------------------------------------

void GetHelpLocation(std::string& baseAddress, std::string& fileNameFormat) {
  if (!GlobalSessionHasServer()) {
    baseAddress = QuarnelBuiltInHelpAddress;
    fileNameFormat.clear();
    return;
  }
  const TXMLNode answer = GQuarnelServer->ParseReply(
      GQuarnelServer->SendRequest("<qn:help xmlns:qn=\"quarnel-node-2.2\" helptype=\"desktop\" />"));
  baseAddress = GetAttribute(answer, "href");
  fileNameFormat = GetAttribute(answer, "filenameformat");
}

std::string HelpTopicAddress(const std::string& baseAddress, const std::string& fileNameFormat, int context) {
  if (context == 0) return baseAddress;
  return baseAddress + StringReplace(fileNameFormat, "%d", IntToStr(context), rfReplaceAll);
}

void ShowHelpTopic(int context) {
  std::string base;
  std::string format;
  GetHelpLocation(base, format);
  OpenPortalPage(HelpTopicAddress(base, format, context));
}

void ShowContextHelp(int context) { ShowHelpTopic(context); }

void ShowFormHelp(int helpContext) { ShowHelpTopic(helpContext); }

void ShowHelpContents() {
  std::string base;
  std::string format;
  GetHelpLocation(base, format);
  OpenPortalPage(base);
}

std::string GetResourceAuthenticationUrl() {
  return AskGlobalSession("<qn:resourceauthentication xmlns:qn=\"quarnel-node-2.2\" />", "authenticationurl");
}

std::string GetResourceLibraryUrl() {
  return AskGlobalSession("<qn:resourcelibrary xmlns:qn=\"quarnel-node-2.2\" />", "resourcelibraryurl");
}

std::string GetLumivaxAuthenticationUrl() {
  return AskGlobalSession("<qn:lumivaxauthentication xmlns:qn=\"quarnel-node-2.2\" />", "authenticationurl");
}

std::string GetLumivaxUrl() { return AskGlobalSession("<qn:lumivax xmlns:qn=\"quarnel-node-2.2\" />", "lumivaxurl"); }

std::string FormUrlEncode(std::string_view text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  // The bytes must be unsigned: with a signed char, values from 0x80 up would be negative and c >>
  // 4 would index outside the hex table.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      encoded += static_cast<char>(c);
    } else if (c == ' ') {
      encoded += '+';
    } else {
      // High half first, then low: "&" is 0x26 and becomes "%26". Multi-byte characters are
      // encoded byte by byte.
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0F];
    }
  }
  return encoded;
}

bool IsHttpsAddress(std::string_view address) {
  return address.size() > 8 && SameText(address.substr(0, 8), "https://");
}

std::string PortalSignOnBody(const std::string& redirect, const std::string& app, const std::string& rootSubdomain,
                             const std::string& userName, const std::string& plainPassword, bool secureTarget) {
  std::string body = "SSORedirect=" + FormUrlEncode(redirect) + "&SSOApp=" + FormUrlEncode(app) +
                     "&SSOSubDomain=" + FormUrlEncode(rootSubdomain.empty() ? std::string("default") : rootSubdomain) +
                     "&username=" + FormUrlEncode(userName);
  // A password never crosses a plain connection.
  if (secureTarget) body += "&password=" + FormUrlEncode(plainPassword);
  return body;
}

std::string FormatPortalAddress(const std::string& format, const std::string& subdomain) {
  const size_t at = format.find("%s");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + FormUrlEncode(subdomain) + format.substr(at + 2);
}

TPortalPage BuildPortalSignOnPage(const std::string& authenticationUrl, const std::string& redirect,
                                  const std::string& rootSubdomain, const std::string& userName,
                                  const std::string& plainPassword) {
  TPortalPage page;
  page.Url = authenticationUrl;
  // Whether the password is included depends on the address being posted to, not on the redirect
  // target.
  page.PostData = PortalSignOnBody(redirect, "help", rootSubdomain, userName, plainPassword,
                                   IsHttpsAddress(authenticationUrl));
  page.Headers = QuarnelPortalPostHeaders;
  return page;
}

TPortalPage PortalPageFor(const std::string& address) {
  if (!GlobalSessionHasServer()) return {address, {}, {}};
  const std::string authentication = GetResourceAuthenticationUrl();
  // Without a sign-on address there is nothing to post to: the page itself opens.
  if (authentication.empty()) return {address, {}, {}};
  // The session holds its password enciphered while the form needs the plain text, so it is
  // deciphered only here, after both early returns.
  return BuildPortalSignOnPage(authentication, address, GQuarnelServer->RootSubdomain(), GQuarnelServer->UserName(),
                               DecryptString(GQuarnelServer->Password()));
}

// Replaces any opener installed before; passing an empty function uninstalls it.
void SetPortalBrowserOpener(TPortalBrowserOpener opener) { PortalOpener() = std::move(opener); }

bool HasPortalBrowserOpener() { return static_cast<bool>(PortalOpener()); }

void OpenPortalPage(const std::string& address) {
  // Tested before the opener, so the user gets the message even when no browser window is
  // installed.
  if (address.empty()) {
    AccountServicesUI().ShowMessage(AccountText(SHelpNotAvailable), TQuarnelMessageKind::mkInformation);
    return;
  }
  // Checked before PortalPageFor, which may send a request to the service, so no request is made
  // for a page that cannot be shown.
  if (!PortalOpener()) throw EQuarnelAccountError(Format(AccountText(SErrorNoPortalBrowser), {address}));
  PortalOpener()(PortalPageFor(address));
}

// Unlike OpenPortalPage, this neither checks for an empty address nor adds a sign-on, since the
// caller has already built the page.
void OpenPortalPost(const TPortalPage& page) {
  if (!PortalOpener()) throw EQuarnelAccountError(Format(AccountText(SErrorNoPortalBrowser), {page.Url}));
  PortalOpener()(page);
}
