/*
 * Gives the WordprocessingML objects their default attributes, their typed setters and the rules
 * by which they are written. The objects form a tree: Initialize puts in the defaults and the
 * children an element starts with, and later calls add to them. Writing goes down the tree through
 * WriteXml, with child order taken from a table keyed by qualified element name. Some things are
 * settled only then, such as row spans, grid columns, the last paragraph of a cell and the
 * first-page flag, so writing can change the tree. Revision ids are handed from container to
 * table, row and cell as each is created.
 */
#include "client/contractdocs/UnitDocxDocument.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <vector>
#include <cstdio>
#include <mutex>
#include <random>

#include "client/contractdocs/UnitConvertEntities.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The index is the alignment number used by SetAlignment and GetAlignment, so the order must not
// change. "both" is the WordprocessingML word for justified text.
constexpr std::array<const char*, 4> kAlignments = {"left", "center", "right", "both"};

}  // namespace

namespace {

// The WordprocessingML sequences (ECMA-376 Part 1, the complex types of the elements below),
// as the qualified names of the children in schema order. Elements of one choice group share a
// rank.
const std::map<std::string, TDocxChildOrder>& ChildOrders() {
  // Built once on first use and constant afterwards, so pointers to its entries stay valid and can
  // be read from several threads.
  static const std::map<std::string, TDocxChildOrder> orders = [] {
    // Each inner list is one rank, counted from 0. For "w:tblBorders" that gives "w:top" 0,
    // "w:left" and "w:start" both 1, and "w:bottom" 2.
    const auto sequence = [](std::initializer_list<std::initializer_list<std::string_view>> ranks) {
      TDocxChildOrder order;
      int rank = 0;
      for (const auto& group : ranks) {
        for (std::string_view name : group) order.emplace(name, rank);
        ++rank;
      }
      return order;
    };
    std::map<std::string, TDocxChildOrder> all;
    all["w:pPr"] = sequence({{"w:pStyle"}, {"w:keepNext"}, {"w:keepLines"}, {"w:pageBreakBefore"}, {"w:framePr"},
                             {"w:widowControl"}, {"w:numPr"}, {"w:suppressLineNumbers"}, {"w:pBdr"}, {"w:shd"},
                             {"w:tabs"}, {"w:suppressAutoHyphens"}, {"w:kinsoku"}, {"w:wordWrap"},
                             {"w:overflowPunct"}, {"w:topLinePunct"}, {"w:autoSpaceDE"}, {"w:autoSpaceDN"},
                             {"w:bidi"}, {"w:adjustRightInd"}, {"w:snapToGrid"}, {"w:spacing"}, {"w:ind"},
                             {"w:contextualSpacing"}, {"w:mirrorIndents"}, {"w:suppressOverlap"}, {"w:jc"},
                             {"w:textDirection"}, {"w:textAlignment"}, {"w:textboxTightWrap"}, {"w:outlineLvl"},
                             {"w:divId"}, {"w:cnfStyle"}, {"w:rPr"}, {"w:sectPr"}, {"w:pPrChange"}});
    all["w:rPr"] = sequence({{"w:rStyle"}, {"w:rFonts"}, {"w:b"}, {"w:bCs"}, {"w:i"}, {"w:iCs"}, {"w:caps"},
                             {"w:smallCaps"}, {"w:strike"}, {"w:dstrike"}, {"w:outline"}, {"w:shadow"},
                             {"w:emboss"}, {"w:imprint"}, {"w:noProof"}, {"w:snapToGrid"}, {"w:vanish"},
                             {"w:webHidden"}, {"w:color"}, {"w:spacing"}, {"w:w"}, {"w:kern"}, {"w:position"},
                             {"w:sz"}, {"w:szCs"}, {"w:highlight"}, {"w:u"}, {"w:effect"}, {"w:bdr"}, {"w:shd"},
                             {"w:fitText"}, {"w:vertAlign"}, {"w:rtl"}, {"w:cs"}, {"w:em"}, {"w:lang"},
                             {"w:eastAsianLayout"}, {"w:specVanish"}, {"w:oMath"}});
    all["w:tblPr"] = sequence({{"w:tblStyle"}, {"w:tblpPr"}, {"w:tblOverlap"}, {"w:bidiVisual"},
                               {"w:tblStyleRowBandSize"}, {"w:tblStyleColBandSize"}, {"w:tblW"}, {"w:jc"},
                               {"w:tblCellSpacing"}, {"w:tblInd"}, {"w:tblBorders"}, {"w:shd"}, {"w:tblLayout"},
                               {"w:tblCellMar"}, {"w:tblLook"}});
    all["w:tcPr"] = sequence({{"w:cnfStyle"}, {"w:tcW"}, {"w:gridSpan"}, {"w:hMerge"}, {"w:vMerge"},
                              {"w:tcBorders"}, {"w:shd"}, {"w:noWrap"}, {"w:tcMar"}, {"w:textDirection"},
                              {"w:tcFitText"}, {"w:vAlign"}, {"w:hideMark"}});
    all["w:tblBorders"] = sequence({{"w:top"}, {"w:left", "w:start"}, {"w:bottom"}, {"w:right", "w:end"},
                                    {"w:insideH"}, {"w:insideV"}});
    all["w:tblCellMar"] = sequence({{"w:top"}, {"w:left", "w:start"}, {"w:bottom"}, {"w:right", "w:end"}});
    // Only the children that must come first are listed for tables, rows, cells, paragraphs and
    // runs; their content, such as the rows of a table, has no rank here.
    all["w:tbl"] = sequence({{"w:tblPr"}, {"w:tblGrid"}});
    all["w:tr"] = sequence({{"w:tblPrEx"}, {"w:trPr"}});
    all["w:tc"] = sequence({{"w:tcPr"}});
    all["w:p"] = sequence({{"w:pPr"}});
    all["w:r"] = sequence({{"w:rPr"}});
    all["w:numPr"] = sequence({{"w:ilvl"}, {"w:numId"}});
    all["w:sectPr"] = sequence({{"w:headerReference", "w:footerReference"}, {"w:footnotePr"}, {"w:endnotePr"},
                                {"w:type"}, {"w:pgSz"}, {"w:pgMar"}, {"w:paperSrc"}, {"w:pgBorders"},
                                {"w:lnNumType"}, {"w:pgNumType"}, {"w:cols"}, {"w:formProt"}, {"w:vAlign"},
                                {"w:noEndnote"}, {"w:titlePg"}, {"w:textDirection"}, {"w:bidi"},
                                {"w:rtlGutter"}, {"w:docGrid"}, {"w:printerSettings"}, {"w:sectPrChange"}});
    all["w:lvl"] = sequence({{"w:start"}, {"w:numFmt"}, {"w:lvlRestart"}, {"w:pStyle"}, {"w:isLgl"}, {"w:suff"},
                             {"w:lvlText"}, {"w:lvlPicBulletId"}, {"w:legacy"}, {"w:lvlJc"}, {"w:pPr"},
                             {"w:rPr"}});
    all["w:abstractNum"] = sequence({{"w:nsid"}, {"w:multiLevelType"}, {"w:tmpl"}, {"w:name"}, {"w:styleLink"},
                                     {"w:numStyleLink"}, {"w:lvl"}});
    all["w:style"] = sequence({{"w:name"}, {"w:aliases"}, {"w:basedOn"}, {"w:next"}, {"w:link"},
                               {"w:autoRedefine"}, {"w:uiPriority"}, {"w:semiHidden"}, {"w:unhideWhenUsed"},
                               {"w:qFormat"}, {"w:locked"}, {"w:personal"}, {"w:personalCompose"},
                               {"w:personalReply"}, {"w:rsid"}, {"w:pPr"}, {"w:rPr"}, {"w:tblPr"}, {"w:trPr"},
                               {"w:tcPr"}, {"w:tblStylePr"}});
    all["w:styles"] = sequence({{"w:docDefaults"}, {"w:latentStyles"}});
    return all;
  }();
  return orders;
}

}  // namespace

