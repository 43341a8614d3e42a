// The constraint editors without their windows: the item and bidder selections read and written
// on rule elements, the allocation portions, the limit's checks and validation, the exclusion
// type, and the custom constraint's style sheets (their line breaks, and sheets that reach for
// local files refused).

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Utf8Text.h"

namespace {

// Group North holds group Depot 4 with item Pallets; group South holds Pallets and Crates.
constexpr const char* Event = R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="5" bomodeltypeid="%s">
  <op:items><op:item boitemid="7" name="Pallets"/><op:item boitemid="8" name="Crates"/></op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="1" name="North">
      <op:itemgroup boitemgroupid="2" name="Depot 4"><op:itemgroupitem boitemgroupitemid="21" boitemid="7" quantity="5"/></op:itemgroup>
    </op:itemgroup>
    <op:itemgroup boitemgroupid="3" name="South">
      <op:itemgroupitem boitemgroupitemid="31" boitemid="7" quantity="2"/><op:itemgroupitem boitemgroupitemid="32" boitemid="8" quantity="9"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees>
    <op:attendee eventattendeeid="60" isowner="1" companyname="Buyer"/>
    <op:attendee eventattendeeid="61" isqualifiedbidder="1" companyname="Bids Inc" firstname="Bea" lastname="Bidder"/>
    <op:attendee eventattendeeid="62" isqualifiedbidder="1" companyname="Paper Co"/>
  </op:attendees>
</op:event>)";

// Only attribute types 0 and 1 occur here. The bidder attribute BA can therefore be chosen in the
// bidder frame, while the item attribute list stays empty and shows its placeholder.
constexpr const char* ScenarioText = R"(<qn:scenario xmlns:qn="quarnel-node-2.2" xmlns:op="quarnel-optimization-1.0"><op:scenario>
  <op:attributes><op:attribute attributeid="BA" attributetypeid="0" name="Locals"/><op:attribute attributeid="GA" attributetypeid="1" name="Plants"/></op:attributes>
  <op:constraints/></op:scenario></qn:scenario>)";

