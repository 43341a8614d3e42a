// The live-event document against the stand-in service: loaded, edited, saved and reloaded,
// and bids placed for an attendee, accepted and refused.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "client/projects/UnitQVItem.h"
#include "tests/client/core/DataObjectReadCheck.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using LiveEventService = projects_test::TDataObjectTest;

std::unique_ptr<TQVLiveEvent> Requested(const std::string& id) {
  auto event = TQVLiveEvent::Create();
  event->GetLiveEventID().SetAsString(id);
  EXPECT_TRUE(RequestDataObject(*GQuarnelServer, *event));
  return event;
}

using data_object_read::TReadObjects;

// Gives the XML element behind a data object. The cast is to a reference, so an object with
// another kind of parser throws std::bad_cast here instead of yielding an empty node.
TXMLNode ElementOf(TQVDataObject& object) { return dynamic_cast<const TQVDataParserMSXML&>(object.Parser()).GetNode(); }

// The items of a list the owner reads, held in the owner's child element of that name (none: the
// owner's element holds them itself).
template <class TList, class TRead>
void ReadEach(TQVDataObject& owner, const char* container, TList& list, TReadObjects& read, TRead each) {
  // The container names carry the qn: prefix, so the owner's element is prepared for such paths
  // before SelectSingleNode uses one.
  EnsureQnSelection(ElementOf(owner));
  // A null container skips the lookup, and a container the answer lacks adds nothing; in both
  // cases the list is still walked.
  if (container)
    if (const TXMLNode held = ElementOf(owner).SelectSingleNode(container)) read.AddContainer(held);
  for (int i = 0; i < list.Count(); ++i) each(list.GetItem(i));
}

