// The bid graphs as data: the line graph's points and stair line, the bar graph's bar pairs and
// their abbreviated labels, hidden bidders, and updates that add only the newer bids.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/liveauction/LiveEventBidGraph.h"

namespace {

// A demonstration event (no permissions needed): three bidders on lot 7, which opens at 09:00.
// eventtype and the start price are filled in per case.
std::string EventXml(const std::string& eventType, const std::string& startPrice, const std::string& bids) {
  // An empty startPrice leaves the attribute out altogether, so the graph sees a lot without a
  // start price and not one priced at nothing. The bids go in as ready-made XML in the order
  // given, so a case decides both the content and the order of the history.
  return "<qn:praxel xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"1\" eventtype=\"" + eventType +
         "\"><qn:attendees>"
         "<qn:attendee eventattendeeid=\"11\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"1\" companyname=\"North\"/>"
         "<qn:attendee eventattendeeid=\"12\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"2\" companyname=\"Harbor\"/>"
         "<qn:attendee eventattendeeid=\"13\" isenabled=\"1\" attendeeaccess=\"3\" bidderid=\"3\" companyname=\"Lake\"/>"
         "</qn:attendees><qn:lotgroups><qn:lotgroup starttime=\"2026-12-15T09:00:00\" endtime=\"2026-12-15T10:00:00\">"
         "<qn:lot internallotid=\"7\" significantdigits=\"2\"" +
         (startPrice.empty() ? std::string() : " startprice=\"" + startPrice + "\"") + "><qn:bidhistory>" + bids +
         "</qn:bidhistory></qn:lot></qn:lotgroup></qn:lotgroups></qn:praxel>";
}

// The amount and the time go in as text: "09:10:00" becomes "2026-12-15T09:10:00", which falls
// inside the lot group's hour. The lot is fixed at 7, the lot that EventXml writes and that the
// graphs are rendered for.
std::string Bid(const std::string& attendee, const std::string& amount, const std::string& time) {
  return "<qn:bid eventattendeeid=\"" + attendee + "\" internallotid=\"7\" bidamount=\"" + amount +
         "\" biddatetime=\"2026-12-15T" + time + "\"/>";
}

// The amounts fall from bid to bid, so the two directions give different stair lines: a running
// minimum steps 200, 180, 170, while a running maximum stays at 200. Attendee 11 bids twice and 13
// not at all, which leaves 13 free to make a first bid in an update.
const std::string ThreeBids = Bid("11", "200", "09:10:00") + Bid("12", "180", "09:20:00") + Bid("11", "170", "09:30:00");

// Keeps the order of the points and drops their X, so a comparison catches a missing, repeated or
// misplaced bid but not a wrong time.
std::vector<double> Values(const TBidGraphSeries& series) {
  std::vector<double> values;
  for (const TBidGraphPoint& point : series.Points) values.push_back(point.Value);
  return values;
}

// The stair line sits at index 0 ahead of the attendees' series, so bidders are looked up by id
// and not by position. The result points into the view and is looked up afresh after each update.
// Most callers dereference it directly, so the id has to be one that EventXml lists.
const TBidGraphSeries* SeriesOf(const TBidGraphView& view, const std::string& attendeeId) {
  for (const TBidGraphSeries& series : view.Series)
    if (series.AttendeeId == attendeeId) return &series;
  return nullptr;
}

// The letters count without a zero digit: 26 is still one letter, 27 starts the second, 52 is 1 *
// 26 + 26 and gives "AZ", and 53 is 2 * 26 + 1 and gives "BA". Zero has no letters and gives an
// empty string. The flag chooses upper case, so 28 with false is "ab".
TEST(BidderLetters, SpreadsheetColumns) {
  const std::vector<std::pair<int, std::string>> cases = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {0, ""}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(BidderLetters(n, true), letters) << n;
  EXPECT_EQ(BidderLetters(28, false), "ab");
}

TEST(BidderCaption, AliasAllotsTheLowestFreeBidderId) {
  const TXMLNode list = LoadXML(
      "<qn:attendees xmlns:qn=\"quarnel-node-2.2\"><qn:attendee bidderid=\"1\" companyname=\"A Co\"/>"
      "<qn:attendee bidderid=\"3\"/><qn:attendee companyname=\"New Co\"/></qn:attendees>");
  EnsureQnSelection(list);
  // The attendee without a bidderid. Numbers 1 and 3 are taken, so 2 is the lowest free one.
  const TXMLNode fresh = list.SelectNodes("qn:attendee")[2];
  EXPECT_EQ(GetBidderCaption(fresh, false), "New Co");
  // The alias call also changes the node: it allots 2, shows it as "B" and writes it to bidderid,
  // which the next line reads back. Later calls therefore find the number already there, and the
  // order of these checks matters.
  EXPECT_EQ(GetBidderCaption(fresh, true), "B");
  EXPECT_EQ(fresh.GetAttribute("bidderid"), "2");
  EXPECT_EQ(GetBidderCaption(list.SelectNodes("qn:attendee")[1], true), "C");
}

TEST(GraphColor, WrapsAfterTheTable) {
  EXPECT_EQ(GraphColor(0), 0x0000FFu);
  // The colours repeat with a period of 31: index 31 gives the first colour again and index 32 the
  // second.
  EXPECT_EQ(GraphColor(31), GraphColor(0));
  EXPECT_EQ(GraphColor(32), 0x008000u);
}

// The stair line follows the running maximum (forward) or minimum (reverse), and starts from the
// start price at the lot group's start once the first point exists.
TEST(LineGraph, PointsAndStairLineByEventType) {
  struct TCase {
    std::string EventType, StartPrice;
    std::vector<double> Winning;
  };
  // Type "0" is the reverse case and takes the minimum; "2" and "3" are forward and take the
  // maximum. A start price adds one point in front: 250 in reverse gives 250, 200, 180, 170, while
  // 150 forward is overtaken by the first bid and stays at 200.
  const std::vector<TCase> cases = {
      {"0", "", {200, 180, 170}},
      {"2", "", {200, 200, 200}},
      {"0", "250", {250, 200, 180, 170}},
      {"3", "150", {150, 200, 200, 200}},
  };
  for (const TCase& c : cases) {
    TQuarnelLineGraph graph;
    std::string path;
    graph.Render(LoadXML(EventXml(c.EventType, c.StartPrice, ThreeBids)), 7, path);
    const TBidGraphView& view = graph.View();
    // One stair line plus one series for each of the three attendees, including 13, who has no
    // bid. The check stops the test here because the lines below index and dereference these
    // series.
    ASSERT_EQ(view.Series.size(), 4u);
    EXPECT_TRUE(view.Series[0].Stairs);
    EXPECT_EQ(Values(view.Series[0]), c.Winning) << c.EventType << " " << c.StartPrice;
    EXPECT_EQ(Values(*SeriesOf(view, "11")), (std::vector<double>{200, 170}));
    EXPECT_EQ(Values(*SeriesOf(view, "12")), (std::vector<double>{180}));
    EXPECT_EQ(graph.LastBidTime(), "2026-12-15T09:30:00");
    if (!c.StartPrice.empty()) {
      EXPECT_DOUBLE_EQ(view.Series[0].Points.front().X, ISOUTCToLocalDateTime("2026-12-15T09:00:00"));
    }
  }
}

TEST(LineGraph, UpdateAddsOnlyNewerBidsAndThePollRepeatingTheLastBidPlotsItOnce) {
  TQuarnelLineGraph graph;
  int saved = 0;
  // The writer set on the next line stands in for saving an image, so the folder need not exist.
  // Render still has to hand back the configured path.
  graph.ImagePath = "/nonexistent-folder/graph.png";
  graph.ImageWriter = [&](const TBidGraphView&, const std::string&, int) { ++saved; };
  std::string path;
  graph.Render(LoadXML(EventXml("0", "", ThreeBids)), 7, path);
  EXPECT_EQ(path, "/nonexistent-folder/graph.png");
  EXPECT_EQ(saved, 1);
  // The same history again: the 09:30 bid is both the last one plotted and part of the new data,
  // and must not appear twice. The image is still written, which is why the count at the end is 3:
  // one render and two updates.
  graph.Update(LoadXML(EventXml("0", "", ThreeBids)), path);
  EXPECT_EQ(Values(*SeriesOf(graph.View(), "11")), (std::vector<double>{200, 170}));
  graph.Update(LoadXML(EventXml("0", "", ThreeBids + Bid("13", "160", "09:40:00"))), path);
  EXPECT_EQ(Values(*SeriesOf(graph.View(), "13")), (std::vector<double>{160}));
  EXPECT_EQ(Values(graph.View().Series[0]), (std::vector<double>{200, 180, 170, 160}));
  EXPECT_EQ(saved, 3);
}

// An update reads only the bids after the last one plotted; whatever the poll brings, the graph
// must equal the one drawn from scratch, also when bid management rewrote the history.
TEST(LineGraph, UpdateEqualsARebuildOfTheNewHistory) {
  const std::string fourth = Bid("13", "160", "09:40:00");
  // Several cases cannot be solved by comparing times alone. The 165 bid shares the second
  // 09:30:00 with the last plotted bid, so a test for strictly later times would lose it, and the
  // 190 bid of 09:15 is older than that bid but still new to the graph.
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"one new bid", ThreeBids, ThreeBids + fourth},
      {"several new bids, one in the second of the last", ThreeBids,
       ThreeBids + Bid("12", "165", "09:30:00") + fourth + Bid("11", "150", "09:50:00")},
      {"nothing new", ThreeBids, ThreeBids},
      {"a bid deleted", ThreeBids + fourth, Bid("11", "200", "09:10:00") + Bid("11", "170", "09:30:00") + fourth},
      {"a bid deleted and a new one", ThreeBids, Bid("11", "200", "09:10:00") + Bid("11", "170", "09:30:00") + fourth},
      {"the last bid deleted", ThreeBids + fourth, ThreeBids},
      {"the last bid changed", ThreeBids, Bid("11", "200", "09:10:00") + Bid("12", "180", "09:20:00") +
                                               Bid("11", "175", "09:30:00")},
      {"a new bid older than the last plotted", ThreeBids, ThreeBids + Bid("13", "190", "09:15:00")},
      // Count and last bid as before: only the checksum of the history sees it.
      {"a bid in the middle changed", ThreeBids, Bid("11", "200", "09:10:00") + Bid("12", "185", "09:20:00") +
                                                    Bid("11", "170", "09:30:00")},
      {"an empty lot gets bids", "", ThreeBids},
      {"every bid deleted", ThreeBids, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both directions, each with a start price of 250. In reverse the stair line steps down with
    // the bids; forward it stays at 250, so there a lost or surplus bid shows in the number and X
    // of the points, not in their values.
    for (const char* type : {"0", "2"}) {
      TQuarnelLineGraph updated, rebuilt;
      std::string path;
      updated.Render(LoadXML(EventXml(type, "250", c.before)), 7, path);
      updated.Update(LoadXML(EventXml(type, "250", c.after)), path);
      // A second poll of the same history changes nothing.
      updated.Update(LoadXML(EventXml(type, "250", c.after)), path);
      rebuilt.Render(LoadXML(EventXml(type, "250", c.after)), 7, path);
      const TBidGraphView& a = updated.View();
      const TBidGraphView& b = rebuilt.View();
      ASSERT_EQ(a.Series.size(), b.Series.size());
      for (size_t i = 0; i < a.Series.size(); ++i) {
        ASSERT_EQ(a.Series[i].Points.size(), b.Series[i].Points.size()) << a.Series[i].Title;
        for (size_t k = 0; k < a.Series[i].Points.size(); ++k) {
          // Compared exactly, without a tolerance: an update has to compute each point just as a
          // full drawing does.
          EXPECT_EQ(a.Series[i].Points[k].X, b.Series[i].Points[k].X) << a.Series[i].Title << " " << k;
          EXPECT_EQ(a.Series[i].Points[k].Value, b.Series[i].Points[k].Value) << a.Series[i].Title << " " << k;
        }
      }
      // The value axis is compared too, since a range that only ever grows would keep room for a
      // bid that has been deleted.
      EXPECT_EQ(a.YMin, b.YMin);
      EXPECT_EQ(a.YMax, b.YMax);
      // The last bid time has to be able to move back: when the 09:40 bid is deleted it returns to
      // 09:30.
      EXPECT_EQ(updated.LastBidTime(), rebuilt.LastBidTime());
    }
  }
}

