// The poller's side of the page and of the bid graph: the render parameters and the parser
// style sheet, and the graph window shown, moved, resized, refreshed and closed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "platform/browser/HeadlessBrowser.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/xsltext/XformixTestSupport.h"
#include "tests/TestPaths.h"

namespace {

// Drives a TQuarnelLiveEvent on a manual loop with both clocks fixed at noon, and checks two
// things it produces: the text a parser style sheet renders from an event, and the calls it makes
// on its graph window. The fixture gives the poller a factory for a fake graph that writes its
// calls as strings to the fixture's Log, so a test compares content and order in one go. Start
// sends a first request, but its reply reaches the poller once a test runs the loop; until then
// the poller works from the event built in the fixture.
const TDateTime Noon = EncodeDate(2026, 10, 1) + 0.5;
const std::string XslRoot = SourceDir() + "/xslroot/en/";

// Records what the poller asks of the graph window.
class TFakeGraph : public ILiveEventGraph {
public:
  explicit TFakeGraph(std::vector<std::string>& log) : FLog(log) {}
  // The entry made here is how a test sees that the poller has closed the window. It also means
  // the log must outlive the graph.
  ~TFakeGraph() override { FLog.push_back("freed"); }
  void SetWidth(int width) override { FLog.push_back("width " + std::to_string(width)); }
  void SetImageFileName(const std::string& path) override { FLog.push_back("image " + path); }
  // The two handlers are kept without a log entry, so a test can call them as the window would and
  // the expected logs stay free of them.
  void SetOnHelp(std::function<void()> handler) override { Help = std::move(handler); }
  void SetOnImageSaved(std::function<void()> handler) override { Saved = std::move(handler); }
  void CheckNamePermission(const TXMLNode&) override { FLog.push_back("names"); }
  void CheckBidsPermission(const TXMLNode&) override { FLog.push_back("bids"); }
  void ShowLot(const TXMLNode& event, int lotId) override {
    FLog.push_back("show " + event.NodeName() + " " + std::to_string(lotId));
  }
  void SetLot(int lotId) override { FLog.push_back("lot " + std::to_string(lotId)); }
  void UpdateGraph(const TXMLNode&) override { FLog.push_back("update"); }
  void ShowAndBringToFront() override { FLog.push_back("front"); }
  std::function<void()> Help;
  std::function<void()> Saved;

private:
  std::vector<std::string>& FLog;
};

class LiveEventPollerView : public xformix_test::TRegisteredTest {
protected:
  void SetUp() override {
    TRegisteredTest::SetUp();
    // The namespace declarations are a global, so the earlier value is kept here and put back in
    // TearDown for the tests that run afterwards.
    SavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    World = std::make_unique<permission_test::TSignedInWorld>();
    Clocks.Local = [] { return Noon; };
    Clocks.UTC = [] { return Noon; };
    Poller = std::make_unique<TQuarnelLiveEvent>(Loop, Clocks);
    Poller->OnError = [this](const std::string& message) { Log.push_back("error " + message); };
    Poller->SetGraphFactory([this] {
      // The raw pointer is taken before ownership passes to the poller. It is not cleared when the
      // poller frees the graph, so use it just while the window is open.
      auto graph = std::make_unique<TFakeGraph>(Log);
      Graph = graph.get();
      return graph;
    });
  }
  void TearDown() override {
    // The poller goes first because freeing an open graph writes to Log. Log is declared after
    // Poller, so leaving this to member destruction would destroy the log before its last writer.
    Poller.reset();
    World.reset();
    GQVDataObjectXMLNamespaces = SavedNamespaces;
    TRegisteredTest::TearDown();
  }
  // The times are chosen around noon: LG1 runs from 11:00 to 12:30, LG2 starts at 13:00. The later
  // of the two bids in the list is the lower one, 530 after 535, which tells "last" from
  // "highest".
  static TXMLNode Event() {
    return LoadXML(
        "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" eventtype=\"0\" "
        "starttime=\"2026-10-01T11:00:00\"><qn:attendees><qn:attendee eventattendeeid=\"500\" userid=\"42\"/>"
        "</qn:attendees><qn:lotgroups>"
        "<qn:lotgroup internallotgroupid=\"LG1\" starttime=\"2026-10-01T11:00:00\" endtime=\"2026-10-01T12:30:00\">"
        "<qn:lot internallotid=\"21\"><qn:bidhistory><qn:bid bidamount=\"535\"/><qn:bid bidamount=\"530\"/>"
        "</qn:bidhistory></qn:lot></qn:lotgroup>"
        "<qn:lotgroup internallotgroupid=\"LG2\" starttime=\"2026-10-01T13:00:00\" endtime=\"2026-10-01T14:00:00\"/>"
        "</qn:lotgroups></qn:event>");
  }
  // Started with the first request left unanswered: the server clock stays at the local one.
  void Start() { Poller->Start(*GQuarnelServer, Event()); }

