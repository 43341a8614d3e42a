// The extra fields read out of bid workbooks: runs, tables (both ways round), duplicate and
// quoted identifiers, reversed and far-reaching ranges, and the summary over several files.

#include "client/projects/UnitExcelBidFieldExtractor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/projects/UnitQVEventExcelBidFields.h"
#include "client/projects/UnitQuarnelExcelUtilities.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

using namespace projects_test;

// Describes one cell to write, with its place given as a sheet name and an A1 reference. Tests
// list just the filled cells; a reference left out stays an empty cell, which several cases depend
// on.
struct TCell {
  const char* Sheet;
  const char* Reference;
  const char* Text;  // numbers are written as numbers
};

// Writes the cells into a workbook in the scratch folder and returns its path. Every workbook gets
// both sheets, Bids and Lots, even if one stays empty.
std::string WriteWorkbook(const std::string& name, const std::vector<TCell>& cells) {
  const auto file = sheettest::ScratchFolder() / name;
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.AddSheet("Lots");
  for (const TCell& c : cells) {
    // Any name other than Bids ends up on the second sheet, so a misspelt name raises no error.
    TSheetWorksheet& sheet = std::string(c.Sheet) == "Bids" ? book.Sheet(0) : book.Sheet(1);
    // References count from 1 and the sheet's methods from 0: C2 is column 3 and row 2, so it is
    // written at column 2, row 1.
    const int col = CellReferenceColumn(c.Reference) - 1, row = CellReferenceRow(c.Reference) - 1;
    Extended value = 0;
    // "10" is stored as a number and "5 days" as text, so the extractor has to turn both kinds of
    // cell into text.
    if (TryStrToFloatDot(c.Text, value))
      sheet.SetNumber(col, row, static_cast<double>(value));
    else
      sheet.SetText(col, row, c.Text);
  }
  book.SaveToFile(file.string());
  return file.string();
}

// Wraps the field definitions in the root element, so a case can pass one definition or several
// joined together.
std::unique_ptr<TQVEventExcelBidFields> Fields(const std::string& children) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVEventExcelBidFields>(
      "<qn:eventexcelbidfields " + Qn + " internaleventid=\"42\">" + children + "</qn:eventexcelbidfields>", true);
}

// "name(type): identifier=value ..." per field; "-" for a missing name or identifier, no "=" for
// a missing value.
std::string Summary(const TXMLNode& file) {
  // The prefixed paths below select on this node, so the qn prefix has to be known to it first.
  EnsureQnSelection(file);
  std::string text;
  const auto attribute = [](const TXMLNode& node, const char* name) {
    // Asks for the attribute's presence and not for an empty text, so the dash means that the
    // attribute is missing.
    return node.HasAttribute(name) ? node.GetAttribute(name) : std::string("-");
  };
  for (const TXMLNode& field : file.SelectNodes("qn:field")) {
    if (!text.empty()) text += " | ";
    text += attribute(field, "fieldname") + "(" + GetAttribute(field, "fieldtype") + "):";
    for (const TXMLNode& cell : field.SelectNodes("qn:cell")) {
      text += " " + attribute(cell, "identifier");
      // An attribute with an empty value would show as "L2=", so a bare "L2" in an expected text
      // proves that no value was written.
      if (cell.HasAttribute("value")) text += "=" + cell.GetAttribute("value");
    }
  }
  return text;
}

// B3 is left out on purpose: L2 has an identifier but no value.
const std::vector<TCell> Lots = {{"Bids", "A2", "L1"}, {"Bids", "A3", "L2"}, {"Bids", "A4", "L3"},
                                 {"Bids", "B2", "10"}, {"Bids", "B4", "30"}};

// Identifiers and values are paired by position: A2 goes with B2, A3 with B3 and A4 with B4. The
// type id 1 comes out as "(1)" in the summary; definitions without one show "(0)".
const std::string PriceRun =
    "<qn:eventexcelbidfield fieldname=\"Price\" eventexcelbidfieldtypeid=\"1\" identifierworksheet=\"Bids\" "
    "identifierstartcell=\"A2\" identifierendcell=\"A4\" valueworksheet=\"Bids\" valuestartcell=\"B2\" "
    "valueendcell=\"B4\"/>";

// Builds a table definition from a range: "B2:D4" gives the start B2 and the end D4. It has no
// field name, because the headers inside the table supply the names. A range without a colon would
// give the same reference for both ends, since npos + 1 is 0.
std::string Table(const char* range, bool inverted, const char* sheet = "Bids") {
  const std::string r = range;
  const size_t colon = r.find(':');
  return std::string("<qn:eventexcelbidfield eventexcelbidfieldselectiontypeid=\"1\" valueworksheet=\"") + sheet +
         "\" valuestartcell=\"" + r.substr(0, colon) + "\" valueendcell=\"" + r.substr(colon + 1) + "\"" +
         (inverted ? " isinverted=\"1\"" : "") + "/>";
}

