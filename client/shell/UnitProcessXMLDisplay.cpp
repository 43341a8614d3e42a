/*
 * Replaces the qn:process, qn:element and qn:outerHTMLelement elements of a page's XML by computed
 * display values, such as dates, amounts and expanded texts, and can push the results into a live
 * browser. ProcessText first tries a single left-to-right pass that resolves inner elements before
 * outer ones; when that pass declines or a value raises, three separate passes start again from
 * the input. Either way an element's params are collected and handed to ValueOfType. Readers and
 * param lists are reused per nesting level and the searcher is shared, so one object serves one
 * call at a time.
 */
#include "client/shell/UnitProcessXMLDisplay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTimeZones.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/os/Versions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

namespace {

const std::string ProcessName = "qn:process";
const std::string ElementName = "qn:element";
const std::string OuterElementName = "qn:outerHTMLelement";
constexpr const char* ParamName = "qn:param";

// A read-only stream over text the caller keeps alive, so that a pass reads its input in place.
class TTextViewStream : public TStream {
public:
  explicit TTextViewStream(std::string_view text) : FText(text) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (count <= 0 || FPosition >= static_cast<int64_t>(FText.size())) return 0;
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(FText.size()) - FPosition);
    std::memcpy(buffer, FText.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { throw EWriteError(SWriteError); }
  // A target beyond the end is accepted, and Read then returns 0. A negative target raises before
  // FPosition is changed.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    const int64_t target = base + offset;
    if (target < 0) throw EStreamError(SReadError);
    FPosition = target;
    return FPosition;
  }
  int64_t Size() override { return static_cast<int64_t>(FText.size()); }
  void SetSize(int64_t) override { throw EWriteError(SWriteError); }

private:
  std::string_view FText;
  int64_t FPosition = 0;
};

bool IsStart(const TFastXMLReader& reader) {
  return reader.NodeType() == fxStartElement || reader.NodeType() == fxEmptyElement;
}

bool HasLineBreak(std::string_view text) {
  for (const char c : text)
    if (c == '\r' || c == '\n') return true;
  return false;
}

// Line breaks become single blanks, and the value loses its surrounding white space.
std::string CleanValue(std::string_view value) {
  if (!HasLineBreak(value)) return Trim(value);
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') {
      // A CR LF pair counts as one break: "a\r\nb" becomes "a b", while "a\n\nb" keeps two blanks.
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += c;
    }
  }
  return Trim(out);
}

const std::string_view* FindParam(const TProcessXMLParams& params, std::string_view name) {
  // The length and the first letter are compared before the whole name, which settles most lookups
  // cheaply; the test for an empty name guards the access to its first letter. The first item with
  // the name is the one returned.
  for (const auto& p : params.Items)
    if (p.first.size() == name.size() && (name.empty() || (p.first[0] == name[0] && p.first == name)))
      return &p.second;
  return nullptr;
}

std::string_view ParamOf(const TProcessXMLParams& params, std::string_view name) {
  const std::string_view* value = FindParam(params, name);
  return value != nullptr ? *value : std::string_view();
}

// Absent and empty params both take the default.
bool HasValue(const TProcessXMLParams& params, std::string_view name) {
  const std::string_view* value = FindParam(params, name);
  return value != nullptr && !value->empty();
}

// Byte offsets of the first count characters of UTF-8 text.
size_t Utf8Prefix(std::string_view text, size_t count) {
  size_t i = 0;
  while (i < text.size() && count > 0) {
    // Steps over one lead byte and then its continuation bytes (10xxxxxx), so a cut at the
    // returned offset never splits a character. For "é1" and a count of 1 the result is 2.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    --count;
  }
  return i;
}

// HTML as one line of plain text: tags (and the content of scripts and styles) dropped,
// entities decoded, line breaks and runs of blanks as one blank, trimmed.
std::string HtmlToOneLine(std::string_view html) {
  // Tags are dropped before the entities are decoded, so "&lt;b&gt;" ends up as the visible text
  // <b> and is not taken for a tag. A "<" without a ">" after it ends the scan, and the rest is
  // dropped.
  std::string text;
  size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      const size_t next = html.find('<', i);
      const size_t end = next == std::string_view::npos ? html.size() : next;
      text.append(html.substr(i, end - i));
      i = end;
      continue;
    }
    const size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    // Seven characters are enough for "script" and the character after it, which must not be a
    // letter or digit for the tag to count as a script.
    std::string tag = LowerCase(html.substr(i + 1, std::min<size_t>(close - i - 1, 7)));
    i = close + 1;
    for (const char* skipped : {"script", "style"}) {
      const size_t n = std::strlen(skipped);
      if (tag.compare(0, n, skipped) == 0 && (tag.size() == n || !std::isalnum(static_cast<unsigned char>(tag[n])))) {
        const std::string endTag = std::string("</") + skipped;
        // Looks for the end tag without regard to case, since markup inside a script is no tag.
        // Without an end tag the skipping reaches the end of the text.
        size_t at = i;
        while (at < html.size() && LowerCase(html.substr(at, endTag.size())) != endTag) ++at;
        const size_t endClose = html.find('>', at);
        i = endClose == std::string_view::npos ? html.size() : endClose + 1;
      }
    }
    // A blank stands in for the tag, so that the texts of neighbouring cells do not run together:
    // "<td>a</td><td>b</td>" becomes "a b" once the blanks are collapsed.
    text += ' ';
  }
  return Trim(CollapseWhitespace(XMLDecode(text), true));
}

// FormatFloat(BuildAmountFormatMask(scale, false), value), without the long double's decimal
// text: the exact binary value scaled in integers and rounded half away from zero, which is what
// FormatFloat's rounding of that text gives. False where FormatFloat's own path applies (16
// digits or more, values beyond 2^64 or below 2^-63, not finite).
bool TryFormatAmount(int scale, Extended value, std::string& text) {
  static constexpr uint64_t Powers[] = {1ULL,
                                        10ULL,
                                        100ULL,
                                        1000ULL,
                                        10000ULL,
                                        100000ULL,
                                        1000000ULL,
                                        10000000ULL,
                                        100000000ULL,
                                        1000000000ULL,
                                        10000000000ULL,
                                        100000000000ULL,
                                        1000000000000ULL,
                                        10000000000000ULL,
                                        100000000000000ULL,
                                        1000000000000000ULL};
  const int decimals = std::max(scale, 0);
  if (decimals > 15 || !std::isfinite(value)) return false;
  uint64_t scaled = 0;  // |value| * 10^decimals, rounded
  if (value != 0) {
    int exponent = 0;
    const Extended fraction = std::frexp(std::fabs(value), &exponent);
    // The fraction lies in [0.5, 1), so the mantissa lies in [2^63, 2^64) and fits the integer.
    // For 1234.5 the exponent is 11 and the shift 53.
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    const int shift = 64 - exponent;  // |value| = mantissa / 2^shift
    if (shift <= 0 || shift > 127) return false;
    // Keeps the whole and decimal digits within 15 together: with 2 decimals, whole parts from
    // 10^13 on are declined. From a shift of 64 on the value is below 1, so the test is not needed
    // there, and shifting a 64-bit integer that far would be undefined.
    if (shift < 64 && (mantissa >> shift) >= Powers[15 - decimals]) return false;
    // The product fits in 128 bits, as the mantissa is below 2^64 and the power at most 10^15,
    // which is below 2^50. For 1234.5 with 2 decimals, the shift by 53 leaves 123450.
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * Powers[decimals];
    const unsigned __int128 one = 1;
    scaled = static_cast<uint64_t>(product >> shift);
    // The bits shifted out are compared with one half of the last kept unit; exactly half rounds
    // up. The sign is handled apart, so this rounds away from zero for negative values too.
    if ((product & ((one << shift) - 1)) >= (one << (shift - 1))) ++scaled;
  }
  const TFormatSettings& settings = FormatSettings();
  text.clear();
  // A negative value that rounds to zero gets no sign: -0.004 with 2 decimals reads 0.00, not
  // -0.00.
  if (value < 0 && scaled != 0) text += '-';
  char digits[24];
  const uint64_t whole = scaled / Powers[decimals];
  const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  const auto count = static_cast<int>(end - digits);
  for (int k = 0; k < count; ++k) {
    text += digits[k];
    // Separates by the number of digits still to come: in 1234 three remain after the 1, so the
    // separator goes there, and none follows the last digit.
    const int remaining = count - 1 - k;
    if (remaining > 0 && remaining % 3 == 0) text += settings.ThousandSeparator;
  }
  if (decimals == 0) return true;
  uint64_t part = scaled % Powers[decimals];
  char fraction[16];
  // Filled from the last place backwards, so leading zeros are kept: a part of 5 with 2 decimals
  // gives "05".
  for (int k = decimals - 1; k >= 0; --k) {
    fraction[k] = static_cast<char>('0' + part % 10);
    part /= 10;
  }
  int shown = decimals;
  const int mandatory = std::min(decimals, 2);  // ".0" or ".00", then "#"
  while (shown > mandatory && fraction[shown - 1] == '0') --shown;
  text += settings.DecimalSeparator;
  text.append(fraction, static_cast<size_t>(shown));
  return true;
}

