// Table questions: the grid operations keep every cell's id and settings with the cell, the
// counts keep saved cells outside the grid, widths are normalised and read back from the page,
// a cell's settings copy to other cells, and the editor's side creates tables and follows the
// selected cell.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/UnitQuestionnaireEditorScores.h"
#include "client/questionnaires/UnitQuestionnaireTables.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"

namespace {

// A table of rows x cols cells; cell (r, c) has question id r*10+c and text "rc".
TXMLNode Table(int rows, int cols, const std::string& attributes = "rowheaders=\"1\" columnheaders=\"1\"") {
  // The attributes argument goes into the start tag as it stands, so a caller passes whole
  // name="value" pairs and replaces both default header flags by doing so.
  std::string xml = "<eq:table xmlns:eq=\"quarnel-questionnaire-1.0\" questionid=\"1\" " + attributes + "><eq:rows>";
  for (int r = 1; r <= rows; ++r) xml += "<eq:row text=\"R" + std::to_string(r) + "\"/>";
  xml += "</eq:rows><eq:columns>";
  for (int c = 1; c <= cols; ++c) xml += "<eq:column text=\"C" + std::to_string(c) + "\"/>";
  xml += "</eq:columns><eq:cells>";
  // Each cell's name is written as its row digit and column digit, which is the same text as its
  // question id. The grid test relies on this to see that an id travelled with its cell. With ten
  // or more columns the two would differ and ids would repeat. No cell gets a saved attribute, and
  // the operations treat such cells as saved.
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c)
      xml += "<eq:cell row=\"" + std::to_string(r) + "\" col=\"" + std::to_string(c) + "\" questionid=\"" +
             std::to_string(r * 10 + c) + "\" type=\"number\" name=\"" + std::to_string(r) + std::to_string(c) + "\"/>";
  return LoadQuestionnaireXML(xml + "</eq:cells></eq:table>");
}

// The grid by position: the name of each cell (or "-" for a fresh one), rows separated by "|".
std::string Grid(const TXMLNode& table) {
  std::string text;
  // The size comes from the table's own counts, not from the cells present, so a cell kept outside
  // the grid does not show up here.
  for (int r = 1; r <= TableRowCount(table); ++r) {
    if (r > 1) text += "|";
    for (int c = 1; c <= TableColumnCount(table); ++c) {
      const TXMLNode cell = TableCell(table, r, c);
      // A missing cell is tested first, so that "?" marks a hole in the grid while "-" marks a
      // cell that exists but has no name.
      text += !cell ? "?" : cell.HasAttribute("name") ? cell.GetAttribute("name") : "-";
      if (c < TableColumnCount(table)) text += " ";
    }
  }
  return text;
}

std::string RowTexts(const TXMLNode& table) {
  std::string text;
  // A space follows each text, the last one too, and a row without a text adds only its space.
  // That is why a row inserted between R1 and R2 reads as "R1  R2 R3 ", with two spaces.
  for (const TXMLNode& row : table.SelectNodes("eq:rows/eq:row")) text += row.GetAttribute("text") + " ";
  return text;
}

struct TIds {
  // The count starts above every id that Table gives in these tests, the highest being 32, so an
  // id of 100 or more proves that it came from this source.
  int Next = 100;
  std::function<int()> Source() {
    // The function holds a pointer to this object, so the TIds must outlive it. Functions taken
    // from the same object share one counter and never repeat an id.
    return [this] { return Next++; };
  }
};

