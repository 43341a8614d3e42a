// The live-event view's own rules: the sounds on new messages and bids, the bid amount in the
// user's locale, and the texts it hands to the page's scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/liveauction/LiveEventView.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "platform/browser/HeadlessBrowser.h"
#include "tests/client/shell/NavigationTestSupport.h"

namespace {

// Answers the view from plain fields: a test can switch Sounds off and read in Played the sounds
// asked for, in order.
class TFakeViewHost : public ILiveEventViewHost {
public:
  TFakeViewHost() : Tree(TreeHost) {}
  TQuarnelNavigationTree& NavigationTree() override { return Tree; }
  IWebBrowser& CentralBrowser() override { return Browser; }
  bool ForceFullRedisplay() override { return Force; }
  void SetForceFullRedisplay(bool value) override { Force = value; }
  bool DocumentComplete() override { return true; }
  int BrowserWidth() override { return 800; }
  bool SoundsEnabled() override { return Sounds; }
  void PlaySound(bool warning) override { Played.push_back(warning ? "warning" : "information"); }
  bool PulseViewVisible() override { return false; }
  void RefreshPulseView(const TXMLNode&) override {}
  void ShowLiveEventHelp() override {}

  // Must stay above Tree, whose constructor takes a reference to it.
  TFakeNavigationTreeHost TreeHost;
  TQuarnelNavigationTree Tree;
  HeadlessBrowser Browser;
  bool Force = false;
  bool Sounds = true;
  std::vector<std::string> Played;
};

// Builds a reply with the given numbers of empty messages and bids; all bids go into the history
// of a single lot.
std::string EventXml(int messages, int bids) {
  std::string xml = "<qn:event xmlns:qn=\"quarnel-node-2.2\"><qn:messages>";
  for (int i = 0; i < messages; ++i) xml += "<qn:message/>";
  xml += "</qn:messages><qn:lotgroups><qn:lotgroup><qn:lot><qn:bidhistory>";
  for (int i = 0; i < bids; ++i) xml += "<qn:bid/>";
  return xml + "</qn:bidhistory></qn:lot></qn:lotgroup></qn:lotgroups></qn:event>";
}

class LiveEventViewRules : public ::testing::Test {
protected:
  // Declaration order matters: Poller takes Loop, and View takes Host and Poller, so each is built
  // before its user.
  TManualLoop Loop;
  TQuarnelLiveEvent Poller{Loop};
  TFakeViewHost Host;
  TLiveEventView View{Host, Poller};
};

// At most one sound per reply: new messages win, and the bid count is compared again only on a
// reply that brings no new message.
TEST_F(LiveEventViewRules, NewMessagesWarnAndNewBidsInform) {
  struct TStep {
    // Played is the whole record so far, since Host is not cleared between steps. The second reply
    // brings 2 messages and 1 bid but only warns; the bid count stays at 0, so the same reply
    // again finds 1 against 0 and informs.
    int Messages, Bids;
    std::vector<std::string> Played;
  };
  const std::vector<TStep> steps = {
      {0, 0, {}},
      {2, 1, {"warning"}},
      {2, 1, {"warning", "information"}},
      {2, 1, {"warning", "information"}},
      {3, 4, {"warning", "information", "warning"}},
  };
  for (const TStep& step : steps) {
    View.LiveEventSound(LoadXML(EventXml(step.Messages, step.Bids)));
    EXPECT_EQ(Host.Played, step.Played) << step.Messages << " messages, " << step.Bids << " bids";
  }
}

TEST_F(LiveEventViewRules, WithSoundsOffTheCountsStay) {
  Host.Sounds = false;
  // A muted reply is not counted as seen: 2 messages and 3 bids leave both counts at 0.
  View.LiveEventSound(LoadXML(EventXml(2, 3)));
  EXPECT_TRUE(Host.Played.empty());
  EXPECT_EQ(View.MessageCount(), 0);
  EXPECT_EQ(View.BidCount(), 0);
}

TEST(LiveEventBidAmount, ThousandSeparatorsOfTheLocaleAreDropped) {
  TFormatSettings& settings = FormatSettings();
  // The settings are reached through a reference, so a copy is kept and written back at the end.
  const TFormatSettings saved = settings;
  struct TCase {
    char Thousands, Decimal;
    std::string Text;
    double Amount;
  };
  // In the second case the dot is dropped and the comma read as the decimal sign, giving 1250.5;
  // blanks around a number are ignored.
  const std::vector<TCase> cases = {
      {',', '.', "1,250.50", 1250.5},
      {'.', ',', "1.250,50", 1250.5},
      {',', '.', " 900 ", 900},
  };
  for (const TCase& c : cases) {
    settings.ThousandSeparator = c.Thousands;
    settings.DecimalSeparator = c.Decimal;
    EXPECT_DOUBLE_EQ(static_cast<double>(TLiveEventView::ParseBidAmount(c.Text)), c.Amount) << c.Text;
  }
  settings.ThousandSeparator = ',';
  settings.DecimalSeparator = '.';
  for (const std::string bad : {"", "abc", "12x"}) EXPECT_THROW(TLiveEventView::ParseBidAmount(bad), EQuarnelError) << bad;
  settings = saved;
}

TEST(LiveEventScriptText, QuotesAndMarkupCannotLeaveTheLiteral) {
  EXPECT_EQ(ScriptStringLiteral("bidgraph"), "'bidgraph'");
  // Without the C++ escapes, a'b\c becomes 'a\'b\\c', so the quote cannot close the literal early.
  EXPECT_EQ(ScriptStringLiteral("a'b\\c"), "'a\\'b\\\\c'");
  // An HTML parser ends a script at its closing tag even inside a string, so angle brackets become
  // hex escapes.
  EXPECT_EQ(ScriptStringLiteral("</script>"), "'\\x3c/script\\x3e'");
  EXPECT_EQ(ScriptStringLiteral("x\ny"), "'x\\x0ay'");
}

}  // namespace