  std::string SavedNamespaces;
  std::unique_ptr<permission_test::TSignedInWorld> World;
  TManualLoop Loop;
  TLiveEventClocks Clocks;
  std::unique_ptr<TQuarnelLiveEvent> Poller;
  std::vector<std::string> Log;
  TFakeGraph* Graph = nullptr;
};

TEST_F(LiveEventPollerView, TheRenderParametersAndTheParserFormsFields) {
  // A sheet that hands back what it is given.
  Poller->ParserStyleSheetPath = "C:\\xsl\\en\\default\\echo.xsl";
  Poller->ParserFormName = "ParserForm";
  // The sheet copies its input into out and takes out's servertime from the event parameter, so
  // one result shows both what the poller transforms and what it passes beside it.
  Poller->SetParserStyleSheet(LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:output method=\"xml\" omit-xml-declaration=\"yes\"/><xsl:param name=\"event\"/>"
      "<xsl:template match=\"/\"><out servertime=\"{$event/@servertime}\"><xsl:copy-of select=\"*\"/></out>"
      "</xsl:template></xsl:stylesheet>"));
  Start();
  HeadlessBrowser browser;
  // Of the four inputs one may come through: "outside" is not in ParserForm, "empty" has no value,
  // and "bad name" holds a space and cannot be an XML attribute name.
  browser.LoadHTML(
      "<html><body><input name=\"outside\" value=\"x\"><form name=\"ParserForm\">"
      "<input type=\"hidden\" name=\"quarnelvariables_internallotid\" value=\"21\">"
      "<input name=\"empty\" value=\"\"><input name=\"bad name\" value=\"1\"></form></body></html>",
      "file:///tmp/");
  const TXMLNode event = Event();
  std::string text;
  Poller->RenderParseElements(event, &browser, text, true);
  EXPECT_EQ("<out servertime=\"2026-10-01T12:00:00\"><qn:parseelements xmlns:qn=\"quarnel-node-2.2\" "
            "servertime=\"2026-10-01T12:00:00\" actiontime=\"2026-10-01T11:59:53\" userid=\"42\" "
            "updateall=\"true\" workingdirectory=\"file://C:/xsl/en/default/\" "
            "quarnelvariables_internallotid=\"21\"/></out>",
            Trim(text));
  // Rendering writes the server time on the caller's own event, not on a copy.
  EXPECT_EQ("2026-10-01T12:00:00", event.GetAttribute("servertime"));
  Poller->RenderParseElements(event, &browser, text, false);
  EXPECT_EQ(std::string::npos, text.find("quarnelvariables_internallotid")) << "fields only on a full update";
}

