#pragma once
// The styles part (word/styles.xml): one character style per text style, a paragraph style of
// the default text style, the paragraph style of list paragraphs, and the one table style
// every converted table uses. Every style the writer's documents name is defined here.

#include <string>

#include "client/contractdocs/UnitDocxDocument.h"
#include "client/contractdocs/UnitTextStyles.h"

using TDocxStylesBase = TDocxDocumentBase;

QUARNEL_DOCX_ELEMENT(TDocxStyleName, TDocxStylesBase, "name")
QUARNEL_DOCX_ELEMENT(TDocxStyleBasedOn, TDocxStylesBase, "basedOn")

class TDocxStyle : public TDocxStylesBase {
public:
  std::string GetElementName() const override { return "style"; }
  TDocxStyleName* GetName() { return FindChild<TDocxStyleName>(true); }
  TDocxDocumentTextRunProperties* GetRunProperties() {
    return FindChild<TDocxDocumentTextRunProperties>(true);
  }
  std::string GetStyleId() const { return GetAttribute("styleId"); }
  // Id, name, default flag, fonts, size and font styles of the text style.
  void Fill(const TTextStyle& style);

protected:
  void Initialize() override { InitStyleType(); }
  virtual void InitStyleType() = 0;
};

class TDocxCharacterStyle : public TDocxStyle {
protected:
  void InitStyleType() override { SetAttribute("type", "character"); }
};

class TDocxParagraphStyle : public TDocxStyle {
protected:
  void InitStyleType() override { SetAttribute("type", "paragraph"); }
};

inline constexpr const char* SDocxListParagraphStyle = "ListParagraph";

// The style of list items and numbered clauses ("ListParagraph"), based on the default
// paragraph style when there is one.
class TDocxListParagraphStyle : public TDocxParagraphStyle {
public:
  void SetBasedOn(const std::string& styleId);

protected:
  void Initialize() override;
};

class TDocxTableStyle : public TDocxStyle {
public:
  TDocxDocumentTableProperties* GetTableProperties() {
    return FindChild<TDocxDocumentTableProperties>(true);
  }

protected:
  void InitStyleType() override { SetAttribute("type", "table"); }
};

inline constexpr const char* SDocxDefaultTableStyle = "DefaultTableStyle";

class TDocxStyles : public TDocxStylesBase {
public:
  std::string GetElementName() const override { return "styles"; }
  // Replaces the character and paragraph styles (the table style stays): a character style
  // per text style in list order, then a paragraph style of the default one, which is
  // returned (nullptr without a default), then the list paragraph style based on it. The
  // paragraph style's id is the text style's name followed by "Paragraph" (and a number when
  // a text style already has that name), so that no two styles share an id.
  TDocxParagraphStyle* SetTextStyles(const TTextStyles& textStyles);
  // Made on the first call, with single borders of size 4 and cell margins of 108.
  TDocxTableStyle* GetDefaultTableStyle();

protected:
  void Initialize() override { AddChild<TDocxListParagraphStyle>(); }

private:
  TDocxTableStyle* FDefaultTableStyle = nullptr;
};
