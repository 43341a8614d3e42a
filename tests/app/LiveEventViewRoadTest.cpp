// The live-event road as the sample buyer walks it in the composed program over the stand-in's
// sample live auction: selecting its Live Event node starts the poller, the stand-in's scripted
// bidder's bid re-renders the page and the bid graph, a bid typed into the page is confirmed and
// appears in the next poll, a bid the service refuses shows its message, leaving the node stops
// the poller, and a second session finds the page's bid in the project.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QCoreApplication>
#include <QImage>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestFolders.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

using app_test::WaitFor;

constexpr int Patience = 20000;

class LiveEventViewRoad : public road_test::TRoad {
protected:
  static void SetUpTestSuite() { Service = StartTestService(false); }
  static void TearDownTestSuite() { Service.reset(); }
  void SetUp() override {
    TRoad::SetUp();
    const std::string connection = road_test::SaveDemoConnection(Service->Host(), "Local");
    TXMLNode answer = LoadXML(ReadAnswerFixture("navigation-connection.xml"));
    for (const TXMLNode& attribute : LoadConnectionXml(connection).Attributes())
      if (!answer.HasAttribute(attribute.NodeName())) answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    Service->SetAnswer("connection", answer.Xml());
  }
  void TearDown() override {
    Close();
    TRoad::TearDown();
  }

  // A session with the sample live auction's Live Event node selected and its page shown.
  TNavigationNode& OpenLiveEvent() {
    OpenWindow();
    TNavigationNode* current = Window->FrameQuarnelTreeView->Root()->Child(0)->Child(0);
    TNavigationNode* project = nullptr;
    for (int i = 0; i < current->Count(); ++i)
      if (current->Child(i)->Element().GetAttribute("internaleventid") == "630") project = current->Child(i);
    if (!project) throw std::runtime_error("the live auction is not listed under Current Projects");
    PickProject(*project);
    TNavigationNode* live = nullptr;
    for (int i = 0; i < project->Count(); ++i)
      if (project->Child(i)->Kind() == nkLiveEvent) live = project->Child(i);
    if (!live) throw std::runtime_error("the project has no Live Event node");
    Window->FrameQuarnelTreeView->SelectNode(live);
    return *live;
  }
  std::string PageText(const std::string& id) {
    return Window->WebBrowser
        ->EvaluateScript("(function(){var e=document.getElementById('" + id + "');return e?e.textContent:'';})()")
        .value_or("");
  }
  void TypeBid(const std::string& lot, const std::string& amount) {
    Window->WebBrowser->EvaluateScript("var f=document.forms['bidform'];f.elements['internallotid'].value='" + lot +
                                       "';f.elements['bidamount'].value='" + amount + "';f.submit();'';");
  }
  static TXMLNode StoredLot() { return LoadXML(*Service->Store().ObjectXml({"qn:lot", "631"})); }
  static bool StoredBid(const std::string& attendee, const std::string& amount) {
    const TXMLNode lot = StoredLot();
    for (const TXMLNode& bid : lot.SelectNodes("*[local-name() = 'bidhistory']/*"))
      if (bid.GetAttribute("eventattendeeid") == attendee && bid.GetAttribute("bidamount") == amount) return true;
    return false;
  }
  static TFormQuarnelGraph* GraphForm() {
    auto* window = dynamic_cast<TLiveEventGraphWindow*>(QuarnelLiveEvent()->Graph());
    return window ? &window->Form() : nullptr;
  }

  static inline std::unique_ptr<TLocalService> Service;
};

TEST_F(LiveEventViewRoad, PolledBidsRenderThePageAndGraphAndAPageBidIsTheNextPolls) {
  TNavigationNode& live = OpenLiveEvent();
  ASSERT_TRUE(WaitFor([] { return QuarnelLiveEvent()->IsRunning(); }, Patience)) << "selecting the node starts the poller";
  // The scripted bidder undercuts the fixture's 945 on the first poll: the node and the page follow.
  ASSERT_TRUE(WaitFor([&] { return PageText("lotlastbid_631") == "940"; }, Patience))
      << "page shows: " << PageText("lotlastbid_631");
  EXPECT_EQ(PageText("lotbidcount_631"), "4");
  EnsureQnSelection(live.Element());
  EXPECT_EQ(live.Element().SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid").Count(), 4)
      << "the reply is merged into the tree node";

  // The bid graph of the lot, written as the image the page shows.
  TFormQuarnelGraph* graph = GraphForm();
  ASSERT_NE(graph, nullptr) << "the sponsor sees the bid graph";
  ASSERT_NE(graph->Graph(), nullptr);
  // Later than the fixture's last bid (08:59 as written, moved to the stand-in's clock).
  const std::string fixtureLast =
      FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", Service->SampleTime(EncodeDateTime(2026, 10, 1, 8, 59, 0, 0)));
  ASSERT_TRUE(WaitFor([&] { return graph->Graph()->LastBidTime() > fixtureLast; }, Patience));
  const std::string image = GApplicationDataFolder + "graphs/bidgraph.png";
  ASSERT_TRUE(FileExists(image));
  const QImage written(QString::fromStdString(image));
  EXPECT_FALSE(written.isNull()) << "the graph image is a readable PNG";
  EXPECT_GT(written.width(), 100);
  EXPECT_TRUE(WaitFor([&] {
    return Window->WebBrowser->EvaluateScript("document.getElementById('bidgraph').src").value_or("").find("bidgraph.png") !=
           std::string::npos;
  }, Patience)) << "the page's image is pointed at the graph";
  graph->resize(1400, 900);
  graph->ActionMoreSettingsExecute();
  QCoreApplication::processEvents();
  graph->grab().save(QString::fromStdString(TestOutputPath("road-liveevent-graph.png")));

  // A bid typed into the page: confirmed, sent, and the next poll brings it.
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  TypeBid("631", "900");
  ASSERT_TRUE(WaitFor([&] { return StoredBid("80", "900.00"); }, Patience)) << "the service stores the page's bid";
  ASSERT_TRUE(WaitFor([&] { return PageText("lotlastbid_631") == "900.00"; }, Patience))
      << "page shows: " << PageText("lotlastbid_631");
  Window->resize(1400, 900);
  Window->grab().save(QString::fromStdString(TestOutputPath("road-liveevent-view.png")));

  // A bid that does not undercut the lowest one: the service's refusal is shown, nothing stored.
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  Prompt.ExpectMessageDlg("The server \"" + Service->Host() +
                              "\" returned the following error:\r\n\r\nYour bid must be at least 5.00 below the lowest "
                              "bid of 900.00.\r\n\r\nPlease try again.",
                          mrOk);
  TypeBid("631", "899");
  EXPECT_TRUE(WaitFor([&] { return Prompt.Done(); }, Patience)) << Prompt.Pending();
  EXPECT_FALSE(StoredBid("80", "899.00"));

  // Leaving the node stops the poller.
  Window->FrameQuarnelTreeView->SelectNode(live.Parent());
  EXPECT_FALSE(QuarnelLiveEvent()->IsRunning());
  Close();

  // A second session: the page's bid is the project's.
  TNavigationNode& again = OpenLiveEvent();
  ASSERT_TRUE(WaitFor([] { return QuarnelLiveEvent()->IsRunning(); }, Patience));
  EnsureQnSelection(again.Element());
  EXPECT_TRUE(SelectNode(again.Element(),
                         "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@eventattendeeid = '80'][@bidamount = '900.00']"));
}

}  // namespace
