// The captions of the model's parts and the freight selection the installed style sheet makes on
// a small freight model: brackets at their edges, the full-load rate, missing rates, the
// conservative sharing among bidders, excluded entries and the scenario's overrides.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "tests/TestPaths.h"

namespace {

// Two groups (Bars inside Steel); a freight sheet by weight with brackets from 0, 2000 and 4000
// units and a full-load rate for 6000 units; carrier 9 bids on both groups but has no rate for
// Bars from 4000 units; carrier 8 is a bidder without freight bids.
constexpr const char* Model = R"(<op:event xmlns:op="quarnel-optimization-1.0" bomodeltypeid="1">
  <op:items>
    <op:item boitemid="1" id="1" name="Coil" weight="1000" volume="2"/>
    <op:item boitemid="2" id="2" name="Bolt" weight="1" volume="0.001"/>
  </op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="10" id="1" name="Steel">
      <op:itemgroupitem boitemgroupitemid="100" boitemgroupid="10" boitemid="1" quantity="12"/>
      <op:itemgroupitem boitemgroupitemid="101" boitemgroupid="10" boitemid="2" quantity="0"/>
      <op:itemgroup boitemgroupid="11" id="3" name="Bars">
        <op:itemgroupitem boitemgroupitemid="110" boitemgroupid="11" boitemid="2" quantity="6000"/>
      </op:itemgroup>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees>
    <op:attendee eventattendeeid="7" isqualifiedbidder="1"/>
    <op:attendee eventattendeeid="8" isqualifiedbidder="1"/>
    <op:attendee eventattendeeid="9"/>
  </op:attendees>
  <op:freightsheets>
    <op:freightsheet bofreightsheetid="50" id="1" name="Road" freightunittypeid="0" maximumunits="6000" pricedper="1000">
      <op:freightbrackets>
        <op:freightbracket bofreightsheetbracketid="51" minimum="0"/>
        <op:freightbracket bofreightsheetbracketid="52" minimum="2000"/>
        <op:freightbracket bofreightsheetbracketid="53" minimum="4000"/>
        <op:freightbracket bofreightsheetbracketid="54"/>
      </op:freightbrackets>
    </op:freightsheet>
  </op:freightsheets>
  <op:freightbids>
    <op:freightbid eventattendeeid="9" bofreightsheetid="50">
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="51" bidamount="40"/>
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="52" bidamount="35"/>
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="53" bidamount="30"/>
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="54" bidamount="600"/>
      <op:freightbracketbid boitemgroupid="11" bofreightsheetbracketid="51" bidamount="20"/>
      <op:freightbracketbid boitemgroupid="11" bofreightsheetbracketid="52" bidamount="18"/>
    </op:freightbid>
  </op:freightbids>
</op:event>)";

// Points two process-wide settings at the style sheets of the source tree for the duration of one
// test and puts them back afterwards. The tests share one event document within a test, so a
// selection made by one call is still there at the next.
class FreightSelection : public ::testing::Test {
protected:
  FreightSelection() {
    // The style sheet is looked up below this folder when a selection is made, so setting it here
    // reaches all the calls in the tests.
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    // The style sheets as the source tree holds them, in plain text.
    GDebugXml = true;
    EnsureSelectionNamespace(Event, "op", "xmlns:op='quarnel-optimization-1.0'");
  }
  ~FreightSelection() override {
    GXslRootFolder = FSaved;
    GDebugXml = FSavedDebugXml;
  }

  // "carrier:group=rate@bracket ..." of the model's selection.
  std::string Selection() const {
    std::string text;
    for (const TXMLNode& bidder : Event.SelectNodes("op:freightselection/op:freightbidder")) {
      text += (text.empty() ? "" : " ") + bidder.GetAttribute("eventattendeeid") + ":";
      for (const TXMLNode& group : bidder.SelectNodes("op:freightbidderitemgroup"))
        text += group.GetAttribute("boitemgroupid") + "=" + group.GetAttribute("bidamount") + "@" +
                group.GetAttribute("bofreightsheetbracketid") + ";";
    }
    return text;
  }

  TXMLNode Event = LoadXML(Model);

private:
  // These initializers run before the constructor's body, so they catch the values from before the
  // change. Moving the assignments into an initializer of an earlier member would save the changed
  // ones.
  std::string FSaved = GXslRootFolder;
  bool FSavedDebugXml = GDebugXml;
};

