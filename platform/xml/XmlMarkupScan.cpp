// A linear pass over a document's bytes before libxml2 builds a tree. libxml2 checks each
// attribute of a start tag against all earlier ones, so one element with a few hundred thousand
// attributes costs minutes of CPU; no real document comes near the limit checked here.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/rtl/Utf8Text.h"
#include "platform/xml/XmlDomInternal.h"
#include "platform/xml/XmlMarkupLimits.h"

namespace xmldom_detail {

namespace {

// Reads the text as a row of code units: one byte, or (with detect) two or four in either order,
// as the first bytes tell (the way an XML parser detects its encoding before any declaration).
class TUnits {
public:
  TUnits(std::string_view bytes, bool detect) : FBytes(bytes) {
    FCount = bytes.size();
    if (!detect) return;
    auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    const unsigned b0 = at(0), b1 = at(1), b2 = at(2), b3 = at(3);
    if (b0 == 0 && b1 == 0 && ((b2 == 0xFE && b3 == 0xFF) || (b2 == 0 && b3 == 0x3C))) {
      FWidth = 4;
      FBigEndian = true;
    } else if (b0 == 0xFF && b1 == 0xFE && b2 == 0 && b3 == 0) {
      FWidth = 4;
    } else if (b0 == 0x3C && b1 == 0 && b2 == 0 && b3 == 0) {
      FWidth = 4;
    } else if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == 0x3C)) {
      FWidth = 2;
      FBigEndian = true;
    } else if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0x3C && b1 == 0)) {
      FWidth = 2;
    } else if (b0 == 0x4C && b1 == 0x6F && b2 == 0xA7 && b3 == 0x94) {
      FEbcdic = true;
    }
    FCount = bytes.size() / FWidth;
  }

  std::size_t Width() const noexcept { return FWidth; }
  bool Ebcdic() const noexcept { return FEbcdic; }
  std::size_t Count() const noexcept { return FCount; }
  // The unit at i; 0 past the end. Units from 0x80 on are never markup.
  std::uint32_t operator[](std::size_t i) const noexcept {
    if (i >= FCount) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data()) + i * FWidth;
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < FWidth; ++k)
      value |= static_cast<std::uint32_t>(p[k]) << (8 * (FBigEndian ? FWidth - 1 - k : k));
    return value;
  }
  bool StartsWith(std::size_t i, const char* ascii) const noexcept {
    for (std::size_t k = 0; ascii[k] != 0; ++k)
      if ((*this)[i + k] != static_cast<unsigned char>(ascii[k])) return false;
    return true;
  }

private:
  std::string_view FBytes;
  std::size_t FWidth = 1;
  bool FBigEndian = false;
  bool FEbcdic = false;
  std::size_t FCount = 0;
};

// Index just past the first occurrence of the ASCII marker at or after i; Count() when none.
std::size_t PastMarker(const TUnits& units, std::size_t i, const char* marker) {
  const auto first = static_cast<unsigned char>(marker[0]);
  for (; i < units.Count(); ++i)
    if (units[i] == first && units.StartsWith(i, marker)) return i + std::strlen(marker);
  return units.Count();
}

// The encoding named by a leading XML declaration, upper-cased; empty when none.
std::string DeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return {};
  const std::size_t end = bytes.find("?>");
  const std::string_view decl = bytes.substr(0, end);
  std::size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  at = decl.find_first_of("\"'", at);
  if (at == std::string_view::npos) return {};
  const std::size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return {};
  std::string name(decl.substr(at + 1, close - at - 1));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// Single-byte and multi-byte encodings in which a byte below 0x80 is always that ASCII
// character, so that the byte pass sees the markup the parser sees.
bool KeepsAsciiMarkup(const std::string& name) {
  static const char* const prefixes[] = {"UTF-8", "UTF8", "US-ASCII", "ASCII", "ISO-8859", "ISO8859", "ISO_8859",
                                         "LATIN", "WINDOWS-", "CP12", "CP8", "IBM8", "KOI8", "SHIFT_JIS", "SHIFT-JIS",
                                         "SJIS", "MS_KANJI", "CP932", "WINDOWS-31J", "EUC-", "EUC_", "GB2312", "GBK",
                                         "GB18030", "CP936", "BIG5", "CP949", "CP950", "TIS-620", "MAC"};
  for (const char* prefix : prefixes)
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  return false;
}

