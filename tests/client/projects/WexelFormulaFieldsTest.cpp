// A Wexel formula field: its properties and the grid of its values, both orientations, moves,
// paste and what the grid stores.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitWexelFormulaFields.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::Qn;

// Checks the editor of one Wexel formula field, whose values sit in a grid of bidders against lots
// or items. Load fills the grid from the field's bidder and data elements, and edits, pastes,
// moves and a switch of orientation then work on the cells. StoreFieldGrid writes the cells back
// as data elements, after which the tests look at the live field or at the text from GetFieldXML.
// Elements that carry a stored id are flagged when cleared, while ones added since loading are
// taken out.
TXMLNode ParseField(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// Bidders 7 (Zeta) and 8 (Acme); lots 10 and 20, the second with items 201 and 202.
const std::string FieldsProjectXml = "<qn:event " + Qn + R"( internaleventid="101">
  <qn:attendees>
    <qn:attendee eventattendeeid="7" companyname="Zeta" firstname="Zoe" lastname="Zed"/>
    <qn:attendee eventattendeeid="8" companyname="Acme" firstname="Ann" lastname="Ames"/>
  </qn:attendees>
  <qn:lotgroups><qn:lotgroup>
    <qn:lot internallotid="10" lotid="1" name="Copper" lottypeid="1"/>
    <qn:lot internallotid="20" lotid="2" name="Parts" lottypeid="2"><qn:items>
      <qn:item internalitemid="201" itemid="1" name="Bolt"/><qn:item internalitemid="202" itemid="2" name="Nut"/>
    </qn:items></qn:lot>
  </qn:lotgroup></qn:lotgroups>
</qn:event>)";

// Zeta has a stored value on lot 10 and a cleared one on lot 20; Acme a stored item value.
const std::string FieldXml = "<qn:wexelfield " + Qn + R"( eventwexelfieldid="3" internaleventid="101" name="Freight" defaultvalue="2.5" appliestoitems="0" description="one&lt;br /&gt;two" isdeleted="0">
  <qn:bidder eventattendeeid="7">
    <qn:data internallotid="10" fieldvalue="1.5" eventwexelfielddataid="30"/>
    <qn:data internallotid="20" fieldvalue="9" eventwexelfielddataid="31" deleted="true"/>
  </qn:bidder>
  <qn:bidder eventattendeeid="8"><qn:data internalitemid="201" fieldvalue="4" eventwexelfielddataid="32"/></qn:bidder>
</qn:wexelfield>)";

// Loads the field with the bidders sorted by display name, which puts Acme (8) in column 1 and
// Zeta (7) in column 2 although the project lists Zeta first.
class WexelFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    Project = ParseField(FieldsProjectXml);
    std::vector<TXMLNode> bidders;
    for (const TXMLNode& a : Project.SelectNodes("qn:attendees/qn:attendee")) bidders.push_back(a);
    SortByDisplayName(bidders);
    Bidders = bidders;
    Field.Load(FieldXml, Project, bidders);
  }
  // The key is the rest of a predicate, such as internallotid='10'. The node tests false when
  // nothing matches, which the checks for removed values rely on.
  TXMLNode Data(const TXMLNode& field, const char* bidder, const char* key) {
    return field.SelectSingleNode(std::string("qn:bidder[@eventattendeeid='") + bidder + "']/qn:data[@" + key + "]");
  }
  TXMLNode Project;
  std::vector<TXMLNode> Bidders;
  TFormulaWexelFieldProperties Field;
};

