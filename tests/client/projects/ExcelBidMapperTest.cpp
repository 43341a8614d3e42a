// The bid cell map as the mapper edits it: rows per lot kind, linking over selections, the
// editor checks, removed links dropped from the result, and the lots and items without a cell.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/projects/UnitExcelBidMapper.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

using projects_test::Qn;

// A standard lot, an ItemBid lot with three items, a lot without lottypeid and a packaged lot.
const std::string Project =
    "<qn:event " + Qn + " internaleventid=\"610\"><qn:lotgroups><qn:lotgroup>"
    "<qn:lot internallotid=\"11\" lotid=\"1\" name=\"Steel\" lottypeid=\"1\"/>"
    "<qn:lot internallotid=\"12\" lotid=\"2\" name=\"Bolts\" lottypeid=\"2\"><qn:items>"
    "<qn:item internalitemid=\"121\" itemid=\"1\" name=\"M6\"/><qn:item internalitemid=\"122\" itemid=\"2\" name=\"M8\"/>"
    "<qn:item internalitemid=\"123\" itemid=\"3\" name=\"M10\"/></qn:items></qn:lot>"
    "</qn:lotgroup><qn:lotgroup>"
    "<qn:lot internallotid=\"13\" lotid=\"3\" name=\"Paint\"/>"
    "<qn:lot internallotid=\"14\" lotid=\"4\" name=\"Kits\" lottypeid=\"3\"/>"
    "</qn:lotgroup></qn:lotgroups></qn:event>";

// Links lot 11 and only the second item of lot 12, so linked and unlinked rows alternate in the
// tests below.
const std::string Cells = "<qn:excelbidcells " + Qn + " internaleventid=\"610\">"
                          "<qn:excelbidcell internallotid=\"11\" worksheet=\"Bids\" cell=\"C4\"/>"
                          "<qn:excelbidcell internallotid=\"12\" internalitemid=\"122\" worksheet=\"Items\" cell=\"D2\"/>"
                          "</qn:excelbidcells>";

// One text per row in row order, with "-" for a row without a link. The worksheet name alone
// decides whether a row counts as linked.
std::vector<std::string> Links(const TExcelBidCellMap& map) {
  std::vector<std::string> links;
  for (int i = 0; i < map.RowCount(); ++i)
    links.push_back(map.Worksheet(i).empty() ? "-" : map.Worksheet(i) + "!" + map.Cell(i));
  return links;
}

// An ItemBid lot gets one row per item and none for itself, so the four lots make six rows.
// Captions show lotid and itemid, whereas the entries are matched by the internal ids: the cell
// for item 122 lands in the row captioned "Lot 2, Item 2".
TEST(ExcelBidCellMap, RowsFollowTheLotKindsWithTheirLinkedEntries) {
  TExcelBidCellMap map;
  map.Load(Project, Cells);
  std::vector<std::string> captions;
  for (const TExcelBidMapperRow& row : map.Rows()) captions.push_back(row.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Lot 1: Steel", "Lot 2, Item 1: Bolts > M6", "Lot 2, Item 2: Bolts > M8",
                                                "Lot 2, Item 3: Bolts > M10", "Lot 3: Paint", "Lot 4: Kits"}));
  EXPECT_EQ(Links(map), (std::vector<std::string>{"Bids!C4", "-", "Items!D2", "-", "-", "-"}));
  EXPECT_EQ(map.Rows()[2].InternalLotID, "12");
  EXPECT_EQ(map.Rows()[2].InternalItemID, "122");
  // The empty item id marks a row that stands for a whole lot.
  EXPECT_TRUE(map.Rows()[4].InternalItemID.empty());
  EXPECT_EQ(map.Worksheets(), (std::vector<std::string>{"Bids", "Items"}));
}