// Every getter of the live event's objects, over the answer's whole tree.
void ReadWhole(TQVLiveEvent& event, TReadObjects& read) {
  read.Add(event);
  // The values are thrown away; the calls are made for the reading itself. A getter left out of
  // these lists is a field this function does not exercise.
  event.GetLiveEventID(), event.GetSubdomainID(), event.GetInternalEventID(), event.GetName();
  event.GetLiveEventTypeID(), event.GetBidDirectionID(), event.GetStartTime(), event.GetInstantMessengerEnabled();
  event.GetPauseDateTime(), event.GetLiveEventBidValueUnitID(), event.GetPendingSeconds(), event.GetIsDeleted();
  // The helper depends on the kind of event. The pointer cast gives null for a kind other than
  // Dutch and the block is skipped; the lots and bid windows below do the same.
  if (auto* dutch = dynamic_cast<TQVDutchLiveEventHelper*>(&event.GetHelper())) {
    read.Add(*dutch);
    dutch->GetAutomaticBidStartTime(), dutch->GetStartBidWindowIndex(), dutch->GetStartInterval();
    dutch->GetPreBufferSeconds();
  }
  ReadEach(event, "qn:liveeventbidvalues", event.GetBidValues(), read, [&](TQVLiveEventBidValue& v) {
    read.Add(v);
    v.GetLiveEventID(), v.GetIsDeleted(), v.GetLiveEventBidValueID(), v.GetBidValueIndex(), v.GetDisplayName();
    v.GetFieldName(), v.GetQuantity(), v.GetLiveEventUnitID(), v.GetQuantityPerBidValue();
    v.GetLiveEventBidValueUnitID(), v.GetBidDirectionID(), v.GetOriginalValue(), v.GetMinValue(), v.GetMaxValue();
    v.GetDefaultValue(), v.GetSignificantDigits(), v.GetBiddersCanView(), v.GetBiddersCanModify();
    v.GetInternalItemID(), v.GetAlwaysUseNewestBid();
    // The item is a data object of its own inside the bid value, so it is added separately from
    // its owner.
    TQVItem& item = v.GetItem();
    read.Add(item);
    item.GetInternalItemID(), item.GetBOItemGroupItemID(), item.GetDescription(), item.GetDestination();
    item.GetName(), item.GetOriginalPrice(), item.GetPartNumber(), item.GetPricedPerUnits();
    item.GetQuantity(), item.GetVolume(), item.GetWeight();
  });
  ReadEach(event, "qn:liveeventlots", event.GetLots(), read, [&](TQVLiveEventLot& l) {
    read.Add(l);
    l.GetLiveEventID(), l.GetIsDeleted(), l.GetLiveEventLotID(), l.GetLotIndex(), l.GetLiveEventLotTypeID();
    l.GetDisplayName(), l.GetFieldName(), l.GetFormula(), l.GetLiveEventBidValueUnitID();
    l.GetTransparentBidValueID(), l.GetBidDirectionID(), l.GetSignificantDigits(), l.GetInternalLotID();
    if (auto* dutch = dynamic_cast<TQVDutchLiveEventLotHelper*>(&l.GetHelper())) {
      read.Add(*dutch);
      dutch->GetMinPrice(), dutch->GetMaxPrice(), dutch->GetPriceInterval(), dutch->GetPriceGap();
    }
  });
  ReadEach(event, "qn:liveeventbidwindows", event.GetBidWindows(), read, [&](TQVLiveEventBidWindow& w) {
    read.Add(w);
    w.GetLiveEventID(), w.GetIsDeleted(), w.GetLiveEventBidWindowID(), w.GetLiveEventBidWindowTypeID();
    w.GetBidWindowIndex(), w.GetPendingSeconds(), w.GetInternalLotGroupID(), w.GetSecondsPaused();
    if (auto* dutch = dynamic_cast<TQVDutchLiveEventBidWindowHelper*>(&w.GetHelper())) {
      read.Add(*dutch);
      dutch->GetTimeIntervalSeconds(), dutch->GetPreBufferSeconds(), dutch->GetCloseTypeID();
    }
    // The links lie inside the window's element, so the window is the owner here and not the
    // event.
    ReadEach(w, "qn:liveeventbidwindowlots", w.GetLotLinks(), read, [&](TQVLiveEventBidWindowLot& link) {
      read.Add(link);
      link.GetLiveEventBidWindowID(), link.GetLiveEventLotID(), link.GetIsDeleted();
    });
    ReadEach(w, "qn:liveeventbidwindowbidvalues", w.GetBidValueLinks(), read, [&](TQVLiveEventBidWindowBidValue& link) {
      read.Add(link);
      link.GetLiveEventBidWindowID(), link.GetLiveEventBidValueID(), link.GetIsDeleted();
    });
  });
  ReadEach(event, "qn:liveeventattendees", event.GetAttendees(), read, [&](TQVLiveEventAttendee& a) {
    read.Add(a);
    a.GetLiveEventID(), a.GetIsDeleted(), a.GetLiveEventAttendeeID(), a.GetUserID(), a.GetBidderID();
    a.GetIsEnabled(), a.GetCompanyName(), a.GetFirstName(), a.GetLastName();
  });
  ReadEach(event, "qn:liveeventbidvalueunits", event.GetBidValueUnits(), read, [&](TQVLiveEventBidValueUnit& u) {
    read.Add(u);
    u.GetLiveEventID(), u.GetIsDeleted(), u.GetLiveEventBidValueUnitID(), u.GetPrefix(), u.GetSuffix();
    u.GetCurrencyID();
  });
  ReadEach(event, "qn:liveeventunits", event.GetUnits(), read, [&](TQVLiveEventUnit& u) {
    read.Add(u);
    u.GetLiveEventID(), u.GetIsDeleted(), u.GetLiveEventUnitID(), u.GetPrefix(), u.GetSuffix();
  });
  ReadEach(event, "qn:liveeventbids", event.GetBids(), read, [&](TQVLiveEventBid& b) {
    read.Add(b);
    b.GetLiveEventBidID(), b.GetLiveEventAttendeeID(), b.GetLiveEventBidValueID(), b.GetAmount();
    b.GetLiveEventUnitID(), b.GetLiveEventBidValueUnitID(), b.GetBidDateTime(), b.GetIsDeleted();
  });
  ReadEach(event, "qn:liveeventlotexclusions", event.GetLotExclusions(), read, [&](TQVLiveEventLotExclusion& e) {
    read.Add(e);
    e.GetLiveEventLotID(), e.GetLiveEventAttendeeID(), e.GetExclusionState();
  });
  ReadEach(event, "qn:liveeventlotoverrides", event.GetLotOverrides(), read, [&](TQVLiveEventLotOverride& o) {
    read.Add(o);
    o.GetLiveEventLotID(), o.GetLiveEventAttendeeID(), o.GetFormula(), o.GetBidValueUnitID();
  });
  // Instant messages sit one level deeper: the event gives an object that has its own list. That
  // object is added itself and its element holds the messages directly, hence the null container.
  // The event's other messages below have the same shape.
  TQVLiveEventInstantMessages& instant = event.GetInstantMessages();
  read.Add(instant);
  ReadEach(instant, nullptr, instant.GetList(), read, [&](TQVLiveEventInstantMessage& m) {
    read.Add(m);
    m.GetLiveEventInstantMessageID(), m.GetFromUserID(), m.GetToUserID(), m.GetMessageTime(), m.GetMessageText();
    m.GetInstantMessageRevision();
  });
  TQVLiveEventMessages& messages = event.GetMessages();
  read.Add(messages);
  ReadEach(messages, nullptr, messages.GetList(), read, [&](TQVLiveEventMessage& m) {
    read.Add(m);
    m.GetMessageID(), m.GetEventAttendeeID(), m.GetMessageDateTime(), m.GetMessageText();
  });
}