std::string WithoutWhitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

// ---- TProcessXMLDisplay -------------------------------------------------------------------------

TProcessXMLDisplay::TProcessXMLDisplay(const TXMLNode& localeDocument)
    : FSearcher(std::make_unique<TFastXMLSearcher>()),
      FWexelTransformer(std::make_unique<TWexelFormulaTransformer>(true)) {
  SetLocaleDocument(localeDocument);
}

TProcessXMLDisplay::~TProcessXMLDisplay() = default;

// A document node is replaced by its root element, because FindListedZone looks for qn:timezones
// directly among the children of what is kept here.
void TProcessXMLDisplay::SetLocaleDocument(const TXMLNode& document) {
  if (!document.IsEmpty() && document.NodeType() == NODE_DOCUMENT)
    FLocaleDocument = TXMLDocument::FromNode(document).DocumentElement();
  else
    FLocaleDocument = document;
}

// Gives the level's param list emptied for a new element. The items are views, partly into Kept,
// so both are cleared together and views taken from the list earlier must no longer be used. The
// lists are held by pointer, so a reference to one level stays valid when a deeper level makes the
// vector grow.
TProcessXMLParams& TProcessXMLDisplay::ParamsAt(int level) {
  while (static_cast<int>(FParams.size()) <= level) FParams.push_back(std::make_unique<TParams>());
  TParams& params = *FParams[static_cast<size_t>(level)];
  params.Items.clear();
  params.Kept.clear();
  return params;
}

// One reader for each nesting depth: while CollectParams reads an element, the qn:process inside
// it is read by the next level's reader, and the outer one keeps its place. Holding them by
// pointer keeps the outer reference valid when the vector grows.
TFastXMLReader& TProcessXMLDisplay::ReaderAt(int level) {
  while (static_cast<int>(FReaders.size()) <= level) FReaders.push_back(std::make_unique<TFastXMLReader>());
  return *FReaders[static_cast<size_t>(level)];
}

std::string TProcessXMLDisplay::ProcessText(std::string_view text, bool updateOnly) {
  std::string out;
  try {
    // The partial output of a pass that raised is thrown away; the passes below start again from
    // text, so the two results never mix.
    ProcessOnePass(text, updateOnly, out);
    return out;
  } catch (...) {
    // Declined, or a value raised: the three passes give the result, or raise what they raise
    // first.
  }
  return ProcessThreePasses(text, updateOnly);
}

std::string TProcessXMLDisplay::ProcessThreePasses(std::string_view text, bool updateOnly) {
  // The order matters: each pass reads the output of the one before, so a qn:process inside a
  // qn:element is already a plain value when the qn:element is worked out, and the same holds for
  // both inside a qn:outerHTMLelement.
  std::string pass1 = RunPass(text, ProcessName, 1, updateOnly);
  std::string pass2 = RunPass(pass1, ElementName, 2, updateOnly);
  return RunPass(pass2, OuterElementName, 3, updateOnly);
}

// ---- One pass ------------------------------------------------------------------------------------
//
// The searcher of a pass finds "<" or "</" followed by exactly its element name and bounds the
// tag at the next ">". In the first pass's output the markers of the later passes are those of
// the text outside the qn:process elements, as long as no value brings one in and no tag holds a
// "<"; the same holds for the third pass and the qn:element values. The one pass checks exactly
// that, and declines otherwise.

namespace {

// Thrown to leave the one pass when its result could differ from that of the three passes. It
// carries nothing, as ProcessText catches it and goes on with the other route.
struct TOnePassDeclined {};

// The values serve both as indexes into KindNames and as bit numbers in the kinds mask, so the
// enum, the names and AnyKind (bits 0, 1 and 2) have to change together.
enum TMarkerKind : int { mkProcess = 0, mkElement = 1, mkOuter = 2 };
constexpr unsigned AnyKind = 7;
constexpr std::string_view KindNames[] = {"qn:process", "qn:element", "qn:outerHTMLelement"};

// The reader's name characters.
constexpr std::array<bool, 256> NameBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 0; c < 256; ++c)
    bytes[static_cast<size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == ':' || c == '_' || c == '.' || c >= 0x80;
  return bytes;
}();

bool IsNameByte(char c) { return NameBytes[static_cast<unsigned char>(c)]; }

// A value that could add or change a marker of a later pass.
void CheckValue(std::string_view value, bool outerOnly) {
  // The bare names are looked for, with or without a "<", which declines more often than strictly
  // needed but misses no marker. With outerOnly the value comes after the second pass, where a
  // qn:element is no longer looked for.
  if ((!outerOnly && value.find("qn:element") != std::string_view::npos) ||
      value.find("qn:outerHTMLelement") != std::string_view::npos)
    throw TOnePassDeclined();
  // An opening bracket at the end of the value could join the text that follows it: a value ending
  // in "<" before "qn:element" would form a new tag.
  if (!value.empty() && (value.back() == '<' || (value.size() >= 2 && value.substr(value.size() - 2) == "</")))
    throw TOnePassDeclined();
}

}  // namespace

// A tag of one of the three names, bounded as its pass bounds it.
struct TProcessXMLMarker {
  size_t Pos = std::string_view::npos;  // of the "<"
  int Kind = mkProcess;
  bool End = false;
  size_t NameEnd = 0;
  size_t TagEnd = 0;  // of the ">"
  bool Empty = false;
};

