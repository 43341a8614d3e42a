// The bid pipeline and the item-bid utilities on the bid project of the stand-in's fixtures.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitItemBidUtilities.h"
#include "client/projects/UnitQuarnelBidConfirmation.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tools/localservice/LocalService.h"

using projects_test::ErrorOf;

namespace {

// Loads a new copy on each call, so a test may change attributes without affecting another.
// EnsureQnSelection comes before any look-up, as the paths used here carry the qn prefix.
TXMLNode LoadBidProject() {
  const TXMLNode event = LoadXMLFile(DefaultLocalServiceDataFolder() + "/answers/bidproject.xml");
  EnsureQnSelection(event);
  return event;
}

TFormatSettings CommaDecimals() {
  TFormatSettings settings;
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  return settings;
}

// The amount is passed as text so that the tests can also send "abc" or nothing. percent is
// "false" even for bids on packages, whose amount PrepareBid nevertheless reads as a percentage.
TXMLNode Request(const std::string& lot, const std::string& attendee, const std::string& amount) {
  return LoadXML("<qn:bid " + projects_test::Qn + " internaleventid=\"610\" internallotid=\"" + lot +
                 "\" eventattendeeid=\"" + attendee + "\" bidamount=\"" + amount + "\" percent=\"false\"/>");
}

// Flattens the packagebid children to "lot:amount|shown text;" in document order. For a bid on a
// lot they name the packages affected; for a bid on a package they name the lots inside it.
std::string PackageBids(const TXMLNode& prepared) {
  std::string out;
  for (const TXMLNode& bid : prepared.SelectNodes("qn:packagebid"))
    out += bid.GetAttribute("internallotid") + ":" + bid.GetAttribute("bidamount") + "|" +
           bid.GetAttribute("bidstring") + ";";
  return out;
}

// GoogleTest builds a new fixture for each test, so Event is loaded afresh every time.
class TBidPipelineTest : public ::testing::Test {
protected:
  TXMLNode Event = LoadBidProject();
  TQuarnelBidConfirmation Confirmation;
  // The node refers into Event, so setting an attribute on it changes what later calls see.
  TXMLNode Lot(const char* id) { return FindProjectLot(Event, id); }
};

TEST_F(TBidPipelineTest, AmountsTravelWithDotsAndShowInTheLocale) {
  struct TCase {
    const char* Lot;
    bool Comma;
    Extended Amount;
    const char* Travels;
    const char* Shown;
    const char* ShownAsPercent;
  } cases[] = {
      {"611", false, 1234.5L, "1234.50", "$1,234.50", "1,234.50%"},
      {"611", true, 1234.5L, "1234.50", "$1.234,50", "1.234,50%"},
      {"613", false, 1234.567L, "1234.57", "1,234.57 EUR", "1,234.57%"},
      {"616", false, 5, "5.00", "$5.00", "5.00%"},  // empty significantdigits: two
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Lot) + (c.Comma ? " comma" : " dot"));
    // The scope puts the settings in force for one case and ends with the loop body, before the
    // next case sets its own.
    const TFormatSettingsScope scope(c.Comma ? CommaDecimals() : TFormatSettings());
    // The travelling amount ignores the locale and has no thousand separators, so the receiver can
    // read it the same way everywhere: 1234.5 gives "1234.50" under both settings.
    EXPECT_EQ(Confirmation.FormatBidAmount(Lot(c.Lot), c.Amount), c.Travels);
    EXPECT_EQ(Confirmation.FormatBidString(Lot(c.Lot), false, c.Amount), c.Shown);
    EXPECT_EQ(Confirmation.FormatBidString(Lot(c.Lot), true, c.Amount), c.ShownAsPercent);
  }
  // Three digits keep a third decimal only when there is one.
  Lot("611").SetAttribute("significantdigits", "3");
  const TFormatSettingsScope scope(CommaDecimals());
  EXPECT_EQ(Confirmation.FormatBidAmount(Lot("611"), 1234.5L), "1234.50");
  EXPECT_EQ(Confirmation.FormatBidAmount(Lot("611"), 1234.567L), "1234.567");
}

