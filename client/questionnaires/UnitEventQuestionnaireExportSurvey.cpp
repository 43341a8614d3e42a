/*
 * Turns questionnaire XML into option sets and sections of questions and tables, by two routes
 * meant to give the same survey. ReadQuestionnaireExportSurvey first tries TSurveyPass, which
 * walks the reader's tokens once, gives each open element a role from its parent's role, and
 * stores values as tags open. If the pass returns false, its partial result is dropped and the
 * text is read again through the DOM. A change to what is exported therefore has to be made in
 * both routes: DomItem and its caller on one side, KindOf and ReadItem on the other.
 */
#include "client/questionnaires/UnitEventQuestionnaireExportSurvey.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/Streams.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// A field added to the item has to be added here too, or two items differing in it compare equal.
// Cells are items themselves, so comparing them comes back to this operator.
bool TQuestionnaireExportItem::operator==(const TQuestionnaireExportItem& other) const {
  return IsTable == other.IsTable && Number == other.Number && QuestionId == other.QuestionId &&
         Required == other.Required && Type == other.Type && Form == other.Form && MaxLength == other.MaxLength &&
         MinValue == other.MinValue && MaxValue == other.MaxValue && SignificantDigits == other.SignificantDigits &&
         Units == other.Units && OptionSetId == other.OptionSetId && AllowComment == other.AllowComment &&
         Row == other.Row && Col == other.Col && Text == other.Text && RowTexts == other.RowTexts &&
         ColumnTexts == other.ColumnTexts && Cells == other.Cells;
}

// ---- Through the DOM --------------------------------------------------------------------------

namespace {

// Looks at the values, not at presence: deleted="0" keeps a question, while an option with any
// deleted attribute is dropped. The Section case of KindOf applies the same three tests.
bool ExcludedItem(const TXMLNode& element) {
  return element.GetAttribute("deleted") == "1" || element.GetAttribute("enabled") == "0" ||
         element.GetAttribute("private") == "1";
}

// Serves questions, tables and table cells alike; the row texts, column texts and cells of a table
// are left to the caller. An attribute read here needs its counterpart in ReadItem.
TQuestionnaireExportItem DomItem(const TXMLNode& element) {
  TQuestionnaireExportItem item;
  item.IsTable = element.NodeName() == "eq:table";
  item.Number = element.GetAttribute("number");
  item.QuestionId = element.GetAttribute("questionid");
  item.Required = element.GetAttribute("required");
  item.Type = element.GetAttribute("type");
  item.Form = element.GetAttribute("form");
  item.MaxLength = element.GetAttribute("maxlength");
  item.MinValue = element.GetAttribute("minvalue");
  item.MaxValue = element.GetAttribute("maxvalue");
  item.SignificantDigits = element.GetAttribute("significantdigits");
  item.Units = element.GetAttribute("units");
  item.OptionSetId = element.GetAttribute("optionsetid");
  item.AllowComment = element.GetAttribute("allowcomment");
  item.Row = element.GetAttribute("row");
  item.Col = element.GetAttribute("col");
  item.Text = QuestionText(element);
  return item;
}

}  // namespace

// Reads the whole document into a tree first and then selects from it, so it costs more than the
// pass but takes whatever the DOM accepts.
TQuestionnaireExportSurvey ReadQuestionnaireExportSurveyDom(std::string_view xml) {
  const TXMLNode root = QuestionnaireRoot(LoadQuestionnaireXML(xml));
  EnsureQuestionnaireSelection(root);
  TQuestionnaireExportSurvey survey;
  for (const TXMLNode& set : root.SelectNodes("eq:optionsets/eq:optionset")) {
    TQuestionnaireExportOptionSet& entry = survey.OptionSets.emplace_back();
    entry.OptionSetId = set.GetAttribute("optionsetid");
    // The test is for the attribute's presence, so even deleted="0" leaves the option out.
    for (const TXMLNode& option : set.SelectNodes("eq:option[not(@deleted)]"))
      entry.Names.push_back(option.GetAttribute("name"));
  }
  for (const TXMLNode& section : ExportedQuestionnaireSections(root)) {
    TQuestionnaireExportSection& entry = survey.Sections.emplace_back();
    entry.Name = section.GetAttribute("name");
    entry.Number = section.GetAttribute("number");
    for (const TXMLNode& element : ChildElementsNamed(section)) {
      const std::string tag = element.NodeName();
      if ((tag != "eq:question" && tag != "eq:table") || ExcludedItem(element)) continue;
      // The reference holds until the next item is appended to this section, which happens only in
      // a later turn of the loop.
      TQuestionnaireExportItem& item = entry.Items.emplace_back(DomItem(element));
      if (!item.IsTable) continue;
      for (const TXMLNode& row : element.SelectNodes("eq:rows/eq:row"))
        item.RowTexts.push_back(row.GetAttribute("text"));
      for (const TXMLNode& column : element.SelectNodes("eq:columns/eq:column"))
        item.ColumnTexts.push_back(column.GetAttribute("text"));
      // Cells are taken without the exclusion test that their table went through.
      for (const TXMLNode& cell : element.SelectNodes("eq:cells/eq:cell")) item.Cells.push_back(DomItem(cell));
    }
  }
  return survey;
}

