#pragma once
// The elements of the WordprocessingML main part (word/document.xml) and of the header and
// footer parts: paragraphs, runs, breaks, tables, section properties and simple fields.

#include <cstdint>
#include <memory>
#include <string>

#include "client/contractdocs/UnitDocxObjects.h"

inline constexpr const char* SWordprocessingMLNamespace =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* SOfficeDocumentRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The "w" family: every element of the document, header, footer, numbering and styles parts.
class TDocxDocumentBase : public TDocxObject {
public:
  std::string GetNamespaceURI() const override { return SWordprocessingMLNamespace; }
  std::string GetNamespacePrefix() const override { return "w"; }
  TDocxProperty& GetValProperty() { return Properties().GetProperty("val"); }
  std::string GetVal() const { return GetAttribute("val"); }
  void SetVal(std::string value) { SetAttribute("val", std::move(value)); }
  // The WordprocessingML sequence of the element's children, for the elements this writer
  // makes that hold more than one kind of child.
  const TDocxChildOrder* GetChildOrder() const override;
};
using TDocxHeaderBase = TDocxDocumentBase;
using TDocxFooterBase = TDocxDocumentBase;

#define QUARNEL_DOCX_ELEMENT(ClassName, BaseName, ElementName)              \
  class ClassName : public BaseName {                                       \
  public:                                                                   \
    std::string GetElementName() const override { return ElementName; }   \
  };

// ---- Paragraphs -------------------------------------------------------------------------------

enum TDocxAlignment : int { daLeft = 0, daCenter = 1, daRight = 2, daJustify = 3 };

// w:jc in w:pPr and w:tblPr; left is never written.
class TDocxDocumentParagraphAlignment : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "jc"; }
  bool IsWritten() const override { return GetAlignment() != daLeft; }
  // 0-3: left, center, right, both; another index counts as left.
  void SetAlignment(int index);
  // The index of the value; any other value gives left.
  int GetAlignment() const;
};

class TDocxDocumentParagraphPropertiesStyle : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "pStyle"; }
  bool IsWritten() const override { return !GetVal().empty(); }
};

class TDocxDocumentParagraphPropertiesSpacing : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "spacing"; }
  void SetAfter(std::string value) { SetAttribute("after", std::move(value)); }
  std::string GetAfter() const { return GetAttribute("after"); }

protected:
  void Initialize() override;
};

class TDocxDocumentParagraphLevel : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "ilvl"; }

protected:
  void Initialize() override { SetVal("1"); }
};

class TDocxDocumentParagraphNumberID : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "numId"; }

protected:
  void Initialize() override { SetVal("1"); }
};

class TDocxDocumentParagraphNumberProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "numPr"; }
  TDocxDocumentParagraphLevel* GetLevel() { return FindChild<TDocxDocumentParagraphLevel>(true); }
  TDocxDocumentParagraphNumberID* GetNumberID() {
    return FindChild<TDocxDocumentParagraphNumberID>(true);
  }

protected:
  void Initialize() override;
};

// Twips.
class TDocxDocumentParagraphIndentProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "ind"; }
  bool IsWritten() const override;
  void SetLeft(int twips) { SetAttribute("left", std::to_string(twips)); }
  void SetHanging(int twips) { SetAttribute("hanging", std::to_string(twips)); }
  std::string GetLeft() const { return GetAttribute("left"); }
  std::string GetHanging() const { return GetAttribute("hanging"); }
};

// Written only when one of its children is.
class TDocxDocumentParagraphProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "pPr"; }
  bool IsWritten() const override;
  TDocxDocumentParagraphAlignment* GetAlignment() {
    return FindChild<TDocxDocumentParagraphAlignment>(true);
  }
  TDocxDocumentParagraphIndentProperties* GetIndent() {
    return FindChild<TDocxDocumentParagraphIndentProperties>(true);
  }
  TDocxDocumentParagraphNumberProperties* GetNumberProperties() {
    return FindChild<TDocxDocumentParagraphNumberProperties>(true);
  }
  TDocxDocumentParagraphPropertiesSpacing* GetSpacing() {
    return FindChild<TDocxDocumentParagraphPropertiesSpacing>(true);
  }
  TDocxDocumentParagraphPropertiesStyle* GetStyle() {
    return FindChild<TDocxDocumentParagraphPropertiesStyle>(true);
  }
  void SetAlignment(int index) { GetAlignment()->SetAlignment(index); }
};