using ExcelBidFieldExtractor = TDataObjectTest;

}  // namespace

// Checks one definition against one small workbook per case. In "duplicate-identifiers" the cell "
// L1 " is trimmed to L1, which is already taken, so its value 2 is dropped and L1=1 L2=3 remains.
// In "quotes" the double quote becomes a single one, so both cells read 12' box and only the first
// value, 4, is kept. In "run-gap" the row without an identifier leaves no trace.
TEST_F(ExcelBidFieldExtractor, ReadsEachKindOfField) {
  const struct {
    const char* Name;
    std::vector<TCell> Cells;
    std::string Fields;
    const char* Expected;
  } cases[] = {
      // An empty value is not written, but its identifier is recorded.
      {"run", Lots, PriceRun, "Price(1): L1=10 L2 L3=30"},
      {"run-gap", {{"Bids", "A2", "L1"}, {"Bids", "A4", "L3"}, {"Bids", "B2", "10"}, {"Bids", "B4", "30"}}, PriceRun,
       "Price(1): L1=10 L3=30"},
      // Without identifiers only the first value counts, as the cell without identifier.
      {"no-identifiers",
       {{"Bids", "B2", "5"}, {"Bids", "C2", "6"}, {"Bids", "D2", "7"}},
       "<qn:eventexcelbidfield fieldname=\"Total\" valueworksheet=\"bids\" valuestartcell=\"B2\" valueendcell=\"D2\"/>",
       "Total(0): -=5"},
      {"duplicate-identifiers",
       {{"Bids", "A2", "L1"}, {"Bids", "A3", " L1 "}, {"Bids", "A4", "L2"}, {"Bids", "B2", "1"}, {"Bids", "B3", "2"},
        {"Bids", "B4", "3"}},
       PriceRun, "Price(1): L1=1 L2=3"},
      {"quotes",
       {{"Bids", "A2", "12\" box"}, {"Bids", "A3", "12' box"}, {"Bids", "B2", "4"}, {"Bids", "B3", "5"}},
       "<qn:eventexcelbidfield fieldname=' Size \"A\" ' identifierworksheet=\"Bids\" identifierstartcell=\"A2\" "
       "identifierendcell=\"A3\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B3\"/>",
       "Size 'A'(0): 12' box=4"},
      // Bottom to top: only the start cell.
      {"reversed", Lots,
       "<qn:eventexcelbidfield fieldname=\"Price\" identifierworksheet=\"Bids\" identifierstartcell=\"A4\" "
       "identifierendcell=\"A2\" valueworksheet=\"Bids\" valuestartcell=\"B4\" valueendcell=\"B2\"/>",
       "Price(0): L3=30"},
      {"missing-sheet", Lots,
       "<qn:eventexcelbidfield fieldname=\"Price\" identifierworksheet=\"Bids\" identifierstartcell=\"A2\" "
       "identifierendcell=\"A4\" valueworksheet=\"Nowhere\" valuestartcell=\"B2\" valueendcell=\"B4\"/>",
       "Price(0): L1 L2 L3"},
      // A far-reaching definition the service sent unchecked ends where the sheet's cells end.
      {"far-range", Lots,
       "<qn:eventexcelbidfield fieldname=\"Price\" identifierworksheet=\"Bids\" identifierstartcell=\"A2\" "
       "identifierendcell=\"A2000000000\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B2000000000\"/>",
       "Price(0): L1=10 L2 L3=30"},
      {"far-values-short-identifiers", Lots,
       "<qn:eventexcelbidfield fieldname=\"Price\" identifierworksheet=\"Bids\" identifierstartcell=\"A2\" "
       "identifierendcell=\"A4\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B2000000000\"/>",
       "Price(0): L1=10 L2 L3=30"},
      // The corner B2 is never read; each header column is a field of the identifiers B3, B4.
      {"table",
       {{"Bids", "B2", "Corner"}, {"Bids", "C2", "Price"}, {"Bids", "D2", "Lead time"}, {"Bids", "B3", "L1"},
        {"Bids", "B4", "L2"}, {"Bids", "C3", "10"}, {"Bids", "C4", "11"}, {"Bids", "D3", "5 days"},
        {"Bids", "D4", "6 days"}},
       Table("B2:D4", false), "Price(0): L1=10 L2=11 | Lead time(0): L1=5 days L2=6 days"},
      {"table-inverted",
       {{"Lots", "B2", "Corner"}, {"Lots", "B3", "Price"}, {"Lots", "B4", "Lead time"}, {"Lots", "C2", "L1"},
        {"Lots", "D2", "L2"}, {"Lots", "C3", "10"}, {"Lots", "D3", "11"}, {"Lots", "C4", "5 days"}},
       Table("B2:D4", true, "Lots"), "Price(0): L1=10 L2=11 | Lead time(0): L1=5 days L2"},
      // Equal headers merge; the first value per identifier wins.
      {"table-equal-headers",
       {{"Bids", "C2", "Price"}, {"Bids", "D2", "Price "}, {"Bids", "B3", "L1"}, {"Bids", "B4", "L2"},
        {"Bids", "C3", "10"}, {"Bids", "D3", "99"}, {"Bids", "D4", "12"}},
       Table("B2:D4", false), "Price(0): L1=10 L2"},  // L2 was recorded, empty, from column C
      // An empty header (and those past the sheet's cells) make one field without name.
      {"table-unnamed-columns",
       {{"Bids", "C2", "Price"}, {"Bids", "B3", "L1"}, {"Bids", "C3", "10"}, {"Bids", "D3", "7"}},
       Table("B2:IV3", false), "Price(0): L1=10 | -(0): L1=7"},
      {"two-fields", Lots, PriceRun + Table("A2:B4", false),
       "Price(1): L1=10 L2 L3=30 | 10(0): L2 L3=30"},
  };
  // In "two-fields" the table A2:B4 lies over the same cells as the run: A2 is its unread corner,
  // B2 with 10 is its header, and A3 and A4 are its identifiers. This gives a field named 10 with
  // L2 empty and L3=30.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The case's name also names the file, so each case works on a workbook of its own.
    const std::string file = WriteWorkbook(std::string(c.Name) + ".xlsx", c.Cells);
    const auto fields = Fields(c.Fields);
    // The file object is built on the field definitions, which are declared before it and so
    // outlive it.
    TExcelBidFile bidFile(*fields, file, "71");
    const TXMLNode document = bidFile.GetDocument();
    EXPECT_EQ(GetAttribute(document, "id"), "71");
    // Compares the whole text, so a superfluous field or identifier fails as much as a missing
    // one, and so does a wrong order. In "table-equal-headers" column C records L2 without a
    // value, and that entry already blocks the 12 from column D.
    EXPECT_EQ(Summary(document), c.Expected);
    EXPECT_TRUE(SameNode(bidFile.GetDocument(), document));  // built once
  }
}

