// The analytics portal as the sample buyer reaches it in the composed program over the stand-in
// on HTTPS: the connection picked, the portal tab clicked, the browser signed on by its own post
// and shown the portal's page without its log-out link; picking another connection blanks the
// tab, and the next session signs on afresh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QTabBar>
#include <QThread>

#include "client/performance/ui/UnitFrameQVLumivax.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/http/HttpClient.h"
#include "platform/ui/UnitPageControl.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace {

class AnalyticsPortalRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    TRoad::SetUp();
    // A certificate of its own: the browser keeps a certificate it once took for the rest of the
    // run, and other tests must still see the shared one refused.
    FCertificate = MakeTestCertificate();
    FCAFile = HttpCAFile();
    SetHttpCAFile(FCertificate.CertFile);
    TLocalServiceOptions options;
    options.CertFile = FCertificate.CertFile;
    options.KeyFile = FCertificate.KeyFile;
    Service = StartTestService(true, options);
    Service->SetAnswer("connection", road_test::NavigationConnectionAnswer(
                                         road_test::SaveDemoConnection(Service->Host(), "Local", "SSL")));
  }
  void TearDown() override {
    TRoad::TearDown();
    Service.reset();
    SetHttpCAFile(FCAFile);
    std::filesystem::remove_all(FCertificate.Folder);
  }
  // The main window on the sample connection with its portal tab clicked.
  TFrameLumivax& OpenPortalTab() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    EXPECT_TRUE(Window->TabsheetLumivax->TabVisible()) << "the buyer may use the portal";
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Analytics") bar->setCurrentIndex(i);
    auto* frame = dynamic_cast<TFrameLumivax*>(Window->LumivaxFrame());
    if (!frame) throw std::runtime_error("the portal tab holds no portal frame");
    return *frame;
  }
  // Until the browser shows that text in its page (the post, the redirect, the tidying).
  static bool WaitForText(IWebBrowser& browser, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      QApplication::processEvents();
      if (browser.GetBodyText().find(text) != std::string::npos) return true;
      QThread::msleep(50);
    }
    return false;
  }
  static std::string Display(IWebBrowser& browser, const std::string& id) {
    return browser.EvaluateScript("document.getElementById('" + id + "').style.display").value_or("?");
  }

  std::unique_ptr<TLocalService> Service;
  std::string FCAFile;
  TTestCertificate FCertificate;
};

TEST_F(AnalyticsPortalRoad, ThePortalTabSignsOnAndShowsThePortalTidied) {
  TFrameLumivax& frame = OpenPortalTab();
  IWebBrowser& browser = *frame.WebBrowser;
  ASSERT_TRUE(WaitForText(browser, "Supplier scorecards 2026")) << browser.LocationURL();
  EXPECT_EQ(browser.LocationURL(), Service->BaseUrl() + LocalServiceAnalysisPortalPath + "sample/");
  EXPECT_EQ(frame.Retries(), 0) << "the password was taken at once";
  for (int i = 0; i < 20 && Display(browser, "LinkLogout") != "none"; ++i) {
    QApplication::processEvents();
    QThread::msleep(50);
  }
  EXPECT_EQ(Display(browser, "LinkLogout"), "none") << "the portal's own log-out is hidden";
  if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
    Window->resize(1400, 900);
    Window->show();
    for (int i = 0; i < 60; ++i) {
      QApplication::processEvents();
      QThread::msleep(100);
    }
    Window->grab().save(QString::fromStdString(std::string(folder) + "/analytics-portal.png"));
  }
  // Another root in the tree: the tab signs on again when it next shows.
  Window->ResetModuleFrames(true);
  EXPECT_TRUE(frame.IsBlank());
  Close();

  // The next session's tab signs on afresh.
  TFrameLumivax& again = OpenPortalTab();
  EXPECT_TRUE(WaitForText(*again.WebBrowser, "Supplier scorecards 2026"));
}

}  // namespace