TEST_F(WexelFieldTest, LoadsPropertiesAndFillsTheGridByBidderAndLot) {
  EXPECT_EQ(Field.Name(), "Freight");
  EXPECT_EQ(Field.Description(), "one\ntwo");
  EXPECT_FALSE(Field.Changed());
  // Cells are addressed as column, then row, and index 0 holds the captions, so two bidders and
  // two lots make a grid of three by three.
  ASSERT_EQ(Field.ColCount(), 3);
  ASSERT_EQ(Field.RowCount(), 3);
  EXPECT_EQ(Field.Cell(1, 0), "Acme (Ann Ames)") << "bidders by display name";
  EXPECT_EQ(Field.Cell(0, 2), "2. Parts");
  EXPECT_EQ(Field.Cell(2, 1), "1.5");
  EXPECT_EQ(Field.Cell(2, 2), "") << "a cleared value shows nothing";
  EXPECT_EQ(Field.Cell(1, 1), "");

  // The space and the percent sign are dropped; a percent sign inside the name would end the
  // variable early, as formulas write it between two of them.
  Field.SetName("Bad name%1");
  EXPECT_EQ(Field.Name(), "Badname1") << "the name is a formula variable";
  EXPECT_TRUE(Field.Changed());
}

TEST_F(WexelFieldTest, PasteIsClippedAtTheEdgeAndDropsWhatIsNoNumber) {
  Field.SetChanged(false);
  // Three columns by two lines at (2, 2) of a two-bidder, two-lot grid: only (2, 2) exists.
  Field.PasteText("7\t8\t9\r\n10\t11\t12\r\n", 2, 2);
  EXPECT_EQ(Field.Cell(2, 2), "7");
  EXPECT_TRUE(Field.Changed());
  // The first line puts 5 at (1, 1) and x at (2, 1), where 1.5 stood; the second puts 6 at (1, 2)
  // and an empty value at (2, 2), where the first paste left 7. A bare line feed ends a line as
  // well as a carriage return with one.
  Field.PasteText("5\tx\n6\t", 1, 1);
  EXPECT_EQ(Field.Cell(1, 1), "5");
  EXPECT_EQ(Field.Cell(2, 1), "") << "not a number empties the cell";
  EXPECT_EQ(Field.Cell(1, 2), "6");
  EXPECT_EQ(Field.Cell(2, 2), "") << "an empty value is no number either";
}

TEST_F(WexelFieldTest, EditsAfterSwitchAndMovesStayWithTheirBidderAndLot) {
  Field.MoveColumn(1, 1);  // Zeta first
  EXPECT_EQ(Field.ColKey(1), "7");
  Field.MoveRow(2, -1);    // Parts first
  // Row 1 is already the top one, since row 0 holds the captions, and column 2 is the last.
  EXPECT_FALSE(Field.CanMoveRow(1, -1));
  EXPECT_FALSE(Field.CanMoveColumn(2, 1));
  // Lots now run across and bidders down, both in their moved order: Parts, Copper and Zeta, Acme.
  // So (2, 1) is Copper for Zeta, the cell that was (2, 1) before the moves too, but by another
  // route.
  Field.SwitchRowsAndColumns();
  EXPECT_TRUE(Field.Switched());
  EXPECT_EQ(Field.Cell(0, 1), "Zeta (Zoe Zed)");
  EXPECT_EQ(Field.Cell(1, 0), "2. Parts");
  EXPECT_EQ(Field.Cell(2, 1), "1.5") << "Zeta on Copper";
  Field.SetCell(1, 2, "3");  // Acme on Parts
  Field.SetCell(2, 1, "");   // Zeta on Copper cleared (stored)
  Field.StoreFieldGrid();
  const TXMLNode field = ParseField(Field.GetFieldXML());
  EXPECT_EQ(field.SelectSingleNode("qn:bidder[@eventattendeeid='8']/qn:data[@internallotid='20']").GetAttribute("fieldvalue"),
            "3");
  EXPECT_EQ(field.SelectSingleNode("qn:bidder[@eventattendeeid='7']/qn:data[@internallotid='10']").GetAttribute("deleted"),
            "true");
}

