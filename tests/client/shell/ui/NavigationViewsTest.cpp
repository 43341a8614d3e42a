// The navigation panel and the heartbeat panel over the headless browser: which options the
// navigation shows for a node, the user type and the actions' state, what a click on an option
// runs, and how the heartbeat page is written once and then updated in place.

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/shell/ui/UnitFormNavigation.h"
#include "client/shell/ui/UnitFormPulseView.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/TestPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = SourceDir();

// The forms of the XSL catalogue these panels read.
const char* const kXslDefinitions =
    "<qnxsl:definitions xmlns:qnxsl=\"quarnel-2.2-xsl\"><qnxsl:theme name=\"default\" href=\"default/\"/>"
    "<qnxsl:forms>"
    "<qnxsl:form name=\"navigation\" href=\"default/navigation.xsl\" htmlhref=\"navigation/\" "
    "form=\"NavigationForm\" element=\"NavigationAction\"/>"
    "<qnxsl:form name=\"pulse\" href=\"default/pulse.xsl\" html=\"pulse/pulse.html\"/>"
    "</qnxsl:forms></qnxsl:definitions>";

// Definitions that exercise every rule: bounds, tests with and without a select, a category's
// select, includes with and without bounds and select, a missing template, and options whose
// actions are disabled, hidden or missing.
const char* const kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:nav="loftnine-navigation-1.0">
  <xsl:template match="/">
    <nav:navigations>
      <nav:template name="view">
        <nav:category caption="View" select="qn:nothing">
          <nav:option action="ActionRefresh" test="."/>
        </nav:category>
      </nav:template>
      <nav:template name="firstlot">
        <nav:category caption="First lot" select="qn:nothing">
          <nav:option action="ActionProperties" test="self::qn:lot"/>
        </nav:category>
      </nav:template>
      <nav:navigation name="qn:event">
        <nav:category caption="Project">
          <nav:option action="ActionEditEventProperties" maxpermissionusertypeid="0"/>
          <nav:option action="ActionEventBids" minpermissionusertypeid="1"/>
          <nav:option action="ActionLotsAndItems" test="qn:lots/qn:lot"/>
        </nav:category>
        <nav:category caption="Attendee" select="qn:attendees/qn:attendee[@selected = '1']">
          <nav:option action="ActionEditSelectedAttendee" test="self::*[@enabled = '1']"/>
          <nav:option action="ActionSendMessage" test="@email"/>
          <nav:option action="ActionEditAttendees"/>
        </nav:category>
        <nav:category caption="Manage">
          <nav:option action="ActionDeleteEvent"/>
          <nav:option action="ActionHidden"/>
          <nav:option action="ActionUnknown"/>
          <nav:option action="actionrefresh"/>
        </nav:category>
        <nav:include template="firstlot" select="qn:lots/qn:lot[1]"/>
        <nav:include template="view" maxpermissionusertypeid="0"/>
        <nav:include template="missing"/>
      </nav:navigation>
    </nav:navigations>
  </xsl:template>
</xsl:stylesheet>
)";

const char* const kEventWithLots =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventid=\"7\"><qn:lots><qn:lot lotid=\"1\"/></qn:lots>"
    "<qn:attendees><qn:attendee/><qn:attendee selected=\"1\" enabled=\"1\" email=\"a@b.example\"/></qn:attendees>"
    "</qn:event>";
const char* const kEventWithoutLots =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventid=\"8\"><qn:attendees><qn:attendee enabled=\"1\"/>"
    "</qn:attendees></qn:event>";
const char* const kEventDisabledAttendee =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventid=\"9\"><qn:attendees><qn:attendee selected=\"1\" "
    "enabled=\"0\"/></qn:attendees></qn:event>";

std::vector<std::string> OptionActions(const TXMLNode& navigation) {
  std::vector<std::string> actions;
  for (const TXMLNode& option : navigation.SelectNodes("nav:category/nav:option"))
    actions.push_back(option.GetAttribute("action"));
  return actions;
}