// Answers null for an element without a listed sequence. The pointer leads into the static table,
// so the caller must not free it.
const TDocxChildOrder* TDocxDocumentBase::GetChildOrder() const {
  const auto found = ChildOrders().find(GetQualifiedName());
  return found != ChildOrders().end() ? &found->second : nullptr;
}

// ---- Paragraphs -------------------------------------------------------------------------------

void TDocxDocumentParagraphAlignment::SetAlignment(int index) {
  // An index outside 0 to 3 falls back to "left" instead of reading past the array.
  SetVal(kAlignments[index >= 0 && index < 4 ? static_cast<size_t>(index) : 0]);
}

int TDocxDocumentParagraphAlignment::GetAlignment() const {
  const std::string value = GetVal();
  for (size_t i = 0; i < kAlignments.size(); ++i)
    if (value == kAlignments[i]) return static_cast<int>(i);
  // A missing value, or one not in the list such as "start", is reported as left.
  return daLeft;
}

// The "after" value is in twentieths of a point, so 200 is 10 points. With the "auto" rule "line"
// counts 240ths of a line, so 276 means 1.15 lines.
void TDocxDocumentParagraphPropertiesSpacing::Initialize() {
  SetAttribute("after", "200");
  SetAttribute("line", "276");
  SetAttribute("lineRule", "auto");
}

