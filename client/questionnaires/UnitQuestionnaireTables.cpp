/*
 * Edits table questions directly in their XML element: headers sit in eq:rows and eq:columns, and
 * a cell belongs to a place through its row and col attributes, counted from 1, not through its
 * order in eq:cells. The free functions change or render the element; the
 * TQuestionnaireTableEditor methods add the selection, the panel and the model's modified state. A
 * structural command there stores the panel and syncs the page first, then changes the element,
 * marks the model modified and shows the cell again. Shape holds the wanted size and header
 * switches, and Sync forces them onto the element, so Shape and element must be kept in step. The
 * selected cell is stored on the table itself, as selectedrow and selectedcol.
 */
#include "client/questionnaires/UnitQuestionnaireTables.h"

#include <algorithm>
#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "platform/xml/XmlXslt.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Text that is not a number gives the fallback instead of an error, so callers can choose a value
// that matches no real index, as TableCell does with -1.
int IntAttribute(const TXMLNode& element, const char* name, int fallback = 0) {
  return StrToIntDef(Trim(element.GetAttribute(name)), fallback);
}

// Half to the even neighbour.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Creates the group when it is missing, so a call may change the document. Rows, Columns and Cells
// only read and return an empty list instead.
TXMLNode Child(const TXMLNode& parent, const char* name) {
  for (const TXMLNode& child : ChildElementsNamed(parent, name)) return child;
  return parent.OwnerDocument().AppendNewElement(parent, name, QuestionnaireEqNamespaceURI);
}

// The result is a list of its own, not a live view, so callers can remove nodes from the document
// while walking it. The same holds for Columns and Cells.
std::vector<TXMLNode> Rows(const TXMLNode& table) {
  for (const TXMLNode& rows : ChildElementsNamed(table, "eq:rows")) return ChildElementsNamed(rows, "eq:row");
  return {};
}

std::vector<TXMLNode> Columns(const TXMLNode& table) {
  for (const TXMLNode& columns : ChildElementsNamed(table, "eq:columns")) return ChildElementsNamed(columns, "eq:column");
  return {};
}

std::vector<TXMLNode> Cells(const TXMLNode& table) {
  for (const TXMLNode& cells : ChildElementsNamed(table, "eq:cells")) return ChildElementsNamed(cells, "eq:cell");
  return {};
}

// Does not look for a cell already at this place; callers make sure it is free. The saved="false"
// mark lets SyncTable drop the cell again when the table shrinks.
TXMLNode NewCell(const TXMLNode& table, int row, int col, int questionId) {
  const TXMLNode cell = table.OwnerDocument().AppendNewElement(Child(table, "eq:cells"), "eq:cell", QuestionnaireEqNamespaceURI);
  cell.SetAttribute("row", IntToStr(row));
  cell.SetAttribute("col", IntToStr(col));
  cell.SetAttribute("questionid", IntToStr(questionId));
  cell.SetAttribute("type", "smalltext");
  cell.SetAttribute("saved", "false");
  return cell;
}

// The page's placeholder for a header without text is turned back into no text, so it does not end
// up in the document as a real header.
std::string HeaderText(const std::string& html) { return html == STableHeaderPlaceholder ? std::string() : html; }

void SetText(const TXMLNode& element, const std::string& html) {
  if (html.empty())
    element.RemoveAttribute("text");
  else
    element.SetAttribute("text", html);
}

// Moves the cells of one axis: every cell whose index passes the test gets index + delta.
void ShiftCells(const TXMLNode& table, const char* axis, const std::function<bool(int)>& test, int delta) {
  // Each cell is tested once, against its old index, so one pass cannot move it twice. Inserting
  // at 2 with delta 1 turns indexes 1, 2, 3 into 1, 3, 4. Cells beyond the counted rows or columns
  // shift too.
  for (const TXMLNode& cell : Cells(table)) {
    const int index = IntAttribute(cell, axis);
    if (test(index)) cell.SetAttribute(axis, IntToStr(index + delta));
  }
}

// Takes the cells out whatever their saved mark says, unlike the trimming in SyncTable.
void RemoveCells(const TXMLNode& table, const char* axis, int index) {
  for (const TXMLNode& cell : Cells(table))
    if (IntAttribute(cell, axis) == index) cell.ParentNode().RemoveChild(cell);
}

// The first count characters of UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count, size_t* total) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls on the
  // start of a character. With "aéb" and a count of 2, the cut is at byte 3, after the two bytes
  // of "é".
  size_t chars = 0;
  size_t cut = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The loop runs on after the cut is found, because total must count the whole text. The min
    // keeps the cut at its first value.
    if (chars == count) cut = std::min(cut, i);
    ++chars;
  }
  if (total) *total = chars;
  return text.substr(0, cut);
}

}  // namespace