// Each case starts from three rows and two columns with the cell at row 2, column 2 selected.
// Inserting before the selection shifts it by one, from row 2 to 3 or column 2 to 3, and deleting
// column 1 moves it from column 2 to 1. Deleting the selected row 2 leaves the selection at row 2,
// now the former row 3. The swaps expect the selected position to stay at 2, 2 while the cells
// change places.
TEST(QuestionnaireTables, GridOperationsMoveCellsWithTheirIdsAndSettings) {
  struct TCase {
    const char* Name;
    std::function<void(const TXMLNode&, TIds&)> Operation;
    std::string Grid;
    std::string Rows;
    int SelectedRow, SelectedCol;
  } cases[] = {
      {"insert a row above row 2", [](const TXMLNode& t, TIds& ids) { InsertTableRow(t, 2, ids.Source()); },
       "11 12|- -|21 22|31 32", "R1  R2 R3 ", 3, 2},
      {"insert a column before column 1", [](const TXMLNode& t, TIds& ids) { InsertTableColumn(t, 1, ids.Source()); },
       "- 11 12|- 21 22|- 31 32", "R1 R2 R3 ", 2, 3},
      {"delete row 2", [](const TXMLNode& t, TIds&) { DeleteTableRow(t, 2); }, "11 12|31 32", "R1 R3 ", 2, 2},
      {"delete column 1", [](const TXMLNode& t, TIds&) { DeleteTableColumn(t, 1); }, "12|22|32", "R1 R2 R3 ", 2, 1},
      {"row 3 up", [](const TXMLNode& t, TIds&) { SwapTableRows(t, 3); }, "11 12|31 32|21 22", "R1 R3 R2 ", 2, 2},
      {"column 2 left", [](const TXMLNode& t, TIds&) { SwapTableColumns(t, 2); }, "12 11|22 21|32 31", "R1 R2 R3 ", 2, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TXMLNode table = Table(3, 2);
    // The selection is kept in attributes of the table element, so it is set before the operation,
    // which has to adjust it along with the cells.
    table.SetAttribute("selectedrow", "2");
    table.SetAttribute("selectedcol", "2");
    TIds ids;
    c.Operation(table, ids);
    EXPECT_EQ(Grid(table), c.Grid);
    EXPECT_EQ(RowTexts(table), c.Rows);
    // Every cell keeps the id it was made with.
    for (const TXMLNode& cell : table.SelectNodes("eq:cells/eq:cell[@name]"))
      EXPECT_EQ(cell.GetAttribute("questionid"), cell.GetAttribute("name"));
    // Cells without a name can only come from the operation, as Table names all of its own. They
    // must be marked as not saved, which later decides whether they may be dropped from the
    // document.
    for (const TXMLNode& cell : table.SelectNodes("eq:cells/eq:cell[not(@name)]")) {
      EXPECT_EQ(cell.GetAttribute("saved"), "false");
      EXPECT_EQ(cell.GetAttribute("type"), "smalltext");
      // The default of 0 turns a missing or unreadable id into a failed comparison.
      EXPECT_GE(StrToIntDef(cell.GetAttribute("questionid"), 0), 100) << "a fresh id";
    }
    EXPECT_EQ(TableSelectedRow(table), c.SelectedRow);
    EXPECT_EQ(TableSelectedColumn(table), c.SelectedCol);
  }
  // Deleting the last row while it is selected moves the selection to the new last row.
  const TXMLNode table = Table(3, 1);
  table.SetAttribute("selectedrow", "3");
  table.SetAttribute("selectedcol", "1");
  DeleteTableRow(table, 3);
  EXPECT_EQ(TableSelectedRow(table), 2);
}

TEST(QuestionnaireTables, TheCountsKeepSavedCellsOutsideTheGrid) {
  const TXMLNode table = Table(3, 1);
  TIds ids;
  TTableShape shape{2, 2, true, true};
  // Without a page there are no headers or widths to read back, so only the shape is applied.
  // Going from 3 x 1 to 2 x 2 drops the third row element and fills column 2 with fresh cells,
  // while cell 31 stays among the cells although no row shows it.
  SyncTable(table, nullptr, shape, ids.Source());
  EXPECT_EQ(Grid(table), "11 -|21 -");
  EXPECT_EQ(RowTexts(table), "R1 R2 ");
  EXPECT_TRUE(NodeExists(table, "eq:cells/eq:cell[@row='3']")) << "a saved cell stays in the document";
  // Column 2 holds only the fresh cells of the previous step, marked saved="false", so narrowing
  // the grid removes them instead of keeping them like cell 31.
  shape.Columns = 1;
  SyncTable(table, nullptr, shape, ids.Source());
  EXPECT_FALSE(NodeExists(table, "eq:cells/eq:cell[@col='2']")) << "never-saved cells outside the grid go";
  // Back at three rows, the kept cell takes its old place again. A fresh cell there would show as
  // "-" instead of 31.
  shape.Rows = 3;
  SyncTable(table, nullptr, shape, ids.Source());
  EXPECT_EQ(Grid(table), "11|21|31") << "the saved cell returns";
  EXPECT_EQ(table.GetAttribute("rowheaders"), "1");
  shape.RowHeaders = false;
  SyncTable(table, nullptr, shape, ids.Source());
  // Switching the headers off writes "0" and does not remove the attribute.
  EXPECT_EQ(table.GetAttribute("rowheaders"), "0");
}

TEST(QuestionnaireTables, HeadersAndWidthsAreReadBackFromThePage) {
  const TXMLNode table = Table(2, 2);
  TTablePage page;
  // Widths on the page are in the same unit as this total and are stored as percentages of it: 160
  // of 800 gives 20 for the row headers, 320 of 800 gives 40 for a column.
  page.TableWidth = 800;
  // The first page row holds the column headers, with the corner cell in front. Each later row
  // starts with its row header, so the grid of 2 x 2 is read from 3 x 3 entries.
  page.Rows = {{{"", 160}, {"Price &amp; terms", 320}, {STableHeaderPlaceholder, 320}},
               {{"First <b>year</b>", 160}, {"", 320}, {"", 320}},
               {{STableHeaderPlaceholder, 160}, {"", 320}, {"", 320}}};
  TIds ids;
  SyncTable(table, &page, TTableShape{2, 2, true, true}, ids.Source());
  EXPECT_EQ(table.GetAttribute("rowheaderwidth"), "20");
  // The header is stored as the page's markup, so the entity stays an entity in the attribute's
  // value, just as the bold tags of the first row header do.
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[1]/@text"), "Price &amp; terms");
  // Table gave this column the text C2, so the attribute must be removed here and not merely left
  // unwritten. The same holds for R2 below.
  EXPECT_FALSE(NodeExists(table, "eq:columns/eq:column[2]/@text")) << "the placeholder stores no header";
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[2]/@width"), "40");
  EXPECT_EQ(GetNodeText(table, "eq:rows/eq:row[1]/@text"), "First <b>year</b>");
  EXPECT_FALSE(NodeExists(table, "eq:rows/eq:row[2]/@text"));
}

// Worked through: with 25 for the row headers, three columns share 75 and get 25 each. Widths of
// 30 and 30 total 60 and scale to 50 each. Widths of 20, 40 and 20 total 80 and become 25, 50 and
// 25. Three equal shares are whole numbers of 33, so the total may be 99.
TEST(QuestionnaireTables, ColumnWidthsAreNormalised) {
  struct TCase {
    const char* Name;
    std::string Attributes;
    std::vector<std::string> Widths;  // empty: no width
    std::string Expected;             // rowheaderwidth then the columns
  } cases[] = {
      {"row headers keep their width, columns share the rest", "rowheaders=\"1\" rowheaderwidth=\"25\"", {"", "", ""},
       "25 25 25 25"},
      {"without row headers", "rowheaders=\"0\"", {"", "", "", ""}, "- 25 25 25 25"},
      {"scaled to about 100", "rowheaders=\"0\"", {"30", "30"}, "- 50 50"},
      {"a row-header column without a width takes a share", "rowheaders=\"1\"", {"", ""}, "33 33 33"},
      {"scaled with the row headers", "rowheaders=\"1\" rowheaderwidth=\"20\"", {"40", "20"}, "25 50 25"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string xml = "<eq:table xmlns:eq=\"quarnel-questionnaire-1.0\" " + c.Attributes + "><eq:columns>";
    for (const std::string& width : c.Widths)
      xml += width.empty() ? "<eq:column/>" : "<eq:column width=\"" + width + "\"/>";
    const TXMLNode table = LoadQuestionnaireXML(xml + "</eq:columns></eq:table>");
    NormaliseColumnWidths(table);
    // The row header width counts only while row headers are on, so a case with rowheaders="0"
    // expects "-" whatever the attribute holds.
    std::string widths = table.HasAttribute("rowheaderwidth") && table.GetAttribute("rowheaders") == "1"
                             ? table.GetAttribute("rowheaderwidth")
                             : "-";
    for (const TXMLNode& column : table.SelectNodes("eq:columns/eq:column")) widths += " " + column.GetAttribute("width");
    EXPECT_EQ(widths, c.Expected);
  }
}

TEST(QuestionnaireTables, TheWidthsMenuCutsLongCaptionsAndWritesBack) {
  const TXMLNode table = LoadQuestionnaireXML(
      "<eq:table xmlns:eq=\"quarnel-questionnaire-1.0\" rowheaders=\"1\" rowheaderwidth=\"20\"><eq:columns>"
      "<eq:column text=\"Price per &lt;b&gt;ton&lt;/b&gt;\" width=\"40\"/>"
      "<eq:column text=\"Delivery time in weeks\" width=\"40\"/><eq:column text=\"Short header 1234567\" "
      "width=\"0\"/></eq:columns></eq:table>");
  // The list starts with the row headers when the table has them, then follows the columns. This
  // one holds three values for four entries, and the checks that follow look only at the number of
  // items and their captions.
  ApplyTableWidths(table, {20, 40, 40});
  const std::vector<TTableWidthItem> items = TableWidthItems(table);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].Caption, "(row headers)");
  // The header's markup is dropped for the caption, so the tags neither show nor count towards its
  // length.
  EXPECT_EQ(items[1].Caption, "1. Price per ton");
  // The number in front counts too: "2. Delivery time in weeks" has 25 characters, and its first
  // 20, ending in a space, are kept before the dots.
  EXPECT_EQ(items[2].Caption, "2. Delivery time in ...") << "24 characters and more are cut to 20";
  EXPECT_EQ(items[3].Caption, "3. Short header 1234567") << "23 characters are shown whole";
  ApplyTableWidths(table, {10, 30, 30, 30});
  EXPECT_EQ(table.GetAttribute("rowheaderwidth"), "10");
  EXPECT_EQ(GetNodeText(table, "eq:columns/eq:column[3]/@width"), "30");
}

