// Every method of the extension object as style sheets call it: a real libxslt transformation of a
// sourcing event, with the object created by class identifier from the settings store.

#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "XformixTestSupport.h"
#include "platform/com/ComObj.h"
#include "platform/com/ComXSL.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"
#include "xsltext/Bidvane_TLB.h"

namespace {

// Lot 10: single lot, formula for attendee 7 (inverse: (amount - Freight) / 1.05, Freight 20).
// Lot 20: ItemBid lot priced per unit with items 201 (10 x, per 1) and 202 (4 x, per 2); attendee 7
// has a lot formula (inverse: amount - 10) and an item formula on 201 (inverse: amount - Duty,
// Duty 0.5). Attendee 9 has a lot formula on 20 that changes nothing. Attendee 8 has no formula.
// Item 301 of lot 30 is priced per 0. Lot 50 is in a currency at rate 1.123456789.
std::string EventXml(const char* formulasEnabled) {
  return std::string(R"(<qn:event xmlns:qn="quarnel-node-2.2" eventtype="1" wexelformulasenabled=")") +
         formulasEnabled + R"(">
  <qn:lotgroups><qn:lotgroup>
    <qn:lot internallotid="10" lottypeid="1" price="125" badprice="12,5" name="Caf&#xE9; &#x2615; &#x4E2D;">
      <qn:bidhistory><qn:bid bidid="b1" eventattendeeid="7" internallotid="10" bidamount="150"/></qn:bidhistory>
    </qn:lot>
    <qn:lot internallotid="20" lottypeid="2" perunitpricing="1">
      <qn:items>
        <qn:item internalitemid="201" internallotid="20" quantity="10" pricedper="1" price="5"/>
        <qn:item internalitemid="202" internallotid="20" quantity="4" pricedper="2" price="8" badprice="n/a"/>
      </qn:items>
      <qn:bidhistory>
        <qn:bid bidid="b5" eventattendeeid="7" internallotid="20" bidamount="31">
          <qn:itembid internalitemid="201" internallotid="20" bidamount="2"/>
          <qn:itembid internalitemid="202" bidamount="3"/>
        </qn:bid>
      </qn:bidhistory>
    </qn:lot>
    <qn:lot internallotid="30" lottypeid="2">
      <qn:items><qn:item internalitemid="301" internallotid="30" quantity="3" pricedper="0" price="6"/></qn:items>
    </qn:lot>
    <qn:lot internallotid="40" lottypeid="1" price="12.5">
      <qn:items><qn:item internalitemid="401" internallotid="40" quantity="40" pricedper="10" price="12.5"/></qn:items>
    </qn:lot>
    <qn:lot internallotid="50" lottypeid="1" exchangerate="1.123456789" currencycode="EUR"/>
  </qn:lotgroup></qn:lotgroups>
  <qn:wexelformulas>
    <qn:formulas>
      <qn:formula postfixformula="%BidAmount% 1.05 * %Freight% +" inverseformula="%BidAmount% %Freight% - 1.05 /">
        <qn:bidder eventattendeeid="7"><qn:apply internallotid="10"/></qn:bidder>
      </qn:formula>
      <qn:formula postfixformula="%BidAmount% 10 +" inverseformula="%BidAmount% 10 -">
        <qn:bidder eventattendeeid="7"><qn:apply internallotid="20"/></qn:bidder>
      </qn:formula>
      <qn:formula postfixformula="%BidAmount% %Duty% +" inverseformula="%BidAmount% %Duty% -">
        <qn:bidder eventattendeeid="7"><qn:apply internalitemid="201"/></qn:bidder>
      </qn:formula>
      <qn:formula postfixformula="%BidAmount% 0 +" inverseformula="%BidAmount% 0 -">
        <qn:bidder eventattendeeid="9"><qn:apply internallotid="20"/></qn:bidder>
      </qn:formula>
      <qn:formula postfixformula="%BidAmount% %Missing% +" inverseformula="%BidAmount% %Missing% -">
        <qn:bidder eventattendeeid="6"><qn:apply internallotid="10"/></qn:bidder>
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
</qn:event>)";
}

// Shorthands for the style sheets' node sets.
constexpr const char* KEvent = "/qn:event";
std::string Lot(int id) { return "//qn:lot[@internallotid=" + std::to_string(id) + "]"; }

