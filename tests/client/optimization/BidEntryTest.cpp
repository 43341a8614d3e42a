// Bid entry without widgets: the spreadsheet bid maps and their reader over workbooks of the
// project's writer and of openpyxl, one bidder's bid grid and freight page, the map editor's
// links, the update texts of bid management and the re-import request's rules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationBidManagement.h"
#include "client/optimization/UnitBidOptimizationExcelMapProperties.h"
#include "client/optimization/UnitBidOptimizationItemBidProperties.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/UnitQVBidOptimizationImportBids.h"
#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// The data objects make their elements with the service's namespace declarations.
class TBidEntryEnvironment : public ::testing::Environment {
public:
  // Google Test calls this once, after static initialisation and before the first test, so the
  // global is set in time no matter in which order the translation units construct their own
  // globals.
  void SetUp() override { GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations; }
};
// The variable exists for its initialiser, which registers the environment before the tests are
// run. Google Test takes ownership of the pointer, so nothing here may delete it.
const auto* const GBidEntryEnvironment = ::testing::AddGlobalTestEnvironment(new TBidEntryEnvironment);

// The tests count on these ids and gaps. Bidder 50 has amounts for items 1 and 2 and for group
// entry 100, but none for items 3 to 5 or entry 101. Sheet 70 has a second bracket without a
// minimum, and its only rate is 42. Bidder 51 is there to show that other bidders' bids are left
// alone. Adding an item, a group entry or a bid changes row numbers and counts expected further
// down.
constexpr const char* BidModel = R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="7" bomodeltypeid="1">
  <op:items>
    <op:item boitemid="1" id="1" name="Bolt"/>
    <op:item boitemid="2" id="2" name="Nut"/>
    <op:item boitemid="3" id="3" name="Washer"/>
    <op:item boitemid="4" id="4" name="Rivet"/>
    <op:item boitemid="5" id="5" name="Pin"/>
  </op:items>
  <op:itemgroups>
    <op:itemgroup boitemgroupid="10" id="1" name="North">
      <op:itemgroupitem boitemgroupitemid="100" boitemgroupid="10" boitemid="1"/>
      <op:itemgroupitem boitemgroupitemid="101" boitemgroupid="10" boitemid="2"/>
    </op:itemgroup>
  </op:itemgroups>
  <op:attendees>
    <op:attendee eventattendeeid="50" isenabled="1" companyname="Bids Inc" firstname="Bea" lastname="Bidder"/>
  </op:attendees>
  <op:bids>
    <op:bid eventattendeeid="50">
      <op:biditem bobiditemid="900" boitemid="1" bidamount="10.0"/>
      <op:biditem bobiditemid="901" boitemid="2" bidamount="4.5"/>
      <op:biditem bobiditemid="902" boitemgroupitemid="100" bidamount="9"/>
    </op:bid>
    <op:bid eventattendeeid="51">
      <op:biditem bobiditemid="903" boitemid="1" bidamount="11"/>
    </op:bid>
  </op:bids>
  <op:freightsheets>
    <op:freightsheet bofreightsheetid="70" id="1" name="Road">
      <op:freightbrackets><op:freightbracket bofreightsheetbracketid="71" minimum="0"/><op:freightbracket bofreightsheetbracketid="72"/></op:freightbrackets>
    </op:freightsheet>
    <op:freightsheet bofreightsheetid="80" id="2" name="Rail">
      <op:freightbrackets><op:freightbracket bofreightsheetbracketid="81" minimum="0"/></op:freightbrackets>
    </op:freightsheet>
  </op:freightsheets>
  <op:freightbids>
    <op:freightbid eventattendeeid="50" bofreightsheetid="70">
      <op:freightbracketbid boitemgroupid="10" bofreightsheetbracketid="71" bidamount="42"/>
    </op:freightbid>
  </op:freightbids>
</op:event>)";

// Each call parses a tree of its own, so a test may change its model without touching another's.
// The prefix must be registered on the node before any XPath with "op:" is run on it, as nearly
// all selections below do.
TXMLNode BidParsed(const std::string& xml) {
  const TXMLNode node = LoadXML(xml);
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  return node;
}

std::string BidFixture(const std::string& name) { return SourceDir() + "/tests/client/optimization/fixtures/" + name; }

// A map of items 1 to 3 to C2..C4 of "Prices" and of entry 100 to D2.
std::unique_ptr<TQVBidOptimizationExcelMap> BidPriceMap() {
  // The items are created inside the map's data and filled through references, so the returned map
  // carries them all. The reference casts throw if CreateNewItem ever yields another type, which
  // fails the test at once instead of passing on a null.
  auto map = TQVBidOptimizationExcelMap::Create();
  map->GetName().SetAsString("Prices");
  TQVBidOptimizationExcelMapData& data = map->GetMapData();
  const std::vector<std::pair<std::string, std::string>> cells = {{"1", "C2"}, {"2", "C3"}, {"3", "C4"}};
  for (const auto& [item, cell] : cells) {
    auto& mapped = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(data.CreateNewItem());
    mapped.GetItemID().SetAsString(item);
    // Written in lower case here but as "Prices" for entry 100 below: both spellings have to reach
    // the same sheet, and error texts and cell references show the name as it was mapped.
    mapped.GetWorksheet().SetAsString("prices");
    mapped.GetCell().SetAsString(cell);
  }
  auto& entry = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(data.CreateNewItem());
  entry.GetItemGroupItemID().SetAsString("100");
  entry.GetWorksheet().SetAsString("Prices");
  entry.GetCell().SetAsString("D2");
  return map;
}

