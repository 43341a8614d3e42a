/*
 * Fills the styles part from the program's text styles. SetTextStyles rebuilds the character and
 * paragraph styles through Fill and links the list style to the default one, while the table style
 * is made once and kept apart from that rebuild.
 */
#include "client/contractdocs/UnitDocxStyles.h"

void TDocxStyle::Fill(const TTextStyle& style) {
  SetAttribute("styleId", style.Name);
  GetName()->SetVal(style.Name);
  SetAttribute("default", style.IsDefault ? "1" : "0");
  if (!style.FontName.empty()) GetRunProperties()->GetFonts()->SetFont(style.FontName);
  if (style.HasSize()) GetRunProperties()->SetFontSize(style.Size);
  GetRunProperties()->SetFontStyles(style.Styles);
}

void TDocxListParagraphStyle::Initialize() {
  TDocxParagraphStyle::Initialize();
  SetAttribute("styleId", SDocxListParagraphStyle);
  GetName()->SetVal("List Paragraph");
}

void TDocxListParagraphStyle::SetBasedOn(const std::string& styleId) {
  FindChild<TDocxStyleBasedOn>(true)->SetVal(styleId);
}

TDocxParagraphStyle* TDocxStyles::SetTextStyles(const TTextStyles& textStyles) {
  // Runs backwards so that a deletion does not shift indexes still to be visited. The list
  // paragraph style is a paragraph style too, so it goes here and is added again below.
  for (int i = Children().Count() - 1; i >= 0; --i) {
    TDocxObject* child = Children().Items(i);
    if (dynamic_cast<TDocxCharacterStyle*>(child) || dynamic_cast<TDocxParagraphStyle*>(child))
      Children().Delete(i);
  }
  for (int i = 0; i < textStyles.Count(); ++i)
    AddChild<TDocxCharacterStyle>()->Fill(textStyles.GetItem(i));
  const TTextStyle* defaultStyle = textStyles.GetDefault();
  TDocxParagraphStyle* paragraphStyle = nullptr;
  if (defaultStyle) {
    paragraphStyle = AddChild<TDocxParagraphStyle>();
    paragraphStyle->Fill(*defaultStyle);
    // The two built-in ids count as taken: a default style named "List" would give
    // "ListParagraph", so it becomes "ListParagraph2".
    const auto taken = [&](const std::string& id) {
      for (int i = 0; i < textStyles.Count(); ++i)
        if (textStyles.GetItem(i).Name == id) return true;
      return id == SDocxListParagraphStyle || id == SDocxDefaultTableStyle;
    };
    std::string id = defaultStyle->Name + "Paragraph";
    for (int n = 2; taken(id); ++n) id = defaultStyle->Name + "Paragraph" + std::to_string(n);
    paragraphStyle->SetAttribute("styleId", id);
  }
  auto* listStyle = AddChild<TDocxListParagraphStyle>();
  if (paragraphStyle) listStyle->SetBasedOn(paragraphStyle->GetStyleId());
  return paragraphStyle;
}

TDocxTableStyle* TDocxStyles::GetDefaultTableStyle() {
  // The cached pointer is not owned; it stays valid across SetTextStyles, which does not delete
  // table styles.
  if (FDefaultTableStyle) return FDefaultTableStyle;
  FDefaultTableStyle = AddChild<TDocxTableStyle>();
  FDefaultTableStyle->SetAttribute("styleId", SDocxDefaultTableStyle);
  FDefaultTableStyle->GetName()->SetVal(SDocxDefaultTableStyle);
  TDocxDocumentTableProperties* properties = FDefaultTableStyle->GetTableProperties();
  properties->GetBorders()->SetBorderSize(4);
  properties->GetCellMargins()->SetMargins(108);
  return FDefaultTableStyle;
}
