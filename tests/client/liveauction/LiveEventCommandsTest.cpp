// The live-event commands' model against the stand-in: bid management edits sent in one update
// and reloaded, a refused update, pause and resume seen by another session's poll, and the proxy
// bid's bidders, lots, best amounts and the service's verdicts.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDateTime.h"
#include "client/liveauction/LiveEventCommands.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

class LiveEventCommands : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    // The world is created after the base class has set up and is released before the base class
    // tears down, so it exists only while the base fixture does.
    World = std::make_unique<permission_test::TSignedInWorld>();
  }
  void TearDown() override {
    World.reset();
    TDataObjectTest::TearDown();
  }
  // Each call builds a new object and fills it from the service, so a second call shows what was
  // really stored and not what an earlier object still holds. The tests use it as the view of
  // another session.
  static std::unique_ptr<TQVLiveEvent> Requested() {
    auto event = TQVLiveEvent::Create();
    event->GetLiveEventID().SetAsString("301");
    RequestDataObject(*GQuarnelServer, *event);
    return event;
  }
  // Finds a bid by bidder and amount, because a new bid's id is not known before the service has
  // numbered it. The amounts are compared exactly, which works for values such as 611 and 528.5
  // that a double holds without rounding. The result points into the mediator's own list.
  static TQVLiveEventBid* BidOf(TMediatorQVLiveEventBids& bids, const std::string& attendee, double amount) {
    for (int i = 0; i < bids.GetBids().Count(); ++i) {
      TQVLiveEventBid& bid = bids.GetBids().GetItem(i);
      if (bid.GetLiveEventAttendeeID().GetAsString() == attendee && bid.GetAmount().GetAsFloat() == amount) return &bid;
    }
    return nullptr;
  }
  std::unique_ptr<permission_test::TSignedInWorld> World;
};

TEST_F(LiveEventCommands, BidManagementSendsEveryKindOfEditInOneUpdateAndTheNextSessionSeesThem) {
  auto event = Requested();
  {
    TMediatorQVLiveEventBids bids(*GQuarnelServer, *event);
    ASSERT_EQ(bids.GetBids().Count(), 1) << "the service fills the management object";
    TQVLiveEventBid& saved = bids.GetBids().GetItem(0);
    const auto row = bids.RowOf(saved);
    EXPECT_EQ(row.Lot, "Lot 1: Coils");
    EXPECT_EQ(row.Company, "Bids Inc");
    EXPECT_EQ(row.Amount, "EUR 535.00");
    EXPECT_EQ(row.LotIndex, "1");

    // Each kind of change: a new bid, a saved bid's bidder, lot, time and amount, through the dialog's mediator.
    TQVLiveEventBid& added = bids.CreateBid();
    TMediatorQVLiveEventBidProperties newBid(*event, added);
    const auto bidders = newBid.FillBidders();
    ASSERT_EQ(bidders.size(), 2u);
    EXPECT_EQ(bidders[0].Caption, "Bids Inc");
    // The bidder comes before the lot because the lots on offer depend on the bidder: this one
    // gets only the coils.
    newBid.SetAttendee(bidders[1].Attendee);  // Paper Co, kept off the Sheets lot
    const auto lots = newBid.FillLots(bidders[1].Attendee);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots[0].Caption, "Lot 1: Coils");
    newBid.SetLot(lots[0].Lot);
    newBid.SetAmount(528.5);

    struct TEdit {
      const char* What;
      std::function<void(TMediatorQVLiveEventBidProperties&)> Apply;
    };
    // The time is 0.4 of a day, which is 9.6 hours or 09:36 UTC. It is handed over as local time
    // and read back below as UTC, so an error in either conversion would shift it. The bidder and
    // lot edits together put attendee 42 on the sheets, a lot FillLots does not offer that bidder;
    // the setters and the save accept it.
    const TEdit edits[] = {
        {"bidder", [&](auto& m) { m.SetAttendee(event->GetAttendees().FindByID("42")); }},
        {"lot", [&](auto& m) { m.SetLot(event->GetLots().FindByID("22")); }},
        {"time", [&](auto& m) { m.SetBidDateTime(UTCToLocalDateTime(EncodeDate(2026, 10, 1) + 0.4)); }},
        {"amount", [&](auto& m) { m.SetAmount(611); }},
    };
    // The dialog edits a copy; only an applied copy changes the list's bid.
    auto copy = bids.CopyBid(saved);
    TMediatorQVLiveEventBidProperties editor(*event, *copy);
    for (const TEdit& edit : edits) edit.Apply(editor);
    EXPECT_DOUBLE_EQ(saved.GetAmount().GetAsFloat(), 535) << "not applied yet";
    bids.ApplyBid(*copy, saved);
    EXPECT_EQ(bids.RowOf(saved).Lot, "Lot 2: Sheets");
    bids.Save();
  }
  // A second session: a new login reads the stored history.
  auto reloaded = Requested();
  TMediatorQVLiveEventBids again(*GQuarnelServer, *reloaded);
  ASSERT_EQ(again.GetBids().Count(), 2);
  TQVLiveEventBid* edited = BidOf(again, "42", 611);
  ASSERT_NE(edited, nullptr);
  // The edited bid keeps its own id, so the change was stored on the existing bid and not as a
  // deletion plus a new one.
  EXPECT_EQ(edited->GetLiveEventBidID().GetAsString(), "51");
  EXPECT_EQ(edited->GetLiveEventBidValueID().GetAsString(), "12");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", edited->GetBidDateTime().GetAsUTCDateTime()), "2026-10-01 09:36");
  TQVLiveEventBid* added = BidOf(again, "42", 528.5);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->IsNew()) << "the service numbered the new bid";
  EXPECT_EQ(added->GetLiveEventBidValueID().GetAsString(), "11");
  EXPECT_EQ(reloaded->GetBids().Count(), 2) << "the live event carries the corrected history";
}