// ---- In one pass ------------------------------------------------------------------------------
//
// The pass accepts a strict subset of well-formed XML, on which it decodes exactly as libxml2
// under the DOM's options does (line ends, attribute-value normalisation, references, blank text
// nodes dropped); anything outside that subset sends the text to the DOM instead, so a survey it
// cannot vouch for still reads, or fails, as it always has.

namespace {

// StartElement ties this name to the prefix "eq" and to no other, which is what lets KindOf
// compare element names as written, prefix included.
constexpr std::string_view EqNamespace = "quarnel-questionnaire-1.0";
constexpr size_t MostDepth = 256;         // libxml2 refuses deeper nesting without its huge option
constexpr size_t MostAttributes = 64;     // more is legal, but left to the DOM
// Counts the whole qualified name, prefix and colon included.
constexpr size_t MostNameLength = 1000;

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// 1: may start a name (ASCII letters and "_"), 2: may continue one (also digits, "-" and ".").
constexpr std::array<uint8_t, 256> NameClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // The value 3 sets both bits: "a" passes IsNameStart and IsNameChar, while "7" with 2 passes
    // only the second. Bytes from 0x80 up stay 0, so a name outside ASCII goes to the DOM.
    if (start) classes[c] = 3;
    else if ((c >= '0' && c <= '9') || c == '-' || c == '.') classes[c] = 2;
  }
  return classes;
}();
// Without the cast a byte above 0x7F could be a negative char and index before the table.
bool IsNameStart(char c) { return (NameClasses[static_cast<unsigned char>(c)] & 1) != 0; }
bool IsNameChar(char c) { return NameClasses[static_cast<unsigned char>(c)] != 0; }

// An empty text counts as blank.
bool IsBlank(std::string_view text) {
  for (char c : text)
    if (!IsBlankChar(c)) return false;
  return true;
}

// Every byte is UTF-8 of a character XML 1.0 allows; overlong forms are refused too.
bool AllXmlCharacters(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Tried again at each new position, so one accented letter costs a few single steps and then
    // the eight-byte stride resumes.
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      // Subtracting 0x20 from each byte sets the high bit where the byte was smaller: 0x41 gives
      // 0x21, but 0x0A gives 0xEA. Tabs and line ends therefore fail this test too and are allowed
      // one by one below.
      constexpr uint64_t high = 0x8080808080808080ULL, spaces = 0x2020202020202020ULL;
      // Eight ASCII characters none of which is a control character.
      if ((w & high) == 0 && ((w - spaces) & ~w & high) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned c = p[i];
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
      ++i;
      continue;
    }
    size_t length;
    uint32_t code;
    // The lead byte gives the length and the first bits. For E2 82 AC that is 3 and 0x2; the
    // following bytes add six bits each, giving 0x82 and then 0x20AC. C0 and C1 are missing
    // because they could only start overlong forms.
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (n - i < length) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned b = p[i + k];
      if ((b & 0xC0) != 0x80) return false;
      code = code << 6 | (b & 0x3F);
    }
    // Two-byte forms need no check here, since a lead of C2 or more already means at least 0x80.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) return false;
    // Surrogate halves and the two noncharacters can be encoded as bytes but are not XML
    // characters.
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return false;
    i += length;
  }
  return true;
}

// Needed besides the byte check because a reference names its character by number: "&#1;" is plain
// ASCII in the text, yet stands for a character XML forbids.
bool IsXmlCharacter(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The reference at text[at] ("&"), appended to out when out is given; at moves past its ";".
// False for anything but the five predefined entities and character references to characters
// XML allows (no document type declares more).
bool TakeReference(std::string_view text, size_t& at, std::string* out) {
  const size_t semicolon = text.find(';', at + 1);
  if (semicolon == std::string_view::npos || semicolon - at > 12) return false;
  const std::string_view name = text.substr(at + 1, semicolon - at - 1);
  // Moves on before the name is judged, so after a false result the position means nothing; the
  // callers give up at that point.
  at = semicolon + 1;
  char single = 0;
  if (name == "lt") single = '<';
  else if (name == "gt") single = '>';
  else if (name == "amp") single = '&';
  else if (name == "quot") single = '"';
  else if (name == "apos") single = '\'';
  if (single != 0) {
    if (out != nullptr) *out += single;
    return true;
  }
  // Refuses "&;" and "&#;" as well as entity names other than the five above.
  if (name.size() < 2 || name[0] != '#') return false;
  uint32_t code = 0;
  // Only a small "x" marks hexadecimal, as in XML: "&#X41;" takes the decimal branch and fails at
  // its "X".
  if (name[1] == 'x') {
    if (name.size() < 3) return false;
    for (char c : name.substr(2)) {
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      code = code * 16 + static_cast<uint32_t>(digit);
    }
  } else {
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return false;
      code = code * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  if (!IsXmlCharacter(code)) return false;  // at most 10 digits, so no overflow reaches here
  if (out != nullptr) AppendUtf8(*out, static_cast<char32_t>(code));
  return true;
}

// An attribute value as the parser gives it: references replaced, each tab, line end (CR LF
// counting as one) and line feed a space. Without out, only checked.
bool DecodeAttributeValue(std::string_view raw, std::string* out) {
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '<') return false;
    if (c == '&') {
      // The reference has already moved i past its ";", so the loop must not step again. What it
      // appends is not folded: "&#10;" stays a line feed while a typed one becomes a space.
      if (!TakeReference(raw, i, out)) return false;
      continue;
    }
    if (out != nullptr) {
      if (c == '\r' || c == '\n' || c == '\t') *out += ' ';
      else *out += c;
    }
    // The CR has already given its space, so the LF after it is skipped: "a", CR, LF, "b" becomes
    // "a b".
    if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    ++i;
  }
  return true;
}