class TDocxDocumentParagraph : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "p"; }
  // Made first among the children whenever it is first asked for.
  TDocxDocumentParagraphProperties* GetParagraphProperties() {
    return FindFirstChild<TDocxDocumentParagraphProperties>();
  }
  std::string GetRsid() const { return GetAttribute("rsidR"); }
  void SetRsid(std::string rsid) { SetAttribute("rsidR", std::move(rsid)); }
};

class TDocxDocumentListParagraph : public TDocxDocumentParagraph {
public:
  int GetLevel();
  void SetLevel(int level);
  int GetNumberID();
  void SetNumberID(int numId);

protected:
  void Initialize() override;
};

// ---- Runs ---------------------------------------------------------------------------------------

// Members of TDocxDocumentTextRunProperties::FontStyles, in written order.
enum TDocxFontStyle : int {
  dfsBold = 0,
  dfsItalic,
  dfsUnderline,
  dfsStrikeThrough,
  dfsDoubleStrikeThrough,
  dfsAllCaps,
  dfsSmallCaps,
};
using TDocxFontStyles = uint8_t;
constexpr TDocxFontStyles DocxFontStyleBit(TDocxFontStyle style) {
  return static_cast<TDocxFontStyles>(1u << style);
}

class TDocxDocumentTextRunFonts : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "rFonts"; }
  void SetFont(const std::string& name);

protected:
  void Initialize() override { SetAttribute("hint", "default"); }
};

QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunStyle, TDocxDocumentBase, "rStyle")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontSize, TDocxDocumentBase, "sz")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontComplexSize, TDocxDocumentBase, "szCs")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunNoProofreading, TDocxDocumentBase, "noProof")

// The font-style children, made at write time from FontStyles.
class TDocxDocumentTextRunFontStyle : public TDocxDocumentBase {};
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontStyleBold, TDocxDocumentTextRunFontStyle, "b")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontStyleItalic, TDocxDocumentTextRunFontStyle, "i")
class TDocxDocumentTextRunFontStyleUnderline : public TDocxDocumentTextRunFontStyle {
public:
  std::string GetElementName() const override { return "u"; }

protected:
  void Initialize() override { SetVal("single"); }
};
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontStyleStrikeThrough, TDocxDocumentTextRunFontStyle,
                     "strike")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontStyleDoubleStrikeThrough,
                     TDocxDocumentTextRunFontStyle, "dstrike")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontStyleAllCaps, TDocxDocumentTextRunFontStyle, "caps")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTextRunFontStyleSmallCaps, TDocxDocumentTextRunFontStyle,
                     "smallCaps")

// Written only with font styles, fonts or a character style: size and proofing alone are not.
class TDocxDocumentTextRunProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "rPr"; }
  bool IsWritten() const override;
  // Replaces the font-style children by one per member of FontStyles, after the others.
  void WriteXml(TFastXMLWriter& writer) override;

  TDocxDocumentTextRunFonts* GetFonts() { return FindChild<TDocxDocumentTextRunFonts>(true); }
  TDocxDocumentTextRunStyle* GetStyle() { return FindChild<TDocxDocumentTextRunStyle>(true); }
  TDocxDocumentTextRunFontSize* GetFontSize() {
    return FindChild<TDocxDocumentTextRunFontSize>(true);
  }
  TDocxDocumentTextRunFontComplexSize* GetFontComplexSize() {
    return FindChild<TDocxDocumentTextRunFontComplexSize>(true);
  }
  // w:sz and w:szCs in half-points.
  void SetFontSize(int points);
  // Bits 1, 2, 4, 8: bold, italic, underline, strike-through; other bits are ignored.
  void SetFontStyles(int flags);
  // Off: a w:noProof child; on: none.
  void SetProofing(bool enabled);

  TDocxFontStyles FontStyles = 0;
};

// The text of a run, UTF-8, written as one line with xml:space="preserve".
class TDocxDocumentTextRunText : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "t"; }
  void WriteXml(TFastXMLWriter& writer) override;
};