namespace {

using TMarker = TProcessXMLMarker;

// The kind whose name stands at q ("qn:..."), or -1.
int KindAt(std::string_view text, size_t q) {
  // Expects "qn:" at q, which NextMarker has checked. The letters after it pick one candidate and
  // the full compare confirms it, so "qn:param" drops out at its second letter.
  const size_t left = text.size() - q;
  // The names differ early; "qn:param" is the most frequent other name.
  int kind = -1;
  if (left > 4 && text[q + 3] == 'p' && text[q + 4] == 'r')
    kind = mkProcess;
  else if (left > 3 && text[q + 3] == 'e')
    kind = mkElement;
  else if (left > 3 && text[q + 3] == 'o')
    kind = mkOuter;
  if (kind < 0) return -1;
  const std::string_view name = KindNames[kind];
  return left >= name.size() && std::memcmp(text.data() + q, name.data(), name.size()) == 0 ? kind : -1;
}

// The next marker at or after from of one of the kinds (a bit each), with its tag.
TMarker NextMarker(std::string_view text, size_t from, unsigned kinds) {
  const char* const data = text.data();
  const size_t size = text.size();
  for (size_t at = from;;) {
    // "qn:" through its first letter, which is rare in a page.
    const void* hit = at < size ? std::memchr(data + at, 'q', size - at) : nullptr;
    if (hit == nullptr) return {};
    const size_t q = static_cast<size_t>(static_cast<const char*>(hit) - data);
    at = q + 1;
    if (q == 0 || (data[q - 1] != '<' && data[q - 1] != '/')) continue;
    if (size - q < 3 || data[q + 1] != 'n' || data[q + 2] != ':') continue;
    TMarker marker;
    if (data[q - 1] == '<') {
      marker.Pos = q - 1;
    } else if (q >= 2 && data[q - 2] == '<') {
      marker.Pos = q - 2;
      marker.End = true;
    } else {
      continue;
    }
    // The "<" must not lie before from, since that part of the text has been dealt with already.
    if (marker.Pos < from) continue;
    const int kind = KindAt(text, q);
    if (kind < 0 || (kinds & (1u << kind)) == 0) continue;
    const size_t after = q + KindNames[kind].size();
    // The name must end here: "qn:elements" is not a qn:element.
    if (after < size && IsNameByte(data[after])) continue;
    marker.Kind = kind;
    marker.NameEnd = after;
    marker.TagEnd = text.find('>', after);
    // A tag without its end, or with a "<" inside, bounds differently in another pass.
    if (marker.TagEnd == std::string_view::npos ||
        std::memchr(data + after, '<', marker.TagEnd - after) != nullptr)
      throw TOnePassDeclined();
    // Only a start tag can be empty. The character before ">" exists in every case, since the
    // tag's name stands before it.
    marker.Empty = !marker.End && data[marker.TagEnd - 1] == '/';
    return marker;
  }
}

std::string_view TagOf(std::string_view text, const TMarker& marker) {
  return text.substr(marker.Pos, marker.TagEnd + 1 - marker.Pos);
}

// One past the end of the qn:process element at marker, as the searcher of the first pass
// bounds it: nested qn:process elements count, others do not.
size_t ProcessElementEnd(std::string_view text, const TMarker& marker) {
  // Counts the qn:process tags from the start tag on: an inner start tag raises the depth, its end
  // tag lowers it, and the end tag that brings it to 0 closes the element. Empty ones leave the
  // depth alone. An element that is never closed runs to the end of the text.
  if (marker.Empty) return marker.TagEnd + 1;
  int depth = 1;
  size_t pos = marker.TagEnd + 1;
  for (;;) {
    const TMarker next = NextMarker(text, pos, 1u << mkProcess);
    if (next.Pos == std::string_view::npos) return text.size();
    if (next.End) {
      if (--depth == 0) return next.TagEnd + 1;
    } else if (!next.Empty) {
      ++depth;
    }
    pos = next.TagEnd + 1;
  }
}

}  // namespace

// Reads one attribute of a single tag through the shared searcher, with the tag alone as its
// input. The searcher is also the one RunPass uses; ProcessText runs the two routes one after the
// other, so they do not take it from each other.
bool TProcessXMLDisplay::TagAttributeIsTrue(std::string_view tag, const std::string& elementName,
                                            std::string_view attribute) {
  // A cheap way out for the common tag that does not contain the attribute's name at all.
  if (tag.find(attribute) == std::string_view::npos) return false;
  // The searcher reads the tag's attributes exactly as in its pass.
  TTextViewStream stream(tag);
  TFastXMLSearcher& searcher = *FSearcher;
  searcher.SetElementName(elementName);
  searcher.SetStream(&stream);
  struct TStreamRelease {
    // Detaches the searcher on the way out, also when a read raises, since the stream lives only
    // as long as this call.
    TFastXMLSearcher& Searcher;
    ~TStreamRelease() { Searcher.SetStream(nullptr); }
  } release{searcher};
  return searcher.Read() && searcher.GetAttribute(attribute) == "true";
}

// Gives the value of the qn:process at marker and sets end to one past the element. The strict
// in-place form is tried first; when it does not apply, the element is bounded by counting its
// tags and goes through ProcessOne. The value is checked for markers of both later passes before
// it is used.
std::string TProcessXMLDisplay::OnePassProcess(std::string_view text, const TProcessXMLMarker& marker, size_t& end) {
  std::string value;
  if (!ProcessPlainInPlace(text, marker, end, value)) {
    end = ProcessElementEnd(text, marker);
    // ProcessOne reads html="true" from the same start tag.
    value = ProcessOne(text.substr(marker.Pos, end - marker.Pos), false, 0);
  }
  CheckValue(value, false);
  return value;
}

// Does the work of the first two passes on one qn:element. It first rebuilds the element with its
// inner qn:process elements replaced by their values, then works out the element's own value from
// that text. Nested qn:element tags are only counted and copied, because the second pass treats
// the outer element as one piece.
std::string TProcessXMLDisplay::OnePassElement(std::string_view text, const TProcessXMLMarker& marker, bool updateOnly,
                                               size_t& end) {
  const std::string_view startTag = TagOf(text, marker);
  // The element as the first pass leaves it.
  std::string element(startTag);
  // An offset into the rebuilt element, not into text: the two drift apart as soon as an inner
  // qn:process is replaced. Without an end tag it equals the size, so nothing is appended after
  // the value.
  size_t endTagStart = element.size();
  end = marker.TagEnd + 1;
  if (!marker.Empty) {
    int depth = 1;
    size_t pos = end;
    for (;;) {
      const TMarker next = NextMarker(text, pos, (1u << mkProcess) | (1u << mkElement));
      if (next.Pos == std::string_view::npos) {
        element.append(text.substr(pos));
        end = text.size();
        endTagStart = element.size();
        break;
      }
      element.append(text.substr(pos, next.Pos - pos));
      if (next.Kind == mkProcess && !next.End) {
        // pos is handed over as the end, so the scan goes on behind the inner element, whose tags
        // are never seen by this loop.
        element += OnePassProcess(text, next, pos);
        continue;
      }
      pos = next.TagEnd + 1;
      if (next.Kind == mkElement && next.End && --depth == 0) {
        endTagStart = element.size();
        element.append(TagOf(text, next));
        end = pos;
        break;
      }
      if (next.Kind == mkElement && !next.End && !next.Empty) ++depth;
      element.append(TagOf(text, next));
    }
  }
  // An update leaves this element's own value alone, yet the values of the qn:process elements
  // inside are already in the returned text, just as RunPass skips elements only after its first
  // pass.
  if (updateOnly && !TagAttributeIsTrue(startTag, ElementName, "alwaysupdate")) {
    CheckValue(element, true);
    return element;
  }
  const bool html = TagAttributeIsTrue(startTag, ElementName, "html");
  std::string value = ProcessOne(element, html, 0);
  if (!html) {
    // Without html the value goes between the element's own tags, so that UpdateBrowser can still
    // find the element by name. An empty element has no end tag, and the value follows it. With
    // html the value takes the place of the whole element.
    if (marker.Empty) {
      value.insert(0, startTag);
    } else {
      value.insert(0, startTag);
      value.append(element, endTagStart, std::string::npos);
    }
  }
  CheckValue(value, true);
  return value;
}

// Does the work of the three passes on one qn:outerHTMLelement: inner elements of the other two
// kinds are resolved by their own methods, and nested ones of this kind are counted and copied.
// The result is always treated as html and replaces the element. It needs no check for markers,
// because no pass follows.
std::string TProcessXMLDisplay::OnePassOuter(std::string_view text, const TProcessXMLMarker& marker, bool updateOnly,
                                             size_t& end) {
  const std::string_view startTag = TagOf(text, marker);
  // The element as the second pass leaves it.
  std::string element(startTag);
  end = marker.TagEnd + 1;
  if (!marker.Empty) {
    int depth = 1;
    size_t pos = end;
    for (;;) {
      const TMarker next = NextMarker(text, pos, AnyKind);
      if (next.Pos == std::string_view::npos) {
        element.append(text.substr(pos));
        end = text.size();
        break;
      }
      element.append(text.substr(pos, next.Pos - pos));
      if (next.Kind == mkProcess && !next.End) {
        element += OnePassProcess(text, next, pos);
        continue;
      }
      if (next.Kind == mkElement && !next.End) {
        // An inner qn:element is resolved before the outer value is worked out, which is the order
        // the separate passes have.
        element += OnePassElement(text, next, updateOnly, pos);
        continue;
      }
      pos = next.TagEnd + 1;
      element.append(TagOf(text, next));
      if (next.Kind == mkOuter && next.End && --depth == 0) {
        end = pos;
        break;
      }
      if (next.Kind == mkOuter && !next.End && !next.Empty) ++depth;
    }
  }
  if (updateOnly && !TagAttributeIsTrue(startTag, OuterElementName, "alwaysupdate")) return element;
  return ProcessOne(element, true, 0);
}