TEST(QuestionnaireTables, CopyingACellsSettingsKeepsEachTargetsIdAndPlace) {
  const TXMLNode table = Table(2, 3);
  // The source and its new settings are put in the table before its XML is taken, because the copy
  // works on that text and returns a new one.
  const TXMLNode source = TableCell(table, 1, 2);
  source.SetAttribute("minvalue", "0");
  const TXMLDocument document = table.OwnerDocument();
  // The score ranges are child elements, so they show that the copy takes a cell's whole content
  // and not just its attributes.
  const TXMLNode ranges = document.AppendNewElement(source, "eq:scoreranges", "quarnel-questionnaire-1.0");
  document.AppendNewElement(ranges, "eq:scorerange", "quarnel-questionnaire-1.0").SetAttribute("score", "4");
  table.SetAttribute("selectedrow", "1");
  table.SetAttribute("selectedcol", "2");
  // The source is the selected cell, row 1 and column 2, and the targets are pairs of row and
  // column. The pair 9, 9 lies outside the grid and must not disturb the others.
  const TXMLNode copied = LoadQuestionnaireXML(CopyTableCellSettings(table.Xml(), {{2, 1}, {2, 2}, {2, 3}, {9, 9}}));
  // The name counts as a setting, so row 2 reads 12 three times. Only the ids checked below still
  // tell its cells apart.
  EXPECT_EQ(Grid(copied), "11 12 13|12 12 12");
  for (int c = 1; c <= 3; ++c) {
    const TXMLNode cell = TableCell(copied, 2, c);
    EXPECT_EQ(cell.GetAttribute("questionid"), std::to_string(20 + c));
    EXPECT_EQ(cell.GetAttribute("minvalue"), "0");
    EXPECT_EQ(GetNodeText(cell, "eq:scoreranges/eq:scorerange/@score"), "4");
  }
  EXPECT_EQ(GetNodeText(copied, "eq:cells/eq:cell[@row='1' and @col='1']/@questionid"), "11") << "untouched";
}

