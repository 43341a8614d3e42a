/*
 * Turns contract-specific HTML elements into docx objects while the reader moves through the XML.
 * A clause block makes one paragraph in CreateDocxObject, then ConvertChildren fills it: a leading
 * "p" writes into that paragraph, later ones open their own with a matching indent. Restart nodes
 * leave a numbering instance behind, which later clauses find by climbing the Parent chain. Fields
 * copy their formatting from the node before them, so fields and restarts alike depend on earlier
 * nodes still being in Children.
 */
#include "client/contractdocs/UnitHtmlToDocxContract.h"

#include "platform/rtl/SysUtils.h"

namespace {

// The left indentation of a level of the number's definition; 0 when there is no such level.
int LevelLeftIndent(const TDocxNumber* number, int level) {
  if (!number || !number->AbstractNumber) return 0;
  TDocxNumberLevel* found = number->AbstractNumber->FindLevel(level);
  if (!found) return 0;
  // A left value that is empty or not a number also counts as 0.
  return StrToIntDef(found->GetParagraphProperties()->GetIndent()->GetLeft(), 0);
}

void SetLeftIndent(TDocxDocumentParagraph& paragraph, int twips) {
  paragraph.GetParagraphProperties()->GetIndent()->SetLeft(twips);
}

}  // namespace

// ---- Clauses ------------------------------------------------------------------------------------

int THtmlNodeToDocxObjectDivContractClauseContent::GetDepth() const {
  return CountAncestors<THtmlNodeToDocxObjectDivContractClauseContent>();
}

TDocxNumber* THtmlNodeToDocxObjectDivContractClauseContent::FindNumber() const {
  // Searches from the innermost block outwards, and backwards within a block, so the latest
  // restart of the closest block wins. The call comes while the clause is being created, when
  // Children holds what has been read so far.
  for (const THtmlNodeToDocxObject* block = Parent; block; block = block->Parent)
    for (int i = block->Children.Count() - 1; i >= 0; --i)
      if (auto* restart = dynamic_cast<THtmlNodeToDocxObjectDivContractClauseRestartNumbering*>(block->Children.Items(i)))
        return restart->Number;
  return Reader.DocxFile->NumberingFile.Numbering().NumberedNumber;
}

void THtmlNodeToDocxObjectDivContractClauseContent::CreateDocxObject() {
  Indented = Xml().GetAttribute("indented") == "1";
  Numbered = Xml().GetAttribute("numbered") == "1";
  // Numbered wins over Indented: the list level brings its own indent, so none is set on the
  // paragraph.
  if (Numbered) {
    auto* paragraph = NewParagraph<TDocxDocumentListParagraph>();
    Number = FindNumber();
    paragraph->SetNumberID(Number->GetNumberID());
    paragraph->SetLevel(GetDepth());
    DocxObject = paragraph;
    return;
  }
  TDocxDocumentParagraph* paragraph = NewParagraph();
  // Lines up with a numbered clause of the same depth: if that level's left indent is 720, this
  // paragraph gets 720 too.
  if (Indented) SetLeftIndent(*paragraph, LevelLeftIndent(Reader.DocxFile->NumberingFile.Numbering().NumberedNumber, GetDepth()));
  DocxObject = paragraph;
}

void THtmlNodeToDocxObjectDivContractClauseContent::ConvertChildren() {
  FirstChildDone = false;
  THtmlNodeToDocxObject::ConvertChildren();
}

void THtmlNodeToDocxObjectDivContractClauseContent::ConvertChild() {
  const TFastXMLNodeType type = Xml().NodeType();
  if ((type == fxStartElement || type == fxEmptyElement) && SameText(Xml().GetNodeName(), "p")) {
    CheckChildDepth();
    THtmlNodeToDocxObjectDivContractClauseContentParagraph paragraph(Reader, this);
    paragraph.Convert();
  } else {
    THtmlNodeToDocxObject::ConvertChild();
  }
  // Set after the conversion, because the clause paragraph reads the flag while it is created. A
  // first child of another kind sets it too, so a "p" after it gets its own paragraph.
  FirstChildDone = true;
}

TDocxDocumentParagraph* THtmlNodeToDocxObjectDivContractClauseContent::GetDocxParagraph() const {
  return static_cast<TDocxDocumentParagraph*>(DocxObject);
}

TDocxDocumentListParagraph* THtmlNodeToDocxObjectDivContractClauseContent::GetDocxListParagraph() const {
  // The flag stands in for a type check: CreateDocxObject stores a list paragraph in its numbered
  // branch alone.
  if (!Numbered) throw EHtmlToDocxError(SContractClauseNotNumbered);
  return static_cast<TDocxDocumentListParagraph*>(DocxObject);
}