// ---- The element -------------------------------------------------------------------------------------

TXMLNode NewTableElement(const TXMLDocument& document) {
  // Starts as one row and one column with both header switches on. The element is not yet attached
  // to a parent and has no question identifiers; CreateNewTableQuestion supplies both.
  const TXMLNode table = document.CreateElement("eq:table", QuestionnaireEqNamespaceURI);
  table.SetAttribute("rowheaders", "1");
  table.SetAttribute("columnheaders", "1");
  table.SetAttribute("canscore", "1");
  table.SetAttribute("canautoscore", "1");
  document.AppendNewElement(Child(table, "eq:rows"), "eq:row", QuestionnaireEqNamespaceURI);
  document.AppendNewElement(Child(table, "eq:columns"), "eq:column", QuestionnaireEqNamespaceURI);
  const TXMLNode cell = document.AppendNewElement(Child(table, "eq:cells"), "eq:cell", QuestionnaireEqNamespaceURI);
  cell.SetAttribute("row", "1");
  cell.SetAttribute("col", "1");
  cell.SetAttribute("type", "smalltext");
  return table;
}

int TableRowCount(const TXMLNode& table) { return static_cast<int>(Rows(table).size()); }
int TableColumnCount(const TXMLNode& table) { return static_cast<int>(Columns(table).size()); }

// A cell without a readable position gets -1 and so matches no real place. The result is an empty
// node, which tests false, when the place has no cell.
TXMLNode TableCell(const TXMLNode& table, int row, int col) {
  for (const TXMLNode& cell : Cells(table))
    if (IntAttribute(cell, "row", -1) == row && IntAttribute(cell, "col", -1) == col) return cell;
  return {};
}

// Gives 0 when nothing is selected. As rows and columns count from 1, 0 stands for no selection.
int TableSelectedRow(const TXMLNode& table) { return IntAttribute(table, "selectedrow"); }
int TableSelectedColumn(const TXMLNode& table) { return IntAttribute(table, "selectedcol"); }

void SyncTable(const TXMLNode& table, const TTablePage* page, const TTableShape& shape,
               const std::function<int()>& nextQuestionId) {
  // The header switches are read before the new shape is written, because the page is laid out by
  // the old ones. Taking them from shape would shift the header texts by a row or column when a
  // switch changes.
  const bool rowHeaders = table.GetAttribute("rowheaders") == "1";
  const bool columnHeaders = table.GetAttribute("columnheaders") == "1";
  if (page && !page->Rows.empty()) {
    const auto& html = page->Rows;
    if (rowHeaders) {
      const std::vector<TXMLNode> rows = Rows(table);
      for (size_t j = 0; j < rows.size(); ++j) {
        // With column headers on, page row 0 holds them, so the header of the first table row (j =
        // 0) is read from page row 1.
        const size_t at = j + (columnHeaders ? 1 : 0);
        if (at < html.size() && !html[at].empty()) SetText(rows[j], HeaderText(html[at][0].Html));
      }
    }
    // The first page row supplies the widths even when column headers are off; its texts are taken
    // as headers only when they are on.
    const std::vector<TTablePageCell>& head = html.front();
    const double total = page->TableWidth;
    if (total > 0) {
      // Widths are stored as whole percentages of the table: 25 of 200 is 12.5, rounded to the
      // even 12. A page without a table width leaves the stored widths alone.
      if (rowHeaders && !head.empty())
        table.SetAttribute("rowheaderwidth", IntToStr(RoundEven(head[0].Width / total * 100)));
      else if (!rowHeaders)
        table.RemoveAttribute("rowheaderwidth");
    }
    const std::vector<TXMLNode> columns = Columns(table);
    for (size_t i = 0; i < columns.size(); ++i) {
      const size_t at = i + (rowHeaders ? 1 : 0);
      // A column the page does not show keeps its stored text and width.
      if (at >= head.size()) continue;
      if (columnHeaders) SetText(columns[i], HeaderText(head[at].Html));
      if (total > 0) columns[i].SetAttribute("width", IntToStr(RoundEven(head[at].Width / total * 100)));
    }
  }
  // The page has been read by now, so the new shape can be written from here on.
  table.SetAttribute("columnheaders", shape.ColumnHeaders ? "1" : "0");
  table.SetAttribute("rowheaders", shape.RowHeaders ? "1" : "0");
  const int rowCount = std::clamp(shape.Rows, 1, MaxTableCount);
  const int columnCount = std::clamp(shape.Columns, 1, MaxTableCount);
  // Surplus items go from the end and missing ones are appended, so the remaining rows and columns
  // keep their texts and widths. Cells are dealt with separately below.
  const auto fit = [&table](const char* group, const char* item, int count) {
    const TXMLNode parent = Child(table, group);
    std::vector<TXMLNode> items = ChildElementsNamed(parent, item);
    for (size_t i = static_cast<size_t>(count); i < items.size(); ++i) parent.RemoveChild(items[i]);
    for (size_t i = items.size(); i < static_cast<size_t>(count); ++i)
      table.OwnerDocument().AppendNewElement(parent, item, QuestionnaireEqNamespaceURI);
  };
  fit("eq:rows", "eq:row", rowCount);
  fit("eq:columns", "eq:column", columnCount);
  Child(table, "eq:cells");
  // Identifiers are drawn only for places without a cell. Growing from 1 x 1 to 2 x 2 takes three,
  // for (1,2), (2,1) and (2,2), in that order.
  for (int row = 1; row <= rowCount; ++row)
    for (int col = 1; col <= columnCount; ++col)
      if (!TableCell(table, row, col)) NewCell(table, row, col, nextQuestionId());
  // Only cells marked saved="false" are dropped outside the new size. Others stay in the document,
  // and when the table grows again TableCell finds them, so they come back with their settings and
  // identifier.
  for (const TXMLNode& cell : Cells(table))
    if (cell.GetAttribute("saved") == "false" &&
        (IntAttribute(cell, "row") > rowCount || IntAttribute(cell, "col") > columnCount))
      cell.ParentNode().RemoveChild(cell);
  NormaliseColumnWidths(table);
}

