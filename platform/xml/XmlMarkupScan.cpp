// A linear pass over a document's bytes before libxml2 builds a tree. libxml2 checks each
// attribute of a start tag against all earlier ones, so one element with a few hundred thousand
// attributes costs minutes of CPU; and a document nested a hundred thousand levels deep
// exhausts the stack of the recursive copies. No real document comes near the limits checked here.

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
  // The first unit c at or after i; Count() when none.
  std::size_t Find(std::size_t i, std::uint32_t c) const noexcept {
    while (i < FCount && (*this)[i] != c) ++i;
    return i < FCount ? i : FCount;
  }

private:
  std::string_view FBytes;
  std::size_t FWidth = 1;
  bool FBigEndian = false;
  bool FEbcdic = false;
  std::size_t FCount = 0;
};

// Text of one byte a unit, read as TUnits reads it; the searches run through memchr, as nearly
// every document comes this way and the pass precedes each load.
class TByteUnits {
public:
  explicit TByteUnits(std::string_view bytes) : FBytes(bytes) {}

  std::size_t Count() const noexcept { return FBytes.size(); }
  std::uint32_t operator[](std::size_t i) const noexcept {
    return i < FBytes.size() ? static_cast<unsigned char>(FBytes[i]) : 0;
  }
  bool StartsWith(std::size_t i, const char* ascii) const noexcept {
    const std::size_t length = std::strlen(ascii);
    return i <= FBytes.size() && FBytes.size() - i >= length && std::memcmp(FBytes.data() + i, ascii, length) == 0;
  }
  std::size_t Find(std::size_t i, std::uint32_t c) const noexcept {
    if (i >= FBytes.size()) return FBytes.size();
    const void* at = std::memchr(FBytes.data() + i, static_cast<int>(c), FBytes.size() - i);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - FBytes.data()) : FBytes.size();
  }

private:
  std::string_view FBytes;
};

