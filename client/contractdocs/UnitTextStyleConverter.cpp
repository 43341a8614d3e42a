/*
 * Copies the live styles of a service list into new plain records that the caller owns, folding
 * the three font flags into one bit set.
 */
#include "client/contractdocs/UnitTextStyleConverter.h"

#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyles.h"

std::unique_ptr<TTextStyles> TTextStyleConverter::Convert(TQVTextStyles& styles) {
  auto result = std::make_unique<TTextStyles>();
  TQVTextStyleList& list = styles.GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVTextStyle& source = list.GetItem(i);
    if (source.GetIsDeleted().GetAsBoolean()) continue;
    TTextStyle& style = result->Add();
    style.Name = source.GetName().GetAsString();
    style.IsDefault = source.GetIsDefault().GetAsBoolean();
    style.FontName = source.GetFontName().GetAsString();
    // A missing size becomes -1, which HasSize treats as none, so 0 stays a real size.
    style.Size = source.GetSize().HasValue() ? source.GetSize().GetAsInteger() : -1;
    // Bold and underline without italic give 1 + 4 = 5.
    style.Styles = (source.GetIsBold().GetAsBoolean() ? tsBold : 0) | (source.GetIsItalic().GetAsBoolean() ? tsItalic : 0) |
                   (source.GetIsUnderline().GetAsBoolean() ? tsUnderline : 0);
  }
  return result;
}