TEST_F(TBidPipelineTest, RequestKeepsPageIdsInsideTheirAttributes) {
  // Pasted in without escaping, this value would end its attribute and add a second percent.
  // Parsing the request again must give back the whole text as the attendee id and leave percent
  // at "false".
  const std::string hostile = "71\" percent=\"true";
  const TXMLNode request = LoadXML(Confirmation.BuildBidRequest(Event, "611", hostile, 99.5L));
  EXPECT_EQ(request.NodeName(), "qn:bid");
  EXPECT_EQ(request.NamespaceURI(), "quarnel-node-2.2");
  EXPECT_EQ(request.GetAttribute("internaleventid"), "610");
  EXPECT_EQ(request.GetAttribute("eventattendeeid"), hostile);
  EXPECT_EQ(request.GetAttribute("bidamount"), "99.50");
  EXPECT_EQ(request.GetAttribute("percent"), "false");
  // A lot id from a page is quoted in the look-up, not spliced into it.
  EXPECT_NE(ErrorOf([&] { Confirmation.BuildBidRequest(Event, "0\" or \"1\" = \"1", "71", 1); }), "");
}

TEST_F(TBidPipelineTest, LotBidShowsWhatItDoesToThePackages) {
  struct TCase {
    const char* Lot;
    const char* Attendee;
    const char* Amount;
    const char* Packages;
  } cases[] = {
      // 614: 190 less 5 % plus lot 613's 5 per unit less 5 % as a lot total; 615 is excluded.
      {"611", "71", "190", "614:228.00|$228.00;"},
      {"616", "71", "50", ""},   // in no package
      {"611", "72", "210", ""},  // 72 has no bid on 613, the other lot of 614
      {"611", "74", "10", ""},   // no package bid
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Lot) + "/" + c.Attendee);
    // For 614 the new 190 less 5 % is 180.50. Lot 613 adds 95 EUR, which is 47.50 at rate 2, and
    // the sum is 228.00. A package for which the bidder lacks a bid on another lot is left out.
    const TXMLNode prepared = Confirmation.PrepareBid(Request(c.Lot, c.Attendee, c.Amount), Event);
    EXPECT_EQ(PackageBids(prepared), c.Packages);
    // The attribute is set only when the bid itself is on a package, as the next test shows.
    EXPECT_EQ(prepared.GetAttribute("package"), "");
  }
  // Once the exclusion is lifted 615 shows too (Lumora, 4 % off 190 and the 110 of lot 612).
  SelectNode(Event, "qn:attendees/qn:attendee[@eventattendeeid = '71']/qn:exclude")
      .SetAttribute("attendeeviewstate", "1");
  // Package 614 keeps its 228.00. For 615 the sum is 190 × 0.96 + 110 × 0.96 = 182.40 + 105.60 =
  // 288.00.
  const TXMLNode prepared = Confirmation.PrepareBid(Request("611", "71", "190"), Event);
  EXPECT_EQ(PackageBids(prepared), "614:228.00|$228.00;615:288.00|$288.00;");
  EXPECT_EQ(prepared.GetAttribute("bidstring"), "$190.00");
  EXPECT_EQ(prepared.GetAttribute("bidamount"), "190.00");
}

