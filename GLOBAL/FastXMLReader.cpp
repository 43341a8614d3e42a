/*
 * Scans XML token by token from a stream through a sliding buffer and presents the current token
 * as a node. Read lets ReadToken find the token's bounds, then updates the depth and, in strict
 * mode, checks tag nesting and references. Name, attributes and markup are worked out from the
 * token on demand, and their caches are dropped at the next Read. Positions are stream offsets, so
 * a bookmark outlives buffer shifts and is reached by seeking and reading one token.
 * TFastXMLSearcher replaces the token search to stop at the tags of one element name, and free
 * functions encode, decode and tidy text.
 */
#include "GLOBAL/FastXMLReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

constexpr std::string_view kCRLF = "\r\n";

// Byte classes: whitespace of the text helpers (tab, LF, CR, space), name characters, and the
// bytes XMLEncode must look at.
enum : uint8_t { kWhitespace = 1, kNameChar = 2, kEncodeStop = 4 };

// Evaluated at compile time, so a class test at run time is one table load and one AND.
constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  classes['\t'] |= kWhitespace;
  classes['\n'] |= kWhitespace;
  classes['\r'] |= kWhitespace;
  classes[' '] |= kWhitespace;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] |= kNameChar;
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] |= kNameChar;
  for (int c = '0'; c <= '9'; ++c) classes[c] |= kNameChar;
  classes['-'] |= kNameChar;
  classes[':'] |= kNameChar;
  classes['_'] |= kNameChar;
  classes['.'] |= kNameChar;
  // Bytes from 0x80 up are parts of UTF-8 multi-byte characters. Counting them as name characters
  // keeps a name from being cut inside one.
  for (int c = 0x80; c <= 0xFF; ++c) classes[c] |= kNameChar;
  // C2 and C3 lead the two-byte forms of U+0080 to U+00FF; AppendXMLEncoded decides by the byte
  // that follows.
  for (unsigned char c : std::string_view("\"&'<>\xC2\xC3")) classes[c] |= kEncodeStop;
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

inline bool IsWs(char c) { return kClasses[static_cast<uint8_t>(c)] & kWhitespace; }
inline bool IsNameChar(char c) { return kClasses[static_cast<uint8_t>(c)] & kNameChar; }
inline bool IsQuote(char c) { return c == '"' || c == '\''; }

// Trim of the runtime: every character up to and including the blank.
std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && static_cast<uint8_t>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<uint8_t>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Null means not found, which callers take as the sign to read another chunk.
const char* FindBytes(const char* data, size_t size, std::string_view marker) {
  if (marker.size() == 1) return static_cast<const char*>(std::memchr(data, marker[0], size));
  return static_cast<const char*>(memmem(data, size, marker.data(), marker.size()));
}

}  // namespace

// The result is a view into markup and is valid only as long as that text is.
std::string_view FindRawXMLAttribute(std::string_view markup, std::string_view name, size_t from) {
  // An empty name would match at every position.
  if (name.empty()) return {};
  for (;;) {
    const size_t p = markup.find(name, from);
    if (p == std::string_view::npos) return {};
    // A rejected hit moves the search on by one byte, so "id" inside "grid" or inside a value is
    // passed over.
    from = p + 1;
    const size_t eq = p + name.size();
    // Needs whitespace before the name and "=" plus a quote directly after it. For id, neither
    // xid="1" nor id ="1" counts.
    if (p == 0 || !IsWs(markup[p - 1]) || eq + 1 >= markup.size() || markup[eq] != '=' ||
        !IsQuote(markup[eq + 1]))
      continue;
    const size_t close = markup.find(markup[eq + 1], eq + 2);
    if (close == std::string_view::npos) return {};
    // An empty value does not end the search: a later attribute of that name may still give one,
    // otherwise the result is empty.
    if (close > eq + 2) return markup.substr(eq + 2, close - eq - 2);
  }
}

namespace {

void AppendCodePoint(std::string& out, uint32_t code) {
  // Zero, surrogates and values above U+10FFFF become "?" and never reach AppendUtf8.
  if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    out += '?';
  } else {
    AppendUtf8(out, static_cast<char32_t>(code));
  }
}

// Folds ASCII letters of s only, so the pattern must be lower case. at must not exceed the size of
// s, or the unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view lowerPattern) {
  if (s.size() - at < lowerPattern.size()) return false;
  for (size_t k = 0; k < lowerPattern.size(); ++k) {
    char c = s[at + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPattern[k]) return false;
  }
  return true;
}

// Restores a flag when a scope ends, also through an exception.
class TFlagRestorer {
public:
  TFlagRestorer(bool& flag, bool value) : FFlag(flag), FSaved(flag) { flag = value; }
  ~TFlagRestorer() { FFlag = FSaved; }
  TFlagRestorer(const TFlagRestorer&) = delete;
  TFlagRestorer& operator=(const TFlagRestorer&) = delete;

private:
  // Held by reference, so the flag must outlive this object.
  bool& FFlag;
  bool FSaved;
};

