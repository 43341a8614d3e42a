// The main thread's wait for the network with the real wait form: the event loop runs on while
// an exchange waits, the wait form comes after a second with a Cancel that ends the exchange,
// and nothing waits on the network from inside the wait.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/QtNetworkWait.h"
#include "platform/ui/QtPrompt.h"
#include "platform/ui/UnitTerminationSignals.h"

namespace {

using TClock = std::chrono::steady_clock;

// Takes connections and reads from them, never answering: a service that has stalled.
class TSilentServer {
public:
  TSilentServer() {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(FListen, 4);
    socklen_t length = sizeof address;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] {
      std::vector<int> open;
      while (!FStop) {
        pollfd waiting{FListen, POLLIN, 0};
        if (::poll(&waiting, 1, 50) > 0) open.push_back(::accept(FListen, nullptr, nullptr));
      }
      for (int fd : open) ::close(fd);
    });
  }
  ~TSilentServer() {
    FStop = true;
    FThread.join();
    ::close(FListen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }

private:
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

QWidget* ShownWaitForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->objectName() == "FormWait") return widget;
  return nullptr;
}

class NetworkWait : public ::testing::Test {
protected:
  NetworkWait() : FScope(FPrompt) {}
  TQtPrompt FPrompt;
  TQuarnelPromptScope FScope;
  TQtNetworkWaitScope FWait;
  TSilentServer FServer;
};

TEST_F(NetworkWait, TheLoopRunsOnAndTheWaitFormsCancelEndsTheExchange) {
  // What the loop does meanwhile: a timer keeps ticking, and it may not wait on the network.
  int ticks = 0;
  bool tickMayWait = false;
  QTimer ticker;
  ticker.setInterval(50);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    tickMayWait = tickMayWait || !NetworkWaitsBanned();
  });
  ticker.start();

  // A user who reads the wait form and clicks its Cancel.
  bool formWasModal = false;
  bool waitShownEarly = false;
  TClock::time_point clicked;
  const auto started = TClock::now();
  QTimer user;
  user.setInterval(100);
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* form = ShownWaitForm();
    if (!form) return;
    waitShownEarly = TClock::now() - started < std::chrono::milliseconds(TQtNetworkWait::ShowAfterMs);
    auto* cancel = form->findChild<QPushButton*>("ButtonCancel");
    if (!cancel || !cancel->isVisible()) return;
    formWasModal = form->windowModality() == Qt::ApplicationModal;
    user.stop();
    clicked = TClock::now();
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  user.start();

  THttpClient client;
  THttpRequest request;
  request.Url = FServer.Url();
  const THttpResponse response = client.Perform(request);
  const double afterClick = std::chrono::duration<double>(TClock::now() - clicked).count();

  EXPECT_TRUE(response.Cancelled);
  EXPECT_FALSE(response.Completed);
  EXPECT_FALSE(waitShownEarly);
  EXPECT_TRUE(formWasModal);
  EXPECT_LT(afterClick, 2.0);
  EXPECT_GE(ticks, 10);
  EXPECT_FALSE(tickMayWait);
  EXPECT_EQ(ShownWaitForm(), nullptr);
  EXPECT_FALSE(NetworkWaitsBanned());
}

TEST_F(NetworkWait, AShortExchangeShowsNoWaitAndAShownWaitFormOnlyLosesItsCancel) {
  THttpClient client;
  THttpRequest request;
  request.Url = FServer.Url();
  request.TimeoutMs = 400;
  bool shown = false;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] { shown = shown || ShownWaitForm() != nullptr; });
  watcher.start();
  const THttpResponse quick = client.Perform(request);
  EXPECT_FALSE(quick.Completed);
  EXPECT_FALSE(quick.Cancelled);
  EXPECT_FALSE(shown);

  // A wait form the operation showed itself gets the Cancel, and keeps showing after it.
  FPrompt.ShowWait("Loading", "Loading the projects", 0, false);
  bool offered = false;
  QTimer look;
  look.setInterval(50);
  QObject::connect(&look, &QTimer::timeout, [&] {
    QWidget* form = ShownWaitForm();
    auto* cancel = form ? form->findChild<QPushButton*>("ButtonCancel") : nullptr;
    offered = offered || (cancel && cancel->isVisible());
  });
  look.start();
  request.TimeoutMs = 1500;
  client.Perform(request);
  EXPECT_TRUE(offered);
  QWidget* form = ShownWaitForm();
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->findChild<QPushButton*>("ButtonCancel")->isVisible());
  EXPECT_EQ(form->windowModality(), Qt::NonModal);
  FPrompt.HideWait();
}

TEST_F(NetworkWait, AnOrderlyEndEndsTheExchangeBeforeItClosesAnyWindow) {
  bool closedDuringTheExchange = false;
  bool closed = false;
  TOrderlyEnd end(
      [&] {
        closed = true;
        closedDuringTheExchange = MainThreadWaitsOnNetwork();
      },
      {}, 60000);
  QTimer::singleShot(300, [&] { end.Begin(); });
  THttpClient client;
  THttpRequest request;
  request.Url = FServer.Url();
  const auto started = TClock::now();
  const THttpResponse response = client.Perform(request);
  EXPECT_TRUE(response.Cancelled);
  EXPECT_LT(std::chrono::duration<double>(TClock::now() - started).count(), 5.0);
  EXPECT_FALSE(closedDuringTheExchange);
  // The main window closes once the exchange has unwound.
  const auto deadline = TClock::now() + std::chrono::seconds(10);
  while (!closed && TClock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(closed);
  EXPECT_FALSE(closedDuringTheExchange);
}

}  // namespace