// Lets callers copy the usual value in one go; the characters listed are the ones
// DecodeAttributeValue would replace or refuse.
bool NeedsDecoding(std::string_view raw) {
  for (char c : raw)
    if (c == '&' || c == '<' || c == '\t' || c == '\n' || c == '\r') return true;
  return false;
}

// Line ends as the parser reads them: CR LF and a lone CR are a line feed.
void AppendLines(std::string& out, std::string_view raw) {
  // Text without a CR needs no change and is appended whole.
  if (raw.find('\r') == std::string_view::npos) {
    out.append(raw);
    return;
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      out += raw[i];
      continue;
    }
    out += '\n';
    if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
  }
}

// Character data between tags: no "]]>", references as in attribute values, line ends read as
// line feeds. Without out, only checked.
bool DecodeText(std::string_view raw, std::string* out) {
  if (raw.find("]]>") != std::string_view::npos) return false;
  size_t from = 0;
  for (;;) {
    const size_t amp = raw.find('&', from);
    // With no further "&" the position is npos, which as a length means the rest of the text. For
    // "a&amp;b" the rounds append "a", then "&", then "b".
    if (out != nullptr) AppendLines(*out, raw.substr(from, amp == std::string_view::npos ? amp : amp - from));
    if (amp == std::string_view::npos) return true;
    size_t at = amp;
    if (!TakeReference(raw, at, out)) return false;
    from = at;
  }
}

// A qualified name at text[at]: a name, or prefix ":" name, in ASCII. Empty when there is none.
std::string_view TakeQName(std::string_view text, size_t& at, std::string_view& prefix) {
  // For "eq:name x" the result is "eq:name", the prefix "eq" and the position 7. The returned
  // views point into the text. An empty result also covers "a:", "a:b:c" and names that are too
  // long, and callers must not go on from the position then.
  const size_t start = at;
  prefix = {};
  if (at >= text.size() || !IsNameStart(text[at])) return {};
  ++at;
  while (at < text.size() && IsNameChar(text[at])) ++at;
  if (at < text.size() && text[at] == ':') {
    prefix = text.substr(start, at - start);
    ++at;
    if (at >= text.size() || !IsNameStart(text[at])) return {};
    while (at < text.size() && IsNameChar(text[at])) ++at;
  }
  if (at - start > MostNameLength || (at < text.size() && text[at] == ':')) return {};
  return text.substr(start, at - start);
}

void SkipBlanks(std::string_view text, size_t& at) {
  while (at < text.size() && IsBlankChar(text[at])) ++at;
}

// Views into the survey text, which has to outlive them. Name includes the prefix, and Raw is the
// value between its quotes, not yet decoded.
struct TAttribute {
  std::string_view Name, Prefix, Raw;
};