// XML's Char production: what a character reference may stand for.
bool IsXmlChar(uint32_t code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The reference that starts with the "&" at text[amp], as well-formed XML allows it: its length
// up to and including ";" and what it stands for, or 0 when it is none.
size_t WellFormedReference(std::string_view text, size_t amp, uint32_t& code) {
  const size_t semicolon = text.find(';', amp + 1);
  // In &#x10FFFF; the ";" stands 9 after the "&", so 12 leaves room for a few leading zeros. A
  // bare "&" with a distant ";" is refused at once.
  if (semicolon == std::string_view::npos || semicolon - amp > 12) return 0;
  const std::string_view body = text.substr(amp + 1, semicolon - amp - 1);
  static constexpr struct {
    std::string_view Name;
    char Character;
  } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& named : kNamed) {
    if (body == named.Name) {
      code = static_cast<uint8_t>(named.Character);
      // The 2 stands for "&" and ";": for &lt; the body has 2 characters and the length is 4.
      return body.size() + 2;
    }
  }
  if (body.size() < 2 || body[0] != '#') return 0;
  // Only a small x marks hex. In &#X41; the X is taken as a decimal digit, fails and gives 0.
  const bool hex = body[1] == 'x';
  const std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  uint32_t value = 0;
  for (const char c : digits) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + digit;
    // Tested after each digit, so value cannot overflow: at most 0x10FFFF times 16 plus 15 is ever
    // computed.
    if (value > 0x10FFFF) return 0;
  }
  if (!IsXmlChar(value)) return 0;
  // Written only on success; on a 0 result the caller's code is unchanged, except that a named
  // reference has set it earlier.
  code = value;
  return body.size() + 2;
}

[[noreturn]] void RaiseBadReference(std::string_view text, size_t amp) {
  const size_t semicolon = text.find(';', amp + 1);
  // Quotes the reference up to its ";" or the end of the text, but at most 16 bytes, to keep the
  // message short.
  const size_t end = std::min({semicolon == std::string_view::npos ? text.size() : semicolon + 1,
                               text.size(), amp + 16});
  throw EFastXMLError("The XML holds \"" + std::string(text.substr(amp, end - amp)) +
                      "\", which is no entity or character reference XML knows.");
}

// Decodes into out (when given) what strict reading accepts; raises on anything else.
void StrictDecode(std::string_view text, std::string* out) {
  size_t amp = text.find('&');
  if (out != nullptr) {
    out->clear();
    out->reserve(text.size());
  }
  // done is the end of what has been copied. For a&lt;b the loop appends "a" and "<", and the last
  // append adds "b".
  size_t done = 0;
  while (amp != std::string_view::npos) {
    uint32_t code = 0;
    const size_t length = WellFormedReference(text, amp, code);
    if (length == 0) RaiseBadReference(text, amp);
    if (out != nullptr) {
      out->append(text.substr(done, amp - done));
      AppendUtf8(*out, static_cast<char32_t>(code));
    }
    done = amp + length;
    // Goes on behind the reference, so a decoded "&" is not read again: &amp;lt; gives the text
    // &lt;.
    amp = text.find('&', done);
  }
  if (out != nullptr) out->append(text.substr(done));
}

}  // namespace

// ---- TFastXMLReader -------------------------------------------------------------------------

TFastXMLReader::TFastXMLReader() = default;

TFastXMLReader::~TFastXMLReader() = default;

// Appends the next piece of the stream after dropping what lies before FTokenStart. Buffer indexes
// shift with that, so callers keep stream offsets and convert them again after each call.
bool TFastXMLReader::ReadChunk() {
  if (FStream == nullptr || FRemaining <= 0) return false;
  if (FTokenStart > 0) {
    FBuffer.erase(0, FTokenStart);
    FBufferOffset += static_cast<int64_t>(FTokenStart);
    // FTokenEnd may lie before FTokenStart here, as when ReadToken has moved the start to a new
    // "<". Subtracting the smaller one stops at 0 and does not wrap.
    FTokenEnd -= std::min(FTokenEnd, FTokenStart);
    FTokenStart = 0;
  }
  const size_t want = static_cast<size_t>(std::min<int64_t>(FChunkSize, FRemaining));
  const size_t old = FBuffer.size();
  FBuffer.resize(old + want);
  const int64_t got = FStream->Read(FBuffer.data() + old, static_cast<int64_t>(want));
  // The stream may deliver less than was asked for, so the buffer is cut back to what arrived.
  FBuffer.resize(old + static_cast<size_t>(std::max<int64_t>(got, 0)));
  if (got <= 0) {
    // An empty or failed read ends the text, even if the stream's size promised more.
    FRemaining = 0;
    return false;
  }
  FRemaining -= got;
  return true;
}

bool TFastXMLReader::ReadToken() {
  FTokenStart = FTokenEnd;  // the previous token is consumed
  const int64_t textStart = FBufferOffset + static_cast<int64_t>(FTokenStart);

  // 1. The next "<", reading on while there is none.
  int64_t scan = textStart;
  size_t lt = 0;
  for (;;) {
    const size_t from = static_cast<size_t>(scan - FBufferOffset);
    const char* p = FindBytes(FBuffer.data() + from, FBuffer.size() - from, "<");
    if (p != nullptr) {
      lt = static_cast<size_t>(p - FBuffer.data());
      break;
    }
    // Continues at the old end of the buffer, so no byte is searched twice. FTokenStart still
    // marks the start of the text, so ReadChunk keeps it.
    scan = FBufferOffset + static_cast<int64_t>(FBuffer.size());
    if (!ReadChunk()) return false;  // text after the last tag is never a node
  }

  // 2. Text before it, unless whitespace only.
  const size_t textIndex = static_cast<size_t>(textStart - FBufferOffset);
  if (lt > textIndex && !IsWhitespaceOnly(std::string_view(FBuffer).substr(textIndex, lt - textIndex))) {
    FTokenStart = textIndex;
    // The "<" stays unconsumed. The next call starts right at it, finds no text before it and goes
    // on to the tag.
    FTokenEnd = lt;
    FNodeType = fxText;
    return true;
  }

  // 3. The tag at "<". Read on only while the marker is too short to tell a CDATA start.
  FTokenStart = lt;
  constexpr size_t kLongestStartMarker = 9;  // "<![CDATA["
  TFastXMLNodeType type;
  for (;;) {
    type = GetNodeType(FBuffer, FTokenStart, false);
    if (type != fxOther || FBuffer.size() - FTokenStart >= kLongestStartMarker || !ReadChunk()) break;
  }
  std::string_view endMarker = ">";
  size_t startLength = 1;
  switch (type) {
    case fxComment: endMarker = "-->"; startLength = 4; break;
    case fxCData: endMarker = "]]>"; startLength = 9; break;
    case fxEndElement: startLength = 2; break;
    default: break;
  }
  // Starts behind the start marker, so its own characters cannot serve as the end: <!--> does not
  // close the comment.
  int64_t search = FBufferOffset + static_cast<int64_t>(FTokenStart + startLength);
  const char* found = nullptr;
  for (;;) {
    const size_t from = static_cast<size_t>(search - FBufferOffset);
    if (from <= FBuffer.size()) found = FindBytes(FBuffer.data() + from, FBuffer.size() - from, endMarker);
    if (found != nullptr) break;
    // Backs up by the marker length less one, to catch a marker split between chunks. If the
    // buffer ends in "--", the search for "-->" starts again at those two bytes. The max keeps it
    // from going back into the start marker.
    search = std::max(search, FBufferOffset + static_cast<int64_t>(FBuffer.size()) -
                                  static_cast<int64_t>(endMarker.size() - 1));
    if (!ReadChunk()) return false;  // unterminated markup ends the text
  }
  FTokenEnd = static_cast<size_t>(found - FBuffer.data()) + endMarker.size();
  if (type == fxStartElement && FTokenEnd - FTokenStart >= 3 && FBuffer[FTokenEnd - 2] == '/')
    type = fxEmptyElement;
  FNodeType = type;
  return true;
}

