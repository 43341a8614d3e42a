#pragma once
// A light, forward-only XML tokenizer over a stream read in chunks, a searcher that jumps to the
// elements of one name, and the entity and whitespace helpers that go with them.
//
// The reader works on the text, not on a validated document: it never raises for malformed
// XML. Unknown markup reads as "other", unterminated markup ends the text, and attribute syntax
// it does not understand ends the attribute list. Only the unconsumed part of the input is kept
// in memory: the buffer holds the current token and at most one chunk beyond it.
//
// Text is UTF-8 and handled as bytes; stream offsets are byte offsets. Element names are runs of
// ASCII letters, digits, "-", ":", "_", "." and bytes from 0x80 (the bytes of non-ASCII
// characters).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GLOBAL/Streams.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EFastXMLError, EXMLError)

inline constexpr const char* SFastXMLBookmarkOtherReader =
    "The specified bookmark was created by a different XML reader.";
inline constexpr const char* SFastXMLBookmarkChanged =
    "Cannot go to the specified bookmark, because the XML has changed since the bookmark was "
    "created.";

// Node types, shared by the reader and the writer. The reader never reports a processing
// instruction: "<?" is not an element start, so an XML declaration reads as fxOther.
enum TFastXMLNodeType : uint8_t {
  fxEmptyElement = 0,           // "<" ... "/>"
  fxStartElement = 1,           // "<" ... ">"
  fxEndElement = 2,             // "</" ... ">"
  fxComment = 3,                // "<!--" ... "-->"
  fxProcessingInstruction = 4,  // "<?" ... "?>" (writer only)
  fxCData = 5,                  // "<![CDATA[" ... "]]>"
  fxText = 6,                   // no markers
  fxOther = 7,                  // "<" ... ">"
};

class TFastXMLReader;

// Where a node stands: the reader, the stream offset of the node's first character, the depth
// after the node was read, and the reader's change counter when the bookmark was taken.
struct TFastXMLBookmark {
  TFastXMLReader* Reader = nullptr;
  int64_t Offset = 0;
  int Depth = 0;
  int ChangeCount = 0;
};

class TFastXMLReader {
public:
  TFastXMLReader();
  virtual ~TFastXMLReader();
  TFastXMLReader(const TFastXMLReader&) = delete;
  TFastXMLReader& operator=(const TFastXMLReader&) = delete;

protected:
  // Reads the next chunk and appends it to the buffer after dropping the text before the
  // current token; false when the stream has nothing left.
  virtual bool ReadChunk();
  // Finds the next token after the current one and makes it current; false at the end.
  virtual bool ReadToken();

public:
  // Classifies the token that starts at text[position]. With checkEmpty an element token that
  // ends in "/>" is an empty element.
  virtual TFastXMLNodeType GetNodeType(std::string_view text, size_t position, bool checkEmpty);

protected:
  virtual std::string ReadContent(bool textMode);

public:
  // XMLDecode; the hook through which attribute values and texts are decoded. A text without
  // "&" must decode to itself: GetAttributes asks only for values that hold one.
  virtual std::string DecodeText(std::string_view text);
  // Takes the stream (not owned), frees a stream the reader owned, raises the change counter
  // (invalidating every bookmark) and resets.
  virtual void SetStream(TStream* stream);
  // Moves to the next node; false at the end of the text. Whitespace-only text between tags is
  // skipped, and text after the last tag is never returned.
  virtual bool Read();
  // Back to the start of the stream: buffer emptied, depth 0, before the first node.
  virtual void Reset();

  // SetStream over a string stream of the text, owned by the reader.
  void LoadFromString(std::string text);