void NormaliseColumnWidths(const TXMLNode& table) {
  // The row-header column counts as one more share of the 100 percent, but only while row headers
  // are on.
  const bool rowHeaders = table.GetAttribute("rowheaders") == "1";
  const std::vector<TXMLNode> columns = Columns(table);
  const int shares = static_cast<int>(columns.size()) + (rowHeaders ? 1 : 0);
  if (shares == 0) return;
  // A row-header column without a width takes a share like a column without one.
  if (rowHeaders && StrToIntDef(table.GetAttribute("rowheaderwidth"), 0) <= 0)
    table.SetAttribute("rowheaderwidth", IntToStr(100 / shares));
  // A double, so that the divisions by it below keep their fractions.
  double sum = rowHeaders ? StrToIntDef(table.GetAttribute("rowheaderwidth"), 0) : 0;
  for (const TXMLNode& column : columns) {
    // A new column gets an even share and the scaling below makes room for it. Widths 60 and 40
    // plus a new column at 100 / 3 = 33 sum to 133 and become 45, 30 and 25.
    if (!column.HasAttribute("width")) column.SetAttribute("width", IntToStr(100 / shares));
    sum += StrToIntDef(column.GetAttribute("width"), 0);
  }
  // A sum of zero cannot be scaled, so such widths stay as they are. Rounding may leave the result
  // a little off 100: three columns at 33 sum to 99 and stay at 33.
  if (sum == 100 || sum <= 0) return;
  if (rowHeaders)
    table.SetAttribute("rowheaderwidth",
                       IntToStr(RoundEven(StrToIntDef(table.GetAttribute("rowheaderwidth"), 0) / sum * 100)));
  for (const TXMLNode& column : columns)
    column.SetAttribute("width", IntToStr(RoundEven(StrToIntDef(column.GetAttribute("width"), 0) / sum * 100)));
}

void InsertTableRow(const TXMLNode& table, int r, const std::function<int()>& nextQuestionId) {
  // Existing cells make way before the new ones are added; otherwise row r would hold two cells
  // for each column and TableCell would return the first it meets.
  ShiftCells(table, "row", [r](int row) { return row >= r; }, 1);
  const TXMLNode rows = Child(table, "eq:rows");
  const std::vector<TXMLNode> existing = ChildElementsNamed(rows, "eq:row");
  const TXMLNode row = table.OwnerDocument().CreateElement("eq:row", QuestionnaireEqNamespaceURI);
  // List positions count from 0 and rows from 1, so row r is at r - 1. When r is outside the
  // existing rows there is no node to insert before and the row goes to the end.
  rows.InsertBefore(row, r >= 1 && static_cast<size_t>(r) <= existing.size() ? existing[static_cast<size_t>(r - 1)] : TXMLNode());
  // The selection stays on the same cell, which has moved: with row 2 selected, inserting at 2
  // makes it 3. Without a selection the value is 0 and no attribute is written for an r of 1 or
  // more.
  if (TableSelectedRow(table) >= r) table.SetAttribute("selectedrow", IntToStr(TableSelectedRow(table) + 1));
  for (int col = 1; col <= TableColumnCount(table); ++col) NewCell(table, r, col, nextQuestionId());
}