void TDocxDocumentParagraphNumberProperties::Initialize() {
  AddChild<TDocxDocumentParagraphLevel>();
  AddChild<TDocxDocumentParagraphNumberID>();
}

// An indent with neither a left nor a hanging value is left out, even if other attributes are set
// on it.
bool TDocxDocumentParagraphIndentProperties::IsWritten() const {
  return !GetLeft().empty() || !GetHanging().empty();
}

// The group is worth writing as soon as one child is, so property objects that were created but
// never filled leave no empty element behind.
bool TDocxDocumentParagraphProperties::IsWritten() const {
  for (int i = 0; i < Children().Count(); ++i)
    if (Children().Items(i)->IsWritten()) return true;
  return false;
}

// This is a style id, not a display name, so it takes effect only if the styles part defines a
// style with exactly this id.
void TDocxDocumentListParagraph::Initialize() {
  GetParagraphProperties()->GetStyle()->SetVal("ListParagraph");
}

// Levels count from 0, and a missing or non-numeric value reads as level 0, the outermost one.
int TDocxDocumentListParagraph::GetLevel() {
  return StrToIntDef(GetParagraphProperties()->GetNumberProperties()->GetLevel()->GetVal(), 0);
}

void TDocxDocumentListParagraph::SetLevel(int level) {
  GetParagraphProperties()->GetNumberProperties()->GetLevel()->SetVal(std::to_string(level));
}

// In WordprocessingML the id 0 refers to no numbering definition, so the default reads as "not
// numbered".
int TDocxDocumentListParagraph::GetNumberID() {
  return StrToIntDef(GetParagraphProperties()->GetNumberProperties()->GetNumberID()->GetVal(), 0);
}

void TDocxDocumentListParagraph::SetNumberID(int numId) {
  GetParagraphProperties()->GetNumberProperties()->GetNumberID()->SetVal(std::to_string(numId));
}

// ---- Runs ---------------------------------------------------------------------------------------

void TDocxDocumentTextRunFonts::SetFont(const std::string& name) {
  SetAttribute("ascii", name);
  SetAttribute("hAnsi", name);
}

bool TDocxDocumentTextRunProperties::IsWritten() const {
  return FontStyles != 0 || HasChild<TDocxDocumentTextRunFonts>() ||
         HasChild<TDocxDocumentTextRunStyle>();
}

