// A bid workbook read through the project's bid cell map into the qn:submitbids request.

#include "client/projects/UnitWorkbookBids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/sheet/Workbook.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace projects_test;

namespace {

// Lot 1 standard, lot 2 ItemBid (items 21 x5 and 22 x3), lot 3 excluded for bidder 71, lot 4
// rounded to whole numbers.
const std::string ProjectXml =
    "<qn:event " + Qn + " internaleventid=\"42\">"
    "<qn:attendees>"
    "<qn:attendee userid=\"17\" eventattendeeid=\"71\"><qn:exclude internallotid=\"3\"/></qn:attendee>"
    "<qn:attendee userid=\"18\" eventattendeeid=\"72\"/>"
    "</qn:attendees>"
    "<qn:lotgroups><qn:lotgroup>"
    "<qn:lot internallotid=\"1\" lotid=\"L1\" lottypeid=\"1\" significantdigits=\"2\"/>"
    "<qn:lot internallotid=\"2\" lotid=\"L2\" lottypeid=\"2\" significantdigits=\"2\"><qn:items>"
    "<qn:item internalitemid=\"21\" itemid=\"1\" quantity=\"5\" pricedper=\"1\"/>"
    "<qn:item internalitemid=\"22\" itemid=\"2\" quantity=\"3\" pricedper=\"1\"/>"
    "</qn:items></qn:lot>"
    "<qn:lot internallotid=\"3\" lotid=\"L3\" lottypeid=\"1\" significantdigits=\"2\"/>"
    "<qn:lot internallotid=\"4\" lotid=\"L4\" lottypeid=\"1\" significantdigits=\"0\"/>"
    "</qn:lotgroup></qn:lotgroups></qn:event>";

// The entry for item 21 spells its sheet " bids " and its cell "c3" on purpose: the cases expect
// it to be found as Bids!C3, so case and surrounding spaces must not matter. Passing false leaves
// item 22 without any cell, which is an error only when the lot is otherwise filled.
std::string CellMapXml(bool withItem22) {
  return "<qn:excelbidcells " + Qn + " internaleventid=\"42\">"
         "<qn:excelbidcell internallotid=\"1\" worksheet=\"Bids\" cell=\"B2\"/>"
         "<qn:excelbidcell internallotid=\"2\" internalitemid=\"21\" worksheet=\" bids \" cell=\"c3\"/>" +
         std::string(withItem22 ? "<qn:excelbidcell internallotid=\"2\" internalitemid=\"22\" worksheet=\"Items\" "
                                  "cell=\"C4\"/>"
                                : "") +
         "<qn:excelbidcell internallotid=\"3\" worksheet=\"Bids\" cell=\"B4\"/>"
         "<qn:excelbidcell internallotid=\"4\" worksheet=\"Bids\" cell=\"B5\"/>"
         "</qn:excelbidcells>";
}

// Positions count from zero while the cell map uses sheet notation: Col 1, Row 1 is B2, and Col 2,
// Row 3 is C4.
struct TCellValue {
  const char* Sheet;
  int Col, Row;  // zero-based
  const char* Text;  // a number when it reads as one
};

// Writes the cells to a workbook in the scratch folder and returns its full path. A sheet name
// other than exactly "Bids" lands on "Items", so a misspelled name in a case moves the cell
// silently.
std::string WriteWorkbook(const std::string& name, const std::vector<TCellValue>& cells) {
  const auto file = sheettest::ScratchFolder() / name;
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.AddSheet("Items");
  for (const TCellValue& c : cells) {
    TSheetWorksheet& sheet = std::string(c.Sheet) == "Bids" ? book.Sheet(0) : book.Sheet(1);
    Extended value = 0;
    // Text is read with a point as decimal separator, so "10.5" becomes a numeric cell, while
    // "n/a" or "ten" stays text and exercises the invalid number paths.
    if (TryStrToFloatDot(c.Text, value))
      sheet.SetNumber(c.Col, c.Row, static_cast<double>(value));
    else
      sheet.SetText(c.Col, c.Row, c.Text);
  }
  book.SaveToFile(file.string());
  return file.string();
}

// "lot=amount" per bid element, and "lot/item=amount" per item bid, in order.
std::vector<std::string> BidsOf(const std::string& xml) {
  std::vector<std::string> result;
  // No bids is reported as an empty string, which is not a document that could be parsed.
  if (xml.empty()) return result;
  const TXMLNode root = LoadXML(xml);
  EnsureQnSelection(root);
  for (const TXMLNode& bid : root.SelectNodes("qn:bid")) {
    const std::string lot = GetAttribute(bid, "internallotid");
    // Amounts stay text, so the comparison also covers formatting: "11.00" and "11" are different
    // results.
    result.push_back(lot + "=" + GetAttribute(bid, "bidamount"));
    for (const TXMLNode& itemBid : bid.SelectNodes("qn:itembid"))
      result.push_back(lot + "/" + GetAttribute(itemBid, "internalitemid") + "=" + GetAttribute(itemBid, "bidamount"));
  }
  return result;
}

class WorkbookBids : public TDataObjectTest {
protected:
  TXMLNode Project = LoadXML(ProjectXml);
};

// A case expects either Bids or Error. An empty Bids with a null Error means the call succeeds and
// produces no request at all.
struct TWorkbookCase {
  const char* Name;
  std::vector<TCellValue> Cells;
  bool WithItem22;
  std::vector<std::string> Bids;  // expected; empty with Error
  const char* Error;              // part of the message, or nullptr
};

// In the first case lot 1 rounds 100.456 to 100.46, lot 2 totals 5 x 10.5 + 3 x 2.25 = 59.25, lot
// 3 is dropped although B4 holds 7, and lot 4 rounds 12.6 to 13. An ItemBid lot is all or nothing:
// text in one item cell is ignored while no item has a number, but becomes an error once another
// item is filled.
const TWorkbookCase WorkbookCases[] = {
    {"every-lot-kind",
     {{"Bids", 1, 1, "100.456"}, {"Bids", 2, 2, "10.5"}, {"Items", 2, 3, "2.25"}, {"Bids", 1, 3, "7"},
      {"Bids", 1, 4, "12.6"}},
     true,
     {"1=100.46", "2=59.25", "2/21=10.5", "2/22=2.25", "4=13"},
     nullptr},
    {"all-empty", {}, true, {}, nullptr},
    {"text-and-excluded-only", {{"Bids", 1, 1, "n/a"}, {"Bids", 1, 3, "7"}}, true, {}, nullptr},
    {"item-lot-all-empty", {{"Bids", 1, 1, "5"}, {"Items", 2, 3, "abc"}}, true, {"1=5"}, nullptr},
    {"item-lot-partly-filled", {{"Bids", 1, 1, "5"}, {"Bids", 2, 2, "10"}}, true, {},
     "The value for cell \"Items!C4\" is not a valid number."},
    {"item-cell-not-a-number", {{"Bids", 2, 2, "10"}, {"Items", 2, 3, "ten"}}, true, {},
     "The value for cell \"Items!C4\""},
    {"item-without-cell", {{"Bids", 2, 2, "10"}}, false, {},
     "There is no cell defined for Lot L2, Item 2."},
    // Without a cell for item 22 and no item filled, the lot simply gets no bid.
    {"item-without-cell-unfilled", {{"Bids", 1, 1, "1"}}, false, {"1=1"}, nullptr},
};

TEST_F(WorkbookBids, EachCase) {
  for (const TWorkbookCase& c : WorkbookCases) {
    SCOPED_TRACE(c.Name);
    const std::string file = WriteWorkbook(std::string(c.Name) + ".xlsx", c.Cells);
    const TXMLNode map = LoadXML(CellMapXml(c.WithItem22));
    // The old content shows that the call clears its output itself, both when it fails and when
    // there is nothing to bid.
    std::string xml = "stale";
    if (c.Error) {
      const std::string error = ErrorOf([&] { BuildSubmitBidsFromWorkbook(file, Project, map, "17", xml); });
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
      // A failure leaves no partial request: in "item-lot-partly-filled" lot 1 has a valid 5, yet
      // nothing is returned.
      EXPECT_EQ(xml, "");
      continue;
    }
    BuildSubmitBidsFromWorkbook(file, Project, map, "17", xml);
    EXPECT_EQ(BidsOf(xml), c.Bids);
    // BidsOf gives an empty list for an empty string and also for a request without bid elements,
    // so the raw text is checked to tell them apart.
    if (c.Bids.empty()) {
      EXPECT_EQ(xml, "");
    }
  }
}

// User 18 is attendee 72, who has no excluded lot. Lots 3 and 4 still get no bid because their
// cells are empty, which leaves two. The ItemBid total is 5 x 1 + 3 x 2 = 11, written as "11.00",
// while the plain amount of lot 1 stays "3".
TEST_F(WorkbookBids, RequestCarriesProjectAndBidder) {
  const std::string file = WriteWorkbook("one.xls", {{"Bids", 1, 1, "3"}, {"Bids", 2, 2, "1"}, {"Items", 2, 3, "2"}});
  std::string xml;
  BuildSubmitBidsFromWorkbook(file, Project, LoadXML(CellMapXml(true)), "18", xml);
  const TXMLNode root = LoadXML(xml);
  EnsureQnSelection(root);
  EXPECT_EQ(root.NodeName(), "qn:submitbids");
  EXPECT_EQ(root.NamespaceURI(), "quarnel-node-2.2");
  EXPECT_EQ(GetAttribute(root, "internaleventid"), "42");
  EXPECT_EQ(GetAttribute(root, "eventattendeeid"), "72");
  const auto bids = root.SelectNodes("qn:bid");
  ASSERT_EQ(bids.Length(), 2);
  for (const TXMLNode& bid : bids) {
    EXPECT_EQ(GetAttribute(bid, "internaleventid"), "42");
    EXPECT_EQ(GetAttribute(bid, "eventattendeeid"), "72");
    EXPECT_EQ(GetAttribute(bid, "percent"), "false");
  }
  // The ItemBid lot's total is written by the bid pipeline, with the lot's digits.
  EXPECT_EQ(BidsOf(xml), (std::vector<std::string>{"1=3", "2=11.00", "2/21=1", "2/22=2"}));
}

// The item amounts reach the lot total in the user's number format: on a "," locale an ItemBid
// lot with decimals is a bid like any other, and the wire keeps ".".
TEST_F(WorkbookBids, CommaLocaleKeepsItemBidLotsWithDecimals) {
  const std::string file = WriteWorkbook("comma.xlsx", {{"Bids", 1, 1, "1234.5"}, {"Bids", 2, 2, "10.5"},
                                                        {"Items", 2, 3, "2.25"}});
  // Starts from the current settings and changes only the two separators, so the point turns into
  // the thousand separator and "10.5" no longer reads as ten and a half.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  // Needs a name so that it lives through the call below; an unnamed temporary would end on this
  // line.
  const TFormatSettingsScope scope(comma);
  std::string xml;
  BuildSubmitBidsFromWorkbook(file, Project, LoadXML(CellMapXml(true)), "17", xml);
  // The total is the same 59.25 as under a point locale, so neither reading the item amounts nor
  // writing the request may depend on the user's separators.
  EXPECT_EQ(BidsOf(xml), (std::vector<std::string>{"1=1234.5", "2=59.25", "2/21=10.5", "2/22=2.25"}));
}

// User 99 is not among the attendees, and the file does not exist. Getting the invitation message
// instead of a file error proves the order of the two checks.
TEST_F(WorkbookBids, UninvitedUserIsRefusedBeforeTheFileIsRead) {
  std::string xml = "stale";
  const std::string missing = (sheettest::ScratchFolder() / "never-written.xlsx").string();
  EXPECT_EQ(ErrorOf([&] { BuildSubmitBidsFromWorkbook(missing, Project, LoadXML(CellMapXml(true)), "99", xml); }),
            "This user is not invited to this project");
  EXPECT_EQ(xml, "");
  // The invited user 17 does fail on the same path, which shows that the file really can't be read
  // and that the check above means something.
  EXPECT_THROW(BuildSubmitBidsFromWorkbook(missing, Project, LoadXML(CellMapXml(true)), "17", xml), EQuarnelError);
}

}  // namespace