// Works like InsertTableRow on the other axis. The new column has no width yet, so the widths must
// be normalised at the end to give it a share.
void InsertTableColumn(const TXMLNode& table, int c, const std::function<int()>& nextQuestionId) {
  ShiftCells(table, "col", [c](int col) { return col >= c; }, 1);
  const TXMLNode columns = Child(table, "eq:columns");
  const std::vector<TXMLNode> existing = ChildElementsNamed(columns, "eq:column");
  const TXMLNode column = table.OwnerDocument().CreateElement("eq:column", QuestionnaireEqNamespaceURI);
  columns.InsertBefore(column,
                       c >= 1 && static_cast<size_t>(c) <= existing.size() ? existing[static_cast<size_t>(c - 1)] : TXMLNode());
  if (TableSelectedColumn(table) >= c) table.SetAttribute("selectedcol", IntToStr(TableSelectedColumn(table) + 1));
  for (int row = 1; row <= TableRowCount(table); ++row) NewCell(table, row, c, nextQuestionId());
  NormaliseColumnWidths(table);
}

void DeleteTableRow(const TXMLNode& table, int r) {
  const std::vector<TXMLNode> rows = Rows(table);
  // The last remaining row is never removed, and an r outside the table changes nothing.
  if (r < 1 || static_cast<size_t>(r) > rows.size() || rows.size() <= 1) return;
  rows[static_cast<size_t>(r - 1)].ParentNode().RemoveChild(rows[static_cast<size_t>(r - 1)]);
  // The row's cells must go before the shift: afterwards the cells of row r + 1 would carry index
  // r and be removed with them.
  RemoveCells(table, "row", r);
  ShiftCells(table, "row", [r](int row) { return row > r; }, -1);
  // The selected index stays and so points at the row that moved up. Only when it is now past the
  // end is it pulled back: deleting row 3 of 3 while it is selected selects row 2.
  if (TableRowCount(table) < TableSelectedRow(table)) table.SetAttribute("selectedrow", IntToStr(TableRowCount(table)));
}

// The counterpart of DeleteTableRow, with the freed width shared out in proportion. Removing the
// 20 from 50, 30 and 20, without row headers, leaves a sum of 80 and gives 62 and 38.
void DeleteTableColumn(const TXMLNode& table, int c) {
  const std::vector<TXMLNode> columns = Columns(table);
  if (c < 1 || static_cast<size_t>(c) > columns.size() || columns.size() <= 1) return;
  columns[static_cast<size_t>(c - 1)].ParentNode().RemoveChild(columns[static_cast<size_t>(c - 1)]);
  RemoveCells(table, "col", c);
  ShiftCells(table, "col", [c](int col) { return col > c; }, -1);
  if (TableColumnCount(table) < TableSelectedColumn(table))
    table.SetAttribute("selectedcol", IntToStr(TableColumnCount(table)));
  NormaliseColumnWidths(table);
}

namespace {

// Exchanges item r with the one before it, so r runs from 2 to the item count; other values change
// nothing. Header text and width travel with the moved element, while cells only get new indexes.
void Swap(const TXMLNode& table, const std::vector<TXMLNode>& items, const char* axis, int r) {
  if (r < 2 || static_cast<size_t>(r) > items.size()) return;
  items[0].ParentNode().InsertBefore(items[static_cast<size_t>(r - 1)], items[static_cast<size_t>(r - 2)]);
  // Three passes, so that no cell is moved twice.
  ShiftCells(table, axis, [r](int i) { return i == r; }, -1 - r);
  // For r = 3 the cells of 3 have just been parked at -1; those of 2 now become 3, and the parked
  // ones then become -1 + 3 = 2.
  ShiftCells(table, axis, [r](int i) { return i == r - 1; }, 1);
  ShiftCells(table, axis, [](int i) { return i == -1; }, r);
}

}  // namespace

void SwapTableRows(const TXMLNode& table, int r) { Swap(table, Rows(table), "row", r); }
void SwapTableColumns(const TXMLNode& table, int c) { Swap(table, Columns(table), "col", c); }