// Font styles live in the FontStyles bits and not as children, and become elements only while
// writing. Style elements already among the children are removed first, because the bits would
// otherwise produce a second "w:b" or similar. The loop runs backwards so that a deletion does not
// shift the indexes still to be visited.
void TDocxDocumentTextRunProperties::WriteXml(TFastXMLWriter& writer) {
  for (int i = Children().Count() - 1; i >= 0; --i)
    if (dynamic_cast<TDocxDocumentTextRunFontStyle*>(Children().Items(i))) Children().Delete(i);
  // The font-style elements take their places in the schema's sequence among the other
  // children. They are the same for every run: one element per kind is written wherever needed
  // instead of being made for each run.
  static const std::unique_ptr<TDocxObject> kinds[] = {
      New<TDocxDocumentTextRunFontStyleBold>(),          New<TDocxDocumentTextRunFontStyleItalic>(),
      New<TDocxDocumentTextRunFontStyleUnderline>(),     New<TDocxDocumentTextRunFontStyleStrikeThrough>(),
      New<TDocxDocumentTextRunFontStyleDoubleStrikeThrough>(), New<TDocxDocumentTextRunFontStyleAllCaps>(),
      New<TDocxDocumentTextRunFontStyleSmallCaps>()};
  // Runs parallel to the kinds array: styles[i] decides whether kinds[i] is written. A new style
  // has to be added to both at the same position.
  static constexpr TDocxFontStyle styles[] = {dfsBold,         dfsItalic,  dfsUnderline, dfsStrikeThrough,
                                              dfsDoubleStrikeThrough, dfsAllCaps, dfsSmallCaps};
  const auto has = [this](TDocxFontStyle style) { return (FontStyles & DocxFontStyleBit(style)) != 0; };
  bool any = false;
  for (const TDocxFontStyle style : styles) any = any || has(style);
  // Without a font style nothing has to be merged in, so the ordinary writing does the job.
  if (!any) {
    TDocxDocumentBase::WriteXml(writer);
    return;
  }
  const std::string& name = QualifiedName();
  writer.WriteNode(fxStartElement, name);
  Properties().WriteXml(writer);
  // One list per thread: a run's properties are few, so it stays small.
  thread_local std::vector<TDocxObject*> elements;
  // The list keeps its memory between calls but not its content. Its pointers are borrowed for
  // this one call, and writing other run properties from inside WriteOrdered would overwrite them.
  elements.clear();
  for (int i = 0; i < Children().Count(); ++i) elements.push_back(Children().Items(i));
  for (size_t i = 0; i < std::size(styles); ++i)
    if (has(styles[i])) elements.push_back(kinds[i].get());
  // The style elements were appended at the end, so the order has to be restored here: "w:b", for
  // example, must come before "w:color" and "w:sz".
  WriteOrdered(writer, elements);
  if (!Text().empty()) writer.WriteNode(fxText, Text());
  writer.WriteNode(fxEndElement, name);
}

// Word stores font sizes in half-points, so 11 points become "22". The second element holds the
// size for complex scripts and is kept equal.
void TDocxDocumentTextRunProperties::SetFontSize(int points) {
  GetFontSize()->SetVal(std::to_string(points * 2));
  GetFontComplexSize()->SetVal(std::to_string(points * 2));
}

// Replaces the whole set instead of adding to it, and keeps only the four lowest bits: 0x1F is
// stored as 0x0F.
void TDocxDocumentTextRunProperties::SetFontStyles(int flags) {
  FontStyles = static_cast<TDocxFontStyles>(flags & 0x0F);
}

// The element means "do not proofread", so the flag is inverted. The lookup creates the element if
// it is absent; enabling then removes it again, which leaves none in either case.
void TDocxDocumentTextRunProperties::SetProofing(bool enabled) {
  auto* noProof = FindChild<TDocxDocumentTextRunNoProofreading>(true);
  if (enabled) Children().Remove(noProof);
}