TEST(LineGraph, HiddenAndNotYetBiddingStates) {
  TGraphAttendeeStates states = {{"12", gsHidden}, {"13", gsShownNotBidding}};
  std::vector<std::string> bidders;
  TQuarnelLineGraph graph;
  // The graph is given a pointer to the map, so the map is declared before the graph and outlives
  // it.
  graph.States = &states;
  graph.OnAttendeeBid = [&](const std::string& id) { bidders.push_back(id); };
  std::string path;
  graph.Render(LoadXML(EventXml("0", "", ThreeBids)), 7, path);
  EXPECT_TRUE(SeriesOf(graph.View(), "12")->Points.empty());
  EXPECT_FALSE(SeriesOf(graph.View(), "12")->InLegend);
  EXPECT_FALSE(SeriesOf(graph.View(), "13")->InLegend);
  graph.Update(LoadXML(EventXml("0", "", ThreeBids + Bid("13", "160", "09:40:00"))), path);
  EXPECT_TRUE(SeriesOf(graph.View(), "13")->InLegend);
  EXPECT_EQ(Values(*SeriesOf(graph.View(), "13")), (std::vector<double>{160}));
  // Only 13, who was waiting for a first bid, is reported. Neither 11, who has no entry in the
  // states, nor the hidden 12 triggers the callback, although both have bids in the history.
  EXPECT_EQ(bidders, (std::vector<std::string>{"13"}));
}