class TDocxDocumentTextRun : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "r"; }
  // Made first among the children whenever it is first asked for.
  TDocxDocumentTextRunProperties* GetRunProperties() {
    return FindFirstChild<TDocxDocumentTextRunProperties>();
  }
  TDocxDocumentTextRunText* GetTextElement() { return FindChild<TDocxDocumentTextRunText>(true); }
  // The text of the w:t child (hides the element's own text, which a run never writes).
  void SetText(std::string text) { GetTextElement()->SetText(std::move(text)); }
  static TDocxDocumentTextRun* AddTextRun(TDocxObject& parent) {
    return parent.AddChild<TDocxDocumentTextRun>();
  }
};

QUARNEL_DOCX_ELEMENT(TDocxDocumentLineBreak, TDocxDocumentBase, "br")
class TDocxDocumentPageBreak : public TDocxDocumentLineBreak {
protected:
  void Initialize() override { SetAttribute("type", "page"); }
};
class TDocxDocumentLineBreakTextRun : public TDocxDocumentTextRun {
protected:
  void Initialize() override { AddChild<TDocxDocumentLineBreak>(); }
};
class TDocxDocumentPageBreakTextRun : public TDocxDocumentLineBreakTextRun {
protected:
  void Initialize() override { AddChild<TDocxDocumentPageBreak>(); }
};

// A picture in the text: a w:drawing holding an inline DrawingML picture of a media part. Sizes
// in EMU (914400 an inch, 9525 a pixel at 96 dots an inch).
class TDocxDocumentDrawing : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "drawing"; }
  void WriteXml(TFastXMLWriter& writer) override;

  std::string RelationshipId;  // of the media part
  int PictureId = 1;           // unique in the document
  std::string Name;            // "image1.png"
  long long WidthEmu = 0;
  long long HeightEmu = 0;
};
inline constexpr long long DocxEmuPerPixel = 9525;

// ---- Tables -------------------------------------------------------------------------------------

class TDocxDocumentTable;

// Body, header, footer and table cell: what holds paragraphs and tables.
class TDocxContentRoot : public TDocxDocumentBase {
public:
  template <class T = TDocxDocumentParagraph>
  T* AddParagraph() {
    auto paragraph = New<T>();
    T* result = paragraph.get();
    AppendParagraph(std::move(paragraph));
    return result;
  }
  TDocxDocumentTable* AddTable();

protected:
  // The w:rsidR of new paragraphs and table rows; empty: none.
  virtual std::string BlockRsid() const { return {}; }

private:
  void AppendParagraph(std::unique_ptr<TDocxDocumentParagraph> paragraph);
};

QUARNEL_DOCX_ELEMENT(TDocxDocumentTablePropertiesStyle, TDocxDocumentBase, "tblStyle")

class TDocxDocumentTablePropertiesWidth : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tblW"; }

protected:
  void Initialize() override;
};

// One column of the grid, w:w in twips.
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableGridColumn, TDocxDocumentBase, "gridCol")

// The table's grid columns: cells spanning columns lay out on them.
class TDocxDocumentTableGrid : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tblGrid"; }
  // Replaces the columns by count columns sharing the width.
  void SetColumns(int count, int widthTwips);
};

// The text width of a page (Letter with margins of one inch) in twips: the grid's width.
inline constexpr int DocxTextWidthTwips = 9360;

// Size in eighths of a point.
class TDocxDocumentTableBorder : public TDocxDocumentBase {
protected:
  void Initialize() override;
};
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableBorderTop, TDocxDocumentTableBorder, "top")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableBorderLeft, TDocxDocumentTableBorder, "left")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableBorderBottom, TDocxDocumentTableBorder, "bottom")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableBorderRight, TDocxDocumentTableBorder, "right")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableBorderInsideHorizontal, TDocxDocumentTableBorder,
                     "insideH")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableBorderInsideVertical, TDocxDocumentTableBorder, "insideV")

class TDocxDocumentTableBorders : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tblBorders"; }
  void SetBorderSize(int size);
  void SetBorderStyle(const std::string& value);

protected:
  void Initialize() override;
};

class TDocxDocumentTableCellMargin : public TDocxDocumentBase {
protected:
  void Initialize() override;
};
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableCellMarginTop, TDocxDocumentTableCellMargin, "top")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableCellMarginLeft, TDocxDocumentTableCellMargin, "left")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableCellMarginBottom, TDocxDocumentTableCellMargin, "bottom")
QUARNEL_DOCX_ELEMENT(TDocxDocumentTableCellMarginRight, TDocxDocumentTableCellMargin, "right")

