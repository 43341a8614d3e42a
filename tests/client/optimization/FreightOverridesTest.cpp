// The freight selection dialog's grid on a small freight model: the bracket the freight selection
// chooses, a forced bracket and a typed rate, the overrides they leave in the scenario, and the
// freight cost the local solver then charges.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/optimization/UnitBidOptimizationFreightSelection.h"
#include "client/optimization/UnitBidOptimizationHandler.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/optimization/ScenarioTestSupport.h"

namespace {

// One entry of 1000 pieces of 2 kg (2000 freight units) in group 10; bidder 7 sells at 10 and
// carries by weight per 100 units: 6 from 0 units, 5 from 1500, 300 a full load of 10000; bidder 9
// only carries, on no sheet of its own.
constexpr const char* Model = R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="5" bomodeltypeid="1">
  <op:items><op:item boitemid="1" id="1" name="Plate" weight="2" volume="0.1"/></op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="10" id="1" name="Depot">
      <op:itemgroupitem boitemgroupitemid="100" boitemgroupid="10" boitemid="1" quantity="1000"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees>
    <op:attendee eventattendeeid="7" isqualifiedbidder="1" isenabled="1" companyname="Steel Co"/>
    <op:attendee eventattendeeid="9" isenabled="1" companyname="Haulage Ltd"/>
  </op:attendees>
  <op:bids><op:bid eventattendeeid="7"><op:biditem boitemid="1" bidamount="10"/></op:bid></op:bids>
  <op:freightsheets>
    <op:freightsheet bofreightsheetid="50" name="Road" freightunittypeid="0" maximumunits="10000" pricedper="100">
      <op:freightbrackets>
        <op:freightbracket bofreightsheetbracketid="51" minimum="0"/>
        <op:freightbracket bofreightsheetbracketid="52" minimum="1500"/>
        <op:freightbracket bofreightsheetbracketid="53"/>
      </op:freightbrackets>
    </op:freightsheet>
  </op:freightsheets>
  <op:freightbids>
    <op:freightbid eventattendeeid="7" bofreightsheetid="50">
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="51" bidamount="6"/>
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="52" bidamount="5"/>
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="53" bidamount="300"/>
    </op:freightbid>
  </op:freightbids>
  <op:currency currencysymbol="$" currencycode="USD" currencybeforeamount="1"/>
</op:event>)";

// Holds no overrides and no exclusions; the tests add them below op:scenario. The type 2 and the
// single shipment match the values the fixture passes as arguments.
constexpr const char* Scenario =
    "<qn:scenario xmlns:qn=\"quarnel-node-2.2\" xmlns:op=\"quarnel-optimization-1.0\" boscenarioid=\"1\" name=\"Freight\">"
    "<op:scenario freightselectiontypeid=\"2\" shipmentcount=\"1\"/></qn:scenario>";

// Both attendees are offered as carriers, whether or not they are qualified bidders. The
// permission answer is what separates them: only for 1205, and only for Steel Co, is it true.
TFreightSelectionServices Services() {
  TFreightSelectionServices services;
  services.Carriers = [](const TXMLNode& event) { return event.SelectNodes("op:attendees/op:attendee"); };
  services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
    return permission == 1205 && attendee.GetAttribute("isqualifiedbidder") == "1";
  };
  return services;
}

