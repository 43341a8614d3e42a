/*
 * Shows the portal in an embedded browser and signs the current user on by posting a form built
 * from the session. Open starts with a fresh retry count and calls SignOn; each finished page then
 * comes back through WebBrowserDocumentComplete, which either signs on again after a refused
 * ticket or runs the tidying script. The browser comes from a factory shared by all frames, so
 * SetBrowserFactory has to be called before a frame is constructed to affect it.
 */
#include "client/performance/ui/UnitFrameQVLumivax.h"

#include <QStatusBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/performance/UnitLumivaxSignOn.h"
#include "client/shell/ui/UnitFormPortalBrowser.h"
#include "platform/browser/IWebBrowser.h"

namespace {

TFrameBrowserFactory& LumivaxBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

// Throws when there is no server object. From Open the error reaches the caller; during a retry it
// is swallowed.
TQuarnelServer& LumivaxSession() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

void TFrameLumivax::SetBrowserFactory(TFrameBrowserFactory factory) { LumivaxBrowserFactory() = std::move(factory); }

TFrameLumivax::TFrameLumivax(QWidget* parent) : TFrameQVLumivax(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* browserPanel = new QWidget(this);
  browserPanel->setObjectName("PanelWebBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, LumivaxBrowserFactory(), FOwnedBrowser);
  layout->addWidget(browserPanel, 1);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(false);
  layout->addWidget(StatusBar);
  // The portal and its sign-on are pages of the web, never files of this machine.
  WebBrowser->SetNavigationFilter(IsPortalAddress);
  WebBrowser->OnDocumentComplete = [this](const std::string&) { WebBrowserDocumentComplete(); };
  WebBrowser->OnStatusText = [this](const std::string& text) { StatusBar->showMessage(QString::fromStdString(text)); };
}

// Both callbacks capture this, so they are emptied first; a late browser event then finds no
// handler instead of a frame being destroyed.
TFrameLumivax::~TFrameLumivax() {
  if (WebBrowser) {
    WebBrowser->OnDocumentComplete = {};
    WebBrowser->OnStatusText = {};
  }
}

void TFrameLumivax::Open() {
  // Reset here and not in SignOn, which the retries also call; there it would undo the limit.
  FRetries = 0;
  SignOn();
}

void TFrameLumivax::SignOn() {
  if (WebBrowser->HasDocument()) ShowHtmlInBrowser(*WebBrowser, std::string(), std::string(), false);
  // With an empty address the authentication address is not looked up, and an empty string is
  // passed on in its place.
  const std::string format = GetLumivaxUrl();
  TQuarnelServer& session = LumivaxSession();
  // The password lives only in the post's body: never in a file, a log or the page.
  const TLumivaxSignOn signOn = BuildLumivaxSignOn(format, format.empty() ? std::string() : GetLumivaxAuthenticationUrl(),
                                                   session.RootSubdomain(), session.UserName(),
                                                   DecryptText(session.Password(), true));
  NavigateBrowserWithPost(*WebBrowser, signOn.Address, signOn.Body);
}

bool TFrameLumivax::IsBlank() const {
  if (!WebBrowser->HasDocument()) return true;
  const std::string url = WebBrowser->LocationURL();
  return url.empty() || url == "about:blank";
}

void TFrameLumivax::FocusBrowser() { WebBrowser->SetFocus(); }

void TFrameLumivax::Blank() { WebBrowser->Navigate("about:blank"); }

void TFrameLumivax::WebBrowserDocumentComplete() {
  if (IsLumivaxTicketRefused(WebBrowser->LocationURL()) && FRetries < LumivaxSignOnRetries) {
    // Counted before the attempt, so one that throws uses up a retry too. With a limit of 2, the
    // third refusal in a row goes on to the tidying below.
    ++FRetries;
    try {
      SignOn();
    } catch (...) {
      // Left on the portal's answer; the next showing of the tab signs on again.
    }
    return;
  }
  try {
    WebBrowser->ExecScript(LumivaxTidyScript());
  } catch (...) {
    // A page that will not be tidied is still the portal's page.
  }
}

void InstallLumivaxFrame() {
  SetLumivaxFrameFactory([](QWidget* parent) -> TFrameQVLumivax* { return new TFrameLumivax(parent); });
}