// The condition goes between the XPath brackets, as in "@boitemid='2'". The search covers every
// bid element of bidder 50, so an item is still found after storing has moved it from the old bid
// into a new one.
TXMLNode ModelBidItem(const TXMLNode& model, const std::string& condition) {
  return model.SelectSingleNode("op:bids/op:bid[@eventattendeeid='50']/op:biditem[" + condition + "]");
}

}  // namespace

// ---- Maps and their reader -------------------------------------------------------------------------

TEST(ExcelMap, MapDataTravelsPackedInItsAttributeAndIsReadBackInListOrder) {
  auto map = TQVBidOptimizationExcelMap::Create();
  EXPECT_EQ(map->GetMapData().GetItemList().Count(), 0) << "an empty attribute gives empty data";
  map->GetName().SetAsString("Prices");
  TQVBidOptimizationExcelMapData& data = map->GetMapData();
  // Both items get the same id 12 on purpose. The lookup further down then has two candidates, C7
  // and C9, and must settle on C7, the one created first.
  for (const char* cell : {"C7", "C9"}) {
    auto& item = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(data.CreateNewItem());
    item.GetItemID().SetAsString("12");
    item.GetWorksheet().SetAsString("Prices");
    item.GetCell().SetAsString(cell);
  }
  // The items were changed through the data object, not through the element, so asking for the XML
  // has to bring the packed attribute up to date first.
  const TXMLNode element = LoadXML(map->GetXML());
  ASSERT_FALSE(element.GetAttribute("excelmapdata").empty()) << "the new content is written into the attribute";
  EXPECT_EQ(element.GetAttribute("excelmapdata").find("boexcelmappeditem"), std::string::npos) << "packed";

  auto again = TQVDataObjectFactory::CreateObjectFromXML<TQVBidOptimizationExcelMap>(element.Xml(), true);
  ASSERT_EQ(again->GetMapData().GetItemList().Count(), 2);
  TQVBidOptimizationExcelMappedItem* first = again->FindMappedItemByItemID("12");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetCellReference(), "'Prices'!C7") << "the first in list order";
  // "1" is a prefix of the stored "12", so a lookup by partial match would wrongly find an item
  // here.
  EXPECT_EQ(again->FindMappedItemByItemID("1"), nullptr) << "ids compare exactly";
  // A map whose element was replaced reads its data again.
  auto other = TQVBidOptimizationExcelMap::Create();
  // The data with two items was already unpacked by the calls above. Replacing the element must
  // discard it, or the old items would still be counted.
  again->SetXML(other->GetXML());
  EXPECT_EQ(again->GetMapData().GetItemList().Count(), 0);

  // A map without a name does not pass validation.
  auto nameless = TQVBidOptimizationExcelMap::Create();
  EXPECT_THROW(nameless->Validate(), EQuarnelError);
}

TEST(ExcelMap, CollectionMakesMapsOfItsProject) {
  auto maps = TQVBidOptimizationExcelMaps::Create();
  maps->GetInternalEventID().SetAsString("101");
  // The new map takes over the project id that was set on the collection, so that id has to be set
  // before maps are created.
  TQVBidOptimizationExcelMap& map = maps->CreateNewMap();
  EXPECT_EQ(map.GetInternalEventID().GetAsString(), "101");
  EXPECT_TRUE(map.IsNew());
  EXPECT_EQ(maps->GetMaps().Count(), 1);
  // The argument is a reference to the collection's own map, so it is not used again after this
  // call. The list and the collection's XML are both checked, since the removal has to show in
  // each.
  maps->RemoveMap(map);
  EXPECT_EQ(maps->GetMaps().Count(), 0);
  EXPECT_EQ(LoadXML(maps->GetXML()).SelectNodes("*").Length(), 0);
}