// Listing the widths may change the document, since they are normalised first. The order, row
// headers before the columns, is the one ApplyTableWidths expects back.
std::vector<TTableWidthItem> TableWidthItems(const TXMLNode& table) {
  NormaliseColumnWidths(table);
  std::vector<TTableWidthItem> items;
  if (table.GetAttribute("rowheaders") == "1")
    items.push_back({Translate(QuestionnaireEditorTextNamespace, SRowHeaderColumnCaption), IntAttribute(table, "rowheaderwidth")});
  int number = 0;
  for (const TXMLNode& column : Columns(table)) {
    std::string caption = IntToStr(++number) + ". " + HtmlToSingleLine(column.GetAttribute("text"));
    size_t length = 0;
    const std::string head = FirstCharacters(caption, 20, &length);
    // A caption of 21 to 23 characters is shown whole, because 20 characters plus the dots would
    // be no shorter.
    if (length >= 24) caption = head + "...";
    items.push_back({caption, IntAttribute(column, "width")});
  }
  return items;
}

// Takes the widths in the order of TableWidthItems. Columns beyond the end of the list keep their
// width, and the clamped values are then scaled towards 100, so the stored numbers can differ from
// those given.
void ApplyTableWidths(const TXMLNode& table, const std::vector<int>& widths) {
  size_t at = 0;
  if (table.GetAttribute("rowheaders") == "1" && at < widths.size())
    table.SetAttribute("rowheaderwidth", IntToStr(std::clamp(widths[at++], 1, 100)));
  for (const TXMLNode& column : Columns(table))
    if (at < widths.size()) column.SetAttribute("width", IntToStr(std::clamp(widths[at++], 1, 100)));
  NormaliseColumnWidths(table);
}

// Works on freshly parsed copies. The survey is cut down to the section that holds the table, and
// the table as currently edited takes the place of that section's items.
TXMLNode CopyCellsSource(const std::string& surveyXml, const std::string& tableXml) {
  const TXMLNode survey = QuestionnaireRoot(LoadQuestionnaireXML(surveyXml));
  const TXMLNode table = LoadQuestionnaireXML(tableXml);
  EnsureQuestionnaireSelection(survey);
  const TXMLNode sections = survey.SelectSingleNode("eq:sections");
  if (!sections) throw EQuestionnaireError(Translate("TQuarnelServer", SErrorNoQuestionnaire));
  const TXMLNode section = sections.SelectSingleNode(
      "eq:section[eq:table/@questionid = " + XPathStringLiteral(table.GetAttribute("questionid")) + "]");
  // When no section holds the table, as with one not yet in the survey text, every section is
  // removed here and an empty one is made below to hold it.
  for (const TXMLNode& other : ChildElementsNamed(sections))
    if (!section || !other.IsSameNode(section)) sections.RemoveChild(other);
  TXMLNode holder = section;
  if (!holder) holder = survey.OwnerDocument().AppendNewElement(sections, "eq:section", QuestionnaireEqNamespaceURI);
  for (const TXMLNode& item : ChildElementsNamed(holder))
    if (IsQuestionItem(item)) holder.RemoveChild(item);
  // The table belongs to another document and must be imported before it can be appended. The
  // returned node sits inside the reduced survey, so the rest of that survey remains reachable
  // from it.
  return holder.AppendChild(survey.OwnerDocument().ImportNode(table, true));
}

std::string CopyTableCellSettings(const std::string& tableXml, const std::vector<std::pair<int, int>>& targets) {
  const TXMLNode table = LoadQuestionnaireXML(tableXml);
  // Without a selected cell there is nothing to copy from, and the table comes back with its cells
  // unchanged.
  const TXMLNode source = TableCell(table, TableSelectedRow(table), TableSelectedColumn(table));
  if (!source) return table.Xml();
  for (const auto& [row, col] : targets) {
    const TXMLNode target = TableCell(table, row, col);
    if (!target || target.IsSameNode(source)) continue;
    // Each target needs its own clone, as a node can stand in only one place.
    const TXMLNode copy = source.CloneNode(true);
    // The copy takes over the target's identity and position; everything else comes from the
    // source.
    for (const char* kept : {"questionid", "row", "col"}) copy.SetAttribute(kept, target.GetAttribute(kept));
    // The saved mark must be the target's too. If a source marked "false" passed it on, SyncTable
    // could drop a target cell that it would otherwise keep.
    copy.RemoveAttribute("saved");
    if (target.HasAttribute("saved")) copy.SetAttribute("saved", target.GetAttribute("saved"));
    target.ParentNode().ReplaceChild(copy, target);
  }
  return table.Xml();
}