// The sample live event as the program's data objects read it: nothing the stand-in sends is
// dropped. An attendee's rights are read from its element (HasPermission, permission 1205 makes
// a bidder), as a user element's are.
TEST_F(LiveEventService, TheSampleLiveEventReadsWholeThroughItsDataObjects) {
  permission_test::TSignedInWorld world;
  auto event = Requested("301");
  // The comparison starts from the event's root element, so the ReadWhole call that follows has to
  // cover everything beneath it.
  TReadObjects read(ElementOf(*event));
  ReadWhole(*event, read);
  const std::vector<std::string> dropped = read.Dropped();
  EXPECT_EQ(std::set<std::string>(dropped.begin(), dropped.end()),
            std::set<std::string>{
                "qn:liveevent2/qn:liveeventattendees/qn:liveeventattendee/qn:permissions: no data object reads this element"});
}

TEST_F(LiveEventService, SavedChangesComeBackWithFlaggedRecordsGoneAndNewOnesNumbered) {
  permission_test::TSignedInWorld world;
  auto event = Requested("301");
  // An assertion that ends the test, because GetItem(0) below needs a lot to exist.
  ASSERT_EQ(event->GetLots().Count(), 2);
  EXPECT_EQ(event->GetLiveEventTypeID().GetAsInteger(), LiveEventTypeDutch);
  EXPECT_EQ(event->GetAttendees().Count(), 2);
  EXPECT_EQ(dynamic_cast<TQVDutchLiveEventLotHelper&>(event->GetLots().GetItem(0).GetHelper()).GetMaxPrice().GetAsFloat(),
            560);

  event->GetName().SetAsString("Steel tender, round 2");
  // The first lot goes; a new lot takes its place in the only window.
  event->DeleteLot(event->GetLots().FindByID("21"));
  // The new lot has no number from the service yet. It is linked to the window below by its
  // address, and the save has to turn that into a link by number.
  TQVLiveEventLot& lot = event->AddLot();
  lot.GetDisplayName().SetAsString("Bars");
  lot.GetFormula().SetAsString("%BidValue3%");
  TQVLiveEventBidWindow& window = *event->GetBidWindows().FindByID("31");
  // DeleteLot flags the lot and leaves it in the list, so FindByID still finds 21 here. Its link
  // to the window is taken out separately.
  window.RemoveLot(event->GetLots().FindByID("21"));
  window.AddLot(&lot);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *event));

  // A second object is filled from the service, so none of the edits made above can satisfy the
  // checks by themselves.
  auto reloaded = Requested("301");
  EXPECT_EQ(reloaded->GetName().GetAsString(), "Steel tender, round 2");
  TQVLiveEventLotList& lots = reloaded->GetLots();
  ASSERT_EQ(lots.Count(), 2);
  EXPECT_EQ(lots.FindByID("21"), nullptr) << "a flagged lot is deleted by the service";
  TQVLiveEventLot* added = nullptr;
  // The number the service gave the new lot is not known here, so the lot is found by its display
  // name.
  for (int i = 0; i < lots.Count(); ++i)
    if (lots.GetItem(i).GetDisplayName().GetAsString() == "Bars") added = &lots.GetItem(i);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->IsNew()) << "the service numbered the new lot";
  // The indexes close up after the deletion: with 21 gone, lot 22 has index 1 and the new lot
  // index 2.
  EXPECT_EQ(added->GetLotIndex().GetAsInteger(), 2);
  EXPECT_EQ(lots.FindByID("22")->GetLotIndex().GetAsInteger(), 1);
  // Filling an object from an answer must not count as an edit.
  EXPECT_FALSE(reloaded->IsModified());
  TQVLiveEventBidWindow& storedWindow = *reloaded->GetBidWindows().FindByID("31");
  EXPECT_TRUE(storedWindow.ContainsLot(added)) << "the window's link follows the new lot's number";
  EXPECT_TRUE(storedWindow.ContainsLot(lots.FindByID("22")));
  // Two links, for 22 and the new lot; a third would mean that the link to 21 had survived.
  EXPECT_EQ(storedWindow.GetLotLinks().Count(), 2);
}