// A start tag's name and attributes (raw values checked); false for anything outside the rules.
bool ParseStartTag(std::string_view token, bool empty, std::string_view& name, std::string_view& prefix,
                   std::vector<TAttribute>& attributes) {
  attributes.clear();
  // Cuts "<" and ">", or "<" and "/>" for an empty element: the ten characters of <a b="1"/> leave
  // the seven of a b="1".
  const std::string_view body = token.substr(1, token.size() - (empty ? 3 : 2));
  size_t at = 0;
  name = TakeQName(body, at, prefix);
  if (name.empty()) return false;
  for (;;) {
    const size_t before = at;
    SkipBlanks(body, at);
    if (at == body.size()) return true;
    // An unmoved position means no blank stood before the next attribute, as in a="1"b="2", which
    // is not well formed.
    if (at == before || attributes.size() == MostAttributes) return false;
    TAttribute& attribute = attributes.emplace_back();
    attribute.Name = TakeQName(body, at, attribute.Prefix);
    if (attribute.Name.empty()) return false;
    SkipBlanks(body, at);
    if (at >= body.size() || body[at] != '=') return false;
    ++at;
    SkipBlanks(body, at);
    if (at >= body.size() || (body[at] != '"' && body[at] != '\'')) return false;
    // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
    const size_t close = body.find(body[at], at + 1);
    if (close == std::string_view::npos) return false;
    attribute.Raw = body.substr(at + 1, close - at - 1);
    bool plain = true;
    for (char c : attribute.Raw) plain &= c != '<' && c != '&';
    // Checked even for attributes nobody stores, because a bad reference in any of them has to
    // send the survey to the DOM. The decoding itself waits until a value is wanted.
    if (!plain && !DecodeAttributeValue(attribute.Raw, nullptr)) return false;
    // Comparing names as written is enough: StartElement refuses prefixed attributes other than
    // xmlns declarations, so two prefixes cannot hide the same attribute. The limit on attributes
    // keeps this nested search short.
    for (size_t k = 0; k + 1 < attributes.size(); ++k)
      if (attributes[k].Name == attribute.Name) return false;
    at = close + 1;
  }
}

// A namespace name the pass takes as it stands: "scheme:rest", or a relative path without a
// colon ("quarnel-node-2.2"), of plain URI characters, and nothing of the W3C's own. The DOM
// refuses a name that is no URI.
bool IsPlainNamespace(std::string_view uri) {
  if (uri.empty() || uri.substr(0, 18) == "http://www.w3.org/") return false;
  auto plain = [](char c) { return IsNameChar(c) || c == '/' || c == '~' || c == '+'; };
  size_t at = 0;
  const size_t colon = uri.find(':');
  if (colon != std::string_view::npos) {
    // Setting bit 0x20 turns a capital letter into its small one, so "H" and "h" both pass as the
    // start of a scheme.
    if (colon == 0 || !((uri[0] | 0x20) >= 'a' && (uri[0] | 0x20) <= 'z')) return false;
    // Scheme characters are the name characters without "_" and with "+".
    for (; at < colon; ++at)
      if ((!IsNameChar(uri[at]) || uri[at] == '_') && uri[at] != '+') return false;
    ++at;
    if (at == uri.size()) return false;
  } else if (!IsNameChar(uri[0]) || uri[0] == '.' || uri[0] == '-') {
    return false;
  }
  // Starts after the colon, or at 0 when there was none. A second colon is refused here because it
  // is not among the plain characters.
  for (; at < uri.size(); ++at)
    if (!plain(uri[at])) return false;
  return true;
}

// Names starting with these letters in either case are reserved by XML, so prefixes and
// instruction targets that have them go to the DOM.
bool StartsWithXml(std::string_view name) {
  return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

// The XML declaration: version 1.0, optionally UTF-8 and a standalone flag.
bool IsPlainDeclaration(std::string_view token) {
  if (token.size() < 8 || token.substr(token.size() - 2) != "?>") return false;
  std::string_view body = token.substr(5, token.size() - 7);  // after "<?xml", before "?>"
  size_t at = 0;
  auto pseudo = [&](std::string_view name, std::initializer_list<std::string_view> values, bool required) {
    const size_t start = at;
    SkipBlanks(body, at);
    // An optional part that is absent gives the position back, blanks included, so that the next
    // part can find the blank it requires before it.
    if (at == start || body.substr(at, name.size()) != name) {
      at = start;
      return !required;
    }
    at += name.size();
    SkipBlanks(body, at);
    if (at >= body.size() || body[at] != '=') return false;
    ++at;
    SkipBlanks(body, at);
    if (at >= body.size() || (body[at] != '"' && body[at] != '\'')) return false;
    const size_t close = body.find(body[at], at + 1);
    if (close == std::string_view::npos) return false;
    const std::string_view value = body.substr(at + 1, close - at - 1);
    at = close + 1;
    // A part that is present with another value fails even if it is optional. An encoding other
    // than UTF-8 must, since the pass takes the bytes as UTF-8.
    for (std::string_view allowed : values)
      if (value == allowed) return true;
    return false;
  };
  // The calls follow the order XML prescribes. With standalone before encoding, the encoding is
  // left over and the final test for the end of the body fails.
  if (!pseudo("version", {"1.0"}, true) || !pseudo("encoding", {"UTF-8", "utf-8"}, false) ||
      !pseudo("standalone", {"yes", "no"}, false))
    return false;
  SkipBlanks(body, at);
  return at == body.size();
}

// A processing instruction "<?target ...?>" other than the declaration.
bool IsPlainInstruction(std::string_view token) {
  if (token.size() < 4 || token.substr(token.size() - 2) != "?>") return false;
  size_t at = 2;
  // The loop over the name needs no bound: the token is known to end in "?>", and "?" is no name
  // character.
  if (at >= token.size() || !IsNameStart(token[at])) return false;
  while (IsNameChar(token[at])) ++at;
  // Covers targets such as "xml-stylesheet", and also a declaration that is not at the very start
  // of the text.
  if (StartsWithXml(token.substr(2, at - 2))) return false;
  return at == token.size() - 2 || IsBlankChar(token[at]);
}

bool IsPlainComment(std::string_view token) {
  const std::string_view body = token.substr(4, token.size() - 7);
  // The last test catches an ending of "--->": in <!--a---> the body is "a-", which has no double
  // hyphen of its own.
  return body.find("--") == std::string_view::npos && (body.empty() || body.back() != '-');
}

// The survey text read in place, so that the reader keeps only its chunk of it.
class TTextStream : public TStream {
public:
  explicit TTextStream(std::string_view text) : FText(text) {}
  int64_t Read(void* buffer, int64_t count) override {
    // A negative count reads nothing, and a count beyond the end is cut to what is left, so the
    // end of the text shows as 0 bytes.
    const size_t n = std::min(static_cast<size_t>(std::max<int64_t>(count, 0)), FText.size() - FPosition);
    std::memcpy(buffer, FText.data() + FPosition, n);
    FPosition += n;
    return static_cast<int64_t>(n);
  }
  // The text is only viewed, so writing takes no bytes and SetSize does nothing.
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? static_cast<int64_t>(FPosition)
                                                                          : static_cast<int64_t>(FText.size());
    // Keeping the position between 0 and the size is what stops the subtraction in Read from
    // wrapping round.
    FPosition = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(FText.size())));
    return static_cast<int64_t>(FPosition);
  }
  int64_t Size() override { return static_cast<int64_t>(FText.size()); }
  void SetSize(int64_t) override {}