std::string RenderTableEditorPage(const TXMLNode& table, const TXMLNode& questionnaire, bool focused) {
  // Written to the given table itself, before the copy is made, so the copy carries it too. The
  // changes below touch only the copy.
  table.SetAttribute("focused", focused ? "1" : "0");
  const TXMLNode copy = LoadQuestionnaireXML(table.Xml());
  const auto clean = [](const TXMLNode& element, const char* name) {
    if (element.HasAttribute(name)) element.SetAttribute(name, SanitizePastedHtml(element.GetAttribute(name)));
  };
  for (const TXMLNode& row : Rows(copy)) clean(row, "text");
  for (const TXMLNode& column : Columns(copy)) clean(column, "text");
  for (const TXMLNode& cell : Cells(copy)) {
    clean(cell, "name");
    for (const TXMLNode& name : ChildElementsNamed(cell, "eq:name")) {
      // The whole content of the name, child elements included, is replaced by a single text node
      // holding the filtered HTML.
      const std::string text = SanitizePastedHtml(name.Text());
      while (name.FirstChild()) name.RemoveChild(name.FirstChild());
      name.AppendChild(copy.OwnerDocument().CreateTextNode(text));
    }
    const std::string setId = cell.GetAttribute("optionsetid");
    // The stylesheet is given only the table, so the name of the option set is looked up in the
    // questionnaire and put on the cell.
    if (!setId.empty())
      if (const TXMLNode set = FindOptionSet(questionnaire, setId)) cell.SetAttribute("optionsetname", set.GetAttribute("name"));
  }
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + STableEditorSheet).CreateProcessor();
  return processor.Transform(copy);
}

std::string RenderCopyCellsPage(const std::string& surveyXml, const std::string& tableXml) {
  const TXMLNode table = CopyCellsSource(surveyXml, tableXml);
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + STableCopyCellsSheet).CreateProcessor();
  return processor.Transform(table);
}

// ---- The editor's side ----------------------------------------------------------------------------------

TXMLNode TQuestionnaireTableEditor::Table() const {
  // Asked anew by each command, because ReplaceTable exchanges the element behind the selected
  // node.
  const TSurveyNode* node = FModel.Selected();
  return node && node->Kind == snkTable ? node->Element : TXMLNode();
}

TXMLNode TQuestionnaireTableEditor::SelectedCell() const {
  const TXMLNode table = Table();
  return table ? TableCell(table, TableSelectedRow(table), TableSelectedColumn(table)) : TXMLNode();
}

// The returned function calls back into this editor, so it must not outlive it. An identifier is
// drawn only when the function is called, once per cell created.
std::function<int()> TQuestionnaireTableEditor::IdSource() {
  return [this] { return FModel.NextQuestionId(); };
}

void TQuestionnaireTableEditor::LoadShape() {
  const TXMLNode table = Table();
  if (!table) return;
  // Remembers which table Shape describes. Sync and the setters compare it with the current table,
  // so that the size of one table is not forced onto another.
  FShapeOf = table;
  Shape.Rows = std::max(1, TableRowCount(table));
  Shape.Columns = std::max(1, TableColumnCount(table));
  Shape.RowHeaders = table.GetAttribute("rowheaders") == "1";
  Shape.ColumnHeaders = table.GetAttribute("columnheaders") == "1";
}

// Built in stages: first what the selected node allows, then what needs a table, then what needs a
// selected cell, with an early return at each stage. The move commands use these flags as their
// own guard.
TTableActionStates TQuestionnaireTableEditor::States() const {
  TTableActionStates s;
  const TSurveyNode* node = FModel.Selected();
  const bool editable = !FModel.ReadOnly();
  s.NewTable = editable && node && (node->Kind == snkSection || node->IsItem());
  s.InsertTable = s.NewTableSub = editable && node && node->IsItem();
  const TXMLNode table = Table();
  if (!table || !editable) return s;
  s.Counts = true;
  if (!CellSelected()) return s;
  const int row = TableSelectedRow(table);
  const int col = TableSelectedColumn(table);
  const int rows = TableRowCount(table);
  const int cols = TableColumnCount(table);
  s.CopyCell = s.InsertRow = s.InsertColumn = true;
  s.DeleteRow = rows > 1;
  s.DeleteColumn = cols > 1;
  s.MoveRowUp = row > 1;
  s.MoveRowDown = row < rows;
  s.MoveColumnLeft = col > 1;
  s.MoveColumnRight = col < cols;
  return s;
}

