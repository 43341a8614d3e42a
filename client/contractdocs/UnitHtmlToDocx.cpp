/*
 * Walks clause HTML once, front to back, and writes it into a Word package on the way. The reader
 * wraps the text in one root element, the registry picks a class for each node, and the node reads
 * its formatting, makes its Word object and converts its children. The nodes share the reader's
 * position, content root and current paragraph, so what one leaves there decides where the next
 * text lands. Node classes are registered before a conversion; headers and footers follow the
 * body, because ConvertHtml starts a new package.
 */
#include "client/contractdocs/UnitHtmlToDocx.h"

#include "client/contractdocs/UnitHtmlClassList.h"
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/rtl/SysUtils.h"

// ---- Inline CSS ---------------------------------------------------------------------------------

namespace {

bool IsKeptStyleChar(char c) {
  return c == ' ' || c == '-' || c == ':' || c == ';' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

// The search resumes at the replacement itself, so blanks after a separator go one by one: ";   a"
// becomes ";a" in three rounds. The replacement must not contain the searched text, or the loop
// would not end.
void ReplaceAllRepeatedly(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.replace(at, what.size(), with);
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// GetPropertyValue without copies: the declaration after the first ";name:", up to the next ";".
std::string_view ValueIn(std::string_view normalised, std::string_view name) {
  // The text has to begin with ";" as Normalise leaves it. After the last ";" the declaration is
  // empty and end is npos, which ends the loop.
  for (size_t at = normalised.find(';'); at != std::string_view::npos;) {
    const size_t start = at + 1;
    const size_t end = normalised.find(';', start);
    const std::string_view declaration =
        normalised.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The colon right after the name keeps longer properties out: "margin" does not match
    // "margin-left:5px".
    if (declaration.size() > name.size() && declaration.starts_with(name) && declaration[name.size()] == ':')
      return TrimBlanks(declaration.substr(name.size() + 1));
    at = end;
  }
  return {};
}

// "12px" loses its unit and gives 12 * 10 = 120; a missing or non-numeric value gives 0.
int ReadPadding(std::string_view normalised, std::string_view name) {
  std::string_view value = ValueIn(normalised, name);
  if (value.size() >= 2 && SameText(value.substr(value.size() - 2), "px")) value.remove_suffix(2);
  return StrToIntDef(value, 0) * 10;
}

}  // namespace

std::string THtmlNodeStyleReader::Normalise(const std::string& styleText) {
  // The added semicolons give the first and last declaration the same frame as the others:
  // "Text-Align : Center" ends as ";text-align:center;".
  std::string text = ";" + LowerCase(styleText) + ";";
  for (char& c : text)
    if (!IsKeptStyleChar(c)) c = ' ';
  ReplaceAllRepeatedly(text, " ;", ";");
  ReplaceAllRepeatedly(text, "; ", ";");
  ReplaceAllRepeatedly(text, " :", ":");
  ReplaceAllRepeatedly(text, ": ", ":");
  return text;
}

std::string THtmlNodeStyleReader::GetPropertyValue(const std::string& normalised, const std::string& name) {
  const std::string marker = ";" + LowerCase(name) + ":";
  const size_t at = normalised.find(marker);
  if (at == std::string::npos) return {};
  return std::string(ValueIn(std::string_view(normalised).substr(at), LowerCase(name)));
}

void THtmlNodeStyleReader::Parse(const std::string& styleText) {
  *this = THtmlNodeStyleReader();
  if (styleText.empty()) return;
  const std::string css = Normalise(styleText);
  // The names are in lower case already, as GetPropertyValue would make them.
  const auto value = [&css](std::string_view name) { return ValueIn(css, name); };

  // On and off are kept apart because an absent property has to leave the inherited style alone,
  // while "normal" has to take it away.
  const std::string_view fontStyle = value("font-style");
  if (fontStyle == "italic") FontStylesOn |= DocxFontStyleBit(dfsItalic);
  else if (fontStyle == "normal") FontStylesOff |= DocxFontStyleBit(dfsItalic);
  const std::string_view fontWeight = value("font-weight");
  if (fontWeight == "bold" || fontWeight == "bolder") FontStylesOn |= DocxFontStyleBit(dfsBold);
  else if (fontWeight == "normal") FontStylesOff |= DocxFontStyleBit(dfsBold);
  const std::string_view decoration = value("text-decoration");
  if (decoration == "underline") FontStylesOn |= DocxFontStyleBit(dfsUnderline);
  else if (decoration == "line-through") FontStylesOn |= DocxFontStyleBit(dfsStrikeThrough);
  else if (decoration == "none")
    FontStylesOff |= DocxFontStyleBit(dfsUnderline) | DocxFontStyleBit(dfsStrikeThrough);

  // The index is stored as the alignment, so the order here must match the da constants.
  static const char* const alignments[] = {"left", "center", "right", "justify"};
  const std::string_view textAlign = value("text-align");
  for (int i = 0; i < 4; ++i)
    if (textAlign == alignments[i]) {
      Alignment = i;
      HasAlignment = true;
    }
  if (!HasAlignment && value("margin-left") == "auto" && value("margin-right") == "auto") {
    Alignment = daCenter;
    HasAlignment = true;
  } else if (!HasAlignment && value("float") == "right") {
    Alignment = daRight;
    HasAlignment = true;
  }

  PaddingLeft = ReadPadding(css, "padding-left");
  PaddingRight = ReadPadding(css, "padding-right");
  PaddingTop = ReadPadding(css, "padding-top");
  PaddingBottom = ReadPadding(css, "padding-bottom");
}

// ---- Nodes --------------------------------------------------------------------------------------

void THtmlNodeToDocxObjectList::Add(std::unique_ptr<THtmlNodeToDocxObject> node) {
  // The one before the previous child is done with, unless later siblings look for it.
  if (FItems.size() >= 2 && !FItems[FItems.size() - 2]->NeededBySiblings()) FItems.erase(FItems.end() - 2);
  if (FItems.capacity() == 0) FItems.reserve(4);
  FItems.push_back(std::move(node));
}

void THtmlNodeToDocxObjectList::Delete(int index) { FItems.erase(FItems.begin() + index); }

THtmlNodeToDocxObject::THtmlNodeToDocxObject(THtmlToDocxReader& reader, THtmlNodeToDocxObject* parent)
    : Reader(reader), Parent(parent), Depth(parent ? parent->Depth + 1 : 0) {}

THtmlNodeToDocxObject::~THtmlNodeToDocxObject() = default;

TDocxContentRoot& THtmlNodeToDocxObject::ContentRoot() const { return *Reader.ContentRoot; }

TFastXMLReaderUTF8& THtmlNodeToDocxObject::Xml() const { return Reader.XmlReader; }

void THtmlNodeToDocxObject::ReadStyle() {
  // Most nodes have no style: Parse returns at once and nothing is allocated.
  FStyle.Parse(Xml().GetAttribute("style"));
  // From here on StyleReader is set. The paragraph and table nodes use it in CreateDocxObject
  // without a null check, so ReadStyle has to run before that.
  StyleReader = &FStyle;
}

void THtmlNodeToDocxObject::ReadFontStyles() {
  FontStyles = Parent ? Parent->FontStyles : 0;
  FontStyles |= StyleReader->FontStylesOn;
  // Off is applied last: a span with font-weight normal inside bold text drops the bold bit for
  // itself and for the nodes below, which start from its FontStyles.
  FontStyles &= static_cast<TDocxFontStyles>(~StyleReader->FontStylesOff);
}

void THtmlNodeToDocxObject::ReadTextStyle() {
  // Text has no class of its own and, like an element whose classes name no known style, takes the
  // parent's style. Without any styles the class attribute is not even read.
  if (Reader.TextStyles.Count() == 0 || Xml().NodeType() == fxText) {
    TextStyleName = Parent ? Parent->TextStyleName : std::string();
    return;
  }
  const std::string classes = Xml().GetAttribute("class");
  for (std::string_view name : HtmlClassNames(classes)) {
    const std::string token(name);
    if (Reader.TextStyles.FindByName(token)) {
      TextStyleName = token;
      return;
    }
  }
  TextStyleName = Parent ? Parent->TextStyleName : std::string();
}

void THtmlNodeToDocxObject::ConvertChildren() {
  if (Xml().NodeType() != fxStartElement) return;
  // Read moves the one shared reader, so the level is kept first. Each child consumes its own
  // subtree in Convert, hence a pass of the loop meets a direct child, and the first node that is
  // not deeper than this element ends it.
  const int level = Xml().GetLevel();
  while (Xml().Read() && Xml().GetLevel() > level) ConvertChild();
}

void THtmlNodeToDocxObject::CheckChildDepth() const {
  const TFastXMLNodeType type = Xml().NodeType();
  // Text does not count because it does not recurse. The root has depth 0, so an element at depth
  // 256 is still converted and may hold text, while an element inside it raises.
  if ((type == fxStartElement || type == fxEmptyElement) && Depth + 1 > MaxHtmlNestingDepth)
    throw EHtmlToDocxError(Format(SHtmlNestedTooDeeply, {MaxHtmlNestingDepth}));
}

void THtmlNodeToDocxObject::ConvertChild() {
  CheckChildDepth();
  auto child = HtmlNodeToDocxObjectFactory().GetNodeClass(Xml()).Create(Reader, this);
  // The list takes ownership, so the raw pointer is fetched before the move. It stays valid during
  // Convert, because the next sibling, whose Add may free older nodes, comes only after Convert
  // has returned.
  THtmlNodeToDocxObject* node = child.get();
  Children.Add(std::move(child));
  node->Convert();
}

// The order matters: style, fonts and text style are read while the reader still stands on the
// element, CreateDocxObject uses them, and ConvertChildren then moves the reader on. The event
// finds the subtree written.
void THtmlNodeToDocxObject::Convert() {
  ReadStyle();
  ReadFontStyles();
  ReadTextStyle();
  CreateDocxObject();
  ConvertChildren();
  if (Reader.OnNodeConverted) Reader.OnNodeConverted(Reader, *this);
}

TDocxDocumentTableCell* THtmlNodeToDocxObject::EnclosingCell(const THtmlNodeToDocxObject** cellNode) const {
  // The walk starts at the parent, so a cell does not enclose itself, and in nested tables the
  // innermost cell wins. A td that made no cell is passed over. cellNode is written only on
  // success.
  for (THtmlNodeToDocxObject* node = Parent; node; node = node->Parent)
    if (TDocxDocumentTableCell* cell = node->OwnCell()) {
      if (cellNode) *cellNode = node;
      return cell;
    }
  return nullptr;
}

TDocxContentRoot& THtmlNodeToDocxObject::ParagraphTarget(const THtmlNodeToDocxObject*& cellNode) const {
  cellNode = nullptr;
  if (TDocxDocumentTableCell* cell = EnclosingCell(&cellNode)) return *cell;
  return ContentRoot();
}

void AlignDocxParagraph(TDocxDocumentParagraph& paragraph, int alignment) {
  if (alignment != daLeft || paragraph.HasChild<TDocxDocumentParagraphProperties>())
    paragraph.GetParagraphProperties()->SetAlignment(alignment);
}

int DocxParagraphLeftIndent(TDocxDocumentParagraph& paragraph) {
  auto* properties = paragraph.FindChild<TDocxDocumentParagraphProperties>();
  if (!properties) return 0;
  auto* indent = properties->FindChild<TDocxDocumentParagraphIndentProperties>();
  return indent ? StrToIntDef(indent->GetLeft(), 0) : 0;
}

void THtmlNodeToDocxObject::FinishNewParagraph(TDocxDocumentParagraph& paragraph, const THtmlNodeToDocxObject* cellNode) {
  const bool ownAlignment = StyleReader && StyleReader->HasAlignment;
  // The cell's alignment goes first and the node's own one overrides it. In a right-aligned cell a
  // paragraph with text-align left first becomes right, then left, because AlignDocxParagraph
  // writes left once properties exist.
  if (cellNode && cellNode->StyleReader) AlignDocxParagraph(paragraph, cellNode->StyleReader->Alignment);
  if (!cellNode || ownAlignment) AlignDocxParagraph(paragraph, StyleReader ? StyleReader->Alignment : daLeft);
  Reader.CurrentParagraph = &paragraph;
}

// There is no current paragraph at the start, in a new cell or after a table with cells; text then
// opens one here. The end of a p does not clear it, so loose text after it joins that paragraph.
TDocxDocumentParagraph* THtmlNodeToDocxObject::GetCurrentParagraph() {
  if (Reader.CurrentParagraph) return Reader.CurrentParagraph;
  return NewParagraph();
}

void THtmlNodeToDocxObjectTextRunText::CreateDocxObject() {
  TDocxDocumentTextRun* run = TDocxDocumentTextRun::AddTextRun(*GetCurrentParagraph());
  if (FontStyles != 0) run->GetRunProperties()->FontStyles = FontStyles;
  if (!TextStyleName.empty()) run->GetRunProperties()->GetStyle()->SetVal(TextStyleName);
  run->SetText(Xml().ReadElementText());
  DocxObject = run;
}

void THtmlNodeToDocxObjectParagraph::CreateDocxObject() {
  TDocxDocumentParagraph* paragraph = nullptr;
  // A p directly inside a p that has no run yet takes over the outer paragraph, so the pair does
  // not leave an empty one behind. Once the outer one holds a run, the inner p starts a new
  // paragraph.
  if (auto* outer = dynamic_cast<THtmlNodeToDocxObjectParagraph*>(Parent)) {
    auto* outerParagraph = dynamic_cast<TDocxDocumentParagraph*>(outer->DocxObject);
    if (outerParagraph && !outerParagraph->HasChild<TDocxDocumentTextRun>()) {
      paragraph = outerParagraph;
      Reader.CurrentParagraph = paragraph;
    }
  }
  if (!paragraph) paragraph = NewParagraph();
  // Only a positive padding writes the indent, so an inner p without one keeps the indent of the
  // outer paragraph it took over.
  if (StyleReader->PaddingLeft > 0) paragraph->GetParagraphProperties()->GetIndent()->SetLeft(StyleReader->PaddingLeft);
  DocxObject = paragraph;
}

void THtmlNodeToDocxObjectFontStyle::ReadFontStyles() {
  THtmlNodeToDocxObject::ReadFontStyles();
  // The tag's bit is added after the inline CSS, so a b element with font-weight normal stays
  // bold.
  FontStyles |= DocxFontStyleBit(GetFontStyle());
}

void THtmlNodeToDocxObjectLineBreak::CreateDocxObject() {
  DocxObject = GetCurrentParagraph()->AddChild<TDocxDocumentLineBreakTextRun>();
}

namespace {

uint32_t BigEndian32(const std::string& data, size_t at) {
  // The casts through unsigned char keep a byte of 128 or more from sign-extending into the higher
  // ones. The bytes 0, 0, 1, 244 give 256 + 244 = 500. The caller makes sure that at + 3 lies
  // inside data.
  return (static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// The file's bytes when it is a PNG with a sane size (its IHDR's width and height), else raises.
std::string ReadPngPicture(const std::string& fileName, int& width, int& height) {
  std::string data;
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file) {
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && data.size() <= MaxDocxPictureBytes) data.append(buffer, n);
    std::fclose(file);
  }
  static const char signature[] = "\x89PNG\r\n\x1a\n";
  // 24 bytes reach to the end of the height: 8 of signature, 4 of chunk length, 4 for IHDR, then
  // width at 16 and height at 20. A failed test, also for a file that did not open, makes both
  // sizes 0, which raises.
  const bool png = data.size() >= 24 && data.size() <= MaxDocxPictureBytes && data.compare(0, 8, signature, 8) == 0 &&
                   data.compare(12, 4, "IHDR") == 0;
  const uint32_t w = png ? BigEndian32(data, 16) : 0;
  const uint32_t h = png ? BigEndian32(data, 20) : 0;
  if (w == 0 || h == 0 || w > 100000 || h > 100000) throw EHtmlToDocxError(Format(SHtmlPictureUnreadable, {fileName}));
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return data;
}

}  // namespace

void THtmlNodeToDocxObjectImage::CreateDocxObject() {
  DocxObject = nullptr;
  const std::string src = Xml().GetAttribute("src");
  const std::vector<std::string>& pictures = Reader.PictureFiles;
  if (src.empty() || std::find(pictures.begin(), pictures.end(), src) == pictures.end()) return;
  // Headers and footers relate their own parts: the document's pictures stay in its body.
  if (Reader.ContentRoot != Reader.DocxFile->DocumentFile.Document().Body()) return;
  int width = 0;
  int height = 0;
  std::string data = ReadPngPicture(src, width, height);
  const int givenWidth = StrToIntDef(Xml().GetAttribute("width"), 0);
  const int givenHeight = StrToIntDef(Xml().GetAttribute("height"), 0);
  // Each attribute counts on its own and only from 1 to 100000: a 640 by 480 picture with width
  // 320 and no height is drawn 320 by 480, and a width of "50%" keeps 640.
  if (givenWidth > 0 && givenWidth <= 100000) width = givenWidth;
  if (givenHeight > 0 && givenHeight <= 100000) height = givenHeight;
  const TDocxMediaFile& media = Reader.DocxFile->AddPngImage(std::move(data));
  // A chart between blocks (the paragraph before it closed) stands in a paragraph of its own,
  // where the page showed it, instead of trailing the text before it.
  const bool betweenBlocks = FindAncestor<THtmlNodeToDocxObjectParagraph>() == nullptr && EnclosingCell() == nullptr;
  TDocxDocumentParagraph* paragraph = GetCurrentParagraph();
  if (betweenBlocks && paragraph->HasChild<TDocxDocumentTextRun>()) paragraph = NewParagraph();
  auto* run = paragraph->AddChild<TDocxDocumentTextRun>();
  auto* drawing = run->AddChild<TDocxDocumentDrawing>();
  drawing->RelationshipId = media.RelationshipId;
  drawing->PictureId = static_cast<int>(Reader.DocxFile->MediaFiles().size());
  drawing->Name = media.FileName.substr(media.FileName.rfind('/') + 1);
  drawing->WidthEmu = static_cast<long long>(width) * DocxEmuPerPixel;
  drawing->HeightEmu = static_cast<long long>(height) * DocxEmuPerPixel;
  DocxObject = run;
  if (betweenBlocks) Reader.CurrentParagraph = nullptr;
}

void THtmlNodeToDocxObjectPageBreak::CreateDocxObject() {
  DocxObject = nullptr;
  if (EnclosingCell()) return;
  TDocxDocumentParagraph* paragraph = GetCurrentParagraph();
  const TDocxObjectList& blocks = ContentRoot().Children();
  // The current paragraph can carry over from another content root, so the break is attached only
  // to a direct child of this one. The last block is compared first, before the search through
  // them all.
  const bool inRoot = blocks.Count() > 0 && (blocks.Items(blocks.Count() - 1) == paragraph || blocks.IndexOf(paragraph) >= 0);
  if (!inRoot) paragraph = NewParagraph();
  paragraph->AddChild<TDocxDocumentPageBreakTextRun>();
}

void THtmlNodeToDocxObjectListBase::CreateDocxObject() {
  DocxObject = nullptr;
  AssignNumbering();
}

void THtmlNodeToDocxObjectUnorderedList::AssignNumbering() {
  Number = Reader.DocxFile->NumberingFile.Numbering().BulletNumber;
}

void THtmlNodeToDocxObjectOrderedList::AssignNumbering() {
  // Nested ordered lists share one number and differ by level, even with a ul in between, because
  // FindAncestor looks past it. An ol outside any other gets a new number, so it does not continue
  // an earlier list.
  if (auto* outer = FindAncestor<THtmlNodeToDocxObjectOrderedList>()) Number = outer->Number;
  else Number = Reader.DocxFile->NumberingFile.Numbering().AddNumber<TDocxAbstractNumberList>();
}

void THtmlNodeToDocxObjectListItem::CreateDocxObject() {
  if (!FindAncestor<THtmlNodeToDocxObjectListBase>()) throw EHtmlToDocxError(SHtmlListItemOutsideList);
  auto* paragraph = NewParagraph<TDocxDocumentListParagraph>();
  // The level is the number of enclosing lists less one: an li in an ol that lies in an li of a ul
  // has two, hence level 1.
  paragraph->SetLevel(std::max(0, CountAncestors<THtmlNodeToDocxObjectListBase>() - 1));
  AssignNumId(*paragraph);
  DocxObject = paragraph;
}

void THtmlNodeToDocxObjectListItem::AssignNumId(TDocxDocumentListParagraph& paragraph) {
  auto* list = FindAncestor<THtmlNodeToDocxObjectListBase>();
  if (!list) throw EHtmlToDocxError(SHtmlListItemOutsideList);
  paragraph.SetNumberID(list->Number->GetNumberID());
}

TDocxDocumentTable* THtmlNodeToDocxObjectTable::CreateTable() {
  TDocxDocumentTableCell* cell = EnclosingCell();
  TDocxDocumentTable* table = cell ? cell->AddTable() : ContentRoot().AddTable();
  TDocxDocumentTableProperties* properties = table->GetTableProperties();
  properties->GetStyle()->SetVal(Reader.DocxFile->StylesFile.Styles().GetDefaultTableStyle()->GetStyleId());
  properties->SetAlignment(StyleReader->Alignment);
  return table;
}

void THtmlNodeToDocxObjectTable::ConvertChildren() {
  // Each cell that is made clears the current paragraph. A table without cells leaves it alone,
  // and text after the table goes on in the old paragraph.
  TDocxDocumentParagraph* before = Reader.CurrentParagraph;
  THtmlNodeToDocxObject::ConvertChildren();
  // A changed current paragraph lies in one of the cells: text after the table starts a
  // paragraph of its own instead of joining the last cell.
  if (DocxObject && Reader.CurrentParagraph != before) Reader.CurrentParagraph = nullptr;
}

void THtmlNodeToDocxObjectTableRow::CreateDocxObject() {
  DocxObject = nullptr;
  for (THtmlNodeToDocxObject* node = Parent; node; node = node->Parent)
    if (auto* tableNode = dynamic_cast<THtmlNodeToDocxObjectTable*>(node); tableNode && tableNode->DocxObject) {
      DocxObject = static_cast<TDocxDocumentTable*>(tableNode->DocxObject)->AddRow();
      return;
    }
}

void THtmlNodeToDocxObjectTableCell::CreateDocxObject() {
  DocxObject = nullptr;
  TDocxDocumentTableRow* row = nullptr;
  // A row node without a Word row is passed over. With none found, the cell makes nothing and its
  // content is written as if the td were not there.
  for (THtmlNodeToDocxObject* node = Parent; node && !row; node = node->Parent)
    if (auto* rowNode = dynamic_cast<THtmlNodeToDocxObjectTableRow*>(node))
      row = static_cast<TDocxDocumentTableRow*>(rowNode->DocxObject);
  if (!row) return;
  TDocxDocumentTableCell* cell = row->AddCell();
  DocxObject = cell;
  // The cell starts without a current paragraph; otherwise its text would be appended to the
  // paragraph of the cell before.
  Reader.CurrentParagraph = nullptr;
  // At most what a browser takes (1000 columns, 65534 rows): the table's grid gets a column per
  // spanned column.
  const int colSpan = std::min(StrToIntDef(Xml().GetAttribute("colspan"), 1), MaxHtmlColSpan);
  // Spans of 1, 0 or less and unreadable ones write nothing; a colspan of 5000 is written as 1000.
  if (colSpan > 1) cell->GetCellProperties()->GetGridSpan()->SetSpan(colSpan);
  const int rowSpan = std::min(StrToIntDef(Xml().GetAttribute("rowspan"), 1), MaxHtmlRowSpan);
  if (rowSpan > 1) cell->GetCellProperties()->SetRowSpan(rowSpan);
}

// ---- Registry -----------------------------------------------------------------------------------

namespace {
const THtmlNodeClass& TextNodeClass() {
  static const THtmlNodeClass nodeClass = HtmlNodeClassOf<THtmlNodeToDocxObjectTextRunText>();
  return nodeClass;
}
// ASCII letters without regard to case; most keys differ in length and stop at once.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}
const THtmlNodeClass& DefaultNodeClass() {
  static const THtmlNodeClass nodeClass = HtmlNodeClassOf<THtmlNodeToDocxObjectDefault>();
  return nodeClass;
}
}  // namespace

void THtmlNodeToDocxObjectFactory::RegisterNodeClass(const THtmlNodeClass& nodeClass) {
  std::string key = nodeClass.TagName;
  if (!nodeClass.StyleClass.empty()) key += "." + nodeClass.StyleClass;
  key = LowerCase(key);
  // GetNodeClass matches FClasses and FKeyParts by index, so a repeated key has to return before
  // either of them grows.
  if (FKeys.IndexOf(key) >= 0) return;
  FKeys.Add(key);
  FClasses.push_back(nodeClass);
  // The key split where a lookup splits it: the tag ends at the first ".".
  const size_t dot = key.find('.');
  FKeyParts.emplace_back(key.substr(0, dot), dot == std::string::npos ? std::string() : key.substr(dot + 1));
}

const THtmlNodeClass& THtmlNodeToDocxObjectFactory::GetNodeClass(TFastXMLReader& xmlReader) const {
  const TFastXMLNodeType type = xmlReader.NodeType();
  if (type == fxText) return TextNodeClass();
  if (type != fxStartElement && type != fxEmptyElement) return DefaultNodeClass();
  const std::string_view tag = xmlReader.GetNodeName();
  const std::string classes = xmlReader.GetAttribute("class");
  const std::vector<std::string_view> names = HtmlClassNames(classes);
  std::string styleClass = names.empty() ? std::string() : std::string(names.front());
  // A document field is one wherever the list names it: the editor page writes its own class
  // first.
  std::string field;
  // For "mceNonEditable mce_DocumentField_Total" the first name alone would give mceNonEditable;
  // the prefix search replaces it with mce_DocumentField_Total.
  if (HtmlClassAfterPrefix(classes, DocumentFieldClassPrefix, field)) styleClass = DocumentFieldClassPrefix + field;
  // A key with the tag and the first class wins over the tag's own key.
  const THtmlNodeClass* tagOnly = nullptr;
  // The scan goes on after a match by tag alone, because a key with tag and class may come later.
  // An element whose class has no key falls back to its tag's class, then to the transparent
  // default.
  for (size_t i = 0; i < FKeyParts.size(); ++i) {
    const auto& [keyTag, keyClass] = FKeyParts[i];
    if (keyClass.empty()) {
      if (!tagOnly && SameName(keyTag, tag)) tagOnly = &FClasses[i];
    } else if (!styleClass.empty() && SameName(keyClass, styleClass) && SameName(keyTag, tag)) {
      return FClasses[i];
    }
  }
  return tagOnly ? *tagOnly : DefaultNodeClass();
}

THtmlNodeToDocxObjectFactory& HtmlNodeToDocxObjectFactory() {
  static THtmlNodeToDocxObjectFactory factory;
  return factory;
}

void RegisterHtmlNodeClass(const THtmlNodeClass& nodeClass) { HtmlNodeToDocxObjectFactory().RegisterNodeClass(nodeClass); }

// RegisterNodeClass drops repeated keys, so a class registered after these cannot replace p or td;
// it needs a tag of its own or a style class.
void RegisterHtmlToDocxNodeClasses() {
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectParagraph>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectFontStyleBold>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectFontStyleStrong>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectFontStyleItalic>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectFontStyleEm>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectFontStyleUnderline>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectLineBreak>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectPageBreak>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectUnorderedList>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectOrderedList>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectListItem>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectTable>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectTableRow>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectTableCell>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectImage>());
}

// ---- Reader and converter -----------------------------------------------------------------------

THtmlToDocxReader::THtmlToDocxReader() { THtmlToDocxReader::Reset(); }

THtmlToDocxReader::~THtmlToDocxReader() = default;

void THtmlToDocxReader::Reset() {
  // The current paragraph belongs to the old package, which the next line destroys, so the pointer
  // is cleared and ContentRoot is set to the new body. TextStyles survives and is handed to the
  // new package.
  CurrentParagraph = nullptr;
  DocxFile = std::make_unique<TDocxFile>();
  DocxFile->SetTextStyles(TextStyles);
  ContentRoot = DocxFile->DocumentFile.Document().Body();
}

void THtmlToDocxReader::SetTextStyles(const TTextStyles* styles) {
  TextStyles.Assign(styles);
  DocxFile->SetTextStyles(TextStyles);
}

void THtmlToDocxReader::ConvertDocument(const std::string& html) {
  Convert(*DocxFile->DocumentFile.Document().Body(), html);
}

void THtmlToDocxReader::Convert(TDocxContentRoot& contentRoot, const std::string& html) {
  ContentRoot = &contentRoot;
  // A clause can hold several top-level nodes; the added root element makes them one tree. The
  // first Read puts the reader on it, and as no class is registered for it here, its node is
  // transparent.
  XmlReader.LoadFromString("<root>" + html + "</root>");
  XmlReader.Read();
  auto root = HtmlNodeToDocxObjectFactory().GetNodeClass(XmlReader).Create(*this, nullptr);
  root->Convert();
}

THtmlToDocxConverter::THtmlToDocxConverter() : Reader(std::make_unique<THtmlToDocxReader>()) {}

void THtmlToDocxConverter::SetTextStyles(const TTextStyles* styles) { TextStyles.Assign(styles); }

void THtmlToDocxConverter::ConvertHtml(const std::string& html) {
  // Frees the old reader with its package first, so references from an earlier GetDocxFile end
  // here. Styles, event and picture files are copied into the new reader, so they must be set
  // before this call.
  Reader.reset();
  Reader = std::make_unique<THtmlToDocxReader>();
  Reader->SetTextStyles(&TextStyles);
  Reader->OnNodeConverted = OnNodeConverted;
  Reader->PictureFiles = PictureFiles;
  Reader->ConvertDocument(html);
}

void THtmlToDocxConverter::SaveToFile(const std::string& fileName) const {
  const std::string folder = ExtractFileDir(fileName);
  if (folder.empty() || !ForceDirectories(folder)) throw EInOutError("Unable to create directory");
  // A read-only document is not replaced behind its owner's back; the package's own save
  // replaces the file only once the new one is complete.
  if (FileExists(fileName) && ::access(fileName.c_str(), W_OK) != 0)
    throw EDocxError(Format(SDocxFileCannotBeModified, {fileName}));
  Reader->DocxFile->SaveToFile(fileName);
}

// ---- Headers and footers ------------------------------------------------------------------------

namespace {
void FillPart(THtmlToDocxConverter& converter, TDocxContentRoot& root, const std::string& html) {
  // Convert would add no block for an empty text, so the part gets one empty paragraph instead.
  if (!html.empty()) converter.Reader->Convert(root, html);
  else root.AddParagraph();
}
}  // namespace

void AddDocxHeader(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                   const std::string& referenceType, const std::string& html) {
  // The part is made first because the reference needs its relationship's id. It joins the package
  // of the last ConvertHtml and would be lost with the next one.
  TDocxHeaderFile* file = converter.GetDocxFile().HeaderFiles.AddFile();
  FillPart(converter, file->Header(), html);
  sectionProperties.AddHeaderReference(referenceType, file->Relationship->GetId());
}

void AddDocxFooter(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                   const std::string& referenceType, const std::string& html) {
  TDocxFooterFile* file = converter.GetDocxFile().FooterFiles.AddFile();
  FillPart(converter, file->Footer(), html);
  sectionProperties.AddFooterReference(referenceType, file->Relationship->GetId());
}

void AddDocxHeaders(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                    const std::string& html, bool showOnFirstPage) {
  AddDocxHeader(converter, sectionProperties, "default", html);
  // The first-page part is added in either case: with showOnFirstPage false it gets the empty text
  // and so holds one blank paragraph.
  AddDocxHeader(converter, sectionProperties, "first", showOnFirstPage ? html : std::string());
}

void AddDocxFooters(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                    const std::string& html, bool showOnFirstPage) {
  // With showOnFirstPage true the html is converted twice, once for each part, and OnNodeConverted
  // runs for the nodes of both.
  AddDocxFooter(converter, sectionProperties, "default", html);
  AddDocxFooter(converter, sectionProperties, "first", showOnFirstPage ? html : std::string());
}
