/*
 * Checks how amounts are converted between what a bidder enters (the Wexel amount) and the bid
 * amount, by formulas or by percent and nominal factors. Most tests parse one shared project
 * document, pick lots, items and bids from it by XPath, and pass these nodes to the transformer or
 * to the free functions. Item amounts are converted first, summed by quantity into the lot, and
 * then put through the lot formula. Later tests cover digits, currency, exchange rates and totals,
 * and a last one sends typed formulas through the parser and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "tests/client/core/CoreTestSupport.h"

namespace {

// Binds the qn prefix for the XPath queries. The address must equal the one declared in the
// project XML, or the queries would match nothing.
constexpr const char* Namespaces = "xmlns:qn=\"urn:quarnel-test\"";

// A sourcing project: lot 10 (single lot), lot 20 (ItemBid lot with items 201 and 202), lot 30
// (package of 10 and 40), lot 40 (single lot), lot 50 (package="true").
// Attendee 7 has lot formulas on 10 and 20 and an item formula on 201; attendee 9 a lot formula on
// 10 without field values; attendee 8 none. Factors: attendee 7 5 % on every lot, 10 nominal on
// lot 10, 4 nominal on lot 20 (an ItemBid lot: ignored), 50 % on lot 50 (a package: ignored);
// attendee 8 20 %.
std::string ProjectXml(const char* formulasEnabled, const char* eventType = "1") {
  // With formulasEnabled "0" the formulas stay in the document but are not applied, and completing
  // a bid uses the factors instead. The event type decides which bid represents a packed lot: the
  // lowest for "1", the highest for "2".
  return std::string("<qn:event xmlns:qn=\"urn:quarnel-test\" eventtype=\"") + eventType +
         "\" wexelformulasenabled=\"" + formulasEnabled + R"(" significantdigits="2">
  <qn:lotgroups><qn:lotgroup>
    <qn:lot internallotid="10" lottypeid="1" exchangerate="1.25" startprice="200" currencysymbol="$" currencybeforeamount="1">
      <qn:bidhistory>
        <qn:bid bidid="b1" eventattendeeid="7" internallotid="10" bidamount="150"/>
        <qn:bid bidid="b2" eventattendeeid="7" internallotid="10" bidamount="140"/>
        <qn:bid bidid="b4" eventattendeeid="8" internallotid="10" bidamount="100"/>
      </qn:bidhistory>
    </qn:lot>
    <qn:lot internallotid="20" lottypeid="2" perunitpricing="1" significantdigits="4" startprice="6" minimumbiddecrement="3" currencycode="EUR">
      <qn:items>
        <qn:item internalitemid="201" internallotid="20" quantity="10" pricedper="1" startprice="5"/>
        <qn:item internalitemid="202" internallotid="20" quantity="4" pricedper="2" startprice="8"/>
      </qn:items>
      <qn:bidhistory>
        <qn:bid bidid="b5" eventattendeeid="7" internallotid="20" bidamount="31">
          <qn:itembid internalitemid="201" bidamount="2"/>
          <qn:itembid internalitemid="202" bidamount="3"/>
        </qn:bid>
      </qn:bidhistory>
    </qn:lot>
    <qn:lot internallotid="30" lottypeid="3" startprice="999">
      <qn:metalots><qn:metalot internallotid="10"/><qn:metalot internallotid="40"/></qn:metalots>
    </qn:lot>
    <qn:lot internallotid="40" lottypeid="1" startprice="50">
      <qn:bidhistory><qn:bid bidid="b6" eventattendeeid="7" internallotid="40" bidamount="60"/></qn:bidhistory>
    </qn:lot>
    <qn:lot internallotid="50" lottypeid="1" package="true"/>
  </qn:lotgroup></qn:lotgroups>
  <qn:wexelformulas>
    <qn:formulas>
      <qn:formula formula="%BidAmount% * 1.05 + %Freight%" postfixformula="%BidAmount% 1.05 * %Freight% +" inverseformula="%BidAmount% %Freight% - 1.05 / ">
        <qn:bidder eventattendeeid="7"><qn:apply internallotid="10"/></qn:bidder>
        <qn:bidder eventattendeeid="9"><qn:apply internallotid="10"/></qn:bidder>
      </qn:formula>
      <qn:formula formula="%BidAmount% + 10" postfixformula="%BidAmount% 10 +" inverseformula="%BidAmount% 10 - ">
        <qn:bidder eventattendeeid="7"><qn:apply internallotid="20"/></qn:bidder>
      </qn:formula>
      <qn:formula formula="%BidAmount% + %Duty%" postfixformula="%BidAmount% %Duty% +" inverseformula="%BidAmount% %Duty% - ">
        <qn:bidder eventattendeeid="7"><qn:apply internalitemid="201"/></qn:bidder>
      </qn:formula>
    </qn:formulas>
    <qn:wexelfields>
      <qn:wexelfield name="Freight" defaultvalue="5">
        <qn:bidder eventattendeeid="7"><qn:data internallotid="10" fieldvalue="20"/></qn:bidder>
      </qn:wexelfield>
      <qn:wexelfield name="Duty" defaultvalue="1">
        <qn:bidder eventattendeeid="7"><qn:data internalitemid="201" fieldvalue="0.5"/></qn:bidder>
      </qn:wexelfield>
    </qn:wexelfields>
  </qn:wexelformulas>
  <qn:eventwexels><qn:wexelgroup>
    <qn:attendeewexel eventattendeeid="7" ispercent="1" factor="0.05"/>
    <qn:attendeewexel eventattendeeid="7" internallotid="10" factor="10"/>
    <qn:attendeewexel eventattendeeid="7" internallotid="20" factor="4"/>
    <qn:attendeewexel eventattendeeid="7" internallotid="50" ispercent="1" factor="0.5"/>
    <qn:attendeewexel eventattendeeid="8" ispercent="1" factor="0.2"/>
  </qn:wexelgroup>
    <qn:eventwexel eventwexelid="3" ispercent="0" factor="6">
      <qn:attendeewexel eventattendeeid="11" internallotid="10" eventwexelid="3"/>
    </qn:eventwexel>
  </qn:eventwexels>
</qn:event>)";
}

TXMLNode LoadWithNamespaces(const std::string& xml) {
  TXMLNode node = LoadXML(xml);
  SetNodeSelectionNamespaces(node, Namespaces);
  return node;
}

// A free-standing bid element in the project's document.
TXMLNode NewBid(const TXMLNode& project, const std::string& xml) {
  // The fragment uses the qn prefix without declaring it, so it is parsed inside a wrapper that
  // does, and the wrapper is dropped by taking its first child.
  const TXMLNode parsed = LoadWithNamespaces("<x " + std::string(Namespaces) + ">" + xml + "</x>");
  // The copy is placed under the node passed in, together with its children. Passing the formulas
  // node therefore adds a working formula to the project.
  return AppendNodeCopy(parsed.FirstChild(), project, true);
}

// The double-based assertions need an explicit narrowing from the wider amounts.
double D(long double x) { return static_cast<double>(x); }

// The document is parsed anew for each test, so a test may change attributes freely. The lot and
// item members are nodes of that same document, and a change made through them is seen by the
// transformers.
class WexelTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come first, since the lookups below query Project.
    Project = LoadWithNamespaces(ProjectXml("1"));
    Lot10 = Lot("10");
    Lot20 = Lot("20");
    Item201 = SelectNode(Lot20, "qn:items/qn:item[@internalitemid = '201']");
    Item202 = SelectNode(Lot20, "qn:items/qn:item[@internalitemid = '202']");
  }
  TXMLNode Lot(const char* id) const {
    return SelectNode(Project, std::string("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = ") + id + "]");
  }

  TXMLNode Project, Lot10, Lot20, Item201, Item202;
  // The constructor flag chooses the stored formula: false evaluates postfixformula, from Wexel to
  // bid amount, and true evaluates inverseformula.
  TWexelFormulaTransformer Forward{false};
  TWexelFormulaTransformer Inverse{true};
};

}  // namespace

TEST_F(WexelTest, LotFormulasConvertBothWaysWithTheBiddersFields) {
  EXPECT_DOUBLE_EQ(D(Forward.TransformLotAmount(Project, 7, 10, 100)), 125);  // 100 * 1.05 + 20
  // Lot 10's inverse with attendee 7's Freight of 20: (125 - 20) / 1.05 = 100.
  EXPECT_DOUBLE_EQ(D(Inverse.TransformLotAmount(Project, 7, 10, 125)), 100);
  // The last argument sets the direction and overrides the transformer's own. Mind the order of
  // arguments: here the amount comes before the lot id, while TransformLotAmount takes the lot id
  // first.
  EXPECT_DOUBLE_EQ(D(Forward.TransformLotAmountInDirection(Project, 7, 125, 10, true)), 100);
  EXPECT_DOUBLE_EQ(D(Inverse.TransformLotAmountInDirection(Project, 7, 100, 10, false)), 125);
  // Attendee 9 has no field value: the default applies.
  EXPECT_DOUBLE_EQ(D(Forward.TransformLotAmount(Project, 9, 10, 100)), 110);
  // No formula for the bidder or the lot: unchanged.
  EXPECT_EQ(Forward.TransformLotAmount(Project, 8, 10, 100), 100);
  EXPECT_EQ(Forward.TransformLotAmount(Project, 7, 40, 100), 100);
}

// What the Wexel dialogs deleted stays in the document, flagged, until the project is saved.
TEST_F(WexelTest, DeletedFormulasAppliesAndValuesNoLongerCount) {
  const TXMLNode formulas = SelectNode(Project, "qn:wexelformulas/qn:formulas");
  // If this deleted formula still counted, attendee 7 would get 200 on lot 40.
  NewBid(formulas, R"(<qn:formula isdeleted="1" postfixformula="%BidAmount% 2 *" inverseformula="%BidAmount% 2 /">
      <qn:bidder eventattendeeid="7"><qn:apply internallotid="40"/></qn:bidder></qn:formula>)");
  // Here the formula itself is live, as isdeleted="0" shows, but its link to the lot is flagged
  // with the other attribute name. If the link counted, attendee 8 would get 300.
  NewBid(formulas, R"(<qn:formula isdeleted="0" postfixformula="%BidAmount% 3 *" inverseformula="%BidAmount% 3 /">
      <qn:bidder eventattendeeid="8"><qn:apply internallotid="40" deleted="true"/></qn:bidder></qn:formula>)");
  EXPECT_EQ(Forward.TransformLotAmount(Project, 7, 40, 100), 100);
  EXPECT_EQ(Forward.TransformLotAmount(Project, 8, 40, 100), 100);

  // A deleted value falls back to the field's default; a deleted field is unknown to the formula.
  SelectNode(Project, "qn:wexelformulas/qn:wexelfields/qn:wexelfield[@name = 'Freight']/qn:bidder/qn:data")
      .SetAttribute("deleted", "true");
  EXPECT_DOUBLE_EQ(D(Forward.TransformLotAmount(Project, 7, 10, 100)), 110);  // 100 * 1.05 + 5
  SelectNode(Project, "qn:wexelformulas/qn:wexelfields/qn:wexelfield[@name = 'Freight']").SetAttribute("isdeleted", "1");
  // The formula still applies to the lot but can no longer resolve %Freight%. It raises an error
  // and does not go on with zero.
  EXPECT_ANY_THROW(Forward.TransformLotAmount(Project, 7, 10, 100));
}

TEST_F(WexelTest, ItemFormulasUseTheItemsAndTheLotsFields) {
  // Item 201 has a Duty of 0.5 for attendee 7, so 2 becomes 2.5. Item 202 has no formula and keeps
  // its 3.
  EXPECT_DOUBLE_EQ(D(Forward.TransformItemAmountInDirection(Project, 7, 2, 201, false)), 2.5);
  EXPECT_DOUBLE_EQ(D(Forward.TransformItemAmountInDirection(Project, 7, 2.5L, 201, true)), 2);
  EXPECT_EQ(Forward.TransformItemAmountInDirection(Project, 7, 3, 202, false), 3);
  // The flag is set when a formula was applied and is otherwise left alone. A caller can pass it
  // through a run of items to learn whether one of them was adjusted, but must set it to false
  // first.
  bool applied = false;
  EXPECT_EQ(Forward.TransformItemAmount(Project, Item202, 7, 3, applied), 3);
  EXPECT_FALSE(applied);
  EXPECT_DOUBLE_EQ(D(Forward.TransformItemAmount(Project, Item201, 7, 2, applied)), 2.5);
  EXPECT_TRUE(applied);
  Forward.TransformItemAmount(Project, Item202, 7, 3, applied);
  EXPECT_TRUE(applied);  // never reset
  applied = false;
  // Reads the amount from the item's attribute and converts it in the transformer's direction: 5 -
  // 0.5 = 4.5.
  EXPECT_DOUBLE_EQ(D(Inverse.TransformItemAttribute(Project, Item201, "startprice", 7, applied)), 4.5);
  EXPECT_TRUE(applied);
}

TEST_F(WexelTest, AFieldWithoutValueOrDefaultRaisesTheConversionError) {
  SetAttribute(SelectNode(Project, "qn:wexelformulas/qn:wexelfields/qn:wexelfield[@name = 'Freight']"),
               "defaultvalue", "");
  // Attendee 7 has a Freight value of 20, so the emptied default is not needed.
  EXPECT_DOUBLE_EQ(D(Forward.TransformLotAmount(Project, 7, 10, 100)), 125);
  // Attendee 9 depends on the default. An empty text is a conversion error here and does not count
  // as zero.
  EXPECT_THROW(Forward.TransformLotAmount(Project, 9, 10, 100), EConvertError);
}

TEST_F(WexelTest, FormulaErrorsPropagate) {
  // The query yields the first formula, the one for lot 10. The edit takes effect on the next call
  // of the same transformer, as does the second one below.
  SetAttribute(SelectNode(Project, "qn:wexelformulas/qn:formulas/qn:formula"), "postfixformula", "%BidAmount% 0 /");
  EXPECT_THROW(Forward.TransformLotAmount(Project, 7, 10, 100), EZeroDivide);
  SetAttribute(SelectNode(Project, "qn:wexelformulas/qn:formulas/qn:formula"), "postfixformula", "%Unknown% 1 +");
  EXPECT_THROW(Forward.TransformLotAmount(Project, 7, 10, 100), EQuarnelError);
}

TEST_F(WexelTest, LotAttributeAmountsOfItemBidLotsAddTheTransformedItems) {
  // 10 * (5 + 0.5) / 1 + 4 * 8 / 2
  EXPECT_DOUBLE_EQ(D(Forward.LotAttributeAmount(Project, Lot20, "startprice", 7)), 71);
  // The inverse lowers item 201 by its Duty: 10 * (5 - 0.5) + 4 * 8 / 2 = 61.
  EXPECT_DOUBLE_EQ(D(Inverse.LotAttributeAmount(Project, Lot20, "startprice", 7)), 61);
  // Attendee 8 has no item formula, but the lot amount is still the sum of the items, 50 + 16, and
  // not the lot's own 6.
  EXPECT_DOUBLE_EQ(D(Forward.LotAttributeAmount(Project, Lot20, "startprice", 8)), 66);
  // The items carry no such attribute, so the lot's own value is returned.
  EXPECT_EQ(Forward.LotAttributeAmount(Project, Lot20, "minimumbiddecrement", 7), 3);
  // A single lot gives its raw attribute. Lot 10's formula is not applied at this level;
  // ItemAmountForView does that.
  EXPECT_EQ(Forward.LotAttributeAmount(Project, Lot10, "startprice", 7), 200);
}

TEST_F(WexelTest, LotBidAmountsOfItemBidLotsComeFromTheItemBids) {
  const TXMLNode b5 = SelectNode(Lot20, "qn:bidhistory/qn:bid");
  // 10 * (2 + 0.5) / 1 + 4 * 3 / 2
  EXPECT_DOUBLE_EQ(D(Forward.LotBidAmount(Project, Lot20, 7, b5)), 31);
  // A bid without item bids is looked up in the lot's history by its id.
  const TXMLNode bare = NewBid(Project, R"(<qn:bid bidid="b5" bidamount="99"/>)");
  // The amount of 99 is ignored: the id leads to the stored bid b5, whose item bids give 25 + 6.
  EXPECT_DOUBLE_EQ(D(Forward.LotBidAmount(Project, Lot20, 7, bare)), 31);
  // Without item formulas the bid's own amount stands.
  EXPECT_EQ(Forward.LotBidAmount(Project, Lot20, 8, bare), 99);
  // The first bid in the history has 150, returned without the lot formula.
  EXPECT_EQ(Forward.LotBidAmount(Project, Lot10, 7, SelectNode(Lot10, "qn:bidhistory/qn:bid")), 150);
}

TEST_F(WexelTest, MissingItemBidsWithItemAdjustmentsRaise) {
  const char* message = "The ItemBid information is not available, and item-level adjustments are occurring.";
  // Three ways to be incomplete: no bid for item 201, which has a formula; no bid for item 202,
  // which has none; and no item bids at all with an id that the history does not know. The second
  // case shows that one item formula makes the item bids of the other items necessary as well.
  for (const char* xml : {R"(<qn:bid bidamount="7"><qn:itembid internalitemid="202" bidamount="3"/></qn:bid>)",
                          R"(<qn:bid bidamount="7"><qn:itembid internalitemid="201" bidamount="3"/></qn:bid>)",
                          R"(<qn:bid bidid="none" bidamount="7"/>)"}) {
    const TXMLNode bid = NewBid(Project, xml);
    try {
      Forward.LotBidAmount(Project, Lot20, 7, bid);
      // Reached when nothing was thrown. It records the failing XML and lets the loop go on.
      ADD_FAILURE() << xml;
    } catch (const EQuarnelError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    // Attendee 8 has no item formulas, so the missing item bids do not matter and the bid's own 7
    // stands.
    EXPECT_EQ(Forward.LotBidAmount(Project, Lot20, 8, bid), 7) << xml;
  }
}

TEST_F(WexelTest, AmountsForViewWithoutFormulasAreTheLotsOwn) {
  const TXMLNode project = LoadWithNamespaces(ProjectXml("0"));
  const TXMLNode lot20 = SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = 20]");
  // An empty node means that there is no bid. The result is the lot's own 6, without summing the
  // items.
  EXPECT_EQ(Forward.ItemAmountForView(project, lot20, false, 7, "startprice", TXMLNode()), 6);
  EXPECT_EQ(Forward.ItemAmountForView(project, lot20, true, 7, "startprice", TXMLNode()), 84);  // 6 / 1 * 14
}

TEST_F(WexelTest, AmountsForViewOfSingleLots) {
  // The start price goes through the lot formula: 200 * 1.05 + 20 = 230.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, Lot10, false, 7, "startprice", TXMLNode())), 230);
  // With a bid, its amount takes the place of the start price: 150 * 1.05 + 20 = 177.5. The flag
  // asking for a total changes nothing, as lot 10 is not priced per unit.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, Lot10, true, 7, "startprice",
                                               SelectNode(Lot10, "qn:bidhistory/qn:bid"))),
                   177.5);
  EXPECT_NEAR(D(Inverse.ItemAmountForView(Project, Lot10, false, 7, "startprice", TXMLNode())), 180 / 1.05, 1e-12);
  // ItemBid lot: the transformed items (71), then the lot formula (+ 10), then per unit to total.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, Lot20, false, 7, "startprice", TXMLNode())), 81);
  // The total multiplies the unit amount by the summed item quantities, 10 + 4.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, Lot20, true, 7, "startprice", TXMLNode())), 81 * 14);
}

TEST_F(WexelTest, AmountsForViewOfPackagesAddTheBestBidsOfTheirLots) {
  // The package's own start price of 999 does not enter into the results below; they are built
  // from lots 10 and 40.
  const TXMLNode lot30 = Lot("30");
  // From this bid the discount is used, while its amount of 1 is ignored.
  const TXMLNode bid = NewBid(Project, R"(<qn:bid biddiscount="10" bidamount="1"/>)");
  // Reverse project: lowest bids, 140 on lot 10 (147 + 20) and 60 on lot 40, less 10 %.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, lot30, false, 7, "startprice", bid)), 227 * 0.9);
  // Without a bid: the packed lots' attributes, no discount.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, lot30, false, 7, "startprice", TXMLNode())), 280);
  // Forward project kinds take the highest bid.
  const TXMLNode forwardProject = LoadWithNamespaces(ProjectXml("1", "2"));
  // The lot must come from the forward project's own document, not from the fixture's.
  const TXMLNode forwardLot30 = SelectNode(forwardProject, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = 30]");
  const TXMLNode forwardBid = NewBid(forwardProject, R"(<qn:bid biddiscount="10" bidamount="1"/>)");
  // The highest bid on lot 10 is 150, which the formula turns into 177.5. With 60 from lot 40 that
  // makes 237.5 before the discount.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(forwardProject, forwardLot30, false, 7, "startprice", forwardBid)),
                   237.5 * 0.9);
  // A packed lot without a bid of the bidder shows its own attribute.
  EXPECT_DOUBLE_EQ(D(Forward.ItemAmountForView(Project, lot30, false, 8, "startprice", bid)), (100 + 50) * 0.9);
}

TEST_F(WexelTest, ItemBidsTakeTheirShareOfTheLotFormula) {
  // The lot total is worked out from the item bids, 20 + 6 = 26. The 31 stored on the bid is not
  // used for the shares.
  const TXMLNode b5 = SelectNode(Lot20, "qn:bidhistory/qn:bid");
  const TXMLNode ib201 = SelectNode(b5, "qn:itembid[@internalitemid = '201']");
  const TXMLNode ib202 = SelectNode(b5, "qn:itembid[@internalitemid = '202']");
  // Lot total 26, its Wexel total 16: item 201 (total 20) keeps 20 - 10 * 20 / 26, per unit, then
  // its own inverse formula (- 0.5); item 202 (total 6) keeps 6 - 10 * 6 / 26, per 2 of 4 units.
  const Extended w201 = Forward.TransformItemBidAmount(Project, Item201, 7, ib201);
  // Although called on the forward transformer, this goes from the bid amount back to the Wexel
  // amount, through the inverse of the lot formula and then of the item formula.
  const Extended w202 = Forward.TransformItemBidAmount(Project, Item202, 7, ib202);
  // In numbers: 20 - 7.692 leaves 12.308 for ten units, so about 1.231 each, and 0.731 after the
  // Duty is taken off.
  EXPECT_NEAR(D(w201), (20 - 10 * 20.0 / 26) / 10 - 0.5, 1e-12);
  EXPECT_NEAR(D(w202), (6 - 10 * 6.0 / 26) / 4 * 2, 1e-12);
  // Before the item formula, the shares add up to the lot's Wexel total.
  EXPECT_NEAR(D((w201 + 0.5L) * 10 + w202 / 2 * 4), 16, 1e-12);
  // Without formulas for the bidder: the bid amount itself.
  EXPECT_EQ(Forward.TransformItemBidAmount(Project, Item201, 8, ib201), 2);
}

TEST_F(WexelTest, CompletesSingleLotBidsWithFormulas) {
  // Where both amounts are present the Wexel amount counts as the entered one, and the old bid
  // amount of 1 is overwritten.
  const TXMLNode bid = NewBid(Project, R"(<qn:bid internallotid="10" wexelamount="100" bidamount="1"/>)");
  const TXMLNode done = CompleteBidAmounts(bid, Project, 7);
  EXPECT_EQ(GetAttribute(done, "bidamount"), "125");
  EXPECT_EQ(GetAttribute(done, "wexelamount"), "100");
  EXPECT_EQ(GetAttribute(bid, "bidamount"), "1");  // the given bid is only read
  EXPECT_FALSE(SameNode(done, bid));
  // Without a formula for the bidder the entered amount is the bid amount.
  const TXMLNode plain = CompleteBidAmounts(bid, Project, 8);
  EXPECT_EQ(GetAttribute(plain, "bidamount"), "100");
  // With nothing to convert, the two amounts would be equal, so the result carries no Wexel
  // amount.
  EXPECT_EQ(GetAttribute(plain, "wexelamount"), "");
  // Only a bid amount: it is the entered amount.
  const TXMLNode entered = CompleteBidAmounts(NewBid(Project, R"(<qn:bid internallotid="10" bidamount="80"/>)"), Project, 7);
  // The entered 80 moves to the Wexel amount and the bid amount becomes 80 * 1.05 + 20 = 104.
  // Since a Wexel amount takes precedence, completing such a result again would start from 80 and
  // not convert 104 a second time.
  EXPECT_EQ(GetAttribute(entered, "bidamount"), "104");
  EXPECT_EQ(GetAttribute(entered, "wexelamount"), "80");
  // Packages are left as they are.
  const TXMLNode package = NewBid(Project, R"(<qn:bid internallotid="30" wexelamount="5"/>)");
  EXPECT_EQ(CompleteBidAmounts(package, Project, 7).Xml(), package.Xml());
}

TEST_F(WexelTest, CompletesItemBidLotBidsWithFormulas) {
  // The item bids may sit inside an itembids element, as here, or directly under the bid, as in
  // the factor test. Item 202 has just a bid amount, which is taken as the entered one.
  const TXMLNode bid = NewBid(Project, R"(<qn:bid internallotid="20"><qn:itembids>
      <qn:itembid internalitemid="201" wexelamount="2"/>
      <qn:itembid internalitemid="202" bidamount="3"/></qn:itembids></qn:bid>)");
  const TXMLNode done = CompleteBidAmounts(bid, Project, 7);
  // Items: 201 2 -> 2.5 (total 25, Wexel 20), 202 3 -> 3 (total 6, Wexel 6); lot formula 31 -> 41.
  EXPECT_EQ(GetAttribute(done, "bidamount"), "41");
  // The lot's Wexel amount is the sum after the item formulas, 25 + 6, and not the 26 the bidder
  // entered. It is the value that went into the lot formula.
  EXPECT_EQ(GetAttribute(done, "wexelamount"), "31");
  const TXMLNode ib201 = SelectNode(done, "qn:itembids/qn:itembid[@internalitemid = '201']");
  const TXMLNode ib202 = SelectNode(done, "qn:itembids/qn:itembid[@internalitemid = '202']");
  EXPECT_EQ(GetAttribute(ib201, "wexelamount"), "2");
  EXPECT_EQ(GetAttribute(ib202, "wexelamount"), "3");
  const Extended b201 = XmlStrToFloat(GetAttribute(ib201, "bidamount"));
  const Extended b202 = XmlStrToFloat(GetAttribute(ib202, "bidamount"));
  // The lot formula added 10, which is spread by the items' Wexel totals. Item 201 gets 20 / 26 of
  // it over ten units, about 0.769 each, on top of its own 2.5.
  EXPECT_NEAR(D(b201), 2.0 / 26 * 10 + 2.5, 1e-12);
  // Item 202 gets 6 / 26 of the 10, about 2.308 for four units. Its price is per two units, so
  // 1.154 is added to 3.
  EXPECT_NEAR(D(b202), 3.0 / 26 * 10 + 3, 1e-12);
  // The item totals add up to the lot's bid amount.
  EXPECT_NEAR(D(b201 * 10 + b202 / 2 * 4), 41, 1e-12);

  // Without a lot formula (attendee 8 has none at all) the lot bid keeps no Wexel amount.
  const TXMLNode plain = CompleteBidAmounts(bid, Project, 8);
  // The entered item amounts are simply summed: 2 * 10 + 3 * 4 / 2 = 26.
  EXPECT_EQ(GetAttribute(plain, "bidamount"), "26");
  EXPECT_EQ(GetAttribute(plain, "wexelamount"), "");
  EXPECT_EQ(GetAttribute(SelectNode(plain, "qn:itembids/qn:itembid"), "bidamount"), "2");
  EXPECT_EQ(GetAttribute(SelectNode(plain, "qn:itembids/qn:itembid"), "wexelamount"), "");
}

TEST_F(WexelTest, CompletesBidsWithFactors) {
  // Formulas are switched off in this project, so the attendee factors take over.
  const TXMLNode project = LoadWithNamespaces(ProjectXml("0"));
  const TXMLNode single = NewBid(project, R"(<qn:bid internallotid="10" wexelamount="100"/>)");
  const TXMLNode done = CompleteBidAmounts(single, project, 7);
  // The nominal factor is added before the percentage is applied: (100 + 10) * 1.05 = 115.5. The
  // other order would give 115.
  EXPECT_EQ(GetAttribute(done, "bidamount"), "115.5");
  EXPECT_EQ(GetAttribute(done, "wexelamount"), "100");
  // Item bids directly under the bid; the ItemBid lot takes no nominal factor.
  const TXMLNode items = NewBid(project, R"(<qn:bid internallotid="20">
      <qn:itembid internalitemid="201" wexelamount="2"/><qn:itembid internalitemid="202" wexelamount="3"/></qn:bid>)");
  const TXMLNode itemsDone = CompleteBidAmounts(items, project, 7);
  EXPECT_EQ(GetAttribute(SelectNode(itemsDone, "qn:itembid[@internalitemid = '201']"), "bidamount"), "2.1");
  EXPECT_EQ(GetAttribute(SelectNode(itemsDone, "qn:itembid[@internalitemid = '202']"), "bidamount"), "3.15");
  EXPECT_EQ(GetAttribute(itemsDone, "wexelamount"), "26");
  // The lot amount takes the 5 % alone: 26 * 1.05 = 27.3. The nominal 4 assigned to lot 20 is left
  // out.
  EXPECT_EQ(GetAttribute(itemsDone, "bidamount"), "27.3");
  // No factors: both amounts equal, the Wexel amount goes.
  const TXMLNode none = CompleteBidAmounts(single, project, 9);
  EXPECT_EQ(GetAttribute(none, "bidamount"), "100");
  EXPECT_EQ(GetAttribute(none, "wexelamount"), "");
}

TEST_F(WexelTest, SumsTheBiddersFactors) {
  // Starting from -1 shows that both outputs are overwritten, not added to, so a caller need not
  // clear them.
  Extended percent = -1, nominal = -1;
  SumAttendeeWexelFactors(Project, 7, 10, percent, nominal);
  // The 5 % comes from an assignment without a lot id, which applies across lots, and the 10 from
  // one tied to lot 10.
  EXPECT_DOUBLE_EQ(D(percent), 0.05);
  EXPECT_EQ(nominal, 10);
  SumAttendeeWexelFactors(Project, 7, 20, percent, nominal);  // ItemBid lot: no nominal
  EXPECT_DOUBLE_EQ(D(percent), 0.05);
  EXPECT_EQ(nominal, 0);
  // For a package even the general 5 % is dropped, along with the 50 % assigned to the lot itself.
  SumAttendeeWexelFactors(Project, 7, 50, percent, nominal);  // package: nothing
  EXPECT_EQ(percent, 0);
  EXPECT_EQ(nominal, 0);
  SumAttendeeWexelFactors(Project, 8, 40, percent, nominal);
  EXPECT_DOUBLE_EQ(D(percent), 0.2);
  EXPECT_EQ(nominal, 0);
  // An assignment holding only its link takes its factor's values.
  SumAttendeeWexelFactors(Project, 11, 10, percent, nominal);
  // Attendee 11's assignment has no factor of its own; its eventwexelid leads to the nominal
  // factor of 6.
  EXPECT_EQ(percent, 0);
  EXPECT_EQ(nominal, 6);
}

TEST_F(WexelTest, SumsItemBidsIntoTheLotBid) {
  const auto lotBid = [&](const char* xml) { return NewBid(Project, xml); };
  const TXMLNode complete = lotBid(R"(<qn:bid wexelamount="99">
      <qn:itembid internalitemid="201" bidamount="2.5" wexelamount="2"/>
      <qn:itembid internalitemid="202" bidamount="3" wexelamount="3"/></qn:bid>)");
  // Writes into the bid it is given: 2.5 * 10 + 3 * 4 / 2 = 31, and 2 * 10 + 3 * 4 / 2 = 26 in
  // place of the old 99.
  SumItemBidsIntoLotBid(Lot20, complete);
  EXPECT_EQ(GetAttribute(complete, "bidamount"), "31");
  EXPECT_EQ(GetAttribute(complete, "wexelamount"), "26");

  const TXMLNode noWexel = lotBid(R"(<qn:bid wexelamount="99">
      <qn:itembid internalitemid="201" bidamount="2.5" wexelamount="2"/>
      <qn:itembid internalitemid="202" bidamount="3"/></qn:bid>)");
  // One item bid has no Wexel amount, so that sum would be partial. The bid amount is still
  // computed, and the lot's existing Wexel amount stays untouched.
  SumItemBidsIntoLotBid(Lot20, noWexel);
  EXPECT_EQ(GetAttribute(noWexel, "bidamount"), "31");
  EXPECT_EQ(GetAttribute(noWexel, "wexelamount"), "99");

  // In these bids item 202 has no matching item bid. The second one has the right number of item
  // bids, but 203 is not an item of the lot, so matching goes by id and not by count.
  for (const char* xml : {R"(<qn:bid bidamount="1" wexelamount="1"><qn:itembid internalitemid="201" bidamount="2.5"/></qn:bid>)",
                          R"(<qn:bid bidamount="1" wexelamount="1"><qn:itembid internalitemid="201" bidamount="2.5"/>
                               <qn:itembid internalitemid="203" bidamount="3"/></qn:bid>)",
                          // an id that would widen the query if it were pasted into it
                          R"(<qn:bid bidamount="1" wexelamount="1"><qn:itembid internalitemid="201" bidamount="2.5"/>
                               <qn:itembid internalitemid='203" or "1"="1' bidamount="3"/></qn:bid>)"}) {
    const TXMLNode incomplete = lotBid(xml);
    SumItemBidsIntoLotBid(Lot20, incomplete);
    // Both old amounts are cleared, because a partial sum or a leftover value would look like a
    // complete bid.
    EXPECT_EQ(GetAttribute(incomplete, "bidamount"), "") << xml;
    EXPECT_EQ(GetAttribute(incomplete, "wexelamount"), "") << xml;
  }
}

TEST_F(WexelTest, DigitsAndCurrencyComeFromTheNodes) {
  EXPECT_EQ(GetNodeSignificantDigits(Item201), 4);  // from its lot, before the project's 2
  EXPECT_EQ(GetNodeSignificantDigits(Lot10), 2);
  // With the attribute on neither node, two digits are the default.
  EXPECT_EQ(GetNodeSignificantDigits(LoadXML("<a><b/></a>").FirstChild()), 2);
  // The search stops at the nearest node that has the attribute. Its unreadable "x" gives the
  // default of 2, not the parent's 3.
  EXPECT_EQ(GetNodeSignificantDigits(LoadXML("<a significantdigits='3'><b significantdigits='x'/></a>").FirstChild()), 2);
  EXPECT_EQ(RoundToNodeDigits(Item201, 1.23456L), 1.2346L);
  // The lot has a symbol and asks for it before the amount; lot 20 has a currency code, which goes
  // after it.
  EXPECT_EQ(FormatNodeCurrencyAmount(Lot10, false, 1234.5L), "$1,234.50");
  EXPECT_EQ(FormatNodeCurrencyAmount(Lot20, false, 1234.56789L), "1,234.5679 EUR");
  // Four digits are allowed here, yet a whole amount prints with two decimals.
  EXPECT_EQ(FormatNodeCurrencyAmount(Item201, false, 2), "2.00");  // currency attributes are the node's own
}

TEST_F(WexelTest, ExchangeRatesAndRescaling) {
  EXPECT_EQ(ConvertByNodeExchangeRate(Lot10, false, 100), 125);
  // A lot without an exchange rate is treated as having a rate of 1, and so is one whose rate
  // cannot be read, as "n/a" below shows.
  EXPECT_EQ(ConvertByNodeExchangeRate(Lot20, false, 100), 100);
  EXPECT_EQ(DivideByNodeExchangeRate(Lot10, 125), 100);
  EXPECT_EQ(DivideByNodeExchangeRate(Lot20, 125), 125);
  SetAttribute(Lot20, "exchangerate", "n/a");
  EXPECT_EQ(ConvertByNodeExchangeRate(Lot20, true, 100), 100);
  SetAttribute(Lot20, "exchangerate", "0");
  // Zero is a readable rate, so it is not replaced by 1 and the division raises.
  EXPECT_THROW(DivideByNodeExchangeRate(Lot20, 1), EZeroDivide);

  // Multiplies by the first number and divides by the second: 200 * 3 / 2 = 300.
  RescaleNodeAttribute(Lot10, "startprice", 3, 2);
  EXPECT_EQ(GetAttribute(Lot10, "startprice"), "300");
  RescaleNodeAttribute(Lot10, "reserveprice", 3, 2);
  // Rescaling must not create an attribute that was not there.
  EXPECT_FALSE(Lot10.HasAttribute("reserveprice"));
  EXPECT_THROW(RescaleNodeAttribute(Lot10, "startprice", 3, 0), EZeroDivide);
}

TEST_F(WexelTest, TotalsOfLotsAndItems) {
  // Item 202 is priced per 2 units and has 4 of them: 3 / 2 * 4 = 6.
  EXPECT_EQ(ItemAmountToTotal(Item202, 3), 6);
  EXPECT_EQ(LotAmountToTotal(Lot20, 2), 28);  // per unit: 2 / 1 * (10 + 4)
  // Lot 10 is not priced per unit, so its amount already is the total.
  EXPECT_EQ(LotAmountToTotal(Lot10, 2), 2);
  SetAttribute(Item202, "pricedper", "0");
  EXPECT_EQ(MessageOf<EZeroDivide>([&] { ItemAmountToTotal(Item202, 3); }), "Floating point division by zero");
  SetAttribute(Item202, "quantity", "");
  // A lot priced per unit needs the quantities of its items, and an empty one is an error here,
  // not a zero.
  EXPECT_THROW(LotAmountToTotal(Lot20, 2), EConvertError);
}

// Formulas typed by the buyer, stored with their inverse as the sourcing module stores them,
// take amounts there and back.
TEST(WexelRoundTrip, StoredInverseFormulasUndoTheForwardFormulas) {
  // The four formulas put the amount in different places: inside a factor, as a plain product, on
  // the right of a subtraction, and in a divisor. Each place needs its own steps to solve for it.
  for (const char* typed : {"(%BidAmount% + %Freight%) * %Rate%", "%BidAmount% * %Rate% - %Freight%",
                            "%Freight% - %BidAmount% / %Rate%", "%Rate% * 1000 / (%BidAmount% + %Freight%)"}) {
    TSimpleFormulaParser parser;
    // The typed formulas mark their fields with percent signs, so the parser is told the delimiter
    // before it gets the text.
    parser.SetVariableDelimiter("%");
    parser.SetFormula(typed);
    const std::string postfix = parser.GetPostfixFormula();
    // The solved formula again calls its input BidAmount, because the transformer supplies the
    // amount under that name in both directions.
    const std::string inverse = parser.SolveFor("BidAmount", "BidAmount");
    TXMLNode project = LoadXML(R"(<qn:event xmlns:qn="urn:quarnel-test" wexelformulasenabled="1">
      <qn:lotgroups><qn:lotgroup><qn:lot internallotid="1" lottypeid="1"/></qn:lotgroup></qn:lotgroups>
      <qn:wexelformulas><qn:formulas><qn:formula>
        <qn:bidder eventattendeeid="3"><qn:apply internallotid="1"/></qn:bidder></qn:formula></qn:formulas>
      <qn:wexelfields>
        <qn:wexelfield name="Freight" defaultvalue="12.5"/>
        <qn:wexelfield name="Rate" defaultvalue="1.1"/></qn:wexelfields></qn:wexelformulas></qn:event>)");
    // Without this binding the prefixed query on the next line could not be resolved.
    SetNodeSelectionNamespaces(project, Namespaces);
    const TXMLNode formula = SelectNode(project, "qn:wexelformulas/qn:formulas/qn:formula");
    SetAttribute(formula, "postfixformula", postfix);
    SetAttribute(formula, "inverseformula", inverse);
    TWexelFormulaTransformer forward(false);
    TWexelFormulaTransformer inverseTransformer(true);
    // The amounts avoid -12.5, which would cancel the Freight default of 12.5 and make the divisor
    // of the last formula zero.
    for (long double amount : {100.0L, 2.75L, -40.0L}) {
      // The first formula turns 100 into (100 + 12.5) * 1.1 = 123.75, and the inverse takes it
      // back by 123.75 / 1.1 - 12.5.
      const Extended bid = forward.TransformLotAmount(project, 3, 1, amount);
      // A tolerance is needed because 1.1 has no exact binary form and the way back divides by it.
      EXPECT_NEAR(D(inverseTransformer.TransformLotAmount(project, 3, 1, bid)), D(amount), 1e-9) << typed;
    }
  }
}
