// The live-event road as the sample buyer walks it in the composed program over the stand-in's
// sample live auction: selecting its Live Event node starts the poller, the stand-in's scripted
// bidder's bid re-renders the page and the bid graph, a bid typed into the page is confirmed and
// appears in the next poll, a bid the service refuses shows its message, leaving the node stops
// the poller, and a second session finds the page's bid in the project.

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
  static size_t StoredLot632Bids() {
    const TXMLNode lot = LoadXML(*Service->Store().ObjectXml({"qn:lot", "632"}));
    return static_cast<size_t>(lot.SelectNodes("*[local-name() = 'bidhistory']/*").Count());
  }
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

  TInstantMessengers& Messengers() {
    auto* view = dynamic_cast<TLiveEventWindowsView*>(Window->LiveEventView());
    if (!view) throw std::runtime_error("the live-event view is not the module's");
    return view->Messengers();
  }
  // The stored pages, in the order sent.
  static std::vector<TXMLNode> StoredPages() {
    std::vector<TXMLNode> pages;
    for (const TStoreKey& key : Service->Store().Objects("qn:page"))
      pages.push_back(LoadXML(*Service->Store().ObjectXml(key)));
    return pages;
  }
  // A page of the bidder Nora North (attendee 81) from her own session.
  static void PageFromNora(const std::string& attributes) {
    GlobalSession().ParseReply(GlobalSession().SendRequest(
        "<qn:page xmlns:qn=\"quarnel-node-2.2\" fromid=\"S-NORA\" fromattendee=\"81\" internaleventid=\"630\" " +
        attributes + "/>"));
  }

};