private:
  std::string_view FText;
  size_t FPosition = 0;
};

// The role of an open element, which decides what its children can be. Wrapper is a root that is
// not the questionnaire itself. Options, rows and columns have no role of their own and become
// Other, since their one value is taken when the tag opens.
enum class TKind : uint8_t {
  Other, Wrapper, Questionnaire, OptionSets, OptionSet, Sections, Section, Item, Name, Rows, Columns, Cells, Cell
};

// One open element. Name is the name as written in the start tag, and the end tag has to match it.
struct TFrame {
  std::string_view Name;
  TKind Kind;
  size_t Namespaces;  // declarations in scope before this element's own
};

// Good for one Run, since its flags and stacks are not reset. StartElement and EndElement keep the
// stack and the prefixes in scope, KindOf fills the survey, and Run handles text, CDATA and the
// tokens outside elements. A false result from any of them ends the pass.
class TSurveyPass {
public:
  TSurveyPass(std::string_view xml, TQuestionnaireExportSurvey& survey) : FXml(xml), FSurvey(survey) {}
  bool Run();

private:
  bool StartElement(std::string_view token, bool empty);
  bool EndElement(std::string_view token);
  TKind KindOf(std::string_view name, bool& accepted);
  bool Attribute(std::string_view name, std::string& target);
  bool Present(std::string_view name) const;
  bool ReadItem(TQuestionnaireExportItem& item);

  std::string_view FXml;
  // Filled as tags open, so it holds a part of the survey when the pass fails.
  TQuestionnaireExportSurvey& FSurvey;
  std::vector<TFrame> FStack;
  std::vector<std::string_view> FPrefixes;  // declared, innermost last
  std::vector<TAttribute> FAttributes;      // of the current start tag
  bool FRootSeen = false, FRootClosed = false, FQuestionnaireSeen = false;
  // The question text being read: the item whose first eq:name is open and still waits for its
  // first child, and whether the last thing read was its CDATA section.
  TQuestionnaireExportItem* FTextTarget = nullptr;
  bool FAfterTextCData = false;
  // The item whose eq:name counts, per open item or cell, and whether it has one yet.
  std::vector<std::pair<TQuestionnaireExportItem*, bool>> FItems;
  // The name attribute found by the last ReadItem. KindOf clears it before each call, or an item
  // without one would inherit the text of the item before.
  std::string FNameAttribute;
};

// For the rules that go by an attribute's presence; Attribute cannot tell a missing one from an
// empty one.
bool TSurveyPass::Present(std::string_view name) const {
  for (const TAttribute& a : FAttributes)
    if (a.Name == name) return true;
  return false;
}

// A missing attribute gives an empty target and true; false means only that a value could not be
// decoded.
bool TSurveyPass::Attribute(std::string_view name, std::string& target) {
  target.clear();
  for (const TAttribute& a : FAttributes) {
    if (a.Name != name) continue;
    if (!NeedsDecoding(a.Raw)) target.assign(a.Raw);
    else if (!DecodeAttributeValue(a.Raw, &target)) return false;
    return true;
  }
  return true;
}

