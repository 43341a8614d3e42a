#pragma once
// The one browser a panel frame shows, filling the frame. Tests hand in a factory that makes a
// headless browser; by default it is the WebEngine browser.

#include <functional>
#include <memory>

class IWebBrowser;
class QWidget;

using TFrameBrowserFactory = std::function<std::unique_ptr<IWebBrowser>(QWidget* frame)>;

// Makes the frame's browser (named WebBrowser) and lays it out over the whole frame. A browser
// that is a widget belongs to the frame; any other is kept in owned. The browser serves the web
// root.
IWebBrowser* EmbedFrameBrowser(QWidget* frame, const TFrameBrowserFactory& factory,
                               std::unique_ptr<IWebBrowser>& owned);