TEST_F(TBidPipelineTest, PackageBidIsAPercentageOfTheCurrentBids) {
  struct TCase {
    const char* Lot;
    const char* Attendee;
    const char* Amount;
    const char* LotType;
    const char* Total;
    const char* Packages;
  } cases[] = {
      // Lot 613 bids 5 per unit in EUR at rate 2: 10 less 5 % is 9.5, for 100 units priced per 10.
      {"614", "71", "5", "3", "$237.50", "611:190|$190.00;613:95|95.00 EUR;"},
      // Lumora rounds each lot at its digits: 110 less 3.33 % is 106.337.
      {"615", "71", "3.333", "4", "$299.68", "611:193.34|$193.34;612:106.34|$106.34;"},
      // A 10 % Wexel factor is taken off the current bid first: 220 / 1.1 = 200, less 10 %.
      {"617", "72", "10", "3", "$180.00", "611:180|$180.00;"},
      {"617", "74", "10", "3", "$184.50", "611:184.5|$184.50;"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Lot) + "/" + c.Attendee);
    // The total is in the package's currency: for 614 it is 190 + 95 / 2 = 237.50. For 615 the
    // percentage is itself rounded to 3.33 first; 200 less 3.333 % would give 193.33 and not the
    // expected 193.34.
    const TXMLNode prepared = Confirmation.PrepareBid(Request(c.Lot, c.Attendee, c.Amount), Event);
    EXPECT_EQ(prepared.GetAttribute("package"), "true");
    EXPECT_EQ(prepared.GetAttribute("lottype"), c.LotType);
    EXPECT_EQ(prepared.GetAttribute("totalbid"), c.Total);
    EXPECT_EQ(PackageBids(prepared), c.Packages);
  }
  const TXMLNode prepared = Confirmation.PrepareBid(Request("614", "71", "5"), Event);
  // For a package the text shown is the percentage that was entered, not the money it comes to.
  EXPECT_EQ(prepared.GetAttribute("bidstring"), "5.00%");
  EXPECT_EQ(prepared.GetAttribute("internaleventid"), "610");
  // A negative bid (a bidder who pays for the goods) grows in magnitude.
  SelectNode(Event, "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@bidid = 'b7']").SetAttribute("bidamount", "-200");
  // 10 % of 200 is 20, and it moves the bid away from zero: −200 − 20 = −220. Multiplying by 0.9
  // would give −180 instead.
  EXPECT_EQ(PackageBids(Confirmation.PrepareBid(Request("617", "74", "10"), Event)), "611:-220|$-220.00;");
}

TEST_F(TBidPipelineTest, FormulasTakeTheCurrentBidBackFirst) {
  // Must be set before PrepareBid, which gets the event and works out the current bids from it.
  Event.SetAttribute("wexelformulasenabled", "1");
  // 73's formula adds 10: the current 110 is 100 before the package's 10 % off.
  const TXMLNode prepared = Confirmation.PrepareBid(Request("617", "73", "10"), Event);
  // 110 − 10 = 100, less 10 % is 90. Taking the 10 % off the 110 directly would give 99.
  EXPECT_EQ(PackageBids(prepared), "611:90|$90.00;");
}

TEST_F(TBidPipelineTest, BadBidsStopThePreparation) {
  struct TCase {
    const char* Lot;
    const char* Attendee;
    const char* Amount;
    const char* Message;
  } cases[] = {
      {"611", "71", "abc", "Your bid is not a valid number."},
      {"612", "71", "", "At least one of your item bids is empty"},
      {"614", "72", "5", "You cannot place a bid on a package until"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Amount);
    const std::string error = ErrorOf([&] { Confirmation.PrepareBid(Request(c.Lot, c.Attendee, c.Amount), Event); });
    // rfind with position 0 finds the text only at the very start, so this checks the beginning of
    // the message and leaves the rest free.
    EXPECT_EQ(error.rfind(c.Message, 0), 0u) << error;
  }
}

TEST_F(TBidPipelineTest, ZeroDivisorsRaiseInsteadOfShowingInfinity) {
  struct TCase {
    const char* Attribute;
    const char* Value;
  } cases[] = {{"pricedper", "0"}, {"exchangerate", "0"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Attribute);
    // Loaded anew for each case, so the zero from the first does not cause the error in the
    // second. Lot 613 belongs to package 614, so the bid below has to convert its price.
    TXMLNode event = LoadBidProject();
    TXMLNode lot = FindProjectLot(event, "613");
    (std::string(c.Attribute) == "pricedper" ? SelectNode(lot, "qn:items/qn:item") : lot).SetAttribute(c.Attribute, c.Value);
    TQuarnelBidConfirmation confirmation;
    // A floating-point division by zero gives infinity without an error, so the divisors have to
    // be checked before use.
    EXPECT_NE(ErrorOf([&] { confirmation.PrepareBid(Request("614", "71", "5"), event); }), "");
  }
}

