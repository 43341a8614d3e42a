// The portal window: made on first use, used again while open and made again after the user
// closed it, with the sign-on post for a signed-in service (headless browser in its place).

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/shell/ui/UnitFormPortalBrowser.h"
#include "platform/browser/HeadlessBrowser.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

// Puts headless browsers behind the portal window and checks which page and which post data each
// open loads. SetUp installs a factory that hands each new browser over and keeps a raw pointer to
// it; the tests then open pages or a help topic and read the recorded loads back through that
// pointer. The window and the opener are process-wide, so TearDown releases both before the base
// fixture goes down.
class SignOnPortalWindow : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    InstallPortalBrowser([this](QWidget*) {
      auto browser = std::make_unique<HeadlessBrowser>();
      // The pointer is taken before the return gives ownership away, so it is valid only while the
      // new owner keeps the browser. After a window is closed, only newer entries may be
      // dereferenced.
      Browsers.push_back(browser.get());
      return browser;
    });
  }
  void TearDown() override {
    ReleasePortalBrowser();
    SetPortalBrowserOpener({});
    // No event loop runs here, so deletions still waiting from deleteLater are carried out by
    // hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TConnectionWorldOf<UiTest>::TearDown();
  }

  std::vector<HeadlessBrowser*> Browsers;
};

TEST_F(SignOnPortalWindow, OneWindowWhileItIsOpen) {
  EXPECT_EQ(PortalBrowserWindow(), nullptr);
  OpenPortalPage("https://library.example/start");
  TFormPortalBrowser* window = PortalBrowserWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(Browsers.size(), 1u);
  ASSERT_EQ(Browsers[0]->Loads().size(), 1u);
  EXPECT_EQ(Browsers[0]->Loads()[0].Url, "https://library.example/start");
  EXPECT_EQ(Browsers[0]->Loads()[0].PostData, "");

  OpenPortalPage("https://library.example/next");
  EXPECT_EQ(PortalBrowserWindow(), window);
  EXPECT_EQ(Browsers.size(), 1u);
  EXPECT_EQ(Browsers[0]->Loads().back().Url, "https://library.example/next");

  // Closed by the user: the next page gets a new window.
  window->close();
  // Carries out a deletion posted by the close at once; left pending, the old window could still
  // be reported.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PortalBrowserWindow(), nullptr);
  OpenPortalPage("https://library.example/again");
  ASSERT_NE(PortalBrowserWindow(), nullptr);
  ASSERT_EQ(Browsers.size(), 2u);
  EXPECT_EQ(Browsers[1]->Loads().back().Url, "https://library.example/again");
}

TEST_F(SignOnPortalWindow, ASignedInServiceOpensThePageThroughTheSignOnPost) {
  auto service = StartTestService(true);
  // The session comes first, because the expected post carries its user name and password.
  ConnectGlobalSession(*service);
  ShowHelpTopic(1210);
  ASSERT_EQ(Browsers.size(), 1u);
  ASSERT_EQ(Browsers[0]->Loads().size(), 1u);
  const HeadlessBrowser::TLoadRecord& load = Browsers[0]->Loads()[0];
  EXPECT_EQ(load.Url, service->BaseUrl() + LocalServicePortalSignOnPath);
  // The service's help address, form-encoded: its ":" and "/" escaped.
  std::string help = service->BaseUrl() + LocalServicePortalHelpPath + "topic_1210.htm";
  std::string encoded;
  for (char c : help) encoded += c == ':' ? std::string("%3A") : c == '/' ? std::string("%2F") : std::string(1, c);
  EXPECT_EQ(load.PostData,
            "SSORedirect=" + encoded + "&SSOApp=help&SSOSubDomain=default&username=tester&password=secret");
  EXPECT_EQ(load.Headers, "Content-Type: application/x-www-form-urlencoded\r\n");
}

TEST(SignOnPortalAddresses, OnlyWebPagesLoad) {
  EXPECT_TRUE(IsPortalAddress("https://portal.example/"));
  // An upper-case scheme counts too, so the scheme is compared without regard to case.
  EXPECT_TRUE(IsPortalAddress("HTTP://portal.example/"));
  EXPECT_FALSE(IsPortalAddress("file:///etc/passwd"));
  EXPECT_FALSE(IsPortalAddress("javascript:alert(1)"));
  EXPECT_FALSE(IsPortalAddress("qv://b1/x"));
}

}  // namespace
