// The qualitative and discount constraint editors, the discount factor, attribute and adjustment
// dialogs without their windows: what each reads, remembers, refuses and writes on its element.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Group North holds item Pallets; bidders 61 and 62 carry a numeric quality, item 7 a weight.
constexpr const char* RuleEvent = R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="5" bomodeltypeid="%s">
  <op:items><op:item boitemid="7" id="1" name="Pallets"/><op:item boitemid="8" id="2" name="Crates"/></op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="1" name="North">
      <op:itemgroupitem boitemgroupitemid="21" boitemid="7" quantity="5"/><op:itemgroupitem boitemgroupitemid="22" boitemid="8" quantity="5"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees>
    <op:attendee eventattendeeid="61" isqualifiedbidder="1" companyname="Bids Inc" firstname="Bea" lastname="Bidder"/>
    <op:attendee eventattendeeid="62" isqualifiedbidder="1" companyname="Paper Co" firstname="Paula" lastname="Paper"/>
  </op:attendees>
  <op:currency currencysymbol="$" currencycode="USD" currencybeforeamount="1"/>
  <op:customfields>
    <op:customfield bocustomfieldid="Q" name="Quality" isnumeric="1" defaultvalue="3" firstdimension="4" seconddimension="0"/>
    <op:customfield bocustomfieldid="T" name="Origin" isnumeric="0" defaultvalue="" firstdimension="4" seconddimension="0"/>
    <op:customfield bocustomfieldid="W" name="Weight class" isnumeric="1" defaultvalue="1" firstdimension="2" seconddimension="0"/>
    <op:customfield bocustomfieldid="QI" name="Item quality" isnumeric="1" defaultvalue="1" firstdimension="2" seconddimension="4"/>
  </op:customfields>
</op:event>)";

// Bidders are linked by applicationid and nested attributes by attributeid, so one attribute can
// mix both, as Alpha does with bidder 61 and Beta. The cycle and duplicate tests depend on this
// nesting: a link from Beta back to Alpha closes a loop. Plants has type 1, which keeps it out of
// the lists of bidder attributes.
constexpr const char* RuleScenario = R"(<qn:scenario xmlns:qn="quarnel-node-2.2" xmlns:op="quarnel-optimization-1.0"><op:scenario>
  <op:attributes>
    <op:attribute attributeid="A" attributetypeid="0" name="Alpha"><op:attributelink applicationid="61"/><op:attributelink attributeid="B"/></op:attribute>
    <op:attribute attributeid="B" attributetypeid="0" name="Beta"><op:attributelink applicationid="62"/></op:attribute>
    <op:attribute attributeid="G" attributetypeid="1" name="Plants"><op:attributelink applicationid="1"/></op:attribute>
  </op:attributes>
  <op:constraints/></op:scenario></qn:scenario>)";

