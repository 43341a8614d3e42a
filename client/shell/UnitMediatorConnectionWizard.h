#pragma once
// What the connection wizard edits: one working connection element, the fields of its normal
// and its welcome page, the page the wizard shows, and the steps behind its buttons (the
// connection test on leaving the connection page, the forgotten user name and password, the
// password change). The wizard's dialog binds its controls to this mediator.

#include <string>

#include "client/core/UnitQuarnelServerUI.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EConnectionWizardError, EQuarnelError)

inline constexpr const char* ConnectionWizardNamespace = "TFormTarvixConnectionWizard";
inline constexpr int ConnectionWizardHelpContext = 1121;

inline constexpr const char* SConnectionWizardCaptionCreate =
    "_CFormCaptionCreate|Create New Bidvane Connection Wizard -- Step %d of %d";
inline constexpr const char* SConnectionWizardCaptionEdit =
    "_CFormCaptionEdit|Bidvane Connection Properties --  Step %d of %d";
inline constexpr const char* SConnectionWizardCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SConnectionWizardCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SLabelTitleStartWelcome = "_CLabelTitleStartWelcome|Welcome to\r\nBidvane Desktop!";
inline constexpr const char* SLabelDescriptionStartWelcome =
    "_CLabelDescriptionStartWelcome|Through this software, you can participate in exciting, live bidding events!  "
    "Maintain your existing buyer-vendor relationships while establishing a new network of business "
    "partners!\r\n\r\nThis wizard will guide you though the setup and connection process.  Click the Next button "
    "below to continue.";
inline constexpr const char* SLabelTitleStartConnection =
    "_CLabelTitleStartConnection|Create New Bidvane\r\nConnection Wizard";
inline constexpr const char* SLabelDescriptionStartConnection =
    "_CLabelDescriptionStartConnection|The Create New Bidvane Connection Wizard allows you to set up saved "
    "connections to database servers.  These connections allow you to take part in the live bidding process and "
    "access project information quickly and easily.";
inline constexpr const char* SErrorCannotConnect =
    "_CErrorCannotConnect|The Bidvane Server could not be contacted.  Please verify that you are currently "
    "connected to the internet and that the server location is correct. If you still cannot connect, you may need "
    "to specify additional firewall settings by clicking the Advanced Connection Settings button.";
inline constexpr const char* SCaptionForgotUserName = "_CCaptionForgotUserName|Forgot User Name?";
inline constexpr const char* STextForgotUserName =
    "_CTextForgotUserName|Enter your e-mail address to receive your user name.";
inline constexpr const char* SErrorInvalidEmailAddress =
    "_CErrorInvalidEmailAddress|The specified e-mail address is invalid.  Please try again.";
inline constexpr const char* SMessageSentForgotUserName =
    "_CMessageSentForgotUserName|Thank you. An e-mail with your user name has been sent to the specified address.";
inline constexpr const char* SCaptionForgotPassword = "_CCaptionForgotPassword|Forgot Password?";
inline constexpr const char* STextForgotPassword = "_CTextForgotPassword|Enter your user name to reset your password.";

// The name of a welcome connection without a subdomain.
inline constexpr const char* QuarnelDefaultConnectionName = "quarnel";

// The wizard's pages.
inline constexpr int ConnectionWizardPageStart = 0;
inline constexpr int ConnectionWizardPageConnection = 1;
inline constexpr int ConnectionWizardPageTest = 2;
inline constexpr int ConnectionWizardPageCount = 3;

class TMediatorConnectionWizard {
public:
  // ui serves the private sessions and the wait form; nullptr: the global session's.
  explicit TMediatorConnectionWizard(IQuarnelServerUI* ui = nullptr);

  // A connection element's text, or empty for a new connection (NewConnectionXml). Until the
  // wizard is shown, the connection counts as new exactly when the text is empty.
  void SetConnectionXml(const std::string& xml);
  // A new element for the installation's default server and subdomain, taking the network
  // settings of the first connection of the settings document (GSettingsDocument).
  void NewConnectionXml();
  // StoreFields, then the working element's text.
  std::string GetConnectionXml();
  // Writes the fields of the page in use (welcome or normal) into the working element; an empty
  // field removes its attribute.
  void StoreFields();
  const TXMLNode& Connection() const { return FConnection; }

  // Called when the wizard is shown: from then on IsNew stays as it is.
  void BeginExecute(bool welcomeMode);
  void SetWelcomeMode(bool welcomeMode) { FWelcomeMode = welcomeMode; }
  bool WelcomeMode() const { return FWelcomeMode; }
  bool IsNew() const { return FIsNew; }

  // Pages.
  int FirstPage() const { return FIsNew ? ConnectionWizardPageStart : ConnectionWizardPageConnection; }
  int PageIndex() const { return FPageIndex; }
  void SetPageIndex(int index);
  bool IsLastPage() const { return FPageIndex == ConnectionWizardPageCount - 1; }
  std::string Caption() const;
  std::string NextCaption() const;
  std::string StartTitle() const;
  std::string StartDescription() const;
  bool NextEnabled() const;
  bool BackEnabled() const;

  // Fields of the normal page.
  std::string ConnectionName;
  std::string ServerLocation;
  std::string UserName;
  std::string Password;
  // Fields of the welcome page.
  std::string WelcomeServerLocation;
  std::string WelcomeUserName;
  std::string WelcomePassword;
  // The save box on the test page.
  bool SavePassword = false;
  bool SavePasswordVisible() const { return FSavePasswordVisible; }
  bool ChangePasswordEnabled() const { return FChangePasswordEnabled; }

  // Leaving the current page. On the connection page the fields are stored and the connection
  // is tested with the working element; the page may be left when the service answered without
  // an error, and the element then comes back from the settings dialog's mediator. Otherwise
  // Error holds the text to show.
  struct TLeavePage {
    bool Allowed = true;
    std::string Error;
  };
  TLeavePage CheckLeavePage();

  // The forgotten user name: the address as typed. An invalid address raises
  // SErrorInvalidEmailAddress; otherwise the service is asked to e-mail the user name and the
  // confirmation text is returned. Service errors raise.
  std::string ForgotUserName(const std::string& emailAddress);
  // The forgotten password: a reset for the user name typed, on a copy of the working element.
  bool ForgotPassword(const std::string& userName);
  // The password change of the working element through session; on success the fields show
  // the element again, with the new password.
  bool ChangePassword(TQuarnelServer& session);

  std::string TranslatedText(const char* literal) const;

private:
  void LoadFields();

  IQuarnelServerUI* FUI = nullptr;
  TXMLNode FConnection;
  bool FIsNew = true;
  bool FShown = false;
  bool FWelcomeMode = false;
  int FPageIndex = ConnectionWizardPageStart;
  bool FSavePasswordVisible = false;
  bool FChangePasswordEnabled = false;
};