TFastXMLNodeType TFastXMLReader::GetNodeType(std::string_view text, size_t position, bool checkEmpty) {
  if (position >= text.size() || text[position] != '<') return fxText;
  const std::string_view token = text.substr(position);
  // A lone "<" cannot be told yet; fxOther makes ReadToken fetch more.
  if (token.size() < 2) return fxOther;
  const char c = token[1];
  if (IsNameChar(c)) {
    // Looks at the last two characters of the whole text, so with checkEmpty the text must end
    // where the tag ends.
    if (checkEmpty && token.size() >= 3 && token.substr(token.size() - 2) == "/>") return fxEmptyElement;
    return fxStartElement;
  }
  if (c == '/') return fxEndElement;
  if (token.substr(0, 4) == "<!--") return fxComment;
  if (token.substr(0, 9) == "<![CDATA[") return fxCData;
  return fxOther;
}

// Collects a node's markup, or with textMode its decoded text. For a start element it reads on and
// leaves the reader on the matching end tag; for other nodes the reader does not move.
std::string TFastXMLReader::ReadContent(bool textMode) {
  if (FState != rsOnNode) return {};
  if (FNodeType == fxText) return DecodeText(TokenView());
  if (FNodeType != fxStartElement) {
    if (!textMode) return std::string(TokenView());
    if (FNodeType != fxCData) return {};
    const std::string_view token = TokenView();
    // Takes off the 9 characters of <![CDATA[ and the 3 of ]]>. A token of 14 with "hi" inside
    // gives 14 - 12 = 2.
    return std::string(token.substr(9, token.size() - 12));
  }

  TFlagRestorer noDefaults(FAddDefaultAttributes, false);
  std::string result;
  if (!textMode) result.assign(TokenView());
  const int depth = FDepth;
  bool previousText = false;
  while (Read()) {
    const bool isText = FNodeType == fxText;
    if (!textMode) {
      // Breaks lines between tags but not beside text: <a>x</a> stays on one line, while
      // <a><b/></a> becomes three.
      if (!isText && !previousText) result += kCRLF;
      result += TokenView();
      previousText = isText;
    } else if (isText) {
      result += DecodeText(TokenView());
      // In <a>x<b>y</b></a> the result is x CR LF y CR LF, since text of nested elements counts
      // too.
      result += kCRLF;
    }
    if (FNodeType == fxEndElement && FDepth < depth) break;
  }
  if (!textMode) result += kCRLF;
  return result;
}

// Strict reading throws on a reference it does not know; otherwise such a reference stays in the
// text as written.
std::string TFastXMLReader::DecodeText(std::string_view text) {
  if (!FStrict) return XMLDecode(text);
  std::string out;
  StrictDecode(text, &out);
  return out;
}

void TFastXMLReader::SetStream(TStream* stream) {
  // Passing the owned stream again keeps it alive; a different one frees it.
  if (FOwnedStream && FOwnedStream.get() != stream) FOwnedStream.reset();
  FStream = stream;
  // Bookmarks record this count, so GotoBookmark refuses those taken from the earlier text.
  ++FChangeCount;
  Reset();
}

bool TFastXMLReader::Read() {
  if (FState == rsNoStream || FState == rsAtEnd) return false;
  // The cached name, markup and attributes belong to the previous token.
  InvalidateNode();
  if (!ReadToken()) {
    FState = rsAtEnd;
    // An empty token at the end of the buffer, so no leftover text shows up as a node.
    FTokenStart = FTokenEnd = FBuffer.size();
    FNodeType = fxOther;
    if (FStrict && FOpenCount > 0) {
      const std::string& name = FOpenNames[FOpenCount - 1];
      // Lowering the count leaves the strings in place, so name is still valid for the message.
      // The state is already at the end, so a further Read returns false and does not throw again.
      FOpenCount = 0;
      throw EFastXMLError("The XML ends before the end tag of <" + (name.empty() ? "?" : name) + ">.");
    }
    return false;
  }
  FState = rsOnNode;
  // A start tag and the text inside share a depth, while the end tag is already outside: in
  // <a>x</a> the depths are 1, 1 and 0.
  if (FNodeType == fxStartElement)
    ++FDepth;
  else if (FNodeType == fxEndElement)
    --FDepth;
  // Comes after the state is set, because NodeNameView gives nothing unless the reader is on a
  // node.
  if (FStrict) CheckStrictToken();
  return true;
}