// The link ids of the shown page, in order.
std::vector<std::string> PageOptions(HeadlessBrowser& browser) {
  std::vector<std::string> ids;
  static const std::regex link("<a\\b[^>]*\\bid=\"([^\"]+)\"");
  const std::string html = browser.GetBodyHTML();
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it)
    ids.push_back((*it)[1].str());
  return ids;
}

// The catalogue, the source folders and a data folder of the test's own.
class ViewsTest : public UiTest {
protected:
  ViewsTest() {
    FFolder = fs::temp_directory_path() / ("navigation-views-" + std::to_string(::getpid()));
    fs::remove_all(FFolder);
    fs::create_directories(FFolder / "data");
    FSavedDebugXml = GDebugXml;
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    FSavedData = GDataFolder;
    FSavedDefinitions = GXslDefinitions;
    GDebugXml = true;
    GXslRootFolder = kSource + "/xslroot/en/";
    GWebRootFolder = kSource + "/webroot/";
    GDataFolder = (FFolder / "data").string() + "/";
    GXslDefinitions = LoadDataXml(kXslDefinitions);
    FHost = std::make_unique<QWidget>();
    FHost->resize(300, 400);
  }
  ~ViewsTest() override {
    FHost.reset();
    GDebugXml = FSavedDebugXml;
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    GDataFolder = FSavedData;
    GXslDefinitions = FSavedDefinitions;
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }

  // A factory that hands out a headless browser and keeps a pointer to it.
  template <class Factory>
  Factory HeadlessFactory() {
    return [this](QWidget*) {
      auto browser = std::make_unique<HeadlessBrowser>();
      Browser = browser.get();
      return std::unique_ptr<IWebBrowser>(std::move(browser));
    };
  }

  fs::path FFolder;
  std::unique_ptr<QWidget> FHost;
  HeadlessBrowser* Browser = nullptr;

private:
  bool FSavedDebugXml = false;
  std::string FSavedXsl, FSavedWeb, FSavedData;
  TXMLNode FSavedDefinitions;
};

class NavigationTest : public ViewsTest {
protected:
  NavigationTest() {
    WriteFile(FFolder / "data" / "navigation.ini", kDefinitions);
    FActions = new TActionList(FHost.get(), "ActionList");
    for (const char* name : {"ActionRefresh", "ActionProperties", "ActionEditEventProperties", "ActionEventBids",
                             "ActionLotsAndItems", "ActionEditSelectedAttendee", "ActionSendMessage",
                             "ActionEditAttendees", "ActionDeleteEvent", "ActionHidden"})
      FActions->AddAction(name, name, [this](TAction* sender) { Executed.push_back(sender->Name()); });
    FActions->FindAction("ActionDeleteEvent", true)->SetEnabled(false);
    FActions->FindAction("ActionHidden", true)->SetVisible(false);
  }

  TFrameNavigation* MakeFrame() {
    auto* frame = CreateFrame<TFrameNavigation>(FHost.get(), HeadlessFactory<TNavigationBrowserFactory>());
    frame->BindNavigationActions(FActions);
    FHost->show();
    return frame;
  }

  TAction* Action(const std::string& name) { return FActions->FindAction(name, true); }

  TActionList* FActions = nullptr;
  std::vector<std::string> Executed;
};

struct TFilterCase {
  const char* Name;
  const char* NodeXml;
  int UserType;
  std::vector<std::string> Options;
};

class NavigationFilterTest : public NavigationTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(NavigationFilterTest, KeepsWhatUserTypeTestsAndActionsAllow) {
  const TFilterCase& c = GetParam();
  TFrameNavigation* frame = MakeFrame();
  const TXMLNode node = LoadXML(c.NodeXml);
  const TXMLNode navigation = frame->FindNavigation("qn:event");
  ASSERT_TRUE(navigation);
  EXPECT_EQ(OptionActions(frame->FilterNavigation(navigation, node, c.UserType)), c.Options);