class FreightOverrides : public ::testing::Test {
protected:
  // Both documents need the op prefix registered, because the dialog, the freight selection and
  // the tests all query them with it.
  FreightOverrides() : Event(LoadXML(Model)), ScenarioNode(LoadXML(Scenario)), Selection(Services()) {
    EnsureSelectionNamespace(Event, "op", "xmlns:op='quarnel-optimization-1.0'");
    EnsureSelectionNamespace(ScenarioNode, "op", "xmlns:op='quarnel-optimization-1.0'");
  }
  // The last two arguments are shipments, then selection type. ApplyFreightSelection takes them
  // the other way round, with the overrides flag between them.
  void Load(const std::string& overrides = {}) { Selection.Load(overrides, Event, ScenarioNode, 1, 2); }
  // The scenario with the dialog's overrides, solved with them as the analysis window solves it.
  double SolvedCost(const std::string& overridesXml) {
    // Old overrides are removed before the new ones are appended, so the method can be called
    // repeatedly within a test. An empty text solves the scenario without any.
    const TXMLNode model = ScenarioNode.SelectSingleNode("op:scenario");
    RemoveNodes(model, "op:freightoverrides");
    if (!overridesXml.empty()) AppendNodeCopy(LoadXML(overridesXml), model, true);
    // Writes the selection into the event, so it has to run before the event is handed to the
    // handler as text; otherwise the solver would charge the freight of an earlier call.
    ApplyFreightSelection(Event, ScenarioNode, 2, true, 1);
    TBidOptimizationHandler handler;
    handler.Folder = Globals.Folder;
    handler.RunScenario(Event.Xml(), ScenarioNode.Xml());
    const TXMLNode solution = LoadXML(handler.ResultText);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one. If the objective is unreadable, the -1 below makes the
    // caller's comparison fail.
    EXPECT_EQ(solution.GetAttribute("status"), "1") << handler.ResultText.substr(0, 300);
    return static_cast<double>(XmlStrToFloatDef(solution.GetAttribute("objectivevalue"), -1));
  }
  // One digit for each column of row 1 after the caption: the three brackets, then the estimate.
  // "0103" reads as bracket 52 chosen by the freight selection and an estimate computed from it.
  std::string States() const {
    std::string text;
    for (int column = 1; column < Selection.ColumnCount(); ++column)
      text += std::to_string(static_cast<int>(Selection.Cell(1, column).State));
    return text;
  }

  // Members are built in the order of their declaration and destroyed in reverse, so the global
  // settings with the local solver are in place before the documents and the dialog's grid exist,
  // and outlast them.
  scenario_test::TScenarioGlobals Globals{SolverChoiceLocal};
  TXMLNode Event;
  TXMLNode ScenarioNode;
  TBidOptimizationFreightSelection Selection;
};

TEST_F(FreightOverrides, TheGridShowsTheCarriersRatesAndTheChosenBracket) {
  Load();
  // Stops the test here if the count is wrong, as the next lines index into the list.
  ASSERT_EQ(Selection.Carriers().size(), 2u);
  EXPECT_EQ(Selection.Carriers()[0].Caption.rfind("Haulage Ltd", 0), 0u) << "sorted by company";
  EXPECT_FALSE(Selection.Carriers()[0].QualifiedBidder) << "drawn grey";
  ASSERT_EQ(Selection.CurrentCarrier(), 0);
  // A carrier without a freight bid sees the first sheet, empty.
  EXPECT_EQ(Selection.ColumnCount(), 5);
  EXPECT_EQ(Selection.Cell(1, 1).Text, "");
  // The index counts in the sorted list: Steel Co is carrier 1, although it comes first in the
  // event.
  Selection.ShowCarrier(1);
  EXPECT_EQ(Selection.CaptionText(0, 1), "0 +");
  EXPECT_EQ(Selection.CaptionText(0, 2), "1,500 +");
  EXPECT_EQ(Selection.CaptionText(0, 3), "(fixed load rate)");
  EXPECT_EQ(Selection.CaptionText(0, 4), "Estimate");
  EXPECT_EQ(Selection.CaptionText(1, 0), "1. Depot");
  EXPECT_EQ(Selection.Cell(1, 3).Text, "300") << "bracket cells unconverted";
  EXPECT_EQ(Selection.Cell(1, 4).Text, "5") << "2000 units fall into the bracket from 1500";
  EXPECT_EQ(States(), "0103") << "plain, estimate bracket, plain, computed";
  // The cell's text is the bare number, the display text adds the event's currency symbol, in
  // front as currencybeforeamount says, and two decimals.
  EXPECT_EQ(Selection.DisplayText(1, 4), "$5.00");
  // Loading and switching carriers must not count as a change.
  EXPECT_FALSE(Selection.Modified);
}