void TFastXMLReader::CheckStrictToken() {
  const std::string_view token = TokenView();
  switch (FNodeType) {
    case fxStartElement:
      // The vector does not shrink when elements close. FOpenCount says how many entries are in
      // use, so the strings can be reused for later elements.
      if (FOpenCount == FOpenNames.size()) FOpenNames.emplace_back();
      FOpenNames[FOpenCount++].assign(NodeNameView());
      break;
    case fxEndElement: {
      const std::string_view name = NodeNameView();
      if (FOpenCount == 0)
        throw EFastXMLError("The end tag </" + std::string(name) + "> has no start tag.");
      const std::string& open = FOpenNames[FOpenCount - 1];
      // An empty entry stands for an element whose name was forgotten by a jump to a bookmark; any
      // end tag may close it.
      if (!open.empty() && open != name)
        throw EFastXMLError("The end tag </" + std::string(name) + "> does not close <" + open + ">.");
      --FOpenCount;
      return;
    }
    case fxEmptyElement:
    case fxText:
      break;
    // Comments, CDATA and other markup may hold a bare "&", so their references are not checked.
    default:
      return;
  }
  // Checks the references of the whole token, attribute values included, without keeping the
  // decoded text.
  if (std::memchr(token.data(), '&', token.size()) != nullptr) StrictDecode(token, nullptr);
}

// Goes back to before the first node. The change count stays, so existing bookmarks remain usable.
void TFastXMLReader::Reset() {
  FDepth = 0;
  FOpenCount = 0;
  if (FStream == nullptr) {
    FBuffer.clear();
    FBufferOffset = 0;
    FTokenStart = FTokenEnd = 0;
    FRemaining = 0;
    FState = rsNoStream;
    InvalidateNode();
    return;
  }
  RestartAt(0);
}

// Needs a stream, and leaves the depth and the open names to the caller: Reset zeroes them,
// GotoBookmark takes them from the bookmark.
void TFastXMLReader::RestartAt(int64_t offset) {
  FStream->Seek(offset, soBeginning);
  FBuffer.clear();
  // Index 0 of the empty buffer now stands for this stream offset, which keeps node positions
  // absolute.
  FBufferOffset = offset;
  FTokenStart = FTokenEnd = 0;
  FRemaining = std::max<int64_t>(0, FStream->Size() - offset);
  FNodeType = fxOther;
  FState = rsBeforeFirst;
  InvalidateNode();
}

void TFastXMLReader::LoadFromString(std::string text) {
  auto stream = std::make_unique<TStringStream>(std::move(text));
  TStream* raw = stream.get();
  // Runs before FOwnedStream takes the new stream, so SetStream still sees the old one there and
  // frees it. As a virtual call it also builds the tree of a TFastXMLParser.
  SetStream(raw);
  FOwnedStream = std::move(stream);
}

int TFastXMLReader::GetLevel() const {
  // A start tag has already raised the depth. Taking one off gives it the same level as its end
  // tag: for an outermost <a>, 1 - 1 and 0.
  return FState == rsOnNode && FNodeType == fxStartElement ? FDepth - 1 : FDepth;
}

// Resets flags only; each value is worked out again when asked for. Must run whenever the token
// changes, or the old node's data would be returned.
void TFastXMLReader::InvalidateNode() {
  FNodeNameValid = false;
  FMarkupChecked = false;
  FMarkupModified = false;
  FAttributesValid = false;
}

const std::string& TFastXMLReader::GetNodeName() {
  if (!FNodeNameValid) {
    FNodeName.assign(NodeNameView());
    FNodeNameValid = true;
  }
  return FNodeName;
}

std::string_view TFastXMLReader::NodeNameView() const {
  // Relies on the order of the node types: those after fxEndElement give an empty name.
  if (FState != rsOnNode || FNodeType > fxEndElement) return {};
  const std::string_view token = TokenView();
  // Skips "</" for an end tag and "<" for the others.
  const size_t first = FNodeType == fxEndElement ? 2 : 1;
  size_t last = first;
  while (last < token.size() && IsNameChar(token[last])) ++last;
  return last > first ? token.substr(first, last - first) : std::string_view();
}

std::string_view TFastXMLReader::MarkupView() {
  if (!FMarkupChecked) {
    // Set even when nothing gets added, so the default attributes are looked at once per node.
    FMarkupChecked = true;
    if (FAddDefaultAttributes && FState == rsOnNode &&
        (FNodeType == fxEmptyElement || FNodeType == fxStartElement) && FDefaultAttributes.Count() > 0)
      ApplyDefaultAttributes();
  }
  if (FMarkupModified) return FMarkup;
  return FState == rsOnNode ? TokenView() : std::string_view();
}

void TFastXMLReader::ApplyDefaultAttributes() {
  const std::string_view token = TokenView();
  std::string markup;
  // The place right behind the name: 2 for <a x="1">.
  const size_t at = 1 + GetNodeName().size();
  // From the last entry to the first, each right after the name, so that they end up in list
  // order.
  for (int i = FDefaultAttributes.Count() - 1; i >= 0; --i) {
    const std::string name = FDefaultAttributes.Names(i);
    // An attribute that the token gives a value itself wins over the default.
    if (name.empty() || !FindRawXMLAttribute(token, name).empty()) continue;
    // The token is copied at the first attribute to add; a tag that needs none costs no copy.
    if (markup.empty()) markup.assign(token);
    // The value goes in as it stands in the list, so it must bring its own quotes and be escaped
    // already.
    markup.insert(at, " " + name + "=" + FDefaultAttributes.ValueFromIndex(i));
  }
  if (!markup.empty()) {
    FMarkup = std::move(markup);
    FMarkupModified = true;
  }
}

