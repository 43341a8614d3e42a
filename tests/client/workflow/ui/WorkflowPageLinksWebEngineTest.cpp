// The workflow window on the program's own browser: a mouse click on a link of its page, where
// the page shows it, runs through the page's script, the browser's page request and the window's
// link path to the window's action. Chromium starts (label webengine).

#include <gtest/gtest.h>

#include <QTest>
#include <QWebEngineView>

#include <cstdlib>
#include <string>

#include "client/workflow/UnitWorkflowDocument.h"
#include "client/workflow/ui/UnitFormWorkflowAdministrator.h"
#include "platform/browser/IWebBrowser.h"
#include "tests/client/workflow/ui/WorkflowWindowSupport.h"

namespace {

class WorkflowPageLinksWebEngine : public workflow_test::TWorkflowWindowTest {
protected:
  void SetUp() override {
    setenv("WORKFLOW_REAL_BROWSER", "1", 1);
    TWorkflowWindowTest::SetUp();
  }
  void TearDown() override {
    TWorkflowWindowTest::TearDown();
    unsetenv("WORKFLOW_REAL_BROWSER");
  }
  static bool PageShows(IWebBrowser& browser, const std::string& text) {
    return QTest::qWaitFor(
        [&] {
          const std::optional<std::string> body = browser.EvaluateScript("document.body ? document.body.innerText : ''");
          return body && body->find(text) != std::string::npos;
        },
        30000);
  }
  // The middle of the first link with that text, in the page's coordinates.
  static QPoint LinkCentre(IWebBrowser& browser, const std::string& text) {
    const std::optional<std::string> at = browser.EvaluateScript(
        "(function (t) { var links = document.getElementsByTagName('a');"
        " for (var i = 0; i < links.length; ++i) if (links[i].textContent.trim() === t) {"
        "   var r = links[i].getBoundingClientRect();"
        "   return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); }"
        " return null; })(" + std::string("'") + text + "')");
    if (!at) return {};
    const size_t comma = at->find(',');
    return QPoint(std::stoi(at->substr(0, comma)), std::stoi(at->substr(comma + 1)));
  }
};

TEST_F(WorkflowPageLinksWebEngine, AMouseClickOnACalendarLinkMovesTheMonth) {
  auto form = workflow_test::OpenSampleWindow(*GQuarnelServer, WorkflowModeFull, {});
  auto* view = dynamic_cast<QWebEngineView*>(form->WebBrowser);
  ASSERT_NE(view, nullptr) << "the program's own browser";
  ASSERT_TRUE(form->SelectNode(wnkCalendar, "internaleventid", "102"));
  ASSERT_TRUE(PageShows(*form->WebBrowser, "Calendar: December 2026"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->WebBrowser->ReadyState() == TBrowserReadyState::rsComplete; }, 30000));
  const QPoint next = LinkCentre(*form->WebBrowser, "Next month \u203a");
  ASSERT_FALSE(next.isNull()) << "the link is on the page";
  QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
  QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, next);
  EXPECT_TRUE(PageShows(*form->WebBrowser, "Calendar: January 2027"));
}

}  // namespace