// ---- The editor's side ----------------------------------------------------------------------------------

struct TEditorFixture {
  TEditorFixture() {
    Server.SetSubdomainAccess(63);
    Server.SetSubdomainVersion(8.3);
    const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
    // The survey goes in without its id, so the editor treats it as new, and it belongs to the
    // project with internal event id 101.
    EXPECT_TRUE(Editor.Open(false, SampleSurveyAsNew(), false, &project, nullptr));
  }
  // Searches the whole tree at each call, so it also finds nodes after a command has changed the
  // tree. It returns null when no item has the id.
  TSurveyNode* Node(const std::string& id) {
    for (TSurveyNode* node : Editor.Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == id) return node;
    return nullptr;
  }
  // The order of these three members matters: each is built with a reference to the one above it,
  // and they are destroyed in the reverse order.
  TQuarnelServer Server{"tables"};
  TQuestionnaireEditorModel Editor{Server};
  TQuestionnaireTableEditor Tables{Editor};
};

TEST(QuestionnaireTableEditor, ANewTableHasOneCellWithItsOwnId) {
  TEditorFixture f;
  // The selection decides where the new table goes, which is in the section of question 10 and
  // directly before it.
  ASSERT_TRUE(f.Editor.Select(f.Node("10")));
  EXPECT_TRUE(f.Tables.States().InsertTable);
  ASSERT_TRUE(f.Tables.CreateNewTableQuestion(false, true));
  const TXMLNode table = f.Tables.Table();
  ASSERT_TRUE(table);
  EXPECT_EQ(table.GetAttribute("questionid"), "14");
  // The table takes its id first and its cell the next one, so the two can never share an id.
  EXPECT_EQ(GetNodeText(table, "eq:cells/eq:cell/@questionid"), "15");
  for (const char* flag : {"rowheaders", "columnheaders", "canscore", "canautoscore"}) EXPECT_EQ(table.GetAttribute(flag), "1");
  EXPECT_EQ(Grid(table), "-");
  EXPECT_EQ(f.Editor.Selected()->Parent->Element.GetAttribute("name"), "Quality");
  EXPECT_EQ(f.Editor.Selected()->NextSibling(), f.Node("10")) << "inserted before the selected question";
  EXPECT_TRUE(f.Editor.QuestionsModified());
  EXPECT_FALSE(f.Tables.States().CopyCell) << "no cell selected";
}

