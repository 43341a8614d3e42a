// The pivot grid's data: the pivot document read into typed fields and records, the pivot's sums
// against the flat table added up here, fields moved between areas and filtered, bad values, and
// the exports (the workbook read back by openpyxl) replacing what was there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "client/optimization/UnitPivotGridData.h"
#include "platform/os/Folders.h"
#include "tests/TestPaths.h"
#include "tests/platform/sheet/SheetTestSupport.h"

namespace {

// The tests address fields by their position in the second fields element: 0 group, 1 bidder, 2
// quantity, 3 cost, 4 note, 5 code, 6 odd. The empty fields element in front must not end the
// search for fields. The mixed-case type and area, the attribute without a field and the last
// record's missing quantity are deliberate inputs, and the sums below are worked out from these
// five records, so a changed value changes several tests.
constexpr const char* Document = R"(<pv:pivot xmlns:pv="urn:pivot">
  <pv:fields/>
  <pv:fields>
    <pv:field name="group" type="String" size="20" displayname="Group" area="row"/>
    <pv:field name="bidder" type="string" displayname="Bidder" area="COLUMN"/>
    <pv:field name="quantity" type="integer" displayname="Quantity" area="data"/>
    <pv:field name="cost" type="float" displayname="Cost" format="#,##0.00" area="data"/>
    <pv:field name="note" type="string" area=""/>
    <pv:field name="code" type="integer"/>
    <pv:field name="odd" type="blob" area="somewhere"/>
  </pv:fields>
  <pv:records>
    <pv:record group="Steel" bidder="Acme" quantity="10" cost="1000.5" note="a" stray="ignored"/>
    <pv:record group="Steel" bidder="Bolt Co" quantity="5" cost="250"/>
    <pv:record group="Steel" bidder="Acme" quantity="2" cost="199.5"/>
    <pv:record group="Bars" bidder="Bolt Co" quantity="7" cost="70.25"/>
    <pv:record group="Bars" bidder="Acme" cost="12"/>
  </pv:records>
</pv:pivot>)";

// Reads in binary mode so that line ends arrive as written. A file that cannot be opened gives an
// empty string, which would pass a check that old text is gone; the callers therefore also look
// for new text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The cell texts of the layout by row, "|" between cells.
std::vector<std::string> Lines(const TPivotLayout& layout) {
  std::vector<std::string> lines;
  for (const auto& row : layout.Cells) {
    std::string line;
    // The separator goes in front of every cell but the first, so an empty cell still shows as two
    // bars in a row and a shifted column changes the line.
    for (size_t c = 0; c < row.size(); ++c) line += (c ? "|" : "") + row[c].Text;
    lines.push_back(line);
  }
  return lines;
}

TEST(PivotGridData, ReadsFieldsAndRecordsAsTheDocumentTypesThem) {
  TPivotGridData data;
  data.LoadFromText(Document);
  // Fatal, because the checks below index up to field 6.
  ASSERT_EQ(data.Fields().size(), 7u);
  EXPECT_EQ(data.Fields()[0].Kind, TPivotFieldKind::String) << "types compare in lower case";
  EXPECT_EQ(data.Fields()[1].Area, TPivotArea::Column);
  EXPECT_EQ(data.Fields()[4].Area, TPivotArea::Hidden) << "an empty area hides the field";
  EXPECT_EQ(data.Fields()[5].DisplayName, "code") << "no displayname: the name";
  EXPECT_EQ(data.Fields()[5].Area, TPivotArea::Hidden);
  EXPECT_EQ(data.Fields()[6].Kind, TPivotFieldKind::None);
  EXPECT_EQ(data.Fields()[6].Area, TPivotArea::Row) << "another area keeps the grid's default";
  ASSERT_EQ(data.Records().size(), 5u);
  // A record's values stand in field order, not in the order of its attributes, so index 4 is the
  // note.
  EXPECT_EQ(data.Records()[0][4].Text, "a");
  EXPECT_TRUE(data.Records()[1][4].Null) << "a field the record does not name stays empty";
  // The missing quantity is null rather than a zero, which lets the layout leave its cell blank.
  EXPECT_TRUE(data.Records()[4][2].Null);

  TPivotGridData empty;
  // Records without fields have nothing to be read into; the load still succeeds. The same object
  // is then loaded again with a field but no records.
  empty.LoadFromText("<pv:pivot xmlns:pv='urn:pivot'><pv:records><pv:record a='1'/></pv:records></pv:pivot>");
  EXPECT_TRUE(empty.Fields().empty());
  empty.LoadFromText("<pv:pivot xmlns:pv='urn:pivot'><pv:fields><pv:field name='a' type='integer'/></pv:fields></pv:pivot>");
  EXPECT_EQ(empty.Fields().size(), 1u);
  EXPECT_TRUE(empty.Records().empty());
}