// Goes once through the attributes the tag has, instead of searching the tag for each field.
// Fields without an attribute stay empty. The name attribute goes to FNameAttribute, because it is
// only the fallback for the item's text.
bool TSurveyPass::ReadItem(TQuestionnaireExportItem& item) {
  for (const TAttribute& a : FAttributes) {
    std::string* target = nullptr;
    const std::string_view n = a.Name;
    // Sorting by length first leaves at most three comparisons for each name. A new attribute has
    // to go under the case of its exact length, or it is never matched.
    switch (n.size()) {
      case 3:
        if (n == "row") target = &item.Row;
        else if (n == "col") target = &item.Col;
        break;
      case 4:
        if (n == "type") target = &item.Type;
        else if (n == "form") target = &item.Form;
        else if (n == "name") target = &FNameAttribute;
        break;
      case 5:
        if (n == "units") target = &item.Units;
        break;
      case 6:
        if (n == "number") target = &item.Number;
        break;
      case 8:
        if (n == "required") target = &item.Required;
        else if (n == "minvalue") target = &item.MinValue;
        else if (n == "maxvalue") target = &item.MaxValue;
        break;
      case 9:
        if (n == "maxlength") target = &item.MaxLength;
        break;
      case 10:
        if (n == "questionid") target = &item.QuestionId;
        break;
      case 11:
        if (n == "optionsetid") target = &item.OptionSetId;
        break;
      case 12:
        if (n == "allowcomment") target = &item.AllowComment;
        break;
      case 17:
        if (n == "significantdigits") target = &item.SignificantDigits;
        break;
      default: break;
    }
    if (target == nullptr) continue;
    if (!NeedsDecoding(a.Raw)) target->assign(a.Raw);
    else if (!DecodeAttributeValue(a.Raw, target)) return false;
  }
  return true;
}

// Finds the role of a starting element from its parent and, on the way, appends the option set,
// section, item or text it stands for. It must therefore run exactly once for each start tag. When
// accepted comes back false, an attribute value could not be read and the pass ends.
TKind TSurveyPass::KindOf(std::string_view name, bool& accepted) {
  accepted = true;
  if (FStack.empty()) {
    if (name == "eq:questionnaire") {
      FQuestionnaireSeen = true;
      return TKind::Questionnaire;
    }
    return TKind::Wrapper;
  }
  switch (FStack.back().Kind) {
    case TKind::Wrapper:
      // Below another root, only a direct child counts as the questionnaire, and only the first
      // one; a later one becomes Other and is checked but not stored.
      if (name == "eq:questionnaire" && !FQuestionnaireSeen) {
        FQuestionnaireSeen = true;
        return TKind::Questionnaire;
      }
      return TKind::Other;
    case TKind::Questionnaire:
      if (name == "eq:optionsets") return TKind::OptionSets;
      if (name == "eq:sections") return TKind::Sections;
      return TKind::Other;
    case TKind::OptionSets:
      if (name == "eq:optionset") {
        TQuestionnaireExportOptionSet& set = FSurvey.OptionSets.emplace_back();
        accepted = Attribute("optionsetid", set.OptionSetId);
        return TKind::OptionSet;
      }
      return TKind::Other;
    case TKind::OptionSet:
      // Matches the DOM selection, where any deleted attribute drops the option. A kept option
      // without a name still adds an empty entry.
      if (name == "eq:option" && !Present("deleted"))
        accepted = Attribute("name", FSurvey.OptionSets.back().Names.emplace_back());
      return TKind::Other;
    case TKind::Sections: {
      // Here deleted or enabled leaves the section out whatever its value. Its questions go with
      // it, because children of Other are Other too.
      if (name != "eq:section" || Present("deleted") || Present("enabled")) return TKind::Other;
      std::string value;
      // A section may carry private only with the value "0"; an empty value leaves it out as well.
      if (Present("private") && (!Attribute("private", value) || value != "0")) return TKind::Other;
      TQuestionnaireExportSection& section = FSurvey.Sections.emplace_back();
      accepted = Attribute("name", section.Name) && Attribute("number", section.Number);
      return TKind::Section;
    }
    case TKind::Section: {
      if (name != "eq:question" && name != "eq:table") return TKind::Other;
      std::string value;
      // Absent flags read as empty and so keep the item. This goes by value, like ExcludedItem,
      // not by presence as for sections.
      for (const char* flag : {"deleted", "private"})
        if (!Attribute(flag, value) || value == "1") return TKind::Other;
      if (!Attribute("enabled", value) || value == "0") return TKind::Other;
      // FItems will point at this element of the vector. That holds because the section gets its
      // next item only after this one has closed and its pointer has been popped; cells follow the
      // same rule within their table.
      TQuestionnaireExportItem& item = FSurvey.Sections.back().Items.emplace_back();
      item.IsTable = name == "eq:table";
      FNameAttribute.clear();
      accepted = ReadItem(item);
      item.Text = FNameAttribute;  // until an eq:name says otherwise
      FItems.emplace_back(&item, false);
      return TKind::Item;
    }
    case TKind::Item:
    case TKind::Cell: {
      auto& [item, named] = FItems.back();
      if (name == "eq:name" && !named) {
        // The binding is a reference, so this marks the entry in FItems, and a second eq:name
        // becomes Other. Clearing the text means an eq:name without content gives an empty text,
        // not the name attribute.
        named = true;
        item->Text.clear();
        return TKind::Name;
      }
      // Cells and plain questions have no rows, columns or cells to collect, so such children are
      // only checked.
      if (FStack.back().Kind == TKind::Cell || !item->IsTable) return TKind::Other;
      if (name == "eq:rows") return TKind::Rows;
      if (name == "eq:columns") return TKind::Columns;
      if (name == "eq:cells") return TKind::Cells;
      return TKind::Other;
    }
    case TKind::Rows:
      // A row without a text attribute still adds an empty string, which keeps the later rows at
      // their positions. Columns do the same.
      if (name == "eq:row") accepted = Attribute("text", FItems.back().first->RowTexts.emplace_back());
      return TKind::Other;
    case TKind::Columns:
      if (name == "eq:column") accepted = Attribute("text", FItems.back().first->ColumnTexts.emplace_back());
      return TKind::Other;
    case TKind::Cells: {
      if (name != "eq:cell") return TKind::Other;
      // The top of FItems is the table here. Once the cell is pushed below, the top is the cell,
      // so an eq:name inside it sets the cell's text.
      TQuestionnaireExportItem& cell = FItems.back().first->Cells.emplace_back();
      FNameAttribute.clear();
      accepted = ReadItem(cell);
      cell.Text = FNameAttribute;
      FItems.emplace_back(&cell, false);
      return TKind::Cell;
    }
    // Whatever lies below Other is Other, so an unknown subtree is checked for form but adds
    // nothing to the survey. Elements in an eq:name after its first child end up here too.
    default: return TKind::Other;
  }
}