TEST(ExcelMap, CellReferencesAndNumbers) {
  struct TReference {
    const char* Cell;
    bool Valid;
    int Column, Row;
  };
  // Column letters count in base 26 from A = 1: AB is 1 * 26 + 2 = 28 and IV is 9 * 26 + 22 = 256.
  // Lower case is accepted. A reference lacking its letters or its row number is invalid, and for
  // those cases the column and row in the table are not compared.
  for (const TReference& c : std::vector<TReference>{
           {"AB12", true, 28, 12}, {"c3", true, 3, 3}, {"A1", true, 1, 1}, {"IV65536", true, 256, 65536},
           {"12", false, 0, 12}, {"AA", false, 27, 0}, {"", false, 0, 0}}) {
    int column = 0, row = 0;
    EXPECT_EQ(ParseExcelCellReference(c.Cell, column, row), c.Valid) << c.Cell;
    if (c.Valid) {
      EXPECT_EQ(column, c.Column) << c.Cell;
      EXPECT_EQ(row, c.Row) << c.Cell;
    }
  }
  // The way back from number to letters: 27 is one past Z, so it becomes AA and not a single
  // letter.
  EXPECT_EQ(ExcelColumnLetters(27), "AA");
  struct TNumber {
    const char* Text;
    bool Valid;
    double Value;
  };
  // The whole text must be a plain number with a decimal point. Leading blanks pass, but a
  // trailing blank, a unit, a comma of either use, hexadecimal and "nan" are refused, although
  // strtod alone would accept the last two and stop quietly at the others.
  for (const TNumber& c : std::vector<TNumber>{{"12.50", true, 12.5},
                                               {"  7", true, 7},
                                               {"-3.25", true, -3.25},
                                               {"12,50", false, 0},
                                               {"1,200.00", false, 0},
                                               {"12.5 EUR", false, 0},
                                               {"12.5 ", false, 0},
                                               {"0x1A", false, 0},
                                               {"nan", false, 0},
                                               {"", false, 0}}) {
    // No case expects -1, so a reader that reports success without setting the value is caught.
    double value = -1;
    EXPECT_EQ(ReadExcelMapNumber(c.Text, value), c.Valid) << c.Text;
    if (c.Valid) EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
  }
}

// The same map over a workbook the project wrote and one openpyxl wrote (kept as test data): the
// sheet " Prices " answers the mapped name "prices", numbers and number texts read, and the
// reasons for the rest are told apart.
TEST(ExcelMap, ReaderReadsWorkbooksOfBothWriters) {
  test_folders::TScratchFolder folder("excelmap");
  const std::string own = folder.File("own.xls");
  {
    // The workbook lives in its own block and is gone before a reader opens the saved file.
    TSheetWorkbook book;
    book.Sheet(0).SetName(" Prices ");
    // Column and row count from zero here, while the map uses cell names: (2, 1) is C2, (2, 2) is
    // C3, (2, 3) is C4 and (3, 1) is D2. These are the cells BidPriceMap links to items 1 to 3 and
    // entry 100.
    book.Sheet(0).SetNumber(2, 1, 598.4);
    book.Sheet(0).SetText(2, 2, "1455");
    book.Sheet(0).SetNumber(2, 3, 12.5);
    book.Sheet(0).SetNumber(3, 1, 700.5);
    book.SaveToFile(own);
  }
  // Both files must hold the same values in the mapped cells, because one set of expectations
  // serves both. A change to the workbook built above needs the same change in the stored one.
  for (const std::string& file : {own, BidFixture("bidder-prices.xlsx")}) {
    auto map = BidPriceMap();
    TExcelMapReader reader(map->GetMapData(), file);
    double value = 0;
    ASSERT_TRUE(reader.ReadCellValue(map->FindMappedItemByItemID("1"), value)) << file;
    EXPECT_DOUBLE_EQ(value, 598.4);
    ASSERT_TRUE(reader.ReadCellValue(map->FindMappedItemByItemID("2"), value)) << "a number written as text";
    EXPECT_DOUBLE_EQ(value, 1455);
    ASSERT_TRUE(reader.ReadCellValue(map->FindMappedItemByItemGroupItemID("100"), value));
    EXPECT_DOUBLE_EQ(value, 700.5);

    auto probe = TQVBidOptimizationExcelMap::Create();
    // Adds an item to a separate map and hands it to the reader that was built for the other map.
    // This works because ReadCell goes by the worksheet and cell of the item it is given, so odd
    // references can be tried without spoiling the price map.
    const auto cell = [&](const char* sheet, const char* reference) {
      auto& item = dynamic_cast<TQVBidOptimizationExcelMappedItem&>(probe->GetMapData().CreateNewItem());
      item.GetWorksheet().SetAsString(sheet);
      item.GetCell().SetAsString(reference);
      std::string text;
      return reader.ReadCell(&item, value, text);
    };
    EXPECT_EQ(cell("Prices", "E40"), TExcelMapCellState::Empty);
    EXPECT_EQ(cell("Offers", "C2"), TExcelMapCellState::NoWorksheet);
    // IW is column 9 * 26 + 23 = 257, one past IV, the last column accepted. The limit holds for
    // the xlsx file as well. The next case, a reference with no row number, is reported with the
    // same state.
    EXPECT_EQ(cell("Prices", "IW2"), TExcelMapCellState::OutsideSheet);
    EXPECT_EQ(cell("Prices", "C"), TExcelMapCellState::OutsideSheet);
    // Without a worksheet name the item counts as unmapped, even though it has a valid cell.
    EXPECT_EQ(cell("", "C2"), TExcelMapCellState::Unmapped);
    // The Find methods give null for an id that is not mapped, so their result can be passed on
    // directly and simply reads as no value.
    EXPECT_FALSE(reader.ReadCellValue(nullptr, value));
  }
  auto map = BidPriceMap();
  TExcelMapReader bad(map->GetMapData(), BidFixture("bidder-prices-bad.xlsx"));
  double value = 0;
  std::string text;
  EXPECT_EQ(bad.ReadCell(map->FindMappedItemByItemID("2"), value, text), TExcelMapCellState::NotANumber);
  // The cell's raw text comes back with the state, which lets the caller quote it in an error
  // message.
  EXPECT_EQ(text, "12,50");
  // A file that cannot be opened is reported by the constructor, before any cell is asked for.
  EXPECT_THROW(TExcelMapReader(map->GetMapData(), folder.File("missing.xlsx")), std::exception);
}