TEST(PivotGridData, ValuesTheirFieldsKindCannotTakeAreRefused) {
  // A type paired with a text it must refuse. "1,5" pins that a comma is not taken as a decimal
  // sign, and "1.5" that an integer is not rounded or cut.
  const struct {
    const char* Type;
    const char* Value;
  } bad[] = {{"integer", "12a"}, {"integer", "1.5"}, {"float", "ten"}, {"float", "1,5"}, {"boolean", "maybe"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(std::string(b.Type) + " " + b.Value);
    TPivotGridData data;
    const std::string text = std::string("<pv:pivot xmlns:pv='urn:pivot'><pv:fields><pv:field name='v' type='") + b.Type +
                             "'/></pv:fields><pv:records><pv:record v='" + b.Value + "'/></pv:records></pv:pivot>";
    try {
      data.LoadFromText(text);
      // Reached only if the load did not throw. The failure is not fatal, so the remaining pairs
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const EPivotGridError& error) {
      // The message has to name both the refused value and the quoted field, so that the faulty
      // spot in a document can be found.
      EXPECT_NE(std::string(error.what()).find(b.Value), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("'v'"), std::string::npos) << error.what();
    }
    // The refused record must not stay behind half read.
    EXPECT_TRUE(data.Records().empty());
  }
}

TEST(PivotGridData, CellsAndTotalsAreTheSumsOfTheFlatTable) {
  TPivotGridData data;
  data.LoadFromText(Document);
  // Only the group in the rows: the odd field goes back to hiding.
  data.MoveField(6, TPivotArea::Hidden);
  const TPivotLayout layout = data.Layout();
  // Two header rows, then the groups in sorted order, though Steel comes first in the document.
  // Steel and Acme meet in two records: 10 + 2 = 12 units and 1000.5 + 199.5 = 1,200.00. Bars and
  // Acme have a cost but a null quantity, hence the blank cell before 12.00.
  EXPECT_EQ(Lines(layout), (std::vector<std::string>{
                               "Bidder|Acme||Bolt Co||Grand Total|",
                               "Group|Quantity|Cost|Quantity|Cost|Quantity|Cost",
                               "Bars||12.00|7|70.25|7|82.25",
                               "Steel|12|1,200.00|5|250.00|17|1,450.00",
                               "Grand Total|12|1,212.00|12|320.25|24|1,532.25",
                           }));

  // Every cell against the records added up here.
  std::map<std::pair<std::string, std::string>, double> cost;
  double all = 0;
  for (const auto& record : data.Records()) {
    // A null cost counts as nothing, so it cannot disturb the sum.
    const double value = record[3].Null ? 0 : record[3].Number;
    // One value goes into its own cell, its group's total and its bidder's total; a blank name in
    // the key marks the side that is summed over.
    cost[{record[0].Text, record[1].Text}] += value;
    cost[{record[0].Text, ""}] += value;
    cost[{"", record[1].Text}] += value;
    all += value;
  }
  const std::vector<std::string> bidders = {"Acme", "Bolt Co", ""};
  const std::vector<std::string> groups = {"Bars", "Steel", ""};
  for (size_t r = 0; r < groups.size(); ++r)
    for (size_t b = 0; b < bidders.size(); ++b) {
      // Skips the two header rows and the caption column; a bidder takes a quantity and a cost
      // column, so the costs stand at 2, 4 and 6. Steel (r = 1) with Bolt Co (b = 1) is
      // Cells[3][4], 250.
      const TPivotCell& cell = layout.Cells[2 + r][2 + 2 * b];
      // The overall sum is kept apart in "all", since the map gets no entry with both names blank
      // and would answer 0.
      const double expected = groups[r].empty() && bidders[b].empty() ? all : cost[{groups[r], bidders[b]}];
      EXPECT_TRUE(cell.IsNumber);
      EXPECT_DOUBLE_EQ(cell.Number, expected) << groups[r] << "/" << bidders[b];
    }

  // Moved: bidders into the rows below the group, cost the only data field, one group filtered out.
  data.MoveField(1, TPivotArea::Row);
  data.MoveField(2, TPivotArea::Hidden);
  // The filter is set directly on the field and has to show in the next call of Layout. The grand
  // total follows it: 1,532.25 less the 82.25 of Bars is 1,450.00.
  data.Fields()[0].Excluded = {"Bars"};
  EXPECT_EQ(Lines(data.Layout()), (std::vector<std::string>{
                                      "Group|Bidder|Cost",
                                      "Steel|Acme|1,200.00",
                                      "|Bolt Co|250.00",
                                      "Grand Total||1,450.00",
                                  }));
  // An excluded value stays in the field's list of values.
  EXPECT_EQ(data.FieldValues(0), (std::vector<std::string>{"Bars", "Steel"}));

  // Numbered captions sort by their numbers.
  TPivotGridData items;
  items.LoadFromText("<pv:pivot xmlns:pv='urn:pivot'><pv:fields><pv:field name='i' type='string' area='row'/></pv:fields>"
                     "<pv:records><pv:record i='10. Tube'/><pv:record i='4. Coil'/><pv:record i='04. Bar'/>"
                     "<pv:record i='4. Coil'/></pv:records></pv:pivot>");
  // Compared as plain text, "10. Tube" would come before "4. Coil". The caption that occurs twice
  // is listed once, and two captions with the number 4 both stay.
  EXPECT_EQ(items.FieldValues(0), (std::vector<std::string>{"04. Bar", "4. Coil", "10. Tube"}));
}

TEST(PivotGridData, ExportsReplaceTheFileAndReadBack) {
  TPivotGridData data;
  data.LoadFromText(Document);
  data.MoveField(6, TPivotArea::Hidden);
  // The file names are appended directly, so the returned folder has to end with a separator.
  const std::string folder = MakePrivateTempSubfolder("pivot-export-");
  const std::string workbook = folder + "pivot.xlsx";
  const std::string html = folder + "pivot.html";
  const std::string xml = folder + "pivot.xml";
  // The temporary stream is closed at the end of its statement, so the old files are complete
  // before an export opens them.
  for (const std::string& file : {workbook, html, xml}) std::ofstream(file) << "old content";

  data.ExportToExcel(workbook, "Project #1: Steel -- Lowest");
  const std::map<std::string, std::string> dump = sheettest::DumpWorkbook(workbook);
  EXPECT_EQ(sheettest::Get(dump, "0.cells.A1"), "text|Project #1: Steel -- Lowest");
  // The title takes row 1 and the layout starts in row 3, so Cells[r][c] lands in row r + 3: the
  // grand total Cells[4][6] is G7. Numbers are stored as numbers, without the thousands separator
  // of the cell text.
  EXPECT_EQ(sheettest::Get(dump, "0.cells.B3"), "text|Acme");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.A5"), "text|Bars");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.C5"), "number|12");
  EXPECT_EQ(sheettest::Get(dump, "0.cells.G7"), "number|1532.25");

  data.ExportToHTML(html, "Steel & more");
  const std::string page = ReadText(html);
  EXPECT_EQ(page.find("old content"), std::string::npos);
  // The title's ampersand must arrive escaped.
  EXPECT_NE(page.find("<h3>Steel &amp; more</h3>"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n t\">1,532.25</td>"), std::string::npos) << page;

  data.ExportToXML(xml, "t");
  const std::string text = ReadText(xml);
  EXPECT_EQ(text.find("old content"), std::string::npos);
  // The XML carries the plain number next to the formatted text.
  EXPECT_NE(text.find("<cell total=\"1\" value=\"1532.25\">1,532.25</cell>"), std::string::npos) << text;
  // The checks above are not fatal, so a failed one still gets here; an exception would leave the
  // folder behind.
  std::filesystem::remove_all(folder);
}

}  // namespace