  // The page shows exactly those options, one link each.
  frame->Refresh(node, c.UserType);
  EXPECT_EQ(PageOptions(*Browser), c.Options);
  EXPECT_EQ(frame->PermissionUserType(), c.UserType);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NavigationFilterTest,
    ::testing::Values(
        // Disabled, hidden, missing and wrongly cased actions never show; "Manage" goes with them.
        TFilterCase{"SponsorWithLotsAndSelectedAttendee", kEventWithLots, 0,
                    {"ActionEditEventProperties", "ActionLotsAndItems", "ActionEditSelectedAttendee",
                     "ActionSendMessage", "ActionEditAttendees", "ActionProperties", "ActionRefresh"}},
        // The include's maximum reaches the copies: no "View" for bidders.
        TFilterCase{"BidderWithLotsAndSelectedAttendee", kEventWithLots, 1,
                    {"ActionEventBids", "ActionLotsAndItems", "ActionEditSelectedAttendee", "ActionSendMessage",
                     "ActionEditAttendees", "ActionProperties"}},
        // The category's select finds nothing: its tested options go, the untested one stays; the
        // included lot category has no lot to test and disappears.
        TFilterCase{"SponsorWithoutLotsOrSelection", kEventWithoutLots, 0,
                    {"ActionEditEventProperties", "ActionEditAttendees", "ActionRefresh"}},
        TFilterCase{"TestFailsOnTheSelectedNode", kEventDisabledAttendee, 2,
                    {"ActionEventBids", "ActionEditAttendees"}}),
    [](const ::testing::TestParamInfo<TFilterCase>& info) { return std::string(info.param.Name); });

TEST_F(NavigationTest, IncludesExpandOnceAndARefreshGivesTheSamePage) {
  TFrameNavigation* frame = MakeFrame();
  const TXMLNode node = LoadXML(kEventWithLots);
  frame->Refresh(node, 0);
  const std::string first = Browser->GetBodyHTML();
  frame->Refresh(node, 0);
  EXPECT_EQ(Browser->GetBodyHTML(), first);

  const TXMLNode navigation = frame->FindNavigation("qn:event");
  EXPECT_FALSE(navigation.SelectSingleNode("nav:include"));
  EXPECT_EQ(navigation.SelectNodes("nav:category[@caption = 'View']").Count(), 1);
  // The include's select replaced the template's; an include without one removed it.
  EXPECT_EQ(navigation.SelectSingleNode("nav:category[@caption = 'First lot']").GetAttribute("select"),
            "qn:lots/qn:lot[1]");
  EXPECT_FALSE(navigation.SelectSingleNode("nav:category[@caption = 'View']").HasAttribute("select"));
  // The template itself is left as it was, for other navigations.
  EXPECT_EQ(frame->Definitions().SelectSingleNode("//nav:template[@name = 'view']/nav:category").GetAttribute("select"),
            "qn:nothing");
  // The page's relative addresses resolve in the navigation folder of the web root.
  EXPECT_NE(Browser->DocumentBase().find("/webroot/navigation/"), std::string::npos);
}

TEST_F(NavigationTest, ActionStateIsReadAtEachRefresh) {
  TFrameNavigation* frame = MakeFrame();
  const TXMLNode node = LoadXML(kEventWithoutLots);
  frame->Refresh(node, 1);
  EXPECT_EQ(PageOptions(*Browser), (std::vector<std::string>{"ActionEventBids", "ActionEditAttendees"}));
  Action("ActionDeleteEvent")->SetEnabled(true);
  Action("ActionEventBids")->SetEnabled(false);
  frame->RefreshCurrent();
  EXPECT_EQ(PageOptions(*Browser), (std::vector<std::string>{"ActionEditAttendees", "ActionDeleteEvent"}));
}

