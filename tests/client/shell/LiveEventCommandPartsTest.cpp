// The main window's own parts of the live-event commands: the pause state a live-event page
// reports through its frame, the live-event id of a node, and the polled project's pause request.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitLiveEventCommandEntryPoints.h"
#include "platform/browser/HeadlessBrowser.h"

namespace {

TEST(LiveEventCommandParts, ThePagesPauseAnswerGivesTheState) {
  struct {
    bool Frame;
    std::optional<std::string> Answer;
    int State;
  } cases[] = {
      {false, "1", 0},            // no live frame
      {true, "1", 4},             // paused
      {true, "0", 3},             // running
      {true, "yes", 2},           // another answer
      {true, std::nullopt, 1},    // no answer (no page object, or its script failed)
  };
  for (const auto& c : cases) {
    HeadlessBrowser browser;
    std::string askedFrame;
    browser.SetScriptEvaluator([&](const std::string& script, const std::string& frame) -> std::optional<std::string> {
      askedFrame = frame;
      if (!c.Frame) return std::nullopt;
      if (script == "1") return "1";
      return c.Answer;
    });
    EXPECT_EQ(QueryLivePagePauseState(browser), c.State) << c.Answer.value_or("(none)");
    EXPECT_EQ(askedFrame, "riaIFrame");
  }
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
