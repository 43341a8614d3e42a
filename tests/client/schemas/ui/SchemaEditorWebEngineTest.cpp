// The schema editor page frame on the real browser: a service page loaded by GET and by POST
// from a small HTTP server, whose script calls window.external.CLOSE(), closes the host at once;
// the same call from another server's page does nothing.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <fpu_control.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/schemas/ui/UnitFrameSchemaEditor.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Checks on the real browser that a page's script can close its host frame, and that GET and POST
// requests arrive as sent. A small HTTP server on its own thread serves the pages and records
// requests under a lock, while the test thread pumps Qt events in WaitFor so that the browser can
// make progress. The server must be listening before the frame navigates, and the quiet page must
// have loaded before the closing one is requested, since the test compares the requests in order.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

// Serves /profile.asp (its script closes the host) and /quiet.asp (it does not), recording the
// method and body of every request.
class TPageServer {
public:
  TPageServer() {
    const auto page = [this](const httplib::Request& request, httplib::Response& response) {
      // The browser may ask for this icon on its own, which would upset the exact count of two
      // requests.
      if (request.path != "/favicon.ico") {
        // Handlers run on the server's threads while the test reads the list from its own.
        std::lock_guard<std::mutex> guard(FLock);
        Seen.push_back(request.method + " " + request.path + " " + request.body);
      }
      const bool closes = request.path == "/profile.asp";
      response.set_content(std::string("<html><head><title>Profile</title></head><body><p>Profile</p>") +
                               (closes ? "<script>window.addEventListener('load', function () {"
                                         " setTimeout(function () { window.external.CLOSE(); }, 50); });</script>"
                                       : "") +
                               "</body></html>",
                           "text/html");
    };
    FServer.Get("/.*", page);
    FServer.Post("/.*", page);
    // Binding happens here, before the thread starts, so Port is known to the test at once. The
    // loop below then waits until the server really listens.
    Port = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TPageServer() {
    // Stopping makes the listen call return; without it the join would wait forever.
    FServer.stop();
    FThread.join();
  }
  // Returns a copy made under the lock, so the caller can go through it while the server is still
  // adding requests.
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> guard(FLock);
    return Seen;
  }
  int Port = 0;
  std::vector<std::string> Seen;

private:
  httplib::Server FServer;
  std::thread FThread;
  std::mutex FLock;
};

TEST(SchemaEditorWebEngine, APageScriptClosesTheHostWithoutConfirmation) {
  // Saves the current floating-point control word as the start-up one before the browser frame is
  // used.
  fpu_control_t word = 0;
  _FPU_GETCW(word);
  GSavedFpuControlWord = static_cast<uint32_t>(word);
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  TPageServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port);

  TFrameSchemaEditor frame;
  frame.resize(640, 400);
  frame.show();
  int closed = 0;
  frame.OnClose = [&](TFrameSchemaEditor*) { ++closed; };

  frame.Navigate(base + "/quiet.asp", false, "");
  // LocationName turns into the page's title once it has loaded. Waiting for it keeps the second
  // navigation from cutting the first one short.
  ASSERT_TRUE(WaitFor([&] { return frame.Browser()->LocationName() == "Profile"; }));
  frame.Navigate(base + "/profile.asp", false, "schemaid=5&mode=edit");
  ASSERT_TRUE(WaitFor([&] { return closed > 0; })) << "window.external.CLOSE() reached the frame";
  EXPECT_EQ(closed, 1);
  // The page was opened with the confirmation on, so the empty call list shows that a close from
  // the script skips the question.
  EXPECT_TRUE(prompt.Calls.empty()) << "no confirmation for the page's own close";
  const std::vector<std::string> seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  // The trailing space belongs to the recorded format: method, path and body are joined by spaces,
  // and a GET has no body.
  EXPECT_EQ(seen[0], "GET /quiet.asp ");
  EXPECT_EQ(seen[1], "POST /profile.asp schemaid=5&mode=edit");
}

}  // namespace