  TStream* Stream() const { return FStream; }
  TFastXMLNodeType NodeType() const { return FNodeType; }
  int Depth() const { return FDepth; }
  // The depth, or depth - 1 on a start element: a start tag, its end tag and an empty element
  // at the same place report the same level; the root element is level 0.
  int GetLevel() const;
  // The current token as it stands (with the default attributes inserted when switched on).
  std::string GetNodeMarkup();
  // For elements the run of name characters after "<" or "</"; empty for other types.
  const std::string& GetNodeName();
  // The same name where it stands in the token, without a copy; valid until the reader moves on.
  std::string_view NodeNameView() const;
  // The decoded value of one attribute of the current empty or start element; empty when
  // absent, for other node types, or when written with spaces around "=".
  std::string GetAttribute(std::string_view name);
  // The value GetAttribute decodes, as it stands in the markup; valid until the reader moves on.
  std::string_view GetRawAttribute(std::string_view name);
  // Every attribute GetRawAttribute finds (written without spaces around "="), as name and raw
  // value in the order they stand, in one pass over the markup: for readers of many attributes of
  // every element. Valid until the reader moves on.
  void GetRawAttributes(std::vector<std::pair<std::string_view, std::string_view>>& attributes);
  // The name=value lines of the current element, values decoded, CR LF and CR turned into
  // spaces; declarations of prefixed namespaces (xmlns:...) are left out.
  const TStringList& GetAttributes();
  // The same as name and value pairs, into a list whose strings are reused.
  void GetAttributes(std::vector<std::pair<std::string, std::string>>& attributes);
  // On a start element: its markup up to and including the end tag, as CR LF-ended lines; on a
  // text node the decoded text; on other nodes their markup. The markup is copied as it stands
  // in the text, without inserted default attributes. Leaves the reader on the end tag.
  std::string ReadElementXML();
  // On a start element: every text inside it, decoded, one CR LF-ended line each; on a text
  // node the decoded text; on a CDATA section its content; otherwise empty.
  std::string ReadElementText();
  // On a start element, reads on until its end tag; otherwise does nothing.
  void SkipElement();

  // Stream offsets (from 0) of the current node's first and last byte.
  int64_t GetNodeStartPosition() const;
  int64_t GetNodeEndPosition() const;
  // Copies the bytes from first to last (both included) of the reader's stream to the target
  // and restores the stream's position. Without copyWhitespace, a range made only of
  // whitespace is not copied. A last offset before the first copies nothing.
  void CopyStreamRange(TStream& target, int64_t first, int64_t last, bool copyWhitespace);

  TFastXMLBookmark GetBookmark();
  // Returns to the bookmarked node: EFastXMLError SFastXMLBookmarkOtherReader for another
  // reader's bookmark, SFastXMLBookmarkChanged when SetStream ran since. Nothing happens when the
  // reader already stands on that node.
  void GotoBookmark(const TFastXMLBookmark& bookmark);

  // name=value lines whose values include their quotes (xmlns:qn="..."). With
  // AddDefaultAttributes on, an element that lacks one of them gets it inserted into its markup
  // right after the element name, before its markup or attributes are read.
  TStringList& DefaultAttributes() { return FDefaultAttributes; }
  bool AddDefaultAttributes() const { return FAddDefaultAttributes; }
  void SetAddDefaultAttributes(bool value) { FAddDefaultAttributes = value; }

  // Strict reading raises EFastXMLError where a parser of well-formed XML stops: an end tag that
  // does not close the open element, elements still open at the end, and a reference other than
  // the five named ones and decimal or hexadecimal character references (which it then decodes).
  // Off by default: lenient reading keeps the forms described above. A return to a bookmark
  // forgets the names of the elements then open, so their end tags are not compared. Meant for
  // the plain reader: a searcher's inner contents are raw markup.
  bool Strict() const { return FStrict; }
  void SetStrict(bool value) { FStrict = value; }

  int ChunkSize() const { return FChunkSize; }
  void SetChunkSize(int value) { FChunkSize = value > 0 ? value : 1; }
  int ChangeCount() const { return FChangeCount; }

protected:
  enum TState : uint8_t { rsNoStream, rsBeforeFirst, rsOnNode, rsAtEnd };

  // The current token's text as it stands in the buffer.
  std::string_view TokenView() const {
    return std::string_view(FBuffer).substr(FTokenStart, FTokenEnd - FTokenStart);
  }
  // The markup that the attribute accessors read: with the default attributes inserted.
  std::string_view MarkupView();
  void InvalidateNode();
  // Empties the buffer and positions the stream so that the next token starts at offset.
  void RestartAt(int64_t offset);