bool TSurveyPass::StartElement(std::string_view token, bool empty) {
  std::string_view name, prefix;
  // An element after the root has closed would be a second root.
  if (FRootClosed || FStack.size() >= MostDepth || !ParseStartTag(token, empty, name, prefix, FAttributes))
    return false;
  // Taken before this element's own declarations are added, so that cutting the list back to this
  // length ends their scope.
  const size_t namespaces = FPrefixes.size();
  for (const TAttribute& a : FAttributes) {
    if (a.Prefix.empty()) {
      if (a.Name != "xmlns") continue;
      // As a default namespace the questionnaire's name would put elements without a prefix into
      // it, and the comparisons with "eq:" would miss them.
      if (!IsPlainNamespace(a.Raw) || a.Raw == EqNamespace) return false;
      continue;
    }
    if (a.Prefix != "xmlns") return false;  // xml:space and other prefixed attributes go to the DOM
    const std::string_view declared = a.Name.substr(6);
    if (StartsWithXml(declared) || !IsPlainNamespace(a.Raw)) return false;
    // Both or neither: "eq" bound to something else is refused, and so is another prefix bound to
    // the questionnaire's namespace, because its elements would not be recognised by their written
    // names.
    if ((declared == "eq") != (a.Raw == EqNamespace)) return false;
    FPrefixes.push_back(declared);
  }
  // Runs after the loop over the attributes because an element may use a prefix that it declares
  // itself.
  if (!prefix.empty()) {
    bool declared = false;
    for (size_t k = FPrefixes.size(); k-- > 0 && !declared;) declared = FPrefixes[k] == prefix;
    if (!declared) return false;
  }
  // Inside eq:name before its first child: a nested element is not a text the pass reads.
  if (FTextTarget != nullptr) return false;
  FAfterTextCData = false;
  bool accepted = true;
  const TKind kind = KindOf(name, accepted);
  if (!accepted) return false;
  FRootSeen = true;
  // An empty eq:name has no first child to wait for, and KindOf has already cleared the text.
  if (kind == TKind::Name && !empty) FTextTarget = FItems.back().first;
  // No end tag follows an empty element, so what EndElement would undo is undone here and no frame
  // is pushed.
  if (empty) {
    if (kind == TKind::Item || kind == TKind::Cell) FItems.pop_back();
    FPrefixes.resize(namespaces);
    if (FStack.empty()) FRootClosed = true;
    return true;
  }
  FStack.push_back({name, kind, namespaces});
  return true;
}