// Builds the whole element as one string and hands it over raw, so the text has to be escaped
// here. The xml:space attribute is needed because leading and trailing spaces, common where a
// sentence is split into several runs, would otherwise be dropped. Attributes set on this object
// are not part of the line.
void TDocxDocumentTextRunText::WriteXml(TFastXMLWriter& writer) {
  const std::string& name = QualifiedName();
  static constexpr std::string_view kSpace = " xml:space=\"preserve\">";
  // One buffer per thread for the line: a run's text is short, so it stays small.
  thread_local std::string line;
  line.clear();
  line += '<';
  line += name;
  line += kSpace;
  AppendEscapedTextForXML(line, Text());
  line += "</";
  line += name;
  line += '>';
  writer.WriteRaw(line);
  // clear() keeps the capacity, so one very long text would hold its memory for the life of the
  // thread. Swapping with an empty string gives it back.
  if (line.capacity() > 64 * 1024) std::string().swap(line);
}

// Writes an inline picture, which stands in the text line like a character. The picture data is
// only referred to, through the relationship id, so that id must exist in the relationships of the
// part this drawing is written to.
void TDocxDocumentDrawing::WriteXml(TFastXMLWriter& writer) {
  const std::string& name = QualifiedName();
  writer.WriteNode(fxStartElement, name);
  // Sizes are in EMU, 914400 to the inch. The same pair goes into the outer extent and the
  // picture's own transform, so the two cannot disagree.
  const std::string cx = std::to_string(WidthEmu);
  const std::string cy = std::to_string(HeightEmu);
  // Serves as the drawing's id and in its name, so 3 gives "Picture 3". The ids should differ
  // between the pictures of one document.
  const std::string id = std::to_string(PictureId);
  // Fixed markup around values this writer made (numbers, an rId, a generated part name): the
  // DrawingML namespaces are declared where they are used, as Word writes them.
  writer.WriteRaw(
      "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + id + "\" name=\"Picture " + id + "\"/>"
      "<wp:cNvGraphicFramePr><a:graphicFrameLocks xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" + Name + "\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"" + RelationshipId + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
      "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" + cx + "\" cy=\"" + cy + "\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>");
  writer.WriteNode(fxEndElement, name);
}

// ---- Tables -------------------------------------------------------------------------------------

void TDocxContentRoot::AppendParagraph(std::unique_ptr<TDocxDocumentParagraph> paragraph) {
  // Has to come before the move, after which the local pointer is empty.
  paragraph->SetRsid(BlockRsid());
  Children().Add(std::move(paragraph));
}

TDocxDocumentTable* TDocxContentRoot::AddTable() {
  auto* table = AddChild<TDocxDocumentTable>();
  // Start of the chain that passes the revision id down: AddRow copies it from the table to the
  // row and AddCell from the row to the cell. Each copy is taken at creation, so a later change
  // reaches only rows or cells added after it.
  table->RowRsid = BlockRsid();
  return table;
}

// Type "auto" leaves the width to Word's layout, and the 0 is then only a placeholder.
void TDocxDocumentTablePropertiesWidth::Initialize() {
  SetAttribute("type", "auto");
  SetAttribute("w", "0");
}

// The "sz" of a border is in eighths of a point, so 4 is a line of half a point. The colour "auto"
// lets Word choose it.
void TDocxDocumentTableBorder::Initialize() {
  SetVal("single");
  SetAttribute("sz", "4");
  SetAttribute("space", "0");
  SetAttribute("color", "auto");
}

// The four outer edges and the two inner lines are all created at once, because SetBorderSize and
// SetBorderStyle change only borders that already exist.
void TDocxDocumentTableBorders::Initialize() {
  AddChild<TDocxDocumentTableBorderTop>();
  AddChild<TDocxDocumentTableBorderLeft>();
  AddChild<TDocxDocumentTableBorderBottom>();
  AddChild<TDocxDocumentTableBorderRight>();
  AddChild<TDocxDocumentTableBorderInsideHorizontal>();
  AddChild<TDocxDocumentTableBorderInsideVertical>();
}

// The size is in eighths of a point, so 8 gives a line of one point on all borders, the inner ones
// included.
void TDocxDocumentTableBorders::SetBorderSize(int size) {
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* border = dynamic_cast<TDocxDocumentTableBorder*>(Children().Items(i)))
      border->SetAttribute("sz", std::to_string(size));
}

