#pragma once
// Named text styles as plain records: what the HTML editor, the font dialog and the Word
// conversion work with, and the CSS text that shows them while editing.

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(ETextStyleError, EQuarnelError)

enum TTextStyleBit : int { tsBold = 1, tsItalic = 2, tsUnderline = 4 };

// The name rules both style classes share; empty when the name passes, else which rule failed.
enum class TStyleNameFault { None, Empty, InvalidCharacters, NotBeginningWithLetter };
TStyleNameFault CheckStyleName(const std::string& name);

class TTextStyle {
public:
  std::string Name;
  std::string FontName;  // empty: none of its own
  int Size = -1;         // points; -1: none of its own
  int Styles = 0;        // TTextStyleBit set
  bool IsDefault = false;

  void Assign(const TTextStyle& other);
  bool HasSize() const { return Size >= 0; }
  bool IsBold() const { return (Styles & tsBold) != 0; }
  bool IsItalic() const { return (Styles & tsItalic) != 0; }
  bool IsUnderline() const { return (Styles & tsUnderline) != 0; }
  // ETextStyleError for a name the rules refuse.
  bool Validate() const;
  void ValidateName() const;
};

class TTextStyles {
public:
  TTextStyle& Add();
  // A copy of each of the other's styles; nullptr leaves the list empty.
  void Assign(const TTextStyles* other);
  void Clear() { FItems.clear(); }
  void Delete(int index);
  void Remove(const TTextStyle& style);
  int Count() const { return static_cast<int>(FItems.size()); }
  TTextStyle& GetItem(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  TTextStyle* GetDefault() const;
  // Case-insensitive; nullptr when none.
  TTextStyle* FindByName(const std::string& name) const;
  // Not empty, one default with font and size, valid names, unique names; ETextStyleError.
  bool Validate() const;
  void ValidateNotEmpty() const;
  void ValidateDefault() const;
  void ValidateStyles() const;
  void ValidateUniqueNames() const;

private:
  std::vector<std::unique_ptr<TTextStyle>> FItems;
};

class TCSSFileWriter {
public:
  // Lines is emptied and filled with one rule a line: body and td with the default style, then
  // one class per style.
  void Write(const TTextStyles& styles, TStringList& lines);
  std::string FormatDeclarations(const TTextStyle& style) const;

private:
  const TTextStyles* FStyles = nullptr;
};