// The queries in these tests use the op prefix, so it is registered on the document right after
// loading. Attr gets by with plain LoadXML because it reads root attributes and runs no query.
TXMLNode Parse(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

// The template holds one %s, the value of bomodeltypeid: "1" for a freight model, "0" otherwise.
// If it were missing, find would give npos and replace would throw std::out_of_range. A call
// parses a new document, so a test may change its event without touching another's.
TXMLNode RuleEventXml(bool freight = false) {
  std::string xml = RuleEvent;
  xml.replace(xml.find("%s"), 2, freight ? "1" : "0");
  return Parse(xml);
}

// The editors get their bidders through a callback over the event, not as a fixed list. This one
// keeps attendees whose isqualifiedbidder is '1', which both fixture attendees are.
TConstraintBidderList Qualified() {
  return [](const TXMLNode& event) { return event.SelectNodes("op:attendees/op:attendee[@isqualifiedbidder = '1']"); };
}

// "(absent)" tells a missing attribute from an empty one, a difference the minimum, maximum and
// percent checks rely on.
std::string Attr(const std::string& xml, const char* name) {
  const TXMLNode node = LoadXML(xml);
  return node.HasAttribute(name) ? node.GetAttribute(name) : "(absent)";
}

// Turns a refusal into text that can be compared. An empty result means nothing was thrown, so a
// test that expects a message also fails when the call passes. Something not derived from
// std::exception goes through to the test framework.
std::string Message(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// ---- Qualitative ---------------------------------------------------------------------------------

TEST(QualitativeConstraint, OnlyNumericBidderFieldsQualifyAndAModelWithoutThemOpensNoDialog) {
  // A numeric field is offered here when one of its two dimensions is 4: Quality has 4 and 0, Item
  // quality 2 and 4. Weight class is numeric but has 2 and 0, and Origin has a 4 but is text, so
  // neither is listed.
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  TQualitativeConstraintEdit edit(Qualified());
  edit.Load("", event, scenario);
  EXPECT_EQ(edit.FieldNames, (std::vector<std::string>{"Quality", "Item quality"}));
  // Two fields qualify, yet none is preselected. -1 stands for no choice, which Validate refuses.
  EXPECT_EQ(edit.FieldIndex, -1);
  EXPECT_EQ(edit.Name, "Qualitative: Any Bidder / Entire Package");
  // Only fields on item dimensions, or text fields.
  for (const char* id : {"Q", "QI"})
    event.SelectSingleNode(std::string("op:customfields/op:customfield[@bocustomfieldid='") + id + "']")
        .SetAttribute("seconddimension", "1");
  // The loop has already replaced Item quality's 4, but Quality has its 4 in the first dimension,
  // so that must change too. With 2/1 and 3/1 no numeric field has a 4 left. The edits go into the
  // shared event document, which a second editor then loads afresh.
  event.SelectSingleNode("op:customfields/op:customfield[@bocustomfieldid='Q']").SetAttribute("firstdimension", "2");
  event.SelectSingleNode("op:customfields/op:customfield[@bocustomfieldid='QI']").SetAttribute("firstdimension", "3");
  TQualitativeConstraintEdit none(Qualified());
  // The refusal comes from Load itself, before there is anything to edit or validate.
  EXPECT_NE(Message([&] { none.Load("", event, scenario); }).find("no qualifying fields have been defined yet"), std::string::npos);
}

TEST(QualitativeConstraint, TheSavedElementCarriesWhatTheEditorHolds) {
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  // One round trip per row: Stored is loaded, nothing is edited, and Attribute is read back from
  // the saved element. An Expected of "(absent)" means that an unset bound must leave no attribute
  // behind, not an empty or zero one.
  struct TCase {
    const char* What;
    const char* Stored;
    const char* Attribute;
    const char* Expected;
  };
  const TCase cases[] = {
      {"only a minimum: no maximum", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" minimum="3.5"/>)", "maximum", "(absent)"},
      {"only a minimum: its value", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" minimum="3.5"/>)", "minimum", "3.5"},
      {"only a maximum: no minimum", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" maximum="4"/>)", "minimum", "(absent)"},
      {"an unknown limit type reads and saves as average", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" minimum="1" thresholdtype="median"/>)", "thresholdtype", "average"},
      {"absolute stays absolute", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="QI" minimum="1" thresholdtype="absolute"/>)", "thresholdtype", "absolute"},
      {"the field is kept", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="QI" minimum="1"/>)", "bocustomfieldid", "QI"},
      {"the bid type is not this editor's: the element keeps it", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" minimum="1" bidtype="1"/>)", "bidtype", "1"},
      {"the default name", R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" minimum="1" eventattendeeid="62"/>)", "name", "Qualitative: Paper Co (Paula Paper) / Entire Package"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TQualitativeConstraintEdit edit(Qualified());
    // The freight model matters: an adjustment does get a bid type there, so finding it hidden on
    // a plain model would prove little.
    edit.Load(c.Stored, RuleEventXml(true), scenario);
    EXPECT_FALSE(edit.Items.BidTypeVisible) << "no bid type, also in a freight model";
    EXPECT_NO_THROW(edit.Validate());
    EXPECT_EQ(Attr(edit.GetConstraintXml(), c.Attribute), c.Expected);
  }
  (void)event;
}

TEST(QualitativeConstraint, FinishNeedsAFieldAndABound) {
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  TQualitativeConstraintEdit edit(Qualified());
  // The stored minimum of 2 is valid, so the unknown field is the one reason for the refusal that
  // follows.
  edit.Load(R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="gone" minimum="2"/>)", event,
            scenario);
  EXPECT_EQ(edit.FieldIndex, -1) << "a field the model no longer has leaves the box empty";
  EXPECT_EQ(Message([&] { edit.Validate(); }), "Please specify a custom field to use as the quality and try again.");
  edit.FieldIndex = 0;
  // Index 0 is Quality, which settles the field and lets the check of the bounds speak. The stored
  // element has no maximum, so after the reset neither bound is set. One bound is enough: a
  // maximum of 4.5 alone passes.
  edit.Minimum.reset();
  EXPECT_EQ(Message([&] { edit.Validate(); }), "Please specify a minimum or maximum value and try again.");
  edit.Maximum = 4.5;
  EXPECT_NO_THROW(edit.Validate());
}

// When a single bidder is chosen, RefreshApply disables and clears the visible flag but remembers
// its earlier value. Going back to the wider choice restores it, so trying out a bidder does not
// lose the user's check.
TEST(QualitativeConstraint, OneSpecificBidderParksTheApplyIndividuallyChoice) {
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  TQualitativeConstraintEdit edit(Qualified());
  edit.Load(R"(<op:constraint xmlns:op="quarnel-optimization-1.0" constrainttypeid="3" bocustomfieldid="Q" minimum="2" applybidderindividually="1"/>)",
            event, scenario);
  EXPECT_TRUE(edit.ApplyEnabled);
  EXPECT_TRUE(edit.ApplyBidderIndividually);
  edit.Bidders.Choose(1);
  edit.Bidders.Select(1, 0);
  // RefreshApply follows the change of bidder; the flag and its enabled state are read after that
  // call.
  edit.RefreshApply();
  EXPECT_FALSE(edit.ApplyEnabled);
  EXPECT_FALSE(edit.ApplyBidderIndividually);
  edit.Bidders.Choose(0);
  edit.RefreshApply();
  EXPECT_TRUE(edit.ApplyBidderIndividually) << "the earlier check comes back";
  EXPECT_EQ(Attr(edit.GetConstraintXml(), "applybidderindividually"), "1");
  // Saved while one bidder is chosen: "0".
  edit.Bidders.Choose(1);
  // The remembered check stays out of the file: the same editor that has just saved "1" now writes
  // an explicit "0", not a missing attribute.
  edit.Bidders.Select(1, 0);
  edit.RefreshApply();
  EXPECT_EQ(Attr(edit.GetConstraintXml(), "applybidderindividually"), "0");
}

// ---- Discount ------------------------------------------------------------------------------------

TEST(DiscountFactor, TheSignFollowsTheKindAndANewFactorIsAPercentDiscountInUnits) {
  // In a freight model the bidtype check below shows that a factor writes "0" even where item +
  // freight exists. An adjustment without a stored bid type starts at 2 in such a model.
  const TXMLNode event = RuleEventXml(true), scenario = Parse(RuleScenario);
  TDiscountFactorEdit fresh;
  fresh.Load("", event, scenario);
  EXPECT_TRUE(fresh.Discount);
  EXPECT_FALSE(fresh.Monetary);
  EXPECT_FALSE(fresh.MinimumMonetary);
  EXPECT_FALSE(fresh.Items.ApplyIndividuallyVisible);
  // Amount is the unsigned value the dialog holds, StoredAmount the signed text on the element.
  struct TCase {
    bool Discount;
    bool Monetary;
    double Amount;
    const char* StoredAmount;
    const char* Units;
  };
  for (const TCase& c : {TCase{false, false, 10, "10", "percent"}, TCase{true, false, 10, "-10", "percent"},
                         TCase{true, true, 250.5, "-250.5", "money"}, TCase{false, true, 0, "0", "money"}}) {
    TDiscountFactorEdit edit;
    edit.Load("", event, scenario);
    // Discount supplies the sign on saving: 10 becomes "-10" and 250.5 becomes "-250.5", while an
    // additional cost of 10 stays "10".
    edit.Discount = c.Discount;
    edit.Monetary = c.Monetary;
    edit.Amount = c.Amount;
    edit.Minimum = 100;
    const std::string xml = edit.GetFactorXml();
    EXPECT_EQ(Attr(xml, "discountamount"), c.StoredAmount);
    EXPECT_EQ(Attr(xml, "discountunits"), c.Units);
    // The minimum has its own units flag, MinimumMonetary, still false here. So minimumunits is
    // "units" even in the rows whose amount is money.
    EXPECT_EQ(Attr(xml, "minimumunits"), "units");
    EXPECT_EQ(Attr(xml, "bidtype"), "0") << "a factor concerns the item bid";
  }
  TDiscountFactorEdit loaded;
  // Loading reverses the sign rule: -10 is split into Discount and an Amount of 10.
  loaded.Load(R"(<op:factor xmlns:op="quarnel-optimization-1.0" discountamount="-10" discountunits="percent" minimum="5" minimumunits="money"/>)",
              event, scenario);
  EXPECT_TRUE(loaded.Discount);
  EXPECT_EQ(loaded.Amount, 10);
  EXPECT_TRUE(loaded.MinimumMonetary);
  // Neither an amount nor a minimum: refused; a minimum alone passes.
  TDiscountFactorEdit empty;
  empty.Load("", event, scenario);
  EXPECT_NE(Message([&] { empty.Validate(); }).find("either a discount / additional cost or a minimum"), std::string::npos);
  empty.Minimum = 100;
  EXPECT_NO_THROW(empty.Validate());
}

// CanFinish and Validate ask for different things. CanFinish wants a name and at least one factor;
// Validate also wants a factor whose discount amount is not zero. A constraint can therefore be
// ready to finish and still be refused.
TEST(DiscountConstraint, FactorsAreListedNumberedAndAtLeastOneMustDiscount) {
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  TDiscountConstraintEdit edit(Qualified());
  edit.Load("", event, scenario);
  EXPECT_EQ(edit.Name, "Discount: Any Bidder");
  EXPECT_FALSE(edit.CanFinish()) << "no factor yet";
  // An index of -1 appends a factor, while a row index replaces that row. This one has a minimum
  // but an amount of 0, so it satisfies CanFinish and not Validate.
  edit.ApplyFactor(-1, R"(<op:factor xmlns:op="quarnel-optimization-1.0" boitemid="7" discountamount="0" minimum="100" minimumunits="units"/>)");
  EXPECT_TRUE(edit.CanFinish());
  EXPECT_NE(Message([&] { edit.Validate(); }).find("at least one discount factor with a discount amount"), std::string::npos);
  edit.ApplyFactor(-1, R"(<op:factor xmlns:op="quarnel-optimization-1.0" discountamount="-5" discountunits="percent"/>)");
  edit.ApplyFactor(-1, R"(<op:factor xmlns:op="quarnel-optimization-1.0" discountamount="-250" discountunits="money" minimum="1000" minimumunits="money"/>)");
  EXPECT_NO_THROW(edit.Validate());
  const TXMLNodeList factors = edit.Factors();
  ASSERT_EQ(factors.Length(), 3);
  // FactorRow makes display text. A zero amount and a missing minimum become empty cells, and a
  // factor without boitemid reads as the entire package. Money takes the event's currency symbol,
  // two decimals and thousands separators: -250 gives "$-250.00" and 1000 gives "$1,000.00", while
  // a minimum of 100 units is plain "100".
  const TDiscountFactorRow first = edit.FactorRow(factors[0]), second = edit.FactorRow(factors[1]), third = edit.FactorRow(factors[2]);
  EXPECT_EQ(first.Items, "1. Pallets");
  EXPECT_EQ(first.Discount, "");
  EXPECT_EQ(first.Minimum, "100");
  EXPECT_EQ(second.Items, "Entire Package");
  EXPECT_EQ(second.Discount, "-5%");
  EXPECT_EQ(second.Minimum, "");
  EXPECT_EQ(third.Discount, "$-250.00");
  EXPECT_EQ(third.Minimum, "$1,000.00");
  // The factor was passed in without this attribute, so ApplyFactor has set it.
  EXPECT_EQ(factors[1].GetAttribute("modified"), "true");
  // Edited in place, then the middle one deleted: the rest are numbered 1..n.
  edit.ApplyFactor(0, R"(<op:factor xmlns:op="quarnel-optimization-1.0" boitemid="8" discountamount="0" minimum="7"/>)");
  // Indexes start at 0, so {1} removes the percent factor. The money factor, third until now, is
  // saved with number 2.
  edit.DeleteFactors({1});
  const TXMLNode saved = Parse(edit.GetConstraintXml());
  const TXMLNodeList kept = saved.SelectNodes("op:factor");
  ASSERT_EQ(kept.Length(), 2);
  EXPECT_EQ(kept[0].GetAttribute("boitemid"), "8");
  EXPECT_EQ(kept[0].GetAttribute("number"), "1");
  EXPECT_EQ(kept[1].GetAttribute("number"), "2");
  EXPECT_EQ(saved.GetAttribute("constrainttypeid"), "8");
  edit.Name.clear();
  EXPECT_FALSE(edit.CanFinish()) << "an empty name";
}

// ---- Attributes ----------------------------------------------------------------------------------

TEST(AttributeProperties, ANewAttributeListsBiddersAndTheOtherBidderAttributesButNotItself) {
  // Bidders are listed first with kind 0, then nested attributes with kind 4. Plants is missing
  // because a bidder attribute takes in attributes of its own type.
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  TAttributePropertiesEdit edit(Qualified());
  edit.Load("", event, scenario);
  EXPECT_EQ(edit.Type, 0);
  EXPECT_TRUE(edit.Members.empty());
  EXPECT_FALSE(edit.CanFinish());
  std::vector<std::string> captions;
  for (const TAttributeRow& row : edit.Rows) captions.push_back(row.Caption + "/" + std::to_string(row.Kind));
  EXPECT_EQ(captions, (std::vector<std::string>{"Bids Inc (Bea Bidder)/0", "Paper Co (Paula Paper)/0", "Alpha/4", "Beta/4"}));
  edit.Name = "Gamma";
  EXPECT_FALSE(edit.CanFinish()) << "nothing changed yet";
  // Writing the Name field directly does not count as a change, so Modified is set by hand.
  // CanFinish needs both the name and the change.
  edit.Modified = true;
  EXPECT_TRUE(edit.CanFinish());
  // Alpha's own dialog does not offer Alpha.
  TAttributePropertiesEdit alpha(Qualified());
  // Load gets the element as text, and the id in it keeps Alpha out of its own rows. Otherwise the
  // attribute could be checked as a member of itself.
  alpha.Load(scenario.SelectSingleNode("op:scenario/op:attributes/op:attribute[@attributeid='A']").Xml(), event, scenario);
  for (const TAttributeRow& row : alpha.Rows) EXPECT_NE(row.Id, "A");
  // Members holds bidder ids and attribute ids side by side: "61" is a bidder, "B" is Beta.
  EXPECT_EQ(alpha.Members, (std::set<std::string>{"61", "B"}));
}

TEST(AttributeProperties, CyclesAndBiddersNamedTwiceAreRefused) {
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  const auto stored = [&](const char* id) {
    return scenario.SelectSingleNode(std::string("op:scenario/op:attributes/op:attribute[@attributeid='") + id + "']").Xml();
  };
  // Beta contains Alpha, which contains Beta.
  TAttributePropertiesEdit beta(Qualified());
  // Row positions depend on sorting and filtering, so the loop finds the row by id and then checks
  // it by index. The scenario's own Beta still has no link to Alpha; the cycle exists in the
  // editor's members alone, and Validate has to use those in its place.
  beta.Load(stored("B"), event, scenario);
  for (int row = 0; row < static_cast<int>(beta.Rows.size()); ++row)
    if (beta.Rows[row].Id == "A") beta.SetChecked(row, true);
  EXPECT_EQ(Message([&] { beta.Validate(); }),
            "The attribute \"Alpha\" is specified more than once in one or more child attributes. Please make sure all "
            "attributes are only defined once.");
  // Beta names Bids Inc, which Alpha names too: Alpha (which contains Beta) reports it.
  TAttributePropertiesEdit twice(Qualified());
  twice.Load(stored("B"), event, scenario);
  // Beta now names 62 and 61, and Alpha names 61 and contains Beta, so Bids Inc appears twice
  // below Alpha. Beta on its own has no duplicate, which is why Validate must also look at the
  // attributes that contain the edited one.
  for (int row = 0; row < static_cast<int>(twice.Rows.size()); ++row)
    if (twice.Rows[row].Id == "61") twice.SetChecked(row, true);
  EXPECT_EQ(Message([&] { twice.Validate(); }),
            "The bidder \"Bids Inc (Bea Bidder)\" is specified more than once in one or more child attributes. Please make "
            "sure all bidders are only defined once.");
  // Item attributes are never checked.
  TAttributePropertiesEdit plants(Qualified());
  plants.Load(stored("G"), event, scenario);
  EXPECT_NO_THROW(plants.Validate());
}

TEST(AttributeProperties, TypeChangesFiltersAndTheDescriptionKeepWhatTheySay) {
  const TXMLNode event = RuleEventXml(), scenario = Parse(RuleScenario);
  // A link to an attribute the scenario no longer has is dropped when the dialog opens.
  TAttributePropertiesEdit edit(Qualified());
  edit.Load(R"(<op:attribute xmlns:op="quarnel-optimization-1.0" attributeid="N" attributetypeid="0" name="New" description="line one&lt;br /&gt;line two">
      <op:attributelink attributeid="gone"/><op:attributelink applicationid="62"/></op:attribute>)",
            event, scenario);
  EXPECT_EQ(edit.Members, (std::set<std::string>{"62"}));
  // The element marks a line break as "<br />", the editor holds "\n". Saving converts back, so
  // the description survives the round trip.
  EXPECT_EQ(edit.Description, "line one\nline two");
  // Filter to Bids Inc, check it, clear the filter: both members stay checked.
  edit.ApplyFilter("bids");
  // The filter ignores case, and SetChecked takes an index into the filtered rows, so 0 is bidder
  // 61 here. Members is kept apart from Rows, which is why the hidden 62 is not lost.
  ASSERT_EQ(edit.Rows.size(), 1u);
  edit.SetChecked(0, true);
  edit.ApplyFilter("");
  EXPECT_EQ(edit.Members, (std::set<std::string>{"61", "62"}));
  const TXMLNode saved = Parse(edit.GetAttributeXml());
  EXPECT_EQ(saved.GetAttribute("description"), "line one<br />line two");
  EXPECT_EQ(saved.SelectNodes("op:attributelink").Length(), 2);
  // Another type drops every link at once and lists items.
  edit.SetType(2);
  // Ids of one type mean nothing in another, since 62 is a bidder and not an item. Two rows
  // remain, the event's items, because no attribute of the scenario has type 2.
  EXPECT_TRUE(edit.Members.empty());
  ASSERT_EQ(edit.Rows.size(), 2u);
  // Rows are sorted by caption: the event lists Pallets before Crates.
  EXPECT_EQ(edit.Rows[0].Caption, "Crates");
  const TXMLNode item = Parse(edit.GetAttributeXml());
  EXPECT_EQ(item.GetAttribute("attributetypeid"), "2");
  EXPECT_EQ(item.SelectNodes("op:attributelink").Length(), 0);
  // Individual items carry their group path.
  edit.SetType(3);
  EXPECT_EQ(edit.Rows[0].Caption, "North > Crates");
}

// ---- Adjustments ---------------------------------------------------------------------------------

TEST(AdjustmentProperties, ANewAdjustmentIsAPercentageOfNothingForEveryBidderAndEveryItem) {
  // Unlike a new attribute, a new adjustment can be finished without a change, since 0 percent for
  // everybody is already a complete element.
  TAdjustmentPropertiesEdit edit(Qualified());
  edit.Load("", RuleEventXml(), Parse(RuleScenario));
  EXPECT_FALSE(edit.Exact);
  EXPECT_EQ(edit.Percent, 0);
  EXPECT_TRUE(edit.CanFinish()) << "Finish at once";
  EXPECT_EQ(edit.Name, "Adjustment: Any Bidder / Entire Package");
  const TXMLNode saved = Parse(edit.GetAdjustmentXml());
  EXPECT_EQ(saved.GetAttribute("units"), "percent");
  EXPECT_EQ(saved.GetAttribute("amount"), "0");
  // Load got no element, so the editor makes up the id itself. Its value is not predictable, hence
  // the test for a non-empty one.
  EXPECT_FALSE(saved.GetAttribute("adjustmentid").empty());
  EXPECT_FALSE(saved.HasAttribute("applyindividually"));
}

TEST(AdjustmentProperties, StoredFormsLoadAndSaveAsTheChosenKind) {
  struct TCase {
    const char* What;
    const char* Stored;
    bool Exact;
    const char* Amount;
    const char* Units;
  };
  // The older form keeps its value in percent. It is saved as amount plus units, so the old
  // attribute must be gone afterwards. A percentage of 250 comes back as 100 instead of being
  // refused.
  const TCase cases[] = {
      {"the older percent form", R"(<op:adjustment xmlns:op="quarnel-optimization-1.0" adjustmentid="J" percent="-5"/>)", false, "-5", "percent"},
      {"a percentage out of range is held at 100", R"(<op:adjustment xmlns:op="quarnel-optimization-1.0" adjustmentid="J" units="percent" amount="250"/>)", false, "100", "percent"},
      {"an exact amount", R"(<op:adjustment xmlns:op="quarnel-optimization-1.0" adjustmentid="J" units="money" amount="12.5"/>)", true, "12.5", "money"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TAdjustmentPropertiesEdit edit(Qualified());
    edit.Load(c.Stored, RuleEventXml(), Parse(RuleScenario));
    EXPECT_EQ(edit.Exact, c.Exact);
    EXPECT_FALSE(edit.CanFinish()) << "an existing adjustment starts unchanged";
    const std::string xml = edit.GetAdjustmentXml();
    EXPECT_EQ(Attr(xml, "amount"), c.Amount);
    EXPECT_EQ(Attr(xml, "units"), c.Units);
    EXPECT_EQ(Attr(xml, "percent"), "(absent)");
  }
  // Switching kinds keeps the other value; only the chosen one is saved.
  TAdjustmentPropertiesEdit edit(Qualified());
  edit.Load(R"(<op:adjustment xmlns:op="quarnel-optimization-1.0" adjustmentid="J" units="percent" amount="-10"/>)", RuleEventXml(),
            Parse(RuleScenario));
  // Percent and BidAmount are separate fields, and Exact picks the one that is saved. The -10
  // waits in the percent field while 4 is written, then returns when Exact is cleared.
  edit.Exact = true;
  edit.BidAmount = 4;
  EXPECT_EQ(Attr(edit.GetAdjustmentXml(), "amount"), "4");
  edit.Exact = false;
  EXPECT_EQ(Attr(edit.GetAdjustmentXml(), "amount"), "-10");
  // An exact amount that is no number is refused before the dialog shows.
  TAdjustmentPropertiesEdit bad(Qualified());
  EXPECT_ANY_THROW(bad.Load(R"(<op:adjustment xmlns:op="quarnel-optimization-1.0" units="money" amount="lots"/>)", RuleEventXml(),
                            Parse(RuleScenario)));
}

TEST(AdjustmentProperties, AnExactAmountOnItemPlusFreightIsRefused) {
  TAdjustmentPropertiesEdit edit(Qualified());
  edit.Load(R"(<op:adjustment xmlns:op="quarnel-optimization-1.0" adjustmentid="J" units="money" amount="3"/>)", RuleEventXml(true),
            Parse(RuleScenario));
  // The stored element names no bid type, which a freight model reads as 2. An exact amount cannot
  // be used with that, so Validate refuses until the bid type is changed, here to 0.
  EXPECT_EQ(edit.Items.GetBidType(), 2) << "a freight model shows item + freight by default";
  EXPECT_NE(Message([&] { edit.Validate(); }).find("You cannot specify a fixed adjustment on \"item + freight\""), std::string::npos);
  edit.Items.SetBidType(0);
  EXPECT_NO_THROW(edit.Validate());
  EXPECT_EQ(Attr(edit.GetAdjustmentXml(), "bidtype"), "0");
}

}  // namespace