void TDocxDocumentTableBorders::SetBorderStyle(const std::string& value) {
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* border = dynamic_cast<TDocxDocumentTableBorder*>(Children().Items(i)))
      border->SetVal(value);
}

// "dxa" means twentieths of a point, the unit SetMargins relies on when it replaces only the "w"
// value.
void TDocxDocumentTableCellMargin::Initialize() {
  SetAttribute("w", "0");
  SetAttribute("type", "dxa");
}

void TDocxDocumentTableCellMargins::Initialize() {
  AddChild<TDocxDocumentTableCellMarginTop>();
  AddChild<TDocxDocumentTableCellMarginLeft>();
  AddChild<TDocxDocumentTableCellMarginBottom>();
  AddChild<TDocxDocumentTableCellMarginRight>();
}

// Gives all sides the same margin; 100 twips are 5 points.
void TDocxDocumentTableCellMargins::SetMargins(int twips) {
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* margin = dynamic_cast<TDocxDocumentTableCellMargin*>(Children().Items(i)))
      margin->SetAttribute("w", std::to_string(twips));
}

// A missing or unreadable value counts as one column, which is also what WordprocessingML assumes
// when the element is absent.
int TDocxDocumentTableCellGridSpan::GetSpan() const { return StrToIntDef(GetVal(), 1); }

// The first cell of a vertical merge carries "restart" and the cells below it "continue". The
// empty value stands for no merge.
void TDocxDocumentTableCellVerticalMerge::SetMerge(TDocxVerticalMerge merge) {
  FMerge = merge;
  SetVal(merge == dvmRestart ? "restart" : merge == dvmContinue ? "continue" : "");
}

bool TDocxDocumentTableCellProperties::IsWritten() const {
  for (int i = 0; i < Children().Count(); ++i)
    if (Children().Items(i)->IsWritten()) return true;
  return false;
}

// Marks only the top cell of the span; the cells below it are made by
// TDocxDocumentTable::ExpandRowSpans. A span of 1 or less, 0 included, means no merge.
void TDocxDocumentTableCellProperties::SetRowSpan(int rowSpan) {
  FRowSpan = rowSpan;
  GetVerticalMerge()->SetMerge(rowSpan > 1 ? dvmRestart : dvmNone);
}

void TDocxDocumentTableCell::WriteXml(TFastXMLWriter& writer) {
  // WordprocessingML does not allow a cell without block content, so a cell that has no paragraph
  // gets an empty one. This also guarantees that the child read below at count - 1 exists.
  if (!HasChild<TDocxDocumentParagraph>()) AddParagraph();
  const int count = Children().Count();
  // Paragraph spacing starts with 10 points after, which would show as blank space at the bottom
  // of the cell. If the last child is something other than a paragraph, nothing is changed.
  if (auto* last = dynamic_cast<TDocxDocumentParagraph*>(Children().Items(count - 1)))
    last->GetParagraphProperties()->GetSpacing()->SetAfter("0");
  TDocxContentRoot::WriteXml(writer);
}

TDocxDocumentTableCell* TDocxDocumentTableRow::AddCell() {
  auto* cell = AddChild<TDocxDocumentTableCell>();
  cell->RowRsid = GetRsid();
  return cell;
}

// Properties and grid are created at once because they have to stand before the rows.
void TDocxDocumentTable::Initialize() {
  AddChild<TDocxDocumentTableProperties>();
  AddChild<TDocxDocumentTableGrid>();
}

TDocxDocumentTableRow* TDocxDocumentTable::AddRow() {
  auto* row = AddChild<TDocxDocumentTableRow>();
  row->SetRsid(RowRsid);
  return row;
}

namespace {

// The index in the row's children of its position-th cell (from 1); -1 when it has fewer.
int CellIndex(const TDocxDocumentTableRow& row, int position) {
  int seen = 0;
  for (int i = 0; i < row.Children().Count(); ++i)
    if (dynamic_cast<const TDocxDocumentTableCell*>(row.Children().Items(i)) && ++seen == position)
      return i;
  return -1;
}

}  // namespace

