#pragma once
// HTML to Word: the clause HTML is read forward only, and every element and text node becomes a
// short-lived node object, of a class chosen by tag name (or tag name and first CSS class), that
// appends paragraphs, runs, tables, list numbering and fields to the current content root.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/FastStringList.h"
#include "client/contractdocs/UnitDocxFile.h"
#include "client/contractdocs/UnitFastXMLReaderUTF8.h"
#include "client/contractdocs/UnitTextStyles.h"

QUARNEL_DECLARE_ERROR(EHtmlToDocxError, EDocxError)

inline constexpr const char* SHtmlListItemOutsideList =
    "Invalid HTML: An <li> tag is not within a parent <ul> or <ol> tag.";
// %d: the limit.
inline constexpr const char* SHtmlNestedTooDeeply =
    "Invalid HTML: The elements are nested more than %d levels deep.";
// Deeper HTML ends the conversion: every level is a frame of the recursive walk.
inline constexpr int MaxHtmlNestingDepth = 256;
// Larger spans of a table cell count as these, as in a browser.
inline constexpr int MaxHtmlColSpan = 1000;
inline constexpr int MaxHtmlRowSpan = 65534;

class THtmlToDocxReader;
class THtmlNodeToDocxObject;

// Left needs no element; one already there is overwritten.
void AlignDocxParagraph(TDocxDocumentParagraph& paragraph, int alignment);
// The left indentation of a paragraph, 0 when it has none.
int DocxParagraphLeftIndent(TDocxDocumentParagraph& paragraph);

// The parsed inline CSS of one node.
class THtmlNodeStyleReader {
public:
  void Parse(const std::string& styleText);
  // The value of a property in a normalised style text; empty when absent.
  static std::string GetPropertyValue(const std::string& normalised, const std::string& name);
  static std::string Normalise(const std::string& styleText);

  TDocxFontStyles FontStylesOn = 0;
  TDocxFontStyles FontStylesOff = 0;
  int Alignment = daLeft;
  bool HasAlignment = false;
  // Twips.
  int PaddingLeft = 0;
  int PaddingTop = 0;
  int PaddingRight = 0;
  int PaddingBottom = 0;
};

// What the registry holds for a node class: its key parts and how to make one.
struct THtmlNodeClass {
  using TCreate = std::function<std::unique_ptr<THtmlNodeToDocxObject>(THtmlToDocxReader&,
                                                                       THtmlNodeToDocxObject*)>;
  std::string TagName;
  std::string StyleClass;
  TCreate Create;
};

template <class T>
THtmlNodeClass HtmlNodeClassOf() {
  return {T::GetTagName(), T::GetStyleClass(),
          [](THtmlToDocxReader& reader, THtmlNodeToDocxObject* parent) {
            return std::unique_ptr<THtmlNodeToDocxObject>(new T(reader, parent));
          }};
}

// A node's converted children that can still be asked for: the last two (a field takes the
// formatting of the one before it) and those that later siblings look for (NeededBySiblings);
// the others are freed as soon as a new child comes, so the node tree stays as deep as the HTML
// and no wider.
class THtmlNodeToDocxObjectList {
public:
  void Add(std::unique_ptr<THtmlNodeToDocxObject> node);
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  THtmlNodeToDocxObject* Items(int index) const { return FItems.at(static_cast<size_t>(index)).get(); }

private:
  std::vector<std::unique_ptr<THtmlNodeToDocxObject>> FItems;
};

// One HTML node while it is being converted.
class THtmlNodeToDocxObject {
public:
  THtmlNodeToDocxObject(THtmlToDocxReader& reader, THtmlNodeToDocxObject* parent);
  virtual ~THtmlNodeToDocxObject();
  THtmlNodeToDocxObject(const THtmlNodeToDocxObject&) = delete;
  THtmlNodeToDocxObject& operator=(const THtmlNodeToDocxObject&) = delete;

  virtual void CreateDocxObject() { DocxObject = nullptr; }
  virtual void ConvertChildren();
  virtual void ConvertChild();
  virtual void ReadStyle();
  virtual void ReadFontStyles();
  virtual void ReadTextStyle();
  // ReadStyle, ReadFontStyles, ReadTextStyle, CreateDocxObject, ConvertChildren, then the
  // reader's OnNodeConverted.
  virtual void Convert();
  // The table cell this node made for its content; nullptr for every node but a cell's.
  virtual TDocxDocumentTableCell* OwnCell() const { return nullptr; }
  // Kept in the parent's Children once converted, for the siblings after it.
  virtual bool NeededBySiblings() const { return false; }
  static std::string GetTagName() { return {}; }
  static std::string GetStyleClass() { return {}; }

  // The nearest ancestor of that class or a descendant of it; nullptr when none.
  template <class T>
  T* FindAncestor() const {
    for (THtmlNodeToDocxObject* node = Parent; node; node = node->Parent)
      if (auto* found = dynamic_cast<T*>(node)) return found;
    return nullptr;
  }
  template <class T>
  int CountAncestors() const {
    int count = 0;
    for (THtmlNodeToDocxObject* node = Parent; node; node = node->Parent)
      if (dynamic_cast<T*>(node)) ++count;
    return count;
  }