bool TSurveyPass::EndElement(std::string_view token) {
  if (FStack.empty()) return false;
  size_t at = 2;
  std::string_view prefix;
  // The closing ">" is left out for the name but not for the skipping of blanks, which then has to
  // stop exactly on it: "</eq:name >" is accepted.
  const std::string_view name = TakeQName(token.substr(0, token.size() - 1), at, prefix);
  SkipBlanks(token, at);
  if (name.empty() || at != token.size() - 1 || name != FStack.back().Name) return false;
  // A copy, because the frame is still needed after it has left the stack.
  const TFrame frame = FStack.back();
  FStack.pop_back();
  FPrefixes.resize(frame.Namespaces);
  // An eq:name that held nothing, or only blank text, ends here while still waiting; its item
  // keeps the empty text.
  if (frame.Kind == TKind::Name) FTextTarget = nullptr;
  if (frame.Kind == TKind::Item || frame.Kind == TKind::Cell) FItems.pop_back();
  FAfterTextCData = false;
  if (FStack.empty()) FRootClosed = true;
  return true;
}

bool TSurveyPass::Run() {
  // Done once for the whole text, so the steps below can look for ASCII marks without checking the
  // encoding again.
  if (!AllXmlCharacters(FXml)) return false;
  TTextStream stream(FXml);
  TFastXMLReader reader;
  reader.SetStream(&stream);
  size_t end = 0;  // one past the last token read
  bool first = true;
  std::string scratch;
  while (reader.Read()) {
    const size_t start = static_cast<size_t>(reader.GetNodeStartPosition());
    // The reader gives the position of the token's last byte, hence the 1.
    end = static_cast<size_t>(reader.GetNodeEndPosition()) + 1;
    const std::string_view token = FXml.substr(start, end - start);
    const TFastXMLNodeType type = reader.NodeType();
    // The flag is cleared for each token and set again only by the CDATA that gave the text, so it
    // is seen only by the token directly after.
    const bool afterCData = FAfterTextCData;
    FAfterTextCData = false;
    switch (type) {
      case fxStartElement:
      case fxEmptyElement:
        if (!StartElement(token, type == fxEmptyElement)) return false;
        break;
      case fxEndElement:
        if (!EndElement(token)) return false;
        break;
      case fxText:
        if (FStack.empty()) return false;
        if (FTextTarget != nullptr) {
          scratch.clear();
          if (!DecodeText(token, &scratch)) return false;
          if (!IsBlank(scratch)) {  // a blank text node is dropped; the next node is the first child
            // Only the first child gives the text, so the target is dropped and later text in the
            // same eq:name is merely checked. The moved-from string is cleared before its next
            // use.
            FTextTarget->Text = std::move(scratch);
            FTextTarget = nullptr;
          }
        } else if (!DecodeText(token, nullptr)) {
          // Text that is not stored still has to be well formed, since a bad reference there must
          // lead to the DOM as well.
          return false;
        }
        break;
      case fxCData:
        // libxml2 joins adjacent CDATA sections into one node; those are left to the DOM.
        if (FStack.empty() || afterCData) return false;
        if (FTextTarget != nullptr) {
          FTextTarget->Text.clear();
          // Skips the 9 characters of the opening mark and the 3 of the closing one:
          // <![CDATA[a&b]]> has 15, which leaves "a&b". References are not replaced here, and
          // blank content counts as text.
          AppendLines(FTextTarget->Text, token.substr(9, token.size() - 12));
          FTextTarget = nullptr;
          FAfterTextCData = true;
        }
        break;
      case fxComment:
        // A comment before the first child of eq:name would itself be that child, a case left to
        // the DOM.
        if (FTextTarget != nullptr || !IsPlainComment(token)) return false;
        break;
      default:  // "<?...>" and the rest ("<!DOCTYPE", "< ")
        // The declaration is allowed only as the first token at position 0; anywhere else it
        // reaches IsPlainInstruction, which refuses its reserved target.
        if (token.substr(0, 6) == "<?xml " && first && start == 0) {
          if (!IsPlainDeclaration(token)) return false;
        } else if (FTextTarget != nullptr || token.substr(0, 2) != "<?" || !IsPlainInstruction(token)) {
          return false;
        }
        break;
    }
    first = false;
  }
  // Whatever follows the last token is blank, and the root was read and closed.
  return FRootClosed && FQuestionnaireSeen && IsBlank(FXml.substr(end));
}

}  // namespace

bool ReadQuestionnaireExportSurveyFast(std::string_view xml, TQuestionnaireExportSurvey& survey) {
  // Starts from an empty survey whatever the caller passed in. After a false result the survey may
  // be partly filled and must not be used.
  survey = TQuestionnaireExportSurvey();
  return TSurveyPass(xml, survey).Run();
}

// The partly filled survey of a failed pass is dropped, and the DOM builds its own from the start.
// Errors in the text therefore come from the DOM route, since the pass reports a refusal only as
// false.
TQuestionnaireExportSurvey ReadQuestionnaireExportSurvey(std::string_view xml) {
  TQuestionnaireExportSurvey survey;
  if (ReadQuestionnaireExportSurveyFast(xml, survey)) return survey;
  return ReadQuestionnaireExportSurveyDom(xml);
}