bool TQuestionnaireTableEditor::CreateNewTableQuestion(bool subQuestion, bool insert) {
  if (!FModel.SaveSelectedNode()) return false;
  TSurveyNode* selected = FModel.Selected();
  TSurveyNode* section = selected ? selected->Section() : nullptr;
  if (!section) return false;
  // A sub-question or an insertion needs an existing question or table to refer to; a selected
  // section is not enough.
  if ((subQuestion || insert) && !selected->IsItem()) return false;
  const TXMLNode table = NewTableElement(FModel.Questionnaire().OwnerDocument());
  // PlaceNewItem expects the element to be in the section already, so it is appended here and put
  // in its final position there.
  section->Element.AppendChild(table);
  table.SetAttribute("questionid", IntToStr(FModel.NextQuestionId()));
  TableCell(table, 1, 1).SetAttribute("questionid", IntToStr(FModel.NextQuestionId()));
  TSurveyNode* node = FModel.Tree().PlaceNewItem(table, selected, subQuestion, insert);
  if (!node) return false;
  FModel.SelectCreated(node);
  LoadShape();
  return true;
}

// Stores the panel first and then brings header texts, widths and shape into the table. When the
// first step fails, nothing is synced and the calling command stops.
bool TQuestionnaireTableEditor::SaveCurrentTableCell() {
  if (!FModel.SaveSelectedNode()) return false;
  Sync();
  return true;
}

void TQuestionnaireTableEditor::ShowSelectedCell() {
  const TXMLNode cell = SelectedCell();
  if (!cell) return;
  FModel.Panel().ShowCell(cell, FModel.SignificantDigits());
  LoadShape();
  if (FModel.OnPanelChanged) FModel.OnPanelChanged();
}

// Takes the column first, while TableCell takes the row first. The old cell is saved before the
// selection attributes change, since the panel still holds that cell's values.
bool TQuestionnaireTableEditor::SelectTableCell(int col, int row) {
  const TXMLNode table = Table();
  if (!table || !SaveCurrentTableCell()) return false;
  // Checked after the save, because the sync in it can add or drop cells. When there is no such
  // cell, the old selection stays.
  if (!TableCell(table, row, col)) return false;
  table.SetAttribute("selectedrow", IntToStr(row));
  table.SetAttribute("selectedcol", IntToStr(col));
  ShowSelectedCell();
  return true;
}

// May be given other elements or an empty node, which are left alone.
void TQuestionnaireTableEditor::ForgetSelection(const TXMLNode& table) {
  if (!table || table.NodeName() != "eq:table") return;
  table.RemoveAttribute("selectedrow");
  table.RemoveAttribute("selectedcol");
}

// Shows the table as a whole, so the cell selection is dropped. Callers pass false for saveFirst
// when the panel may still show a cell that is no longer there.
bool TQuestionnaireTableEditor::ShowTableProperties(bool saveFirst) {
  const TXMLNode table = Table();
  if (!table) return false;
  if (saveFirst && !SaveCurrentTableCell()) return false;
  ForgetSelection(table);
  FModel.Panel().Show(table, snkTable, FModel.SignificantDigits());
  LoadShape();
  if (FModel.OnPanelChanged) FModel.OnPanelChanged();
  return true;
}

void TQuestionnaireTableEditor::Sync() {
  const TXMLNode table = Table();
  if (!table) return;
  if (!FShapeOf.IsSameNode(table)) LoadShape();
  // Without a page only the shape is applied; header texts stay as stored.
  const std::optional<TTablePage> page = ReadPage ? ReadPage() : std::nullopt;
  SyncTable(table, page ? &*page : nullptr, Shape, IdSource());
}

bool TQuestionnaireTableEditor::ResizeTable(int rows, int columns) {
  const TXMLNode table = Table();
  if (!table) return false;
  if (!FShapeOf.IsSameNode(table)) LoadShape();
  Shape.Rows = std::clamp(rows, 1, MaxTableCount);
  Shape.Columns = std::clamp(columns, 1, MaxTableCount);
  bool dropped = false;
  // The selection must go before the sync can remove its cell: with row 5 selected and a resize to
  // 3 rows, the table's own properties are shown instead. The result tells the caller that this
  // happened.
  if (CellSelected() && (TableSelectedColumn(table) > Shape.Columns || TableSelectedRow(table) > Shape.Rows)) {
    ForgetSelection(table);
    dropped = true;
  }
  Sync();
  FModel.SetModified();
  if (dropped) ShowTableProperties(false);
  return dropped;
}