TEST_F(LiveEventCommands, DeletingANewBidDropsItAndASavedBidGoesAsFlagged) {
  auto event = Requested();
  TMediatorQVLiveEventBids bids(*GQuarnelServer, *event);
  TQVLiveEventBid& fresh = bids.CreateBid();
  ASSERT_TRUE(fresh.IsNew());
  bids.DeleteBid(fresh);
  EXPECT_EQ(bids.GetBids().Count(), 1);
  // A new bid has an amount of 0 and the saved one has 535, so finding no zero amount shows that
  // the bid left the XML as well as the list.
  EXPECT_EQ(bids.Management().GetXML().find("amount=\"0\""), std::string::npos) << "the new bid left the element";
  bids.DeleteBid(bids.GetBids().GetItem(0));
  ASSERT_EQ(bids.GetBids().Count(), 1) << "a saved bid stays, flagged";
  EXPECT_TRUE(bids.GetBids().GetItem(0).GetIsDeleted().GetAsBoolean());
  // Earlier requests are dropped so that the first update found below is the one this save sends.
  World->Service->ClearRequests();
  bids.Save();
  // The request carries its data packed inside its text: the outer XML is loaded, its text
  // unpacked, and the result loaded as XML again.
  const TXMLNode sent = LoadXML(UnpackText(LoadXML(World->RequestsOf("updatedataobject").at(0)).Text()));
  EnsureQnSelection(sent);
  // Only the flagged bid travels. The new bid that was deleted before saving leaves no trace in
  // the request, since the service never knew it.
  ASSERT_EQ(sent.SelectNodes("qn:liveeventbid").Length(), 1);
  EXPECT_EQ(sent.SelectSingleNode("qn:liveeventbid").GetAttribute("isdeleted"), "1");

  auto reloaded = Requested();
  TMediatorQVLiveEventBids again(*GQuarnelServer, *reloaded);
  EXPECT_EQ(again.GetBids().Count(), 0);
}

