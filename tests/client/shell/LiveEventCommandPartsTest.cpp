// The main window's own parts of the live-event commands: the pause state a live-event page
// reports through its frame, the live-event id of a node, and the polled project's pause request.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/MainLoop.h"

namespace {

// A page whose waiting reads are counted: the watch runs from a timer and may make none.
class TCountingBrowser : public HeadlessBrowser {
public:
  std::optional<std::string> EvaluateScript(const std::string& script, const std::string& frameName) override {
    ++WaitingReads;
    return HeadlessBrowser::EvaluateScript(script, frameName);
  }
  int WaitingReads = 0;
};

// The live page's isPaused answers answer; every read of the page in its frame is counted.
void AnswerPaused(HeadlessBrowser& browser, const std::optional<std::string>& answer, bool frame, int& reads) {
  browser.SetScriptEvaluator([&reads, answer, frame](const std::string& script,
                                                     const std::string& frameName) -> std::optional<std::string> {
    ++reads;
    if (!frame || frameName != "riaIFrame") return std::nullopt;
    if (script == "1") return "1";
    if (script.find("qvInterop.isPaused()") == std::string::npos) return std::nullopt;
    // The read that asks for the frame and the page object in one script.
    if (script.find("'p'") != std::string::npos) return answer ? "p" + *answer : std::string("n");
    return answer;
  });
}

TEST(LiveEventCommandParts, TheWatchReadsTheStateWithoutWaitingAndAnswersLater) {
  struct {
    bool Frame;
    std::optional<std::string> Answer;
    int State;
  } cases[] = {
      {false, "1", 0}, {true, "1", 4}, {true, "0", 3}, {true, "yes", 2}, {true, std::nullopt, 1},
  };
  for (const auto& c : cases) {
    TCountingBrowser browser;
    int reads = 0;
    AnswerPaused(browser, c.Answer, c.Frame, reads);
    TLivePagePauseWatch watch;
    std::vector<int> changes;
    watch.OnChange = [&](int state) { changes.push_back(state); };
    watch.Ask(browser);
    EXPECT_EQ(browser.WaitingReads, 0);
    EXPECT_TRUE(changes.empty()) << "answered inside the call";
    browser.DeliverScriptAnswers();
    EXPECT_EQ(watch.State(), c.State) << c.Answer.value_or("(none)");
    EXPECT_EQ(changes, c.State ? std::vector<int>{c.State} : std::vector<int>{});
    EXPECT_FALSE(watch.ReadOut());
  }
}

TEST(LiveEventCommandParts, APageThatDoesNotAnswerKeepsItsStateAndGetsNoSecondRead) {
  TCountingBrowser browser;
  int reads = 0;
  AnswerPaused(browser, "0", true, reads);
  TLivePagePauseWatch watch;
  std::vector<int> changes;
  watch.OnChange = [&](int state) { changes.push_back(state); };
  watch.Ask(browser);
  browser.DeliverScriptAnswers();
  ASSERT_EQ(watch.State(), 3);

  // The page hangs and is paused meanwhile: the ticks neither wait nor pile reads up.
  AnswerPaused(browser, "1", true, reads);
  browser.SetUnresponsive(true);
  reads = 0;
  for (int tick = 0; tick < 3; ++tick) {
    watch.Ask(browser);
    browser.DeliverScriptAnswers();
  }
  EXPECT_EQ(browser.WaitingReads, 0);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(watch.State(), 3);
  EXPECT_TRUE(watch.ReadOut());

  // It answers again: the one read held comes back and the state follows.
  browser.SetUnresponsive(false);
  EXPECT_EQ(browser.DeliverScriptAnswers(), 1);
  EXPECT_EQ(watch.State(), 4);
  EXPECT_EQ(changes, (std::vector<int>{3, 4}));
  watch.Ask(browser);
  EXPECT_EQ(browser.DeliverScriptAnswers(), 1);
  EXPECT_EQ(changes, (std::vector<int>{3, 4}));
}

TEST(LiveEventCommandParts, AnAnswerForAnEarlierPageOrAGoneBrowserChangesNothing) {
  TManualLoop loop;
  TMainLoop* installed = InstalledMainLoop();
  InstallMainLoop(&loop);
  TLivePagePauseWatch watch;
  std::vector<int> changes;
  watch.OnChange = [&](int state) { changes.push_back(state); };
  {
    TCountingBrowser browser;
    // The earlier page says paused, the page shown now running.
    std::vector<std::string> answers{"p1", "p0"};
    browser.SetScriptEvaluator([&](const std::string&, const std::string&) -> std::optional<std::string> {
      if (answers.empty()) return std::nullopt;
      std::string answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    // Another page is shown before the answer: the new page is read at once, the old answer dropped.
    watch.Ask(browser);
    watch.Reset();
    watch.Ask(browser);
    loop.RunPending();
    EXPECT_EQ(changes, std::vector<int>{3});
    watch.Ask(browser);
  }
  // The browser went with its read out: the posted answer does nothing.
  loop.RunPending();
  EXPECT_EQ(changes, std::vector<int>{3});
  InstallMainLoop(installed);
}

TEST(LiveEventCommandParts, TheLiveEventIdComesFromTheNodeOrItsLiveEventChild) {
  TQuarnelServer server("live-id");
  EXPECT_EQ(LiveEventIdOfNode(server, LoadXML("<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\" liveeventid=\"301\"/>")),
            "301");
  EXPECT_EQ(LiveEventIdOfNode(server, LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"620\">"
                                              "<qn:liveevent2 liveeventid=\"302\"/></qn:event>")),
            "302");
  EXPECT_EQ(LiveEventIdOfNode(server, LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"620\"/>")), "");
  EXPECT_EQ(LiveEventIdOfNode(server, TXMLNode()), "");
}

TEST(LiveEventCommandParts, AResumeOfAPolledProjectSendsPausedFalse) {
  const TXMLNode pause = LoadXML(PauseEventRequest(true, 101));
  EXPECT_EQ(pause.NodeName(), "qn:pauseevent");
  EXPECT_EQ(pause.GetAttribute("paused"), "true");
  EXPECT_EQ(pause.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(LoadXML(PauseEventRequest(false, 101)).GetAttribute("paused"), "false");
}

}  // namespace