// Walks the top-level markers from left to right, copying the text between them. Each of the three
// methods moves pos behind the element it has resolved, so an inner marker is not met again here.
void TProcessXMLDisplay::ProcessOnePass(std::string_view text, bool updateOnly, std::string& out) {
  out.reserve(text.size() + text.size() / 8);
  size_t pos = 0;
  for (;;) {
    const TMarker next = NextMarker(text, pos, AnyKind);
    if (next.Pos == std::string_view::npos) break;
    out.append(text.substr(pos, next.Pos - pos));
    if (next.End) {
      // A stray end tag stays as it is.
      pos = next.TagEnd + 1;
      out.append(TagOf(text, next));
    } else if (next.Kind == mkProcess) {
      out += OnePassProcess(text, next, pos);
    } else if (next.Kind == mkElement) {
      out += OnePassElement(text, next, updateOnly, pos);
    } else {
      out += OnePassOuter(text, next, updateOnly, pos);
    }
  }
  out.append(text.substr(pos));
}

std::string TProcessXMLDisplay::ProcessWideText(std::string_view text, bool updateOnly) {
  return ProcessText(text, updateOnly);
}

std::unique_ptr<TMemoryStream> TProcessXMLDisplay::ProcessStream(TStream& input, bool updateOnly) {
  TMemoryStream source;
  // The whole input is held in memory, since the passes need one continuous text. The output is
  // set back to its start for the caller to read.
  source.LoadFromStream(input);
  const std::string result =
      ProcessText(std::string_view(source.Memory(), static_cast<size_t>(source.Size())), updateOnly);
  auto output = std::make_unique<TMemoryStream>();
  output->WriteString(result);
  output->SetPosition(0);
  return output;
}

// Replaces the elements of one name and copies the rest unchanged. copied marks how much of the
// input is already in the output, so a skipped element needs no handling: it goes out with the
// next stretch of text or with the tail. The positions the searcher gives are used as offsets into
// input.
std::string TProcessXMLDisplay::RunPass(std::string_view input, const std::string& elementName, int pass,
                                        bool updateOnly) {
  // Quick exit: without the name's start marker the text passes unchanged.
  const std::string marker = "<" + elementName;
  if (input.find(marker) == std::string_view::npos) return std::string(input);

  TTextViewStream stream(input);
  TFastXMLSearcher& searcher = *FSearcher;
  searcher.SetElementName(elementName);
  searcher.SetStream(&stream);
  // The searcher must not keep the stream of this pass when a value raises.
  struct TStreamRelease {
    TFastXMLSearcher& Searcher;
    ~TStreamRelease() { Searcher.SetStream(nullptr); }
  } release{searcher};

  std::string out;
  out.reserve(input.size() + input.size() / 8);
  size_t copied = 0;
  while (searcher.Read()) {
    if (!IsStart(searcher)) continue;
    const bool empty = searcher.NodeType() == fxEmptyElement;
    const size_t start = static_cast<size_t>(searcher.GetNodeStartPosition());
    const size_t startTagEnd = static_cast<size_t>(searcher.GetNodeEndPosition()) + 1;
    const bool alwaysUpdate = searcher.GetAttribute("alwaysupdate") == "true";
    const bool htmlAttribute = searcher.GetAttribute("html") == "true";

    size_t endTagStart = startTagEnd;
    size_t end = startTagEnd;  // one past the element's last byte
    bool closed = empty;
    if (!empty) {
      const int depth = searcher.Depth();
      while (searcher.Read()) {
        // An end tag lowers the depth, so the first one below the start tag's depth closes this
        // element, while those of nested elements of the same name do not.
        if (searcher.NodeType() == fxEndElement && searcher.Depth() < depth) {
          endTagStart = static_cast<size_t>(searcher.GetNodeStartPosition());
          end = static_cast<size_t>(searcher.GetNodeEndPosition()) + 1;
          closed = true;
          break;
        }
      }
      // Without an end tag the element reaches to the end of the input, and no end tag is copied
      // for it.
      if (!closed) endTagStart = end = input.size();
    }

    // qn:process is worked out even in an update, as the test starts with the second pass.
    if (pass > 1 && updateOnly && !alwaysUpdate) continue;  // left as it is, copied with the rest

    const std::string_view elementXml = input.substr(start, end - start);
    const bool html = pass == 3 || htmlAttribute;
    const std::string value = ProcessOne(elementXml, html, 0);

    out.append(input.substr(copied, start - copied));
    // Only the second pass keeps the element's tags around the value. The other passes, and
    // html="true", put the value in place of the element.
    if (pass == 2 && !html) {
      if (empty) {
        out.append(elementXml);
        out.append(value);
      } else {
        out.append(input.substr(start, startTagEnd - start));
        out.append(value);
        out.append(input.substr(endTagStart, end - endTagStart));
      }
    } else {
      out.append(value);
    }
    copied = end;
  }
  out.append(input.substr(std::min(copied, input.size())));
  return out;
}

std::string TProcessXMLDisplay::ProcessElement(std::string_view elementXml, bool html) {
  return ProcessOne(elementXml, html, 0);
}

namespace {

// A reader set to read a text in place, let go of it when the scope ends.
class TReadInPlace {
public:
  // The reader is given the address of this object's own stream, which is why copying is
  // forbidden. The destructor lets go of it before the stream member is destroyed.
  TReadInPlace(TFastXMLReader& reader, std::string_view text) : FReader(reader), FStream(text) {
    FReader.SetStream(&FStream);
  }
  ~TReadInPlace() { FReader.SetStream(nullptr); }
  TReadInPlace(const TReadInPlace&) = delete;
  TReadInPlace& operator=(const TReadInPlace&) = delete;

private:
  TFastXMLReader& FReader;
  TTextViewStream FStream;
};

}  // namespace