TEST_F(NavigationTest, HiddenFrameKeepsTheNodeAndUnknownElementsLeaveThePage) {
  auto* frame = CreateFrame<TFrameNavigation>(FHost.get(), HeadlessFactory<TNavigationBrowserFactory>());
  frame->BindNavigationActions(FActions);
  const TXMLNode node = LoadXML(kEventWithLots);
  frame->Refresh(node, 0);
  EXPECT_FALSE(Browser->HasDocument());
  EXPECT_TRUE(frame->CurrentNode() == node);

  FHost->show();
  frame->RefreshCurrent();
  const std::string page = Browser->GetBodyHTML();
  EXPECT_FALSE(PageOptions(*Browser).empty());
  // A node kind without a navigation is kept, and the page stays as it was.
  const TXMLNode lot = LoadXML("<qn:lot xmlns:qn=\"quarnel-node-2.2\"/>");
  frame->Refresh(lot, 1);
  EXPECT_EQ(Browser->GetBodyHTML(), page);
  EXPECT_TRUE(frame->CurrentNode() == lot);
  frame->Refresh(TXMLNode(), 0);  // no node: nothing kept, nothing shown
  EXPECT_TRUE(frame->CurrentNode() == lot);
  EXPECT_EQ(frame->PermissionUserType(), 1);
}

TEST_F(NavigationTest, ClickingAnOptionRunsItsActionOnce) {
  TFrameNavigation* frame = MakeFrame();
  frame->Refresh(LoadXML(kEventWithLots), 0);
  // What the option's script does: the action's name into the form element, then the request.
  ASSERT_TRUE(Browser->SetElementValue("NavigationAction", "ActionLotsAndItems"));
  ASSERT_TRUE(Browser->Click("ActionLotsAndItems"));
  EXPECT_EQ(Executed, std::vector<std::string>{"ActionLotsAndItems"});
  EXPECT_EQ(Browser->GetFormFieldValue("NavigationForm", "NavigationAction"), "");
  // The page stays: the request loads nothing.
  EXPECT_FALSE(PageOptions(*Browser).empty());

  // Later downloads find the element empty and run nothing.
  frame->RefreshCurrent();
  ASSERT_TRUE(Browser->Click("ActionRefresh"));
  EXPECT_EQ(Executed.size(), 1u);

  // A name the page makes up, or one of another case, does nothing either.
  for (const char* name : {"ActionNothing", "actionlotsanditems"}) {
    ASSERT_TRUE(Browser->SetElementValue("NavigationAction", name));
    ASSERT_TRUE(Browser->Click("ActionRefresh"));
  }
  EXPECT_EQ(Executed.size(), 1u);
}

TEST_F(NavigationTest, AnOptionWhoseActionWasDisabledMeanwhileIsReported) {
  TFrameNavigation* frame = MakeFrame();
  frame->Refresh(LoadXML(kEventWithLots), 0);
  Action("ActionLotsAndItems")->SetEnabled(false);
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  ASSERT_TRUE(Browser->SetElementValue("NavigationAction", "ActionLotsAndItems"));
  ASSERT_TRUE(Browser->Click("ActionLotsAndItems"));
  EXPECT_TRUE(Executed.empty());
  ASSERT_EQ(Prompt.Calls.size(), 1u);
  EXPECT_EQ(Prompt.Calls[0].Type, TMsgDlgType::mtInformation);
  EXPECT_EQ(Browser->GetFormFieldValue("NavigationForm", "NavigationAction"), "");

  // An action without a handler is not run either.
  FActions->AddAction("ActionWithoutHandler");
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  frame->RunAction("ActionWithoutHandler");
}

TEST_F(NavigationTest, MissingDefinitionsFileRaisesAtCreation) {
  fs::remove(FFolder / "data" / "navigation.ini");
  EXPECT_NE(ErrorOf([this] { CreateFrame<TFrameNavigation>(FHost.get(), HeadlessFactory<TNavigationBrowserFactory>()); }),
            "");
}

