#pragma once
// The analytics portal on the main window's portal tab: the browser signs the user on with one
// post, asks again while the portal refuses the ticket (three times at most) and hides what the
// portal offers that makes no sense inside the client.

#include <memory>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/shell/ui/UnitModuleFrames.h"

class IWebBrowser;
class QStatusBar;

class TFrameLumivax : public TFrameQVLumivax {
  Q_OBJECT

public:
  explicit TFrameLumivax(QWidget* parent = nullptr);
  ~TFrameLumivax() override;

  void Open() override;
  bool IsBlank() const override;
  void FocusBrowser() override;
  void Blank() override;

  // What the browser made of the page that just loaded: another try, or the page tidied.
  void WebBrowserDocumentComplete();
  int Retries() const { return FRetries; }

  // The browser the frames make (the program's own when none is set).
  static void SetBrowserFactory(TFrameBrowserFactory factory);

  IWebBrowser* WebBrowser = nullptr;
  QStatusBar* StatusBar = nullptr;

private:
  void SignOn();

  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  int FRetries = 0;
};

// Puts the frame in place for the main window's portal tab.
void InstallLumivaxFrame();
