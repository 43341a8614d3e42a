// Placing a bid against the stand-in: a confirmed bid is stored and shows in the project fetched
// again, a cancelled one is not sent, and an error answer reaches the caller.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitBidSubmission.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace permission_test;

// Runs SubmitLotBid against the test service with a scripted dialog in place of the user. A bid
// passes through Confirm, then the request, then ShowBid with the answer, and the texts recorded
// in the dialog show how far it got. The tests fetch the project again or look at the recorded
// requests to see what really reached the service. Refusals come back as exceptions, which ErrorOf
// turns into text.
class TScriptedConfirmation : public IBidConfirmationDialog {
public:
  // Confirms by default; a test that cancels has to set it to false before submitting.
  bool Answer = true;
  std::string Confirmed, Shown;
  // Stores the bid as text at the moment of asking, so changes made to the node afterwards do not
  // alter what the test sees.
  bool Confirm(const TXMLNode& bid, const TXMLNode&) override {
    Confirmed = bid.Xml();
    return Answer;
  }
  void ShowBid(const TXMLNode& answer, const TXMLNode&) override { Shown = answer.Xml(); }
};

class BidSubmission : public ::testing::Test {
protected:
  TQuarnelServer& Session() { return *GQuarnelServer; }
  // Fetches from the service on each call and keeps nothing, so a second call shows what was
  // stored in between. EnsureQnSelection prepares the document for the paths with the qn prefix.
  TXMLNode Project() {
    const TXMLNode event = Session().ParseReply(
        Session().SendRequest("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"610\"/>"));
    EnsureQnSelection(event);
    return event;
  }
  TSignedInWorld World;
  TScriptedConfirmation Dialog;
};

TEST_F(BidSubmission, AConfirmedBidIsStoredAndShown) {
  const TXMLNode event = Project();
  const std::string attendee = AttendeeIdOfUser(event, "501");
  ASSERT_EQ(attendee, "71");
  const TXMLNode answer = SubmitLotBid(Session(), event, "611", attendee, 185.5L, Dialog);
  ASSERT_TRUE(answer);
  // The dialog gets a formatted text for the user, with currency sign and two decimals, made from
  // the plain number 185.5.
  EXPECT_NE(Dialog.Confirmed.find("bidstring=\"$185.50\""), std::string::npos) << Dialog.Confirmed;
  EXPECT_EQ(Dialog.Shown, answer.Xml());
  const std::string bidId = answer.GetAttribute("bidid");
  EXPECT_FALSE(bidId.empty());
  EXPECT_EQ(answer.GetAttribute("bidamount"), "185.50");
  EXPECT_FALSE(answer.GetAttribute("biddatetime").empty());

  // The project fetched earlier is a client copy, so only a new fetch can prove that the bid was
  // stored.
  const TXMLNode again = Project();
  const TXMLNode stored = SelectNode(again, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = '611']/qn:bidhistory/"
                                            "qn:bid[@bidid = '" + bidId + "']");
  ASSERT_TRUE(stored) << "the new bid is in the lot's history";
  EXPECT_EQ(stored.GetAttribute("eventattendeeid"), "71");
  // The bid is kept in two places, the lot's history and the bidder's metadata, and both must
  // carry the same bidid.
  EXPECT_EQ(GetAttribute(SelectNode(again, "qn:attendees/qn:attendee[@eventattendeeid = '71']/qn:metadata/"
                                           "qn:bid[@internallotid = '611']"),
                         "bidid"),
            bidId)
      << "and the bidder's current bid";
}

TEST_F(BidSubmission, ACancelledBidIsNotSent) {
  const TXMLNode event = Project();
  // Drops the requests recorded so far, so the checks below see only what the submission itself
  // sends.
  World.Service->ClearRequests();
  Dialog.Answer = false;
  // Cancelling is no error: the call returns an empty node and raises nothing.
  EXPECT_FALSE(SubmitLotBid(Session(), event, "611", "71", 150, Dialog));
  EXPECT_TRUE(World.RequestsOf("bid").empty());
  EXPECT_TRUE(Dialog.Shown.empty());
  // A bad package bid never reaches the dialog.
  EXPECT_NE(projects_test::ErrorOf([&] { SubmitLotBid(Session(), event, "614", "72", 5, Dialog); }), "");
  EXPECT_TRUE(World.RequestsOf("bid").empty());
}

// The dialog confirms in these cases, so the bid gets past the user and is then refused. The error
// must come out of SubmitLotBid, and ShowBid must not run.
TEST_F(BidSubmission, AnErrorAnswerReachesTheCaller) {
  const TXMLNode event = Project();
  struct TCase {
    const char* Lot;
    const char* Attendee;
    const char* Message;
  } cases[] = {
      {"615", "71", "You are excluded from bidding on the lot 615."},
      {"611", "99", "The bidder 99 is not an attendee of this project."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Lot);
    // The dialog is shared by the passes, so a text left from one case would spoil the check of
    // the next.
    Dialog.Shown.clear();
    const std::string error =
        projects_test::ErrorOf([&] { SubmitLotBid(Session(), event, c.Lot, c.Attendee, 5, Dialog); });
    EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    EXPECT_TRUE(Dialog.Shown.empty());
  }
  // A lot the project does not hold (removed from the client's copy only) is refused too.
  const TXMLNode request = LoadXML("<qn:bid " + std::string(QnNamespaceDeclaration) +
                                   " internaleventid=\"610\" internallotid=\"101\" eventattendeeid=\"71\" "
                                   "bidamount=\"5\" percent=\"false\"/>");
  // Sends a handmade request directly, without SubmitLotBid, so the refusal is the service's own.
  // ParseReply turns the error answer into an exception.
  EXPECT_NE(projects_test::ErrorOf([&] { Session().ParseReply(Session().SendRequest(request.Xml())); })
                .find("is not part of this project"),
            std::string::npos);
}

}  // namespace