// The installation's own definitions: every option of a project names one of the main window's
// actions, and the sheet renders them.
TEST_F(NavigationTest, InstalledDefinitionsShowAProject) {
  GDataFolder = kSource + "/data/";
  for (const char* name : {"ActionDocuments", "ActionAttachments", "ActionEditTimeline", "ActionEventMessages",
                           "ActionForumQuestions", "ActionCloneEvent", "ActionPrint"})
    FActions->AddAction(name, name, [this](TAction* sender) { Executed.push_back(sender->Name()); });
  TFrameNavigation* frame = MakeFrame();
  const TXMLNode event = LoadXML(kEventWithLots);
  frame->Refresh(event, 0);
  const std::vector<std::string> sponsor = PageOptions(*Browser);
  frame->Refresh(event, 1);
  const std::vector<std::string> bidder = PageOptions(*Browser);
  EXPECT_NE(std::find(sponsor.begin(), sponsor.end(), "ActionEditEventProperties"), sponsor.end());
  EXPECT_EQ(std::find(bidder.begin(), bidder.end(), "ActionEditEventProperties"), bidder.end());
  EXPECT_NE(std::find(bidder.begin(), bidder.end(), "ActionEventBids"), bidder.end());
  EXPECT_EQ(std::find(sponsor.begin(), sponsor.end(), "ActionDeleteEvent"), sponsor.end());  // disabled
  for (const char* element : {"qn:connection", "qn:currentevents", "qn:historicalevents", "qn:event", "qn:lotgroups",
                              "qn:attendees", "qn:documents", "qn:attachments"})
    EXPECT_TRUE(frame->FindNavigation(element)) << element;
}

// ---- The heartbeat panel --------------------------------------------------------------------------

const char* const kPulseA =
    "<qn:pulse xmlns:qn=\"quarnel-node-2.2\" live=\"true\" servertime=\"2024-03-01T10:00:00\">"
    "<qn:beat username=\"alice\" companyname=\"Acme\" timediff=\"5\"/></qn:pulse>";
const char* const kPulseB =
    "<qn:pulse xmlns:qn=\"quarnel-node-2.2\" live=\"false\" servertime=\"2024-03-01T10:00:30\">"
    "<qn:beat username=\"alice\" companyname=\"Acme\" timediff=\"35\"/>"
    "<qn:beat username=\"bob\" companyname=\"Bolt\" timediff=\"90\"/></qn:pulse>";

class PulseViewTest : public ViewsTest {
protected:
  TFramePulseView* MakeFrame() {
    auto* frame = CreateFrame<TFramePulseView>(FHost.get(), HeadlessFactory<TPulseViewBrowserFactory>());
    FHost->show();
    return frame;
  }
};

TEST_F(PulseViewTest, TemplateIsWrittenOnceAndUpdatedElementByElement) {
  TFramePulseView* frame = MakeFrame();
  frame->Update(std::string(kPulseA));
  const std::string token = Browser->RenderingToken();
  EXPECT_NE(Browser->GetDocumentHTML().find("<title>Heartbeat View</title>"), std::string::npos);
  EXPECT_EQ(Browser->GetBodyText().find("Not live"), std::string::npos);
  EXPECT_NE(Browser->GetBodyText().find("Live"), std::string::npos);
  EXPECT_NE(Browser->GetBodyText().find("alice"), std::string::npos);
  EXPECT_EQ(frame->PulseXml().GetAttribute("workingdirectory"), kSource + "/webroot/pulse/");

  // Same root: the page stays and its elements change.
  frame->Update(LoadXML(kPulseB));
  EXPECT_EQ(Browser->RenderingToken(), token);
  EXPECT_NE(Browser->GetBodyText().find("Not live"), std::string::npos);
  EXPECT_NE(Browser->GetBodyText().find("bob"), std::string::npos);
  EXPECT_NE(Browser->GetBodyHTML().find("stale"), std::string::npos);

  // The copy is the frame's own: changing the caller's XML changes nothing shown.
  TXMLNode caller = LoadXML(kPulseA);
  frame->Update(caller);
  caller.SetAttribute("live", "false");
  frame->RenderCurrent();
  EXPECT_EQ(Browser->GetBodyText().find("Not live"), std::string::npos);
  EXPECT_EQ(Browser->RenderingToken(), token);
}