// ---- One bidder's bids -----------------------------------------------------------------------------

class ItemBids : public ::testing::Test {
protected:
  // The model comes first, since the bidder's bids are looked up in it. Row numbers in the tests
  // are zero-based, so row 0 is item 1.
  void SetUp() override {
    Bids.LoadModel(BidParsed(BidModel));
    Bids.LoadBids("50");
  }
  // GetBidsXml already includes what was typed into the grid, so tests using this need no
  // StoreGridBids call before it.
  TXMLNode Result() { return BidParsed(Bids.GetBidsXml()); }
  TBidOptimizationItemBidProperties Bids;
};

TEST_F(ItemBids, StoringWritesOnlyRealChangesIntoOneNewBidOfTheBidder) {
  ASSERT_EQ(Bids.RowCount(), 5);
  EXPECT_EQ(Bids.Row(0).Item, "1. Bolt");
  // The element holds "10.0" and the grid shows "10". Typing the shown text back must therefore
  // compare as equal by value, or opening and storing a grid would flag bids nobody touched.
  EXPECT_EQ(Bids.Row(0).Amount, "10");
  EXPECT_FALSE(Bids.Changed);
  Bids.SetAmountText(0, "10");   // 10 over 10.0: no change of the element
  Bids.SetAmountText(1, "");     // emptied
  Bids.SetAmountText(2, "3.75");  // new
  Bids.SetAmountText(3, "8");     // new, same new bid
  EXPECT_TRUE(Bids.Changed);
  // This node refers to the live model, not to a copy: what StoreGridBids writes next is seen
  // through it.
  const TXMLNode model = Bids.Model();
  Bids.StoreGridBids();
  EXPECT_EQ(ModelBidItem(model, "@boitemid='1'").GetAttribute("bobiditemid"), "900");
  EXPECT_FALSE(ModelBidItem(model, "@boitemid='1'").HasAttribute("modified"));
  const TXMLNode emptied = ModelBidItem(model, "@boitemid='2'");
  ASSERT_TRUE(emptied) << "the emptied bid is still sent";
  // Emptying removes the attribute altogether instead of leaving an empty amount. The element
  // itself has to stay, because it is what tells the receiver that the bid was withdrawn.
  EXPECT_FALSE(emptied.HasAttribute("bidamount"));
  EXPECT_EQ(emptied.GetAttribute("modified"), "true");
  EXPECT_NE(emptied.GetAttribute("bobiditemid"), "901") << "a changed element gets a new id";
  // The original bid keeps the untouched item 1 and the override for entry 100. The new bid,
  // placed after it, holds items 2, 3 and 4.
  const TXMLNodeList bids = model.SelectNodes("op:bids/op:bid[@eventattendeeid='50']");
  ASSERT_EQ(bids.Length(), 2);
  const TXMLNode added = bids.Item(1);
  EXPECT_EQ(added.GetAttribute("modified"), "true");
  EXPECT_EQ(added.SelectNodes("op:biditem").Length(), 3) << "the emptied one moved there, the two new ones share it";
  EXPECT_EQ(added.SelectSingleNode("op:biditem[@boitemid='3']").GetAttribute("bidamount"), "3.75");
  EXPECT_EQ(model.SelectSingleNode("op:bids/op:bid[@eventattendeeid='51']/op:biditem").GetAttribute("bidamount"), "11")
      << "another bidder's bids stay";

  // Storing again changes nothing more.
  const std::string before = model.Xml();
  // The full text is compared, so a second new bid, another fresh id or a repeated flag would all
  // show up as a difference.
  Bids.StoreGridBids();
  EXPECT_EQ(model.Xml(), before);
}

