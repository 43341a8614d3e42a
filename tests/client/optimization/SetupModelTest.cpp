// The model of the setup wizard and of its dialogs, without widgets: the lists and the update
// document, the item group's grid, the two-dimension data grids and their paste, the freight
// sheet's brackets and spreadsheet map, the item imports and the custom fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/optimization/UnitBidOptimizationCustomFields.h"
#include "client/optimization/UnitBidOptimizationDataImport.h"
#include "client/optimization/UnitBidOptimizationFreightSheetProperties.h"
#include "client/optimization/UnitBidOptimizationImports.h"
#include "client/optimization/UnitBidOptimizationItemGroupProperties.h"
#include "client/optimization/UnitBidOptimizationSetupWizard.h"
#include "platform/rtl/Exceptions.h"
#include "tests/client/optimization/ScenarioTestSupport.h"
#include "client/core/UnitQuarnelCipher.h"
#include "tools/localservice/LocalService.h"

namespace {

// Two items, two groups and a sheet: the smallest model that shows the cross references.
constexpr const char* SmallModel = R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="7" bomodeltypeid="1">
  <op:items>
    <op:item boitemid="1" id="1" name="Bolt" pricedper="100" pricedperunits="Piece" originalprice="12.5" weight="0.2"/>
    <op:item boitemid="2" id="2" name="Nut"/>
    <op:item boitemid="3" id="3" name="Washer"/>
  </op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="10" id="1" name="North">
      <op:itemgroupitem boitemgroupitemid="100" boitemgroupid="10" boitemid="1" quantity="10.0" originalprice="3"/>
      <op:itemgroupitem boitemgroupitemid="101" boitemgroupid="10" boitemid="2" quantity="4"/>
    </op:itemgroup>
    <op:itemgroup boitemgroupid="11" id="2" name="South">
      <op:itemgroupitem boitemgroupitemid="102" boitemgroupid="11" boitemid="1" quantity="0"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:freightsheets>
    <op:freightsheet bofreightsheetid="20" id="1" name="Road" maximumunits="100">
      <op:freightbrackets>
        <op:freightbracket bofreightsheetbracketid="30" minimum="0"/>
        <op:freightbracket bofreightsheetbracketid="31" minimum="50"/>
      </op:freightbrackets>
    </op:freightsheet>
  </op:freightsheets>
  <op:attendees>
    <op:attendee eventattendeeid="500" isenabled="1" companyname="Bids Inc" firstname="Bea" lastname="Bidder"/>
  </op:attendees>
  <op:bids><op:bid eventattendeeid="500"/></op:bids>
</op:event>)";