// Index just past the first occurrence of the ASCII marker at or after i; Count() when none.
template <class TText>
std::size_t PastMarker(const TText& units, std::size_t i, const char* marker) {
  const auto first = static_cast<unsigned char>(marker[0]);
  for (i = units.Find(i, first); i < units.Count(); i = units.Find(i + 1, first))
    if (units.StartsWith(i, marker)) return i + std::strlen(marker);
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

bool IsAsciiLetter(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsHtmlNameChar(std::uint32_t c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':';
}

// The most attributes libxml2's HTML parser can read on one start tag. It reads a start tag at
// "<" and an ASCII letter, and reads it the same way whatever came before; whether it reads
// markup at a given "<" at all depends on the elements open there (a comment, or the raw text
// of a script or style, may or may not have begun), which only its tree builder knows. So every
// "<" and letter counts as a start tag, read the parser's way: a name (read in pieces of at most
// 100 characters, each piece after the first one more attribute), a value after "=" (quoted, or
// up to a blank or ">"), or a bogus run up to a blank; the tag ends at ">", "/>" or a NUL byte.
// All the tags are read in one pass: tags that have come to the same place in the same state go
// on alike, so each state keeps only the largest count reached in it.
std::size_t MostHtmlAttributes(std::string_view html) {
  enum TState {
    ElementName, Name, AfterName, BeforeValue, Unquoted, Bogus, DoubleQuoted, SingleQuoted, Between, States
  };
  constexpr long KNone = -1;
  constexpr std::size_t KNamePiece = 100;
  long buffers[2][States];
  long* live = buffers[0];
  long* next = buffers[1];
  std::fill(live, live + States, KNone);
  std::size_t most = 0;
  auto end = [&](long count) {
    if (count > static_cast<long>(most)) most = static_cast<std::size_t>(count);
  };
  auto into = [](long& state, long count) {
    if (count > state) state = count;
  };
  std::size_t nameRun = 0;  // where the run of name characters at i began
  bool anyLive = false;
  const std::size_t n = html.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(html[i]);
    if (!anyLive) {
      if (c != '<') continue;
    } else if (c == 0) {
      for (int s = 0; s < States; ++s) end(live[s]);
      std::fill(live, live + States, KNone);
      anyLive = false;
      continue;
    }
    const unsigned char c1 = i + 1 < n ? static_cast<unsigned char>(html[i + 1]) : 0;
    if (IsHtmlNameChar(c) && (i == 0 || !IsHtmlNameChar(static_cast<unsigned char>(html[i - 1])))) nameRun = i;
    std::fill(next, next + States, KNone);
    const bool blank = IsHtmlSpace(c);
    const bool tagEnd = c == '>' || (c == '/' && c1 == '>');
    // A name ends at a character that is none of a name, or after a piece of 100; the parser
    // then goes on from this same character, so the states below take it over.
    const bool pieceEnds = i > nameRun && (i - nameRun) % KNamePiece == 0;
    const bool nameGoesOn = IsHtmlNameChar(c) && !pieceEnds;
    if (live[ElementName] != KNone) {
      if (nameGoesOn) into(next[ElementName], live[ElementName]);
      else into(live[Between], live[ElementName]);
    }
    if (live[Name] != KNone) {
      if (nameGoesOn) into(next[Name], live[Name]);
      else if (IsHtmlNameChar(c)) into(live[Between], live[Name]);
      else into(live[AfterName], live[Name]);
    }
    if (live[AfterName] != KNone) {
      if (blank) into(next[AfterName], live[AfterName]);
      else if (c == '=') into(next[BeforeValue], live[AfterName]);
      else into(live[Between], live[AfterName]);
    }
    if (live[BeforeValue] != KNone) {
      if (blank) into(next[BeforeValue], live[BeforeValue]);
      else if (c == '"') into(next[DoubleQuoted], live[BeforeValue]);
      else if (c == '\'') into(next[SingleQuoted], live[BeforeValue]);
      else into(live[Unquoted], live[BeforeValue]);
    }
    if (live[Unquoted] != KNone) {
      if (blank || c == '>') into(live[Between], live[Unquoted]);
      else into(next[Unquoted], live[Unquoted]);
    }
    if (live[Bogus] != KNone) {
      if (blank || tagEnd) into(live[Between], live[Bogus]);
      else into(next[Bogus], live[Bogus]);
    }
    if (live[DoubleQuoted] != KNone) into(next[c == '"' ? Between : DoubleQuoted], live[DoubleQuoted]);
    if (live[SingleQuoted] != KNone) into(next[c == '\'' ? Between : SingleQuoted], live[SingleQuoted]);
    if (live[Between] != KNone) {
      if (blank) into(next[Between], live[Between]);
      else if (tagEnd) end(live[Between]);
      else if (IsAsciiLetter(c) || c == '_' || c == ':' || c == '.') into(next[Name], live[Between] + 1);
      else into(next[Bogus], live[Between]);
    }
    if (c == '<' && IsAsciiLetter(c1)) into(next[ElementName], 0);
    std::swap(live, next);
    anyLive = std::any_of(live, live + States, [](long count) { return count != KNone; });
  }
  for (int s = 0; s < States; ++s) end(live[s]);
  return most;
}

// The XML census of a text's units (TUnits or TByteUnits).
template <class TText>
void CountXmlMarkup(const TText& units, TMarkupCensus& census) {
  const std::size_t n = units.Count();
  auto note = [&](std::size_t count) {
    if (count > census.MostAttributes) census.MostAttributes = count;
  };
  // Start tags open an element unless they end in "/>", end tags close one; a document the
  // parser accepts nests exactly so deep, and one it refuses builds no tree to walk.
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < n) {
    i = units.Find(i, '<');
    if (i >= n) break;
    const std::uint32_t next = units[i + 1];
    if (units.StartsWith(i, "<!--")) {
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
          i = units.Find(i + 1, c) + 1;
        } else {
          ++i;
        }
      }
      note(attributes);
      if (i >= n || units[i - 1] != '/') {
        ++depth;
        if (depth > census.MostDepth) census.MostDepth = depth;
      }
    } else if (next == '/') {
      if (depth > 0) --depth;
      i += 2;
    } else {
      ++i;
    }
  }
}

}  // namespace

TMarkupCensus CensusOfMarkup(std::string_view bytes, bool encodingMayBeDeclared, TMarkupSyntax syntax) {
  TMarkupCensus census;
  if (syntax == TMarkupSyntax::Html) {
    census.MostAttributes = MostHtmlAttributes(bytes);
    return census;
  }
  const TUnits units(bytes, encodingMayBeDeclared);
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
  if (units.Width() == 1)
    CountXmlMarkup(TByteUnits(bytes), census);
  else
    CountXmlMarkup(units, census);
  return census;
}

namespace {

std::string RefusalOf(const TMarkupCensus& census) {
  if (!census.Readable) return "The document's encoding is not supported.";
  if (census.MostAttributes > KMostAttributes)
    return "An element has more than " + std::to_string(KMostAttributes) + " attributes.";
  if (census.MostDepth > KMostDepth)
    return "Elements are nested more than " + std::to_string(KMostDepth) + " levels deep.";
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

std::string XmlFileMarkupRefusal(std::string_view bytes) {
  using namespace xmldom_detail;
  return RefusalOf(CensusOfMarkup(bytes, true, TMarkupSyntax::Xml));
}