class XformixMethodsTest : public xformix_test::TRegisteredTest {
protected:
  // The text output of a style sheet whose root template is body, run over the event with a new
  // object; parameters "other" (a lot of another document) are given to the processor.
  std::string Run(const std::string& body, const char* formulasEnabled = "1") {
    TXMLDocument sheet = TXMLDocument::Create();
    sheet.LoadXML(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:qn=\"quarnel-node-2.2\" xmlns:qx=\"quarnel-extensions-1.0\" xmlns:exsl=\"http://exslt.org/common\" "
        "exclude-result-prefixes=\"qn qx exsl\"><xsl:output method=\"text\"/><xsl:param name=\"other\"/>"
        "<xsl:template match=\"/\">" +
        body + "</xsl:template></xsl:stylesheet>");
    FInput = TXMLDocument::Create();
    FInput.LoadXML(EventXml(formulasEnabled));
    FInputText = FInput.Xml();
    TXMLDocument other = TXMLDocument::Create();
    other.LoadXML("<qn:lots xmlns:qn=\"quarnel-node-2.2\"><qn:lot internallotid=\"10\" lottypeid=\"1\" price=\"230\"/></qn:lots>");
    TXSLProcessor processor = TXSLTemplate::Compile(sheet).CreateProcessor();
    processor.AddParameter("other", other.DocumentElement().FirstChild());
    processor.AddObject(std::make_shared<TComXSLExtensionObject>(CreateComObject(CLASS_Xformix)), XformixNamespaceURI);
    return processor.Transform(FInput);
  }
  std::string Value(const std::string& expression, const char* formulasEnabled = "1") {
    return Run("<xsl:value-of select=\"" + expression + "\"/>", formulasEnabled);
  }
  // The message of the transformation's failure; "" when it succeeds.
  std::string Failure(const std::string& expression, const char* formulasEnabled = "1") {
    try {
      Value(expression, formulasEnabled);
    } catch (const EOleSysError& e) {
      return e.what();
    }
    return {};
  }

  TXMLDocument FInput;
  std::string FInputText;
};

struct TCase {
  const char* Expression;
  const char* Output;
};

std::string Call(const std::string& method, const std::string& args) { return "qx:" + method + "(" + args + ")"; }

// ---- ProcessAttribute ----------------------------------------------------------------------