void THtmlNodeToDocxObjectDivContractClauseContentParagraph::CreateDocxObject() {
  auto* clause = FindAncestor<THtmlNodeToDocxObjectDivContractClauseContent>();
  if (!clause) {
    THtmlNodeToDocxObjectParagraph::CreateDocxObject();
    return;
  }
  // The first "p" opens no new paragraph, or its text would stand below the number instead of
  // beside it.
  if (!clause->FirstChildDone) {
    TDocxDocumentParagraph* paragraph = GetCurrentParagraph();
    if (StyleReader->HasAlignment) AlignDocxParagraph(*paragraph, StyleReader->Alignment);
    DocxObject = paragraph;
    return;
  }
  TDocxDocumentParagraph* paragraph = NewParagraph();
  if (clause->Numbered) {
    // The instance behind the clause paragraph's w:numId.
    SetLeftIndent(*paragraph, LevelLeftIndent(clause->Number, clause->GetDepth()));
  } else if (clause->Indented) {
    SetLeftIndent(*paragraph, DocxParagraphLeftIndent(*clause->GetDocxParagraph()));
  }
  DocxObject = paragraph;
}

void THtmlNodeToDocxObjectDivContractClauseRestartNumbering::CreateDocxObject() {
  // Nothing goes into the document body; the node exists for the Number that FindNumber hands to
  // later clauses.
  DocxObject = nullptr;
  Number = Reader.DocxFile->NumberingFile.Numbering().AddNumber<TDocxAbstractNumber>();
}

// ---- Header and footer tables -------------------------------------------------------------------

TDocxDocumentTable* THtmlNodeToDocxObjectTableHeaderFooter::CreateTable() {
  TDocxDocumentTable* table = THtmlNodeToDocxObjectTable::CreateTable();
  TDocxDocumentTableBorders* borders = table->GetTableProperties()->GetBorders();
  borders->SetBorderStyle("none");
  borders->SetBorderSize(0);
  return table;
}

void THtmlNodeToDocxObjectTableCellHeaderFooter::CreateDocxObject() {
  THtmlNodeToDocxObjectTableCell::CreateDocxObject();
  if (TDocxDocumentTableCell* cell = Cell()) {
    TDocxDocumentTableCellWidth* width = cell->GetCellProperties()->GetWidth();
    // The type "dxa" means twentieths of a point, so 3192 is 159.6 points, about 2.2 inches.
    width->SetAttribute("w", "3192");
    width->SetAttribute("type", "dxa");
  }
}

// ---- Fields -------------------------------------------------------------------------------------

THtmlNodeToDocxObject* THtmlNodeToDocxObjectDocumentField::PreviousSibling() const {
  // The field itself is already the last child here, so with a text node and the field in the
  // list, Count is 2 and index 0 is the text.
  if (!Parent || Parent->Children.Count() < 2) return nullptr;
  return Parent->Children.Items(Parent->Children.Count() - 2);
}

void THtmlNodeToDocxObjectDocumentField::ReadFontStyles() {
  THtmlNodeToDocxObject::ReadFontStyles();
  // Without a previous sibling the styles read by the base call stay in force.
  if (THtmlNodeToDocxObject* previous = PreviousSibling()) FontStyles = previous->FontStyles;
}

void THtmlNodeToDocxObjectDocumentField::ReadTextStyle() {
  THtmlNodeToDocxObject::ReadTextStyle();
  if (THtmlNodeToDocxObject* previous = PreviousSibling()) TextStyleName = previous->TextStyleName;
}

void THtmlNodeToDocxObjectDocumentField::CreateDocxObject() {
  TDocxDocumentField* field = AddDocxField(*GetCurrentParagraph());
  TDocxDocumentTextRunProperties* properties = field->GetRun()->GetRunProperties();
  properties->FontStyles = FontStyles;
  if (!TextStyleName.empty()) properties->GetStyle()->SetVal(TextStyleName);
  DocxObject = field;
}

void THtmlNodeToDocxObjectDocumentField::ConvertChildren() { Xml().SkipElement(); }

// Several classes share a tag name, so the style class tells them apart. The clause paragraph
// class is absent because ConvertChild builds it directly.
void RegisterContractHtmlNodeClasses() {
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDivContractClauseContent>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDivContractClausePageBreak>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDivContractClauseDocumentRoot>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDivContractClauseRestartNumbering>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectTableHeaderFooter>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectTableCellHeaderFooter>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDocumentFieldFileName>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDocumentFieldPageNumber>());
  RegisterHtmlNodeClass(HtmlNodeClassOf<THtmlNodeToDocxObjectDocumentFieldDate>());
}