TEST_F(LiveEventPollerView, TheInstalledParserStyleSheetGivesThePagesValues) {
  Poller->ParserStyleSheetPath = XslRoot + "default/eventparser.xsl";
  Poller->SetParserStyleSheet(LoadXMLFile(Poller->ParserStyleSheetPath));
  Start();
  std::string text;
  Poller->RenderParseElements(Event(), nullptr, text, false);
  const TXMLNode display = LoadXML(text);
  EnsureQnSelection(display);
  const auto value = [&display](const std::string& name) {
    return GetNodeText(display, "qn:element[@name = " + XPathStringLiteral(name) + "]");
  };
  // The clock reads 12:00, so the event begun at 11:00 is running, LG1 is inside its times and LG2
  // is an hour early.
  EXPECT_EQ("Running", value("liveeventstatus"));
  EXPECT_EQ("Open", value("lotgroupstatus_LG1"));
  EXPECT_EQ("Not yet open", value("lotgroupstatus_LG2"));
  EXPECT_EQ("2", value("lotbidcount_21"));
  // The last bid is the last in document order, 530, although 535 is higher.
  EXPECT_EQ("530", value("lotlastbid_21"));
  EXPECT_EQ("2026-10-01T12:00:00",
            GetNodeText(display, "qn:element[@name = 'quarnelvariables_servertime']/qn:param"));
}

TEST_F(LiveEventPollerView, WithoutAParserStyleSheetNothingIsRendered) {
  std::string text = "kept";
  // The exception must come before the output is touched, so the caller keeps its earlier text.
  EXPECT_THROW(Poller->RenderParseElements(Event(), nullptr, text, false), EQuarnelError);
  EXPECT_EQ("kept", text);
}

TEST_F(LiveEventPollerView, TheGraphWindowFollowsThePoller) {
  Poller->SetGraphVisible(true);
  EXPECT_EQ(nullptr, Poller->Graph()) << "only while running";
  Poller->GraphImagePath = "/tmp/graph.png";
  Poller->SetGraphWidth(300);
  Poller->SetGraphLot(21);
  Start();
  int saved = 0;
  Poller->OnGraphImageSaved = [&saved](TQuarnelLiveEvent&) { ++saved; };
  int help = 0;
  Poller->SetGraphHelpHandler([&help] { ++help; });
  Poller->SetGraphVisible(true);
  ASSERT_NE(nullptr, Graph);
  // Width, image path and lot were set before any window existed; the poller keeps them and
  // applies them on opening. The lot arrives through ShowLot, so there is no separate "lot 21".
  EXPECT_EQ((std::vector<std::string>{"width 300", "image /tmp/graph.png", "names", "show qn:event 21"}), Log);
  Graph->Saved();
  Graph->Help();
  EXPECT_EQ(1, saved);
  EXPECT_EQ(1, help);

  Log.clear();
  // Setting the lot already shown makes no call; the change to 22 does.
  Poller->SetGraphLot(21);
  Poller->SetGraphLot(22);
  Poller->SetGraphWidth(400);
  // The first reply brings the whole event, which refreshes the graph.
  ASSERT_TRUE(Loop.WaitAndRunPending(10000));
  EXPECT_EQ((std::vector<std::string>{"lot 22", "width 400", "names", "bids", "update"}), Log);

  // Opened by the user: the page's width no longer applies; closing forgets that.
  Log.clear();
  Poller->ShowGraphWindow();
  EXPECT_TRUE(Poller->GraphShownByUser());
  Poller->SetGraphWidth(500);
  EXPECT_EQ((std::vector<std::string>{"front"}), Log);
  // Hiding closes even a window the user opened, and resets the flag that made the poller ignore
  // width 500.
  Poller->SetGraphVisible(false);
  EXPECT_EQ("freed", Log.back());
  EXPECT_EQ(nullptr, Poller->Graph());
  EXPECT_FALSE(Poller->GraphShownByUser());

  // Stopping closes it as well.
  Poller->SetGraphVisible(true);
  // Reopening has just logged its own calls; clearing them leaves what Stop does.
  Log.clear();
  Poller->Stop();
  EXPECT_EQ((std::vector<std::string>{"freed"}), Log);
}

}  // namespace