TEST_F(WexelFieldTest, StoringClearsFlagsAndKeepsUnchangedValuesUnmarked) {
  // Values are compared as numbers, so 1.50 equals the stored 1.5 and leaves no modified flag.
  Field.SetCell(2, 1, "1.50");  // the same value
  Field.SetCell(2, 2, "9");     // the cleared stored value comes back
  Field.SetCell(1, 1, "4");     // new
  Field.StoreFieldGrid();
  TXMLNode same = Data(Field.Field(), "7", "internallotid='10'");
  EXPECT_FALSE(same.HasAttribute("modified"));
  const TXMLNode back = Data(Field.Field(), "7", "internallotid='20'");
  EXPECT_FALSE(back.HasAttribute("deleted"));
  const TXMLNode added = Data(Field.Field(), "8", "internallotid='10'");
  ASSERT_TRUE(added);
  EXPECT_EQ(added.GetAttribute("modified"), "true");

  // Cleared again: the new value goes, the stored one is flagged.
  Field.SetCell(1, 1, "");
  Field.SetCell(2, 1, "");
  Field.StoreFieldGrid();
  // This value was added above and has no eventwexelfielddataid, so its element goes. The one on
  // lot 10 for Zeta has id 30 and stays, flagged as deleted.
  EXPECT_FALSE(Data(Field.Field(), "8", "internallotid='10'"));
  EXPECT_EQ(Data(Field.Field(), "7", "internallotid='10'").GetAttribute("deleted"), "true");

  // SetCell takes text that is no number; the conversion error comes when the cell is checked or
  // the grid is stored.
  Field.SetCell(1, 1, "abc");
  EXPECT_THROW(Field.CheckCell(1, 1), EConvertError);
  EXPECT_THROW(Field.StoreFieldGrid(), EConvertError);
  EXPECT_EQ(Data(Field.Field(), "7", "internallotid='10'").GetAttribute("deleted"), "true") << "nothing written";
}

TEST_F(WexelFieldTest, ALevelChangeShowsItemsAndFlagsLotValues) {
  Field.SetLevel(1);
  Field.FillFieldGrid();
  // Lot 10 has no items, so the rows are the captions, Bolt and Nut.
  ASSERT_EQ(Field.RowCount(), 3);
  EXPECT_EQ(Field.Cell(0, 1), "2. Parts > 1. Bolt");
  EXPECT_EQ(Field.Cell(1, 1), "4") << "Acme on Bolt";
  Field.SetCell(2, 2, "8");
  Field.StoreFieldGrid();
  const TXMLNode field = ParseField(Field.GetFieldXML());
  EXPECT_EQ(field.GetAttribute("appliestoitems"), "1");
  EXPECT_EQ(field.GetAttribute("description"), "one<br />two");
  // Values on lots 10 and 20 have no place in a field that applies to items, so both are flagged
  // as deleted.
  for (const TXMLNode& data : field.SelectNodes("qn:bidder/qn:data[@internallotid]"))
    EXPECT_EQ(data.GetAttribute("deleted"), "true");
  EXPECT_EQ(field.SelectSingleNode("qn:bidder[@eventattendeeid='7']/qn:data[@internalitemid='202']").GetAttribute("fieldvalue"),
            "8");
}

TEST_F(WexelFieldTest, ANewFieldBelongsToTheProject) {
  TFormulaWexelFieldProperties field;
  field.Load({}, Project, Bidders);
  field.SetName("Duty");
  field.SetDefaultValue(1.25);
  const TXMLNode xml = ParseField(field.GetFieldXML());
  EXPECT_EQ(xml.GetAttribute("internaleventid"), "101");
  EXPECT_EQ(xml.GetAttribute("defaultvalue"), "1.25");
  EXPECT_EQ(xml.GetAttribute("isdeleted"), "0");
  // A new field leaves here without an id, unlike a new formula, which gets one at once.
  EXPECT_FALSE(xml.HasAttribute("eventwexelfieldid"));
}

}  // namespace