// Parses a document and registers the op prefix on its root, which the XPath selections in these
// tests rely on. Results that come back as text go through here before they are queried.
TXMLNode ParseSetupModel(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

// Runs the work and returns the text of the exception it throws, or an empty string when it throws
// none. Comparing with "" therefore means that the call must succeed.
std::string Message(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return {};
}

// ---- The setup wizard --------------------------------------------------------------------------

TEST(SetupWizardModel, TheUpdateCarriesOnlyWhatChangedAndNoOtherPartOfTheModel) {
  TBidOptimizationSetupWizard wizard;
  wizard.Load(SmallModel);
  EXPECT_EQ(wizard.Pages(), (std::set<int>{0, 1, 2})) << "a freight model has the freight page";
  // The unit cell joins two attributes, pricedper 100 and pricedperunits Piece, into "100 Piece".
  // A column the item has no value for stays as an empty cell, so the positions hold.
  EXPECT_EQ(wizard.RowTexts(slItems, 0), (std::vector<std::string>{"1", "Bolt", "", "100 Piece", "12.5", "0.2"}));
  // Deleting Nut flags its entry in North.
  wizard.DeleteRows(slItems, {1});
  EXPECT_EQ(wizard.RowCount(slItems), 2);
  const TXMLNode update = ParseSetupModel(wizard.GetUpdateXml());
  EXPECT_EQ(update.GetAttribute("bomodeltypeid"), "1");
  EXPECT_EQ(update.GetAttribute("internaleventid"), "7");
  EXPECT_FALSE(update.SelectSingleNode("op:attendees | op:bids")) << "other parts of the model stay home";
  // Nut deleted, Washer renumbered from 3 to 2; Bolt unchanged and left out.
  const TXMLNodeList items = update.SelectNodes("op:items/op:item");
  // Document order is kept: the deleted Nut comes first, then Washer. Washer is sent only because
  // its id changed when the gap left by Nut was closed.
  ASSERT_EQ(items.Length(), 2);
  EXPECT_EQ(items[0].GetAttribute("boitemid"), "2");
  EXPECT_EQ(items[0].GetAttribute("deleted"), "true");
  EXPECT_EQ(items[1].GetAttribute("id"), "2");
  EXPECT_EQ(items[1].GetAttribute("modified"), "true");
  // North lists Nut: it travels with Nut's entry flagged deleted, as the service refuses a group
  // that lists an item the model no longer holds.
  const TXMLNodeList groups = update.SelectNodes("op:itemgroups/op:itemgroup");
  // South lists only Bolt, which did not change, so it is not part of the update.
  ASSERT_EQ(groups.Length(), 1);
  EXPECT_EQ(groups[0].GetAttribute("name"), "North");
  EXPECT_EQ(groups[0].GetAttribute("modified"), "true");
  EXPECT_EQ(GetAttribute(groups[0].SelectSingleNode("op:itemgroupitem[@boitemid='2']"), "deleted"), "true");
  // The flag is set in the wizard's own model too, not just in the copy that is sent.
  EXPECT_EQ(wizard.Root().SelectSingleNode("op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemid='2']").GetAttribute("deleted"),
            "true");
}

TEST(SetupWizardModel, MovesPlaceElementsBeforeTheirNewFollowerOrAtTheEnd) {
  TBidOptimizationSetupWizard wizard;
  wizard.Load(SmallModel);
  // The last argument is true for up and false for down, and the return value is the row where the
  // element ends up. A move that is not possible returns the row unchanged.
  EXPECT_EQ(wizard.MoveRow(slItems, 1, false), 2) << "the last but one moves down";
  const TXMLNodeList items = wizard.Root().SelectNodes("op:items/op:item");
  EXPECT_EQ(items[2].GetAttribute("name"), "Nut") << "its element is now the last";
  EXPECT_EQ(items[2].GetAttribute("id"), "2") << "moving keeps the ids until the update";
  EXPECT_EQ(wizard.MoveRow(slItems, 0, true), 0) << "the first cannot move up";
  const TXMLNode update = ParseSetupModel(wizard.GetUpdateXml());
  // The order is now Bolt, Washer, Nut. Bolt keeps id 1, Washer goes from 3 to 2 and Nut from 2 to
  // 3, so exactly two items are flagged.
  EXPECT_EQ(update.SelectNodes("op:items/op:item[@modified]").Length(), 2) << "Washer and Nut renumbered";
}

TEST(SetupWizardModel, ModelTypeDecidesTheFreightPageAndGroupsNeedQuantities) {
  TBidOptimizationSetupWizard wizard;
  wizard.Load(SmallModel);
  wizard.SetModelType(0);
  // NextPage answers -1 when no page follows. The same page 1 leads on to page 2 once the model
  // type has freight again.
  EXPECT_EQ(wizard.NextPage(1), -1) << "Simple: the item-groups page is the last";
  wizard.SetModelType(1);
  EXPECT_EQ(wizard.NextPage(1), 2);
  // South's only entry has quantity 0.
  EXPECT_EQ(Message([&] { wizard.ValidateItemGroups(); }),
            "\"2. South\" has no items with quantities.  Please add at least one item and quantity information before "
            "continuing.");
  // With South deleted the check passes, because a deleted group no longer counts and North has
  // quantities of 10 and 4.
  wizard.DeleteRows(slItemGroups, {1});
  EXPECT_EQ(Message([&] { wizard.ValidateItemGroups(); }), "");

  TBidOptimizationSetupWizard empty;
  // An empty text is a valid start: it gives a wizard without rows rather than an error.
  empty.Load("");
  EXPECT_EQ(empty.RowCount(slItems), 0);
  EXPECT_EQ(empty.LockApplicationId(), -1) << "no project: locking is off";
}

TEST(SetupWizardModel, ImportsAreMergedAndNumberedLater) {
  TBidOptimizationSetupWizard wizard;
  wizard.Load(SmallModel);
  // The imported group brings a name and no ids at all, as a file made outside the model would.
  wizard.MergeImportedItemGroups(R"(<op:itemgroups xmlns:op="quarnel-optimization-1.0"><op:itemgroup name="East"/></op:itemgroups>)");
  ASSERT_EQ(wizard.RowCount(slItemGroups), 3);
  const TXMLNode east = wizard.Rows(slItemGroups)[2];
  // The key boitemgroupid is assigned while merging, so that other elements can refer to the group
  // at once. The shown number id has to wait, since it depends on the group's place in the list.
  EXPECT_FALSE(east.GetAttribute("boitemgroupid").empty());
  EXPECT_TRUE(east.GetAttribute("id").empty()) << "numbered with the next renumbering";
  wizard.Renumber(slItemGroups);
  // The node points into the wizard's own tree, so the new number is visible without fetching the
  // row again. East follows North and South and becomes 3.
  EXPECT_EQ(east.GetAttribute("id"), "3");
}

// ---- Item group properties -------------------------------------------------------------------

TEST(ItemGroupPropertiesModel, OnlyRealChangesAreFlaggedAndEmptiedEntriesAreDeleted) {
  const TXMLNode model = ParseSetupModel(SmallModel);
  TBidOptimizationItemGroupProperties group;
  group.Load(model.SelectSingleNode("op:itemgroups/op:itemgroup").Xml(), model);
  // The grid has one row for each item of the model, not for each entry of the group. Washer gets
  // a row although North does not list it.
  ASSERT_EQ(group.Rows.size(), 3u);
  EXPECT_EQ(group.Rows[0].Quantity, "10");
  // Column 1 is the quantity and column 2 the original price. The third argument is the new text
  // and the fourth the text that stood there before.
  group.SetCellText(0, 1, "10", "10");  // the same number
  group.SetCellText(1, 1, "", "4");     // Nut emptied...
  group.SetCellText(2, 1, "7", "");     // ...Washer added
  EXPECT_TRUE(group.Modified);
  // A refused value throws and leaves the cell as it was: Washer still has the 7 typed before when
  // the result is read below.
  EXPECT_EQ(Message([&] { group.SetCellText(2, 1, "-1", ""); }),
            "The value \"-1\" is not a valid non-negative number.  Please try again.");
  const TXMLNode result = ParseSetupModel(group.GetItemGroupXml());
  const TXMLNode bolt = result.SelectSingleNode("op:itemgroupitem[@boitemid='1']");
  EXPECT_FALSE(bolt.HasAttribute("modified")) << "10 equals 10.0";
  const TXMLNode nut = result.SelectSingleNode("op:itemgroupitem[@boitemid='2']");
  EXPECT_EQ(nut.GetAttribute("deleted"), "true");
  // Emptying a quantity removes the attribute and flags the entry as deleted, instead of sending
  // an empty or zero quantity.
  EXPECT_FALSE(nut.HasAttribute("quantity"));
  const TXMLNode washer = result.SelectSingleNode("op:itemgroupitem[@boitemid='3']");
  EXPECT_EQ(washer.GetAttribute("quantity"), "7");
  // A newly filled row becomes a full entry: it takes the id of the group it belongs to and gets
  // an entry id of its own.
  EXPECT_EQ(washer.GetAttribute("boitemgroupid"), "10");
  EXPECT_EQ(washer.GetAttribute("modified"), "true");
  EXPECT_FALSE(washer.GetAttribute("boitemgroupitemid").empty());
}

TEST(ItemGroupPropertiesModel, PasteFillsTheQuantityAndPriceColumnsOnly) {
  const TXMLNode model = ParseSetupModel(SmallModel);
  struct TCase {
    int Row, Column;
    std::vector<std::string> Quantities, Prices;
  };
  // Pasted at row 1, column 1, the block gives Nut 5 and 1.5 and Washer 6 and 0, the -2 being
  // turned into 0, while Bolt is untouched. Pasted at row 0, column 2, its first column fills the
  // prices with 5, 6 and 7, and its second falls past the last column, so the quantities stay.
  for (const TCase& c : {TCase{1, 1, {"10", "5", "6"}, {"3", "1.5", "0"}}, TCase{0, 2, {"10", "4", ""}, {"5", "6", "7"}}}) {
    // Each case loads the group afresh, because a paste changes the rows and would spoil the
    // expected values of the next case.
    TBidOptimizationItemGroupProperties group;
    group.Load(model.SelectSingleNode("op:itemgroups/op:itemgroup").Xml(), model);
    // Three lines, two columns; the last line falls beyond the rows when pasted at row 1.
    EXPECT_TRUE(group.Paste("5\t1.5\r\n6\t-2\r\n7\t8\r\n", c.Row, c.Column));
    for (size_t row = 0; row < 3; ++row) {
      EXPECT_EQ(group.Rows[row].Quantity, c.Quantities[row]) << c.Row << "," << c.Column << " row " << row;
      EXPECT_EQ(group.Rows[row].OriginalPrice, c.Prices[row]) << c.Row << "," << c.Column << " row " << row;
    }
  }
  TBidOptimizationItemGroupProperties zero;
  // South's one entry has quantity 0, so finishing must be refused although the group is not
  // without entries.
  zero.Load(model.SelectSingleNode("op:itemgroups/op:itemgroup[@name='South']").Xml(), model);
  EXPECT_EQ(Message([&] { zero.CheckFinish(); }), "Please enter a quantity greater than zero for at least one item.");
  // A price of only the decimal separator keeps the dialog open.
  TBidOptimizationItemGroupProperties price;
  price.Load(model.SelectSingleNode("op:itemgroups/op:itemgroup").Xml(), model);
  // The lone separator is let through while typing, as it may be the start of a number. Only
  // CheckFinish judges it.
  price.SetCellText(1, 2, ".", "");
  EXPECT_EQ(Message([&] { price.CheckFinish(); }),
            "The original price \".\" of \"Nut\" is not a valid number.  Please try again.");
}

// ---- The data grids ----------------------------------------------------------------------------

TEST(DataGridModel, PasteWritesAllOrNothingAndNamesEveryRefusedCell) {
  const TXMLNode model = ParseSetupModel(SmallModel);
  struct TCase {
    const char* Name;
    std::string Clipboard;
    int Row, Column;
    std::string Error;  // empty: pasted
  };
  // The grid has 3 rows and 2 columns. The ragged block covers rows 1 and 2 and fits although its
  // lines differ in length. Three lines from row 1 would need a fourth row, so that block is
  // refused for its size.
  const std::vector<TCase> cases = {
      {"exact", "1\t2\n3\t4\n5\t6\n", 0, 0, ""},
      {"ragged", "1\n3\t4\n", 1, 0, ""},
      {"larger", "1\t2\t3\n", 0, 0, "does not fit"},
      {"too many lines", "1\n2\n3\n", 1, 0, "does not fit"},
      {"bad number", "1\tx\n-2\t4\n", 0, 0, "Row 1, column 2: \"x\""},
  };
  for (const TCase& c : cases) {
    TBidOptimizationQuantityGrid grid;
    // The first dimension gives the columns and the second the rows: 1 stands for the item groups
    // and 2 for the items.
    grid.Initialize(model, 1, 2);
    ASSERT_EQ(grid.RowCount(), 3) << "items as rows";
    ASSERT_EQ(grid.ColumnCount(), 2) << "groups as columns";
    const std::string before = grid.Cell(0, 0);
    const std::string error = Message([&] { grid.Paste(c.Clipboard, c.Row, c.Column); });
    if (c.Error.empty()) {
      EXPECT_EQ(error, "") << c.Name;
    } else {
      EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
      // In the bad number case the value for this cell, 1, is valid by itself. That it is not
      // written shows that the whole block is checked before the first cell changes.
      EXPECT_EQ(grid.Cell(0, 0), before) << c.Name << ": nothing is written";
    }
  }
  TBidOptimizationQuantityGrid grid;
  grid.Initialize(model, 1, 2);
  // The case above looks for the first refused cell only. This paste repeats the block to see that
  // the second one is in the same message. Rows and columns in the message count from 1.
  const std::string error = Message([&] { grid.Paste("1\tx\n-2\t4\n", 0, 0); });
  EXPECT_NE(error.find("Row 2, column 1: \"-2\""), std::string::npos) << "every refused cell is named: " << error;
}

TEST(DataGridModel, QuantitiesAreRoundedWrittenBackAndSurviveMovesAndSwitches) {
  const TXMLNode model = ParseSetupModel(SmallModel);
  TBidOptimizationQuantityGrid grid;
  grid.Initialize(model, 1, 2);
  EXPECT_EQ(grid.RowHeader(0), "1. Bolt");
  EXPECT_EQ(grid.ColumnHeader(1), "2. South");
  // The rows as the spreadsheet has them: Nut before Bolt.
  grid.MoveRow(0, false);
  EXPECT_EQ(grid.RowHeader(0), "2. Nut");
  grid.Paste("2.5\n", 0, 0);
  EXPECT_EQ(grid.Cell(0, 0), "3") << "halves away from zero";
  grid.SetCell(2, 0, "8");   // Washer in North: a new entry
  grid.SetCell(1, 0, "");    // Bolt in North cleared
  // Switching swaps rows and columns, so the groups are now the rows. The cell at 0, 0 is still
  // Nut in North, since the moved order goes along to the other axis.
  grid.Switch();
  EXPECT_EQ(grid.RowHeader(0), "1. North");
  EXPECT_EQ(grid.Cell(0, 0), "3") << "Nut stays where it was moved";
  const TXMLNode result = ParseSetupModel(grid.GetXml());
  const TXMLNode north = result.SelectSingleNode("op:itemgroups/op:itemgroup[@name='North']");
  EXPECT_EQ(north.GetAttribute("modified"), "true");
  EXPECT_EQ(north.SelectSingleNode("op:itemgroupitem[@boitemid='2']").GetAttribute("quantity"), "3");
  // Clearing a cell that had an entry flags this entry as deleted. Filling a cell that had none
  // creates an entry with its group id and an id of its own.
  EXPECT_EQ(north.SelectSingleNode("op:itemgroupitem[@boitemid='1']").GetAttribute("deleted"), "true");
  const TXMLNode washer = north.SelectSingleNode("op:itemgroupitem[@boitemid='3']");
  ASSERT_TRUE(washer);
  EXPECT_EQ(washer.GetAttribute("boitemgroupid"), "10");
  EXPECT_FALSE(washer.GetAttribute("boitemgroupitemid").empty());
  std::string negative = "-2.5";
  // A negative quantity is refused outright, not rounded to a whole number.
  EXPECT_FALSE(grid.ValidateCell(0, 0, false, negative));
}

TEST(DataGridModel, CustomFieldCellsAreKeyedByTheirDimensions) {
  const TXMLNode model = ParseSetupModel(SmallModel);
  TBidOptimizationCustomFieldGrid grid;
  // The field is a text field, isnumeric 0, so a word such as "Audited" can be stored as a cell
  // value.
  grid.SetFieldXml(R"(<op:customfield xmlns:op="quarnel-optimization-1.0" bocustomfieldid="9" isnumeric="0" firstdimension="2" seconddimension="0"/>)");
  grid.Initialize(model, 2, 0);
  // Without a second dimension the grid shrinks to a single row with a fixed header, and the items
  // run along the columns.
  ASSERT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.RowHeader(0), "Value") << "the second dimension is none";
  EXPECT_EQ(grid.ColumnHeader(0), "1. Bolt");
  grid.SetCell(0, 0, "Audited");
  const TXMLNode field = ParseSetupModel(grid.GetXml());
  const TXMLNode data = field.SelectSingleNode("op:data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data.GetAttribute("boitemid"), "1");
  // Only the dimensions in use leave a key on the op:data row, so a field by item alone carries
  // boitemid and no attendee id.
  EXPECT_FALSE(data.HasAttribute("eventattendeeid"));
  EXPECT_EQ(data.GetAttribute("value"), "Audited");

  TBidOptimizationCustomFieldGrid none;
  none.SetFieldXml("");
  // The event holds neither items nor groups, so both axes are empty and the grid has to report
  // that there is nothing to fill in.
  none.Initialize(ParseSetupModel("<op:event xmlns:op='quarnel-optimization-1.0'/>"), 1, 2);
  EXPECT_FALSE(none.HasData()) << "a dimension without elements";
}

// ---- Freight sheets --------------------------------------------------------------------------

TEST(FreightSheetModel, BracketsSortAndTheirRulesHold) {
  TBidOptimizationFreightSheetProperties sheet;
  // An empty text starts a new sheet, which already holds the bracket from 0 units.
  sheet.Load("", {});
  ASSERT_EQ(sheet.Brackets().size(), 1u);
  EXPECT_EQ(sheet.BracketCaption(0), "0 +");
  EXPECT_FALSE(sheet.CanEdit({0}));
  EXPECT_FALSE(sheet.CanDelete({0})) << "the bracket from 0 units stays";
  EXPECT_EQ(sheet.Options.PricedPer, 1);
  EXPECT_FALSE(sheet.Options.Volume);
  // The brackets are added out of order on purpose. They come back sorted by their minimum, and
  // the fixed load rate stays last although it was added before the bracket of 50.
  sheet.AddPartialLoad(100);
  sheet.AddFullLoad();
  sheet.AddPartialLoad(50);
  std::vector<std::string> captions;
  for (int row = 0; row < 4; ++row) captions.push_back(sheet.BracketCaption(row));
  EXPECT_EQ(captions, (std::vector<std::string>{"0 +", "50 +", "100 +", "(fixed load rate)"}));
  // A sheet holds at most one fixed load rate, so a second one is not offered until the first is
  // deleted.
  EXPECT_FALSE(sheet.CanAddFullLoad());
  EXPECT_FALSE(sheet.CanEdit({3})) << "nothing to edit on the fixed load rate";
  EXPECT_TRUE(sheet.CanEdit({1}));
  // Editing takes exactly one bracket, so a selection of two is refused even though row 1 alone
  // could be edited.
  EXPECT_FALSE(sheet.CanEdit({0, 1}));
  // Overlaps: a second bracket from the same load is a duplicate, an edit keeping its value is not.
  EXPECT_TRUE(sheet.IsDuplicate(50, {}));
  // The second argument is the bracket being edited, which is left out of the comparison. Row 1 is
  // the bracket of 50, so keeping its value is not a clash with itself.
  EXPECT_FALSE(sheet.IsDuplicate(50, sheet.Brackets()[1]));
  EXPECT_FALSE(TBidOptimizationFreightSheetProperties::ReadBracketValue("-1"));
  EXPECT_FALSE(TBidOptimizationFreightSheetProperties::ReadBracketValue("abc"));
  // Surrounding spaces are accepted. Input that is negative or not a number yields no value, so
  // callers must test the result before reading it.
  EXPECT_EQ(*TBidOptimizationFreightSheetProperties::ReadBracketValue(" 75 "), 75);
  // The node is taken before the deletion, as the bracket is then no longer in the list. It still
  // shows the flag, which the update needs.
  const TXMLNode full = sheet.Brackets()[3];
  sheet.DeleteBrackets({3});
  EXPECT_TRUE(sheet.CanAddFullLoad());
  EXPECT_EQ(full.GetAttribute("deleted"), "true") << "kept for the update";
  std::string focus;
  // The checks stop at the first problem and put the name of the field to correct into focus. Once
  // the name is given, the next call goes on to the maximum units.
  EXPECT_EQ(Message([&] { sheet.ValidateOptions(focus); }), "Please enter a name for this freight sheet.");
  EXPECT_EQ(focus, "EditName");
  sheet.Options.Name = "Sea";
  EXPECT_EQ(Message([&] { sheet.ValidateOptions(focus); }), "Please specify the maximum units for a full load");
}

TEST(FreightSheetModel, LinksAreCutToTheSmallerBlockAndTheMapTravelsPacked) {
  // The key is set before the sheet packs its map and a second sheet unpacks it, as both steps
  // have to use the same one.
  SetPacketKey(LocalServiceTestPacketKey());
  const TXMLNode model = ParseSetupModel(SmallModel);
  TBidOptimizationFreightSheetProperties sheet;
  sheet.Load(model.SelectSingleNode("op:freightsheets/op:freightsheet").Xml(), model);
  ASSERT_EQ(sheet.ItemGroups().size(), 2u);
  EXPECT_EQ(sheet.ItemGroupHeader(1), "2. South");
  // A 2 by 3 spreadsheet block onto one freight cell: only that cell, to the block's corner.
  sheet.LinkCells({1, 0, 1, 0}, 2, 7, 3, 2, " Rates ");
  EXPECT_EQ(sheet.MapCellText(0, 1), "=Rates!B7");
  EXPECT_EQ(sheet.MapCellText(0, 0), "");
  // One spreadsheet cell onto a 2 by 2 freight block: only the block's corner.
  sheet.LinkCells({0, 0, 1, 1}, 1, 1, 1, 1, "Rates");
  EXPECT_EQ(sheet.MapCellText(0, 0), "=Rates!A1");
  EXPECT_EQ(sheet.MapCellText(1, 1), "");
  sheet.Options.Name = "Road";
  const TXMLNode packed = ParseSetupModel(sheet.GetFreightSheetXml());
  EXPECT_FALSE(packed.SelectSingleNode("op:excelmap")) << "the map goes packed";
  bool cdata = false;
  // The packed map is looked for as a CDATA child of the sheet, because the plain op:excelmap
  // element must be gone from what is sent.
  for (TXMLNode child = packed.FirstChild(); child; child = child.NextSibling()) cdata = cdata || child.NodeType() == NODE_CDATA_SECTION;
  EXPECT_TRUE(cdata);
  TBidOptimizationFreightSheetProperties again;
  again.Load(packed.Xml(), model);
  EXPECT_EQ(again.MapCellText(0, 1), "=Rates!B7") << "unpacked again";
  // Removing links works on the whole block given, with no cutting to a corner, so the link at 0,
  // 1 goes as well.
  again.RemoveLinks({0, 0, 1, 1});
  EXPECT_EQ(again.MapCellText(0, 1), "");
}

// ---- Imports -----------------------------------------------------------------------------------

TEST(ItemImportModel, GroupModeMakesOneItemPerNameAndOneGroupPerGroupName) {
  const TXMLNode rows = ParseSetupModel(R"(<op:items xmlns:op="quarnel-optimization-1.0">
    <op:item itemgroupname="A" name="widget" quantity="5" pricedper="1" pricedperunits="Unit"/>
    <op:item itemgroupname="B" name="widget" quantity="3" pricedper="1" pricedperunits="Unit"/>
    <op:item itemgroupname="A" name="bolt" quantity="10" pricedper="1" pricedperunits="Unit"/></op:items>)");
  // With the second argument true, the rows are split into items and groups. Widget stands under A
  // and B but becomes one item, so three rows give two items and two groups, both in order of
  // first appearance.
  const TXMLNode result = ParseSetupModel(BuildItemImportXml(rows, true));
  const TXMLNodeList items = result.SelectNodes("op:items/op:item");
  ASSERT_EQ(items.Length(), 2);
  EXPECT_EQ(items[0].GetAttribute("name"), "widget");
  // The quantity and the group name describe the item's place in a group, so they move to the
  // group's entries and are dropped from the item itself.
  EXPECT_FALSE(items[0].HasAttribute("quantity"));
  EXPECT_FALSE(items[0].HasAttribute("itemgroupname"));
  const TXMLNodeList groups = result.SelectNodes("op:itemgroups/op:itemgroup");
  ASSERT_EQ(groups.Length(), 2);
  EXPECT_EQ(groups[0].GetAttribute("name"), "A");
  const TXMLNodeList a = groups[0].SelectNodes("op:itemgroupitem");
  ASSERT_EQ(a.Length(), 2);
  // The entries point to the items by the new ids made in the same import, so these must agree
  // within the document. A lists widget with 5 and then bolt with 10.
  EXPECT_EQ(a[0].GetAttribute("boitemid"), items[0].GetAttribute("boitemid"));
  EXPECT_EQ(a[0].GetAttribute("quantity"), "5");
  EXPECT_EQ(a[1].GetAttribute("boitemid"), items[1].GetAttribute("boitemid"));
  EXPECT_EQ(a[1].GetAttribute("quantity"), "10");
  EXPECT_FALSE(a[1].HasAttribute("name"));
  EXPECT_EQ(groups[1].SelectSingleNode("op:itemgroupitem").GetAttribute("quantity"), "3");
  EXPECT_TRUE(result.SelectSingleNode("op:items/op:item[@id]").IsEmpty()) << "numbered by the wizard later";
}

TEST(ItemImportModel, RowChecksRefuseOrAskAndDropOnlyTheInvalidRows) {
  // No question is asked when there is nothing to import, so this case and the next, where every
  // row is invalid, need no callback.
  EXPECT_EQ(Message([] { CheckImportedRows(ParseSetupModel(ImportItemsResultXml), TImportRowsKind::irItems, nullptr); }),
            "There are no records to import.  Please select a different file.");
  const std::string allBad = R"(<op:items xmlns:op="quarnel-optimization-1.0"><op:item invalid="true"/></op:items>)";
  EXPECT_NE(Message([&] { CheckImportedRows(ParseSetupModel(allBad), TImportRowsKind::irItemGroups, nullptr); })
                .find("There are no valid item groups to import."),
            std::string::npos);
  const TXMLNode some = ParseSetupModel(R"(<op:items xmlns:op="quarnel-optimization-1.0"><op:item name="a"/><op:item weight="x" invalid="true"/><op:item name="b"/></op:items>)");
  std::string asked;
  // The callback gets the prompt and decides. Answering false makes the check return false and
  // leaves the document alone, so the same rows can be checked again below.
  EXPECT_FALSE(CheckImportedRows(some, TImportRowsKind::irItems, [&](const std::string& prompt) {
    asked = prompt;
    return false;
  }));
  // The first 40 characters end just after the opening quote, so the wording quoted from there on
  // is not pinned.
  EXPECT_EQ(asked.substr(0, 40), "There are 1 records that are invalid.  \"");
  EXPECT_NE(asked.find("the remaining 2 records"), std::string::npos);
  EXPECT_EQ(some.SelectNodes("op:item").Length(), 3) << "going back keeps every row";
  // Answering true removes the invalid row from the document passed in, not from a copy, and
  // leaves the rows a and b.
  EXPECT_TRUE(CheckImportedRows(some, TImportRowsKind::irItems, [](const std::string&) { return true; }));
  EXPECT_EQ(some.SelectNodes("op:item").Length(), 2);
  // The fields of the two modes.
  const std::vector<TFrameImportField> items = ImportItemFields(false), groups = ImportItemFields(true);
  EXPECT_EQ(items.size(), 11u);
  EXPECT_EQ(groups.size(), 13u);
  EXPECT_EQ(groups.front().AttributeName, "itemgroupname");
  EXPECT_EQ(groups[10].AttributeName, "quantity");
  EXPECT_EQ(groups[10].DefaultValue, "0");
  EXPECT_EQ(items.back().DefaultValue, "Unit");
}

// ---- Custom fields -----------------------------------------------------------------------------

TEST(CustomFieldModel, PageOneChecksInOrder) {
  struct TCase {
    TCustomFieldValues Values;
    std::string Error;
  };
  // Each case sets the same name and differs only in the values under test, so a message can come
  // only from the rule the case is about.
  const auto values = [](bool numeric, const char* defaultValue, int first, int second) {
    TCustomFieldValues v;
    v.Name = "Score";
    v.Numeric = numeric;
    v.DefaultValue = defaultValue;
    v.FirstDimension = first;
    v.SecondDimension = second;
    return v;
  };
  // In the third case both dimensions are 0 and thus also equal, yet the answer is that one is
  // missing, so that rule is checked before the one on different dimensions. The same case has an
  // empty default value, which a text field may have.
  const std::vector<TCase> cases = {
      {values(true, "", 4, 0), "Numeric fields must have a default value.  Please try again."},
      {values(true, "high", 4, 0), "For numeric fields, the default value must be numeric.  Please try again."},
      {values(false, "", 0, 0), "You must specify at least one dimension."},
      {values(false, "", 2, 2), "You must specify two different dimensions."},
      {values(true, "2.5", 4, 0), ""},
  };
  for (const TCase& c : cases) {
    TBidOptimizationCustomFieldProperties field;
    field.Load("");
    EXPECT_TRUE(field.Values().Numeric) << "a new field opens as numeric";
    // A new field has no data rows that a change of dimensions could drop, so no question is
    // needed and the callback can be null.
    EXPECT_EQ(Message([&] { field.Store(c.Values, nullptr); }), c.Error);
  }
}

TEST(CustomFieldModel, ChangedDimensionsDropTheDataAndTheUpdateCarriesOnlyChanges) {
  TBidOptimizationCustomFieldProperties field;
  // The two rows differ in origin: the one for attendee 501 came from the service, and the one for
  // 503 is marked as modified here. The change of dimension treats them differently.
  field.Load(R"(<op:customfield xmlns:op="quarnel-optimization-1.0" bocustomfieldid="801" name="Q" isnumeric="1" defaultvalue="3" firstdimension="4" seconddimension="0">
      <op:data bocustomfieldid="801" eventattendeeid="501" value="4.2"/><op:data eventattendeeid="503" value="1" modified="true"/></op:customfield>)");
  TCustomFieldValues values = field.Values();
  // Going from dimension 4 to 2 makes the stored values meaningless, as they are keyed by
  // attendee. Store therefore asks first and writes nothing when the answer is no.
  values.FirstDimension = 2;
  bool warned = false;
  EXPECT_FALSE(field.Store(values, [&](const std::string&) {
    warned = true;
    return false;
  }));
  EXPECT_TRUE(warned);
  EXPECT_EQ(field.Field().SelectNodes("op:data").Length(), 2) << "cancelled: nothing stored";
  EXPECT_TRUE(field.Store(values, [](const std::string&) { return true; }));
  const TXMLNodeList data = field.Field().SelectNodes("op:data");
  // The service never had the row for 503, so it is simply removed. The row for 501 has to stay,
  // flagged, or the service would keep it.
  ASSERT_EQ(data.Length(), 1) << "the row typed here is gone";
  EXPECT_EQ(data[0].GetAttribute("deleted"), "true") << "the service's row is sent deleted";

  TBidOptimizationCustomFields list;
  list.Load(R"(<op:customfields xmlns:op="quarnel-optimization-1.0">
      <op:customfield bocustomfieldid="2" name="Zeta" description="one&lt;br /&gt;two"/>
      <op:customfield bocustomfieldid="1" name="alpha"><op:data value="1"/><op:data value="2" modified="true"/></op:customfield></op:customfields>)");
  ASSERT_EQ(list.Rows().size(), 2u);
  // Letter case is ignored in the sorting. Compared by character code, the capital Z would come
  // before the small a and Zeta would be first.
  EXPECT_EQ(list.Rows()[0].GetAttribute("name"), "alpha") << "sorted by name";
  // The stored description holds a line break as markup, which the list shows as two spaces so
  // that the text stays on one line.
  EXPECT_EQ(TBidOptimizationCustomFields::ShownDescription(list.Rows()[1]), "one  two");
  list.Replace(0, list.Rows()[0].Xml());
  const TXMLNode update = ParseSetupModel(list.GetUpdateXml());
  const TXMLNodeList fields = update.SelectNodes("op:customfield");
  ASSERT_EQ(fields.Length(), 1) << "Zeta did not change";
  // Of alpha's two rows only the one with value 2 is marked as modified, so the row with value 1
  // is left out even though its field is sent.
  EXPECT_EQ(fields[0].SelectNodes("op:data").Length(), 1) << "only the changed row";
}

}  // namespace