class TDocxDocumentTableCellMargins : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tblCellMar"; }
  void SetMargins(int twips);

protected:
  void Initialize() override;
};

class TDocxDocumentTableProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tblPr"; }
  TDocxDocumentTablePropertiesWidth* GetWidth() {
    return FindChild<TDocxDocumentTablePropertiesWidth>(true);
  }
  TDocxDocumentParagraphAlignment* GetAlignment() {
    return FindChild<TDocxDocumentParagraphAlignment>(true);
  }
  TDocxDocumentTableBorders* GetBorders() { return FindChild<TDocxDocumentTableBorders>(true); }
  TDocxDocumentTableCellMargins* GetCellMargins() {
    return FindChild<TDocxDocumentTableCellMargins>(true);
  }
  TDocxDocumentTablePropertiesStyle* GetStyle() {
    return FindChild<TDocxDocumentTablePropertiesStyle>(true);
  }
  void SetAlignment(int index) { GetAlignment()->SetAlignment(index); }

protected:
  void Initialize() override { AddChild<TDocxDocumentTablePropertiesWidth>(); }
};

// Written only when the type is not "auto".
class TDocxDocumentTableCellWidth : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tcW"; }
  bool IsWritten() const override { return GetAttribute("type") != "auto"; }

protected:
  void Initialize() override { SetAttribute("type", "auto"); }
};

// Written only for a span above 1.
class TDocxDocumentTableCellGridSpan : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "gridSpan"; }
  bool IsWritten() const override { return GetSpan() > 1; }
  // The value as an integer; 1 when it is not one.
  int GetSpan() const;
  void SetSpan(int span) { SetVal(std::to_string(span)); }

protected:
  void Initialize() override { SetVal("1"); }
};

enum TDocxVerticalMerge : int { dvmNone = 0, dvmRestart = 1, dvmContinue = 2 };

class TDocxDocumentTableCellVerticalMerge : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "vMerge"; }
  bool IsWritten() const override { return FMerge != dvmNone; }
  TDocxVerticalMerge GetMerge() const { return FMerge; }
  void SetMerge(TDocxVerticalMerge merge);

private:
  TDocxVerticalMerge FMerge = dvmNone;
};

class TDocxDocumentTableCellProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tcPr"; }
  bool IsWritten() const override;
  TDocxDocumentTableCellWidth* GetWidth() { return FindChild<TDocxDocumentTableCellWidth>(true); }
  TDocxDocumentTableCellGridSpan* GetGridSpan() {
    return FindChild<TDocxDocumentTableCellGridSpan>(true);
  }
  TDocxDocumentTableCellVerticalMerge* GetVerticalMerge() {
    return FindChild<TDocxDocumentTableCellVerticalMerge>(true);
  }
  int GetRowSpan() const { return FRowSpan; }
  // Above 1 the cell starts a vertical merge; otherwise it has none.
  void SetRowSpan(int rowSpan);

private:
  int FRowSpan = 1;
};

class TDocxDocumentTableCell : public TDocxContentRoot {
public:
  std::string GetElementName() const override { return "tc"; }
  // Makes sure the cell holds a paragraph and that its last paragraph has no spacing after.
  void WriteXml(TFastXMLWriter& writer) override;
  // Made first among the children whenever it is first asked for.
  TDocxDocumentTableCellProperties* GetCellProperties() {
    return FindFirstChild<TDocxDocumentTableCellProperties>();
  }
  std::string RowRsid;

protected:
  std::string BlockRsid() const override { return RowRsid; }
};

class TDocxDocumentTableRow : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tr"; }
  TDocxDocumentTableCell* AddCell();
  std::string GetRsid() const { return GetAttribute("rsidR"); }
  void SetRsid(std::string rsid) { SetAttribute("rsidR", std::move(rsid)); }
};

class TDocxDocumentTable : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "tbl"; }
  // Expands the row spans into continuation cells (once) and sizes the grid to the rows
  // before the usual write.
  void WriteXml(TFastXMLWriter& writer) override;
  TDocxDocumentTableProperties* GetTableProperties() {
    return FindChild<TDocxDocumentTableProperties>(true);
  }
  TDocxDocumentTableRow* AddRow();
  // The most grid columns a row covers (each cell covers its grid span).
  int GridColumnCount() const;
  // Gives every following row covered by a cell's row span a vertical-merge continuation cell
  // at the same cell position; spans past the last row stop there.
  void ExpandRowSpans();

  std::string RowRsid;
  bool MergeRowSpans = true;