std::string TFastXMLReader::GetNodeMarkup() { return std::string(MarkupView()); }

std::string TFastXMLReader::GetAttribute(std::string_view name) {
  const std::string_view raw = GetRawAttribute(name);
  // A missing attribute and an empty one both give an empty string.
  if (raw.empty()) return {};
  return DecodeText(raw);
}

std::string_view TFastXMLReader::GetRawAttribute(std::string_view name) {
  if (FState != rsOnNode || (FNodeType != fxEmptyElement && FNodeType != fxStartElement)) return {};
  return FindRawXMLAttribute(MarkupView(), name);
}

void TFastXMLReader::GetRawAttributes(std::vector<std::pair<std::string_view, std::string_view>>& attributes) {
  attributes.clear();
  if (FState != rsOnNode || (FNodeType != fxEmptyElement && FNodeType != fxStartElement)) return;
  const std::string_view markup = MarkupView();
  const size_t size = markup.size();
  size_t pos = 1 + NodeNameView().size();
  for (;;) {
    // From "=" to each side: the run of non-blank characters before it is the name, a quote
    // right after it opens the value.
    // The name starts after the last blank before "=" (or where the search started).
    size_t eq = pos, start = pos;
    // Each blank moves start behind it, so at "=" the name is the run since the last blank.
    for (; eq < size && markup[eq] != '='; ++eq)
      if (IsWs(markup[eq])) start = eq + 1;
    if (eq >= size) return;
    size_t quote = eq + 1;
    while (quote < size && IsWs(markup[quote])) ++quote;
    if (quote >= size || !IsQuote(markup[quote])) {
      // No quoted value follows this "=". The search resumes at the character found, which lies
      // behind the "=", so the loop moves forward.
      pos = quote;
      continue;
    }
    const size_t close = markup.find(markup[quote], quote + 1);
    if (close == std::string_view::npos) return;
    // Spaces around "=" or none before the name hide the attribute from GetRawAttribute: here too.
    if (start < eq && IsWs(markup[start - 1]) && quote == eq + 1)
      attributes.emplace_back(markup.substr(start, eq - start), markup.substr(quote + 1, close - quote - 1));
    // In a="1"b="2" the next search starts at b with a quote before it and no blank, so b is not
    // reported.
    pos = close + 1;
  }
}

