// The link executor: pages fill its two inputs, a download completes, and only actions of its own
// list run, in order, with their decoded parameters.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/Classes.h"

namespace {

// Drives TWebBrowserLinkExecutor from a click on a page to the actions it runs. ClickWith puts
// names and parameters, each joined by "|", into two hidden inputs and clicks; the completed
// download makes the executor read and blank the inputs and pair the entries by position. Names
// other than Focus go to the recording list, which reads the current parameters back through the
// executor. The executor takes over OnDownloadComplete when built and gives it back when
// destroyed, so the order of construction in the fixture matters.
const char* PageHtml =
    "<html><body><a id=\"go\" href=\"javascript:void(0)\">go</a>"
    "<input type=\"hidden\" id=\"WebBrowserLinkExecutorActionName\" value=\"\"/>"
    "<input type=\"hidden\" id=\"WebBrowserLinkExecutorParameters\" value=\"\"/></body></html>";

// An action list that records what ran; names are found without regard to case, disabled
// actions do not run.
class TRecordingActionList : public IWebBrowserActionList {
public:
  // Takes a reference to the pointer, not its value: the list is built while the pointer is still
  // null and sees the executor once the fixture assigns it.
  explicit TRecordingActionList(const TWebBrowserLinkExecutor*& executor) : FExecutor(executor) {}
  // Three answers: true for an action that ran, false for one found but disabled, and no value for
  // an unknown name.
  std::optional<bool> ExecuteActionByName(const std::string& name) override {
    for (const std::string& action : Actions)
      if (SameText(action, name)) {
        if (Disabled.count(action) != 0) return false;
        // Records the spelling of the list, so a request for "actionclose" appears as
        // "ActionClose:id=2". Params are read during the call, which proves they were set before
        // the action ran.
        Ran.push_back(action + ":" + FExecutor->Params().CommaText());
        return true;
      }
    return std::nullopt;
  }
  // Focus is listed on purpose: if the executor passed that name on, it would show up in Ran.
  std::vector<std::string> Actions{"ActionOpen", "ActionClose", "Focus"};
  // Compared with the spelling in Actions, so entries here are case-sensitive although lookup by
  // name is not.
  std::set<std::string> Disabled;
  std::vector<std::string> Ran;

private:
  const TWebBrowserLinkExecutor*& FExecutor;
};

class LinkExecutorTest : public ::testing::Test {
protected:
  LinkExecutorTest() : FActions(FExecutorRef) {
    // Must be set before the executor is built, since the executor keeps the handler it finds at
    // that moment and calls it later.
    FBrowser.OnDownloadComplete = [this] { ++FPreviousCalls; };
    FExecutor = std::make_unique<TWebBrowserLinkExecutor>(&FBrowser, &FActions);
    FExecutorRef = FExecutor.get();
    FBrowser.LoadHTML(PageHtml, "");
  }

  // Returns void because ASSERT_TRUE requires it; a failed click therefore ends this helper but
  // not the test that called it.
  void ClickWith(const std::string& names, const std::string& parameters) {
    FBrowser.SetElementValue(LinkExecutorActionNameField, names);
    FBrowser.SetElementValue(LinkExecutorParametersField, parameters);
    ASSERT_TRUE(FBrowser.Click("go"));
  }