TEST(QuestionnaireTableEditor, TheSelectedCellIsEditedLikeAQuestionAndTheCommandsFollowIt) {
  TEditorFixture f;
  ASSERT_TRUE(f.Editor.Select(f.Node("12")));
  // The sample table has one saved cell; the first change of the grid makes the others.
  ASSERT_TRUE(f.Tables.SelectTableCell(1, 2));
  // The selecting call takes the column first and then the row, while TableCell takes the row
  // first. Column 1, row 2 is the cell with id 13, and the cell above it had to be created.
  EXPECT_EQ(TableCell(f.Tables.Table(), 1, 1).GetAttribute("saved"), "false");
  EXPECT_TRUE(f.Editor.Panel().IsCell());
  EXPECT_EQ(f.Editor.Panel().TypeIndex, TypeNumeric);
  EXPECT_TRUE(IsScorableItemSelected(f.Editor));
  EXPECT_EQ(ScoreTarget(f.Editor).GetAttribute("questionid"), "13") << "the score ranges of the cell";
  // The states are worked out for the cell selected at this moment: row 2 of two rows and column 1
  // with another column to its right.
  TTableActionStates s = f.Tables.States();
  EXPECT_TRUE(s.MoveRowUp);
  EXPECT_FALSE(s.MoveRowDown) << "the last row";
  EXPECT_FALSE(s.MoveColumnLeft) << "the first column";
  EXPECT_TRUE(s.MoveColumnRight);
  // The new score is only in the panel so far. InsertRow has to store it before it rebuilds the
  // grid, or the edit would be lost when the panel shows the moved cell again.
  f.Editor.Panel().MaxScore.Text = "8";
  f.Editor.Panel().Changed();
  f.Tables.InsertRow();
  EXPECT_EQ(TableSelectedRow(f.Tables.Table()), 3) << "the selection stays with the moved cell";
  // The shape the editor shows must follow the document, since resizing works from such counts.
  EXPECT_EQ(f.Tables.Shape.Rows, 3);
  EXPECT_EQ(f.Editor.Panel().Element().GetAttribute("questionid"), "13");
  EXPECT_EQ(f.Editor.Panel().Element().GetAttribute("maxscore"), "8") << "the panel was stored first";
  // A cell needs no text of its own to be left.
  ASSERT_TRUE(f.Tables.SelectTableCell(1, 1));
  // Column 1, row 3 is where the inserted row has pushed cell 13, so the move up below brings it
  // back to row 2.
  ASSERT_TRUE(f.Tables.SelectTableCell(1, 3));
  f.Tables.MoveRowUp();
  EXPECT_EQ(TableCell(f.Tables.Table(), 2, 1).GetAttribute("questionid"), "13");
  // Shrinking the grid past the selected cell shows the table itself.
  EXPECT_TRUE(f.Tables.ResizeTable(1, 2));
  // With its place gone the cell cannot stay selected, so the panel falls back to the table
  // question. The cell itself remains in the document.
  EXPECT_FALSE(f.Tables.CellSelected());
  EXPECT_EQ(f.Editor.Panel().Kind(), snkTable);
  EXPECT_TRUE(NodeExists(f.Tables.Table(), "eq:cells/eq:cell[@questionid='13']")) << "a saved cell stays";
}

}  // namespace