// HTML leaves out the cells covered by a row span, while Word wants a "continue" cell in each
// covered row. The method goes through the cell positions from left to right and down the rows
// within each. With rows [A over 2 rows, B] and [C], position 1 finds A and turns the second row
// into [continue, C]; position 2 then meets B and C in matching places.
void TDocxDocumentTable::ExpandRowSpans() {
  std::vector<TDocxDocumentTableRow*> rows;
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* row = dynamic_cast<TDocxDocumentTableRow*>(Children().Items(i))) rows.push_back(row);
  for (int position = 1;; ++position) {
    bool found = false;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int index = CellIndex(*rows[r], position);
      if (index < 0) continue;
      found = true;
      auto* cell = static_cast<TDocxDocumentTableCell*>(rows[r]->Children().Items(index));
      TDocxDocumentTableCellProperties* properties = cell->GetCellProperties();
      const int rowSpan = properties->GetRowSpan();
      if (rowSpan <= 1) continue;
      const int span = properties->GetGridSpan()->GetSpan();
      // Stops at the last row, so a span of 5 that starts two rows before the end adds only one
      // cell.
      for (size_t next = r + 1; next < rows.size() && next < r + static_cast<size_t>(rowSpan);
           ++next) {
        TDocxDocumentTableRow* row = rows[next];
        auto* continuation = row->AddChild<TDocxDocumentTableCell>();
        // Grid span before vertical merge: the order the cell properties require.
        continuation->GetCellProperties()->GetGridSpan()->SetSpan(span);
        continuation->GetCellProperties()->GetVerticalMerge()->SetMerge(dvmContinue);
        // The new cell was appended last and is already counted here. In a row that held just C it
        // is found at C's index and moved in front of C. If the row has too few cells for this
        // position, target is the new cell itself or -1, and it stays at the end.
        const int target = CellIndex(*row, position);
        const int current = row->Children().Count() - 1;
        if (target >= 0 && target < current) row->Children().Move(current, target);
      }
    }
    // No row reaches this position, so none reaches a later one either.
    if (!found) break;
  }
}

void TDocxDocumentTableGrid::SetColumns(int count, int widthTwips) {
  // Clearing first lets the grid be recomputed at each write without piling up columns. With a
  // count of 0 the loop does not run, so the division by count is never reached.
  Children().Clear();
  for (int i = 0; i < count; ++i)
    AddChild<TDocxDocumentTableGridColumn>()->SetAttribute("w", std::to_string(widthTwips / count));
}

// The widest row decides. A row with a cell of span 2 and a plain cell covers 3 columns, so the
// result is at least 3, even if other rows have fewer cells. Without rows it is 0.
int TDocxDocumentTable::GridColumnCount() const {
  int columns = 0;
  for (int r = 0; r < Children().Count(); ++r) {
    const auto* row = dynamic_cast<const TDocxDocumentTableRow*>(Children().Items(r));
    if (row == nullptr) continue;
    int covered = 0;
    for (int c = 0; c < row->Children().Count(); ++c) {
      const auto* cell = dynamic_cast<const TDocxDocumentTableCell*>(row->Children().Items(c));
      if (cell == nullptr) continue;
      const auto* properties = cell->FindChild<TDocxDocumentTableCellProperties>();
      const auto* span = properties != nullptr ? properties->FindChild<TDocxDocumentTableCellGridSpan>() : nullptr;
      // A span below 1 is counted as one column, so each cell covers at least one.
      covered += span != nullptr ? std::max(1, span->GetSpan()) : 1;
    }
    columns = std::max(columns, covered);
  }
  return columns;
}

void TDocxDocumentTable::WriteXml(TFastXMLWriter& writer) {
  // Once only: a second write must not add the continuation cells again.
  if (MergeRowSpans && !FRowSpansExpanded) {
    ExpandRowSpans();
    FRowSpansExpanded = true;
  }
  if (auto* grid = FindChild<TDocxDocumentTableGrid>(true)) grid->SetColumns(GridColumnCount(), DocxTextWidthTwips);
  TDocxDocumentBase::WriteXml(writer);
}