TEST_F(XformixMethodsTest, ProcessAttributeReadsTheAttributeOfTheFirstNode) {
  const std::string cases[][2] = {
      {Call("ProcessAttribute", Lot(10) + ", 'price'"), "125"},
      {Call("ProcessAttribute", "//qn:lot, 'internallotid'"), "10"},  // the first of several
      // Every character survives: text is UTF-8 throughout.
      {Call("ProcessAttribute", Lot(10) + ", 'name'"), "Caf\xc3\xa9 \xe2\x98\x95 \xe4\xb8\xad"},
      {Call("ProcessAttribute", Lot(10) + ", 'missing'"), ""},
      {Call("ProcessAttribute", "//qn:nothing, 'price'"), ""},
      {Call("ProcessAttribute", Lot(10) + "/@price, 'price'"), ""},  // an attribute has no attributes
      {Call("ProcessAttribute", "$other, 'price'"), "230"},          // a node of another document
      {"concat(" + Call("ProcessAttribute", KEvent + std::string(", 'wexelformulasenabled'")) + ", '|')", "1|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Value(c[0]), c[1]);
  }
  EXPECT_EQ(FInput.Xml(), FInputText);
}

// ---- Formula_TransformLotAmount ----------------------------------------------------------------

TEST_F(XformixMethodsTest, TransformLotAmountGivesTheInverseOfTheAttendeesLotFormula) {
  const std::string event = KEvent;
  const TCase cases[] = {
      {"qx:Formula_TransformLotAmount(125, /qn:event, '7', '10', true())", "100"},
      // The inverse flag is not read: the object's transformer is always the inverse one.
      {"qx:Formula_TransformLotAmount(125, /qn:event, '7', '10', false())", "100"},
      {"qx:Formula_TransformLotAmount(51, /qn:event, '7', '20', true())", "41"},
      {"qx:Formula_TransformLotAmount(125, /qn:event, '8', '10', true())", "125"},   // no formula
      {"qx:Formula_TransformLotAmount(125, /qn:event, ' 7', '99', true())", "125"},  // none for the lot
      {"qx:Formula_TransformLotAmount(//qn:lot[1]/@price, /qn:event, //qn:bid/@eventattendeeid, "
       "//qn:lot[1]/@internallotid, 1)",
       "100"},  // arguments converted as number(), string() and boolean() would
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    EXPECT_EQ(Value(c.Expression), c.Output);
  }
}

TEST_F(XformixMethodsTest, TransformLotAmountFailsOnIdsEventsAndFormulasThatDoNotWork) {
  const TCase cases[] = {
      {"qx:Formula_TransformLotAmount(125, /qn:event, 'seven', '10', true())", "'seven' is not a valid integer value"},
      {"qx:Formula_TransformLotAmount(125, /qn:event, '7', '10.5', true())", "'10.5' is not a valid integer value"},
      {"qx:Formula_TransformLotAmount(125, /qn:nothing, '7', '10', true())", "The node list AEventXML is empty."},
      {"qx:Formula_TransformLotAmount(125, 'text', '7', '10', true())", "Type mismatch."},
      {"qx:Formula_TransformLotAmount(125, /qn:event, '7', '10')", "Invalid number of parameters."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    EXPECT_EQ(Failure(c.Expression), c.Output);
  }
  // The formula engine's own error: a field the formula needs is not defined.
  EXPECT_THAT(Failure("qx:Formula_TransformLotAmount(125, /qn:event, '6', '10', true())"),
              ::testing::HasSubstr("Missing"));
}

// ---- Formula_ViewLotPrice ----------------------------------------------------------------------

TEST_F(XformixMethodsTest, ViewLotPriceShowsTheLotAmountAsTheBidderSeesIt) {
  const TCase cases[] = {
      {"qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'price', '7', false())", "100"},
      {"qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'price', '8', true())", "125"},
      // ItemBid lot: items through their formulas (201: 5 - 0.5), summed by quantity, then the
      // lot formula: 45 + 16 - 10; as a total over the 14 units priced per 1.
      {"qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=20], 'price', '7', false())", "51"},
      {"qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=20], 'price', '7', true())", "714"},
      // A lot of another document, with this event's formulas.
      {"qx:Formula_ViewLotPrice(/qn:event, $other, 'price', '7', false())", "200"},
      // A lot built by the style sheet itself.
      {"qx:Formula_ViewLotPrice(/qn:event, exsl:node-set($built)/qn:lot, 'price', '7', false())", "80"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    EXPECT_EQ(Run("<xsl:variable name=\"built\"><qn:lot internallotid=\"10\" lottypeid=\"1\" price=\"104\"/>"
                  "</xsl:variable><xsl:value-of select=\"" +
                  std::string(c.Expression) + "\"/>"),
              c.Output);
  }
  // Without formulas the lot's own attribute.
  EXPECT_EQ(Value("qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'price', '7', false())", "0"),
            "125");
}

TEST_F(XformixMethodsTest, ViewLotPriceAnswersNaNForAnyFailureAndTheTransformationGoesOn) {
  const char* cases[] = {
      "qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'badprice', '7', false())",
      "qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'missing', '7', false())",
      "qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'price', 'x', false())",
      "qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=10], 'price', '6', false())",
      "qx:Formula_ViewLotPrice(/qn:nothing, //qn:lot[@internallotid=10], 'price', '7', false())",
      "qx:Formula_ViewLotPrice(/qn:event, //qn:nothing, 'price', '7', false())",
      "qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=20], 'badprice', '7', false())",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Run(std::string("[<xsl:value-of select=\"") + c + "\"/>]"), "[NaN]");
  }
}

// ---- Formula_ViewItemPrice ---------------------------------------------------------------------

TEST_F(XformixMethodsTest, ViewItemPriceAddsTheItemsShareOfTheLotFormula) {
  const TCase cases[] = {
      // 201: 5 through its formula is 4.5, 45 in total; the lot shows 51 per unit (714 in total)
      // and its formula takes 10 more off, of which the item carries 45/51 (45/714).
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=201], 'price', '7', false())", "3.61764705882353"},
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=201], 'price', '7', true())", "44.3697478991597"},
      // No formula for the attendee: the stored amount, or stored / pricedper x quantity.
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=202], 'price', '8', false())", "8"},
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=202], 'price', '8', true())", "16"},
      // A lot formula that leaves the lot amount as it is adds nothing.
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=201], 'price', '9', true())", "50"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    EXPECT_EQ(Value(c.Expression), c.Output);
  }
}

TEST_F(XformixMethodsTest, ViewItemPriceWithoutFormulasUsesPricedPerAndQuantity) {
  EXPECT_EQ(Value("qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=401], 'price', '7', true())", "0"),
            "50");
  EXPECT_EQ(Value("qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=401], 'price', '7', false())", "0"),
            "12.5");
}

TEST_F(XformixMethodsTest, ViewItemPriceFailsTheCallWhereViewLotPriceAnswersNaN) {
  const TCase cases[] = {
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=202], 'badprice', '7', false())",
       "'n/a' is not a valid floating point value"},
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=202], 'missing', '7', false())",
       "'' is not a valid floating point value"},
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=201], 'price', '7.0', false())",
       "'7.0' is not a valid integer value"},
      {"qx:Formula_ViewItemPrice(/qn:nothing, //qn:item[@internalitemid=201], 'price', '7', false())",
       "The node list AEventXML is empty."},
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:nothing, 'price', '7', false())", "The node list AItemXML is empty."},
      // Priced per 0: a division by zero, with formulas and without.
      {"qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=301], 'price', '7', false())",
       "Floating point division by zero"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    EXPECT_EQ(Failure(c.Expression), c.Output);
  }
  EXPECT_EQ(Failure("qx:Formula_ViewItemPrice(/qn:event, //qn:item[@internalitemid=301], 'price', '7', true())", "0"),
            "Floating point division by zero");
  // The same item through the lot view answers NaN instead.
  EXPECT_EQ(Value("qx:Formula_ViewLotPrice(/qn:event, //qn:lot[@internallotid=20], 'badprice', '7', false())"), "NaN");
}