  // A paragraph of that class in the enclosing table cell or the content root, aligned, made
  // the current one.
  template <class T = TDocxDocumentParagraph>
  T* NewParagraph() {
    const THtmlNodeToDocxObject* cellNode = nullptr;
    T* paragraph = ParagraphTarget(cellNode).template AddParagraph<T>();
    FinishNewParagraph(*paragraph, cellNode);
    return paragraph;
  }
  TDocxDocumentParagraph* GetCurrentParagraph();

  THtmlToDocxReader& Reader;
  THtmlNodeToDocxObject* Parent;
  TDocxObject* DocxObject = nullptr;
  TDocxFontStyles FontStyles = 0;
  // The node's own inline CSS once ReadStyle has run (an empty one when it has none).
  const THtmlNodeStyleReader* StyleReader = nullptr;
  std::string TextStyleName;
  THtmlNodeToDocxObjectList Children;
  // Elements from the root to this node.
  int Depth = 0;

protected:
  // EHtmlToDocxError SHtmlNestedTooDeeply when the element the reader stands on would be one
  // level too many.
  void CheckChildDepth() const;
  TDocxContentRoot& ContentRoot() const;
  TFastXMLReaderUTF8& Xml() const;
  // The cell of the nearest table-cell ancestor that made one; nullptr outside tables.
  TDocxDocumentTableCell* EnclosingCell(const THtmlNodeToDocxObject** cellNode = nullptr) const;

private:
  // The enclosing cell, or the content root; cellNode is the cell's node or nullptr.
  TDocxContentRoot& ParagraphTarget(const THtmlNodeToDocxObject*& cellNode) const;
  void FinishNewParagraph(TDocxDocumentParagraph& paragraph, const THtmlNodeToDocxObject* cellNode);

  THtmlNodeStyleReader FStyle;
};

// Text: a run of the current paragraph.
class THtmlNodeToDocxObjectTextRunText : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  void ConvertChildren() override {}
};

// Anything unregistered: transparent.
class THtmlNodeToDocxObjectDefault : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
};

class THtmlNodeToDocxObjectParagraph : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  static std::string GetTagName() { return "p"; }
};

class THtmlNodeToDocxObjectFontStyle : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void ReadFontStyles() override;
  virtual TDocxFontStyle GetFontStyle() const = 0;
};
class THtmlNodeToDocxObjectFontStyleBold : public THtmlNodeToDocxObjectFontStyle {
public:
  using THtmlNodeToDocxObjectFontStyle::THtmlNodeToDocxObjectFontStyle;
  TDocxFontStyle GetFontStyle() const override { return dfsBold; }
  static std::string GetTagName() { return "b"; }
};
class THtmlNodeToDocxObjectFontStyleStrong : public THtmlNodeToDocxObjectFontStyleBold {
public:
  using THtmlNodeToDocxObjectFontStyleBold::THtmlNodeToDocxObjectFontStyleBold;
  static std::string GetTagName() { return "strong"; }
};
class THtmlNodeToDocxObjectFontStyleItalic : public THtmlNodeToDocxObjectFontStyle {
public:
  using THtmlNodeToDocxObjectFontStyle::THtmlNodeToDocxObjectFontStyle;
  TDocxFontStyle GetFontStyle() const override { return dfsItalic; }
  static std::string GetTagName() { return "i"; }
};
class THtmlNodeToDocxObjectFontStyleEm : public THtmlNodeToDocxObjectFontStyleItalic {
public:
  using THtmlNodeToDocxObjectFontStyleItalic::THtmlNodeToDocxObjectFontStyleItalic;
  static std::string GetTagName() { return "em"; }
};
class THtmlNodeToDocxObjectFontStyleUnderline : public THtmlNodeToDocxObjectFontStyle {
public:
  using THtmlNodeToDocxObjectFontStyle::THtmlNodeToDocxObjectFontStyle;
  TDocxFontStyle GetFontStyle() const override { return dfsUnderline; }
  static std::string GetTagName() { return "u"; }
};

class THtmlNodeToDocxObjectLineBreak : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  static std::string GetTagName() { return "br"; }
};

class THtmlNodeToDocxObjectPageBreak : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  static std::string GetTagName() { return "pagebreak"; }
};

class THtmlNodeToDocxObjectListBase : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  virtual void AssignNumbering() = 0;
  TDocxNumber* Number = nullptr;
};
class THtmlNodeToDocxObjectUnorderedList : public THtmlNodeToDocxObjectListBase {
public:
  using THtmlNodeToDocxObjectListBase::THtmlNodeToDocxObjectListBase;
  void AssignNumbering() override;
  static std::string GetTagName() { return "ul"; }
};
class THtmlNodeToDocxObjectOrderedList : public THtmlNodeToDocxObjectListBase {
public:
  using THtmlNodeToDocxObjectListBase::THtmlNodeToDocxObjectListBase;
  void AssignNumbering() override;
  static std::string GetTagName() { return "ol"; }
};

