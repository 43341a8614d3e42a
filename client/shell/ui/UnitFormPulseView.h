#pragma once
// The heartbeat panel of the main window: shows the pulse block the service sends with its
// answers (or the XML of the selected node) through the installation's pulse style sheet. The
// page template is written once and then updated element by element by the display
// post-processor; for a live event (root qn:liveevent2) the panel navigates to the heartbeat
// page the event names instead.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class TProcessXMLDisplayWebBrowser;

// Puts a browser on the frame; a browser that is a widget becomes the frame's child.
using TPulseViewBrowserFactory = TFrameBrowserFactory;

class TFramePulseView : public TQuarnelFrame {
  Q_OBJECT

public:
  // Reads the "pulse" form of the XSL catalogue and the page template; a missing form or
  // template raises its error. Without a factory the frame shows the program's embedded browser.
  explicit TFramePulseView(QWidget* parent = nullptr, const TPulseViewBrowserFactory& factory = {});
  ~TFramePulseView() override;

  IWebBrowser* WebBrowser = nullptr;

  // Shows the pulse XML (nothing happens without one); the page is written anew when the root
  // element's name differs from the last one's.
  void Update(const TXMLNode& pulseXml);
  // The same from the XML text, as the session keeps its pulse block; empty text does nothing.
  void Update(const std::string& pulseXmlText);
  // Update with the kept copy.
  void RenderCurrent();
  // The frame's texts, then the page again.
  void Translate() override;

  // The kept copy (its own document); nothing before the first Update.
  const TXMLNode& PulseXml() const { return FPulseXml; }
  const std::string& StyleSheetPath() const { return FStyleSheetPath; }
  const std::string& TemplatePath() const { return FTemplatePath; }

protected:
  // Not re-entrant: a call from within a running one does nothing.
  void Render(bool reload);
  // Navigates to qn:heartbeatview/qn:url of the kept copy, posting its qn:postdata.
  void OpenHeartbeatUrl();

private:
  std::string Transform() const;

  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TProcessXMLDisplayWebBrowser> FDisplay;
  TXMLNode FPulseXml;
  std::string FStyleSheetPath;
  std::string FTemplatePath;
  std::string FTemplateFolder;
  std::string FTemplateText;
  // The rendering that holds the written template; the page must be written anew once the
  // browser shows anything else (our own pages all report "about:blank" as their address).
  std::string FTemplateToken;
  std::string FHeartbeatUrl;  // the heartbeat page the browser may load
  bool FRendering = false;
};