// ---- Formula_ViewBidPrice ----------------------------------------------------------------------

TEST_F(XformixMethodsTest, ViewBidPriceTakesTheItemRouteForItemBidsAndTheLotRouteOtherwise) {
  const TCase cases[] = {
      // Item bid 201 (2 of a lot bid of 20 + 6): its share of the lot formula's -10, then its own
      // formula; the bid also names its lot, and still takes the item route.
      {"qx:Formula_ViewBidPrice(/qn:event, //qn:itembid[@internalitemid=201], '7')", "0.730769230769231"},
      // Item bid 202 without an item formula: only the share of the lot formula.
      {"qx:Formula_ViewBidPrice(/qn:event, //qn:itembid[@internalitemid=202], '7')", "1.84615384615385"},
      {"qx:Formula_ViewBidPrice(/qn:event, //qn:itembid[@internalitemid=202], '8')", "3"},
      // Lot bid: the bid amount back through the lot formula, per unit.
      {"qx:Formula_ViewBidPrice(/qn:event, //qn:bid[@bidid='b1'], '7')", "123.809523809524"},
      {"qx:Formula_ViewBidPrice(/qn:event, //qn:bid[@bidid='b1'], '8')", "150"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expression);
    EXPECT_EQ(Value(c.Expression), c.Output);
  }
  // Without formulas a lot bid shows its own amount.
  EXPECT_EQ(Value("qx:Formula_ViewBidPrice(/qn:event, //qn:bid[@bidid='b1'], '7')", "0"), "150");
  EXPECT_EQ(Failure("qx:Formula_ViewBidPrice(/qn:event, //qn:bid[@bidid='b1'], '')"), "'' is not a valid integer value");
  EXPECT_EQ(Failure("qx:Formula_ViewBidPrice(/qn:event, /qn:nothing, '7')"), "The node list ABidXML is empty.");
}

// ---- ConvertByNodeExchangeRate -----------------------------------------------------------------

TEST_F(XformixMethodsTest, ConvertByNodeExchangeRateShowsAProjectAmountInTheLotsCurrencyToEightDecimals) {
  const std::string cases[][2] = {
      {Call("ConvertByNodeExchangeRate", Lot(50) + ", '3'"), "3.37037037"},  // 3.370370367
      {Call("ConvertByNodeExchangeRate", Lot(50) + ", '-2.5'"), "-2.80864197"},
      {Call("ConvertByNodeExchangeRate", Lot(50) + ", ' 100 '"), "112.3456789"},
      {Call("ConvertByNodeExchangeRate", Lot(10) + ", '150'"), "150"},  // no rate: the project's currency
      {Call("ConvertByNodeExchangeRate", Lot(50) + ", ''"), ""},        // a sealed bid has no amount
      {Call("ConvertByNodeExchangeRate", Lot(50) + ", //qn:bid[@bidid='b1']/@bidamount"), "168.51851835"},
      {Call("ConvertByNodeExchangeRate", "//qn:nothing, '7'"), "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(Value(c[0]), c[1]);
  }
  EXPECT_NE(Failure(Call("ConvertByNodeExchangeRate", Lot(50) + ", '12,5'")), "");
}

// ---- One object for a whole transformation -----------------------------------------------------

TEST_F(XformixMethodsTest, OneObjectServesEveryCallOfATransformation) {
  EXPECT_EQ(Run("<xsl:for-each select=\"//qn:lot[@internallotid=10 or @internallotid=20]\">"
                "<xsl:value-of select=\"qx:Formula_ViewLotPrice(/qn:event, ., 'price', '7', false())\"/>;"
                "<xsl:value-of select=\"qx:ProcessAttribute(., 'internallotid')\"/>;"
                "<xsl:for-each select=\"qn:items/qn:item\">"
                "<xsl:value-of select=\"qx:Formula_ViewItemPrice(/qn:event, ., 'price', '8', true())\"/>,"
                "</xsl:for-each>|</xsl:for-each>"),
            "100;10;|51;20;50,16,|");
  // The caller's document is left as it was.
  EXPECT_EQ(FInput.Xml(), FInputText);
}

}  // namespace