TEST_F(LiveEventCommands, ARefusedFinishRaisesAndKeepsTheEditsForAnotherTry) {
  auto event = Requested();
  TMediatorQVLiveEventBids bids(*GQuarnelServer, *event);
  TQVLiveEventBid& bid = bids.CreateBid();  // no bidder, no lot
  bid.GetAmount().SetAsFloat(12);
  // A valid edit beside the invalid bid. The service has to refuse the update as a whole: the
  // stored amount stays 535 although 499 alone would be acceptable.
  bids.GetBids().GetItem(0).GetAmount().SetAsFloat(499);
  EXPECT_THROW(bids.Save(), EQuarnelError);
  EXPECT_EQ(bids.GetBids().Count(), 2) << "the edits stay";
  EXPECT_DOUBLE_EQ(bids.GetBids().GetItem(0).GetAmount().GetAsFloat(), 499);
  auto stored = Requested();
  EXPECT_DOUBLE_EQ(stored->GetBids().GetItem(0).GetAmount().GetAsFloat(), 535) << "nothing was stored";

  // Works on the same bid object as before the refusal, so a failed save must neither replace nor
  // reload the list. Once the bidder and the lot are filled in, the same edits go through.
  TMediatorQVLiveEventBidProperties fix(*event, bid);
  fix.SetAttendee(event->GetAttendees().FindByID("41"));
  fix.SetLot(event->GetLots().FindByID("21"));
  bids.Save();
  EXPECT_EQ(Requested()->GetBids().Count(), 2);
}

TEST_F(LiveEventCommands, PauseAndResumeReachAnotherSessionsPoll) {
  // The poller delivers its results through this loop, so its state is read only after the loop
  // has run what is pending.
  TManualLoop loop;
  TQuarnelLiveEvent poller(loop);
  int changes = 0;
  poller.OnEventChanged = [&](const TXMLNode&) { ++changes; };
  // The poller knows the event by its internal id 620, while the pause command names it 301; both
  // lead to the same event.
  poller.Start(*GQuarnelServer,
               LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"620\" eventtype=\"0\"><qn:attendees>"
                       "<qn:attendee eventattendeeid=\"500\" userid=\"42\"/></qn:attendees></qn:event>"));
  ASSERT_TRUE(loop.WaitAndRunPending(10000));
  EXPECT_FALSE(poller.Paused());

  // Pausing twice sends the same request twice; the request carries the event's id alone.
  SendLiveEventPause(*GQuarnelServer, "301", true);
  SendLiveEventPause(*GQuarnelServer, "301", true);
  const auto sent = World->RequestsOf("updatedataobject");
  ASSERT_EQ(sent.size(), 2u);
  const TXMLNode request = LoadXML(UnpackText(LoadXML(sent[0]).Text()));
  EXPECT_EQ(request.NodeName(), "qn:pauseliveevent");
  int attributes = 0;
  // Namespace declarations and the "modified" mark are left out of the count, so that exactly one
  // attribute remains, the event's id.
  for (const TXMLNode& attribute : request.Attributes())
    if (attribute.NodeName().rfind("xmlns", 0) != 0 && attribute.NodeName() != "modified") ++attributes;
  EXPECT_EQ(attributes, 1) << request.Xml();
  EXPECT_EQ(request.GetAttribute("liveeventid"), "301");
  poller.Poll(true);
  ASSERT_TRUE(loop.WaitAndRunPending(10000));
  EXPECT_TRUE(poller.Paused());
  EXPECT_TRUE(Requested()->GetPauseDateTime().HasValue());

  SendLiveEventPause(*GQuarnelServer, "301", false);
  poller.Poll(true);
  ASSERT_TRUE(loop.WaitAndRunPending(10000));
  EXPECT_FALSE(poller.Paused());
  // One change for the start, one for the pause and one for the resume. The second, identical
  // pause request adds none.
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(SendLiveEventPause(*GQuarnelServer, "999", true), EQuarnelError);
}

