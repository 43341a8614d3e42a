#include "client/contractdocs/UnitDocxDocument.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <random>

#include "client/contractdocs/UnitConvertEntities.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr std::array<const char*, 4> kAlignments = {"left", "center", "right", "both"};

}  // namespace

// ---- Paragraphs -------------------------------------------------------------------------------

void TDocxDocumentParagraphAlignment::SetAlignment(int index) {
  SetVal(kAlignments[index >= 0 && index < 4 ? static_cast<size_t>(index) : 0]);
}

int TDocxDocumentParagraphAlignment::GetAlignment() const {
  const std::string value = GetVal();
  for (size_t i = 0; i < kAlignments.size(); ++i)
    if (value == kAlignments[i]) return static_cast<int>(i);
  return daLeft;
}

void TDocxDocumentParagraphPropertiesSpacing::Initialize() {
  SetAttribute("after", "200");
  SetAttribute("line", "276");
  SetAttribute("lineRule", "auto");
}

void TDocxDocumentParagraphNumberProperties::Initialize() {
  AddChild<TDocxDocumentParagraphLevel>();
  AddChild<TDocxDocumentParagraphNumberID>();
}

bool TDocxDocumentParagraphIndentProperties::IsWritten() const {
  return !GetLeft().empty() || !GetHanging().empty();
}

bool TDocxDocumentParagraphProperties::IsWritten() const {
  for (int i = 0; i < Children().Count(); ++i)
    if (Children().Items(i)->IsWritten()) return true;
  return false;
}

void TDocxDocumentListParagraph::Initialize() {
  GetParagraphProperties()->GetStyle()->SetVal("ListParagraph");
}

int TDocxDocumentListParagraph::GetLevel() {
  return StrToIntDef(GetParagraphProperties()->GetNumberProperties()->GetLevel()->GetVal(), 0);
}

void TDocxDocumentListParagraph::SetLevel(int level) {
  GetParagraphProperties()->GetNumberProperties()->GetLevel()->SetVal(std::to_string(level));
}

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

void TDocxDocumentTextRunProperties::WriteXml(TFastXMLWriter& writer) {
  for (int i = Children().Count() - 1; i >= 0; --i)
    if (dynamic_cast<TDocxDocumentTextRunFontStyle*>(Children().Items(i))) Children().Delete(i);
  // The font-style elements come after the other children. They are the same for every run:
  // one element per kind is written wherever needed instead of being made for each run.
  static const std::unique_ptr<TDocxObject> kinds[] = {
      New<TDocxDocumentTextRunFontStyleBold>(),          New<TDocxDocumentTextRunFontStyleItalic>(),
      New<TDocxDocumentTextRunFontStyleUnderline>(),     New<TDocxDocumentTextRunFontStyleStrikeThrough>(),
      New<TDocxDocumentTextRunFontStyleDoubleStrikeThrough>(), New<TDocxDocumentTextRunFontStyleAllCaps>(),
      New<TDocxDocumentTextRunFontStyleSmallCaps>()};
  static constexpr TDocxFontStyle styles[] = {dfsBold,         dfsItalic,  dfsUnderline, dfsStrikeThrough,
                                              dfsDoubleStrikeThrough, dfsAllCaps, dfsSmallCaps};
  const auto has = [this](TDocxFontStyle style) { return (FontStyles & DocxFontStyleBit(style)) != 0; };
  bool any = false;
  for (const TDocxFontStyle style : styles) any = any || has(style);
  if (!any) {
    TDocxDocumentBase::WriteXml(writer);
    return;
  }
  const std::string& name = QualifiedName();
  writer.WriteNode(fxStartElement, name);
  Properties().WriteXml(writer);
  Children().WriteXml(writer);
  for (size_t i = 0; i < std::size(styles); ++i)
    if (has(styles[i])) kinds[i]->WriteXml(writer);
  if (!Text().empty()) writer.WriteNode(fxText, Text());
  writer.WriteNode(fxEndElement, name);
}

void TDocxDocumentTextRunProperties::SetFontSize(int points) {
  GetFontSize()->SetVal(std::to_string(points * 2));
  GetFontComplexSize()->SetVal(std::to_string(points * 2));
}

void TDocxDocumentTextRunProperties::SetFontStyles(int flags) {
  FontStyles = static_cast<TDocxFontStyles>(flags & 0x0F);
}

void TDocxDocumentTextRunProperties::SetProofing(bool enabled) {
  auto* noProof = FindChild<TDocxDocumentTextRunNoProofreading>(true);
  if (enabled) Children().Remove(noProof);
}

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
  if (line.capacity() > 64 * 1024) std::string().swap(line);
}

// ---- Tables -------------------------------------------------------------------------------------

void TDocxContentRoot::AppendParagraph(std::unique_ptr<TDocxDocumentParagraph> paragraph) {
  paragraph->SetRsid(BlockRsid());
  Children().Add(std::move(paragraph));
}

TDocxDocumentTable* TDocxContentRoot::AddTable() {
  auto* table = AddChild<TDocxDocumentTable>();
  table->RowRsid = BlockRsid();
  return table;
}