TEST(LineGraph, BidOfAnUnknownBidderRaisesDuringARebuild) {
  TQuarnelLineGraph graph;
  std::string path;
  // Attendee 99 is not in the event, so the bid has no series to go to and the line graph raises.
  // The bar graph treats such a bid differently and skips it.
  EXPECT_THROW(graph.Render(LoadXML(EventXml("0", "", Bid("99", "100", "09:05:00"))), 7, path), EQuarnelError);
}

TEST(LineGraph, PreliminaryPhaseWithoutBidsCollapsesTheTimeAxisToTheDueDate) {
  const TXMLNode event = LoadXML(EventXml("0", "", ""));
  event.SetAttribute("havebidspublished", "0");
  event.SetAttribute("acceptpreliminarybids", "1");
  event.SetAttribute("preliminarybidduedate", "2026-12-14T12:00:00");
  TQuarnelLineGraph graph;
  std::string path;
  graph.Render(event, 7, path);
  // The due date lies before the lot group's start on the 15th and replaces it. With no bids to
  // span, the end falls on the same moment, so the axis has zero length.
  EXPECT_DOUBLE_EQ(graph.StartTime(), ISOUTCToLocalDateTime("2026-12-14T12:00:00"));
  EXPECT_DOUBLE_EQ(graph.EndTime(), graph.StartTime());
}