// ---- Item-bid utilities --------------------------------------------------------------------------

class TItemBidTest : public TBidPipelineTest {
protected:
  TItemBidUtilities Utilities;
  // A null pointer leaves the item bid out altogether, while an empty string gives an item bid
  // with an empty amount. The root's bidamount of 1 is a marker that shows whether the entered bid
  // was changed.
  TXMLNode ItemBid(const char* first, const char* second) {
    std::string xml = "<qn:currentbid " + projects_test::Qn + " bidamount=\"1\">";
    if (first) xml += std::string("<qn:itembid internalitemid=\"6121\" bidamount=\"") + first + "\"/>";
    if (second) xml += std::string("<qn:itembid internalitemid=\"6122\" bidamount=\"") + second + "\"/>";
    const TXMLNode bid = LoadXML(xml + "</qn:currentbid>");
    EnsureQnSelection(bid);
    return bid;
  }
};

TEST_F(TItemBidTest, ItemBidsTotalIntoTheLotBid) {
  struct TCase {
    const char* First;
    const char* Second;
    bool Comma;
    const char* Amounts;  // the stored item bids and shares, then the lot total
  } cases[] = {
      {"10", "20", false, "10/50 20/60 =110"},
      {"10.005", "20", false, "10.01/50.05 20/60 =110.05"},  // half away from zero
      {"12,5", "20", true, "12.5/62.5 20/60 =122.5"},
      {"10", "", false, "10/50 / ="},       // empty: no total
      {"10", nullptr, false, "10/50 ="},     // missing
      {"10", "x", false, "10/50 x/ ="},      // not a number
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Amounts);
    const TFormatSettingsScope scope(c.Comma ? CommaDecimals() : TFormatSettings());
    const TXMLNode bid = ItemBid(c.First, c.Second);
    // Item 6121 counts five times and 6122 three times: 10 × 5 + 20 × 3 = 110. The item amount is
    // rounded before it is multiplied, so 10.005 becomes 10.01 and its share 50.05, not 50.03.
    const TXMLNode lotBid = Utilities.ComputeLotBidFromItemBids(Lot("612"), bid);
    std::string out;
    for (const TXMLNode& item : lotBid.SelectNodes("qn:itembid"))
      out += item.GetAttribute("bidamount") + "/" + item.GetAttribute("totalbid") + " ";
    // When an item bid is empty, missing or not a number, the lot total stays empty instead of
    // showing a partial sum. The valid item still gets its share.
    EXPECT_EQ(out + "=" + lotBid.GetAttribute("bidamount"), c.Amounts);
    EXPECT_EQ(bid.GetAttribute("bidamount"), "1");  // the entered bid is left alone
  }
}

TEST_F(TItemBidTest, RequestCarriesTheItemBids) {
  const TXMLNode lotBid = Utilities.ComputeLotBidFromItemBids(Lot("612"), ItemBid("10", "20"));
  const TXMLNode request = Utilities.BuildItemBidRequest(Event, 612, 71, lotBid);
  // The computed lot bid holds "110"; the request formats it with the lot's digits.
  EXPECT_EQ(request.GetAttribute("bidamount"), "110.00");
  EXPECT_EQ(request.GetAttribute("eventattendeeid"), "71");
  EXPECT_EQ(request.SelectNodes("qn:itembid").Length(), 2);
  // The missing total of an incomplete bid stops the request from being built.
  const TXMLNode incomplete = Utilities.ComputeLotBidFromItemBids(Lot("612"), ItemBid("10", ""));
  EXPECT_EQ(ErrorOf([&] { Utilities.BuildItemBidRequest(Event, 612, 71, incomplete); }).rfind("The bid cannot", 0), 0u);
}