// Hands each attribute's name and value to take, in the order of the tag. Both GetAttributes
// methods are built on it.
template <typename F>
void TFastXMLReader::ForEachAttribute(F&& take) {
  if (FState != rsOnNode || (FNodeType != fxEmptyElement && FNodeType != fxStartElement)) return;
  const std::string_view markup = MarkupView();
  size_t pos = 1 + GetNodeName().size();
  while (pos < markup.size() && !IsWs(markup[pos])) ++pos;
  // Reused from one attribute to the next, so the views given to take are good only during the
  // call.
  std::string value;
  for (;;) {
    const size_t eq = markup.find('=', pos);
    if (eq == std::string_view::npos || eq + 1 >= markup.size() || !IsQuote(markup[eq + 1])) break;
    const size_t close = markup.find(markup[eq + 1], eq + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = TrimBlanks(markup.substr(pos, eq - pos));
    // Prefixed namespace declarations are left out; a plain xmlns is handed over like other
    // attributes.
    if (name.substr(0, 6) != "xmlns:") {
      const std::string_view raw = markup.substr(eq + 2, close - eq - 2);
      // Decoded only when there is something to decode; CR LF and CR read as one space.
      std::string_view decoded = raw;
      if (raw.find('&') != std::string_view::npos) {
        value = DecodeText(raw);
        decoded = value;
      }
      take(name, decoded);
    }
    pos = close + 1;
  }
}

namespace {

// Turns each CR, with the LF after it if there is one, into one space. A lone LF stays.
void AppendAttributeValue(std::string& out, std::string_view value) {
  if (value.find('\r') == std::string_view::npos) {
    out += value;
    return;
  }
  for (size_t k = 0; k < value.size(); ++k) {
    if (value[k] == '\r') {
      out += ' ';
      // Jumps over the LF of a pair, so x CR LF y gives "x y" with one space.
      if (k + 1 < value.size() && value[k + 1] == '\n') ++k;
    } else {
      out += value[k];
    }
  }
}

}  // namespace

const TStringList& TFastXMLReader::GetAttributes() {
  // The list is built once per node and shared until the next token, so callers must copy what
  // they want to keep.
  if (FAttributesValid) return FAttributes;
  FAttributesValid = true;
  FAttributes.Clear();
  std::string line;
  ForEachAttribute([&](std::string_view name, std::string_view value) {
    // The form name=value is what TStringList's Names and ValueFromIndex take apart.
    line.assign(name);
    line += '=';
    AppendAttributeValue(line, value);
    FAttributes.Add(line);
  });
  return FAttributes;
}

void TFastXMLReader::GetAttributes(std::vector<std::pair<std::string, std::string>>& attributes) {
  size_t count = 0;
  ForEachAttribute([&](std::string_view name, std::string_view value) {
    // Pairs already in the caller's vector are overwritten, so a vector kept across calls reuses
    // its strings. The final resize drops what is left from a longer earlier result.
    if (count == attributes.size()) attributes.emplace_back();
    auto& [toName, toValue] = attributes[count++];
    toName.assign(name);
    toValue.clear();
    AppendAttributeValue(toValue, value);
  });
  attributes.resize(count);
}

std::string TFastXMLReader::ReadElementXML() { return ReadContent(false); }

std::string TFastXMLReader::ReadElementText() { return ReadContent(true); }

// Stops on the matching end tag and not behind it, so the next Read gives the following sibling.
// Other nodes are already complete and are left alone.
void TFastXMLReader::SkipElement() {
  if (FState != rsOnNode || FNodeType != fxStartElement) return;
  const int depth = FDepth;
  while (Read())
    if (FNodeType == fxEndElement && FDepth < depth) break;
}

int64_t TFastXMLReader::GetNodeStartPosition() const {
  return FBufferOffset + static_cast<int64_t>(FTokenStart);
}

int64_t TFastXMLReader::GetNodeEndPosition() const {
  // FTokenEnd is one past the token, but this position is its last byte: a token of 4 bytes at 10
  // ends at 13.
  return FBufferOffset + static_cast<int64_t>(FTokenEnd) - 1;
}

// Copies the bytes first to last, both included. The stream's position is put back on every way
// out, because ReadChunk goes on reading from wherever the stream stands.
void TFastXMLReader::CopyStreamRange(TStream& target, int64_t first, int64_t last, bool copyWhitespace) {
  if (FStream == nullptr || last < first) return;
  first = std::max<int64_t>(first, 0);
  // Both ends count: 10 to 13 is 4 bytes.
  const int64_t count = last - first + 1;
  const int64_t saved = FStream->Position();
  constexpr int64_t kPiece = 64 * 1024;
  std::string buffer(static_cast<size_t>(std::min(count, kPiece)), '\0');
  try {
    FStream->Seek(first, soBeginning);
    if (!copyWhitespace) {
      // Only look as far as the first byte that is not whitespace, then copy from the start.
      bool anyText = false;
      for (int64_t left = count; left > 0 && !anyText;) {
        const int64_t n = FStream->Read(buffer.data(), std::min(left, kPiece));
        // A stream that ends early ends the check without an error; the copy below does the same.
        if (n <= 0) break;
        anyText = !IsWhitespaceOnly(std::string_view(buffer.data(), static_cast<size_t>(n)));
        left -= n;
      }
      if (!anyText) {
        FStream->Seek(saved, soBeginning);
        return;
      }
      // The check has moved the position, so the copy goes back to the first byte.
      FStream->Seek(first, soBeginning);
    }
    for (int64_t left = count; left > 0;) {
      const int64_t n = FStream->Read(buffer.data(), std::min(left, kPiece));
      if (n <= 0) break;
      target.WriteBuffer(buffer.data(), n);
      left -= n;
    }
  } catch (...) {
    FStream->Seek(saved, soBeginning);
    throw;
  }
  FStream->Seek(saved, soBeginning);
}

TFastXMLBookmark TFastXMLReader::GetBookmark() {
  TFastXMLBookmark bookmark;
  bookmark.Reader = this;
  bookmark.Depth = FDepth;
  bookmark.ChangeCount = FChangeCount;
  switch (FState) {
    case rsOnNode: bookmark.Offset = GetNodeStartPosition(); break;
    // The end of the buffer plus what is unread is the end of the stream; a read from there finds
    // no node.
    case rsAtEnd: bookmark.Offset = FBufferOffset + static_cast<int64_t>(FBuffer.size()) + FRemaining; break;
    default: bookmark.Offset = -1; break;  // before the first node
  }
  return bookmark;
}

void TFastXMLReader::GotoBookmark(const TFastXMLBookmark& bookmark) {
  if (bookmark.Reader != this) throw EFastXMLError(SFastXMLBookmarkOtherReader);
  if (bookmark.ChangeCount != FChangeCount) throw EFastXMLError(SFastXMLBookmarkChanged);
  // Already on the node: nothing is read again, and cached values and open names are kept.
  if (FState == rsOnNode && bookmark.Offset == GetNodeStartPosition() && FDepth == bookmark.Depth) return;
  // A bookmark taken before the first node has offset -1 and leads back to the start.
  if (bookmark.Offset < 0 || FStream == nullptr) {
    Reset();
    return;
  }
  RestartAt(bookmark.Offset);
  // The depth before the node matters to the searcher (inside or outside an element); after
  // the node it is the recorded one whatever the node was.
  FDepth = bookmark.Depth;
  // One more than the recorded depth: if the node is an end tag, strict checking needs an open
  // element for it to close.
  ForgetOpenNames(bookmark.Depth + 1);
  Read();
  // Read has counted the tag a second time: a start element recorded at depth 1 is now at 2 and
  // goes back to 1.
  FDepth = bookmark.Depth;
  ForgetOpenNames(bookmark.Depth);
}

// Fills the stack with nameless elements, since the names above a bookmark are not recorded. A
// negative depth, possible after stray end tags, counts as 0.
void TFastXMLReader::ForgetOpenNames(int depth) {
  FOpenCount = static_cast<size_t>(std::max(depth, 0));
  if (FOpenNames.size() < FOpenCount) FOpenNames.resize(FOpenCount);
  for (size_t i = 0; i < FOpenCount; ++i) FOpenNames[i].clear();
}

// ---- TFastXMLSearcher -----------------------------------------------------------------------

void TFastXMLSearcher::SetElementName(std::string name) {
  FElementName = std::move(name);
  FStartMarker = "<" + FElementName;
  FEndMarker = "</" + FElementName;
}

TFastXMLNodeType TFastXMLSearcher::GetNodeType(std::string_view text, size_t position, bool checkEmpty) {
  // Content between two found tags is one text even when it begins with "<", since tags of other
  // names may stand in it.
  if (FPendingText) return fxText;
  return TFastXMLReader::GetNodeType(text, position, checkEmpty);
}

// Tells whether the "<" at index opens or closes an element of exactly this name: 1 yes, 0 no, -1
// when the buffer ends too early to say. isEnd means something only when the result is 1.
int TFastXMLSearcher::MarkerAt(size_t index, bool& isEnd) const {
  const bool more = FRemaining > 0;
  size_t name = index + 1;
  if (name >= FBuffer.size()) return more ? -1 : 0;
  isEnd = FBuffer[name] == '/';
  if (isEnd) ++name;
  const size_t length = FElementName.size();
  const size_t available = FBuffer.size() - name;
  if (available < length) {
    // The part that is there may already differ, and then nothing more has to be read.
    if (std::memcmp(FBuffer.data() + name, FElementName.data(), available) != 0) return 0;
    return more ? -1 : 0;
  }
  if (std::memcmp(FBuffer.data() + name, FElementName.data(), length) != 0) return 0;
  // The name reaches the very end of the buffer. The next byte decides if it goes on, and at the
  // end of the stream it is complete.
  if (available == length) return more ? -1 : 1;
  // For the name item, <item> and <item/> match but <items> does not.
  return IsNameChar(FBuffer[name + length]) ? 0 : 1;
}

bool TFastXMLSearcher::ReadToken() {
  // Without a name to look for it works as the plain reader.
  if (FElementName.empty()) return TFastXMLReader::ReadToken();
  // Cleared first, or GetNodeType would call the next token a text as well.
  FPendingText = false;
  FTokenStart = FTokenEnd;
  const int64_t textStart = FBufferOffset + static_cast<int64_t>(FTokenStart);

  // 1. The next occurrence of either marker that is followed by exactly the name.
  int64_t scan = textStart;
  size_t lt = 0;
  bool isEnd = false;
  for (;;) {
    const size_t from = static_cast<size_t>(scan - FBufferOffset);
    const char* p = FindBytes(FBuffer.data() + from, FBuffer.size() - from, "<");
    bool undecided = false;
    if (p != nullptr) {
      lt = static_cast<size_t>(p - FBuffer.data());
      const int marker = MarkerAt(lt, isEnd);
      if (marker == 1) break;
      if (marker == 0) {
        // A tag of another name: go on one byte behind its "<".
        scan = FBufferOffset + static_cast<int64_t>(lt) + 1;
        continue;
      }
      undecided = true;
      // Undecided, so the same "<" is tested again once more bytes are there.
      scan = FBufferOffset + static_cast<int64_t>(lt);
    } else {
      scan = FBufferOffset + static_cast<int64_t>(FBuffer.size());
    }
    // Outside a found element nothing before the scan position is needed again; inside, the
    // text since the previous token is the pending content.
    if (FDepth <= 0)
      FTokenStart = FTokenEnd = static_cast<size_t>(scan - FBufferOffset);
    else
      FTokenStart = FTokenEnd = static_cast<size_t>(textStart - FBufferOffset);
    // If no bytes come in the undecided case, the loop still runs once more. FRemaining is 0 by
    // then, so MarkerAt answers 0 or 1.
    if (!ReadChunk() && !undecided) return false;
  }

  // 2. Inside a found element, the content before the occurrence comes first as one text.
  if (FDepth > 0) {
    const size_t textIndex = static_cast<size_t>(textStart - FBufferOffset);
    if (lt > textIndex &&
        !IsWhitespaceOnly(std::string_view(FBuffer).substr(textIndex, lt - textIndex))) {
      FTokenStart = textIndex;
      // The next call starts at this tag, finds nothing before it and returns the tag itself.
      FTokenEnd = lt;
      FPendingText = true;
      FNodeType = GetNodeType(FBuffer, FTokenStart, false);
      return true;
    }
  }

  // 3. The tag at the occurrence.
  FTokenStart = FTokenEnd = lt;
  int64_t search = FBufferOffset + static_cast<int64_t>(lt + (isEnd ? 2 : 1) + FElementName.size());
  const char* found = nullptr;
  for (;;) {
    const size_t from = static_cast<size_t>(search - FBufferOffset);
    if (from <= FBuffer.size()) found = FindBytes(FBuffer.data() + from, FBuffer.size() - from, ">");
    if (found != nullptr) break;
    // A one-byte marker cannot be split between chunks, so the search need not back up.
    search = std::max(search, FBufferOffset + static_cast<int64_t>(FBuffer.size()));
    if (!ReadChunk()) return false;
  }
  FTokenEnd = static_cast<size_t>(found - FBuffer.data()) + 1;
  TFastXMLNodeType type = isEnd ? fxEndElement : fxStartElement;
  if (!isEnd && FBuffer[FTokenEnd - 2] == '/') type = fxEmptyElement;
  FNodeType = type;
  return true;
}

// ---- Text helpers ---------------------------------------------------------------------------

void AppendXMLEncoded(std::string& out, std::string_view text) {
  const size_t n = text.size();
  // run is the start of the bytes not copied yet. Plain stretches are appended in one piece when a
  // replacement comes or the text ends.
  size_t run = 0;
  size_t i = 0;
  while (i < n) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (!(kClasses[c] & kEncodeStop)) {
      ++i;
      continue;
    }
    std::string_view replacement;
    // replacement may point into this array, so it must be used up within the same round of the
    // loop.
    char reference[8];
    size_t length = 1;
    switch (c) {
      case '"': replacement = "&quot;"; break;
      case '&': replacement = "&amp;"; break;
      case '\'': replacement = "&apos;"; break;
      case '<': replacement = "&lt;"; break;
      case '>': replacement = "&gt;"; break;
      default: {
        // U+00A0..U+00BF are C2 A0..BF, U+00C0..U+00FF are C3 80..BF.
        if (i + 1 < n) {
          const auto next = static_cast<uint8_t>(text[i + 1]);
          int code = -1;
          if (c == 0xC2 && next >= 0xA0 && next <= 0xBF) code = next;
          // For C3 A9, next is 169 and 169 + 64 = 233, which gives &#233;.
          if (c == 0xC3 && next >= 0x80 && next <= 0xBF) code = next + 0x40;
          if (code >= 0) {
            reference[0] = '&';
            reference[1] = '#';
            // The codes run from 160 to 255, so three digits always fit.
            reference[2] = static_cast<char>('0' + code / 100);
            reference[3] = static_cast<char>('0' + code / 10 % 10);
            reference[4] = static_cast<char>('0' + code % 10);
            reference[5] = ';';
            replacement = std::string_view(reference, 6);
            // Both bytes of the character are replaced.
            length = 2;
          }
        }
        break;
      }
    }
    if (replacement.empty()) {
      // A C2 or C3 without a fitting second byte stays in the run and is copied unchanged.
      ++i;
      continue;
    }
    out.append(text.substr(run, i - run));
    out += replacement;
    i += length;
    run = i;
  }
  out.append(text.substr(run));
}

