/*
 * Renders the about page to HTML through a style sheet and shows it in a browser that a
 * replaceable factory puts on the form's panel. The factory is program-wide state read in the
 * form's constructor, so it has to be installed before a form is made; a later one reaches only
 * forms made after it. The page is built anew whenever the form is shown.
 */
#include "client/shell/ui/UnitFormAbout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/os/Folders.h"
#include "platform/os/Versions.h"
#include "platform/ui/UnitControls.h"

namespace {

// A local static is made on first use, so the factory can be set at any point of start-up. Until
// then it is an empty function, which the form's constructor tests for.
TAboutBrowserFactory& BrowserFactory() {
  static TAboutBrowserFactory factory;
  return factory;
}

}  // namespace

void SetAboutBrowserFactory(TAboutBrowserFactory factory) { BrowserFactory() = std::move(factory); }

void InstallAboutBrowser() {
  SetAboutBrowserFactory([](QWidget* panel) -> IWebBrowser* {
    auto* browser = new QtWebEngineBrowser(panel);  // the panel owns it
    browser->setObjectName("WebBrowser");
    browser->SetWebRootFolder(GWebRootFolder);
    if (panel->layout()) panel->layout()->addWidget(browser);
    return browser;
  });
}

std::string BuildAboutPageHtml() {
  const TXMLNode about = LoadXML("<about />");
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + "about/about.xsl").CreateProcessor();
  // The program's name and version as its window title shows them.
  processor.AddParameter("GApplicationTitle", GetApplicationTitle());
  // A GVersion that has been set wins; when it is empty the version comes from the program file
  // itself.
  processor.AddParameter("GVersion", GVersion.empty() ? GetFileVersion(GetApplicationFileName()) : GVersion);
  const std::string html = processor.Transform(about);
  TProcessXMLDisplay display(GLocaleDefinitions);
  return display.ProcessText(html, false);
}

// The parts are simply joined, so GWebRootFolder has to end with its separator: "web/" gives
// "web/about/".
std::string AboutPageBaseFolder() { return GWebRootFolder + "about/"; }

TFormAbout::TFormAbout(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormAbout");
  SetCaption("About");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  PanelBrowser = new TPanel(this, "PanelBrowser");
  PanelBrowser->setFrameShape(QFrame::Panel);
  PanelBrowser->setFrameShadow(QFrame::Sunken);
  PanelBrowser->SetColor(clWhite);
  auto* panelLayout = new QVBoxLayout(PanelBrowser);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonOK->SetModalResult(mrOk);
  ButtonOK->SetDefault(true);
  ButtonOK->SetCancel(true);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  layout->addWidget(PanelBrowser, 1);
  layout->addLayout(buttons);
  resize(460, 380);

  // Without a factory, or with one that returns null, WebBrowser stays null and FormShow leaves
  // the panel empty.
  if (BrowserFactory()) WebBrowser = BrowserFactory()(PanelBrowser);
}

TModalResult TFormAbout::Execute() { return ShowModal(); }

void TFormAbout::FormShow() {
  if (!WebBrowser) return;
  WebBrowser->LoadHTML(BuildAboutPageHtml(), AboutPageBaseFolder());
}