TEST(LineGraph, UnpublishedBidsHiddenClearsEveryPoint) {
  TQuarnelLineGraph graph;
  // Set before Render, as it decides what is plotted. The series themselves remain and only their
  // points go, the stair line's included.
  graph.HideUnpublishedBids = true;
  std::string path;
  graph.Render(LoadXML(EventXml("0", "", ThreeBids)), 7, path);
  for (const TBidGraphSeries& series : graph.View().Series) EXPECT_TRUE(series.Points.empty()) << series.Title;
}

// First bid: both bars at the bidder's place in attendee order, later bars move right; a lower bid
// lowers the best bar only, a higher one raises the first bar (reverse) or follows (forward).
TEST(BarGraph, BarPairsInAttendeeOrder) {
  struct TCase {
    std::string EventType;
    std::string Bids;
    std::vector<double> First, Best, Positions;
  };
  // In the first case 13 bids before 11, yet 11 comes first in attendee order, so 13's pair moves
  // from position 0 to 1. In the last, forward case the bids 200, 150, 180 leave the first bar at
  // the latest bid of 180, below the opening 200, and the best bar at 150.
  const std::vector<TCase> cases = {
      {"0", Bid("13", "300", "09:01:00") + Bid("11", "200", "09:02:00"), {200, 300}, {200, 300}, {0, 1}},
      {"0", Bid("11", "200", "09:01:00") + Bid("11", "150", "09:02:00"), {200}, {150}, {0}},
      {"0", Bid("11", "200", "09:01:00") + Bid("11", "250", "09:02:00"), {250}, {200}, {0}},
      {"2", Bid("11", "200", "09:01:00") + Bid("11", "150", "09:02:00") + Bid("11", "180", "09:03:00"),
       {180},
       {150},
       {0}},
  };
  for (const TCase& c : cases) {
    TQuarnelBarGraph graph;
    std::string path;
    graph.Render(LoadXML(EventXml(c.EventType, "", c.Bids)), 7, path);
    EXPECT_EQ(Values(graph.FirstSeries()), c.First) << c.Bids;
    EXPECT_EQ(Values(graph.BestSeries()), c.Best) << c.Bids;
    std::vector<double> positions;
    for (const TBidGraphPoint& point : graph.FirstSeries().Points) positions.push_back(point.X);
    EXPECT_EQ(positions, c.Positions);
  }
}