// ---- Sections and fields --------------------------------------------------------------------------

std::string NewDocxRsid() {
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> distribution(0, 2147483646u);
  uint32_t value;
  {
    // The generator changes with every number drawn and is shared by all threads. The formatting
    // below uses only local data and needs no lock.
    std::lock_guard lock(mutex);
    value = distribution(generator);
  }
  // Eight digits and the closing null fill the nine characters exactly.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The id has to name a relationship of the document part that leads to the header part. The type
// says which pages use it: "default", "first" or "even".
TDocxDocumentHeaderReference* TDocxDocumentSectionProperties::AddHeaderReference(
    std::string type, std::string relationshipId) {
  auto* reference = AddChild<TDocxDocumentHeaderReference>();
  reference->SetReferenceType(std::move(type));
  reference->SetRelationshipId(std::move(relationshipId));
  return reference;
}

TDocxDocumentFooterReference* TDocxDocumentSectionProperties::AddFooterReference(
    std::string type, std::string relationshipId) {
  auto* reference = AddChild<TDocxDocumentFooterReference>();
  reference->SetReferenceType(std::move(type));
  reference->SetRelationshipId(std::move(relationshipId));
  return reference;
}

// Word uses a "first" header or footer only if the section also has the title page element, so it
// is added here as soon as one such reference is found.
void TDocxDocumentSectionProperties::WriteXml(TFastXMLWriter& writer) {
  for (int i = 0; i < Children().Count(); ++i) {
    auto* reference = dynamic_cast<TDocxDocumentHeaderFooterReference*>(Children().Items(i));
    if (reference && reference->GetReferenceType() == "first") {
      // Finds the element or creates it, so writing twice does not add a second one. The loop ends
      // right after it, since one is enough and the child list may just have grown.
      FindChild<TDocxDocumentSectionPropertiesTitlePage>(true);
      break;
    }
  }
  TDocxDocumentBase::WriteXml(writer);
}

// The instruction tells Word what to compute, and the run holds the text shown until Word updates
// the field. Both come from the concrete field class. Proofreading is turned off because the
// result is not typed text.
void TDocxDocumentField::Initialize() {
  TDocxDocumentTextRun* run = GetRun();
  run->GetRunProperties()->SetProofing(false);
  SetAttribute("instr", GetInstruction());
  run->SetText(GetPlaceholderText());
}

std::string TDocxDocumentFieldDate::GetPlaceholderText() const {
  // Taken when the field is initialized, not when it is written, so it shows the day the object
  // was made until Word updates it.
  return FormatDateTime("mmmm d, yyyy", Now());
}

// ---- Content roots --------------------------------------------------------------------------------

void TDocxDocumentBody::Initialize() {
  // Created up front, so the pointer is set before the body is written. The child list owns the
  // object; this member is only a shortcut to it.
  FSectionProperties = AddChild<TDocxDocumentSectionProperties>();
}

// The section properties are the first child, but the schema wants them last in the body. The loop
// therefore passes over them and they are written after all other content, which keeps its order
// of insertion.
void TDocxDocumentBody::WriteXml(TFastXMLWriter& writer) {
  const std::string& name = QualifiedName();
  writer.WriteNode(fxStartElement, name);
  Properties().WriteXml(writer);
  for (int i = 0; i < Children().Count(); ++i) {
    TDocxObject* child = Children().Items(i);
    if (child != FSectionProperties && child->IsWritten()) child->WriteXml(writer);
  }
  if (FSectionProperties->IsWritten()) FSectionProperties->WriteXml(writer);
  writer.WriteNode(fxEndElement, name);
}

void TDocxDocument::Initialize() {
  AddChild<TDocxDocumentBody>();
  // Declares the "r" prefix on the root element, since header and footer references and pictures
  // inside use it for their relationship ids. Without the declaration the XML would not be
  // well-formed with regard to namespaces.
  SetAttribute("xmlns:r", SOfficeDocumentRelationshipsNamespace);
}
