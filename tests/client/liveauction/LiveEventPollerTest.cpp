// The live-event poller on a manual loop against the stand-in: polling windows, the 60-second
// rule, revisions and pulses, the interval, stalled threads, failures, a user no longer invited,
// the owner stopping it from a callback, and shutdown with a request in flight.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/liveauction/UnitQVLiveEvent.h"
#include "client/liveauction/UnitQuarnelLiveEvent.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

constexpr double Second = 1.0 / 86400.0;
const TDateTime Noon = EncodeDate(2026, 10, 1) + 0.5;

class LiveEventPoller : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    World = std::make_unique<permission_test::TSignedInWorld>();
    Clocks.Local = [this] { return LocalNow; };
    Clocks.UTC = [this] { return UTCNow; };
    Poller = std::make_unique<TQuarnelLiveEvent>(Loop, Clocks);
    Poller->OnResponse = [this](const TXMLNode& reply) { Responses.push_back(reply ? reply.NodeName() : "none"); };
    Poller->OnEventChanged = [this](const TXMLNode&) { ++Changes; };
    Poller->OnError = [this](const std::string& message) { Errors.push_back(message); };
  }
  void TearDown() override {
    Poller.reset();
    World.reset();
    TDataObjectTest::TearDown();
  }
  // The sample Dutch project (the one its live event 301 belongs to) as the poller would be
  // handed it, with attributes put in.
  TXMLNode Event(const std::string& attributes, const std::string& inner = {}) {
    return LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"620\" eventtype=\"0\"" + attributes +
                   "><qn:attendees><qn:attendee eventattendeeid=\"500\" userid=\"42\"/></qn:attendees>" + inner +
                   "</qn:event>");
  }
  // Waits for one reply and hands it to the poller.
  bool Reply() { return Loop.WaitAndRunPending(10000); }
  std::vector<std::string> EventRequests() { return World->RequestsOf("eventrequest"); }

  std::unique_ptr<permission_test::TSignedInWorld> World;
  TManualLoop Loop;
  TDateTime LocalNow = Noon;
  TDateTime UTCNow = Noon;
  TLiveEventClocks Clocks;
  std::unique_ptr<TQuarnelLiveEvent> Poller;
  std::vector<std::string> Responses;
  std::vector<std::string> Errors;
  int Changes = 0;
};

TEST_F(LiveEventPoller, PollingWindowFollowsTypeMarginsAndPause) {
  struct TCase {
    const char* Attributes;
    double ClockSeconds;  // from noon
    bool Open;
  } cases[] = {
      {" starttime=\"2026-10-01T12:00:00\"", -5, true},
      {" starttime=\"2026-10-01T12:00:00\"", -6, false},
      {" starttime=\"2026-10-01T12:00:00\"", 5, true},
      {" starttime=\"2026-10-01T12:00:00\"", 6, false},
      {" starttime=\"2026-10-01T12:00:00\" pausedatetime=\"2026-10-01T11:00:00\"", 600, true},
      {" starttime=\"2026-10-01T12:00:00\" eventtype=\"1\"", 0, false},
      {" starttime=\"2026-10-01T12:00:00\" eventtype=\"3\"", 0, false},
  };
  for (const TCase& c : cases) {
    const std::string attributes = c.Attributes;
    UTCNow = Noon + c.ClockSeconds * Second;
    TXMLNode event = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"" + attributes +
                             "><qn:attendees><qn:attendee eventattendeeid=\"500\" userid=\"42\"/></qn:attendees>"
                             "<qn:lotgroups><qn:lotgroup pendingtime=\"2026-10-01T11:59:00\"/>"
                             "<qn:lotgroup pendingtime=\"2026-10-01T12:00:00\"/></qn:lotgroups></qn:event>");
    if (event.GetAttribute("eventtype").empty()) event.SetAttribute("eventtype", "0");
    Poller->Start(*GQuarnelServer, event);
    EXPECT_EQ(Poller->IsPollingWindowOpen(), c.Open) << c.Attributes << " at " << c.ClockSeconds;
    Poller->Stop();
  }
}

TEST_F(LiveEventPoller, FirstPollAsksForEverythingAndPulsesFollow) {
  Poller->Start(*GQuarnelServer, Event(" starttime=\"2026-10-01T11:00:00\" refresheventseconds=\"5\""));
  EXPECT_EQ(Poller->GetRefreshInterval(), 5000);
  ASSERT_TRUE(Reply());
  ASSERT_EQ(EventRequests().size(), 1u);
  const TXMLNode first = LoadXML(EventRequests()[0]);
  EXPECT_EQ(first.GetAttribute("revision"), "-1");
  EXPECT_EQ(first.GetAttribute("type"), "qn:event");
  EXPECT_EQ(first.GetAttribute("eventattendeeid"), "500");
  EXPECT_EQ(first.GetAttribute("getpulse"), "false");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Poller->Revision(), 0);
  // The event comes back without refresheventseconds: one second.
  EXPECT_EQ(Poller->GetRefreshInterval(), 1000);

  // Outside the window (the sample started long ago): the next tick within a minute is skipped.
  Loop.Advance(1000);
  EXPECT_EQ(EventRequests().size(), 1u);
  EXPECT_EQ(Responses.back(), "none");
  LocalNow += 61 * Second;
  Loop.Advance(1000);
  ASSERT_TRUE(Reply());
  ASSERT_EQ(EventRequests().size(), 2u);
  EXPECT_EQ(LoadXML(EventRequests()[1]).GetAttribute("revision"), "0");
  EXPECT_EQ(Changes, 1) << "a pulse keeps the event";
  EXPECT_EQ(Responses.back(), "sv");

  // A stored bid raises the project's revision: the next poll brings the whole project. The
  // stand-in's clock stands in the sample ladder's first interval (560 from 09:00).
  const TDateTime sampleNow = World->Service->SampleTime(EncodeDateTime(2026, 10, 1, 9, 1, 0, 0));
  World->Service->SetClock([sampleNow] { return sampleNow; });
  auto submission = TQVLiveEventBidSubmission::Create();
  submission->GetLiveEventID().SetAsString("301");
  submission->GetLiveEventAttendeeID().SetAsString("41");
  submission->GetLiveEventBidValueID().SetAsString("11");
  submission->GetBidAmount().SetAsFloat(560);
  ASSERT_TRUE(UpdateDataObject(*GQuarnelServer, *submission));
  ASSERT_TRUE(submission->GetAccepted().GetAsBoolean()) << submission->GetMessageText().GetAsString();
  Poller->Poll(true);
  ASSERT_TRUE(Reply());
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Poller->Revision(), 1);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(LiveEventPoller, HistoricalEventsAreNeverPolled) {
  Poller->SetHistorical(true);
  Poller->Start(*GQuarnelServer, Event(""));
  Loop.Advance(3000);
  EXPECT_TRUE(EventRequests().empty());
  EXPECT_EQ(Responses, (std::vector<std::string>{"none", "none", "none", "none"}));
}