TEST(BarGraph, CaptionsLabelsAndScale) {
  TQuarnelBarGraph graph;
  std::string path;
  graph.Render(LoadXML(EventXml("0", "", Bid("12", "1500000", "09:01:00") + Bid("11", "2500", "09:02:00"))), 7, path);
  ASSERT_EQ(graph.FirstSeries().Points.size(), 2u);
  EXPECT_EQ(graph.FirstSeries().Points[0].Caption, "North");
  EXPECT_EQ(graph.FirstSeries().Points[1].Caption, "Harbor");
  EXPECT_EQ(graph.FirstSeries().Points[1].Label, FormatAbbreviatedNumber(1500000));
  EXPECT_NE(graph.FirstSeries().Points[1].Label, "1500000");
  // No start price and positive amounts: the value axis starts at 0.
  EXPECT_DOUBLE_EQ(graph.View().YMin, 0);

  TQuarnelBarGraph priced;
  priced.Render(LoadXML(EventXml("0", "1000", Bid("11", "900", "09:01:00"))), 7, path);
  // With a start price of 1000 and a bid of 900 the axis starts at 700 and not at 0. The 500 added
  // next lies below that, so the update has to lower the start of the axis, to 450.
  EXPECT_DOUBLE_EQ(priced.View().YMin, 700);
  priced.Update(LoadXML(EventXml("0", "1000", Bid("11", "900", "09:01:00") + Bid("11", "500", "09:02:00"))), path);
  EXPECT_DOUBLE_EQ(priced.View().YMin, 450);
}

TEST(BarGraph, HiddenBidderGetsNoBarsAndUpdatesAddOnlyNewerBids) {
  TGraphAttendeeStates states = {{"12", gsHidden}};
  TQuarnelBarGraph graph;
  graph.States = &states;
  std::string path;
  const std::string bids = Bid("11", "200", "09:01:00") + Bid("12", "100", "09:02:00");
  graph.Render(LoadXML(EventXml("0", "", bids)), 7, path);
  EXPECT_EQ(Values(graph.FirstSeries()), (std::vector<double>{200}));
  // The last bid here belongs to the hidden bidder and has no bar. The repeated poll must still
  // count it as seen, and the bid of 13 that follows must still be added.
  graph.Update(LoadXML(EventXml("0", "", bids)), path);
  graph.Update(LoadXML(EventXml("0", "", bids + Bid("13", "90", "09:03:00"))), path);
  EXPECT_EQ(Values(graph.BestSeries()), (std::vector<double>{200, 90}));
  EXPECT_EQ(graph.LastBidTime(), "2026-12-15T09:03:00");
}

// A bid whose bidder is not among the bidding attendees rebuilds once and is then skipped.
TEST(BarGraph, UnplaceableBidDoesNotRebuildWithoutEnd) {
  TQuarnelBarGraph graph;
  int changes = 0;
  graph.OnChanged = [&] { ++changes; };
  std::string path;
  graph.Render(LoadXML(EventXml("0", "", Bid("11", "200", "09:01:00"))), 7, path);
  graph.Update(LoadXML(EventXml("0", "", Bid("11", "200", "09:01:00") + Bid("99", "1", "09:02:00"))), path);
  EXPECT_EQ(Values(graph.FirstSeries()), (std::vector<double>{200}));
  // An upper limit, not an exact count: it leaves room for the first drawing, the update and a
  // single rebuild, while a rebuild that kept triggering itself would exceed it.
  EXPECT_LE(changes, 3);
}

}  // namespace
