/*
 * Exercises the logic behind the property dialogs for items, lots and lot groups without opening a
 * window. Each object is loaded from XML, together with an event that sets its type and rules, and
 * hands out a Values copy that plays the part of the edit fields. A test changes that copy, passes
 * it to CheckFinish, which throws when the input is refused, and then to the matching XML getter.
 * The result is parsed again to see what would be stored. Editing the copy does not alter the
 * object it came from.
 */
#include "client/projects/UnitLotItemProperties.h"

#include <cmath>

#include <gtest/gtest.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitSMUtilities.h"

namespace {

// Also used for items and lot groups, despite its name.
TXMLNode ParseLot(const std::string& xml) {
  TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// The two events differ in type alone: for "0" the start price is limited from above by a ceiling,
// for "2" from below by a floor.
const char* const Reverse = "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"0\"/>";
const char* const Forward = "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"2\"/>";

// Folds a refusal into one string, "message @control", so a table row can state both the text and
// the field that should get the focus. An empty string means the values were accepted.
std::string FinishError(const TItemProperties& item, const TItemValues& values) {
  try {
    item.CheckFinish(values);
    return {};
  } catch (const EPropertiesFinishError& e) {
    return e.Message() + " @" + e.Focus;
  }
}

}  // namespace

// Equal prices pass in both directions. For type 0 a start of 10.01 against a ceiling of 10 is
// refused, and for type 2 a start of 9 against a floor of 10.
TEST(ItemProperties, StartAgainstCeilingAndFloor) {
  const struct {
    const char* Event;
    // nullopt stands for an emptied edit. A missing price skips the comparison, and a missing
    // priced-per is accepted, whereas an explicit 0 is refused.
    std::optional<Extended> Start, Ceiling, PricedPer;
    const char* Error;  // empty: accepted
  } cases[] = {
      {Reverse, 10, 10, 1, ""},
      {Reverse, 10.01, 10, 1, "The ceiling price must be at least @EditCeilingPrice"},
      {Forward, 9, 10, 1, "The floor price must be less than or equal @EditCeilingPrice"},
      {Forward, 10, 10, 1, ""},
      {Reverse, std::nullopt, 10, 1, ""},
      {Forward, 9, std::nullopt, 1, ""},
      {Reverse, 1, 2, 0, "cannot be zero.  If you are unsure, enter a \"1\". @EditPricedPer"},
      {Reverse, 1, 2, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    TItemProperties item;
    item.SetEventXML(c.Event);
    item.EnsureItem();
    // Starting from the object's own values leaves the other fields acceptable, so a refusal comes
    // from the three set below.
    TItemValues values = item.Values();
    values.StartPrice = c.Start;
    values.CeilingPrice = c.Ceiling;
    values.PricedPer = c.PricedPer;
    const std::string error = FinishError(item, values);
    if (*c.Error == 0) {
      EXPECT_EQ(error, "");
    } else {
      const std::string expected = c.Error;
      // The expected text is cut at " @" and its halves are searched separately, because the first
      // half is only a part of the full message and need not reach up to the control name.
      const auto at = expected.find(" @");
      EXPECT_NE(error.find(expected.substr(0, at)), std::string::npos) << error;
      EXPECT_NE(error.find(expected.substr(at)), std::string::npos) << error;
    }
  }
  TItemProperties forward;
  forward.SetEventXML(Forward);
  EXPECT_EQ(forward.CeilingCaption(), "&Floor Price:");
  TItemProperties reverse;
  // Without an event loaded the wording is that of type 0.
  EXPECT_EQ(reverse.CeilingCaption(), "&Ceiling Price:");
  // An event type that is not a number raises an error; it does not fall back to a default type.
  EXPECT_THROW(reverse.SetEventXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"x\"/>"), EConvertError);
}

// Prices are shown in the project's currency and stored divided by the exchange rate: 100 at rate
// 2 is stored as 50. The weight is no price and stays 3.
TEST(ItemProperties, NewItemAtRateTwoRoundTrips) {
  TItemProperties item;
  item.SetExchangeRate(2);
  item.SetEventXML(Reverse);
  TItemValues values = item.Values();
  EXPECT_FALSE(values.Weight.has_value());
  EXPECT_EQ(values.PricedPer, 1);
  values.Name = "Bolt";
  values.StartPrice = 100;
  values.Weight = 3;
  values.Description = "first\nsecond";
  // Passing true marks the element as modified.
  const TXMLNode stored = ParseLot(item.GetItemXML(values, true));
  EXPECT_EQ(GetAttribute(stored, "startprice"), "50");
  EXPECT_EQ(GetAttribute(stored, "weight"), "3");
  EXPECT_EQ(GetAttribute(stored, "exchangerate"), "2");
  // A line break in the edit is stored as "<br />" and turned back into a line break on loading,
  // so the two conversions must stay in step.
  EXPECT_EQ(GetAttribute(stored, "description"), "first<br />second");
  EXPECT_EQ(GetAttribute(stored, "pricedper"), "1");
  EXPECT_EQ(GetAttribute(stored, "quantity"), "1");
  EXPECT_EQ(GetAttribute(stored, "modified"), "true");
  EXPECT_EQ(GetAttribute(stored, "internalitemid").front(), '{');

  TItemProperties again;
  // No rate is set on this second object. It has to take the 2 from the stored item to show 50 as
  // 100 again.
  again.SetItemXML(stored.Xml());
  TItemValues shown = again.Values();
  EXPECT_EQ(shown.StartPrice, 100);
  EXPECT_EQ(shown.Weight, 3);
  EXPECT_EQ(shown.Description, "first\nsecond");
  shown.Weight.reset();  // an emptied edit removes the attribute
  const TXMLNode cleared = ParseLot(again.GetItemXML(shown, false));
  EXPECT_EQ(GetAttribute(cleared, "weight"), "");
  // The id is created once for a new item and must survive later saves, or the item would look
  // like a different one.
  EXPECT_EQ(GetAttribute(cleared, "internalitemid"), GetAttribute(stored, "internalitemid"));
}

// The per-unit box depends on the lot type and on whether the items share one quantity. Type 1
// with equal quantities has it checked and free to change, type 3 has it checked but fixed, and
// type 2 has it off and fixed.
TEST(LotProperties, PerUnitBoxByQuantitiesAndType) {
  const struct {
    // Quantities are kept as text because the comparison works on text: "10" and "10.0" count as
    // different, although the numbers are equal.
    const char* Quantities[2];
    int LotType;
    bool Checked, Enabled;
  } cases[] = {
      {{"10", "10"}, 1, true, true},
      {{"10", "10.0"}, 1, false, false},
      {{"10", "10"}, 2, false, false},
      {{"10", "10"}, 3, true, false},
  };
  for (const auto& c : cases) {
    const std::string lot = std::string("<qn:lot xmlns:qn=\"quarnel-node-2.2\" name=\"L\" canopen=\"1\"><qn:items>") +
                            "<qn:item quantity=\"" + c.Quantities[0] + "\"/><qn:item quantity=\"" + c.Quantities[1] +
                            "\"/></qn:items></qn:lot>";
    TLotProperties properties;
    properties.Load(lot, Reverse, c.LotType);
    EXPECT_EQ(properties.Values().PerUnitPricing, c.Checked) << c.Quantities[1] << c.LotType;
    EXPECT_EQ(properties.PerUnitEnabled(), c.Enabled) << c.Quantities[1] << c.LotType;
    TLotValues values = properties.Values();
    values.MemberChecks.assign(values.MemberChecks.size(), true);
    // For a package lot the box state is checked but its XML is not written here.
    if (properties.IsPackage()) continue;
    EXPECT_EQ(GetAttribute(ParseLot(properties.GetLotXML(values, false)), "perunitpricing"), c.Checked ? "1" : "0");
  }
}

// A nominal decrement is money and follows the rate, so the stored 5 is shown as 5 * 1.5 = 7.5. A
// percentage is the same in every currency, so the 2 stays 2.
TEST(LotProperties, DecrementsAtRateOneAndAHalf) {
  TLotProperties properties;
  properties.Load("<qn:lot xmlns:qn=\"quarnel-node-2.2\" name=\"L\" originalexchangerate=\"1.5\" minimumbiddecrement=\"5\" "
                  "isminimumbiddecrementpercent=\"0\" minimumbidderdecrement=\"2\" isminimumbidderdecrementpercent=\"1\" "
                  "canopen=\"0\" bidtietype=\"0\"/>",
                  Forward, 1);
  EXPECT_EQ(properties.Values().BidDecrement, 7.5);
  EXPECT_EQ(properties.Values().BidderDecrement, 2);
  // The stored attribute says whether the lot can open and the box says the reverse, so canopen
  // "0" shows as checked. The tie box is reversed in the same way.
  EXPECT_TRUE(properties.Values().DoNotOpen);
  EXPECT_TRUE(properties.Values().AllowFirstPlaceTies);
  // Type 2 events speak of increments, although the attributes and fields keep the word decrement.
  EXPECT_EQ(properties.BidDecrementLabel(), "Minimum &Winning Bid Increment:");
  EXPECT_EQ(properties.Caption(), "Standard Lot Properties");
  const TXMLNode lot = ParseLot(properties.GetLotXML(properties.Values(), true));
  // Writing the untouched values divides 7.5 by the rate again, so opening and saving must not
  // shift the amount.
  EXPECT_EQ(GetAttribute(lot, "minimumbiddecrement"), "5");
  EXPECT_EQ(GetAttribute(lot, "minimumbidderdecrement"), "2");
  EXPECT_EQ(GetAttribute(lot, "canopen"), "0");
  EXPECT_EQ(GetAttribute(lot, "bidtietype"), "0");
  EXPECT_EQ(GetAttribute(lot, "package"), "");
  EXPECT_EQ(GetAttribute(lot, "modified"), "true");
}

// Packages refer to other lots of the event by internal id. The checks are matched to the
// candidates by position, so MemberChecks must have the order and length of Candidates.
TEST(LotProperties, PackageCandidatesAndMembers) {
  // Holds one lot of each sort that matters: type 1, type 2, one without a type, and one that is
  // itself a package. The third id contains both kinds of quote mark, so it cannot be pasted into
  // an XPath query as a single string literal.
  const std::string event =
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"0\" internaleventid=\"7\"><qn:lotgroups><qn:lotgroup>"
      "<qn:lot lotid=\"1\" name=\"Std\" lottypeid=\"1\" internallotid=\"A\"/>"
      "<qn:lot lotid=\"2\" name=\"IB\" lottypeid=\"2\" internallotid=\"B\"/>"
      "<qn:lot lotid=\"3\" name=\"Old\" internallotid=\"C&quot;']\"/>"
      "<qn:lot lotid=\"4\" name=\"Pkg\" lottypeid=\"3\" package=\"true\" internallotid=\"D\"/>"
      "</qn:lotgroup></qn:lotgroups></qn:event>";
  TLotProperties pakkor;
  pakkor.Load("<qn:lot xmlns:qn=\"quarnel-node-2.2\" name=\"P\"><qn:metalots><qn:metalot internallotid=\"A\"/>"
              "<qn:metalot internallotid=\"C&quot;']\"/></qn:metalots></qn:lot>",
              event, 3);
  // Type 3 offers the lots of type 1 and 2 and the one without a type, but not the existing
  // package.
  ASSERT_EQ(pakkor.Candidates().size(), 3u);
  EXPECT_EQ(pakkor.Candidates()[0].Caption, "Lot 1: Std");
  // Lots A and the oddly quoted one are already members; B is merely on offer.
  EXPECT_EQ(pakkor.Values().MemberChecks, (std::vector<bool>{true, false, true}));

  TLotProperties lumora;
  // An empty lot text means a new lot.
  lumora.Load("", event, 4);
  ASSERT_EQ(lumora.Candidates().size(), 1u);  // only lottypeid "1"; a lot without it is not offered
  EXPECT_EQ(lumora.Candidates()[0].InternalLotID, "A");
  EXPECT_EQ(lumora.Caption(), "Lumora Lot Properties");
  EXPECT_THROW(lumora.CheckFinish(lumora.Values()), EPropertiesFinishError);

  // A unchecked and checked again, B checked, the odd-quoted member unchecked.
  TLotValues values = pakkor.Values();
  values.MemberChecks = {true, true, false};
  pakkor.CheckFinish(values);
  const TXMLNode lot = ParseLot(pakkor.GetLotXML(values, true));
  EXPECT_EQ(GetAttribute(lot, "package"), "true");
  EXPECT_EQ(GetAttribute(lot, "internaleventid"), "7");
  // Removing a member does not drop its element: it stays, marked as deleted. Two old members and
  // the added B make three.
  ASSERT_EQ(lot.SelectNodes("qn:metalots/qn:metalot").Length(), 3);
  // A stayed a member, so it must carry no deleted attribute at all.
  EXPECT_FALSE(NodeExists(lot, "qn:metalots/qn:metalot[@internallotid = 'A']/@deleted"));
  EXPECT_EQ(GetAttribute(lot.SelectSingleNode("qn:metalots/qn:metalot[@internallotid = 'B']"), "modified"), "true");
  // The second element is the oddly quoted member, which shows that its id was matched correctly.
  EXPECT_EQ(GetAttribute(lot.SelectSingleNode("qn:metalots/qn:metalot[2]"), "deleted"), "true");

  // Turned into a standard lot: every member is marked deleted.
  TLotProperties standard;
  // The lot written above is loaded again, this time as type 1, where members have no place.
  standard.Load(lot.Xml(), event, 1);
  const TXMLNode plain = ParseLot(standard.GetLotXML(standard.Values(), true));
  EXPECT_EQ(plain.SelectNodes("qn:metalots/qn:metalot[@deleted = 'true']").Length(), 3);
  EXPECT_EQ(GetAttribute(plain, "package"), "");
}

namespace {

// The test times are built in local time, while the XML holds UTC.
std::string Iso(TDateTime local) { return LocalDateTimeToISOUTC(local); }

}  // namespace

// Covers the times proposed for a new group, and how the end follows a moved start.
TEST(LotGroupProperties, ProposedTimesAndLengths) {
  // Midnight three days ahead, so the sample groups lie in the future at whatever hour the test
  // runs.
  const TDateTime day = std::floor(LocalNow()) + 3;
  // The groups run 8:00 to 8:30 and 9:00 to 10:00. Their different lengths show which one the
  // proposal copies.
  const std::string withGroup = "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"0\"><qn:lotgroups>"
                                "<qn:lotgroup starttime=\"" + Iso(day + 8.0 / 24) + "\" endtime=\"" + Iso(day + 8.5 / 24) +
                                "\"/><qn:lotgroup starttime=\"" + Iso(day + 9.0 / 24) + "\" endtime=\"" +
                                Iso(day + 10.0 / 24) + "\"/></qn:lotgroups></qn:event>";
  TLotGroupProperties next;
  next.Load("", withGroup);
  // The proposal begins where the last group ends and takes over its length, giving 10:00 to
  // 11:00. The tolerance of 1e-6 days is below a tenth of a second and absorbs the rounding of the
  // trip through text.
  EXPECT_NEAR(next.Values().Start, day + 10.0 / 24, 1e-6);
  EXPECT_NEAR(next.Values().End, day + 11.0 / 24, 1e-6);
  // Proposed times are not stored anywhere yet, so the values count as changed before the user
  // touches anything.
  EXPECT_TRUE(next.ChangedAtStart());
  EXPECT_NEAR(next.EndForStart(day + 11.0 / 24), day + 12.0 / 24, 1e-6);

  TLotGroupProperties first;
  first.Load("", "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"1\" spotlightseconds=\"90\"/>");
  const TDateTime today = std::floor(LocalNow());
  // With no earlier group to follow, the proposal is noon today for half an hour.
  EXPECT_NEAR(first.Values().Start, today + 0.5, 1e-6);
  EXPECT_NEAR(first.Values().End, today + 12.5 / 24, 1e-6);
  EXPECT_EQ(first.Values().AutoExtendSeconds, 120);
  // The spotlight time comes from the event, while the auto-extend and pending times are defaults.
  EXPECT_EQ(first.Values().SpotlightSeconds, 90);
  EXPECT_EQ(first.Values().PendingSeconds, 300);
  // Auto-extend is closed for type 1 and open for type 0, as the group below shows.
  EXPECT_FALSE(first.AutoExtendEnabled());

  TLotGroupProperties own;
  own.Load("<qn:lotgroup xmlns:qn=\"quarnel-node-2.2\" name=\"G\" autoextendseconds=\"125\" starttime=\"" +
               Iso(day + 9.0 / 24) + "\" endtime=\"" + Iso(day + 10.0 / 24) + "\"/>",
           "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"0\"/>");
  EXPECT_FALSE(own.ChangedAtStart());
  EXPECT_TRUE(own.AutoExtendEnabled());
  EXPECT_EQ(own.Values().AutoExtendSeconds, 125);  // the dialog shows 2 minutes 5 seconds
  TLotGroupValues values = own.Values();
  values.End = day + 9.5 / 24;  // editing the end keeps the duration for a moved start
  // Only the copy in values was shortened, so the object still works with the loaded hour and
  // moves the end to 11:00.
  EXPECT_NEAR(own.EndForStart(day + 10.0 / 24), day + 11.0 / 24, 1e-6);
  // A start of 9:45 after the end of 9:30 is refused; the equal times set next are accepted.
  values.Start = day + 9.75 / 24;
  EXPECT_THROW(own.CheckFinish(values), EPropertiesFinishError);
  values.Start = values.End;
  own.CheckFinish(values);
  const TXMLNode group = ParseLot(own.GetLotGroupXML(values, false));
  EXPECT_EQ(GetAttribute(group, "autoextendseconds"), "125");
  EXPECT_EQ(GetAttribute(group, "endtime"), Iso(day + 9.5 / 24));
  // The pending time is recomputed from the edited end, 300 seconds after it, and not kept from
  // the loaded group.
  EXPECT_EQ(GetAttribute(group, "pendingtime"), Iso(day + 9.5 / 24 + 300.0 / 86400));
  EXPECT_EQ(GetAttribute(group, "modified"), "");
}

// One check box serves two purposes. For type 4 it means that the date is undetermined, and
// checking it removes the start time. For a running type 0 event it locks the times, which keeps
// the start and writes timelocked.
TEST(LotGroupProperties, LockedAndUndeterminedByTypeAndLiveState) {
  // The server time lies between start and end, which is what makes the event count as running.
  const std::string liveTimes = "starttime=\"2026-01-01T00:00:00\" endtime=\"2099-01-01T00:00:00\" servertime=\"2026-06-01T00:00:00\"";
  const struct {
    std::string Event;
    bool Visible;
    const char* Caption;
    // "x" stands for some start time being present; the test compares whether it is empty, not its
    // value.
    const char* StartAfterChecking;  // "" removed
    const char* TimeLocked;
  } cases[] = {
      {"eventtype=\"4\"", true, "&Undetermined Date", "", ""},
      {"eventtype=\"0\" " + liveTimes, true, "&Locked", "x", "true"},
      {"eventtype=\"0\"", false, "&Undetermined Date", "x", ""},
  };
  for (const auto& c : cases) {
    TLotGroupProperties properties;
    properties.Load("", "<qn:event xmlns:qn=\"quarnel-node-2.2\" " + c.Event + "/>");
    EXPECT_EQ(properties.LockedVisible(), c.Visible) << c.Event;
    EXPECT_EQ(properties.LockedCaption(), c.Caption) << c.Event;
    TLotGroupValues values = properties.Values();
    // Set even where the box is hidden: in the third case the value must have no effect on the
    // XML.
    values.Locked = true;
    const TXMLNode group = ParseLot(properties.GetLotGroupXML(values, true));
    EXPECT_EQ(GetAttribute(group, "starttime").empty(), *c.StartAfterChecking == 0) << c.Event;
    EXPECT_EQ(GetAttribute(group, "timelocked"), c.TimeLocked) << c.Event;
    // A pending time is written in all three cases, even when the start was removed.
    EXPECT_FALSE(GetAttribute(group, "pendingtime").empty());
  }
  // An existing group without a start time starts checked.
  TLotGroupProperties undetermined;
  undetermined.Load("<qn:lotgroup xmlns:qn=\"quarnel-node-2.2\" name=\"G\"/>", "<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"4\"/>");
  EXPECT_TRUE(undetermined.Values().Locked);
  // Nothing was edited, yet the group counts as changed, unlike the loaded group with times in the
  // test before.
  EXPECT_TRUE(undetermined.ChangedAtStart());
}

// The question is due for a type 1 event whose bids are published, when the new end lies after the
// server time and no group already carries the reopen mark.
TEST(LotGroupProperties, ReopenQuestionOncePerProject) {
  const std::string published = "eventtype=\"1\" havebidspublished=\"1\" servertime=\"2026-06-01T00:00:00\"";
  const struct {
    std::string Event;
    bool Asked;
  } cases[] = {
      {"<qn:event xmlns:qn=\"quarnel-node-2.2\" " + published + "/>", true},
      {"<qn:event xmlns:qn=\"quarnel-node-2.2\" " + published +
           "><qn:lotgroups><qn:lotgroup isreopensealedbidlots=\"1\"/></qn:lotgroups></qn:event>",
       false},
      {"<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"1\" havebidspublished=\"0\" servertime=\"2026-06-01T00:00:00\"/>", false},
      {"<qn:event xmlns:qn=\"quarnel-node-2.2\" eventtype=\"2\" havebidspublished=\"1\" servertime=\"2026-06-01T00:00:00\"/>", false},
  };
  for (const auto& c : cases) {
    TLotGroupProperties properties;
    properties.Load("", c.Event);
    TLotGroupValues values = properties.Values();
    // The end is compared with the event's server time of June 2026, not with the clock of the
    // test machine: 2099 lies after it, January 2026 before it.
    values.End = ISOUTCToLocalDateTime("2099-01-01T00:00:00");
    EXPECT_EQ(properties.NeedsReopenQuestion(values), c.Asked) << c.Event;
    values.End = ISOUTCToLocalDateTime("2026-01-01T00:00:00");
    EXPECT_FALSE(properties.NeedsReopenQuestion(values));
  }
  TLotGroupProperties properties;
  properties.Load("", cases[0].Event);
  // Recording the consent writes the same mark that silenced the question in the second case, so
  // the next group of the project does not ask again.
  properties.SetReopened();
  EXPECT_EQ(GetAttribute(ParseLot(properties.GetLotGroupXML(properties.Values(), true)), "isreopensealedbidlots"), "1");
}
