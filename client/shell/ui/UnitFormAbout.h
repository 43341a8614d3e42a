#pragma once
// The about box: a page the client renders itself from "<about />" and the installation's
// about style sheet, shown in a browser on a white, lowered panel.
//
// The browser comes from the factory the program puts in place (its embedded browser on the
// panel); without one the form shows its frame and button only.

#include <functional>
#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class TButton;
class TPanel;

// Puts a browser on the panel and returns it; the browser stays alive at least as long as the
// panel (a child widget of it, or an object of the caller's).
using TAboutBrowserFactory = std::function<IWebBrowser*(QWidget* panel)>;
void SetAboutBrowserFactory(TAboutBrowserFactory factory);
// The program's factory: its embedded browser filling the panel, serving the web root.
void InstallAboutBrowser();

// The page: "<about />" through GXslRootFolder + "about/about.xsl", post-processed with the
// locale definitions.
std::string BuildAboutPageHtml();
// The folder the page's relative addresses resolve against: GWebRootFolder + "about/".
std::string AboutPageBaseFolder();

class TFormAbout : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormAbout(QWidget* owner = nullptr);

  TModalResult Execute();

  TPanel* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TButton* ButtonOK;

protected:
  // Writes the page into the browser.
  void FormShow() override;
};