TEST_F(PulseViewTest, AnotherRootOrABlankedBrowserWritesThePageAgain) {
  TFramePulseView* frame = MakeFrame();
  frame->Update(std::string(kPulseA));
  std::string token = Browser->RenderingToken();

  // A tree node holding a pulse: another root element.
  frame->Update(LoadXML(std::string("<qn:event xmlns:qn=\"quarnel-node-2.2\">") + kPulseB + "</qn:event>"));
  EXPECT_NE(Browser->RenderingToken(), token);
  EXPECT_NE(Browser->GetBodyText().find("bob"), std::string::npos);

  // The panel was hidden (its browser blanked): the next pulse brings the page back.
  Browser->Navigate("about:blank");
  EXPECT_EQ(Browser->GetBodyHTML(), "");
  token = Browser->RenderingToken();
  frame->Update(LoadXML(std::string("<qn:event xmlns:qn=\"quarnel-node-2.2\"/>")));
  EXPECT_NE(Browser->RenderingToken(), token);
  EXPECT_NE(Browser->GetBodyText().find("No heartbeat information"), std::string::npos);

  frame->Update(std::string());  // nothing given: nothing changes
  EXPECT_NE(Browser->GetBodyText().find("No heartbeat information"), std::string::npos);
}

TEST_F(PulseViewTest, LiveEventNavigatesToItsHeartbeatPageWithThePost) {
  TFramePulseView* frame = MakeFrame();
  frame->Update(LoadXML(
      "<qn:liveevent2 xmlns:qn=\"quarnel-node-2.2\"><qn:heartbeatview><qn:url>https://service.example/hb/view"
      "<qn:postdata>event=12&amp;name=A B&amp;note=x/y</qn:postdata></qn:url></qn:heartbeatview>"
      "</qn:liveevent2>"));
  ASSERT_EQ(Browser->Loads().size(), 1u);
  EXPECT_EQ(Browser->Loads()[0].Url, "https://service.example/hb/view");
  EXPECT_EQ(Browser->Loads()[0].PostData, "event=12&name=A+B&note=x%2Fy");
  EXPECT_NE(Browser->Loads()[0].Headers.find("application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(Browser->GetDocumentHTML().find("Heartbeat View"), std::string::npos);  // no template

  // Only that page: other addresses from outside stay refused.
  Browser->Navigate("https://elsewhere.example/");
  EXPECT_EQ(Browser->Loads().size(), 1u);
  EXPECT_EQ(Browser->RefusedNavigations(), std::vector<std::string>{"https://elsewhere.example/"});
}

TEST_F(PulseViewTest, TransformErrorIsShownAndNothingIsPushed) {
  fs::create_directories(FFolder / "xsl" / "default");
  WriteFile(FFolder / "xsl" / "default" / "pulse.xsl",
            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
            "<xsl:template match=\"/\"><xsl:message terminate=\"yes\">pulse sheet broken</xsl:message>"
            "</xsl:template></xsl:stylesheet>");
  GXslRootFolder = (FFolder / "xsl").string() + "/";
  TFramePulseView* frame = MakeFrame();
  Prompt.ExpectMessageDlg("pulse sheet broken", mrOk);
  frame->Update(std::string(kPulseA));
  ASSERT_EQ(Prompt.Calls.size(), 1u);
  EXPECT_EQ(Prompt.Calls[0].Type, TMsgDlgType::mtError);
  // The template is there, its elements still empty.
  EXPECT_NE(Browser->GetDocumentHTML().find("pulsestatus"), std::string::npos);
  EXPECT_EQ(Browser->GetBodyText().find("Live"), std::string::npos);
}

TEST_F(PulseViewTest, MissingTemplateRaisesAtCreation) {
  GWebRootFolder = (FFolder / "web").string() + "/";
  EXPECT_NE(ErrorOf([this] { MakeFrame(); }).find("pulse.html"), std::string::npos);
}

}  // namespace