TEST_F(LiveEventPoller, FailuresAreCountedAndResetByAGoodReply) {
  int failureCalls = 0;
  for (int i = 0; i < 2; ++i) World->Service->PushFault(TLocalServiceFault::lsfStatus500);
  Poller->Start(*GQuarnelServer, Event(" pausedatetime=\"2026-10-01T11:00:00\""));
  ASSERT_TRUE(Reply());
  EXPECT_EQ(Poller->FailureCount(), 1);
  Loop.Advance(1000);
  ASSERT_TRUE(Reply());
  EXPECT_EQ(Poller->FailureCount(), 2);
  Loop.Advance(1000);
  ASSERT_TRUE(Reply());
  EXPECT_EQ(Poller->FailureCount(), 0);
  EXPECT_TRUE(Poller->IsRunning());

  // Three in a row: with OnFailures it is told each time, without it the poller stops.
  Poller->OnFailures = [&](TQuarnelLiveEvent&) { ++failureCalls; };
  for (int i = 0; i < 4; ++i) World->Service->PushFault(TLocalServiceFault::lsfStatus500);
  // The stored sample has no pause: outside its window only forced polls go out at once.
  for (int i = 0; i < 4; ++i) {
    Poller->Poll(true);
    ASSERT_TRUE(Reply());
  }
  EXPECT_EQ(failureCalls, 2);
  Poller->OnFailures = nullptr;
  World->Service->PushFault(TLocalServiceFault::lsfStatus500);
  Poller->Poll(true);
  ASSERT_TRUE(Reply());
  EXPECT_FALSE(Poller->IsRunning());
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "The request could not complete.  Please try again.");
}

TEST_F(LiveEventPoller, TwoStalledThreadsCallOnStalled) {
  int stalled = 0;
  Poller->OnStalled = [&](TQuarnelLiveEvent&) { ++stalled; };
  World->Service->PushFault(TLocalServiceFault::lsfDelay, 1500);
  World->Service->PushFault(TLocalServiceFault::lsfDelay, 1500);
  Poller->Start(*GQuarnelServer, Event(" pausedatetime=\"2026-10-01T11:00:00\""));
  // Still requesting and within ten intervals: the tick waits.
  Loop.Advance(1000);
  LocalNow += 11 * Second;
  Loop.Advance(1000);  // the first counts as stalled: a second thread starts
  LocalNow += 11 * Second;
  Loop.Advance(1000);  // both stalled
  EXPECT_EQ(stalled, 1);
  // The first reply empties both slots; the other thread's late reply is ignored.
  ASSERT_TRUE(Reply());
  Loop.WaitAndRunPending(3000);
  EXPECT_EQ(Changes, 1);
  EXPECT_TRUE(Poller->IsRunning());
}

TEST_F(LiveEventPoller, AUserNoLongerInvitedCannotPoll) {
  const TXMLNode event = LoadXML(
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\" eventtype=\"0\"><qn:attendees>"
      "<qn:attendee eventattendeeid=\"501\" userid=\"43\"/></qn:attendees></qn:event>");
  EXPECT_THROW(Poller->Start(*GQuarnelServer, event), EQuarnelError);
  EXPECT_FALSE(Poller->IsRunning());
  EXPECT_THROW(Poller->Start(*GQuarnelServer, LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"x\"/>")),
               EQuarnelError);
}

TEST_F(LiveEventPoller, TheOwnerMayStopItFromTheResponse) {
  int stopped = 0;
  Poller->OnStopped = [&](TQuarnelLiveEvent&) { ++stopped; };
  Poller->OnResponse = [&](const TXMLNode&) { Poller->Stop(); };
  Poller->Start(*GQuarnelServer, Event(""));
  ASSERT_TRUE(Reply());
  EXPECT_FALSE(Poller->IsRunning());
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(Changes, 0) << "a stopped poller loads nothing";
}

TEST_F(LiveEventPoller, FreedWithARequestInFlight) {
  World->Service->PushFault(TLocalServiceFault::lsfDelay, 400);
  Poller->Start(*GQuarnelServer, Event(""));
  Poller.reset();
  // The thread was joined; what it queued hands nothing back.
  Loop.WaitAndRunPending(1000);
  EXPECT_TRUE(Responses.empty());
}

}  // namespace
