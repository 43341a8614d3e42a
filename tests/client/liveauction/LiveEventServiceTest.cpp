// The live-event document against the stand-in service: loaded, edited, saved and reloaded,
// and bids placed for an attendee, accepted and refused.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/liveauction/UnitQVLiveEvent.h"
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

TEST_F(LiveEventService, SavedChangesComeBackWithFlaggedRecordsGoneAndNewOnesNumbered) {
  permission_test::TSignedInWorld world;
  auto event = Requested("301");
  ASSERT_EQ(event->GetLots().Count(), 2);
  EXPECT_EQ(event->GetLiveEventTypeID().GetAsInteger(), LiveEventTypeDutch);
  EXPECT_EQ(event->GetAttendees().Count(), 2);
  EXPECT_EQ(dynamic_cast<TQVDutchLiveEventLotHelper&>(event->GetLots().GetItem(0).GetHelper()).GetMaxPrice().GetAsFloat(),
            560);

  event->GetName().SetAsString("Steel tender, round 2");
  // The first lot goes; a new lot takes its place in the only window.
  event->DeleteLot(event->GetLots().FindByID("21"));
  TQVLiveEventLot& lot = event->AddLot();
  lot.GetDisplayName().SetAsString("Bars");
  lot.GetFormula().SetAsString("%BidValue3%");
  TQVLiveEventBidWindow& window = *event->GetBidWindows().FindByID("31");
  window.RemoveLot(event->GetLots().FindByID("21"));
  window.AddLot(&lot);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *event));

  auto reloaded = Requested("301");
  EXPECT_EQ(reloaded->GetName().GetAsString(), "Steel tender, round 2");
  TQVLiveEventLotList& lots = reloaded->GetLots();
  ASSERT_EQ(lots.Count(), 2);
  EXPECT_EQ(lots.FindByID("21"), nullptr) << "a flagged lot is deleted by the service";
  TQVLiveEventLot* added = nullptr;
  for (int i = 0; i < lots.Count(); ++i)
    if (lots.GetItem(i).GetDisplayName().GetAsString() == "Bars") added = &lots.GetItem(i);
  ASSERT_NE(added, nullptr);
  EXPECT_FALSE(added->IsNew()) << "the service numbered the new lot";
  EXPECT_EQ(added->GetLotIndex().GetAsInteger(), 2);
  EXPECT_EQ(lots.FindByID("22")->GetLotIndex().GetAsInteger(), 1);
  EXPECT_FALSE(reloaded->IsModified());
  TQVLiveEventBidWindow& storedWindow = *reloaded->GetBidWindows().FindByID("31");
  EXPECT_TRUE(storedWindow.ContainsLot(added)) << "the window's link follows the new lot's number";
  EXPECT_TRUE(storedWindow.ContainsLot(lots.FindByID("22")));
  EXPECT_EQ(storedWindow.GetLotLinks().Count(), 2);
}

TEST_F(LiveEventService, BidSubmissionsAreAcceptedForStoredAttendeesAndValuesOnly) {
  permission_test::TSignedInWorld world;
  // The stand-in's clock in the sample ladder's first interval (560 from 09:00 as written).
  const TDateTime sampleNow = world.Service->SampleTime(EncodeDateTime(2026, 10, 1, 9, 1, 0, 0));
  world.Service->SetClock([sampleNow] { return sampleNow; });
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
    submission->Parser().SetAttribute("bidamount", c.Amount);
    ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *submission)) << c.Attendee << c.BidValue;
    EXPECT_EQ(submission->GetAccepted().GetAsBoolean(), c.Accepted) << c.Attendee << c.BidValue << c.Amount;
    EXPECT_FALSE(submission->GetMessageText().GetAsString().empty());
  }
  auto event = Requested("301");
  ASSERT_EQ(event->GetBids().Count(), 2) << "the accepted bid is in the next answer";
  TQVLiveEventBid& bid = event->GetBids().GetItem(1);
  EXPECT_EQ(bid.GetLiveEventAttendeeID().GetAsString(), "41");
  EXPECT_DOUBLE_EQ(bid.GetAmount().GetAsFloat(), 560);
  EXPECT_FALSE(bid.IsNew());
  EXPECT_EQ(event->GetBidValueOfBid(&bid), event->GetBidValues().FindByID("11"));
}

}  // namespace