TEST_F(LiveEventCommands, ProxyBidListsQualifiedBiddersTheirOpenLotsAndTheBestAmount) {
  auto event = Requested();
  // The mediator takes over the event, so the local pointer is empty from here on and the event is
  // reached through proxy.LiveEvent().
  TMediatorQVDutchProxyBidProperties proxy(std::move(event));
  ASSERT_EQ(proxy.BidderCount(), 2);
  EXPECT_FALSE(proxy.CanSave());
  TQVLiveEventAttendee& paper = proxy.Bidder(1);
  proxy.SelectBidder(paper);
  ASSERT_EQ(proxy.LotCount(), 1) << "Paper Co is kept off the sheets";
  EXPECT_EQ(proxy.LotName(0), "Lot 1: Coils");
  EXPECT_FALSE(proxy.CanSave());
  // A bidder alone is not enough to save; the lot completes the choice. No amount has been set at
  // this point, so CanSave does not depend on one.
  proxy.SelectLot(0);
  EXPECT_TRUE(proxy.CanSave());

  TQVLiveEventAttendee& bea = proxy.Bidder(0);
  // Choosing another bidder builds the lot list anew: Bea may bid on both lots, so index 1 now
  // exists and stands for the sheets.
  proxy.SelectBidder(bea);
  ASSERT_EQ(proxy.LotCount(), 2);
  // Bids 535, 520 and 541 on the coils: reverse value -> lowest; forward -> highest; none on the sheets.
  for (double amount : {520.0, 541.0}) {
    auto bid = TQVLiveEventBid::CreateNewChildAt(proxy.LiveEvent(), "qn:liveeventbids");
    bid->GetLiveEventAttendeeID().SetAsString("41");
    bid->GetLiveEventBidValueID().SetAsString("11");
    bid->GetAmount().SetAsFloat(amount);
    proxy.LiveEvent().GetBids().Add(std::move(bid));
  }
  // The sample's values are reverse (no direction given).
  EXPECT_DOUBLE_EQ(proxy.GetBestBidAmount(&bea, 0), 520);
  // Zero stands for "no best amount", both for a lot without bids and, on the next line, for no
  // bidder.
  EXPECT_DOUBLE_EQ(proxy.GetBestBidAmount(&bea, 1), 0);
  EXPECT_DOUBLE_EQ(proxy.GetBestBidAmount(nullptr, 0), 0);
  // Direction 1 makes the value a forward one. The next call gives 541 in place of 520 without a
  // new selection, so the best amount is worked out from the current bids and direction at each
  // call.
  proxy.LiveEvent().GetBidValues().FindByID("11")->GetBidDirectionID().SetAsInteger(1);
  EXPECT_DOUBLE_EQ(proxy.GetBestBidAmount(&bea, 0), 541);
}

TEST_F(LiveEventCommands, TheServiceTakesAProxyBidOnAnOpenLotAndRefusesOneOutsideThem) {
  // The stand-in's clock in the sample ladder's first interval (560 from 09:00 as written), so that a bid at
  // its price is taken at once.
  const TDateTime sampleNow = World->Service->SampleTime(EncodeDateTime(2026, 10, 1, 9, 1, 0, 0));
  World->Service->SetClock([sampleNow] { return sampleNow; });
  // Puts the clock back when the test ends, also when an exception leaves it early.
  struct TClockBack {
    TLocalService& Service;
    ~TClockBack() { Service.SetClock({}); }
  } clockBack{*World->Service};
  TMediatorQVDutchProxyBidProperties proxy(Requested());
  struct TCase {
    int Bidder;
    const char* BidValue;
    double Amount;
    bool Accepted;
  } cases[] = {
      {0, "12", 560, true},   // Bea on the sheets
      {1, "12", 560, false},  // Paper Co is excluded from the sheets
      {1, "11", 560, true},
  };
  for (const TCase& c : cases) {
    proxy.SelectBidder(proxy.Bidder(c.Bidder));
    // The bid value is written straight into the submission and not chosen through SelectLot,
    // because the sheets are not offered to Paper Co. This way the excluded pair reaches the
    // service and its refusal can be checked.
    proxy.Submission().GetLiveEventBidValueID().SetAsString(c.BidValue);
    proxy.SetBidAmount(c.Amount);
    std::string message;
    bool accepted = false;
    proxy.SaveBid(*GQuarnelServer, message, accepted);
    EXPECT_EQ(accepted, c.Accepted) << message;
    EXPECT_FALSE(message.empty());
    // Renewed for the next bid: the same bidder, value and amount, no verdict.
    EXPECT_EQ(proxy.Submission().GetLiveEventBidValueID().GetAsString(), c.BidValue);
    EXPECT_FALSE(proxy.Submission().GetAccepted().HasValue());
  }
  // The sample's own bid plus the two accepted ones; the refused bid was not stored.
  EXPECT_EQ(Requested()->GetBids().Count(), 3);
}

}  // namespace