void TQuestionnaireTableEditor::InsertRow() {
  const TXMLNode table = Table();
  if (!table || !CellSelected()) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  // The new row goes above the selected one, and the selection moves down with its old cell.
  InsertTableRow(table, TableSelectedRow(table), IdSource());
  // Brought up to date at once, as a sync with the old count would cut the last row off again.
  Shape.Rows = TableRowCount(table);
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::InsertColumn() {
  const TXMLNode table = Table();
  if (!table || !CellSelected()) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  // The new column goes before the selected one; the selection moves along with its old cell.
  InsertTableColumn(table, TableSelectedColumn(table), IdSource());
  Shape.Columns = TableColumnCount(table);
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::DeleteRow() {
  const TXMLNode table = Table();
  if (!table || !CellSelected() || TableRowCount(table) <= 1) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  // The selection then falls on the row that followed the deleted one, or on the new last row.
  DeleteTableRow(table, TableSelectedRow(table));
  Shape.Rows = TableRowCount(table);
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::DeleteColumn() {
  const TXMLNode table = Table();
  if (!table || !CellSelected() || TableColumnCount(table) <= 1) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  DeleteTableColumn(table, TableSelectedColumn(table));
  Shape.Columns = TableColumnCount(table);
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::MoveRowUp() {
  const TXMLNode table = Table();
  // The flag covers everything needed at once: a table, an editable model, a selected cell and a
  // row above it.
  if (!States().MoveRowUp) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  const int r = TableSelectedRow(table);
  SwapTableRows(table, r);
  // The selection follows the moved row, so repeating the command moves the same row further.
  table.SetAttribute("selectedrow", IntToStr(r - 1));
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::MoveRowDown() {
  const TXMLNode table = Table();
  if (!States().MoveRowDown) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  const int r = TableSelectedRow(table);
  // Moving row r down is the same as moving row r + 1 up: for row 2, row 3 is placed before it and
  // the selection becomes 3.
  SwapTableRows(table, r + 1);
  table.SetAttribute("selectedrow", IntToStr(r + 1));
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::MoveColumnLeft() {
  const TXMLNode table = Table();
  if (!States().MoveColumnLeft) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  const int c = TableSelectedColumn(table);
  // The widths need no normalising here, since a swap does not change their sum.
  SwapTableColumns(table, c);
  table.SetAttribute("selectedcol", IntToStr(c - 1));
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::MoveColumnRight() {
  const TXMLNode table = Table();
  if (!States().MoveColumnRight) return;
  // What the panel holds is stored first: the cell is shown again from the document.
  if (!SaveCurrentTableCell()) return;
  const int c = TableSelectedColumn(table);
  SwapTableColumns(table, c + 1);
  table.SetAttribute("selectedcol", IntToStr(c + 1));
  FModel.SetModified();
  ShowSelectedCell();
}

void TQuestionnaireTableEditor::SetRowHeaders(bool on) {
  if (!Table()) return;
  if (!FShapeOf.IsSameNode(Table())) LoadShape();
  // Changed before the sync, which still reads the page by the old switch and only then writes
  // this one. Switched on for two columns of 50, the header column starts at 33 and the widths end
  // as 25, 38 and 38.
  Shape.RowHeaders = on;
  Sync();
  FModel.SetModified(false);
}

void TQuestionnaireTableEditor::SetColumnHeaders(bool on) {
  if (!Table()) return;
  if (!FShapeOf.IsSameNode(Table())) LoadShape();
  Shape.ColumnHeaders = on;
  Sync();
  FModel.SetModified(false);
}

void TQuestionnaireTableEditor::ApplyWidths(const std::vector<int>& widths) {
  const TXMLNode table = Table();
  if (!table) return;
  ApplyTableWidths(table, widths);
  FModel.SetModified(false);
}

void TQuestionnaireTableEditor::ReplaceTable(const std::string& tableXml) {
  TSurveyNode* node = FModel.Selected();
  if (!node || node->Kind != snkTable) return;
  // The parsed table belongs to its own document and has to be imported before it can replace the
  // old element.
  const TXMLNode stored = node->Element.OwnerDocument().ImportNode(LoadQuestionnaireXML(tableXml), true);
  node->Element.ParentNode().ReplaceChild(stored, node->Element);
  // The tree node must follow the exchange; otherwise Table would go on returning the removed
  // element and later edits would miss the document.
  node->Element = stored;
  FModel.SetModified();
  // The selection stored in the new table decides what is shown. Either view normally reloads
  // Shape, which still describes the old element.
  if (CellSelected())
    ShowSelectedCell();
  else
    ShowTableProperties(false);
}