TEST_F(LiveEventViewRoad, PolledBidsRenderThePageAndGraphAndAPageBidIsTheNextPolls) {
  TNavigationNode& live = OpenLiveEvent();
  ASSERT_TRUE(WaitFor([] { return QuarnelLiveEvent()->IsRunning(); }, Patience)) << "selecting the node starts the poller";
  // The scripted bidder undercuts the fixture's 945 on the first poll: the node and the page follow.
  ASSERT_TRUE(WaitFor([&] { return PageText("lotlastbid_631") == "940"; }, Patience))
      << "page shows: " << PageText("lotlastbid_631");
  EXPECT_EQ(PageText("lotbidcount_631"), "4");
  EnsureQnSelection(live.Element());
  EXPECT_EQ(live.Element().SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '631']/qn:bidhistory/qn:bid").Count(), 4)
      << "the reply is merged into the tree node";

  // The bid graph of the lot (the page showing its image is the road's, tests/roads).
  TFormQuarnelGraph* graph = GraphForm();
  ASSERT_NE(graph, nullptr) << "the sponsor sees the bid graph";
  ASSERT_NE(graph->Graph(), nullptr);
  // Later than the fixture's last bid (08:59 as written, moved to the stand-in's clock).
  const std::string fixtureLast =
      FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", Service->SampleTime(EncodeDateTime(2026, 10, 1, 8, 59, 0, 0)));
  ASSERT_TRUE(WaitFor([&] { return graph->Graph()->LastBidTime() > fixtureLast; }, Patience));
  graph->resize(1400, 900);
  graph->ActionMoreSettingsExecute();
  QCoreApplication::processEvents();
  graph->grab().save(QString::fromStdString(TestOutputPath("road-liveevent-graph.png")));
  graph->ActionBarGraphExecute();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  graph->grab().save(QString::fromStdString(TestOutputPath("road-liveevent-bargraph.png")));
  graph->ActionLineGraphExecute();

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

TEST_F(LiveEventViewRoad, APageGoesOutAtOnceAndTheAnswersOfAnotherSessionComeInItsPolls) {
  TNavigationNode& live = OpenLiveEvent();
  ASSERT_TRUE(WaitFor([] { return QuarnelLiveEvent()->IsRunning(); }, Patience));
  const size_t before = StoredPages().size();
  // The buyer manages the event's messages: every bidder may be paged.
  Window->UpdateCommandStates();
  TAction& send = Command("ActionSendInstantMessage");
  send.OnExecute(&send);
  ASSERT_EQ(Messengers().Windows().size(), 1u);
  TFormInstantMessenger* window = Messengers().Windows().front();
  ASSERT_TRUE(window->isVisible()) << "not modal";
  ASSERT_EQ(window->ComboBoxTo->count(), 2);
  EXPECT_EQ(window->ComboBoxTo->itemText(0).toStdString(), "Harbor Box Co. (Hal Harbor)");
  EXPECT_TRUE(window->ComboBoxTo->isEnabled());
  window->ComboBoxTo->setCurrentIndex(1);
  window->ComboBoxTo->OnChange(window->ComboBoxTo);
  window->MemoYourMessage->setPlainText("Can you hold 940 until Friday?");
  window->ActionList->UpdateActions();
  ASSERT_TRUE(window->ActionSend->Enabled());
  window->ActionSend->Execute();
  EXPECT_TRUE(window->MemoYourMessage->toPlainText().isEmpty());
  std::vector<TXMLNode> pages = StoredPages();
  ASSERT_EQ(pages.size(), before + 1) << "sent at once";
  const TXMLNode sent = pages.back();
  EXPECT_EQ(sent.GetAttribute("toattendee"), "81");
  EXPECT_EQ(sent.GetAttribute("fromattendee"), "80");
  EXPECT_EQ(sent.GetAttribute("fromid"), GSessionId);
  const std::string thread = sent.GetAttribute("threadid");
  EXPECT_FALSE(window->ComboBoxTo->isEnabled()) << "the recipient is fixed once the thread began";
  EXPECT_EQ(window->Caption(), "Northwind Packaging (Nora North) -- Send Instant Message");

  // Nora answers in the thread from her session: the next poll brings it to this window.
  PageFromNora("threadid=\"" + thread + "\" toid=\"" + GSessionId + "\" messagetext=\"Yes, until Friday.\"");
  ASSERT_TRUE(WaitFor([&] { return window->Messenger().Lines().size() == 2; }, Patience));
  EXPECT_EQ(Messengers().Windows().size(), 1u) << "the thread's window took it";
  EXPECT_NE(window->ThreadText().find("Northwind Packaging ("), std::string::npos);
  EXPECT_NE(window->ThreadText().find("): Yes, until Friday."), std::string::npos);
  window->resize(1400, 900);
  window->grab().save(QString::fromStdString(TestOutputPath("road-instant-messenger.png")));
  window->resize(500, 300);
  window->grab().save(QString::fromStdString(TestOutputPath("road-instant-messenger-small.png")));
  // The reply goes to her session.
  window->SendMessage("Thanks");
  EXPECT_EQ(StoredPages().back().GetAttribute("toid"), "S-NORA");
  EXPECT_EQ(StoredPages().back().GetAttribute("threadid"), thread);

  // Leaving the event sends the notice to every window of it.
  Window->FrameQuarnelTreeView->SelectNode(live.Parent());
  EXPECT_EQ(StoredPages().back().GetAttribute("messagetext"), "(left event)");
  EXPECT_FALSE(window->MemoYourMessage->isEnabled());
  Close();

  // A second session: a page of a new thread opens a window of its own.
  TNavigationNode& second = OpenLiveEvent();
  ASSERT_TRUE(WaitFor([] { return QuarnelLiveEvent()->IsRunning(); }, Patience));
  EXPECT_TRUE(Messengers().Windows().empty());
  PageFromNora("toattendee=\"80\" messagetext=\"One more question.\"");
  ASSERT_TRUE(WaitFor([&] { return Messengers().Windows().size() == 1; }, Patience)) << "the poll opens a window";
  TFormInstantMessenger* opened = Messengers().Windows().front();
  EXPECT_TRUE(opened->isVisible());
  EXPECT_EQ(opened->Caption().find("Northwind Packaging (Nora North) -- Send Instant Message"),
            opened->Caption().size() - std::string("Northwind Packaging (Nora North) -- Send Instant Message").size());
  EXPECT_FALSE(opened->Messenger().StartedHere());
  EXPECT_NE(opened->ThreadText().find("One more question."), std::string::npos);
  opened->SendMessage("Go ahead.");
  EXPECT_EQ(StoredPages().back().GetAttribute("toid"), "S-NORA");
  // Leaving and entering the event again: the window tells the other side, once each way.
  const size_t sentBefore = StoredPages().size();
  Window->FrameQuarnelTreeView->SelectNode(second.Parent());
  EXPECT_FALSE(opened->MemoYourMessage->isEnabled());
  Window->FrameQuarnelTreeView->SelectNode(&second);
  ASSERT_TRUE(WaitFor([&] { return StoredPages().size() == sentBefore + 2; }, Patience));
  EXPECT_EQ(StoredPages()[sentBefore].GetAttribute("messagetext"), "(left event)");
  EXPECT_EQ(StoredPages()[sentBefore + 1].GetAttribute("messagetext"), "(entered event)");
  EXPECT_TRUE(opened->MemoYourMessage->isEnabled());
  EXPECT_NE(opened->ThreadText().find("): (entered event)"), std::string::npos);
  opened->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Messengers().Windows().empty()) << "a closed window leaves the list";
}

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