std::string XMLEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  AppendXMLEncoded(out, text);
  return out;
}

std::string XMLDecode(std::string_view text) {
  std::string out;
  XMLDecodeInto(out, text);
  return out;
}

// Replaces what out held. text must not point into out, because out is cleared before text has
// been read.
void XMLDecodeInto(std::string& out, std::string_view text) {
  size_t amp = text.find('&');
  if (amp == std::string_view::npos) {
    out.assign(text);
    return;
  }
  // The names include the ";", so a name without it does not match. nbsp becomes an ordinary
  // space.
  static constexpr struct {
    std::string_view Name;
    char Character;
  } kEntities[] = {{"nbsp;", ' '}, {"lt;", '<'},    {"gt;", '>'},
                   {"quot;", '"'}, {"apos;", '\''}, {"amp;", '&'}};
  out.clear();
  out.reserve(text.size());
  size_t done = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(done, amp - done));
    size_t consumed = 0;
    const char next = amp + 1 < text.size() ? text[amp + 1] : '\0';
    if (next == '#') {
      size_t k = amp + 2;
      uint64_t value = 0;
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        // Stops adding digits once the value is past the 32-bit limit, so a long run of digits
        // cannot wrap round to a small number; the test below then refuses it.
        if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (text[k] - '0');
        ++k;
      }
      // Only a decimal integer that fits the integer type counts; anything else stays.
      if (k > amp + 2 && k < text.size() && text[k] == ';' &&
          value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        AppendCodePoint(out, static_cast<uint32_t>(value));
        // For &#65; k stands on the ";" at 4, so 5 characters are consumed.
        consumed = k + 1 - amp;
      }
    } else if (next != '\0') {
      // The names start with different letters but for "apos;" and "amp;", which are no prefix
      // of each other: only those with the next letter can match.
      const char lower = next >= 'A' && next <= 'Z' ? static_cast<char>(next - 'A' + 'a') : next;
      for (const auto& entity : kEntities) {
        if (entity.Name[0] == lower && StartsWithNoCase(text, amp + 1, entity.Name)) {
          out += entity.Character;
          // The name with its ";" plus the "&": 3 + 1 for &lt;.
          consumed = entity.Name.size() + 1;
          break;
        }
      }
    }
    // Nothing matched, so the "&" is kept and the search goes on right behind it. In &x&lt; the
    // second reference is still decoded.
    if (consumed == 0) {
      out += '&';
      consumed = 1;
    }
    done = amp + consumed;
    amp = text.find('&', done);
  }
  out.append(text.substr(done));
}