protected:
  void Initialize() override;

private:
  bool FRowSpansExpanded = false;
};

// ---- Sections and fields --------------------------------------------------------------------------

class TDocxDocumentHeaderFooterReference : public TDocxDocumentBase {
public:
  // "default" or "first".
  std::string GetReferenceType() const { return GetAttribute("type"); }
  void SetReferenceType(std::string type) { SetAttribute("type", std::move(type)); }
  // The relationship id of the header or footer part.
  void SetRelationshipId(std::string id) { SetAttribute("r:id", std::move(id)); }
  std::string GetRelationshipId() const { return GetAttribute("r:id"); }
};
QUARNEL_DOCX_ELEMENT(TDocxDocumentHeaderReference, TDocxDocumentHeaderFooterReference,
                     "headerReference")
QUARNEL_DOCX_ELEMENT(TDocxDocumentFooterReference, TDocxDocumentHeaderFooterReference,
                     "footerReference")
QUARNEL_DOCX_ELEMENT(TDocxDocumentSectionPropertiesTitlePage, TDocxDocumentBase, "titlePg")

// A random w:rsidR below 2147483647 as 8 upper-case hexadecimal digits.
std::string NewDocxRsid();

class TDocxDocumentSectionProperties : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "sectPr"; }
  // Adds w:titlePg when a header or footer reference is of the type "first".
  void WriteXml(TFastXMLWriter& writer) override;
  TDocxDocumentHeaderReference* AddHeaderReference(std::string type, std::string relationshipId);
  TDocxDocumentFooterReference* AddFooterReference(std::string type, std::string relationshipId);
  std::string GetRsid() const { return GetAttribute("rsidR"); }

protected:
  void Initialize() override { SetAttribute("rsidR", NewDocxRsid()); }
};

class TDocxDocumentField : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "fldSimple"; }
  virtual std::string GetInstruction() const = 0;
  virtual std::string GetPlaceholderText() const = 0;
  TDocxDocumentTextRun* GetRun() { return FindChild<TDocxDocumentTextRun>(true); }

protected:
  void Initialize() override;
};

class TDocxDocumentFieldFileName : public TDocxDocumentField {
public:
  std::string GetInstruction() const override { return "FILENAME \\* MERGEFORMAT"; }
  std::string GetPlaceholderText() const override { return "Document1"; }
};

class TDocxDocumentFieldPageNumber : public TDocxDocumentField {
public:
  std::string GetInstruction() const override { return "PAGE \\* MERGEFORMAT"; }
  std::string GetPlaceholderText() const override { return "1"; }
};

// The placeholder is the date at the moment the field is made.
class TDocxDocumentFieldDate : public TDocxDocumentField {
public:
  std::string GetInstruction() const override { return "DATE \\@ \"MMMM d, yyyy\""; }
  std::string GetPlaceholderText() const override;
};

// ---- Content roots --------------------------------------------------------------------------------

// Paragraphs and table rows carry the section's w:rsidR; the section properties are written
// after the content, where a body's last section belongs.
class TDocxDocumentBody : public TDocxContentRoot {
public:
  std::string GetElementName() const override { return "body"; }
  void WriteXml(TFastXMLWriter& writer) override;
  TDocxDocumentSectionProperties* SectionProperties() const { return FSectionProperties; }

protected:
  void Initialize() override;
  std::string BlockRsid() const override { return FSectionProperties->GetRsid(); }

private:
  TDocxDocumentSectionProperties* FSectionProperties = nullptr;
};

class TDocxDocument : public TDocxDocumentBase {
public:
  std::string GetElementName() const override { return "document"; }
  TDocxDocumentBody* Body() { return FindChild<TDocxDocumentBody>(true); }

protected:
  void Initialize() override;
};

QUARNEL_DOCX_ELEMENT(TDocxHeader, TDocxContentRoot, "hdr")
QUARNEL_DOCX_ELEMENT(TDocxFooter, TDocxContentRoot, "ftr")
