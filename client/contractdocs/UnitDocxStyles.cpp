#include "client/contractdocs/UnitDocxStyles.h"

void TDocxStyle::Fill(const TTextStyle& style) {
  SetAttribute("styleId", style.Name);
  GetName()->SetVal(style.Name);
  SetAttribute("default", style.IsDefault ? "1" : "0");
  if (!style.FontName.empty()) GetRunProperties()->GetFonts()->SetFont(style.FontName);
  if (style.HasSize()) GetRunProperties()->SetFontSize(style.Size);
  GetRunProperties()->SetFontStyles(style.Styles);
}

TDocxParagraphStyle* TDocxStyles::SetTextStyles(const TTextStyles& textStyles) {
  for (int i = Children().Count() - 1; i >= 0; --i) {
    TDocxObject* child = Children().Items(i);
    if (dynamic_cast<TDocxCharacterStyle*>(child) || dynamic_cast<TDocxParagraphStyle*>(child))
      Children().Delete(i);
  }
  for (int i = 0; i < textStyles.Count(); ++i)
    AddChild<TDocxCharacterStyle>()->Fill(textStyles.GetItem(i));
  const TTextStyle* defaultStyle = textStyles.GetDefault();
  if (!defaultStyle) return nullptr;
  auto* paragraphStyle = AddChild<TDocxParagraphStyle>();
  paragraphStyle->Fill(*defaultStyle);
  return paragraphStyle;
}

TDocxTableStyle* TDocxStyles::GetDefaultTableStyle() {
  if (FDefaultTableStyle) return FDefaultTableStyle;
  FDefaultTableStyle = AddChild<TDocxTableStyle>();
  FDefaultTableStyle->SetAttribute("styleId", SDocxDefaultTableStyle);
  FDefaultTableStyle->GetName()->SetVal(SDocxDefaultTableStyle);
  TDocxDocumentTableProperties* properties = FDefaultTableStyle->GetTableProperties();
  properties->GetBorders()->SetBorderSize(4);
  properties->GetCellMargins()->SetMargins(108);
  return FDefaultTableStyle;
}