namespace {

bool IsStartType(TFastXMLNodeType type) { return type == fxStartElement || type == fxEmptyElement; }

// The runtime's Trim, in place.
std::string_view TrimView(std::string_view s) {
  // Cuts every byte up to the blank, control characters included. The unsigned compare keeps the
  // bytes of UTF-8 letters, which would be negative as signed char.
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

void TrimInPlace(std::string& s) {
  const std::string_view trimmed = TrimView(s);
  if (trimmed.size() == s.size()) return;
  // The start offset is taken before the string changes, and the tail is erased first so that this
  // offset still holds.
  const size_t from = static_cast<size_t>(trimmed.data() - s.data());
  s.erase(from + trimmed.size());
  s.erase(0, from);
}

// For the short texts of tags and parameters: no call.
bool HasAmpersand(std::string_view s) {
  for (const char c : s)
    if (c == '&') return true;
  return false;
}

bool HasUpper(std::string_view s) {
  for (const char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

// The tokens the fast reader gives for a text it reads from the start, read where they stand in
// the text: the same tokens, types and depths, without the reader's buffer.
class TInPlaceTokens {
public:
  explicit TInPlaceTokens(std::string_view text) : FText(text) {}

  // False at the end of the text: after the last tag, or at markup without its end.
  bool Next() {
    const char* const data = FText.data();
    const size_t size = FText.size();
    const size_t lt = Find(FPos, '<');
    if (lt == std::string_view::npos) return false;
    // Text in front of the tag is a token of its own unless it is white space only; FPos then
    // stops at the "<", and the next call reads the tag.
    for (size_t i = FPos; i < lt; ++i) {
      const char c = data[i];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
        // Text, unless white space only.
        FType = fxText;
        FStart = FPos;
        FEnd = FPos = lt;
        return true;
      }
    }
    TFastXMLNodeType type = fxOther;
    size_t found;
    size_t endLength = 1;
    const char c = lt + 1 < size ? data[lt + 1] : '\0';
    if (lt + 1 < size && IsNameByte(c)) {
      type = fxStartElement;
      found = Find(lt + 1, '>');
    } else if (c == '/') {
      type = fxEndElement;
      found = Find(lt + 2, '>');
    } else if (FText.compare(lt, 4, "<!--") == 0) {
      type = fxComment;
      found = FText.find("-->", lt + 4);
      endLength = 3;
    } else if (FText.compare(lt, 9, "<![CDATA[") == 0) {
      type = fxCData;
      found = FText.find("]]>", lt + 9);
      endLength = 3;
    } else {
      found = Find(lt + 1, '>');
    }
    if (found == std::string_view::npos) return false;
    FStart = lt;
    FEnd = FPos = found + endLength;
    // An empty element keeps a type of its own and does not change the depth, as no end tag
    // follows to lower it again.
    if (type == fxStartElement && FEnd - FStart >= 3 && data[FEnd - 2] == '/') type = fxEmptyElement;
    FType = type;
    if (type == fxStartElement)
      ++FDepth;
    else if (type == fxEndElement)
      --FDepth;
    return true;
  }

  TFastXMLNodeType Type() const { return FType; }
  int Depth() const { return FDepth; }
  std::string_view Token() const { return FText.substr(FStart, FEnd - FStart); }
  // Whether the element's name (the reader's NodeNameView) is name.
  bool IsNamed(std::string_view name) const {
    const size_t first = FStart + (FType == fxEndElement ? 2 : 1);
    // The type test relies on the three tag types coming first in the enum. The name must also end
    // there, so "qn:param" does not match a tag named "qn:params".
    return FType <= fxEndElement && FText.compare(first, name.size(), name) == 0 &&
           (first + name.size() >= FEnd || !IsNameByte(FText[first + name.size()]));
  }
  // What ReadElementText gives on a text or a CDATA section, before decoding.
  std::string_view Content() const {
    const std::string_view token = Token();
    // Cuts the nine characters of the CDATA opening and the three of its end: a section holding
    // "ab" is 14 long, and 14 - 12 leaves 2.
    return FType == fxCData ? token.substr(9, token.size() - 12) : token;
  }

private:
  size_t Find(size_t from, char c) const {
    if (from >= FText.size()) return std::string_view::npos;
    const void* at = std::memchr(FText.data() + from, c, FText.size() - from);
    return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - FText.data());
  }

  std::string_view FText;
  size_t FPos = 0;
  size_t FStart = 0;
  size_t FEnd = 0;
  int FDepth = 0;
  TFastXMLNodeType FType = fxOther;
};

// GetAttribute of the reader on a tag, the value in place where it needs no decoding. The search
// starts at from, where the caller knows no attribute starts before.
std::string_view TagAttribute(std::string_view tag, size_t from, std::string_view name, std::string& decoded) {
  // The result points either into the tag or into decoded. In the second case it holds only until
  // decoded is used for the next attribute, so callers copy it before that.
  const std::string_view raw = FindRawXMLAttribute(tag, name, from);
  if (!HasAmpersand(raw)) return raw;
  decoded = XMLDecode(raw);
  return decoded;
}

// Texts joined as the reader's collection joins them (decoded; CDATA content as it stands), left
// in place while there is at most one piece and it needs no decoding.
class TJoinedText {
public:
  void Add(std::string_view text, bool isCData) {
    // One look at every byte: what needs decoding, and line breaks.
    bool ampersand = false;
    for (const char c : text) {
      const unsigned flag = TextFlags[static_cast<unsigned char>(c)];
      ampersand |= (flag & kAmpersand) != 0;
      FLineBreak |= (flag & kLineBreak) != 0;
    }
    const bool decode = ampersand && !isCData;
    // The first piece stays a view as long as it needs no decoding. A second piece, or one with an
    // entity, moves what there is into FJoined, and later pieces are appended there.
    if (FInPlace && !decode && FSingle.empty()) {
      FSingle = text;
      return;
    }
    if (FInPlace) FJoined.assign(FSingle);
    FInPlace = false;
    if (decode) {
      const std::string decoded = XMLDecode(text);
      FLineBreak |= HasLineBreak(decoded);  // "&#13;" and "&#10;"
      FJoined += decoded;
    } else {
      FJoined.append(text);
    }
  }
  // CleanValue of the joined text.
  std::string_view Clean(TProcessXMLParams& params) {
    const std::string_view text = FInPlace ? FSingle : std::string_view(FJoined);
    if (!FLineBreak) {
      const std::string_view trimmed = TrimView(text);
      // Joined text is copied into params because this object goes away before the params are
      // used. A view is returned as it is, so the source text must outlive them.
      return FInPlace ? trimmed : params.Keep(std::string(trimmed));
    }
    return params.Keep(CleanValue(text));
  }

private:
  enum : unsigned char { kAmpersand = 1, kLineBreak = 2 };
  static constexpr std::array<unsigned char, 256> TextFlags = [] {
    std::array<unsigned char, 256> flags{};
    flags['&'] = kAmpersand;
    flags['\r'] = kLineBreak;
    flags['\n'] = kLineBreak;
    return flags;
  }();

  bool FInPlace = true;
  bool FLineBreak = false;
  std::string_view FSingle;
  std::string FJoined;
};

}  // namespace

// Tries the reading in place and falls back to the reader when that declines. It also runs at a
// deeper level for a qn:process nested in a param. Both ways lead to ValueOfType, and the result
// is trimmed here for both.
std::string TProcessXMLDisplay::ProcessOne(std::string_view elementXml, bool html, int level) {
  std::string value;
  if (!ProcessInPlace(elementXml, html, level, value)) value = ProcessWithReader(elementXml, html, level);
  TrimInPlace(value);
  return value;
}

// Returns false, with nothing decided, for an element that needs the reader: one without a type,
// whose own content is the value, or one with a qn:process inside a param. Text that does not
// begin with a start tag is decided here and gives the empty value.
bool TProcessXMLDisplay::ProcessInPlace(std::string_view elementXml, bool html, int level, std::string& value) {
  TInPlaceTokens tokens(elementXml);
  if (!tokens.Next() || !IsStartType(tokens.Type())) {
    value.clear();
    return true;
  }
  const std::string_view tag = tokens.Token();
  std::string decoded;
  if (tokens.IsNamed(OuterElementName) || TagAttribute(tag, 1, "html", decoded) == "true") html = true;
  // Copied into a string, as decoded is used again for the param names and the type must last
  // until ValueOfType.
  std::string type(TrimView(TagAttribute(tag, 1, "type", decoded)));
  if (type.empty()) return false;
  for (char& c : type)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  // CollectParams, read in place.
  TParams& params = ParamsAt(level);
  if (tokens.Type() == fxStartElement) {
    const int depth = tokens.Depth();
    while (tokens.Next()) {
      const TFastXMLNodeType t = tokens.Type();
      // The element ends at the first end tag below its own depth; what follows it in the text is
      // not read.
      if (t == fxEndElement && tokens.Depth() < depth) break;
      if (t == fxText || t == fxCData) {
        TJoinedText text;
        text.Add(tokens.Content(), t == fxCData);
        params.Add("nodetext", text.Clean(params));
        continue;
      }
      if (!IsStartType(t) || !tokens.IsNamed(ParamName)) continue;
      std::string_view name = TagAttribute(tokens.Token(), 1 + std::string_view(ParamName).size(), "name", decoded);
      // A name that lies in decoded would be overwritten by the next attribute, so it is kept as a
      // copy, as is one that needs lower case. Other names stay views into the element.
      if (HasUpper(name) || name.data() == decoded.data()) name = params.Keep(LowerCase(name));
      TJoinedText text;
      if (t == fxStartElement) {
        const int paramDepth = tokens.Depth();
        while (tokens.Next()) {
          const TFastXMLNodeType p = tokens.Type();
          if (p == fxEndElement && tokens.Depth() < paramDepth) break;
          // Text at any depth inside the param counts, so tags around it are dropped and only
          // their content is joined.
          if (p == fxText || p == fxCData)
            text.Add(tokens.Content(), p == fxCData);
          else if (IsStartType(p) && tokens.IsNamed(ProcessName))
            return false;  // nested: the reader bounds it
        }
      }
      params.Add(name, text.Clean(params));
    }
  }
  value = ValueOfType(type, params, elementXml, html, level);
  return true;
}

namespace {

bool IsBlankRun(std::string_view text) {
  for (const char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && std::memcmp(text.data() + at, prefix.data(), prefix.size()) == 0;
}

}  // namespace

// The fast way for the form pages mostly use: double-quoted name as the sole attribute, plain text
// inside, no comments or other tags. Whatever departs from it returns false, and OnePassProcess
// takes the longer way, which starts again with an emptied param list. On success it sets end and
// gives the trimmed value, as ProcessOne would.
bool TProcessXMLDisplay::ProcessPlainInPlace(std::string_view text, const TProcessXMLMarker& marker, size_t& end,
                                             std::string& value) {
  // Only texts and parameters written <qn:param name="...">text</qn:param>, up to
  // </qn:process>: no other "<" in between, so that no other marker can stand there, and the
  // first pass ends the element where the reader's tokens end it.
  static constexpr std::string_view ParamStart = "<qn:param name=\"";
  static constexpr std::string_view ParamEnd = "</qn:param>";
  static constexpr std::string_view ProcessEnd = "</qn:process>";
  if (marker.Empty || marker.End || marker.Kind != mkProcess) return false;
  const std::string_view tag = TagOf(text, marker);
  std::string decoded;
  const bool html = TagAttribute(tag, 1, "html", decoded) == "true";
  std::string type(TrimView(TagAttribute(tag, 1, "type", decoded)));
  if (type.empty()) return false;
  for (char& c : type)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  TParams& params = ParamsAt(0);
  const char* const data = text.data();
  auto nextTag = [&](size_t from) {
    const void* at = from < text.size() ? std::memchr(data + from, '<', text.size() - from) : nullptr;
    return at == nullptr ? std::string_view::npos : static_cast<size_t>(static_cast<const char*>(at) - data);
  };
  // A text token, as the reader gives it: none when white space only.
  auto addText = [&](TJoinedText& joined, size_t from, size_t to) {
    const std::string_view piece = text.substr(from, to - from);
    if (piece.empty() || IsBlankRun(piece)) return false;
    joined.Add(piece, false);
    return true;
  };
  size_t pos = marker.TagEnd + 1;
  for (;;) {
    const size_t lt = nextTag(pos);
    if (lt == std::string_view::npos) return false;
    TJoinedText nodeText;
    // Text between the params becomes "nodetext", which is the value's source for types such as
    // date when no other param gives it.
    if (addText(nodeText, pos, lt)) params.Add("nodetext", nodeText.Clean(params));
    if (StartsWith(text, lt, ProcessEnd)) {
      end = lt + ProcessEnd.size();
      break;
    }
    if (!StartsWith(text, lt, ParamStart)) return false;
    const size_t nameFrom = lt + ParamStart.size();
    const size_t quote = text.find('"', nameFrom);
    // Requires the ">" right after the closing quote, which rules out a further attribute and an
    // empty param. The content therefore starts two characters after the quote.
    if (quote == std::string_view::npos || quote + 1 >= text.size() || text[quote + 1] != '>') return false;
    const std::string_view name = text.substr(nameFrom, quote - nameFrom);
    // Names are used here as they stand, so one that would need decoding or lower case is left to
    // the longer way.
    for (const char c : name)
      if (c == '&' || c == '<' || c == '>' || (c >= 'A' && c <= 'Z')) return false;
    const size_t contentFrom = quote + 2;
    const size_t contentTo = nextTag(contentFrom);
    if (contentTo == std::string_view::npos || !StartsWith(text, contentTo, ParamEnd)) return false;
    TJoinedText content;
    // Blank content adds no text, but the param is still added with an empty value. That matters
    // to the types that ask whether a param is present and not whether it has a value.
    addText(content, contentFrom, contentTo);
    params.Add(name, content.Clean(params));
    pos = contentTo + ParamEnd.size();
  }
  value = ValueOfType(type, params, text.substr(marker.Pos, end - marker.Pos), html, 0);
  TrimInPlace(value);
  return true;
}

// The general way, with a full reader for this level. An element without a type gives its own
// content: its XML for html, otherwise its text, encoded. With a type, the params are read to the
// end first and ValueOfType is called last, because it may use the same reader again.
std::string TProcessXMLDisplay::ProcessWithReader(std::string_view elementXml, bool html, int level) {
  TFastXMLReader& reader = ReaderAt(level);
  // elementXml outlives the reading: no copy of it.
  const TReadInPlace inPlace(reader, elementXml);
  if (!reader.Read() || !IsStart(reader)) return std::string();
  if (reader.GetNodeName() == OuterElementName || reader.GetAttribute("html") == "true") html = true;
  const std::string type = LowerCase(Trim(reader.GetAttribute("type")));
  if (type.empty()) return html ? reader.ReadElementXML() : XMLEncode(reader.ReadElementText());
  TParams params;
  CollectParams(reader, elementXml, html, level, params);
  return ValueOfType(type, params, elementXml, html, level);
}

// Reads the params up to the element's end tag and keeps copies of names and values, since the
// texts the reader returns are temporary. A qn:process inside a param is worked out on its own and
// its value joined to the param's text, so values can be nested to any depth.
void TProcessXMLDisplay::CollectParams(TFastXMLReader& reader, std::string_view elementXml, bool html,
                                       int level, TParams& params) {
  if (reader.NodeType() != fxStartElement) return;
  params.Items.reserve(4);
  auto add = [&](std::string name, std::string_view value) {
    const std::string_view kept = params.Keep(std::move(name));
    params.Add(kept, params.Keep(CleanValue(value)));
  };
  const int depth = reader.Depth();
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    if (type == fxEndElement && reader.Depth() < depth) break;
    if (type == fxText || type == fxCData) {
      add("nodetext", reader.ReadElementText());
      continue;
    }
    if (!IsStart(reader) || reader.GetNodeName() != ParamName) continue;
    std::string name = LowerCase(reader.GetAttribute("name"));
    std::string value;
    if (type == fxStartElement) {
      const int paramDepth = reader.Depth();
      while (reader.Read()) {
        const TFastXMLNodeType t = reader.NodeType();
        if (t == fxEndElement && reader.Depth() < paramDepth) break;
        if (t == fxText || t == fxCData) {
          value += reader.ReadElementText();
        } else if (IsStart(reader) && reader.GetNodeName() == ProcessName) {
          const size_t from = static_cast<size_t>(reader.GetNodeStartPosition());
          reader.SkipElement();
          // The reader started at the beginning of elementXml, so its positions are offsets into
          // it. The limit covers an inner element that is never closed.
          const size_t to = std::min(static_cast<size_t>(reader.GetNodeEndPosition()) + 1, elementXml.size());
          // The next level brings its own reader and param list, which leaves this reader standing
          // at the end of the inner element.
          value += ProcessOne(elementXml.substr(from, to - from), html, level + 1);
        }
      }
    }
    add(std::move(name), value);
  }
}

// Picks the conversion by type, which must already be in lower case. A type not listed here, or a
// time difference without its two times, gives the element's own content, encoded unless html is
// set. Most branches encode their texts themselves, so the callers put the result into the page as
// it is.
std::string TProcessXMLDisplay::ValueOfType(std::string_view type, const TParams& params, std::string_view elementXml,
                                            bool html, int level) {
  auto defaultValue = [&]() {
    // Reads the element again from its start with this level's reader. When ProcessWithReader
    // called, its own reading is cut off by this, so it must not read on afterwards.
    TFastXMLReader& again = ReaderAt(level);
    const TReadInPlace inPlace(again, elementXml);
    again.Read();
    return html ? again.ReadElementXML() : XMLEncode(again.ReadElementText());
  };
  const std::string_view nodeText = ParamOf(params, "nodetext");

  static constexpr std::string_view dateTypes[] = {"longdate",      "date",          "time",
                                                   "datetime",      "shortdatetime", "veryshortdate",
                                                   "customdatetime", "datefloat"};
  for (const std::string_view dateType : dateTypes)
    if (type == dateType) {
      bool empty = false;
      return DateTimeValue(type, params, empty);
    }

  if (type == "timediff") {
    // Only the presence of the params is tested, so an empty time still goes to the conversion.
    if (FindParam(params, "starttime") == nullptr || FindParam(params, "endtime") == nullptr)
      return defaultValue();
    return FormatDurationBetweenISO(ParamOf(params, "starttime"), ParamOf(params, "endtime"));
  }
  if (type == "timedifftext") {
    if (FindParam(params, "starttime") == nullptr || FindParam(params, "endtime") == nullptr)
      return defaultValue();
    const std::string value = TimeDiffText(params, elementXml);
    return value == "\x01" ? defaultValue() : value;
  }
  if (type == "money") return MoneyValue(params);
  if (type == "formatnumber") return FormatNumberValue(params);
  if (type == "numbertoletter") {
    int number = 1;
    // Text that is not a whole number counts as 1.
    if (!TryStrToInt(nodeText, number)) number = 1;
    return ColumnLetters(number);
  }
  if (type == "timezone" || type == "timezonedisplay") return TimeZoneDisplay(params);
  if (type == "timezonename") return TimeZoneName(params);
  if (type == "versionnumber") return GetFileVersion(GetApplicationFileName());
  // Closes the single-quoted script string around the element, joins the expression and opens the
  // string again: 'a' with f(1) in the middle becomes 'a' + f(1) + 'b' for a string ending in b.
  // Escaped quotes are turned back because the expression now stands outside the string.
  if (type == "javascript") return "' + " + StringReplace(nodeText, "\\'", "'", rfReplaceAll) + " + '";
  if (type == "desktopjavascript") return "<script language=\"javascript\">" + std::string(nodeText) + "</script>";
  if (type == "stringreplace") {
    const std::string_view source = ParamOf(params, "source");
    const std::string_view find = ParamOf(params, "find");
    // With nothing to look for, the source is returned, still encoded.
    if (find.empty()) return XMLEncode(source);
    return XMLEncode(StringReplace(source, find, ParamOf(params, "replace"), rfReplaceAll | rfIgnoreCase));
  }
  if (type == "formula") return FormulaValue(params);
  if (type == "decompress") return DecompressValue(params);
  return defaultValue();
}

// ---- Dates and times ----------------------------------------------------------------------------

std::string DisplayLocalDateTimeText(TDateTime local) { return FormatDateTime("ddddd tt", local); }

// Works out the local time first and then formats it. With a "datetime" param, a listed time zone
// comes first, then the offset, then the zone of this computer; a listed zone that the system
// cannot find under either name falls through to the offset. Without that param the element's text
// is read, and always shown in this computer's zone.
std::string TProcessXMLDisplay::DateTimeValue(std::string_view type, const TParams& params, bool& empty) {
  TDateTime local = 0;
  if (const std::string_view* dateTime = FindParam(params, "datetime")) {
    const TDateTime utc = ISOToDateTime(*dateTime);
    std::unique_ptr<TQuarnelTimeZone> zone;
    if (TXMLNode listed = FindListedZone(ParamOf(params, "timezoneid"))) {
      zone = TQuarnelTimeZone::Find(listed.GetAttribute("name"));
      if (!zone) zone = TQuarnelTimeZone::Find(listed.GetAttribute("name2"));
    }
    if (zone)
      local = zone->UTCToZone(utc);
    else if (const std::string_view* offset = FindParam(params, "timezoneoffset"))
      local = utc + StrToFloat(*offset) / 1440.0;
    else
      local = UTCToLocalDateTime(utc);
  } else {
    const std::string_view* nodeText = FindParam(params, "nodetext");
    if (!nodeText || nodeText->empty()) {
      empty = true;
      return std::string();
    }
    local = UTCToLocalDateTime(ISOToDateTime(*nodeText));
  }

  if (type == "longdate") return FormatDateTime("dddddd", local);
  if (type == "date") return FormatDateTime("ddddd", local);
  if (type == "time") return FormatDateTime("tt", local);
  if (type == "datetime") return DisplayLocalDateTimeText(local);
  // In these masks nn stands for minutes, because m is the month.
  if (type == "shortdatetime") return FormatDateTime("m/d h:nn ampm", local);
  if (type == "veryshortdate") {
    const std::string shortFormat = LowerCase(FormatSettings().ShortDateFormat);
    const size_t d = shortFormat.find('d');
    const size_t m = shortFormat.find('m');
    // Follows the order of the system's short date: "m/d/yyyy" has m first and gives "m/d",
    // "dd.mm.yyyy" gives "d/m".
    return FormatDateTime(m < d ? "m/d" : "d/m", local);
  }
  if (type == "customdatetime") return FormatDateTime(ParamOf(params, "format"), local);
  return FloatToStr(local);  // datefloat
}

std::string TProcessXMLDisplay::TimeDiffText(const TParams& params, std::string_view elementXml) {
  // "\x01" stands for "use the default" (a bad maxdifference or another error).
  try {
    // Picks a text by the number of seconds between the two times. The qn:case elements are tried
    // in the order written, so they have to go from small to large: for 90 seconds, a limit of 60
    // is passed over and one of 3600 is taken.
    const double difference = SecondsDifference(ISOToDateTime(ParamOf(params, "starttime")),
                                                ISOToDateTime(ParamOf(params, "endtime")));
    TFastXMLReader reader;
    reader.LoadFromString(std::string(elementXml));
    if (!reader.Read() || reader.NodeType() != fxStartElement) return std::string();
    const int depth = reader.Depth();
    std::string value;
    while (reader.Read()) {
      if (reader.NodeType() == fxEndElement && reader.Depth() < depth) break;
      if (!IsStart(reader)) continue;
      const std::string& name = reader.GetNodeName();
      if (name == "qn:case") {
        int64_t maxDifference = 0;
        if (!TryStrToInt64(reader.GetAttribute("maxdifference"), maxDifference)) return "\x01";
        // The limit itself is excluded: a difference of exactly 60 does not match a limit of 60.
        if (static_cast<double>(maxDifference) > difference)
          return XMLEncode(Trim(reader.ReadElementText()));
        reader.SkipElement();
      } else if (name == "qn:else") {
        // Only remembered, not returned, so a matching qn:case further down still wins. Without
        // either, the value is empty.
        value = XMLEncode(Trim(reader.ReadElementText()));
      }
    }
    return value;
  } catch (const std::exception&) {
    return "\x01";
  }
}

// ---- Numbers --------------------------------------------------------------------------------------

std::string TProcessXMLDisplay::MoneyValue(const TParams& params) {
  // A number that cannot be read, in the amount, the rate or the scale, makes the whole value
  // empty instead of stopping the page. An absent or empty rate counts as 1 and an absent or empty
  // scale as 2.
  try {
    const std::string_view* amountText = FindParam(params, "amount");
    const Extended amount = XmlStrToFloat(amountText ? std::string_view(*amountText) : std::string_view());
    const Extended rate = HasValue(params, "exchangerate") ? XmlStrToFloat(ParamOf(params, "exchangerate")) : 1;
    const int scale = HasValue(params, "scale") ? StrToInt(ParamOf(params, "scale")) : 2;
    // Shown as every other amount in a lot's currency: to 8 decimals before the mask rounds.
    const Extended value = ApplyExchangeRate(true, rate, amount);
    std::string number;
    if (!TryFormatAmount(scale, value, number)) number = FormatFloat(BuildAmountFormatMask(scale, false), value);
    const std::string_view* symbol = FindParam(params, "currency");
    const std::string_view* code = FindParam(params, "currencycode");
    // A symbol takes precedence over the code and stands after the number unless "beforeamount" is
    // 1. The code is always put behind with a blank, as in "5.00 EUR".
    if (symbol && !symbol->empty())
      return ParamOf(params, "beforeamount") == "1" ? XMLEncode(*symbol) + number : number + XMLEncode(*symbol);
    if (code && !code->empty()) {
      number += ' ';
      AppendXMLEncoded(number, *code);
    }
    return number;
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string TProcessXMLDisplay::FormatNumberValue(const TParams& params) {
  try {
    const Extended amount = XmlStrToFloat(ParamOf(params, "amount"));
    std::string mask(ParamOf(params, "format"));
    if (mask.empty()) {
      const int digits = HasValue(params, "significantdigits") ? StrToInt(ParamOf(params, "significantdigits")) : 2;
      // With 2 digits the mask is "#0.00", which keeps a zero before the point.
      mask = "#0." + StringOfChar('0', digits);
    }
    return FormatFloat(mask, amount);
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string TProcessXMLDisplay::FormulaValue(const TParams& params) {
  // Errors are not caught here, unlike in MoneyValue: an amount that raises ends the one pass, and
  // ProcessText then raises from the three passes. Ids that are missing or no whole number are
  // passed on as -1.
  const Extended amount = XmlStrToFloat(ParamOf(params, "amount"));
  int attendee = -1;
  if (!TryStrToInt(ParamOf(params, "eventattendeeid"), attendee)) attendee = -1;
  int lot = -1;
  if (!TryStrToInt(ParamOf(params, "internallotid"), lot)) lot = -1;
  return FloatToXmlStr(FWexelTransformer->TransformLotAmount(FContextDocument, attendee, lot, amount));
}

// ---- Time zones ---------------------------------------------------------------------------------

TXMLNode TProcessXMLDisplay::FindListedZone(std::string_view timezoneId) const {
  if (timezoneId.empty() || FLocaleDocument.IsEmpty()) return {};
  // The id is compared as a value; it never becomes part of an expression.
  for (TXMLNode zones = FLocaleDocument.FirstChild(); zones; zones = zones.NextSibling()) {
    if (zones.NodeName() != "qn:timezones") continue;
    for (TXMLNode zone = zones.FirstChild(); zone; zone = zone.NextSibling())
      if (zone.NodeName() == "qn:timezone" && zone.GetAttribute("timezoneid") == timezoneId) return zone;
  }
  return {};
}

// Shows the listed zone's display text, and this computer's zone when the id is empty or not in
// the list.
std::string TProcessXMLDisplay::TimeZoneDisplay(const TParams& params) {
  if (TXMLNode listed = FindListedZone(ParamOf(params, "timezoneid"))) return XMLEncode(listed.GetAttribute("display"));
  return XMLEncode(TQuarnelTimeZone::Local()->DisplayName());
}

std::string TProcessXMLDisplay::TimeZoneName(const TParams& params) {
  TXMLNode listed = FindListedZone(ParamOf(params, "timezoneid"));
  if (!listed) return XMLEncode(TQuarnelTimeZone::Local()->NameAt(NowUTC()));
  const std::string listedName = listed.GetAttribute("name");
  std::unique_ptr<TQuarnelTimeZone> zone = TQuarnelTimeZone::Find(listedName);
  if (!zone) zone = TQuarnelTimeZone::Find(listed.GetAttribute("name2"));
  const std::string_view* dateTime = FindParam(params, "datetime");
  // The listed name is used unless the moment is known and the zone changes its clocks. Only then
  // can the name differ over the year, and the zone is asked for the one in force at that moment,
  // provided it has changes in that very year.
  if (!zone || dateTime == nullptr || !zone->UsesDaylightTime()) return XMLEncode(listedName);
  const TDateTime utc = ISOToDateTime(*dateTime);
  if (!zone->HasDaylightTransitionsInYear(utc)) return XMLEncode(listedName);
  return XMLEncode(zone->NameAt(utc));
}

// ---- Packed texts ---------------------------------------------------------------------------------

std::string TProcessXMLDisplay::DecompressValue(const TParams& params) {
  // The presence of "value" decides: when it is there but empty, the element's text is not used
  // instead.
  const std::string_view packed = FindParam(params, "value") != nullptr ? ParamOf(params, "value") : ParamOf(params, "nodetext");
  // Six-bit text has no white space; line breaks of the page became blanks above.
  std::string text = ExpandString(DecodeSixBitText(WithoutWhitespace(packed)), false);
  if (ParamOf(params, "innertext") == "true") {
    text = HtmlToOneLine(text);
    int maxLength = 0;
    if (TryStrToInt(ParamOf(params, "maxlength"), maxLength) && maxLength >= 0 &&
        maxLength < Utf8CharacterCount(text))
      text = text.substr(0, Utf8Prefix(text, static_cast<size_t>(std::max(maxLength - 3, 0)))) + "...";
  }
  // Encoding comes last, so that the cut above counts visible characters and cannot split an
  // entity. Only the exact value "false" turns it off.
  if (ParamOf(params, "escape") != "false") text = XMLEncode(text);
  return text;
}

// ---- TProcessXMLDisplayWebBrowser -----------------------------------------------------------------

TProcessXMLDisplayWebBrowser::TProcessXMLDisplayWebBrowser(const TXMLNode& localeDocument)
    : TProcessXMLDisplay(localeDocument) {}

// Processes the page text and then walks the result, running scripts and setting the content of
// the named elements in document order. Without fullUpdate, only elements marked alwaysupdate are
// worked out and sent. The values last sent are remembered by element name, which lets
// FOnlyChanged leave out those that are the same.
void TProcessXMLDisplayWebBrowser::UpdateBrowser(std::string_view xml, IWebBrowser& browser, bool fullUpdate) {
  const std::string processed = ProcessText(xml, !fullUpdate);
  TTextViewStream stream(processed);
  TFastXMLReader reader;
  reader.SetStream(&stream);
  while (reader.Read()) {
    if (!IsStart(reader)) continue;
    const std::string name = reader.GetNodeName();
    if (reader.NodeType() == fxStartElement && SameText(name, "script")) {
      browser.ExecScript(reader.ReadElementText());
      continue;
    }
    const bool outer = name == OuterElementName;
    if (!outer && name != ElementName) continue;
    // Skips only this element; the reader goes on inside it, so a nested element marked
    // alwaysupdate is still found.
    if (!fullUpdate && reader.GetAttribute("alwaysupdate") != "true") continue;
    const std::string elementName = reader.GetAttribute("name");
    const bool html = reader.GetAttribute("html") == "true";
    std::string value;
    if (reader.NodeType() == fxStartElement) {
      // The raw text between the tags; the reader comes back to go on inside the element.
      const size_t from = static_cast<size_t>(reader.GetNodeEndPosition()) + 1;
      const TFastXMLBookmark bookmark = reader.GetBookmark();
      reader.SkipElement();
      // Without an end tag the content reaches to the end of the text.
      const size_t to = reader.NodeType() == fxEndElement ? static_cast<size_t>(reader.GetNodeStartPosition())
                                                          : processed.size();
      value = processed.substr(from, to > from ? to - from : 0);
      reader.GotoBookmark(bookmark);
    }
    if (elementName.empty()) continue;

    // The whole content is compared, so with FOnlyChanged set an element is sent again as soon as
    // one character differs. Otherwise it is sent each time, and the stored value is merely
    // brought up to date.
    auto cached = std::find_if(FValueCache.begin(), FValueCache.end(),
                               [&](const auto& entry) { return entry.first == elementName; });
    if (FOnlyChanged && cached != FValueCache.end() && cached->second == value) continue;
    if (cached != FValueCache.end())
      cached->second = value;
    else
      FValueCache.emplace_back(elementName, value);

    if (outer)
      browser.SetElementContent(elementName, TElementContent::ecOuterHTML, value);
    else if (html)
      browser.SetElementContent(elementName, TElementContent::ecInnerHTML, value);
    else
      // The content is XML text (values are escaped); the page shows what it stands for.
      browser.SetElementContent(elementName, TElementContent::ecInnerText, XMLDecode(value));
  }
  reader.SetStream(nullptr);
}
