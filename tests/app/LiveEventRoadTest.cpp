// The live-event road as the sample buyer walks it in the composed program over the stand-in's
// own sample data: the Dutch auction under Current Projects, its live-event node paused and
// resumed, a proxy bid for a bidder, and Bid Management correcting the bid history; a second
// session finds each change where it was left.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "app/UnitTarvixBrowserStartup.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormDutchProxyBidProperties.h"
#include "client/liveauction/ui/UnitFormLiveEventBids.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestFolders.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/TestCertificate.h"
#include "tools/localservice/handlers/Handlers.h"
#include "platform/http/HttpClient.h"

namespace {

class LiveEventRoad : public road_test::TSuiteServiceRoad {
protected:
  static constexpr int Patience = 20000;
  // A session: the main window, connected, with the Dutch auction picked.
  TNavigationNode& OpenDutchProject() { return OpenCurrentProject("620"); }
  TNavigationNode& LiveEventNode(TNavigationNode& project) {
    for (int i = 0; i < project.Count(); ++i)
      if (project.Child(i)->Kind() == nkLiveEvent2) return *project.Child(i);
    throw std::runtime_error("no live-event node");
  }
  static TXMLNode StoredLiveEvent() {
    const TXMLNode event = LoadXML(*Service->Store().ObjectXml({"qn:liveevent2", "301"}));
    EnsureQnSelection(event);
    return event;
  }
  static void Screenshot(QWidget& window, const char* name) {
    window.resize(window.size());
    QPixmap picture = window.grab();
    // Under Xvfb the screen's picture shows what the real browser painted; grab() does not.
    if (QGuiApplication::platformName() == "xcb" && window.screen()) {
      window.show();
      app_test::WaitFor([] { return false; }, 1500);
      picture = window.screen()->grabWindow(window.winId());
    }
    picture.save(QString::fromStdString(TestOutputPath(std::string("road-live-") + name + ".png")));
  }