TEST_F(LiveEventService, BidSubmissionsAreAcceptedForStoredAttendeesAndValuesOnly) {
  permission_test::TSignedInWorld world;
  // The stand-in's clock in the sample ladder's first interval (560 from 09:00 as written).
  const TDateTime sampleNow = world.Service->SampleTime(EncodeDateTime(2026, 10, 1, 9, 1, 0, 0));
  // The time is captured by value, so the service's clock stands still at 09:01 of the sample for
  // all the bids.
  world.Service->SetClock([sampleNow] { return sampleNow; });
  // One valid bid, then one thing wrong at a time: an attendee the event does not have (99), a bid
  // value it does not have (98), and an amount that is no number. Amounts are text so that the
  // last case can be written.
  struct TCase {
    const char* Attendee;
    const char* BidValue;
    const char* Amount;
    bool Accepted;
  } cases[] = {
      {"41", "11", "560", true},
      {"99", "11", "530", false},
      {"41", "98", "530", false},
      {"41", "11", "much", false},
  };
  for (const TCase& c : cases) {
    auto submission = TQVLiveEventBidSubmission::Create();
    submission->GetLiveEventID().SetAsString("301");
    submission->GetLiveEventAttendeeID().SetAsString(c.Attendee);
    submission->GetLiveEventBidValueID().SetAsString(c.BidValue);
    // The amount is written straight to the attribute, since "much" could not pass through a float
    // setter.
    submission->Parser().SetAttribute("bidamount", c.Amount);
    // A refused bid is still a completed request: the update returns true and the refusal is read
    // from the accepted flag.
    ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *submission)) << c.Attendee << c.BidValue;
    EXPECT_EQ(submission->GetAccepted().GetAsBoolean(), c.Accepted) << c.Attendee << c.BidValue << c.Amount;
    // The service sends a message with acceptances as well as refusals.
    EXPECT_FALSE(submission->GetMessageText().GetAsString().empty());
  }
  auto event = Requested("301");
  // One bid was in the sample already and one of the four was accepted, which makes two; the three
  // refused ones left nothing behind.
  ASSERT_EQ(event->GetBids().Count(), 2) << "the accepted bid is in the next answer";
  TQVLiveEventBid& bid = event->GetBids().GetItem(1);
  EXPECT_EQ(bid.GetLiveEventAttendeeID().GetAsString(), "41");
  EXPECT_DOUBLE_EQ(bid.GetAmount().GetAsFloat(), 560);
  EXPECT_FALSE(bid.IsNew());
  // The comparison is between addresses: the bid must lead to the very bid value object in this
  // event's list, not to an equal copy.
  EXPECT_EQ(event->GetBidValueOfBid(&bid), event->GetBidValues().FindByID("11"));
}

}  // namespace