  TStream* FStream = nullptr;
  std::unique_ptr<TStream> FOwnedStream;
  int FChunkSize = 8192;
  int64_t FRemaining = 0;  // stream bytes not yet read
  // The unconsumed text; FBuffer[0] is at stream offset FBufferOffset.
  std::string FBuffer;
  int64_t FBufferOffset = 0;
  size_t FTokenStart = 0;
  size_t FTokenEnd = 0;  // one past the token's last byte
  int FChangeCount = 0;
  int FDepth = 0;
  TFastXMLNodeType FNodeType = fxOther;
  TState FState = rsNoStream;

private:
  void ApplyDefaultAttributes();
  // Strict reading: the current token against the open elements and its references checked.
  void CheckStrictToken();
  // Strict reading: depth open elements whose names are not known.
  void ForgetOpenNames(int depth);
  // Calls take(name, decoded value) for each attribute GetAttributes lists, in order.
  template <typename F>
  void ForEachAttribute(F&& take);

  std::string FNodeName;
  bool FNodeNameValid = false;
  std::string FMarkup;  // the markup with default attributes inserted
  bool FMarkupChecked = false;
  bool FMarkupModified = false;
  TStringList FAttributes;
  bool FAttributesValid = false;
  TStringList FDefaultAttributes;
  bool FAddDefaultAttributes = false;
  bool FStrict = false;
  // Strict reading: the names of the open elements (empty where unknown), the first FOpenCount
  // in use; the strings are reused.
  std::vector<std::string> FOpenNames;
  size_t FOpenCount = 0;
};

// Delivers, for each element of one name: its start tag, its whole inner content as one text
// node (raw markup included, not parsed) and its end tag; empty elements of the name arrive as
// single tokens. Everything outside those elements is skipped without being tokenized. Without
// an element name the searcher reads like a plain reader.
class TFastXMLSearcher : public TFastXMLReader {
public:
  TFastXMLSearcher() = default;
  void SetElementName(std::string name);
  const std::string& ElementName() const { return FElementName; }

protected:
  bool ReadToken() override;

public:
  // A pending inner content is text whatever it begins with.
  TFastXMLNodeType GetNodeType(std::string_view text, size_t position, bool checkEmpty) override;

private:
  // Looks for an occurrence of the start or end marker at FBuffer[index] ("<" or "</" followed
  // by exactly the name). 1 counts, 0 does not, -1 needs more text to decide.
  int MarkerAt(size_t index, bool& isEnd) const;

  std::string FElementName;
  std::string FStartMarker = "<";
  std::string FEndMarker = "</";
  bool FPendingText = false;
};

// ---- Text helpers ---------------------------------------------------------------------------

// The raw value of an attribute in a tag's markup, as GetRawAttribute finds it: name + "="
// preceded by whitespace and followed by a quote; an occurrence with an empty value does not
// count. Empty when none is found. The search starts at from: callers that know where the
// element's name ends skip it.
std::string_view FindRawXMLAttribute(std::string_view markup, std::string_view name, size_t from = 0);

// " & ' < > to &quot; &amp; &apos; &lt; &gt;, the characters U+00A0 to U+00FF to "&#160;" ...
// "&#255;"; everything else, control characters and invalid bytes included, is copied.
std::string XMLEncode(std::string_view text);
// Appends XMLEncode(text) to out.
void AppendXMLEncoded(std::string& out, std::string_view text);
// One pass over the text, so that a decoded "&" never starts a further reference: "&#" +
// decimal digits + ";" becomes that character (code 0, a surrogate or a value above U+10FFFF
// becomes "?"; other forms, hexadecimal ones included, stay as they are); "&nbsp;" becomes a
// space, and "&lt;", "&gt;", "&quot;", "&apos;" and "&amp;" their characters, the names
// matched without regard to case.
std::string XMLDecode(std::string_view text);
// XMLDecode(text) into out, replacing what it held (its memory kept for the next text).
void XMLDecodeInto(std::string& out, std::string_view text);
// Removes leading and trailing tab, LF, CR and space; a text made only of such characters
// keeps its last character, and the empty text stays empty.
std::string TrimWhitespace(std::string_view text);
// Every tab, LF, CR and space becomes a space; with collapse, each run becomes one space.
std::string CollapseWhitespace(std::string_view text, bool collapse);
// True when every character is tab, LF, CR or space (also for the empty text).
bool IsWhitespaceOnly(std::string_view text);
// Characters 0 to 8, 11, 12 and 14 to 31 become spaces; tab, LF and CR stay.
std::string ReplaceControlChars(std::string_view text);
// Every non-text node on its own line, indented with one tab per level; texts stay attached to
// the tags around them. A text without any node comes back unchanged.
std::string PrettyPrintXML(std::string_view text);