  static inline const std::string ErroredPrompt =
      "An error occurred during the request to the server. Please check your Internet connection.  Press OK to "
      "attempt to re-connect, or Cancel to stop.  If you continue to experience problems, please contact your "
      "project administrator.";
  // Starts the poller on the project and lets each poll meet one failure, until the third in a
  // row brings the prompt. A request of an earlier window may take a fault meant for a poll and
  // report it in a prompt of its own: that one is let pass (answered with Cancel), and a few more
  // rounds are allowed.
  void FailThreeTimes(TQuarnelLiveEvent& poller, TNavigationNode& project) {
    const auto settle = [](int rounds) {
      for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    Prompt.OnUnexpected = [this](const std::string& problem) { OtherPrompts.push_back(problem); };
    poller.Start(GlobalSession(), project.Element());
    settle(10);
    const size_t pending = Prompt.Pending();
    for (int i = 0; i < 12 && Prompt.Pending() == pending; ++i) {
      Service->PushFault(TLocalServiceFault::lsfStatus500);
      const int failures = poller.FailureCount();
      poller.Poll(true);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (poller.FailureCount() == failures && Prompt.Pending() == pending && poller.IsRunning() &&
             std::chrono::steady_clock::now() < deadline)
        settle(1);
    }
    settle(10);
  }
  std::vector<std::string> OtherPrompts;
  // The live page has answered, and the commands it enables have asked the service for their
  // rights.
  void WaitForThePage() {
    EXPECT_TRUE(app_test::WaitFor([&] {
      Window->UpdateCommandStates();
      return Command("ActionPauseEvent").Enabled();
    }, Patience));
  }
};

// The Dutch live page runs its own script, and the poller follows its project beside it: the buyer
// opens the bid graph of the running auction from Graph Settings and sees the bid already in;
// leaving the page stops the polling.
TEST_F(LiveEventRoad, TheBuyerGraphsTheRunningDutchAuctionFromItsLivePage) {
  TNavigationNode& project = OpenDutchProject();
  TNavigationNode& live = LiveEventNode(project);
  Window->FrameQuarnelTreeView->SelectNode(&live);
  TQuarnelLiveEvent& poller = *QuarnelLiveEvent();
  ASSERT_TRUE(app_test::WaitFor([&] { return poller.IsRunning(); }, Patience)) << "the page's project is polled";
  EXPECT_EQ(poller.InternalEventId(), 620);
  TAction& graph = Command("ActionGraphSettings");
  ASSERT_TRUE(app_test::WaitFor([&] {
    Window->UpdateCommandStates();
    return graph.Enabled();
  }, Patience)) << "unsealed: " << !poller.Sealed();
  graph.OnExecute(&graph);
  auto* window = dynamic_cast<TLiveEventGraphWindow*>(poller.Graph());
  ASSERT_NE(window, nullptr);
  TFormQuarnelGraph& form = window->Form();
  EXPECT_TRUE(form.isVisible());
  ASSERT_NE(form.Graph(), nullptr);
  std::vector<std::string> series;
  for (const TBidGraphSeries& s : form.Graph()->View().Series)
    series.push_back(s.Title + ":" + std::to_string(s.Points.size()));
  EXPECT_TRUE(std::find(series.begin(), series.end(), "Bids Inc:1") != series.end()) << testing::PrintToString(series);
  EXPECT_TRUE(std::find(series.begin(), series.end(), "Paper Co:0") != series.end()) << testing::PrintToString(series);
  // The page is the live page still: nothing of the poller is written into it.
  EXPECT_EQ(Window->WebBrowser->EvaluateScript("document.title").value_or(""), "Steel tender auction (live)");

  Window->FrameQuarnelTreeView->SelectNode(&project);
  EXPECT_FALSE(poller.IsRunning()) << "leaving the page stops the poller";
  EXPECT_EQ(poller.Graph(), nullptr) << "and closes its graph";
}

// The live-event page asks the service itself, in its frame, whether the event is paused; the
// pause command follows what the page says.
TEST_F(LiveEventRoad, TheLiveEventPausesAndResumesAfterTheConfirmation) {
  TNavigationNode& project = OpenDutchProject();
  TNavigationNode& live = LiveEventNode(project);
  Window->FrameQuarnelTreeView->SelectNode(&live);
  TAction& pause = Command("ActionPauseEvent");
  // The command shows what the page reports once it has asked the service.
  const auto reports = [&](const char* caption) {
    return app_test::WaitFor([&] {
      Window->UpdateCommandStates();
      return pause.Enabled() && pause.Caption() == caption;
    }, Patience);
  };
  const auto livePage = [&] {
    return Window->WebBrowser->EvaluateScript("document.body.innerText", "riaIFrame").value_or("(no frame)");
  };
  ASSERT_TRUE(reports("Pause Event")) << "the live page: " << livePage();
  EXPECT_EQ(Window->WebBrowser->EvaluateScript("document.title").value_or(""), "Steel tender auction (live)");
  EXPECT_EQ(livePage(), "The live event is running.");

  Prompt.ExpectMessageDlg("Are you sure you want to pause this event?", mrCancel);
  pause.OnExecute(&pause);
  EXPECT_FALSE(StoredLiveEvent().HasAttribute("pausedatetime")) << "Cancel sends nothing";
  Prompt.ExpectMessageDlg("Are you sure you want to pause this event?", mrOk);
  pause.OnExecute(&pause);
  EXPECT_FALSE(StoredLiveEvent().GetAttribute("pausedatetime").empty());
  EXPECT_TRUE(reports("Resume Event")) << "the page's next question finds the pause";
  EXPECT_EQ(livePage(), "The live event is paused.");

  // A second session's page finds the pause too, and resumes the event.
  Close();
  TNavigationNode& again = LiveEventNode(OpenDutchProject());
  Window->FrameQuarnelTreeView->SelectNode(&again);
  TAction& resume = Command("ActionPauseEvent");
  ASSERT_TRUE(app_test::WaitFor([&] {
    Window->UpdateCommandStates();
    return resume.Enabled() && resume.Caption() == "Resume Event";
  }, Patience));
  Prompt.ExpectMessageDlg("Are you sure you want to resume this event?", mrOk);
  resume.OnExecute(&resume);
  EXPECT_TRUE(StoredLiveEvent().GetAttribute("pausedatetime").empty());
  EXPECT_TRUE(app_test::WaitFor([&] {
    Window->UpdateCommandStates();
    return resume.Caption() == "Pause Event";
  }, Patience));
  EXPECT_TRUE(Prompt.Done());
  // Last, the page as the user sees it: a window's first show connects it again, so the node is
  // picked anew.
  Window->resize(1400, 900);
  Window->show();
  app_test::WaitFor([&] { return Window->WebBrowser->width() > 1000; }, Patience);
  TNavigationNode* connection = Window->FrameQuarnelTreeView->Root()->Child(0);
  for (int i = 0; connection && i < connection->Count(); ++i) {
    TNavigationNode* current = connection->Child(i);
    if (current->Kind() != nkCurrentEvents) continue;
    Window->FrameQuarnelTreeView->ExpandNode(current);
    for (int k = 0; k < current->Count(); ++k)
      if (current->Child(k)->Element().GetAttribute("internaleventid") == "620") {
        PickProject(*current->Child(k));
        Window->FrameQuarnelTreeView->SelectNode(&LiveEventNode(*current->Child(k)));
      }
  }
  EXPECT_TRUE(app_test::WaitFor([&] { return livePage() == "The live event is running."; }, Patience)) << livePage();
  Screenshot(*Window, "page");
}

TEST_F(LiveEventRoad, AProxyBidIsHeldUntilItsIntervalOpensAndTheWindowStaysForTheRun) {
  // The stand-in's clock stands in the sample ladder's first interval (560 falling by 5 every
  // three minutes from 09:00 as written; the store has moved the times to its clock); 545 is the
  // price of interval 3, opening at 09:06.
  const auto sampleTime = [](int minute, int second) {
    return Service->SampleTime(EncodeDateTime(2026, 10, 1, 9, minute, second, 0));
  };
  std::atomic<TDateTime> now{sampleTime(1, 0)};
  Service->SetClock([&now] { return now.load(); });
  struct TClockBack {
    ~TClockBack() { Service->SetClock({}); }
  } clockBack;
  // The run's long-lived windows, as main() makes them.
  TLongLivedForms longLived;
  TNavigationNode& project = OpenDutchProject();
  TNavigationNode& live = LiveEventNode(project);
  Window->FrameQuarnelTreeView->Tree().Select(&live);
  Window->UpdateCommandStates();
  TAction& proxy = Command("ActionSubmitProxyBid");
  proxy.OnExecute(&proxy);
  auto* form = dynamic_cast<TFormDutchProxyBidProperties*>(FormDutchProxyBidProperties);
  ASSERT_NE(form, nullptr) << "the run's one proxy-bid window";
  ASSERT_TRUE(form->isVisible());
  ASSERT_EQ(form->ComboBoxBidder->count(), 2);
  EXPECT_EQ(form->ComboBoxLotName->itemText(0).toStdString(), "(select an attendee first)");
  EXPECT_FALSE(form->ActionSaveBid->Enabled());

  // Paper Co is kept off the sheets: one lot.
  const auto chooseCoils = [&] {
    form->ComboBoxBidder->setCurrentIndex(form->ComboBoxBidder->findText("Paper Co"));
    form->ComboBoxBidderChange();
    ASSERT_EQ(form->ComboBoxLotName->count(), 1);
    EXPECT_EQ(form->ComboBoxLotName->itemText(0).toStdString(), "Lot 1: Coils");
    form->ComboBoxLotName->setCurrentIndex(0);
    form->ComboBoxLotNameChange();
    form->ActionList->UpdateActions();
  };
  chooseCoils();
  EXPECT_TRUE(form->ActionSaveBid->Enabled());
  EXPECT_EQ(form->EditBidAmount->Value(), 0) << "no bid of Paper Co yet";
  form->EditBidAmount->setText("545");
  form->EditBidAmount->CommitText();
  Screenshot(*form, "proxy-bid");
  Prompt.ExpectMessageDlg("The bid has been saved and will be submitted when its interval opens.", mrOk);
  form->ActionSaveBidExecute();
  EXPECT_TRUE(form->isVisible()) << "the window comes back for the next bid";
  // A price below the saved bid's interval opens after the window closes: the service refuses it.
  form->EditBidAmount->setText("530");
  form->EditBidAmount->CommitText();
  Prompt.ExpectMessageDlg("The bid falls within an interval that opens after the bid window closes.", mrOk);
  form->ActionSaveBidExecute();
  form->close();
  for (const TXMLNode& bid : StoredLiveEvent().SelectNodes("qn:liveeventbids/qn:liveeventbid"))
    EXPECT_NE(bid.GetAttribute("liveeventattendeeid"), "42") << "held, not yet a bid";

  // Interval 3 opens; a second session's poll of the project brings the bid.
  Close();
  now = sampleTime(6, 30);
  TNavigationNode& again = OpenDutchProject();
  Window->FrameQuarnelTreeView->Tree().Select(&LiveEventNode(again));
  TQuarnelLiveEvent& poller = *QuarnelLiveEvent();
  // The reply as the poller hands it to the live-event view.
  std::string replied;
  const auto viewResponse = poller.OnResponse;
  poller.OnResponse = [&](const TXMLNode& reply) {
    if (reply) replied = reply.Xml();
    if (viewResponse) viewResponse(reply);
  };
  poller.Start(GlobalSession(), again.Element());
  poller.Poll(true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (replied.empty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  poller.OnResponse = viewResponse;
  ASSERT_FALSE(replied.empty()) << "the poll was answered";
  const TXMLNode reply = LoadXML(replied);
  EnsureQnSelection(reply);
  const TXMLNode bid = reply.SelectSingleNode(".//qn:liveeventbid[@liveeventattendeeid = '42' and @amount = '545']");
  ASSERT_TRUE(bid) << "the poll carries the submitted proxy bid";
  EXPECT_EQ(bid.GetAttribute("biddatetime"), FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", sampleTime(6, 0)))
      << "timed at the interval's opening";
  poller.Stop();

  // The proxy command sets the same window up again, the bid now Paper Co's best on the lot.
  Window->UpdateCommandStates();
  Command("ActionSubmitProxyBid").OnExecute(&Command("ActionSubmitProxyBid"));
  EXPECT_EQ(dynamic_cast<TFormDutchProxyBidProperties*>(FormDutchProxyBidProperties), form);
  chooseCoils();
  EXPECT_EQ(form->EditBidAmount->Value(), 545);
  form->close();
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(LiveEventRoad, BidManagementCorrectsTheHistoryOnFinish) {
  OpenDutchProject();
  TAction& bids = Command("ActionEventBids");
  ASSERT_TRUE(bids.Enabled());
  // The suite's other roads may have added bids already.
  int before = 0;
  for (const TXMLNode& bid : StoredLiveEvent().SelectNodes("qn:liveeventbids/qn:liveeventbid"))
    if (bid.GetAttribute("liveeventattendeeid") != "41") ++before;
  Prompt.ExpectModal("TFormLiveEventBids", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormLiveEventBids&>(modal);
    [&] {
      ASSERT_EQ(form.ListView->ItemCount(), before + 1);
      EXPECT_EQ(form.ListView->Items(0)->Caption(), "Lot 1: Coils");
      EXPECT_EQ(form.ListView->Items(0)->SubItem(0), "Bids Inc") << "the earliest bid first";
      // A new bid for Paper Co through the bid dialog.
      Prompt.ExpectModal("TFormLiveEventBidProperties", [&](IModalForm& dialog) -> TModalResult {
        auto& properties = dynamic_cast<TFormLiveEventBidProperties&>(dialog);
        EXPECT_FALSE(properties.ActionSubmitBid->Enabled()) << "no bidder yet";
        properties.ComboBoxBidder->setCurrentIndex(properties.ComboBoxBidder->findText("Paper Co"));
        properties.ComboBoxBidderChange();
        properties.ComboBoxLot->setCurrentIndex(0);
        properties.ComboBoxLotChange();
        properties.EditBidAmount->setText("527");
        properties.EditBidAmount->CommitText();
        properties.ActionList->UpdateActions();
        EXPECT_TRUE(properties.ActionSubmitBid->Enabled());
        Screenshot(properties, "bid-properties");
        return mrOk;
      });
      form.ActionCreateNewBidExecute();
      ASSERT_EQ(form.ListView->ItemCount(), before + 2);
      Screenshot(form, "bid-management");
      // The saved bid goes.
      for (int i = 0; i < form.ListView->ItemCount(); ++i)
        form.ListView->Items(i)->SetSelected(form.ListView->Items(i)->SubItem(0) == "Bids Inc");
      Prompt.ExpectMessageDlg("Are you sure you want to delete the selected bid(s)?", mrOk);
      form.ActionDeleteBidExecute();
      EXPECT_EQ(form.ListView->ItemCount(), before + 1);
      // A new bid cancelled in its dialog leaves no row.
      Prompt.ExpectModal("TFormLiveEventBidProperties", [](IModalForm&) { return mrCancel; });
      form.ActionCreateNewBidExecute();
      EXPECT_EQ(form.ListView->ItemCount(), before + 1);
      // The service fails the first Finish: the window stays with every change for another try.
      Service->PushFault(TLocalServiceFault::lsfStatus500);
      EXPECT_ANY_THROW(form.ActionFinishExecute());
      EXPECT_EQ(form.ModalResult(), mrNone);
      EXPECT_EQ(form.ListView->ItemCount(), before + 1);
      form.ActionFinishExecute();
    }();
    return mrNone;
  });
  bids.OnExecute(&bids);
  EXPECT_TRUE(Prompt.Done());

  // A second session sees the corrected history.
  Close();
  OpenDutchProject();
  Prompt.ExpectModal("TFormLiveEventBids", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormLiveEventBids&>(modal);
    EXPECT_EQ(form.ListView->ItemCount(), before + 1);
    bool found = false;
    for (int i = 0; i < form.ListView->ItemCount(); ++i) {
      EXPECT_NE(form.ListView->Items(i)->SubItem(0), "Bids Inc") << "the deleted bid is gone";
      EXPECT_EQ(form.ListView->Items(i)->SubItem(2).rfind("EUR ", 0), 0u) << "every bid in its value's currency";
      found = found || (form.ListView->Items(i)->SubItem(0) == "Paper Co" &&
                        form.ListView->Items(i)->SubItem(2) == "EUR 527.00");
    }
    EXPECT_TRUE(found) << "the new bid is stored";
    return mrCancel;
  });
  Command("ActionEventBids").OnExecute(&Command("ActionEventBids"));
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(LiveEventRoad, APollerThatKeepsFailingStopsAndAsksWhetherToReconnect) {
  TNavigationNode& project = OpenDutchProject();
  TNavigationNode& live = LiveEventNode(project);
  Window->FrameQuarnelTreeView->Tree().Select(&live);
  TQuarnelLiveEvent& poller = *QuarnelLiveEvent();
  // Whatever the window asks of the service while idle is asked before the stand-in fails.
  WaitForThePage();
  Prompt.ExpectMessageDlg(ErroredPrompt, mrCancel);
  FailThreeTimes(poller, project);
  EXPECT_TRUE(Prompt.Done());
  EXPECT_FALSE(poller.IsRunning()) << "stopped before asking";
  EXPECT_EQ(live.Element().GetAttribute("connectionerror"), "true") << "Cancel marks the node";

  live.Element().RemoveAttribute("connectionerror");
  Prompt.ExpectMessageDlg(ErroredPrompt, mrOk);
  FailThreeTimes(poller, project);
  EXPECT_TRUE(Prompt.Done());
  EXPECT_TRUE(live.Element().GetAttribute("connectionerror").empty()) << "OK reconnects through the refresh";
  poller.Stop();
}

// A later main window takes the prompts over; the earlier one, closing after the new one is
// made, leaves them with it.
TEST_F(LiveEventRoad, TheFailurePromptsFollowTheNewestWindow) {
  OpenDutchProject();
  TNavigationNode& project = OpenDutchProject();
  TNavigationNode& live = LiveEventNode(project);
  Window->FrameQuarnelTreeView->Tree().Select(&live);
  TQuarnelLiveEvent& poller = *QuarnelLiveEvent();
  WaitForThePage();
  Prompt.ExpectMessageDlg(ErroredPrompt, mrCancel);
  FailThreeTimes(poller, project);
  EXPECT_TRUE(Prompt.Done());
  EXPECT_FALSE(poller.IsRunning());
  EXPECT_EQ(live.Element().GetAttribute("connectionerror"), "true") << "the newest window's node is marked";
  poller.Stop();
}

}  // namespace

namespace {

// The live page asks a service on HTTPS: the page's browser takes the stand-in's certificate
// only while it is the program's extra trusted CA file, as the program's own HTTPS does.
TEST(LiveEventPageOverHttps, TheStandInsCertificateIsTakenOnlyFromTheTrustedCAFile) {
  const std::unique_ptr<TLocalService> service = StartTestService(true);
  const std::string kept = HttpCAFile();
  struct TRestore {
    std::string File;
    ~TRestore() { SetHttpCAFile(File); }
  } restore{kept};
  QtWebEngineBrowser browser;
  browser.resize(400, 300);
  const auto ask = [&] {
    const std::string url = service->BaseUrl() + LiveEventStatePath + "?liveeventid=301";
    browser.LoadHTML("<html><body><script>window.answer = null; fetch('" + url +
                         "').then(function (r) { return r.text(); }).then(function (t) { window.answer = t; })"
                         ".catch(function () { window.answer = 'refused'; });</script></body></html>",
                     "");
    std::string answer;
    app_test::WaitFor([&] {
      answer = browser.EvaluateScript("window.answer").value_or("");
      return !answer.empty();
    }, 20000);
    return answer;
  };
  SetHttpCAFile("");
  EXPECT_EQ(ask(), "refused");
  SetHttpCAFile(SharedTestCertificate().CertFile);
  EXPECT_EQ(ask(), "{\"liveeventid\":301,\"paused\":0}");
}

}  // namespace
