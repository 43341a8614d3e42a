// The Dorvik tool: the lot bids it adjusts (an item in several lots, older bids, names with
// quotes, a "," locale), its lists, and the round trip through the stand-in with a refusal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitDorvikBids.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using namespace permission_test;

// Sets a new price for one item in a bidder's existing lot bids and checks the request, then the
// stored result. TDorvikBids takes a project through SetEvent, finds the bids that hold the item,
// and BuildRequest recomputes their totals; PlaceDorvikBid also sends them and reports the
// outcome. The first test works on PipeProject alone, the second on the project of the test
// service. Both run under this "," locale as well, because amounts on the wire need a "." whatever
// the user's settings are.
TFormatSettings CommaDecimals() {
  TFormatSettings settings;
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  return settings;
}

// The item 12" pipe sits in lots 1 and 2 (twice in lot 2's list of names); bidder 71 has two
// bids on lot 1 and one on lot 2, bidder 72 one on lot 1; lot 3 has no such item.
const std::string PipeProject =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"900\"><qn:lotgroups><qn:lotgroup>"
    "<qn:lot internallotid=\"1\" lottypeid=\"2\" significantdigits=\"2\"><qn:items>"
    "<qn:item internalitemid=\"11\" name='12\" pipe' quantity=\"2\" pricedper=\"1\"/>"
    "<qn:item internalitemid=\"12\" name=\"Valve\" quantity=\"1\" pricedper=\"1\"/></qn:items><qn:bidhistory>"
    "<qn:bid bidid=\"a\" eventattendeeid=\"71\" internallotid=\"1\" bidamount=\"13\">"
    "<qn:itembid internalitemid=\"11\" bidamount=\"4\"/><qn:itembid internalitemid=\"12\" bidamount=\"5.5\"/></qn:bid>"
    "<qn:bid bidid=\"b\" eventattendeeid=\"71\" internallotid=\"1\" bidamount=\"11\">"
    "<qn:itembid internalitemid=\"11\" bidamount=\"3\"/><qn:itembid internalitemid=\"12\" bidamount=\"5\"/></qn:bid>"
    "<qn:bid bidid=\"c\" eventattendeeid=\"72\" internallotid=\"1\" bidamount=\"9\">"
    "<qn:itembid internalitemid=\"11\" bidamount=\"2\"/><qn:itembid internalitemid=\"12\" bidamount=\"5\"/></qn:bid>"
    "</qn:bidhistory></qn:lot>"
    "<qn:lot internallotid=\"2\" lottypeid=\"2\" significantdigits=\"2\"><qn:items>"
    "<qn:item internalitemid=\"21\" name='12\" pipe' quantity=\"1\" pricedper=\"1\"/>"
    "<qn:item internalitemid=\"22\" name=\"Valve\" quantity=\"1\" pricedper=\"1\"/></qn:items><qn:bidhistory>"
    "<qn:bid bidid=\"d\" eventattendeeid=\"71\" internallotid=\"2\" bidamount=\"7\">"
    "<qn:itembid internalitemid=\"21\" bidamount=\"6\"/><qn:itembid internalitemid=\"22\" bidamount=\"1\"/></qn:bid>"
    "<qn:bid bidid=\"e\" eventattendeeid=\"71\" internallotid=\"2\" bidamount=\"7\"/>"
    "</qn:bidhistory></qn:lot>"
    "<qn:lot internallotid=\"3\" lottypeid=\"2\"><qn:items><qn:item internalitemid=\"31\" name=\"Flange\"/></qn:items>"
    "<qn:bidhistory><qn:bid bidid=\"f\" eventattendeeid=\"71\" internallotid=\"3\"><qn:itembid internalitemid=\"31\" "
    "bidamount=\"1\"/></qn:bid></qn:bidhistory></qn:lot>"
    "</qn:lotgroup></qn:lotgroups></qn:event>";

// Supplies the permission answers and a project whose bidders fit them, so that the tool
// recognizes the attendees as bidders.
class DorvikBids : public ::testing::Test {
protected:
  // Role 11 is the only one defined here, so an attendee must hold it to have known rights.
  // StandInProject therefore moves the bidders to that role.
  void SetUp() override {
    World.Service->SetAnswer("permissionroles", RolesXml({{11, 1, 1, {{11, Bits({4})}}}}));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  // Fetches the project anew and adapts only this client copy. The service keeps its own data, so
  // a later call shows what was really stored.
  TXMLNode StandInProject() {
    const TXMLNode event = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:event " + std::string(QnNamespaceDeclaration) + " internaleventid=\"610\"/>"));
    EnsureQnSelection(event);
    // The sample's bidders (role 7) take this world's bidder role; the buyer keeps his own.
    for (const TXMLNode& attendee : event.SelectNodes("qn:attendees/qn:attendee[qn:permissions/@permissionroleid = '7']")) {
      // The old permissions go first, so the attendee ends up with a single element and the role
      // is not ambiguous.
      attendee.RemoveChild(attendee.SelectSingleNode("qn:permissions"));
      attendee.SetAttribute("isenabled", "1");
      // The new permissions are issued for the attendee's own userid; a userid that is not a
      // number would become 0.
      AppendNodeCopy(LoadXML(PermissionsXml(55, 1, 11, StrToIntDef(attendee.GetAttribute("userid"), 0))), attendee);
    }
    return event;
  }
  TSignedInWorld World;
};