void TDocxDocumentTablePropertiesWidth::Initialize() {
  SetAttribute("type", "auto");
  SetAttribute("w", "0");
}

void TDocxDocumentTableBorder::Initialize() {
  SetVal("single");
  SetAttribute("sz", "4");
  SetAttribute("space", "0");
  SetAttribute("color", "auto");
}

void TDocxDocumentTableBorders::Initialize() {
  AddChild<TDocxDocumentTableBorderTop>();
  AddChild<TDocxDocumentTableBorderLeft>();
  AddChild<TDocxDocumentTableBorderBottom>();
  AddChild<TDocxDocumentTableBorderRight>();
  AddChild<TDocxDocumentTableBorderInsideHorizontal>();
  AddChild<TDocxDocumentTableBorderInsideVertical>();
}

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

void TDocxDocumentTableCellMargins::SetMargins(int twips) {
  for (int i = 0; i < Children().Count(); ++i)
    if (auto* margin = dynamic_cast<TDocxDocumentTableCellMargin*>(Children().Items(i)))
      margin->SetAttribute("w", std::to_string(twips));
}

int TDocxDocumentTableCellGridSpan::GetSpan() const { return StrToIntDef(GetVal(), 1); }

void TDocxDocumentTableCellVerticalMerge::SetMerge(TDocxVerticalMerge merge) {
  FMerge = merge;
  SetVal(merge == dvmRestart ? "restart" : merge == dvmContinue ? "continue" : "");
}

bool TDocxDocumentTableCellProperties::IsWritten() const {
  for (int i = 0; i < Children().Count(); ++i)
    if (Children().Items(i)->IsWritten()) return true;
  return false;
}

void TDocxDocumentTableCellProperties::SetRowSpan(int rowSpan) {
  FRowSpan = rowSpan;
  GetVerticalMerge()->SetMerge(rowSpan > 1 ? dvmRestart : dvmNone);
}

void TDocxDocumentTableCell::WriteXml(TFastXMLWriter& writer) {
  if (!HasChild<TDocxDocumentParagraph>()) AddParagraph();
  const int count = Children().Count();
  if (auto* last = dynamic_cast<TDocxDocumentParagraph*>(Children().Items(count - 1)))
    last->GetParagraphProperties()->GetSpacing()->SetAfter("0");
  TDocxContentRoot::WriteXml(writer);
}

TDocxDocumentTableCell* TDocxDocumentTableRow::AddCell() {
  auto* cell = AddChild<TDocxDocumentTableCell>();
  cell->RowRsid = GetRsid();
  return cell;
}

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
      for (size_t next = r + 1; next < rows.size() && next < r + static_cast<size_t>(rowSpan);
           ++next) {
        TDocxDocumentTableRow* row = rows[next];
        auto* continuation = row->AddChild<TDocxDocumentTableCell>();
        // Grid span before vertical merge: the order the cell properties require.
        continuation->GetCellProperties()->GetGridSpan()->SetSpan(span);
        continuation->GetCellProperties()->GetVerticalMerge()->SetMerge(dvmContinue);
        const int target = CellIndex(*row, position);
        const int current = row->Children().Count() - 1;
        if (target >= 0 && target < current) row->Children().Move(current, target);
      }
    }
    if (!found) break;
  }
}

void TDocxDocumentTable::WriteXml(TFastXMLWriter& writer) {
  // Once only: a second write must not add the continuation cells again.
  if (MergeRowSpans && !FRowSpansExpanded) {
    ExpandRowSpans();
    FRowSpansExpanded = true;
  }
  TDocxDocumentBase::WriteXml(writer);
}

// ---- Sections and fields --------------------------------------------------------------------------

std::string NewDocxRsid() {
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<uint32_t> distribution(0, 2147483646u);
  uint32_t value;
  {
    std::lock_guard lock(mutex);
    value = distribution(generator);
  }
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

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

void TDocxDocumentSectionProperties::WriteXml(TFastXMLWriter& writer) {
  for (int i = 0; i < Children().Count(); ++i) {
    auto* reference = dynamic_cast<TDocxDocumentHeaderFooterReference*>(Children().Items(i));
    if (reference && reference->GetReferenceType() == "first") {
      FindChild<TDocxDocumentSectionPropertiesTitlePage>(true);
      break;
    }
  }
  TDocxDocumentBase::WriteXml(writer);
}

void TDocxDocumentField::Initialize() {
  TDocxDocumentTextRun* run = GetRun();
  run->GetRunProperties()->SetProofing(false);
  SetAttribute("instr", GetInstruction());
  run->SetText(GetPlaceholderText());
}

std::string TDocxDocumentFieldDate::GetPlaceholderText() const {
  return FormatDateTime("mmmm d, yyyy", Now());
}

// ---- Content roots --------------------------------------------------------------------------------

void TDocxDocumentBody::Initialize() {
  FSectionProperties = AddChild<TDocxDocumentSectionProperties>();
}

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
  SetAttribute("xmlns:r", SOfficeDocumentRelationshipsNamespace);
}