TEST_F(FreightOverrides, OverridesChangeTheSolvedFreightCost) {
  // 1000 pieces at 10 and 2 kg each: freight per piece is the rate per 100 kg times 0.02.
  EXPECT_NEAR(SolvedCost(""), 10000 + 5 * 0.02 * 1000, 1e-6);

  Load();
  Selection.ShowCarrier(1);
  ASSERT_TRUE(Selection.CanUseBracket(1, 1));
  Selection.UseBracket(1, 1);
  // The first digit marks bracket 51 as forced. The 1 stays on bracket 52, which the freight
  // selection would take by itself, so both remain visible side by side.
  EXPECT_EQ(States(), "2104") << "forced bracket, estimate bracket, plain, forced";
  EXPECT_EQ(Selection.Cell(1, 4).Text, "6");
  EXPECT_TRUE(Selection.Modified);
  const std::string forced = Selection.GetFreightOverridesXml();
  const TXMLNode forcedNode = LoadXML(forced).FirstChild();
  EXPECT_EQ(forcedNode.GetAttribute("eventattendeeid"), "7");
  EXPECT_EQ(forcedNode.GetAttribute("bofreightsheetbracketid"), "51");
  // An override holds either a bracket or a rate. A forced bracket stores only its id, so the rate
  // of 6 is looked up in the bid when the scenario is charged.
  EXPECT_FALSE(forcedNode.HasAttribute("bidamount"));
  EXPECT_EQ(forcedNode.GetAttribute("modified"), "true");
  // 1000 pieces at 10 are 10000, and 2000 kg at 6 per 100 kg are 120, so the total is 10120.
  EXPECT_NEAR(SolvedCost(forced), 10000 + 6 * 0.02 * 1000, 1e-6);

  // A typed rate replaces the forced bracket once the cell is left.
  Load(forced);
  Selection.ShowCarrier(1);
  EXPECT_EQ(States(), "2104") << "the stored override shows";
  // Setting the text is only typing. The value is parsed and stored when the cell is left, so
  // LeaveCell has to follow before the overrides are read.
  Selection.SetCellText(1, 4, FloatToStr(2.5));
  std::string error;
  ASSERT_TRUE(Selection.LeaveCell(1, 4, error)) << error;
  // The forced mark on the first bracket is gone and the estimate cell is now in the state for a
  // typed rate.
  EXPECT_EQ(States(), "0105");
  const std::string typed = Selection.GetFreightOverridesXml();
  const TXMLNode typedNode = LoadXML(typed).FirstChild();
  EXPECT_EQ(typedNode.GetAttribute("bidamount"), "2.5");
  EXPECT_FALSE(typedNode.HasAttribute("bofreightsheetbracketid"));
  // 2000 kg at 2.5 per 100 kg add 50 to the 10000.
  EXPECT_NEAR(SolvedCost(typed), 10000 + 2.5 * 0.02 * 1000, 1e-6);

  // Reset: the pair goes back to the freight selection's own choice.
  Load(typed);
  Selection.ShowCarrier(1);
  ASSERT_TRUE(Selection.CanResetBracket(1));
  Selection.ResetBracket(1);
  EXPECT_EQ(States(), "0103");
  EXPECT_EQ(Selection.Cell(1, 4).Text, "5");
  const std::string reset = Selection.GetFreightOverridesXml();
  // The root element is still returned, but without an entry: a reset removes the override and
  // does not store the selection's own bracket as a new one.
  EXPECT_FALSE(LoadXML(reset).FirstChild());
  EXPECT_NEAR(SolvedCost(reset), 10000 + 5 * 0.02 * 1000, 1e-6);
}

TEST_F(FreightOverrides, ARateThatIsNoNumberIsRefusedAndNothingIsStored) {
  Load();
  Selection.ShowCarrier(1);
  Selection.SetCellText(1, 4, "1-2");
  std::string error;
  // A refused text gives false and a message that quotes it. CheckCell gives the same answer
  // afterwards, and no override comes out of the cell.
  EXPECT_FALSE(Selection.LeaveCell(1, 4, error));
  EXPECT_EQ(error, "The value \"1-2\" is not a valid number.  Please try again.");
  EXPECT_FALSE(Selection.CheckCell(1, 4, error));
  EXPECT_FALSE(LoadXML(Selection.GetFreightOverridesXml()).FirstChild()) << "no rate stored for the pair";
  // Bracket cells and captions are not edited.
  Selection.SetCellText(1, 2, "9");
  // The typed 9 is ignored, and the cell keeps 5, the rate the carrier bid for the bracket from
  // 1500 units.
  EXPECT_EQ(Selection.Cell(1, 2).Text, "5");
  EXPECT_FALSE(Selection.CanEdit(0, 4));
}

TEST_F(FreightOverrides, AFixedLoadRateIsSpreadOverTheGroupsUnits) {
  Load();
  Selection.ShowCarrier(1);
  Selection.UseBracket(1, 3);
  // 300 for a load of min(2000, 10000) units, per 100 units.
  EXPECT_EQ(Selection.Cell(1, 4).Text, "15");
  // A group without freight units has no rate to spread.
  Event.SelectSingleNode("op:items/op:item").SetAttribute("weight", "0");
  // The weight was changed in the event itself, so the grid is loaded again to work with it. No
  // units means nothing to divide by, and the cell stays empty instead of showing a number.
  Load();
  Selection.ShowCarrier(1);
  Selection.UseBracket(1, 3);
  EXPECT_EQ(Selection.Cell(1, 4).Text, "");
}