TEST_F(TItemBidTest, SumUsesWexelAmountsItemByItem) {
  const TXMLNode bid = ItemBid("10", "20");
  // Only item 6121 gets a wexelamount, so with true the sum is 12 × 5 + 20 × 3 = 120: an item
  // without one falls back on its bidamount.
  SelectNode(bid, "qn:itembid[@internalitemid = '6121']").SetAttribute("wexelamount", "12");
  EXPECT_DOUBLE_EQ(static_cast<double>(TItemBidUtilities::SumItemBidAmounts(Lot("612"), bid, false)), 110);
  EXPECT_DOUBLE_EQ(static_cast<double>(TItemBidUtilities::SumItemBidAmounts(Lot("612"), bid, true)), 120);
  // A missing item bid raises an error here, whereas ComputeLotBidFromItemBids leaves the total
  // empty.
  EXPECT_NE(ErrorOf([&] { TItemBidUtilities::SumItemBidAmounts(Lot("612"), ItemBid("10", nullptr), false); }), "");
}

TEST_F(TItemBidTest, PercentOffTheLastBid) {
  struct TCase {
    const char* EventType;
    int Attendee;
    const char* Amounts;
    double Fraction;
  } cases[] = {
      {"0", 71, "9/45 18/54 =99", 0.1},     // reverse: lower
      {"2", 71, "11/55 22/66 =121", -0.1},  // forward: higher
      {"0", 72, "=0", 0.1},                 // a last bid without item bids
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Amounts);
    Event.SetAttribute("eventtype", c.EventType);
    const TXMLNode current = TItemBidUtilities::NewCurrentBid();
    // Fills current with the new item bids and returns the fraction applied. In the first case 10
    // and 20 become 9 and 18, so the total is 45 + 54 = 99. On a forward event the fraction
    // changes sign, and the bids rise to 11 and 22.
    const Extended applied = Utilities.ApplyPercentOffLastBid(Event, current, 612, c.Attendee, 0.1L, true);
    std::string out;
    for (const TXMLNode& item : current.SelectNodes("qn:itembid"))
      out += item.GetAttribute("bidamount") + "/" + item.GetAttribute("totalbid") + " ";
    EXPECT_EQ(out + "=" + current.GetAttribute("bidamount"), c.Amounts);
    EXPECT_NEAR(static_cast<double>(applied), c.Fraction, 1e-12);
  }
  // Attendee 99 has no last bid on the lot. The error must come before anything is written, so
  // current stays as empty as it was created.
  const TXMLNode current = TItemBidUtilities::NewCurrentBid();
  EXPECT_EQ(ErrorOf([&] { Utilities.ApplyPercentOffLastBid(Event, current, 612, 99, 0.1L, true); }),
            "You must first place a valid bid on the lot.");
  EXPECT_FALSE(current.HasChildNodes());
  EXPECT_EQ(current.GetAttribute("bidamount"), "");
}

TEST_F(TItemBidTest, FractionForANewLotTotal) {
  // The last bid of attendee 71 is 110, so a total of 99 means (110 − 99) / 110 = 0.1, the
  // fraction that led to 99 in the test above.
  EXPECT_NEAR(static_cast<double>(Utilities.PercentOffForNewLotBid(Event, 612, 71, 99)), 0.1, 1e-12);
  EXPECT_EQ(ErrorOf([&] { Utilities.PercentOffForNewLotBid(Event, 612, 99, 99); }),
            "You must first place a valid bid on the lot.");
  // A last bid of 0 cannot give a fraction.
  EXPECT_NE(ErrorOf([&] { Utilities.PercentOffForNewLotBid(Event, 612, 72, 99); }), "");
}

}  // namespace
