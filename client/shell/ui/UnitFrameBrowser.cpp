/*
 * Fills a frame with one browser, whose type at run time decides whether the frame or the caller's
 * pointer owns it.
 */
#include "client/shell/ui/UnitFrameBrowser.h"

#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"

IWebBrowser* EmbedFrameBrowser(QWidget* frame, const TFrameBrowserFactory& factory,
                               std::unique_ptr<IWebBrowser>& owned) {
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(0, 0, 0, 0);
  std::unique_ptr<IWebBrowser> browser =
      factory ? factory(frame) : std::make_unique<QtWebEngineBrowser>(frame);
  // Kept as a plain pointer because both branches below leave browser empty.
  IWebBrowser* result = browser.get();
  if (auto* widget = dynamic_cast<QWidget*>(browser.get())) {
    widget->setObjectName("WebBrowser");
    widget->setParent(frame);
    layout->addWidget(widget);
    browser.release();  // the frame owns its widgets
  } else {
    owned = std::move(browser);
  }
  // A factory may return null; the caller then gets null back.
  if (result) result->SetWebRootFolder(GWebRootFolder);
  return result;
}