bool IsNameStart(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

// The blanks of libxml2's HTML parser (no form feed).
bool IsHtmlSpace(std::uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::uint32_t AsciiLower(std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Index just past the quoted literal that starts at i (the end when it is not closed).
std::size_t PastQuoted(const TUnits& units, std::size_t i) {
  const std::uint32_t quote = units[i];
  std::size_t j = i + 1;
  while (j < units.Count() && units[j] != quote) ++j;
  return j + 1;
}

bool IsAsciiLetter(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsHtmlNameChar(std::uint32_t c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':';
}

// Whether the ASCII word (lower case) stands at i, in any case.
bool WordAt(const TUnits& units, std::size_t i, const char* word) {
  for (std::size_t k = 0; word[k] != 0; ++k)
    if (AsciiLower(units[i + k]) != static_cast<unsigned char>(word[k])) return false;
  return true;
}

std::size_t PastHtmlSpace(const TUnits& units, std::size_t i) {
  while (i < units.Count() && IsHtmlSpace(units[i])) ++i;
  return i;
}

// The markup at i (a "<") as libxml2's HTML parser reads it: where the parser sees no markup,
// neither does the census, so that no quote of a comment, instruction or end tag makes it skip
// markup the parser reads. A start tag's attributes are counted by name (values may go unquoted
// or be left out); script and style hold raw text up to their end tag. Returns the index to go
// on from. The parser's recovery mode (recovering) changes where raw text ends.
template <class TNote>
std::size_t PastHtmlMarkup(const TUnits& units, std::size_t i, TNote& note, bool recovering) {
  const std::size_t n = units.Count();
  const std::uint32_t next = units[i + 1];
  if (units.StartsWith(i, "<!--")) {
    for (std::size_t j = i + 4; j < n; ++j)
      if (units.StartsWith(j, "-->")) return j + 3;
      else if (units.StartsWith(j, "--!>")) return j + 4;
    return n;
  }
  if (next == '!' && WordAt(units, i + 2, "doctype")) {
    // Name, then the literals of an external id (quoted, ">" inside them kept), then anything up
    // to the first ">".
    std::size_t j = PastHtmlSpace(units, i + 9);
    while (j < n && !IsHtmlSpace(units[j]) && units[j] != '>') ++j;
    j = PastHtmlSpace(units, j);
    int literals = 0;
    if (WordAt(units, j, "public")) literals = 2;
    else if (WordAt(units, j, "system")) literals = 1;
    if (literals > 0) j += 6;
    for (; literals > 0; --literals) {
      j = PastHtmlSpace(units, j);
      if (units[j] != '"' && units[j] != '\'') break;
      j = PastQuoted(units, j);
    }
    return PastMarker(units, j, ">");
  }
  // An instruction with a target and an end tag with a name run to the first ">".
  const std::uint32_t third = units[i + 2];
  const bool nameFollows = IsAsciiLetter(third) || third == '_' || third == ':';
  if ((next == '?' && (nameFollows || third >= 0x80)) || (next == '/' && (nameFollows || third == '.')))
    return PastMarker(units, i + 2, ">");
  if (!IsAsciiLetter(next)) return i + 1;

  std::size_t j = i + 1;
  std::string name;
  while (j < n && IsHtmlNameChar(units[j])) {
    if (name.size() < 8) name += static_cast<char>(AsciiLower(units[j]));
    ++j;
  }
  // The parser reads names in pieces of at most 100 characters: a longer one is read as several
  // attributes, each piece after the first (the element's name too) one more.
  constexpr std::size_t KNamePiece = 100;
  std::size_t attributes = (j - i - 1) / KNamePiece;
  // Every attribute as the parser reads it: a name (a value after "=", quoted or up to a blank)
  // or a bogus run up to a blank; a quote opens a value only after "=".
  auto pastRun = [&](std::size_t k) {
    while (k < n && !IsHtmlSpace(units[k]) && units[k] != '>') ++k;
    return k;
  };
  while (j < n && units[j] != '>') {
    const std::uint32_t c = units[j];
    if (IsHtmlSpace(c)) {
      ++j;
      continue;
    }
    if (c == '/' && units[j + 1] == '>') break;
    ++attributes;
    if (!(IsAsciiLetter(c) || c == '_' || c == ':' || c == '.')) {
      j = pastRun(j);
      continue;
    }
    const std::size_t nameStart = j;
    while (j < n && IsHtmlNameChar(units[j])) ++j;
    attributes += (j - nameStart - 1) / KNamePiece;
    const std::size_t afterName = PastHtmlSpace(units, j);
    if (units[afterName] != '=') {
      j = afterName;
      continue;
    }
    j = PastHtmlSpace(units, afterName + 1);
    j = units[j] == '"' || units[j] == '\'' ? PastQuoted(units, j) : pastRun(j);
  }
  note(attributes);
  if (name != "script" && name != "style") return j;
  // "<style/>" holds no raw text. An end tag right at the start of the raw text is read as one
  // before any raw text (recovering too), and may close the element: markup goes on from there.
  if (units[j] == '/') return j;
  if (units[j + 1] == '<' && units[j + 2] == '/') {
    const std::uint32_t first = units[j + 3];
    if (IsAsciiLetter(first) || first == '_' || first == ':' || first == '.') return j + 1;
  }
  // Recovering, the parser ends raw text at "</" and the element's name (as a prefix); else at
  // "</" and any letter.
  const char* end = name == "script" ? "</script" : "</style";
  for (; j < n; ++j)
    if (units[j] == '<' && units[j + 1] == '/' && (recovering ? WordAt(units, j, end) : IsAsciiLetter(units[j + 2])))
      return j;
  return n;
}

}  // namespace

TMarkupCensus CensusOfMarkup(std::string_view bytes, bool encodingMayBeDeclared, TMarkupSyntax syntax) {
  if (syntax == TMarkupSyntax::Html) {
    // Both ways the HTML parser may read raw text; the larger count stands.
    TMarkupCensus strict = CensusOfMarkup(bytes, false, TMarkupSyntax::HtmlStrict);
    const TMarkupCensus recovering = CensusOfMarkup(bytes, false, TMarkupSyntax::HtmlRecovering);
    strict.MostAttributes = std::max(strict.MostAttributes, recovering.MostAttributes);
    return strict;
  }
  TMarkupCensus census;
  const bool html = syntax != TMarkupSyntax::Xml;
  const bool recovering = syntax == TMarkupSyntax::HtmlRecovering;
  const TUnits units(bytes, encodingMayBeDeclared && !html);
  if (units.Ebcdic()) {
    census.Readable = false;
    return census;
  }
  if (encodingMayBeDeclared && units.Width() == 1) {
    const std::string declared = DeclaredEncoding(bytes);
    if (!declared.empty() && !KeepsAsciiMarkup(declared)) {
      census.Readable = false;
      return census;
    }
  }
  const std::size_t n = units.Count();
  auto note = [&](std::size_t count) {
    if (count > census.MostAttributes) census.MostAttributes = count;
  };
  std::size_t i = 0;
  while (i < n) {
    if (units[i] != '<') {
      ++i;
      continue;
    }
    const std::uint32_t next = units[i + 1];
    if (html) {
      i = PastHtmlMarkup(units, i, note, recovering);
    } else if (units.StartsWith(i, "<!--")) {
      i = PastMarker(units, i + 4, "-->");
    } else if (units.StartsWith(i, "<![CDATA[")) {
      i = PastMarker(units, i + 9, "]]>");
    } else if (next == '?') {
      i = PastMarker(units, i + 2, "?>");
    } else if (next == '!') {
      // The document type: every quoted literal of it counts, as attribute defaults declared
      // there are added to the elements they name.
      census.HasDoctype = true;
      std::size_t literals = 0;
      bool inSubset = false;
      i += 2;
      while (i < n) {
        const std::uint32_t c = units[i];
        if (c == '"' || c == '\'') {
          ++literals;
          std::size_t j = i + 1;
          while (j < n && units[j] != c) ++j;
          i = j + 1;
        } else if (inSubset && units.StartsWith(i, "<!--")) {
          i = PastMarker(units, i + 4, "-->");
        } else if (inSubset && units.StartsWith(i, "<?")) {
          i = PastMarker(units, i + 2, "?>");
        } else if (c == '[') {
          inSubset = true;
          ++i;
        } else if (c == ']') {
          inSubset = false;
          ++i;
        } else if (c == '>' && !inSubset) {
          ++i;
          break;
        } else {
          ++i;
        }
      }
      note(literals);
    } else if (IsNameStart(next)) {
      // A start tag: one quoted value per attribute or namespace declaration.
      std::size_t attributes = 0;
      i += 2;
      while (i < n && units[i] != '>') {
        const std::uint32_t c = units[i];
        if (c == '"' || c == '\'') {
          ++attributes;
          std::size_t j = i + 1;
          while (j < n && units[j] != c) ++j;
          i = j + 1;
        } else {
          ++i;
        }
      }
      note(attributes);
    } else {
      ++i;
    }
  }
  return census;
}

namespace {

std::string RefusalOf(const TMarkupCensus& census) {
  if (!census.Readable) return "The document's encoding is not supported.";
  if (census.MostAttributes > KMostAttributes)
    return "An element has more than " + std::to_string(KMostAttributes) + " attributes.";
  return {};
}

}  // namespace

bool CheckMarkupBeforeParse(std::string_view bytes, bool encodingMayBeDeclared) {
  const TMarkupCensus census = CensusOfMarkup(bytes, encodingMayBeDeclared, TMarkupSyntax::Xml);
  const std::string refusal = RefusalOf(census);
  if (!refusal.empty()) throw EXMLParseError(refusal, 0, 0);
  return census.HasDoctype;
}

}  // namespace xmldom_detail

void MakeXMLTextValid(std::string& xml) {
  std::erase_if(xml, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
  });
  if (!IsValidUtf8(xml)) xml = ValidUtf8(xml);
  // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are valid UTF-8 but no XML characters.
  for (std::size_t at = xml.find("\xEF\xBF"); at != std::string::npos; at = xml.find("\xEF\xBF", at + 2))
    if (at + 2 < xml.size() && (xml[at + 2] == '\xBE' || xml[at + 2] == '\xBF')) xml[at + 2] = '\xBD';
}

std::string HtmlMarkupRefusal(std::string_view html) {
  using namespace xmldom_detail;
  return RefusalOf(CensusOfMarkup(html, false, TMarkupSyntax::Html));
}