TEST_F(ItemBids, OverridesTypedAndInvalidTextsRefused) {
  EXPECT_THROW(Bids.SetAmountText(0, "12a"), EQuarnelError);
  EXPECT_EQ(Bids.Row(0).Amount, "12a") << "the cell keeps the text";
  // Changing the mode first writes the current grid to the model, and "12a" still stands in row 0.
  // The switch works only after that text is corrected.
  EXPECT_THROW(Bids.SetMode(ibmOverrides), EQuarnelError) << "the grid is not left with a text that is no number";
  Bids.SetAmountText(0, "12");
  Bids.SetMode(ibmOverrides);
  // In this mode the rows are the entries of the item groups, here 100 and 101, and no longer the
  // five items. Row 0 shows 9 from the bid on entry 100.
  ASSERT_EQ(Bids.RowCount(), 2);
  EXPECT_EQ(Bids.Row(0).Group, "1. North");
  EXPECT_EQ(Bids.Row(1).Item, "2. Nut");
  EXPECT_EQ(Bids.Row(0).Amount, "9");
  Bids.SetAmountText(1, "5.5");
  const TXMLNode bids = Result();
  EXPECT_EQ(bids.SelectSingleNode("op:bid[@eventattendeeid='50']/op:biditem[@boitemgroupitemid='101']").GetAttribute("bidamount"), "5.5");
  EXPECT_EQ(bids.SelectSingleNode("op:bid[@eventattendeeid='50']/op:biditem[@boitemid='1']").GetAttribute("bidamount"), "12")
      << "the item grid was written when the tab changed";
}

TEST_F(ItemBids, PasteFillsFromTheCurrentRowUntilTheGridEnds) {
  // Starting at row 2, the lines go to rows 2, 3 and 4, and "4" and "5" are dropped because row 4
  // is the last. Both kinds of line end are accepted. The refused "none" uses up its row, so later
  // lines would not move up.
  Bids.Paste("1.5\n2\nnone\r\n4\n5\n", 2);
  EXPECT_EQ(Bids.Row(2).Amount, "1.5");
  EXPECT_EQ(Bids.Row(3).Amount, "2");
  EXPECT_EQ(Bids.Row(4).Amount, "") << "a line that is no number empties its cell";
  EXPECT_EQ(Bids.Row(1).Amount, "4.5") << "rows above stay";
  // A tab separates values just as a line end does, and they still run down the rows: 7 goes to
  // row 0 and 8 to row 1.
  Bids.Paste("7\t8", 0);
  EXPECT_EQ(Bids.Row(0).Amount, "7");
  EXPECT_EQ(Bids.Row(1).Amount, "8");
  EXPECT_TRUE(Bids.Changed);
}