TEST_F(LiveEventViewRoad, AProxyBidOnTheItemLotIsEnteredItemByItemInTheItemBidDialog) {
  OpenWindow();
  TNavigationNode* current = Window->FrameQuarnelTreeView->Root()->Child(0)->Child(0);
  TNavigationNode* project = nullptr;
  for (int i = 0; i < current->Count(); ++i)
    if (current->Child(i)->Element().GetAttribute("internaleventid") == "630") project = current->Child(i);
  ASSERT_NE(project, nullptr);
  PickProject(*project);
  const size_t bids = StoredLot632Bids();
  TAction& proxy = Command("ActionSubmitProxyBid");
  proxy.OnExecute(&proxy);
  TFormBidProperties* form = nullptr;
  for (TForm* each : TForm::Forms())
    if (each->Name() == "FormBidProperties" && each->isVisible()) form = dynamic_cast<TFormBidProperties*>(each);
  ASSERT_NE(form, nullptr) << "the bid-properties window, not modal";
  form->ComboBoxBidder->SetItemIndex(form->ComboBoxBidder->findText("Northwind Packaging"));
  form->ComboBoxBidderChange();
  const int lot = form->ComboBoxLot->findText("Lot 2: Edge protectors");
  ASSERT_GE(lot, 0);
  form->ComboBoxLot->SetItemIndex(lot);
  form->ComboBoxLotChange();
  ASSERT_TRUE(form->ButtonItemBids->isVisibleTo(form));
  form->ActionList->UpdateActions();
  EXPECT_FALSE(form->ActionSubmitBid->Enabled()) << "an ItemBid lot waits for its item prices";

  Prompt.ExpectModal("TFormItemBidProperties", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormItemBidProperties&>(modal);
    [&] {
      IWebBrowser& page = *dialog.FrameItemBidProperties->WebBrowser;
      TItemBidPanel& panel = dialog.FrameItemBidProperties->Panel();
      dialog.resize(1400, 900);
      dialog.show();
      ASSERT_TRUE(WaitFor([&] { return page.HasForm("ActionForm"); }, Patience));
      page.ExecScript("document.getElementById('EditItemBid_6321').value='44';"
                      "document.getElementById('EditItemBid_6322').value='61.5';"
                      "document.getElementById('EditItemBid_6323').value='3.5';qnItemBidAction('ActionItemBidChange');");
      ASSERT_TRUE(WaitFor([&] { return panel.HasTotal(); }, Patience));
      dialog.ActionList->UpdateActions();
      EXPECT_TRUE(dialog.ActionFinish->Enabled());
      // The page is painted a while after it changed: the screenshot waits for its text.
      QImage shot;
      WaitFor([&] {
        shot = dialog.grab().toImage();
        int dark = 0;
        for (int x = 0; x < shot.width(); x += 2)
          for (int y = 60; y < 200 && y < shot.height(); y += 2) dark += qGray(shot.pixel(x, y)) < 100;
        return dark > 50;
      }, Patience);
      shot.save(QString::fromStdString(TestOutputPath("road-item-bid-properties.png")));
    }();
    return mrOk;
  });
  form->ActionItemBidsExecute();
  ASSERT_TRUE(Prompt.Done());
  form->ActionList->UpdateActions();
  ASSERT_TRUE(form->ActionSubmitBid->Enabled());
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  Prompt.ExpectModal("TFormBidConfirmation", [](IModalForm&) { return mrOk; });
  form->ActionSubmitBidExecute();
  EXPECT_TRUE(Prompt.Done());
  ASSERT_EQ(StoredLot632Bids(), bids + 1);
  form->close();
  Close();

  // A second session finds Nora's bid with its item prices.
  TNavigationNode& again = OpenLiveEvent();
  EnsureQnSelection(again.Element());
  const TXMLNode bid = SelectNode(again.Element(),
                                  "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '632']/qn:bidhistory/qn:bid[last()]");
  ASSERT_TRUE(bid);
  EXPECT_EQ(bid.GetAttribute("eventattendeeid"), "81");
  EXPECT_EQ(bid.GetAttribute("bidamount"), "749.75") << "176 + 153.75 + 420";
  EXPECT_EQ(GetAttribute(SelectNode(bid, "qn:itembid[@internalitemid = '6322']"), "bidamount"), "61.5");
}

}  // namespace