TEST_F(FreightSelection, PicksEachCarriersBracketAndRateByTheScenariosShipments) {
  // Shipments may be a fraction, as the case with 1.5 shows. Overrides is the flag passed to the
  // selection, independent of whether the scenario contains any.
  struct TCase {
    const char* Name;
    int Type;
    double Shipments;
    const char* Scenario;  // the op:scenario's content
    bool Overrides;
    const char* Expected;
  };
  // One override of each kind: group 10 gets a typed rate without a bracket, group 11 a forced
  // bracket without a rate.
  const char* const overrides =
      "<op:freightoverrides><op:freightoverride eventattendeeid='9' boitemgroupid='10' bidamount='12.5'/>"
      "<op:freightoverride eventattendeeid='9' boitemgroupid='11' bofreightsheetbracketid='51'/></op:freightoverrides>";
  // Units per shipment decide the bracket: Steel has 12000 units and Bars 6000. Six shipments give
  // 2000 and 1000, so brackets 52 and 51; eight give 1500 for Steel, still bracket 51. Two
  // shipments fill the 6000 of a load, priced 600 / 6 = 100 per 1000 units. With 1.5 shipments
  // Bars reaches 4000, where carrier 9 has no rate. Type 1 halves the 4000 of three shipments to
  // 2000. A forced full load takes min(12000, 6000) units and again gives 100, not the 150 that
  // 4000 units would.
  const TCase cases[] = {
      // Steel carries 12 coils of 1000 (the bolts of quantity 0 count nothing), Bars 6000 bolts of 1.
      {"shipments at a bracket's minimum take that bracket", 2, 6, "", false, "9:10=35@52;11=20@51;"},
      {"below the next minimum stays in the lower bracket", 2, 8, "", false, "9:10=40@51;11=20@51;"},
      {"the top bracket with a minimum", 2, 3, "", false, "9:10=30@53;11=18@52;"},
      {"a full load is priced per load over the sheet's capacity", 2, 2, "", false, "9:10=100@54;11=18@52;"},
      {"a group without a rate in its bracket is left out", 2, 1.5, "", false, "9:10=100@54;"},
      {"type 1 shares each shipment among the two bidders", 1, 3, "", false, "9:10=35@52;11=20@51;"},
      {"type 3 ships as type 2", 3, 3, "", false, "9:10=30@53;11=18@52;"},
      {"an excluded entry carries nothing: the lowest bracket", 2, 3,
       "<op:excludeitems><op:excludeitem boitemgroupitemid='100'/></op:excludeitems>", false, "9:10=40@51;11=18@52;"},
      {"overrides: a typed rate, a forced bracket", 2, 3, overrides, true, "9:10=12.5@53;11=20@51;"},
      {"overrides not used", 2, 3, overrides, false, "9:10=30@53;11=18@52;"},
      {"a forced full load is spread over the group's units, at most the sheet's capacity, whatever the shipments", 2, 3,
       "<op:freightoverrides><op:freightoverride eventattendeeid='9' boitemgroupid='10' bofreightsheetbracketid='54'/></op:freightoverrides>",
       true, "9:10=100@54;11=18@52;"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case's content is pasted into op:scenario as text, so it must use the op prefix declared
    // on the root here.
    const TXMLNode scenario = LoadXML(std::string("<qn:scenario xmlns:qn='quarnel-node-2.2' xmlns:op='quarnel-optimization-1.0'>"
                                                  "<op:scenario freightselectiontypeid='") +
                                      std::to_string(c.Type) + "'>" + c.Scenario + "</op:scenario></qn:scenario>");
    ApplyFreightSelection(Event, scenario, c.Type, c.Overrides, c.Shipments);
    EXPECT_EQ(Selection(), c.Expected);
    // The event keeps the selection of the previous case, so applying has to replace it. A second
    // element would also show up twice in the text compared above.
    EXPECT_EQ(Event.SelectNodes("op:freightselection").Length(), 1) << "one selection, whatever there was";
    // Attendee 8 is a qualified bidder and is counted in the sharing of type 1, but has no freight
    // bid to choose from.
    EXPECT_FALSE(Event.SelectSingleNode("op:freightselection/op:freightbidder[@eventattendeeid='8']"))
        << "a bidder without freight bids is no carrier";
  }
}

TEST_F(FreightSelection, AFailingStyleSheetLeavesTheModelWithoutSelection) {
  // A scenario without an op:scenario element is enough here: type, overrides flag and shipments
  // come as arguments.
  const TXMLNode scenario = LoadXML("<qn:scenario xmlns:qn='quarnel-node-2.2'/>");
  ApplyFreightSelection(Event, scenario, 2, false, 1);
  ASSERT_TRUE(Event.SelectSingleNode("op:freightselection"));
  // The first call has left a valid selection behind. With the style sheet out of reach the second
  // call must throw and also take that old selection away, so that nobody goes on with results
  // that do not belong to the current input. The destructor restores the folder.
  GXslRootFolder = "/nonexistent-folder/";
  EXPECT_ANY_THROW(ApplyFreightSelection(Event, scenario, 2, false, 1));
  EXPECT_FALSE(Event.SelectSingleNode("op:freightselection"));
}

TEST_F(FreightSelection, CaptionsOfGroupsItemsEntriesSelectionsAndBrackets) {
  // Bars is nested inside Steel, so the query searches at any depth. The numbers in the caption
  // are the id attributes along the path, 1 and 3, not the boitemgroupid values 10 and 11.
  const TXMLNode bars = Event.SelectSingleNode("op:itemgroups//op:itemgroup[@boitemgroupid='11']");
  EXPECT_EQ(ItemGroupCaption(bars), "1.3. Steel > Bars");
  EXPECT_EQ(ItemGroupCaption(Event.SelectSingleNode("op:itemgroups/op:itemgroup")), "1. Steel");
  EXPECT_EQ(ItemCaption(Event.SelectSingleNode("op:items/op:item")), "1. Coil");
  // The entry itself holds only a boitemid, which is why the event is passed along to find the
  // name "Bolt".
  EXPECT_EQ(ItemGroupEntryCaption(bars.SelectSingleNode("op:itemgroupitem"), Event), "1.3. Steel > Bars > Bolt");

  // The id a1 is used twice, once with type 2 and once with type 1. The two captions expected
  // below come out right only if the lookup goes by type as well as by id.
  const TXMLNode model = LoadXML(
      "<op:scenario xmlns:op='quarnel-optimization-1.0'><op:attributes>"
      "<op:attribute attributeid='a1' attributetypeid='2' name='Long lead'/>"
      "<op:attribute attributeid='a1' attributetypeid='1' name='Heavy groups'/>"
      "<op:attribute attributeid='a3' attributetypeid='3' name=\"Bolts' entries\"/></op:attributes></op:scenario>");
  EnsureSelectionNamespace(model, "op", "xmlns:op='quarnel-optimization-1.0'");
  // An element with several keys is described by one of them, the group before the item. An id
  // that matches no item leaves both its number and its name empty, so just the separator remains,
  // and a key that concerns no items at all reads as the entire package.
  const struct {
    const char* Keys;
    const char* Caption;
  } selections[] = {
      {"boitemgroupid='11' boitemid='1'", "1.3. Steel > Bars"},  // the first key wins
      {"itemgroupattributeid='a1'", "Heavy groups"},
      {"boitemid='2'", "2. Bolt"},
      {"itemattributeid='a1'", "Long lead"},
      {"boitemgroupitemid='110'", "1.3. Steel > Bars > Bolt"},
      {"itemgroupitemattributeid='a3'", "Bolts' entries"},
      {"boitemid=\"x' or '1'='1\"", ". "},  // a key is only ever a value in the query
      {"eventattendeeid='7'", "Entire Package"},
  };
  for (const auto& s : selections) {
    SCOPED_TRACE(s.Keys);
    const TXMLNode element = LoadXML(std::string("<op:constraint xmlns:op='quarnel-optimization-1.0' ") + s.Keys + "/>");
    EXPECT_EQ(SelectionCaption(element, model, Event), s.Caption);
  }

  // Minimums are formatted as numbers, with a thousands separator and with decimals where there
  // are any. A bracket without a minimum is the fixed load rate, whereas a minimum of 0 would
  // still be an ordinary bracket.
  EXPECT_EQ(FreightBracketCaption(LoadXML("<op:freightbracket xmlns:op='quarnel-optimization-1.0' minimum='1500'/>")),
            "1,500 +");
  EXPECT_EQ(FreightBracketCaption(LoadXML("<op:freightbracket xmlns:op='quarnel-optimization-1.0' minimum='0.25'/>")),
            "0.25 +");
  EXPECT_EQ(FreightBracketCaption(LoadXML("<op:freightbracket xmlns:op='quarnel-optimization-1.0'/>")),
            "(fixed load rate)");
}

}  // namespace
