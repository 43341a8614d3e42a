// The pages' own requests over HTTPS: a page of the browser takes the stand-in's certificate only
// while it is the program's extra trusted CA file, as the program's own HTTPS does.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// What the page's fetch of the address answered, or "refused".
std::string PageFetch(QtWebEngineBrowser& browser, const std::string& url) {
  browser.LoadHTML("<html><body><script>window.answer = null; fetch('" + url +
                       "').then(function (r) { return r.text(); }).then(function (t) { window.answer = t; })"
                       ".catch(function () { window.answer = 'refused'; });</script></body></html>",
                   "");
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answer.empty() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    answer = browser.EvaluateScript("window.answer").value_or("");
  }
  return answer;
}

TEST(QtWebEngineHttps, AServicesCertificateIsTakenOnlyFromTheTrustedCAFile) {
  const std::unique_ptr<TLocalService> service = StartTestService(true);
  struct TRestore {
    std::string File;
    ~TRestore() { SetHttpCAFile(File); }
  } restore{HttpCAFile()};
  QtWebEngineBrowser browser;
  browser.resize(400, 300);
  const std::string url = service->BaseUrl() + LiveEventStatePath + "?liveeventid=301";
  SetHttpCAFile("");
  EXPECT_EQ(PageFetch(browser, url), "refused");
  SetHttpCAFile(SharedTestCertificate().CertFile);
  EXPECT_EQ(PageFetch(browser, url), "{\"liveeventid\":301,\"paused\":0}");
}

}  // namespace