TEST_F(ItemBids, WorkbookImportIsAllOrNothing) {
  auto map = BidPriceMap();
  try {
    Bids.ImportExcelFile(*map, BidFixture("bidder-prices-bad.xlsx"));
    ADD_FAILURE() << "imported";
  } catch (const EQuarnelError& error) {
    // The message names the cell as the map spells it and quotes the offending text, so the user
    // can find it in the workbook.
    EXPECT_NE(std::string(error.what()).find("'prices'!C3"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("12,50"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Bids.Row(0).Amount, "10") << "nothing was written";
  EXPECT_FALSE(Bids.Changed);

  // The map links items as well as a group entry, so one import fills both modes' amounts although
  // only the items are on show.
  Bids.ImportExcelFile(*map, BidFixture("bidder-prices.xlsx"));
  EXPECT_EQ(Bids.Mode(), ibmItems) << "the mode shown before";
  EXPECT_EQ(Bids.Row(0).Amount, "598.4");
  EXPECT_EQ(Bids.Row(1).Amount, "1455");
  EXPECT_EQ(Bids.Row(2).Amount, "12.5");
  EXPECT_EQ(Bids.Row(3).Amount, "") << "unmapped items keep their amounts";
  const TXMLNode bids = Result();
  // D2 was imported for entry 100 without the overrides ever being opened by the test, replacing
  // the earlier 9.
  EXPECT_EQ(bids.SelectSingleNode("op:bid/op:biditem[@boitemgroupitemid='100']").GetAttribute("bidamount"), "700.5");
}

TEST_F(ItemBids, FreightSheetChangeDropsTheOldSheetsRates) {
  ASSERT_TRUE(Bids.ShowFreight());
  EXPECT_EQ(Bids.CurrentFreightSheetId(), "70");
  ASSERT_EQ(Bids.FreightBrackets().size(), 2u);
  // The second bracket has no minimum in the model and is labelled as the fixed load rate instead.
  EXPECT_EQ(Bids.FreightBracketHeader(1), "(fixed load rate)");
  EXPECT_EQ(Bids.FreightAmount(0, 0), "42");
  // Choosing the current sheet again loses nothing. Moving to sheet 80 would drop the rate of 42,
  // so the user has to be asked first.
  EXPECT_FALSE(Bids.FreightSheetChangeNeedsWarning("70"));
  EXPECT_TRUE(Bids.FreightSheetChangeNeedsWarning("80"));
  Bids.ChangeFreightSheet("80");
  Bids.SetFreightAmountText(0, 0, "17");
  EXPECT_THROW(Bids.SetFreightAmountText(0, 0, "x"), EQuarnelError);
  // The valid rate is entered again after the refused "x", so the XML below does not depend on
  // what the refusal left in the cell.
  Bids.SetFreightAmountText(0, 0, "17");
  const TXMLNode freight = BidParsed(Bids.GetFreightBidsXml());
  // Just one freight bid may remain for the bidder: the one for sheet 70 must be gone, not merely
  // joined by a second for sheet 80.
  ASSERT_EQ(freight.SelectNodes("op:freightbid[@eventattendeeid='50']").Length(), 1);
  const TXMLNode bid = freight.SelectSingleNode("op:freightbid[@eventattendeeid='50']");
  EXPECT_EQ(bid.GetAttribute("bofreightsheetid"), "80");
  EXPECT_EQ(bid.GetAttribute("modified"), "true");
  EXPECT_EQ(bid.SelectSingleNode("op:freightbracketbid[@bofreightsheetbracketid='81']").GetAttribute("bidamount"), "17");
}

// The freight sheet's own map: a number sets the rate, an empty cell clears it, text is skipped;
// a sheet without a map is refused before any file is read.
TEST(ItemBidModels, FreightRatesReadThroughTheFreightSheetsMap) {
  const TXMLNode model = BidParsed(BidModel);
  const TXMLNode road = model.SelectSingleNode("op:freightsheets/op:freightsheet[@bofreightsheetid='70']");
  const TXMLNode map = AppendElementNS(road, "op:excelmap", {}, "quarnel-optimization-1.0");
  // Bracket 71 points to C5, which is empty in the workbook, and bracket 72 to C2, which holds
  // 598.4. One import thus shows a rate being cleared and another being set.
  for (const auto& [bracket, cell] : {std::pair{"71", "C5"}, std::pair{"72", "C2"}}) {
    const TXMLNode link = AppendElementNS(map, "op:cell", {}, "quarnel-optimization-1.0");
    link.SetAttribute("boitemgroupid", "10");
    link.SetAttribute("bofreightsheetbracketid", bracket);
    // Sheet names ignore case for freight links too.
    link.SetAttribute("worksheet", "PRICES");
    link.SetAttribute("cell", cell);
  }
  TBidOptimizationItemBidProperties bids;
  bids.LoadModel(model);
  bids.LoadBids("50");
  ASSERT_EQ(bids.FreightAmount(0, 0), "42");
  bids.ImportFreightExcelFile(BidFixture("bidder-prices.xlsx"));
  EXPECT_EQ(bids.FreightAmount(0, 0), "") << "the empty cell cleared the rate";
  EXPECT_EQ(bids.FreightAmount(0, 1), "598.4");
  EXPECT_TRUE(bids.Changed);
  const TXMLNode freight = BidParsed(bids.GetFreightBidsXml());
  const TXMLNode flagged = freight.SelectSingleNode("op:freightbid[@modified='true']");
  ASSERT_TRUE(flagged);
  // The cleared rate keeps its element without an amount, next to the new one, so that clearing is
  // sent as a change.
  EXPECT_EQ(flagged.SelectNodes("op:freightbracketbid").Length(), 2);
  EXPECT_FALSE(flagged.SelectSingleNode("op:freightbracketbid[@bofreightsheetbracketid='71']").HasAttribute("bidamount"));

  bids.ChangeFreightSheet("80");
  try {
    // The path does not exist. If the file were opened before the map was checked, a different
    // error would arrive and the message below would not match.
    bids.ImportFreightExcelFile("/nonexistent/file.xlsx");
    ADD_FAILURE() << "imported";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("No Excel map has been defined for this freight sheet"), std::string::npos)
        << error.what();
  }
}

TEST(ItemBidModels, ModelsWithoutFreightOrWithoutItemsToBidOn) {
  TBidOptimizationItemBidProperties simple;
  const std::string model = BidModel;
  // The 17 characters replaced are the whole attribute, name, sign and quotes. If the model text
  // above is reworded so that the search finds nothing, replace throws std::out_of_range.
  simple.LoadModel(BidParsed(std::string(model).replace(model.find("bomodeltypeid=\"1\""), 17, "bomodeltypeid=\"0\"")));
  simple.LoadBids("50");
  EXPECT_FALSE(simple.ShowFreight());
  simple.SetAmountText(0, "1");
  const TXMLNode freight = BidParsed(simple.GetFreightBidsXml());
  EXPECT_FALSE(freight.SelectSingleNode("op:freightbid[@modified]")) << "freight bids are never written";

  // The last case leaves the group list in place but empty, which is refused just like a missing
  // list.
  for (const char* xpath : {"op:items", "op:itemgroups", "op:itemgroups/op:itemgroup"}) {
    const TXMLNode broken = BidParsed(BidModel);
    for (const TXMLNode& node : broken.SelectNodes(xpath)) node.ParentNode().RemoveChild(node);
    TBidOptimizationItemBidProperties bids;
    EXPECT_THROW(bids.LoadModel(broken), EQuarnelError) << xpath;
  }
}

// ---- The map editor --------------------------------------------------------------------------------

TEST(ExcelMapEditor, RangesLinkToConsecutiveRowsAndStopAtTheLastRow) {
  TBidOptimizationExcelMapProperties editor;
  // With no map given the editor starts a new one and takes its project id, 7, from the model.
  editor.Load(nullptr, BidParsed(BidModel));
  EXPECT_EQ(editor.EditedMap().GetInternalEventID().GetAsString(), "7");
  EXPECT_FALSE(editor.Changed);
  // Three rows by two columns from row 1: column C top to bottom, then column D; rows 1 to 4
  // exist, so the last two cells find no row.
  editor.LinkRange(1, 4, 7, 3, 5, true, " Prices ");
  // The corners come as (4, 7) and (3, 5), bottom right first, and are put in order. The cells C5,
  // C6, C7 and D5 go to rows 1 to 4, while D6 and D7 are left over. Row 0 lies above the start and
  // stays unlinked. The blanks around the sheet name are trimmed.
  EXPECT_EQ(editor.MappedCellText(0), "");
  EXPECT_EQ(editor.MappedCellText(1), "'Prices'!C5");
  EXPECT_EQ(editor.MappedCellText(2), "'Prices'!C6");
  EXPECT_EQ(editor.MappedCellText(3), "'Prices'!C7");
  EXPECT_EQ(editor.MappedCellText(4), "'Prices'!D5");
  // The range runs from column 1 to column 3 in row 1, so A1, B1 and C1 go to rows 0, 1 and 2,
  // replacing the links rows 1 and 2 already had.
  editor.LinkRange(0, 1, 1, 3, 1, false, "Row");
  EXPECT_EQ(editor.MappedCellText(2), "'Row'!C1") << "horizontally: left to right";
  // Linking over an existing link overwrites it.
  editor.LinkMappedCell(2, "Prices", 28, 12);
  EXPECT_EQ(editor.MappedCellText(2), "'Prices'!AB12");
  // Five rows, one item each: a link that is overwritten must not leave its old item behind, since
  // lookups return the first match.
  EXPECT_EQ(editor.EditedMap().GetMapData().GetItemList().Count(), 5);
  editor.RemoveMapping(2);
  EXPECT_EQ(editor.MappedCellText(2), "");
  EXPECT_TRUE(editor.Changed);
  // Finishing needs a name. The refusal leaves the editor usable, and a second attempt with a name
  // succeeds.
  EXPECT_THROW(editor.Finish(""), EQuarnelError);
  editor.Finish("Price sheet");

  editor.SetTab(emtOverrideBids);
  ASSERT_EQ(editor.RowCount(), 2);
  EXPECT_EQ(editor.RowTexts(1), (std::vector<std::string>{"1. North", "2. Nut"}));
  // On this tab a row stands for a group entry, so row 1 is linked by entry id 101 and not by item
  // id 2. Column 4, row 3 gives D3.
  editor.LinkMappedCell(1, "Prices", 4, 3);
  EXPECT_EQ(editor.EditedMap().FindMappedItemByItemGroupItemID("101")->GetCellReference(), "'Prices'!D3");
  EXPECT_THROW(editor.SetTab(2), EQuarnelError);
}

TEST(ExcelMapEditor, EditsACopyOfTheMap) {
  auto map = BidPriceMap();
  TBidOptimizationExcelMapProperties editor;
  // The test keeps ownership of the map and passes a plain pointer. The edit below shows in the
  // editor's texts while the caller's map still has its link to C2.
  editor.Load(map.get(), BidParsed(BidModel));
  editor.RemoveMapping(0);
  EXPECT_EQ(map->FindMappedItemByItemID("1")->GetCellReference(), "'prices'!C2") << "the map itself is unchanged";
  EXPECT_EQ(editor.MappedCellText(0), "");
  EXPECT_EQ(editor.MappedCellText(1), "'prices'!C3");
}

// ---- Bid management and the re-import ------------------------------------------------------------

TEST(BidManagementUpdate, OnlyFlaggedBidsAreSent) {
  TBidOptimizationBidManagement management;
  management.Load(BidModel);
  EXPECT_TRUE(BidParsed(management.GetBidsUpdateXml()).SelectNodes("op:bid").Empty()) << "nothing changed yet";
  TBidOptimizationItemBidProperties bids;
  // Bid entry works on the management's model, and its result is handed back as two XML texts
  // through ApplyBidEntry. The update texts are then taken from management.
  bids.LoadModel(management.Model());
  bids.LoadBids("50");
  bids.SetAmountText(4, "2");
  management.ApplyBidEntry(bids.GetBidsXml(), bids.GetFreightBidsXml());
  const TXMLNode update = BidParsed(management.GetBidsUpdateXml());
  // Of the bids for 50 and 51, only the new flagged one is sent, and it holds just item 5, the
  // item of row 4. Unchanged amounts of the same bidder stay out.
  ASSERT_EQ(update.SelectNodes("op:bid").Length(), 1);
  EXPECT_EQ(update.SelectSingleNode("op:bid/op:biditem").GetAttribute("boitemid"), "5");
  EXPECT_TRUE(BidParsed(management.GetFreightBidsUpdateXml()).SelectNodes("op:freightbid").Empty());

  TBidOptimizationBidManagement bare;
  // A project with no bids at all still yields a valid, empty list element.
  bare.Load(R"(<op:event xmlns:op="quarnel-optimization-1.0" internaleventid="7"/>)");
  const TXMLNode empty = BidParsed(bare.GetBidsUpdateXml());
  EXPECT_EQ(empty.NodeName(), "op:bids");
  EXPECT_FALSE(empty.HasChildNodes());
}

TEST(ImportBidsRequest, ValidationAndTheExcelChoice) {
  struct TCase {
    bool Direct, Excel;
    const char* Map;
    const char* Sheet;
    int Bidders;
    // The name starting with an underscore is a marker, not message text. The check below turns it
    // into the opening words of the real message.
    const char* Error;  // empty: valid
  };
  // Exactly one of the two ways must be chosen. The Excel way also needs an item map or a freight
  // sheet, and a freight sheet without bidders is refused. The case with neither map nor sheet has
  // one bidder, so the missing bidders cannot be what it fails on.
  for (const TCase& c : std::vector<TCase>{
           {true, false, "", "", 0, ""},
           {true, true, "", "", 0, "_CErrorOneImportationMustBeSpecified"},
           {false, false, "", "", 0, "_CErrorOneImportationMustBeSpecified"},
           {false, true, "", "", 1, "Please specify how to import"},
           {false, true, "", "70", 0, "no bidders have been specified"},
           {false, true, "", "70", 1, ""},
           {false, true, "3", "", 2, ""}}) {
    TBidOptimizationImportBids import;
    import.Load(BidParsed(BidModel), nullptr, true);
    std::vector<std::string> bidders;
    // Ids count up from 50, so two bidders are "50" and "51".
    for (int i = 0; i < c.Bidders; ++i) bidders.push_back(std::to_string(50 + i));
    std::string error;
    try {
      import.Finish(c.Direct, c.Excel, c.Map, c.Sheet, bidders);
    } catch (const EQuarnelError& e) {
      error = e.what();
    }
    if (*c.Error == '\0') EXPECT_EQ(error, "") << c.Direct << c.Excel << c.Map << c.Sheet;
    else if (std::string(c.Error) == "_CErrorOneImportationMustBeSpecified")
      EXPECT_NE(error.find("You must either select"), std::string::npos) << error;
    else EXPECT_NE(error.find(c.Error), std::string::npos) << error;
  }
  TBidOptimizationImportBids direct;
  direct.Load(BidParsed(BidModel), nullptr, true);
  direct.Finish(true, false, "", "", {});
  const TXMLNode sent = LoadXML(direct.Request().GetXML());
  EXPECT_EQ(sent.GetAttribute("internaleventid"), "7");
  // Choices that were not made are left out of the request, not sent as empty attributes.
  EXPECT_FALSE(sent.HasAttribute("boexcelmapid"));
  EXPECT_FALSE(sent.HasAttribute("bofreightsheetid"));
  // Looks two levels down, so an empty bidder list element would still be allowed.
  EXPECT_TRUE(sent.SelectNodes("*/*").Empty()) << "no bidders";

  // The refusals of the Excel choice.
  TBidOptimizationImportBids closed;
  // The third argument alone makes the difference here: the same model loaded with true passes the
  // check below.
  closed.Load(BidParsed(BidModel), nullptr, false);
  EXPECT_THROW(closed.CheckExcelChoice(), EQuarnelError);
  TBidOptimizationImportBids freightOnly;
  freightOnly.Load(BidParsed(BidModel), nullptr, true);
  // No maps were passed in, so the sheets in the model are what makes the Excel choice available.
  EXPECT_FALSE(freightOnly.ItemBidMapsAvailable());
  EXPECT_TRUE(freightOnly.FreightSheetsAvailable());
  EXPECT_NO_THROW(freightOnly.CheckExcelChoice()) << "a freight model with sheets";
  TBidOptimizationImportBids simple;
  const std::string model = BidModel;
  // The same model switched to type 0. Its freight sheets are still in the XML but no longer
  // count, and without maps nothing is left to import by, hence the refusal below.
  simple.Load(BidParsed(std::string(model).replace(model.find("bomodeltypeid=\"1\""), 17, "bomodeltypeid=\"0\"")), nullptr, true);
  EXPECT_FALSE(simple.FreightSheetsAvailable()) << "a simple model never shows the freight controls";
  try {
    simple.CheckExcelChoice();
    ADD_FAILURE();
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("an Excel map has not been defined for this project"), std::string::npos);
  }
}