class THtmlNodeToDocxObjectListItem : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  virtual void AssignNumId(TDocxDocumentListParagraph& paragraph);
  static std::string GetTagName() { return "li"; }
};

class THtmlNodeToDocxObjectTable : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override { DocxObject = CreateTable(); }
  void ConvertChildren() override;
  virtual TDocxDocumentTable* CreateTable();
  static std::string GetTagName() { return "table"; }
};

// Without a table ancestor: transparent.
class THtmlNodeToDocxObjectTableRow : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  static std::string GetTagName() { return "tr"; }
};

// Without a row ancestor: transparent.
class THtmlNodeToDocxObjectTableCell : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  TDocxDocumentTableCell* Cell() const { return dynamic_cast<TDocxDocumentTableCell*>(DocxObject); }
  TDocxDocumentTableCell* OwnCell() const override { return Cell(); }
  static std::string GetTagName() { return "td"; }
};

// A captured chart: a picture of the document when its src is one of the reader's picture
// files, else nothing (the markup cannot make the writer read another file). Its size is the
// img's width and height in pixels, else the picture's own.
class THtmlNodeToDocxObjectImage : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  static std::string GetTagName() { return "img"; }
};

// %s: the picture's file.
inline constexpr const char* SHtmlPictureUnreadable = "The picture \"%s\" could not be read as a PNG image.";
// Larger picture files are refused.
inline constexpr size_t MaxDocxPictureBytes = 64u << 20;

// The one registry of node classes, keyed "tag" or "tag.class" in lower case.
class THtmlNodeToDocxObjectFactory {
public:
  // The first registration of a key wins.
  void RegisterNodeClass(const THtmlNodeClass& nodeClass);
  // The class for the node the reader stands on.
  const THtmlNodeClass& GetNodeClass(TFastXMLReader& xmlReader) const;
  const TFastStringList& Keys() const { return FKeys; }

private:
  TFastStringList FKeys;
  std::vector<THtmlNodeClass> FClasses;
  // Per class, its key's tag and style class in lower case, matched without copies.
  std::vector<std::pair<std::string, std::string>> FKeyParts;
};

THtmlNodeToDocxObjectFactory& HtmlNodeToDocxObjectFactory();
void RegisterHtmlNodeClass(const THtmlNodeClass& nodeClass);
// The generic classes, in their fixed order; the start-up hub calls it before the contract
// classes.
void RegisterHtmlToDocxNodeClasses();

using THtmlNodeConvertedEvent = std::function<void(THtmlToDocxReader& sender, THtmlNodeToDocxObject& node)>;

// The state of one conversion.
class THtmlToDocxReader {
public:
  THtmlToDocxReader();
  virtual ~THtmlToDocxReader();
  THtmlToDocxReader(const THtmlToDocxReader&) = delete;
  THtmlToDocxReader& operator=(const THtmlToDocxReader&) = delete;

  virtual void ConvertDocument(const std::string& html);
  // Converts UTF-8 html into contentRoot; the current paragraph carries over.
  virtual void Convert(TDocxContentRoot& contentRoot, const std::string& html);
  virtual void Reset();
  void SetTextStyles(const TTextStyles* styles);

  TFastXMLReaderUTF8 XmlReader;
  std::unique_ptr<TDocxFile> DocxFile;
  TTextStyles TextStyles;
  TDocxDocumentParagraph* CurrentParagraph = nullptr;
  TDocxContentRoot* ContentRoot = nullptr;
  THtmlNodeConvertedEvent OnNodeConverted;
  // The image files an img may embed (pictures go into the document body only).
  std::vector<std::string> PictureFiles;
};

class THtmlToDocxConverter {
public:
  THtmlToDocxConverter();
  void SetTextStyles(const TTextStyles* styles);
  // A fresh reader and package with the text styles, then html (UTF-8) into the body.
  void ConvertHtml(const std::string& html);
  TDocxFile& GetDocxFile() const { return *Reader->DocxFile; }
  // EDocxError SDocxFileCannotBeModified when an existing file cannot be replaced; the old file
  // stays until the new one is complete.
  void SaveToFile(const std::string& fileName) const;

  TTextStyles TextStyles;
  std::unique_ptr<THtmlToDocxReader> Reader;
  THtmlNodeConvertedEvent OnNodeConverted;
  // Handed to the reader: the image files an img may embed.
  std::vector<std::string> PictureFiles;
};

// A "default" part with html, then a "first" part with html or, when the first page shows none,
// with nothing.
void AddDocxHeaders(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                    const std::string& html, bool showOnFirstPage);
void AddDocxFooters(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                    const std::string& html, bool showOnFirstPage);
void AddDocxHeader(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                   const std::string& referenceType, const std::string& html);
void AddDocxFooter(THtmlToDocxConverter& converter, TDocxDocumentSectionProperties& sectionProperties,
                   const std::string& referenceType, const std::string& html);