TEST_F(ExcelBidFieldExtractor, ResultsAndMetadataOverFiles) {
  // The second definition has no name, no identifiers and no end cell, so it reads the single cell
  // C2 into a cell without identifier.
  const std::string price =
      "<qn:eventexcelbidfield fieldname=\"Price\" identifierworksheet=\"Bids\" identifierstartcell=\"A2\" "
      "identifierendcell=\"A3\" valueworksheet=\"Bids\" valuestartcell=\"B2\" valueendcell=\"B3\"/>"
      "<qn:eventexcelbidfield valueworksheet=\"Bids\" valuestartcell=\"C2\"/>";
  const auto fields = Fields(price);
  TExcelBidFieldExtractor extractor(*fields);
  extractor.AddFile(WriteWorkbook("meta1.xls", {{"Bids", "A2", "L1"}, {"Bids", "A3", "L2"}, {"Bids", "B2", "1"},
                                                {"Bids", "C2", "x"}}),
                    "71");
  // The result is built on the first call and then handed out again; the next line expects the
  // very same node and not an equal copy.
  const TXMLNode first = extractor.GetResults();
  EXPECT_TRUE(SameNode(extractor.GetResults(), first));
  // The second file shares L2 with the first and adds an L3 with a quote. B2 is missing, so L2 has
  // no value here while L3' gets the 4.
  extractor.AddFile(WriteWorkbook("meta2.xlsx", {{"Bids", "A2", "L2"}, {"Bids", "A3", "L3\""}, {"Bids", "B3", "4"},
                                                 {"Bids", "C2", "y"}}),
                    "72");
  const TXMLNode results = extractor.GetResults();
  EXPECT_FALSE(SameNode(results, first));  // a new file drops the cached result
  EnsureQnSelection(results);
  EXPECT_EQ(results.NodeName(), "qn:excelbidfieldresults");
  const auto files = results.SelectNodes("qn:file");
  // The checks below take the second item, so the test must not go on with fewer files.
  ASSERT_EQ(files.Length(), 2);
  EXPECT_EQ(GetAttribute(files.Item(0), "id"), "71");
  EXPECT_EQ(Summary(files.Item(1)), "Price(0): L2 L3'=4 | -(0): -=y");
  const auto metadata = results.SelectNodes("qn:metadata");
  ASSERT_EQ(metadata.Length(), 1);
  EXPECT_EQ(results.SelectNodes("*").Item(2).NodeName(), "qn:metadata");  // after the files
  std::string summary;
  // Lists the identifiers of each field over all files. Price collects L1 and L2 from the first
  // file; the second repeats L2, which is not listed twice, and adds L3'.
  for (const TXMLNode& field : metadata.Item(0).SelectNodes("qn:field")) {
    summary += "[" + (field.HasAttribute("fieldname") ? field.GetAttribute("fieldname") : std::string("-")) + ":";
    for (const TXMLNode& identifier : field.SelectNodes("qn:identifier"))
      summary += " " + (identifier.HasAttribute("name") ? identifier.GetAttribute("name") : std::string("-"));
    summary += "]";
  }
  // Each unnamed file field adds its own entry.
  EXPECT_EQ(summary, "[Price: L1 L2 L3'][-: -][-: -]");
  // Built from the recorded cells, it is what reading the files' elements gives.
  const auto childrenXml = [](const TXMLNode& node) {
    std::string xml;
    for (const TXMLNode& child : node.ChildNodes()) xml += child.Xml();
    return xml;
  };
  // The extractor gathers the metadata while it reads the cells, and
  // TExcelBidFileMetadataExtractor derives it from the finished file elements. Both ways must
  // agree down to the order of the entries.
  EXPECT_EQ(childrenXml(metadata.Item(0)), childrenXml(TExcelBidFileMetadataExtractor(results).GetMetadata()));
}