std::string TrimWhitespace(std::string_view text) {
  if (text.empty()) return {};
  size_t b = 0;
  size_t e = text.size();
  while (b < e && IsWs(text[b])) ++b;
  // Text of whitespace alone gives its last character, not an empty string. Past this point there
  // is a non-blank character, so the loop from the end needs no bound.
  if (b == e) return std::string(1, text.back());
  while (IsWs(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string CollapseWhitespace(std::string_view text, bool collapse) {
  std::string out;
  out.reserve(text.size());
  bool previousWhitespace = false;
  for (const char c : text) {
    if (IsWs(c)) {
      // Each whitespace character becomes a space, or a whole run becomes one with collapse: a TAB
      // LF b gives two spaces or one.
      if (!collapse || !previousWhitespace) out += ' ';
      previousWhitespace = true;
    } else {
      out += c;
      previousWhitespace = false;
    }
  }
  return out;
}

// True for empty text. Only tab, LF, CR and space count; other control characters make it text.
bool IsWhitespaceOnly(std::string_view text) {
  for (const char c : text)
    if (!IsWs(c)) return false;
  return true;
}

std::string ReplaceControlChars(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    // The unsigned byte keeps UTF-8 bytes from 0x80 up out of the test. The length stays the same,
    // as one space replaces one byte.
    if (b < 32 && b != '\t' && b != '\n' && b != '\r') c = ' ';
  }
  return out;
}

std::string PrettyPrintXML(std::string_view text) {
  TFastXMLReader reader;
  reader.LoadFromString(std::string(text));
  // Text without any node comes back unchanged.
  if (!reader.Read()) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  bool first = true;
  bool previousText = false;
  bool previousHasLineBreak = false;
  do {
    const std::string markup = reader.GetNodeMarkup();
    const bool isText = reader.NodeType() == fxText;
    // A tag gets its own line unless it is the first token or follows text that has no line break.
    // <a><b>x</b></a> gives <a>, then a tab and <b>x</b>, then </a>.
    if (!isText && !first && !(previousText && !previousHasLineBreak)) {
      out += kCRLF;
      // Stray end tags can make the level negative, which would turn into a huge count when cast.
      out.append(static_cast<size_t>(std::max(reader.GetLevel(), 0)), '\t');
    }
    out += markup;
    first = false;
    previousText = isText;
    // Text that already spans lines lets the next tag start on a line of its own.
    previousHasLineBreak = isText && markup.find(kCRLF) != std::string::npos;
  } while (reader.Read());
  return out;
}
