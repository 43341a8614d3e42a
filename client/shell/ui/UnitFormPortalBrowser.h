#pragma once
// The window of the service's portal and help pages: the program's own embedded browser in a
// window of its own, made on first use and made again after the user closed it. It can send the
// sign-on form post that opens a portal page signed in.

#include <functional>
#include <memory>
#include <string>

#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

// Makes the browser of a portal window; a browser that is a widget is shown in the window and
// owned by it. The program's is the QtWebEngine browser; tests give a headless one.
using TPortalBrowserFactory = std::function<std::unique_ptr<IWebBrowser>(QWidget* window)>;

class TButton;

class TFormPortalBrowser : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormPortalBrowser(const TPortalBrowserFactory& factory, QWidget* owner = nullptr);
  ~TFormPortalBrowser() override;

  IWebBrowser& Browser() const { return *FBrowser; }
  TButton* ButtonClose = nullptr;
  // Brings the window to the front and loads the page (with its post, when it has one).
  void OpenPage(const TPortalPage& page);

protected:
  void FormClose(TCloseAction& action) override;

private:
  IWebBrowser* FBrowser = nullptr;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
};

// Addresses the portal window loads: http and https pages. Certificates are always verified.
bool IsPortalAddress(const std::string& url);

// Opens portal pages in the one portal window from now on (SetPortalBrowserOpener); an empty
// factory means the QtWebEngine browser.
void InstallPortalBrowser(TPortalBrowserFactory factory = {});
// The portal window while it is open; nullptr before its first use and after the user closed it.
TFormPortalBrowser* PortalBrowserWindow();
// Closes the window (at the end of the run); it goes at the next deferred delete.
void ReleasePortalBrowser();