TEST_F(ExcelBidFieldExtractor, UnreadableWorkbookRaises) {
  const auto fields = Fields(PriceRun);
  const auto broken = sheettest::ScratchFolder() / "broken.xlsx";
  FILE* out = fopen(broken.c_str(), "w");
  fputs("not a workbook", out);
  // Closing the file writes out the buffered text, so it has to happen before the extractor opens
  // the workbook.
  fclose(out);
  TExcelBidFieldExtractor extractor(*fields);
  // Adding the file must not raise yet: the call stands outside the EXPECT_THROW, so the workbook
  // may only be opened by GetResults.
  extractor.AddFile(broken.string(), "71");
  EXPECT_THROW(extractor.GetResults(), ESheetError);
}

// Another program's workbook: the field names the third sheet (in other case and with blanks),
// the two before it are never read (the first is not even readable), and numbers come out as the
// workbook's raw texts, however the file stored them.
TEST_F(ExcelBidFieldExtractor, ReadsTheNamedSheetOfAnotherProgramsWorkbook) {
  // Cells of type s hold an index into the shared strings and not the text itself. Indexes 0, 1
  // and 2 stand for Lot, Price and Count, the list given as the last argument when the file is
  // written.
  const std::string row2 = "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
                           "<c r=\"D2\" t=\"s\"><v>2</v></c></row>";
  // Builds a row with the identifier as inline text in column B and two numbers in C and D. The
  // numbers go in as given, so a row can hold spellings such as 1E-3 or 007 that TSheetWorkbook's
  // SetNumber has no way to ask for.
  const auto line = [](int row, const char* lot, const char* price, const char* count) {
    const std::string r = std::to_string(row);
    return "<row r=\"" + r + "\"><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>" + lot + "</t></is></c><c r=\"C" + r +
           "\"><v>" + price + "</v></c><c r=\"D" + r + "\"><v>" + count + "</v></c></row>";
  };
  // The markup of the first sheet stops inside an open row. The test can pass only if the sheets
  // before the named one are left unparsed.
  const auto file = sheettest::WriteXlsxByHand(
      "other-program.xlsx",
      {{"Broken", "!<worksheet><sheetData><row>"},
       {"Notes", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"},
       {"Prices", row2 + line(3, "L1", "1.10", "12345678901234567890") + line(4, "L2", "1E-3", "-0") +
                      line(5, "L3", "0.30000000000000004", "007")}},
      {"Lot", "Price", "Count"});
  // The range takes row 2 as headers and B3 to B5 as identifiers, which leaves one field for
  // column C and one for column D.
  const auto fields = Fields(Table("B2:D5", false, " prices "));
  TExcelBidFile bidFile(*fields, file.string(), "71");
  // Numbers come out in one normal form with at most 15 significant digits: 1.10 becomes 1.1, 1E-3
  // becomes 0.001, 0.30000000000000004 becomes 0.3 and 007 becomes 7. The twenty-digit count is
  // rounded and written with an exponent, and -0 loses its sign.
  EXPECT_EQ(Summary(bidFile.GetDocument()),
            "Price(0): L1=1.1 L2=0.001 L3=0.3 | Count(0): L1=1.23456789012346E19 L2=0 L3=7");
}
