// The docked ItemBids panel of the sample live auction's item lot, in the composed program over the
// stand-in's sample data: typed prices totalled, a price that is no amount refused, a percentage
// off the last bid applied and the lot's bid sent item by item (the panel follows the graph's lot,
// which the page offers no way to change; the rest of the live auction's roads walk on the user's
// driver in tests/roads).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QCoreApplication>
#include <QPlainTextEdit>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "client/liveauction/ui/UnitFormInstantMessenger.h"
#include "client/liveauction/ui/UnitFormQuarnelGraph.h"
#include "client/liveauction/ui/UnitFormItemBidProperties.h"
#include "client/liveauction/ui/UnitFrameItemBidProperties.h"
#include "client/projects/ui/UnitFormBidProperties.h"
#include "client/liveauction/ui/UnitLiveEventWindows.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "tests/TestFolders.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

using app_test::WaitFor;

constexpr int Patience = 20000;

class LiveEventViewRoad : public road_test::TSuiteServiceRoad {
protected:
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
  static size_t StoredLot632Bids() {
    const TXMLNode lot = LoadXML(*Service->Store().ObjectXml({"qn:lot", "632"}));
    return static_cast<size_t>(lot.SelectNodes("*[local-name() = 'bidhistory']/*").Count());
  }
};

TEST_F(LiveEventViewRoad, TheItemBidsPanelTotalsTypedPricesAndSendsTheLotBidItemByItem) {
  OpenLiveEvent();
  ASSERT_TRUE(WaitFor([] { return QuarnelLiveEvent()->IsRunning(); }, Patience));
  // The graph, and with it the panel, shows the item lot.
  QuarnelLiveEvent()->SetGraphLot(632);
  Window->UpdateCommandStates();
  TAction& show = Command("ActionShowItemBidView");
  ASSERT_TRUE(show.Enabled()) << "a bidder in a running live event";
  auto* frame = dynamic_cast<TFrameItemBidProperties*>(Window->FrameItemBidView);
  ASSERT_NE(frame, nullptr) << "the panel's frame is the module's";
  show.Execute();
  ASSERT_FALSE(Window->PanelItemBidView->isHidden());
  TItemBidPanel& panel = frame->Panel();
  // Shown at the screenshots' size; the page follows a size it had when it last changed.
  const QSize ItemBidPanelSize = Window->PanelItemBidView->size();
  const auto resize = [&](QSize size) {
    Window->PanelItemBidView->resize(size);
    WaitFor([&] { return frame->width() >= size.width() - 40; }, Patience);
  };
  const auto screenshot = [&](const char* name) {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Window->PanelItemBidView->grab().save(QString::fromStdString(TestOutputPath(name)));
  };
  resize(QSize(1400, 900));
  EXPECT_EQ(panel.LotId(), 632);
  IWebBrowser& page = *frame->WebBrowser;
  const auto field = [&](const std::string& id) {
    return page.EvaluateScript("(function(){var e=document.getElementById('" + id + "');return e?(e.value!==undefined&&e.tagName=='INPUT'?e.value:e.textContent):'';})()")
        .value_or("");
  };
  ASSERT_TRUE(WaitFor([&] { return field("LastBid") == "$771.95"; }, Patience)) << field("LastBid");
  const auto type = [&](const std::string& a, const std::string& b, const std::string& c) {
    page.ExecScript("document.getElementById('EditItemBid_6321').value='" + a +
                    "';document.getElementById('EditItemBid_6322').value='" + b +
                    "';document.getElementById('EditItemBid_6323').value='" + c + "';");
  };

  // Typed prices: the page asks for the totals, which the parser sheet writes into it.
  type("44", "62", "3.555");
  page.ExecScript("qnItemBidAction('ActionItemBidChange');");
  ASSERT_TRUE(WaitFor([&] { return panel.HasTotal(); }, Patience));
  EXPECT_EQ(GetAttribute(panel.CurrentBid(), "bidamount"), "758.2") << "176 + 155 + 427.2 (3.555 rounded to 3.56)";
  ASSERT_TRUE(WaitFor([&] { return field("LotTotal") == "$758.20"; }, Patience)) << field("LotTotal");

  // A price that is no amount is refused with its item named, and nothing is sent.
  const size_t bids = StoredLot632Bids();
  type("44", "sixty", "3.555");
  Prompt.ExpectMessageDlg("The price \"sixty\" of the item \"Corner boards 80 mm\" is not a valid amount.  Please "
                          "enter a number of zero or more.",
                          mrOk);
  page.ExecScript("qnItemBidAction('ActionSubmitBid');");
  ASSERT_TRUE(WaitFor([&] { return Prompt.Done(); }, Patience)) << Prompt.Pending();
  EXPECT_EQ(StoredLot632Bids(), bids);

  // Ten percent off the last bid, rounded to the lot's two decimals, then sent after the confirmation.
  page.ExecScript("document.getElementById('EditPercentOffLot').value='10';qnItemBidAction('ActionApplyPercentOffLot');");
  ASSERT_TRUE(WaitFor([&] { return GetAttribute(panel.CurrentBid(), "bidamount") == "694.875"; }, Patience));
  ASSERT_TRUE(WaitFor([&] { return field("EditItemBid_6323") == "3.25"; }, Patience)) << field("EditItemBid_6323");
  screenshot("road-item-bids.png");
  resize(ItemBidPanelSize);
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  page.ExecScript("qnItemBidAction('ActionSubmitBid');");
  ASSERT_TRUE(WaitFor([&] { return StoredLot632Bids() == bids + 1; }, Patience));
  EXPECT_FALSE(panel.CurrentBid()) << "a sent bid leaves the panel empty";
  ASSERT_TRUE(WaitFor([&] { return field("EditItemBid_6323").empty(); }, Patience));
  screenshot("road-item-bids-floating.png");
  Close();

  // A second session finds the bid with its item prices in the project.
  TNavigationNode& again = OpenLiveEvent();
  EnsureQnSelection(again.Element());
  const TXMLNode bid = SelectNode(again.Element(),
                                  "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '632']/qn:bidhistory/qn:bid[last()]");
  ASSERT_TRUE(bid);
  EXPECT_EQ(bid.GetAttribute("eventattendeeid"), "80");
  EXPECT_EQ(GetAttribute(SelectNode(bid, "qn:itembid[@internalitemid = '6322']"), "bidamount"), "57.15");
  EXPECT_EQ(GetAttribute(SelectNode(bid, "qn:itembid[@internalitemid = '6323']"), "bidamount"), "3.25");
}

}  // namespace