// XPath queries with the op prefix resolve only after the prefix is registered on the document, so
// every document that is queried that way has to come through here. A plain LoadXML is enough
// where only the root's own attributes are read.
TXMLNode Parse(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

// Event is a template with one %s, the model type: "1" makes a freight model, "0" a simple one.
// Each call parses a fresh document, so a test cannot change the event of another.
TXMLNode EventXml(bool freight = false) {
  std::string xml = Event;
  xml.replace(xml.find("%s"), 2, freight ? "1" : "0");
  return Parse(xml);
}

// The editors receive their bidder list as a function. This one leaves out the buyer (60), so row
// 0 of the bidder list is attendee 61 and row 1 is attendee 62; the Select calls on bidders below
// count on that order.
TConstraintBidderList Qualified() {
  return [](const TXMLNode& event) { return event.SelectNodes("op:attendees/op:attendee[@isqualifiedbidder = '1']"); };
}

// Tells a missing attribute from an empty one, which a bare GetAttribute comparison might not
// show.
std::string Attr(const std::string& xml, const char* name) {
  const TXMLNode node = LoadXML(xml);
  return node.HasAttribute(name) ? node.GetAttribute(name) : "(absent)";
}

// The option numbers passed to Choose are also the indexes into Lists: 1 groups, 3 items, 4 item
// attributes, 5 single entries of a group. Select takes such a list and a row counted from 0.
TEST(ConstraintSelection, TheItemFrameReadsRemembersAndWritesOneKey) {
  const TXMLNode event = EventXml(), scenario = Parse(ScenarioText);
  TConstraintItemSelection items;
  // Without a key: the entire package, and nothing saved.
  TXMLNode rule = Parse("<op:constraint xmlns:op='quarnel-optimization-1.0' applyindividually='x'/>");
  items.Load(rule, event, scenario);
  EXPECT_EQ(items.Chosen, 0);
  EXPECT_EQ(items.GetSelectionText(), "Entire Package");
  EXPECT_FALSE(items.BidTypeVisible) << "a simple model has no bid type";
  EXPECT_EQ(items.GetBidType(), 0);
  // Captions are whole paths in document order, a nested group directly after its parent. South is
  // therefore row 2 of this list, although its boitemgroupid is 3.
  EXPECT_EQ(items.Lists[1].Captions, (std::vector<std::string>{"North", "North > Depot 4", "South"}));
  EXPECT_EQ(items.Lists[5].Captions, (std::vector<std::string>{"North > Depot 4 > Pallets", "South > Pallets", "South > Crates"}));
  EXPECT_EQ(items.Lists[4].Captions, (std::vector<std::string>{"(no item attributes)"}));
  // Saving goes into a clone, so the rule stays as it was parsed and can serve as the starting
  // point again further down.
  TXMLNode saved = rule.CloneNode(true);
  items.Save(saved);
  // Keys may hold an empty entry, which is skipped because no attribute can have an empty name.
  for (const char* key : TConstraintItemSelection::Keys)
    if (*key) EXPECT_FALSE(saved.HasAttribute(key)) << key;
  // The unreadable "x" of the rule does not survive: applyindividually is written even when there
  // is nothing to apply.
  EXPECT_EQ(saved.GetAttribute("applyindividually"), "0") << "no box checked";
  // Group South, then the item option, then back: South again; saving writes only boitemid.
  items.Choose(1);
  items.Select(1, 2);
  items.Choose(3);
  // The row chosen in the group list does not count for the item list. An option without a row of
  // its own is invalid until one is selected.
  EXPECT_FALSE(items.IsSelectionValid());
  items.Select(3, 1);
  items.Choose(1);
  // Each option keeps its own row, so going back and forth needs no second Select: South returns
  // here and Crates two lines on.
  EXPECT_EQ(items.GetSelectionText(), "South");
  items.Choose(3);
  EXPECT_EQ(items.GetSelectionText(), "Crates");
  saved = rule.CloneNode(true);
  items.Save(saved);
  EXPECT_EQ(saved.GetAttribute("boitemid"), "8");
  // The group list still remembers South at this point, but only the key of the current option may
  // reach the element. Two keys would leave it open what the rule applies to.
  EXPECT_FALSE(saved.HasAttribute("boitemgroupid"));
  // The individual-item option takes every apply-individually box away.
  items.ClickApply(2, true);
  // Box 2 was clicked just before. The loop below accepts a box that is disabled but still
  // checked, or enabled but unchecked; what must not happen is both at once, and the combined
  // value has to come out as 0.
  items.Choose(5);
  for (int box = 1; box <= 3; ++box) EXPECT_FALSE(items.ApplyEnabled(box) && items.ApplyChecked[box]) << box;
  EXPECT_EQ(items.GetApplyIndividually(), 0);
  // An empty list shows its placeholder and stays invalid.
  items.Choose(4);
  // Row 0 is the placeholder "(no item attributes)". Selecting it is possible but gives no
  // attribute id to save, hence the invalid selection.
  items.Select(4, 0);
  EXPECT_FALSE(items.IsSelectionValid());
}

TEST(ConstraintSelection, TheBidTypeBelongsToFreightModelsAndTheBidderFrameToItsTwoKeys) {
  const TXMLNode scenario = Parse(ScenarioText);
  TConstraintItemSelection items;
  // Entry 31 is the Pallets line of group South, so its caption carries the group path and not
  // just the item name. The bidtype is deliberately not a number.
  TXMLNode rule = Parse("<op:constraint xmlns:op='quarnel-optimization-1.0' bidtype='z' boitemgroupitemid='31'/>");
  items.Load(rule, EventXml(true), scenario);
  EXPECT_TRUE(items.BidTypeVisible);
  EXPECT_EQ(items.BidType, 2) << "not a number reads as 2";
  EXPECT_EQ(items.GetSelectionText(), "South > Pallets");

  // The frame asks the function for its bidders while the event comes with Load, so one frame can
  // be loaded with different events.
  TConstraintBidderSelection bidders(Qualified());
  rule = Parse("<op:constraint xmlns:op='quarnel-optimization-1.0' eventattendeeid='61'/>");
  bidders.Load(rule, EventXml(), scenario);
  EXPECT_EQ(bidders.GetSelectionKind(), 1);
  // The contact's name follows the company in brackets. Paper Co (62) has no contact in the event,
  // which is why later checks on it only compare the start of the text.
  EXPECT_EQ(bidders.GetSelectionText(), "Bids Inc (Bea Bidder)");
  bidders.Choose(2);
  // Option 2 lists bidder attributes; its row 0 is BA, "Locals".
  bidders.Select(2, 0);
  TXMLNode saved = rule.CloneNode(true);
  bidders.Save(saved);
  EXPECT_EQ(saved.GetAttribute("eventattendeeattributeid"), "BA");
  // The clone still carried eventattendeeid='61' from the rule. Save has to remove the key of the
  // option that was left, besides writing the new one.
  EXPECT_FALSE(saved.HasAttribute("eventattendeeid"));
  bidders.Choose(0);
  EXPECT_EQ(bidders.GetSelectionText(), "Any Bidder");
}

// ApplyPortion takes the id of the portion that was edited, or an empty text for the remainder,
// and the allocation element to put in its place. The rows, the name and the remainder are worked
// out again from the portions after each call.
TEST(AllocationEditor, PortionsRowsNamesAndTheElementHandedBack) {
  const TXMLNode event = EventXml(), scenario = Parse(ScenarioText);
  TAllocationConstraintEdit edit(Qualified());
  // An empty text stands for a new constraint. It starts with a single remainder row that covers
  // the full 100 percent for any bidder, and this alone is not enough to finish.
  edit.Load("", event, scenario);
  ASSERT_EQ(edit.Rows.size(), 1u);
  EXPECT_TRUE(edit.Rows[0].Remainder);
  EXPECT_EQ(edit.Rows[0].AwardText, "100%") << "no tolerance at 100";
  EXPECT_EQ(edit.Rows[0].Bidders, "(any)");
  EXPECT_FALSE(edit.CanFinish());
  // The remainder edited with one bidder becomes a portion of its own.
  edit.ApplyPortion("", "<op:allocation xmlns:op='quarnel-optimization-1.0' allocationid='A' percent='3' eventattendeeid='62'/>");
  ASSERT_EQ(edit.Rows.size(), 2u);
  // The default tolerance is 5 points either way, cut off at zero: 3 - 5 gives 0 and 3 + 5 gives
  // 8. The remainder of 97 stays as row 0.
  EXPECT_EQ(edit.Rows[1].AwardText, "0 - 8%");
  // rfind with position 0 tests for a prefix: the result is 0 only if the text begins with the
  // company.
  EXPECT_EQ(edit.Rows[1].Bidders.rfind("Paper Co", 0), 0u) << edit.Rows[1].Bidders;
  EXPECT_TRUE(edit.CanFinish());
  // 60 and 40: no remainder, nothing to add, the shares in the name.
  edit.ApplyPortion("A", "<op:allocation xmlns:op='quarnel-optimization-1.0' allocationid='A' percent='40' eventattendeeid='62'/>");
  edit.ApplyPortion("", "<op:allocation xmlns:op='quarnel-optimization-1.0' allocationid='B' percent='60' biddercount='2'/>");
  EXPECT_EQ(edit.Rows.size(), 2u);
  EXPECT_FALSE(edit.CanAdd());
  // Portion B was added last but comes first, in the name as well as in the rows: 60 stands before
  // 40, and row 0 below is the one with the count of 2.
  EXPECT_EQ(edit.Name, "Entire Package Allocation (60 / 40)");
  EXPECT_EQ(edit.Rows[0].BidderCount, "2");
  // A portion that restricts nothing folds back into the remainder.
  edit.ApplyPortion("B", "<op:allocation xmlns:op='quarnel-optimization-1.0' allocationid='B' percent='60'/>");
  // Still two rows: the 60 percent of B without bidder or count restriction has become the
  // remainder, and A keeps its 40.
  EXPECT_EQ(edit.Rows.size(), 2u);
  EXPECT_TRUE(edit.Rows[0].Remainder);
  edit.Tolerance = 2.5;
  edit.MoneyUnits = true;
  const TXMLNode saved = LoadXML(edit.GetConstraintXml());
  EXPECT_EQ(saved.GetAttribute("tolerance"), "2.5");
  EXPECT_EQ(saved.GetAttribute("units"), "money");
  // The name was generated from the shares and not typed, so the element says that it is not a
  // custom one.
  EXPECT_EQ(saved.GetAttribute("customname"), "0");
  // The remainder is only a row of the editor and is not written; the single element is portion A.
  // The query goes by local-name() because this document was loaded without registering the op
  // prefix.
  EXPECT_EQ(saved.SelectNodes("*[local-name()='allocation']").Count(), 1) << saved.Xml();
  EXPECT_EQ(saved.SelectNodes("*[local-name()='allocation'][not(@percent)]").Count(), 0);
}

// A long slice label is cut to its first 27 characters, never inside one: the 27th byte of this
// one falls inside the "ä".
TEST(AllocationEditor, PieLabelsAreCutByCharacters) {
  std::string xml = Event;
  xml.replace(xml.find("%s"), 2, "0");
  // The umlauts are written as UTF-8 bytes. A hex escape in C++ swallows all hex digits that
  // follow it, so when changing the name, no byte may be followed directly by a digit or a letter
  // from a to f.
  xml.replace(xml.find("Paper Co"), 8, "\xC3\x96lm\xC3\xBChle Gro\xC3\x9Fh\xC3\xA4ndler S\xC3\xBC\xC3\x9Fwaren GmbH");
  const TXMLNode event = Parse(xml), scenario = Parse(ScenarioText);
  TAllocationConstraintEdit edit(Qualified());
  edit.Load("", event, scenario);
  edit.ApplyPortion("", "<op:allocation xmlns:op='quarnel-optimization-1.0' allocationid='A' percent='15' eventattendeeid='62'/>");
  ASSERT_EQ(edit.Rows.size(), 2u);
  // The remainder is 100 - 15 = 85, shown with the tolerance of 5 as 80 to 90.
  EXPECT_EQ(edit.Rows[0].SliceLabel, "80 - 90%  (any)") << "short labels stay whole";
  const std::string label = edit.Rows[1].SliceLabel;
  EXPECT_TRUE(IsValidUtf8(label)) << label;
  // The range and its two spaces take 10 characters and the name up to "ndl" takes 17, together
  // 27, then the dots. A cut after 27 bytes would keep the first byte of the "ä" without its
  // second, and the label would no longer be valid UTF-8.
  EXPECT_EQ(label, "10 - 20%  \xC3\x96lm\xC3\xBChle Gro\xC3\x9Fh\xC3\xA4ndl...");
  EXPECT_EQ(Utf8CharacterCount(label), 30);
}

TEST(AllocationEditor, APortionStartsWithTheUncoveredShareAndOneBidderTakesNoCount) {
  const TXMLNode event = EventXml(), scenario = Parse(ScenarioText);
  const TXMLNode constraint =
      Parse("<op:constraint xmlns:op='quarnel-optimization-1.0'><op:allocation allocationid='A' percent='70' eventattendeeid='61'/></op:constraint>");
  TAllocationPortionEdit portion(Qualified());
  // The constraint's other portions are read for their shares: 100 - 70 leaves 30, both as the
  // proposed percent and as the most that may be entered.
  portion.Load("", event, scenario, constraint);
  EXPECT_EQ(portion.Percent, 30);
  EXPECT_EQ(portion.MaxPercent, 30);
  EXPECT_FALSE(portion.CanFinish()) << "nothing changed yet";
  // Switching on the bidder count makes its kind selectable and proposes 1. Kind index 1 is saved
  // as "min" further down.
  portion.SetSpecify(true);
  EXPECT_TRUE(portion.KindEnabled);
  EXPECT_EQ(portion.CountText, "1");
  portion.KindIndex = 1;
  portion.CountText = "3";
  EXPECT_TRUE(portion.CanFinish());
  TXMLNode saved = LoadXML(portion.GetAllocationXml());
  EXPECT_EQ(saved.GetAttribute("biddercount"), "3");
  EXPECT_EQ(saved.GetAttribute("biddercounttype"), "min");
  EXPECT_EQ(saved.GetAttribute("percent"), "30");
  // One specific bidder: no count at all.
  portion.Bidders.Choose(1);
  portion.Bidders.Select(1, 0);
  // The portion does not watch its bidder frame: BidderChanged has to follow a change there, so
  // that the count controls match the new selection. A count makes no sense for one named bidder,
  // so both count attributes disappear from the element.
  portion.BidderChanged();
  EXPECT_FALSE(portion.CountRadiosEnabled);
  saved = LoadXML(portion.GetAllocationXml());
  EXPECT_FALSE(saved.HasAttribute("biddercount"));
  EXPECT_FALSE(saved.HasAttribute("biddercounttype"));
  EXPECT_EQ(saved.GetAttribute("eventattendeeid"), "61");
  // A count that is no whole number is refused while loading.
  EXPECT_ANY_THROW(portion.Load("<op:allocation xmlns:op='quarnel-optimization-1.0' biddercount='two'/>", event, scenario, constraint));
}

TEST(LimitEditor, AmountsAreCheckedByUnitAndTheBoxesFollowTheBidders) {
  const TXMLNode event = EventXml(), scenario = Parse(ScenarioText);
  // The upper bound of 100 is inclusive and holds for percent units only: 100 in unit 3 passes,
  // 100.5 in unit 2 fails, and 1000 in unit 0 is fine. Zero is accepted in the units tried with
  // it, a negative amount is not.
  struct TCase {
    int Units;
    double Amount;
    const char* Error;  // empty: accepted
  } cases[] = {{0, 0, ""}, {1, 0, ""}, {2, 0, ""}, {3, 100, ""}, {2, 100.5, "For percent limits"}, {0, 1000, ""},
               {1, -1, "greater than or equal to zero"}};
  for (const TCase& c : cases) {
    // A new editor for each case, so no amount or unit is carried over from the one before.
    TLimitConstraintEdit edit(Qualified());
    edit.Load("", event, scenario);
    edit.Units = c.Units;
    edit.Amount = c.Amount;
    if (!*c.Error) {
      EXPECT_NO_THROW(edit.Validate()) << c.Units << " " << c.Amount;
      continue;
    }
    try {
      edit.Validate();
      ADD_FAILURE() << c.Units << " " << c.Amount;
    } catch (const EQuarnelError& error) {
      EXPECT_NE(std::string(error.what()).find(c.Error), std::string::npos) << error.what();
    }
  }
  TLimitConstraintEdit edit(Qualified());
  edit.Load("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='2' units='percentmoney' "
            "eventattendeeattributeid='BA' applybidderindividually='1' applyawardedbidders='1' amount='12.5'/>",
            event, scenario);
  // The stored word "percentmoney" maps to unit 3 on loading and has to come back as the same word
  // at the end of the test.
  EXPECT_EQ(edit.Units, 3);
  EXPECT_TRUE(edit.ApplyBidderIndividuallyEnabled && edit.ApplyBidderIndividually);
  EXPECT_EQ(edit.Name, "Limit: Locals / Entire Package");
  // One bidder: both boxes off and saved as "0"; back to the attribute: the check returns.
  edit.Bidders.Choose(1);
  edit.Bidders.Select(1, 1);
  // As with the allocation portion, a change in the bidder frame takes effect on the boxes only
  // with this call.
  edit.UpdateChecks();
  EXPECT_FALSE(edit.ApplyBidderIndividuallyEnabled || edit.ApplyAwardedBiddersEnabled);
  edit.Bidders.Choose(2);
  edit.UpdateChecks();
  // The check mark is remembered while its box is disabled. The element saved in between would
  // nevertheless hold "0", as the next lines show for a single bidder.
  EXPECT_TRUE(edit.ApplyBidderIndividually);
  edit.Bidders.Choose(1);
  // No Select is needed here, since option 1 still remembers row 1 from before.
  edit.UpdateChecks();
  TXMLNode saved = LoadXML(edit.GetConstraintXml());
  EXPECT_EQ(saved.GetAttribute("applybidderindividually"), "0");
  EXPECT_EQ(saved.GetAttribute("applyawardedbidders"), "0");
  edit.Bidders.Choose(0);
  edit.UpdateChecks();
  // The two boxes part ways for any bidder: applying to each one individually is unavailable,
  // while the awarded bidders box can be used.
  EXPECT_FALSE(edit.ApplyBidderIndividuallyEnabled);
  EXPECT_TRUE(edit.ApplyAwardedBiddersEnabled);
  edit.AmountType = 0;
  saved = LoadXML(edit.GetConstraintXml());
  // Amount type 0 is expressed by leaving the attribute out, not by writing a zero.
  EXPECT_EQ(Attr(saved.Xml(), "amounttype"), "(absent)") << "exactly";
  EXPECT_EQ(saved.GetAttribute("amount"), "12.5");
  EXPECT_EQ(saved.GetAttribute("units"), "percentmoney");
}

TEST(ExclusionEditor, OneBidderForcesTheSimpleExclusionAndTheCountIsRemembered) {
  const TXMLNode event = EventXml(), scenario = Parse(ScenarioText);
  // Only a positive number makes the exclusion multi-way. Zero, a missing attribute and an
  // unreadable text all load as the simple type; the empty string in this table means that the
  // attribute is left out.
  const struct {
    const char* MaxBidders;
    bool MultiWay;
  } loads[] = {{"3", true}, {"0", false}, {"", false}, {"x", false}};
  for (const auto& l : loads) {
    TExclusionConstraintEdit edit(Qualified());
    edit.Load(std::string("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='5'") +
                  (*l.MaxBidders ? std::string(" maxbidders='") + l.MaxBidders + "'" : "") + "/>",
              event, scenario);
    EXPECT_EQ(edit.MultiWay, l.MultiWay) << l.MaxBidders;
  }
  TExclusionConstraintEdit edit(Qualified());
  edit.Load("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='5' maxbidders='3' bidtype='1'/>", event, scenario);
  EXPECT_EQ(edit.CountText, "3");
  edit.SetMultiWay(false);
  // The visible count is emptied with the simple type but kept aside, so switching back restores
  // the 3 without typing.
  EXPECT_TRUE(edit.CountText.empty());
  edit.SetMultiWay(true);
  EXPECT_EQ(edit.CountText, "3");
  EXPECT_EQ(Attr(edit.GetConstraintXml(), "maxbidders"), "3");
  // One specific bidder: simple, the choice unavailable, no maxbidders.
  edit.Bidders.Choose(1);
  edit.Bidders.Select(1, 0);
  // RefreshType brings type and count in line with the bidder frame, and RefreshName does the same
  // for the name once the items are chosen.
  edit.RefreshType();
  EXPECT_FALSE(edit.MultiWay || edit.TypeEnabled || edit.CountEnabled);
  edit.Items.Choose(1);
  edit.Items.Select(1, 2);
  edit.RefreshName();
  const std::string xml = edit.GetConstraintXml();
  EXPECT_EQ(Attr(xml, "maxbidders"), "(absent)");
  // The event is a simple model, for which the item frame shows no bid type. A value that was
  // loaded must still survive saving.
  EXPECT_EQ(Attr(xml, "bidtype"), "1") << "the element keeps its bid type";
  EXPECT_EQ(Attr(xml, "name"), "Exclusion: Bids Inc (Bea Bidder) / South");
  edit.Bidders.Choose(0);
  edit.RefreshType();
  EXPECT_TRUE(edit.TypeEnabled);
  // Making the choice available again does not restore the earlier multi-way setting, unlike
  // SetMultiWay(true) above, which the user asks for.
  EXPECT_FALSE(edit.MultiWay) << "still simple";
}

TEST(CustomConstraintEditor, SheetsKeepTheirLinesAndSheetsReachingForFilesAreRefused) {
  TCustomConstraintEdit edit;
  // The element carries no style sheets, so both texts are filled with the skeleton, which must
  // itself pass the check.
  edit.Load("<op:constraint xmlns:op='quarnel-optimization-1.0' constrainttypeid='0' constraintid='C'/>", EventXml());
  EXPECT_EQ(edit.ConstraintText, TCustomConstraintEdit::SkeletonStylesheet());
  EXPECT_EQ(edit.DataText, TCustomConstraintEdit::SkeletonStylesheet());
  EXPECT_NO_THROW(edit.CheckStylesheets()) << "the skeleton compiles";
  EXPECT_FALSE(edit.CanFinish());
  edit.Modified = true;
  EXPECT_FALSE(edit.CanFinish()) << "no description";
  edit.Description = "one\ntwo\r\nthree";
  EXPECT_TRUE(edit.CanFinish());
  const TXMLNode saved = LoadXML(edit.GetConstraintXml());
  // Both kinds of line end become a break mark. An XML parser turns a raw line break inside an
  // attribute into a space, so the lines would otherwise be lost on the next load.
  EXPECT_EQ(saved.GetAttribute("description"), "one<br />two<br />three");
  EXPECT_NE(saved.GetAttribute("constraintxsl").find("<br />\t<xsl:output"), std::string::npos);
  TCustomConstraintEdit again;
  again.Load(saved.Xml(), EventXml());
  // Loading turns the marks back into line feeds. The carriage return of the second line does not
  // come back.
  EXPECT_EQ(again.Description, "one\ntwo\nthree");

  const std::string head = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                           "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>\n";
  // Three stages at which a sheet can fail: an include is refused, text that is not well-formed is
  // reported with a line, and value-of without its select is good XML but does not compile.
  const struct {
    const char* What;
    std::string Sheet;
    const char* Message;
  } refused[] = {
      {"an include", head + "<xsl:include href='/etc/passwd'/></xsl:stylesheet>", "may not include"},
      {"not XML", head + "<xsl:template match='/'>\n<oops></xsl:stylesheet>", "line"},
      {"no style sheet", head + "<xsl:template match='/'><xsl:value-of/></xsl:template></xsl:stylesheet>", "not a valid style sheet"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.What);
    // Only the data text is replaced and the constraint text stays the valid skeleton, so the
    // message has to name the data text as the one at fault.
    edit.DataText = r.Sheet;
    try {
      edit.CheckStylesheets();
      ADD_FAILURE() << "compiled";
    } catch (const EQuarnelError& error) {
      EXPECT_NE(std::string(error.what()).find("The data text is not a valid style sheet"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(r.Message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