  HeadlessBrowser FBrowser;
  // Declared before FActions, whose constructor binds a reference to it.
  const TWebBrowserLinkExecutor* FExecutorRef = nullptr;
  TRecordingActionList FActions;
  // Declared after the browser and the list, so it is destroyed before them and can still hand the
  // handler back.
  std::unique_ptr<TWebBrowserLinkExecutor> FExecutor;
  int FPreviousCalls = 0;
};

TEST_F(LinkExecutorTest, RunsTheNamedActionsInOrderAndEmptiesTheInputs) {
  const int before = FPreviousCalls;
  ClickWith("ActionOpen|actionclose", "id=1|id=2");
  EXPECT_EQ(FActions.Ran, (std::vector<std::string>{"ActionOpen:id=1", "ActionClose:id=2"}));
  EXPECT_EQ(FBrowser.GetElementValue(LinkExecutorActionNameField), "");
  EXPECT_EQ(FBrowser.GetElementValue(LinkExecutorParametersField), "");
  EXPECT_GT(FPreviousCalls, before);  // the handler it replaced still runs

  // A later download without new values runs nothing.
  FActions.Ran.clear();
  ASSERT_TRUE(FBrowser.Click("go"));
  EXPECT_TRUE(FActions.Ran.empty());
}

TEST_F(LinkExecutorTest, OnlyActionsOfItsListRun) {
  // Both strings split into three entries. The unknown and the empty name keep their places, so
  // ActionOpen gets the third entry, b=2, and not a=1.
  ClickWith("ActionUnknown||ActionOpen", "a=1||b=2");
  EXPECT_EQ(FActions.Ran, std::vector<std::string>{"ActionOpen:b=2"});
  EXPECT_FALSE(FExecutor->ExecuteAction("", "x=1"));
  EXPECT_FALSE(FExecutor->ExecuteAction("ActionUnknown", ""));
  FActions.Disabled.insert("ActionClose");
  // A disabled action and an unknown one give the caller the same false.
  EXPECT_FALSE(FExecutor->ExecuteAction("ActionClose", ""));
  EXPECT_TRUE(FExecutor->ExecuteAction("ActionOpen", ""));
}

TEST_F(LinkExecutorTest, FocusFocusesThePageAndNeverRunsAnActionOfThatName) {
  EXPECT_FALSE(FBrowser.Focused());
  ClickWith("Focus", "");
  EXPECT_TRUE(FBrowser.Focused());
  EXPECT_TRUE(FActions.Ran.empty());
  EXPECT_TRUE(FExecutor->ExecuteAction("FOCUS", ""));
}

TEST_F(LinkExecutorTest, ANameWithoutParameterEntryRunsWithoutParameters) {
  // The trailing "|" matters: it makes a second, empty entry, so the counts match and ActionClose
  // runs with nothing after its colon.
  ClickWith("ActionOpen|ActionClose", "id=1|");
  EXPECT_EQ(FActions.Ran, (std::vector<std::string>{"ActionOpen:id=1", "ActionClose:"}));
}

// Parameters that do not pair with the actions (a "|" inside one action's parameters) are an
// error the user sees, never the actions run with their parameters cut short.
TEST_F(LinkExecutorTest, ParametersThatDoNotPairWithTheActionsAreReported) {
  const int before = FPreviousCalls;
  FBrowser.SetElementValue(LinkExecutorActionNameField, "ActionOpen");
  // One name meets two parameter entries here, so the counts differ.
  FBrowser.SetElementValue(LinkExecutorParametersField, "scorecardid=8001|scorecardsessionid=8101");
  try {
    FBrowser.Click("go");
    ADD_FAILURE() << "no error";
  } catch (const ELinkParametersError& error) {
    EXPECT_NE(std::string(error.what()).find("scorecardid=8001|scorecardsessionid=8101"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(FActions.Ran.empty());
  // Even though the error leaves through Click, the earlier handler has run exactly once.
  EXPECT_EQ(FPreviousCalls, before + 1) << "the handler it replaced still runs";
  EXPECT_EQ(FBrowser.GetElementValue(LinkExecutorActionNameField), "") << "read once";

  FActions.Ran.clear();
  // The counts match this time, one to one, but "8001" has no name= part and is refused as well.
  EXPECT_THROW(ClickWith("ActionOpen", "8001"), ELinkParametersError);
  EXPECT_TRUE(FActions.Ran.empty());
}

TEST_F(LinkExecutorTest, PagesNotRenderedByThisBrowserAreNotRead) {
  FBrowser.SetNavigationFilter([](const std::string& url) { return url.rfind("https://service.example/", 0) == 0; });
  FBrowser.SetPageContent("https://service.example/page",
                          "<html><body><input type=\"hidden\" id=\"WebBrowserLinkExecutorActionName\" "
                          "value=\"ActionOpen\"/></body></html>");
  FBrowser.Navigate("https://service.example/page");
  ASSERT_EQ(FBrowser.LocationURL(), "https://service.example/page");
  EXPECT_TRUE(FBrowser.RenderingToken().empty());
  // Called directly, so the check does not depend on a download event reaching the executor.
  FExecutor->ExecutePendingActions();
  EXPECT_TRUE(FActions.Ran.empty());
}

struct TDecodeCase {
  std::string Parameters;
  std::vector<std::string> Lines;
};

TEST(LinkExecutorDecodeTest, ParameterStringsDecodeIntoNameValueLines) {
  // Splitting at a bare "&" comes before entities are decoded: "a=1&amp;b=2" stays one line with
  // the value "1&b=2", while "a=1&b=2" gives two. A CR LF pair becomes a single space.
  const TDecodeCase cases[] = {
      {"a=1&amp;b=2", {"a=1&b=2"}},
      {"a=1&b=2", {"a=1", "b=2"}},
      {"t=&lt;x&gt;", {"t=<x>"}},
      {"c=&#65;", {"c=A"}},
      {"q=&quot;&apos;&nbsp;&AMP;", {"q=\"' &"}},
      {"n=one\r\ntwo&m=3", {"n=one two", "m=3"}},
      {"", {}},
  };
  for (const TDecodeCase& c : cases) {
    SCOPED_TRACE(c.Parameters);
    TStringList lines;
    TWebBrowserLinkExecutor::DecodeParameters(c.Parameters, lines);
    std::vector<std::string> got;
    for (int i = 0; i < lines.Count(); ++i) got.push_back(lines[i]);
    EXPECT_EQ(got, c.Lines);
  }
}

TEST_F(LinkExecutorTest, IdentifiersAreReadAsWholeNumbersOnly) {
  // The parameters stay readable after the action has run. The value "12 or 1=1" yields nothing
  // instead of its leading 12, and an empty value answers like a missing name.
  FExecutor->ExecuteAction("ActionOpen", "companyid=12&eventid=12 or 1=1&lotid=");
  EXPECT_EQ(FExecutor->IntegerParam("companyid"), 12);
  EXPECT_EQ(FExecutor->IntegerParam("eventid"), std::nullopt);
  EXPECT_EQ(FExecutor->IntegerParam("lotid"), std::nullopt);
  EXPECT_EQ(FExecutor->IntegerParam("missing"), std::nullopt);
}

TEST_F(LinkExecutorTest, GoingAwayGivesTheBrowserItsHandlerBack) {
  FExecutor.reset();
  // Taken after the reset, so the count covers only the click below.
  const int before = FPreviousCalls;
  ClickWith("ActionOpen", "");
  EXPECT_TRUE(FActions.Ran.empty());
  EXPECT_EQ(FPreviousCalls, before + 1);
}

}  // namespace