TEST(ExcelBidCellMap, LinkingWalksTheSelectionAndStopsAtTheLastRow) {
  // First is the row index that takes the first cell. The corners count columns and rows from 1,
  // so 2, 2 is B2, and Vertically decides whether a block is read down its columns (B2, B3, C2,
  // C3) or along its rows (B2, C2, B3, C3).
  struct TCase {
    const char* Name;
    int First, Left, Top, Right, Bottom;
    bool Vertically;
    int Linked;
    std::vector<std::string> Expected;
  } cases[] = {
      {"one column down", 0, 2, 2, 2, 4, true, 3, {"S!B2", "S!B3", "S!B4", "-", "-", "-"}},
      {"one row across", 0, 1, 1, 3, 1, false, 3, {"S!A1", "S!B1", "S!C1", "-", "-", "-"}},
      {"square down the columns", 1, 2, 2, 3, 3, true, 4, {"Bids!C4", "S!B2", "S!B3", "S!C2", "S!C3", "-"}},
      {"square along the rows", 1, 2, 2, 3, 3, false, 4, {"Bids!C4", "S!B2", "S!C2", "S!B3", "S!C3", "-"}},
      {"more cells than rows", 4, 1, 1, 1, 9, true, 2, {"Bids!C4", "-", "Items!D2", "-", "S!A1", "S!A2"}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Linking changes the map, so each case loads a new one.
    TExcelBidCellMap map;
    map.Load(Project, Cells);
    // The answer counts the rows linked, not the cells selected: nine cells from row 4 on link
    // rows 4 and 5 and return 2. Links already there are overwritten, as Items!D2 in row 2 is by
    // both squares.
    EXPECT_EQ(map.LinkRange(test.First, "S", test.Left, test.Top, test.Right, test.Bottom, test.Vertically), test.Linked);
    EXPECT_EQ(Links(map), test.Expected);
  }
}

TEST(ExcelBidCellMap, NewEntriesCarryTheRowsIdentifiersAndRemovedLinksLeaveTheResult) {
  TExcelBidCellMap map;
  // Without a stored cell map the rows still come from the project, and entries are created as
  // links are stored.
  map.Load(Project, "");
  // Row 1 is the first item of lot 12, so the new entry carries both ids. The blanks around the
  // worksheet name are cut off before it is stored, as the check on "Items" below shows.
  map.StoreEntry(1, "  Items ", "B7");
  map.StoreEntry(4, "Bids", "C9");
  EnsureQnSelection(map.CellsNode());
  const TXMLNode result = LoadXML(map.GetExcelBidCellsXML());
  EnsureQnSelection(result);
  const TXMLNodeList entries = result.SelectNodes("qn:excelbidcell");
  ASSERT_EQ(entries.Length(), 2);
  EXPECT_EQ(GetAttribute(entries[0], "internallotid"), "12");
  EXPECT_EQ(GetAttribute(entries[0], "internalitemid"), "121");
  EXPECT_EQ(GetAttribute(entries[0], "worksheet"), "Items");
  EXPECT_EQ(GetAttribute(entries[1], "internallotid"), "13");
  // For a lot row the item attribute is absent, not empty.
  EXPECT_FALSE(entries[1].HasAttribute("internalitemid"));

  // Removing the link keeps the entry while editing; the result drops it.
  map.StoreEntry(1, "", "");
  EXPECT_EQ(map.CellsNode().SelectNodes("qn:excelbidcell").Length(), 2);
  const TXMLNode edited = LoadXML(map.GetExcelBidCellsXML());
  EnsureQnSelection(edited);
  EXPECT_EQ(edited.SelectNodes("qn:excelbidcell").Length(), 1);
}

// A half-filled entry is refused whatever AllowEmpty says; that flag matters only when worksheet
// and cell are both blank. A missing worksheet is reported ahead of a missing cell.
TEST(ExcelBidCellMap, EditorChecksAnswerInTheirOrder) {
  struct TCase {
    const char* Worksheet;
    const char* Cell;
    // Silent suppresses the focus and the message but not the verdict: Ok stays false, so a caller
    // checking quietly has to look at Ok and not at the message.
    bool Silent, AllowEmpty, Ok;
    TMapperEditor Focus;
    const char* Message;
  } cases[] = {
      {"Bids", "", false, true, false, TMapperEditor::meCell, SErrorEnterCellName},
      {"Bids", "", true, true, false, TMapperEditor::meNone, ""},
      {"Bids", "B2", false, true, true, TMapperEditor::meNone, ""},
      {"Bids", "IW1", false, true, false, TMapperEditor::meCell, SErrorMapperInvalidCellReference},
      {"Bids", "B", true, false, false, TMapperEditor::meNone, ""},
      {"", "", false, true, true, TMapperEditor::meNone, ""},
      {"", "", false, false, false, TMapperEditor::meWorksheet, SErrorEnterWorksheetName},
      {"", "B2", false, true, false, TMapperEditor::meWorksheet, SErrorEnterWorksheetName},
      {"", "", true, false, false, TMapperEditor::meNone, ""},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::string(test.Worksheet) + "/" + test.Cell);
    const TMapperCheck check = CheckMapperEntry(test.Worksheet, test.Cell, test.Silent, test.AllowEmpty);
    EXPECT_EQ(check.Ok, test.Ok);
    EXPECT_EQ(check.Focus, test.Focus);
    EXPECT_EQ(check.Message, test.Message);
  }
}

// Lots and items are listed apart. Lot 12 is bid by item and so does not appear among the lots;
// its items 121 and 123 appear in the other list, while 122 already has a cell.
TEST(ExcelBidCellMap, UnmappedLotsIncludeLotsWithoutALotType) {
  const TXMLNode event = LoadXML(Project);
  const TXMLNode cells = LoadXML(Cells);
  TStringList lots, items;
  ListUnmappedLots(lots, event, cells);
  ListUnmappedItems(items, event, cells);
  // Lot 13 has no lottypeid: a standard lot that needs a cell like the others.
  EXPECT_EQ(lots.CommaText(), "13,14");
  EXPECT_EQ(items.CommaText(), "121,123");

  // The list still holds 13 and 14 from the first call. Getting 11,13,14 shows that it is refilled
  // and not added to.
  ListUnmappedLots(lots, event, LoadXML("<qn:excelbidcells " + Qn + "/>"));
  EXPECT_EQ(lots.CommaText(), "11,13,14");
}

TEST(ExcelBidCellMap, ExtraFieldsReplaceTheProjectsChild) {
  TExcelBidCellMap map;
  map.Load(Project, Cells);
  // A project without the child gives an empty text, not an empty element.
  EXPECT_EQ(map.GetEventExcelBidFieldsXML(), "");
  map.SetEventExcelBidFieldsXML("<qn:eventexcelbidfields " + Qn + " internaleventid=\"610\"><qn:eventexcelbidfield fieldname=\"A\"/></qn:eventexcelbidfields>");
  // The second call must take the place of the first. Were it appended, the project would hold two
  // children, and the count below would be 2.
  map.SetEventExcelBidFieldsXML("<qn:eventexcelbidfields " + Qn + " internaleventid=\"610\"><qn:eventexcelbidfield fieldname=\"B\"/></qn:eventexcelbidfields>");
  EXPECT_EQ(map.EventNode().SelectNodes("qn:eventexcelbidfields").Length(), 1);
  EXPECT_NE(map.GetEventExcelBidFieldsXML().find("fieldname=\"B\""), std::string::npos);
}

}  // namespace
