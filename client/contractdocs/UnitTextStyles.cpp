#include "client/contractdocs/UnitTextStyles.h"

#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* SNoStyleName = "Please specify a name for this style";
constexpr const char* SInvalidCharacters =
    "The style name \"%s\" contains one or more invalid characters.  Only letters and numbers are allowed in the "
    "style name.";
constexpr const char* SMustBeginWithLetter =
    "The style name \"%s\" is invalid because it does not begin with a letter.  Style names must always begin with "
    "a letter.";
constexpr const char* SNoStyles = "At least one text style must be specified.";
constexpr const char* SDuplicateNames =
    "The style name \"%s\" is defined more than once.  Please ensure all style names are unique and try again.";
constexpr const char* SOneDefault =
    "One and only one style may be specified as the default text style.  Please set a default text style and try "
    "again.";
constexpr const char* SDefaultNeedsFont = "The default text style must specify a font name and size.";

// Plain range tests, independent of the locale, so the bytes of an accented UTF-8 letter are
// refused.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// The order decides which fault is reported: an empty name is caught first, which also makes
// front() valid, and bad characters come before the first-letter rule. So 1-A gives
// InvalidCharacters, 1A gives NotBeginningWithLetter and A1 passes.
TStyleNameFault CheckStyleName(const std::string& name) {
  if (name.empty()) return TStyleNameFault::Empty;
  for (char c : name)
    if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9')) return TStyleNameFault::InvalidCharacters;
  if (!IsAsciiLetter(name.front())) return TStyleNameFault::NotBeginningWithLetter;
  return TStyleNameFault::None;
}

void TTextStyle::Assign(const TTextStyle& other) {
  Name = other.Name;
  FontName = other.FontName;
  Size = other.Size;
  Styles = other.Styles;
  IsDefault = other.IsDefault;
}

bool TTextStyle::Validate() const {
  ValidateName();
  return true;
}

void TTextStyle::ValidateName() const {
  switch (CheckStyleName(Name)) {
    case TStyleNameFault::None: return;
    case TStyleNameFault::Empty: throw ETextStyleError(SNoStyleName);
    case TStyleNameFault::InvalidCharacters: throw ETextStyleError(Format(SInvalidCharacters, {Name}));
    case TStyleNameFault::NotBeginningWithLetter: throw ETextStyleError(Format(SMustBeginWithLetter, {Name}));
  }
}

TTextStyle& TTextStyles::Add() {
  FItems.push_back(std::make_unique<TTextStyle>());
  // The style is allocated on its own, so this reference stays good when the vector grows; it ends
  // with Delete, Remove or Clear.
  return *FItems.back();
}

void TTextStyles::Assign(const TTextStyles* other) {
  Clear();
  if (other == nullptr) return;
  for (int i = 0; i < other->Count(); ++i) Add().Assign(other->GetItem(i));
}

void TTextStyles::Delete(int index) {
  if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", {index}));
  FItems.erase(FItems.begin() + index);
}

// Goes by address, not by name or content, so a copy of a listed style removes nothing. It returns
// right after Delete because the indexes have shifted and style no longer exists.
void TTextStyles::Remove(const TTextStyle& style) {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)].get() == &style) return Delete(i);
}

// The first flagged style wins if several are flagged; only Validate insists on exactly one.
TTextStyle* TTextStyles::GetDefault() const {
  for (const auto& style : FItems)
    if (style->IsDefault) return style.get();
  return nullptr;
}

TTextStyle* TTextStyles::FindByName(const std::string& name) const {
  for (const auto& style : FItems)
    if (SameText(style->Name, name)) return style.get();
  return nullptr;
}

bool TTextStyles::Validate() const {
  // Goes first so that an empty list gets its own message instead of the one about the default
  // style.
  ValidateNotEmpty();
  ValidateDefault();
  ValidateStyles();
  ValidateUniqueNames();
  return true;
}

void TTextStyles::ValidateNotEmpty() const {
  if (FItems.empty()) throw ETextStyleError(SNoStyles);
}

void TTextStyles::ValidateDefault() const {
  int defaults = 0;
  for (const auto& style : FItems)
    if (style->IsDefault) ++defaults;
  if (defaults != 1) throw ETextStyleError(SOneDefault);
  // Cannot be null here, because the count above was exactly 1.
  const TTextStyle& style = *GetDefault();
  if (style.FontName.empty() || !style.HasSize()) throw ETextStyleError(SDefaultNeedsFont);
}

void TTextStyles::ValidateStyles() const {
  for (const auto& style : FItems) style->Validate();
}

void TTextStyles::ValidateUniqueNames() const {
  for (size_t i = 0; i < FItems.size(); ++i)
    for (size_t j = i + 1; j < FItems.size(); ++j)
      if (SameText(FItems[i]->Name, FItems[j]->Name)) throw ETextStyleError(Format(SDuplicateNames, {FItems[i]->Name}));
}

void TCSSFileWriter::Write(const TTextStyles& styles, TStringList& lines) {
  // Gives FormatDeclarations access to the default style; reset at the end because the list
  // belongs to the caller.
  FStyles = &styles;
  lines.Clear();
  if (const TTextStyle* fallback = styles.GetDefault()) {
    const std::string declarations = FormatDeclarations(*fallback);
    lines.Add(Format("%s {%s}", {"body", declarations}));
    lines.Add(Format("%s {%s}", {"td", declarations}));
  }
  for (int i = 0; i < styles.Count(); ++i) {
    const TTextStyle& style = styles.GetItem(i);
    lines.Add(Format(".%s {%s}", {style.Name, FormatDeclarations(style)}));
  }
  FStyles = nullptr;
}

// A bold style without font or size, beside a default of Arial 10, gives font-family Arial,
// font-size 10pt and font-weight bold. Bold, italic and underline are not taken from the default.
// While FStyles is null, only the style's own values are used.
std::string TCSSFileWriter::FormatDeclarations(const TTextStyle& style) const {
  // Without a font or size of its own a style takes the default style's; a list without a
  // default style leaves the declaration out.
  const TTextStyle* fallback = FStyles != nullptr ? FStyles->GetDefault() : nullptr;
  std::string text = "color: #000000; ";
  const std::string& font = !style.FontName.empty() || fallback == nullptr ? style.FontName : fallback->FontName;
  if (!font.empty()) text += Format("font-family: %s; ", {font});
  const int size = style.HasSize() || fallback == nullptr ? style.Size : fallback->Size;
  if (size >= 0) text += Format("font-size: %dpt; ", {size});
  text += Format("font-weight: %s; ", {style.IsBold() ? "bold" : "normal"});
  text += Format("font-style: %s; ", {style.IsItalic() ? "italic" : "normal"});
  text += Format("text-decoration: %s; ", {style.IsUnderline() ? "underline" : "none"});
  return text;
}