// The dialog's Estimate of a fixed load rate is what the freight selection then charges the
// scenario, whatever the shipments, the type, the sheet's capacity or the entries left out.
TEST_F(FreightOverrides, TheFixedLoadEstimateIsTheRateTheScenarioIsCharged) {
  struct TCase {
    const char* Name;
    int Type;
    double Shipments;
    const char* Quantity;
    const char* Maximum;
    const char* Excluded;
    const char* Estimate;  // the dialog's text; empty for no rate, which leaves the group out
  };
  // The rate is 300 divided by the hundreds of units in the load, the load capped at the capacity.
  // 2000 units give 300 / 20 = 15; a third of them gives 300 / 6.67 = 45; 10000 pieces weigh 20000
  // units, are capped at 10000 and give 300 / 100 = 3.
  const TCase cases[] = {
      {"a load below the capacity pays the whole rate", 2, 1, "1000", "10000", "", "15"},
      {"shipments do not split the load", 2, 4, "1000", "10000", "", "15"},
      {"conservatively each weight counts one third", 1, 1, "1000", "10000", "", "45"},
      {"more than a load is priced per load", 2, 1, "10000", "10000", "", "3"},
      {"an entry the scenario leaves out still counts", 2, 1, "1000", "10000", "100", "15"},
      {"a sheet without capacity has no rate to spread", 2, 1, "1000", "", "", ""},
      {"a group without freight units has no rate to spread", 2, 1, "0", "10000", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // All cases share the fixture's documents, so each one sets the quantity and the capacity anew
    // and clears the exclusions of the case before.
    Event.SelectSingleNode("op:itemgroups/op:itemgroup/op:itemgroupitem").SetAttribute("quantity", c.Quantity);
    Event.SelectSingleNode("op:freightsheets/op:freightsheet").SetAttribute("maximumunits", c.Maximum);
    const TXMLNode model = ScenarioNode.SelectSingleNode("op:scenario");
    RemoveNodes(model, "op:excludeitems");
    if (*c.Excluded)
      AppendNodeCopy(LoadXML(std::string("<op:excludeitems xmlns:op=\"quarnel-optimization-1.0\"><op:excludeitem "
                                         "boitemgroupitemid=\"") + c.Excluded + "\"/></op:excludeitems>"),
                     model, true);
    Selection.Load({}, Event, ScenarioNode, c.Shipments, c.Type);
    Selection.ShowCarrier(1);
    Selection.UseBracket(1, 3);
    EXPECT_EQ(Selection.Cell(1, 4).Text, c.Estimate);

    // The forced bracket goes from the dialog into the scenario and is then applied with the same
    // type and shipments, so both ways of reaching the rate start from the same input.
    RemoveNodes(model, "op:freightoverrides");
    AppendNodeCopy(LoadXML(Selection.GetFreightOverridesXml()), model, true);
    ApplyFreightSelection(Event, ScenarioNode, c.Type, true, c.Shipments);
    const TXMLNode charged =
        Event.SelectSingleNode("op:freightselection/op:freightbidder[@eventattendeeid='7']/op:freightbidderitemgroup");
    // Without an estimate the group must be missing from the carrier's selection altogether, not
    // be present with a rate of zero.
    if (!*c.Estimate) {
      EXPECT_FALSE(charged) << charged.Xml();
      continue;
    }
    ASSERT_TRUE(charged);
    EXPECT_EQ(charged.GetAttribute("bofreightsheetbracketid"), "53");
    const double amount = static_cast<double>(XmlStrToFloatDef(charged.GetAttribute("bidamount"), -1));
    // The charged rate is rounded to four decimals before the texts are compared, since a division
    // by a third of the units need not give exactly 45.
    EXPECT_EQ(FloatToStr(std::nearbyint(amount * 10000) / 10000), c.Estimate) << amount;
  }
}

TEST_F(FreightOverrides, AModelWithoutFreightSheetsIsRefused) {
  // Removes the whole list of sheets. Load has to refuse such a model with an exception, and the
  // message is compared in full because it tells the user what to do first.
  RemoveNodes(Event, "op:freightsheets");
  try {
    Load();
    ADD_FAILURE() << "loaded";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(std::string(error.what()),
              "To use this functionality, you must first create at least one freight sheet in the project setup.");
  }
}

}  // namespace
