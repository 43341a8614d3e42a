#pragma once
// Account services of the client: changing the signed-in user's password (with the saved copy in
// the connections file), asking the service to e-mail a new temporary password, the online help
// and the service's web portals with single sign-on. The questions and messages go through the
// session's IQuarnelServerUI; the portal pages open in the program's own browser window, which
// the shell installs (SetPortalBrowserOpener).
//
// The sign-on post carries the user's password in the clear, as the portal's form expects; it is
// therefore only ever sent to an https address (the browser verifies the certificate). Towards
// any other address the page opens without the password.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQuarnelServerUI.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EQuarnelAccountError, EQuarnelError)

// Texts, translated in the hub's namespace (QuarnelBrowserUtilitiesNamespace).
inline constexpr const char* SPromptOldPassword = "_CPromptOldPassword|Please enter your old password:";
inline constexpr const char* SPromptNewPassword = "_CPromptNewPassword|Please enter your new password:";
inline constexpr const char* SPromptConfirmPassword = "_CPromptConfirmPassword|Please confirm your new password:";
inline constexpr const char* SErrorPasswordConfirm =
    "_CErrorPasswordConfirm|The password did not equal the confirmed password.  Please try again.";
inline constexpr const char* SMessagePasswordChanged =
    "_CMessagePasswordChanged|Thank you, your password has been changed.";
inline constexpr const char* SMessageSentForgotPassword =
    "_CMessageSentForgotPassword|Thank you. An e-mail with a new temporary password has been sent to this user "
    "account.";
inline constexpr const char* SHelpNotAvailable = "_CHelpNotAvailable|Help is not available at this time.";
inline constexpr const char* SErrorNoPortalBrowser =
    "_CErrorNoPortalBrowser|There is no browser window to open \"%s\" in.";

// The style sheet that turns the account requests (user name, password reset) into what the
// service expects, relative to the language's style-sheet folder, and its start mode.
inline constexpr const char* QuarnelAccountRequestStylesheet = "default/forgotusername.xsl";
inline constexpr const char* QuarnelAccountRequestMode = "preprocess";

// The maker's public web help, used while no service is known.
inline constexpr const char* QuarnelBuiltInHelpAddress = "https://help.bidvane.example/desktop/";
inline constexpr const char* QuarnelPortalPostHeaders = "Content-Type: application/x-www-form-urlencoded\r\n";

// ---- Sessions -------------------------------------------------------------------------------

// The UI of the global session, or the null UI when there is none.
IQuarnelServerUI& AccountServicesUI();
// A session of a window's own: the process session id, the program's version and co-brand,
// and ui (the global session's UI when nullptr).
std::unique_ptr<TQuarnelServer> NewPrivateSession(IQuarnelServerUI* ui = nullptr);

// The account request transformed by the account style sheet in its start mode: the text to send
// (without an XML declaration). The style sheet missing raises the data-file error.
std::string PreprocessAccountRequest(const TXMLNode& request);

// ---- Passwords ------------------------------------------------------------------------------

// Asks for the old password, the new one and its confirmation (the last with the save box when
// the service lets passwords be saved), has the service change it through session and keeps the
// new password, enciphered, in session, in connection and, when saving is allowed, in the
// element of the same name in the connections file at settingsPath (GConnectionsFile when
// empty). False when the user cancelled a prompt; nothing has changed then. A confirmation that
// differs raises SErrorPasswordConfirm; an error answer raises, and the session keeps its old
// password. Once the service has accepted the change, the new password stays in the session
// and the connection even when the file cannot be written (that error is raised).
bool ChangePassword(TQuarnelServer& session, const TXMLNode& connection, const std::string& settingsPath = {});

// Asks the service through a private session loaded from the connection to e-mail a new
// temporary password to connection's user, then tells the user so. Service errors raise.
bool ResetPassword(const TXMLNode& connection, IQuarnelServerUI* ui = nullptr);

// The request that ResetPassword sends before the style sheet: qn:resetpassword with desktop
// "true" and the connection's username, subdomain and server (empty values left out).
TXMLNode BuildResetPasswordRequest(const TXMLNode& connection);

// ---- Help and portals -----------------------------------------------------------------------

// The base address of the help and the format of a topic's file name: the service's answer to
// qn:help while the global session has a server, else the built-in address and no format.
void GetHelpLocation(std::string& baseAddress, std::string& fileNameFormat);
// base, followed by the format with the context number in place of its "%d" when the number is
// not 0; base alone otherwise. The format comes from the service, so it is never used as a
// format string.
std::string HelpTopicAddress(const std::string& baseAddress, const std::string& fileNameFormat, int context);
void ShowHelpTopic(int context);
void ShowContextHelp(int context);
// The help of a form: its help context.
void ShowFormHelp(int helpContext);
void ShowHelpContents();

// Addresses the service names for its portals; empty when the answer has none.
std::string GetResourceAuthenticationUrl();
std::string GetResourceLibraryUrl();
std::string GetLumivaxAuthenticationUrl();
std::string GetLumivaxUrl();

// A page for the portal window: the address and, for a sign-on, the post body and its headers.
struct TPortalPage {
  std::string Url;
  std::string PostData;
  std::string Headers;
};

// application/x-www-form-urlencoded: letters, digits and * - . _ stay, a blank becomes "+",
// every other byte %XX.
std::string FormUrlEncode(std::string_view text);
// True for an address whose scheme is https (any case).
bool IsHttpsAddress(std::string_view address);

// A portal's sign-on form: SSORedirect, SSOApp, SSOSubDomain (rootSubdomain, "default" when
// empty), username and, only when the post goes to an https address, password; each value
// form-URL-encoded.
std::string PortalSignOnBody(const std::string& redirect, const std::string& app, const std::string& rootSubdomain,
                             const std::string& userName, const std::string& plainPassword, bool secureTarget);
// A portal address from the service's template: its one "%s" replaced, as text, by the
// encoded subdomain (never used as a format).
std::string FormatPortalAddress(const std::string& format, const std::string& subdomain);

// The sign-on post to authenticationUrl that leads to redirect: SSORedirect, SSOApp "help",
// SSOSubDomain (rootSubdomain, "default" when empty), username and, only towards an https
// address, password; each value form-URL-encoded.
TPortalPage BuildPortalSignOnPage(const std::string& authenticationUrl, const std::string& redirect,
                                  const std::string& rootSubdomain, const std::string& userName,
                                  const std::string& plainPassword);
// What OpenPortalPage opens for an address: while the global session has a server, the sign-on
// post to the service's resource authentication address (the address itself when the service
// names none); otherwise the address without a body.
TPortalPage PortalPageFor(const std::string& address);

// Shows a portal page in the program's browser window.
using TPortalBrowserOpener = std::function<void(const TPortalPage& page)>;
void SetPortalBrowserOpener(TPortalBrowserOpener opener);
bool HasPortalBrowserOpener();

// An empty address tells the user that help is not available; otherwise PortalPageFor(address)
// goes to the portal window. Without a window installed raises SErrorNoPortalBrowser.
void OpenPortalPage(const std::string& address);
// The page as it stands (a sign-on post built by the caller) in the portal window. Without a
// window installed raises SErrorNoPortalBrowser.
void OpenPortalPost(const TPortalPage& page);