// Bidder 71 has four bids in lots 1 and 2, of which three hold item prices. All three must be
// adjusted, including the older one on lot 1, and the bid of bidder 72 must stay out of the
// request.
TEST_F(DorvikBids, AnItemInSeveralLotsAdjustsEveryItemLevelBidOfTheBidder) {
  TDorvikBids tool;
  tool.SetEvent(QnElement(PipeProject));
  EXPECT_EQ(tool.ItemNames(), (std::vector<std::string>{"12\" pipe", "Flange", "Valve"})) << "sorted, once each";
  // Bidder 71 has prices 4, 3 and 6 for this item in bids a, b and d, and the first one found is
  // taken. A bidder without such a bid, or an empty id, gives 0 rather than an error.
  EXPECT_DOUBLE_EQ(static_cast<double>(tool.CurrentPrice("71", "12\" pipe")), 4) << "the first in document order";
  EXPECT_DOUBLE_EQ(static_cast<double>(tool.CurrentPrice("72", "12\" pipe")), 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(tool.CurrentPrice("73", "12\" pipe")), 0);
  EXPECT_DOUBLE_EQ(static_cast<double>(tool.CurrentPrice("", "Valve")), 0);

  // The same expectations hold in both passes, so a total written as "30,5" would fail in the
  // second.
  for (const bool comma : {false, true}) {
    // The settings apply to one pass of the loop, which keeps the "," locale away from the code
    // after it.
    const TFormatSettingsScope scope(comma ? CommaDecimals() : TFormatSettings());
    const TXMLNode request = LoadXML(tool.BuildRequest("71", "12\" pipe", 12.5L));
    EnsureQnSelection(request);
    EXPECT_EQ(request.GetAttribute("internaleventid"), "900");
    const TXMLNodeList bids = request.SelectNodes("qn:bid");
    // Bid c belongs to bidder 72, e has no item bids, and f is on a lot without the item, which
    // leaves a, b and d.
    ASSERT_EQ(bids.Length(), 3) << "older bids included, bids without item bids left out";
    // The totals are quantity times price summed over the lot: a is 2 * 12.5 + 5.5 = 30.5, b is 2
    // * 12.5 + 5 = 30, and d is 1 * 12.5 + 1 = 13.5. The quantity of 2 in lot 1 shows that the
    // price is not simply added.
    const struct {
      const char* BidId;
      const char* Total;
      const char* Other;
    } expected[] = {{"a", "30.5", "5.5"}, {"b", "30", "5"}, {"d", "13.5", "1"}};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(expected[i].BidId);
      EXPECT_EQ(bids[i].GetAttribute("bidid"), expected[i].BidId);
      EXPECT_EQ(bids[i].GetAttribute("bidamount"), expected[i].Total) << "the lot total in wire format";
      EXPECT_EQ(bids[i].GetAttribute("internaleventid"), "900");
      const TXMLNodeList itemBids = bids[i].SelectNodes("qn:itembid");
      ASSERT_EQ(itemBids.Length(), 2);
      EXPECT_EQ(itemBids[0].GetAttribute("bidamount"), "12.5");
      EXPECT_EQ(itemBids[1].GetAttribute("bidamount"), expected[i].Other) << "the other item keeps its price";
    }
  }
  // Bidder 72 has a bid, but not on the lot with this item. The tool raises an error instead of
  // building a request without bids.
  EXPECT_EQ(projects_test::ErrorOf([&] { tool.BuildRequest("72", "Flange", 1); }),
            "The user has not placed any bids on any lot with this item in it.  DorvikBids can only adjust existing "
            "lot bids.");
}

TEST_F(DorvikBids, TheStandInStoresTheAdjustedBidsOrRefusesThem) {
  TDorvikBids tool;
  tool.SetEvent(StandInProject());
  EXPECT_EQ(tool.BidderNames().front(), "Northwind Packaging");
  {
    // Covers building, sending and reading the answer with "," as the decimal sign. The block ends
    // before the project is fetched again.
    const TFormatSettingsScope scope(CommaDecimals());
    const TDorvikAnswer answer = tool.PlaceDorvikBid(*GQuarnelServer, "71", "Small box", 12.5L);
    EXPECT_TRUE(answer.Success) << answer.Text;
    EXPECT_EQ(answer.Text, "1 lot bids were adjusted.");
  }
  const TXMLNode again = StandInProject();
  const TXMLNode stored = SelectNode(again, "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = 'b2']");
  // Both the lot total and the item price below must arrive with a "." although they were sent
  // under the "," locale.
  EXPECT_EQ(stored.GetAttribute("bidamount"), "122.5");
  EXPECT_EQ(GetAttribute(SelectNode(stored, "qn:itembid[@internalitemid = '6121']"), "bidamount"), "12.5");

  // A bid the service does not hold is refused with its reason, and nothing changes.
  SelectNode(again, "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = 'b2']").SetAttribute("bidid", "zz");
  // The tool is given the changed copy, in which the bid has an id unknown to the service, so the
  // request is well formed but cannot be carried out.
  tool.SetEvent(again);
  const TDorvikAnswer refused = tool.PlaceDorvikBid(*GQuarnelServer, "71", "Small box", 3);
  // A refusal by the service is returned in the answer with its text, whereas having no bid to
  // adjust raises an exception in BuildRequest.
  EXPECT_FALSE(refused.Success);
  EXPECT_EQ(refused.Text, "The bid zz is not stored.");
  // Looks for the bid under its real id in a new fetch; 122.5 is the total from the first
  // adjustment, so the refused price of 3 left no trace.
  EXPECT_EQ(GetAttribute(SelectNode(StandInProject(), "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = 'b2']"),
                         "bidamount"),
            "122.5");
}

}  // namespace
