/*
 * Runs web pages without a window: HTML is parsed into a libxml2 tree, and fields, text,
 * selection, clicks and form submits are read from or applied to that tree. Loads end in
 * ShowDocument, which parses the page, works out its base address and passes on a snapshot of its
 * forms and fields. FForms and FControls hold raw pointers into the tree, in the order of the
 * snapshot's entries, so methods that edit the tree finish with Rescan. Text ranges and the
 * selection are byte offsets into the body's flat text; small edits shift them, while replacing
 * whole contents retires the ranges. Scripts and print jobs are not carried out here but recorded
 * or handed to functions set from outside.
 */
#include "platform/browser/HeadlessBrowser.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainLoop.h"
#include "platform/xml/XmlMarkupLimits.h"

namespace {

// NONET keeps the parser from fetching anything over the network. The other two flags silence
// messages about malformed markup, which the HTML parser repairs as it reads.
const int kParseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;

// libxml2 strings are unsigned bytes. The cast copies nothing, so the result lives only as long as
// the given text.
const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// A null node simply does not match, so the result of a search can be passed straight in. The name
// is compared case-sensitively, which works because the HTML parser delivers tag names in lower
// case.
bool IsElement(const xmlNode* node, const char* name = nullptr) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return false;
  return name == nullptr || std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string NodeName(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Needed beside Attr because an attribute that is present but empty, such as a bare "checked", and
// a missing one both read as an empty string there.
bool HasAttr(const xmlNode* node, const char* name) {
  return xmlHasProp(const_cast<xmlNode*>(node), X(name)) != nullptr;
}

// xmlGetProp returns a copy that the caller owns, so it is moved into a string and freed here. A
// missing attribute gives an empty string.
std::string Attr(const xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(const_cast<xmlNode*>(node), X(name));
  if (value == nullptr) return {};
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

// Changes the ASCII letters only and leaves other bytes alone, so the length and the byte offsets
// stay the same. FindText on a range relies on that.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
  return text;
}

// xmlNodeGetContent joins the text of the node and its descendants into a new buffer, which has to
// be freed here.
std::string Content(const xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(const_cast<xmlNode*>(node));
  if (value == nullptr) return {};
  std::string text = reinterpret_cast<const char*>(value);
  xmlFree(value);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A run of blanks is only remembered and is written as one space when the next visible character
// arrives. Blanks at the start and the end therefore vanish: "  a \n b " becomes "a b".
std::string CollapseBlanks(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (IsBlank(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// A missing or unknown type counts as "text", as in a browser, so the result is one of the listed
// names whatever the page says.
std::string InputType(const xmlNode* input) {
  static const char* const kTypes[] = {
      "hidden", "text",  "search", "tel",    "url",    "email",  "password", "datetime-local",
      "date",   "month", "week",   "time",   "number", "range",  "color",    "checkbox",
      "radio",  "file",  "submit", "image",  "reset",  "button"};
  std::string type = Lower(Attr(input, "type"));
  for (const char* known : kTypes)
    if (type == known) return type;
  return "text";
}

// A button without a type, or with an unknown one, submits its form; only "reset" and "button"
// prevent that.
std::string ButtonType(const xmlNode* button) {
  std::string type = Lower(Attr(button, "type"));
  return type == "reset" || type == "button" ? type : "submit";
}

// Goes down into option groups and keeps document order, which decides which option wins in
// SelectedOptions.
void CollectOptions(xmlNode* node, std::vector<xmlNode*>& options) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (IsElement(child, "option"))
      options.push_back(child);
    else if (IsElement(child, "optgroup"))
      CollectOptions(child, options);
  }
}

// A value attribute wins even when it is empty; the option's visible text counts only when the
// attribute is missing.
std::string OptionValue(const xmlNode* option) {
  if (HasAttr(option, "value")) return Attr(option, "value");
  return CollapseBlanks(Content(option));
}

// The options a select shows as selected, as the browser decides them.
std::vector<xmlNode*> SelectedOptions(xmlNode* select) {
  std::vector<xmlNode*> options;
  CollectOptions(select, options);
  std::vector<xmlNode*> selected;
  // A multiple select shows exactly the marked options, which may be none.
  if (HasAttr(select, "multiple")) {
    for (xmlNode* option : options)
      if (HasAttr(option, "selected")) selected.push_back(option);
    return selected;
  }
  xmlNode* chosen = nullptr;
  // No break here: when several options of a single select are marked, the last one wins.
  for (xmlNode* option : options)
    if (HasAttr(option, "selected")) chosen = option;
  // With nothing marked, a single select shows its first option that is not disabled. If there is
  // no such option, the result stays empty.
  if (chosen == nullptr)
    for (xmlNode* option : options)
      if (!HasAttr(option, "disabled")) {
        chosen = option;
        break;
      }
  if (chosen != nullptr) selected.push_back(chosen);
  return selected;
}

// Anything that is not an input, button or textarea is taken for a select, so callers may pass
// only these four kinds of element.
std::string ControlType(const xmlNode* control) {
  std::string name = NodeName(control);
  if (name == "input") return InputType(control);
  if (name == "button") return ButtonType(control);
  if (name == "textarea") return "textarea";
  return HasAttr(control, "multiple") ? "select-multiple" : "select-one";
}

std::string ControlValue(xmlNode* control) {
  std::string name = NodeName(control);
  if (name == "input") {
    std::string type = InputType(control);
    // A checkbox or radio button without a value attribute submits "on". An empty value attribute
    // stays empty.
    if ((type == "checkbox" || type == "radio") && !HasAttr(control, "value")) return "on";
    return Attr(control, "value");
  }
  if (name == "button") return Attr(control, "value");
  if (name == "textarea") {
    std::string text = Content(control);
    // HTML does not count a line break directly after the opening tag as content. Just one is
    // dropped, so "\n\nA" gives "\nA".
    if (text.compare(0, 2, "\r\n") == 0)
      text.erase(0, 2);
    else if (!text.empty() && text[0] == '\n')
      text.erase(0, 1);
    return text;
  }
  // A multiple select reports its first selected option here; FormPairs goes through
  // SelectedOptions itself to send them all.
  auto selected = SelectedOptions(control);
  return selected.empty() ? std::string() : OptionValue(selected.front());
}

void RemoveChildren(xmlNode* node) {
  xmlNode* child = node->children;
  while (child != nullptr) {
    // The next sibling has to be read before the node is freed, since its links go with it.
    xmlNode* next = child->next;
    xmlUnlinkNode(child);
    xmlFreeNode(child);
    child = next;
  }
}

// The text goes in as a text node, not as markup: "<b>" shows as these three characters and
// creates no element.
void SetText(xmlNode* node, const std::string& text) {
  RemoveChildren(node);
  xmlAddChild(node, xmlNewDocTextLen(node->doc, X(text.c_str()), int(text.size())));
}

// The HTML parser of this libxml2 drops the prefix of a tag name with a colon ("wb:pastedata");
// a browser keeps the whole name.
void StartElementWithWholeName(void* context, const xmlChar* name, const xmlChar** attributes) {
  // The standard handler first builds the node with its attributes and makes it the parser's
  // current node; only then can it be renamed.
  xmlSAX2StartElement(context, name, attributes);
  auto* parser = static_cast<htmlParserCtxtPtr>(context);
  if (parser->node != nullptr && xmlStrchr(name, ':') != nullptr && xmlStrcmp(parser->node->name, name) != 0) {
    // The whole name already holds the prefix. A namespace left on the node could make the
    // serializer write the prefix a second time.
    parser->node->ns = nullptr;
    xmlNodeSetName(parser->node, name);
  }
}

// Pages and fragments come from outside: what the HTML check refuses is never parsed.
void RefuseHostileHtml(const std::string& html) {
  // An empty refusal means the markup is accepted; otherwise the refusal is the exception's
  // message. Methods that edit the document call this before their first change, so a refusal
  // leaves the document as it was.
  if (const std::string refusal = HtmlMarkupRefusal(html); !refusal.empty()) throw EQuarnelError(refusal);
}

// The caller owns the returned document and frees it with xmlFreeDoc; it is null when no parser or
// document could be made. The bytes are read as UTF-8, whatever encoding the page declares.
htmlDocPtr ReadHtml(const std::string& html) {
  RefuseHostileHtml(html);
  htmlParserCtxtPtr parser = htmlNewParserCtxt();
  if (parser == nullptr) return nullptr;
  // Has to be set before reading starts, because the parser calls the handler for each opening tag
  // it meets.
  parser->sax->startElement = StartElementWithWholeName;
  htmlDocPtr doc = htmlCtxtReadMemory(parser, html.data(), int(html.size()), nullptr, "UTF-8", kParseOptions);
  // Freeing the parser context does not free the document it has built.
  htmlFreeParserCtxt(parser);
  return doc;
}

// Copies of the nodes an HTML fragment parses into, made for doc.
std::vector<xmlNode*> ParseFragment(xmlDoc* doc, const std::string& html) {
  // The wrapper gives the fragment a body of its own, so its nodes can be picked up as that body's
  // children.
  std::string page = "<html><body>" + html + "</body></html>";
  htmlDocPtr fragment = ReadHtml(page);
  std::vector<xmlNode*> nodes;
  if (fragment == nullptr) return nodes;
  xmlNode* root = xmlDocGetRootElement(fragment);
  xmlNode* body = nullptr;
  for (xmlNode* child = root ? root->children : nullptr; child != nullptr; child = child->next)
    if (IsElement(child, "body")) body = child;
  // Deep copies made for the target document: the fragment's own nodes die with it below. The
  // copies are not linked anywhere yet, so the caller has to put them into the tree or free them.
  if (body != nullptr)
    for (xmlNode* child = body->children; child != nullptr; child = child->next)
      nodes.push_back(xmlDocCopyNode(child, doc, 1));
  xmlFreeDoc(fragment);
  return nodes;
}

std::string Serialize(xmlDoc* doc, xmlNode* node) {
  xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
  if (buffer == nullptr) return {};
  // The last argument turns formatting off, so no line breaks or indents are added to the page's
  // own text.
  htmlNodeDumpFormatOutput(buffer, doc, node, "UTF-8", 0);
  xmlOutputBufferFlush(buffer);
  // The text is copied out before the buffer is closed, because closing frees the content.
  std::string text(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                   xmlOutputBufferGetSize(buffer));
  xmlOutputBufferClose(buffer);
  return text;
}

// Decides where CollectText starts and ends a line. The names are compared in lower case.
bool IsBlockElement(const std::string& name) {
  static const char* const kBlocks[] = {"p",  "div", "li", "tr", "h1", "h2",    "h3",
                                        "h4", "h5",  "h6", "table", "ul", "ol", "form", "pre"};
  for (const char* block : kBlocks)
    if (name == block) return true;
  return false;
}

// Builds the text roughly as it is laid out on a page: runs of blanks shrink to one space and
// block elements stand on lines of their own. For example "<p>a  b</p><p>c</p>" gives "a b\nc\n";
// BodyText cuts the end off.
void CollectText(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      std::string text = reinterpret_cast<const char*>(child->content ? child->content : X(""));
      for (char c : text) {
        if (IsBlank(c)) {
          // The check looks at the output so far, not at this node, so blanks also merge across
          // element borders: "a <b> b</b>" gives "a b". Blanks at the start of a line are dropped.
          if (!out.empty() && out.back() != ' ' && out.back() != '\n') out += ' ';
        } else {
          out += c;
        }
      }
    } else if (child->type == XML_ELEMENT_NODE) {
      std::string name = NodeName(child);
      if (name == "script" || name == "style" || name == "head" || name == "title") continue;
      // Each br writes a line break, so two in a row leave an empty line. A block, by contrast,
      // adds a break only where the line has not ended yet.
      if (name == "br") {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
        continue;
      }
      bool block = IsBlockElement(name);
      if (block && !out.empty() && out.back() != '\n') {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
      }
      CollectText(child, out);
      if (block && !out.empty() && out.back() != '\n') {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
      }
    }
  }
}

// Searches depth first, so the first match in document order wins. The start node itself is not
// tested. HasAttr keeps an empty value from matching elements that lack the attribute.
xmlNode* FindByAttribute(xmlNode* node, const char* attribute, const std::string& value) {
  for (xmlNode* child = node ? node->children : nullptr; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (HasAttr(child, attribute) && Attr(child, attribute) == value) return child;
    if (xmlNode* found = FindByAttribute(child, attribute, value)) return found;
  }
  return nullptr;
}

// Same order of search as FindByAttribute. Callers may pass the document itself cast to a node, as
// libxml2 lays out the leading fields of both alike, children included.
xmlNode* FirstElement(xmlNode* node, const char* name) {
  for (xmlNode* child = node ? node->children : nullptr; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (IsElement(child, name)) return child;
    if (xmlNode* found = FirstElement(child, name)) return found;
  }
  return nullptr;
}

// Folds ASCII letters only. A position in the folded text is therefore the same position in the
// original text.
std::string FoldCase(const std::string& text) { return Lower(text); }

// In UTF-8 the second and later bytes of a character have the form 10xxxxxx; the mask 0xC0 picks
// out these two top bits.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The offset count characters (code points) away from offset, kept within text; moved counts
// the characters actually passed.
size_t StepChars(const std::string& text, size_t offset, int count, int& moved) {
  moved = 0;
  // Each step passes one lead byte and the continuation bytes after it. In "aéb", 4 bytes long, a
  // count of 2 from offset 0 leads to offset 3 with moved 2; a count of 10 stops at offset 4 with
  // moved 3.
  while (count > 0 && offset < text.size()) {
    ++offset;
    while (offset < text.size() && IsContinuation(text[offset])) ++offset;
    --count;
    ++moved;
  }
  // Backwards, the step goes on until it stands on a lead byte: in "aéb", -1 from offset 3 leads
  // past offset 2 to offset 1. The count in moved is negative here.
  while (count < 0 && offset > 0) {
    --offset;
    while (offset > 0 && IsContinuation(text[offset])) --offset;
    ++count;
    --moved;
  }
  return offset;
}

// Bytes from 0x80 up belong to non-ASCII characters and count as parts of words, so an accented
// letter does not end a word.
bool IsWordByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool SkipsText(const xmlNode* node) { return IsElement(node, "script") || IsElement(node, "style"); }

// Notes for each text node where its bytes start in flat and how many there are. The segments are
// in document order without gaps: "<p>ab</p><p>cd</p>" gives "abcd" with (0, 2) and (2, 2). Blanks
// stay as they are, unlike in CollectText, since the offsets must lead back to the bytes of the
// nodes.
void CollectSegments(xmlNode* node, std::string& flat, std::vector<std::pair<xmlNode*, std::pair<size_t, size_t>>>& out) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      std::string text = child->content ? reinterpret_cast<const char*>(child->content) : "";
      out.push_back({child, {flat.size(), text.size()}});
      flat += text;
    } else if (child->type == XML_ELEMENT_NODE && !SkipsText(child)) {
      CollectSegments(child, flat, out);
    }
  }
}

}  // namespace

// A range of the headless document: byte offsets into the body's text.
class THeadlessTextRange : public ITextRange {
public:
  // The range enters itself into the browser's list, so that ReplaceText can shift its offsets and
  // the browser's destructor can detach it.
  THeadlessTextRange(HeadlessBrowser* browser, size_t start, size_t end)
      : FBrowser(browser), FGeneration(browser->FRangeGeneration), Start(start), End(end) {
    browser->FRanges.push_back(this);
  }
  // A null browser means that the browser went first and the list no longer exists. Otherwise the
  // entry must go, or the browser would later write through a dead pointer.
  ~THeadlessTextRange() override {
    if (FBrowser == nullptr) return;
    auto& ranges = FBrowser->FRanges;
    ranges.erase(std::remove(ranges.begin(), ranges.end(), this), ranges.end());
  }

  // A range is usable while its browser lives and the body has not been replaced since the range
  // was made. The null test has to come first.
  bool IsValid() override { return FBrowser != nullptr && FGeneration == FBrowser->FRangeGeneration; }

  // Looks for the text from Start on within the next count characters; the match has to end inside
  // that stretch. On success the range becomes the match, otherwise it keeps its place.
  bool FindText(const std::string& text, int count, int flags) override {
    if (!IsValid() || text.empty() || count <= 0) return false;
    FBrowser->Answer();
    std::string flat = FBrowser->FlatText(nullptr);
    int moved = 0;
    size_t limit = StepChars(flat, Start, count, moved);
    bool matchCase = (flags & TextRangeFindMatchCase) != 0;
    bool wholeWord = (flags & TextRangeFindWholeWord) != 0;
    // Folding keeps the byte length, so a position found in haystack can be used directly on flat
    // and compared with limit.
    std::string haystack = matchCase ? flat : FoldCase(flat);
    std::string needle = matchCase ? text : FoldCase(text);
    for (size_t from = Start; from + needle.size() <= limit;) {
      size_t at = haystack.find(needle, from);
      if (at == std::string::npos || at + needle.size() > limit) return false;
      size_t after = at + needle.size();
      // A side is a word border unless the bytes on both sides of it belong to words. "cat" is
      // bounded in "a cat." but not in "cats", where "t" and "s" meet.
      bool bounded = (at == 0 || !IsWordByte(flat[at - 1]) || !IsWordByte(flat[at])) &&
                     (after >= flat.size() || !IsWordByte(flat[after]) || !IsWordByte(flat[after - 1]));
      if (!wholeWord || bounded) {
        Start = at;
        End = after;
        Follows = true;
        return true;
      }
      // Goes on one character after the failed candidate, not after its whole length, so
      // overlapping candidates are tried too. The loop below skips to the start of the next
      // character.
      from = at + 1;
      while (from < flat.size() && IsContinuation(flat[from])) ++from;
    }
    return false;
  }

  void Select() override {
    if (IsValid()) FBrowser->SelectOffsets(Start, End, Follows);
  }

  // A caret collapsed to the start belongs to the text after it, one collapsed to the end to the
  // text before it.
  void Collapse(bool toStart) override {
    Follows = toStart;
    if (toStart)
      End = Start;
    else
      Start = End;
  }

  // There is nothing to scroll; the range's text is kept in FScrolledText instead.
  void ScrollIntoView() override {
    if (IsValid()) FBrowser->FScrolledText = Text();
  }

  int MoveStart(int count) override {
    if (!IsValid()) return 0;
    int moved = 0;
    Start = StepChars(FBrowser->FlatText(nullptr), Start, count, moved);
    // Start may not pass End, so it pushes End along: the range becomes an empty one at the new
    // place.
    if (End < Start) End = Start;
    Follows = false;
    return moved;
  }

  // The mirror of MoveStart: an End moved back before Start takes Start with it. The result is the
  // number of characters passed, negative when going backwards.
  int MoveEnd(int count) override {
    if (!IsValid()) return 0;
    int moved = 0;
    End = StepChars(FBrowser->FlatText(nullptr), End, count, moved);
    if (Start > End) Start = End;
    Follows = false;
    return moved;
  }

  bool IsEmpty() override { return Start >= End; }

  std::string Text() override {
    if (!IsValid()) return {};
    std::string flat = FBrowser->FlatText(nullptr);
    // A start at or beyond the end of the text gives an empty string; an end beyond it is cut to
    // the text in the next step.
    if (Start >= flat.size() || End <= Start) return {};
    return flat.substr(Start, std::min(End, flat.size()) - Start);
  }

  void SetText(const std::string& text) override { Replace(text, false); }
  void PasteHTML(const std::string& html) override { Replace(html, true); }

  // Finds the innermost element that holds all the text the range touches, then lists it and its
  // ancestors from the inside out.
  std::vector<TRangeElement> Ancestors() override {
    std::vector<TRangeElement> result;
    if (!IsValid()) return result;
    std::vector<HeadlessBrowser::TTextSegment> segments;
    FBrowser->FlatText(&segments);
    xmlNode* first = nullptr;
    xmlNode* last = nullptr;
    for (const auto& segment : segments) {
      size_t end = segment.Start + segment.Length;
      // A range touches the segments it overlaps. A caret also touches those it only borders on:
      // in "<b>ab</b>cd" a caret at 2 touches both texts, so the common parent is reported and not
      // the b element.
      bool touches = Start < End ? (segment.Start < End && end > Start)
                                 : (segment.Start <= Start && Start <= end);
      if (!touches) continue;
      if (first == nullptr) first = segment.Node;
      last = segment.Node;
    }
    // Stays the body when the range touches no text, as in an empty page.
    xmlNode* element = FBrowser->Body();
    if (first != nullptr) {
      std::vector<xmlNode*> chain;
      // The chain lists the ancestors of the first text. Going up from the last text, the first
      // element also found in the chain is the innermost one common to both.
      for (xmlNode* n = first->parent; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) chain.push_back(n);
      for (xmlNode* n = last->parent; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
        if (std::find(chain.begin(), chain.end(), n) != chain.end()) {
          element = n;
          break;
        }
    }
    for (xmlNode* n = element; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent) {
      TRangeElement item;
      item.TagName = Lower(NodeName(n));
      for (xmlAttr* a = n->properties; a != nullptr; a = a->next)
        item.Attributes.emplace_back(Lower(reinterpret_cast<const char*>(a->name)),
                                     Attr(n, reinterpret_cast<const char*>(a->name)));
      result.push_back(std::move(item));
    }
    return result;
  }

  // Not owned; the browser's destructor sets it to null when the range outlives the browser.
  HeadlessBrowser* FBrowser;
  // The browser's FRangeGeneration at the time the range was made. InvalidateRanges raises that
  // counter, which is how older ranges turn invalid.
  uint64_t FGeneration;
  // Start is included and End is not; both count bytes of FlatText, blanks in the source included.
  size_t Start;
  size_t End;
  // A caret belongs to the text after it (true) or before it.
  bool Follows = true;

private:
  void Replace(const std::string& content, bool asHTML) {
    if (!IsValid()) return;
    size_t newEnd = Start;
    FBrowser->ReplaceText(Start, End, content, asHTML, newEnd, Follows);
    // The range ends as a caret behind the new content, belonging to the text before it, so a
    // further insert goes on from there. If the HTML is refused, the exception leaves the range
    // unchanged.
    Start = End = newEnd;
    Follows = false;
  }
};

// Frees the tree with its nodes, so node pointers kept in FForms and FControls must be refilled
// after the document changes.
void HeadlessBrowser::TDocDeleter::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

HeadlessBrowser::HeadlessBrowser() = default;
HeadlessBrowser::~HeadlessBrowser() {
  // Ranges belong to their callers and may live longer than the browser; the null pointer tells
  // them not to touch it again.
  for (THeadlessTextRange* range : FRanges) range->FBrowser = nullptr;
}

// Built from the tree on each call, so the offsets match the text as it stands now. Segments are
// appended to the given list, which callers pass in empty; without a body the text is empty.
std::string HeadlessBrowser::FlatText(std::vector<TTextSegment>* segments) const {
  std::string flat;
  xmlNode* body = Body();
  if (body == nullptr) return flat;
  std::vector<std::pair<xmlNode*, std::pair<size_t, size_t>>> found;
  CollectSegments(body, flat, found);
  if (segments != nullptr)
    for (const auto& [node, place] : found) segments->push_back({node, place.first, place.second});
  return flat;
}

// For changes that replace whole contents, where old offsets mean nothing any more. The selected
// text in FSelection is not touched here, so callers clear it themselves.
void HeadlessBrowser::InvalidateRanges() {
  ++FRangeGeneration;
  FSelStart = FSelEnd = 0;
}

void HeadlessBrowser::SelectOffsets(size_t start, size_t end, bool follows) {
  FSelFollows = follows;
  std::string flat = FlatText(nullptr);
  // Both ends are kept within the text and in order: with 5 bytes of text, 3 to 9 becomes 3 to 5,
  // and 8 to 9 becomes the caret 5 to 5.
  FSelStart = std::min(start, flat.size());
  FSelEnd = std::max(FSelStart, std::min(end, flat.size()));
  FSelection = flat.substr(FSelStart, FSelEnd - FSelStart);
}

// Cuts the text between the offsets, puts the content in as text or as parsed HTML and shifts the
// other ranges and the selection to match. newEnd receives the offset behind the inserted text;
// without a body it keeps the caller's value.
void HeadlessBrowser::ReplaceText(size_t start, size_t end, const std::string& content, bool asHTML, size_t& newEnd,
                                  bool follows) {
  if (asHTML) RefuseHostileHtml(content);  // before the text is cut
  xmlNode* body = Body();
  if (body == nullptr) return;
  std::vector<TTextSegment> segments;
  std::string flat = FlatText(&segments);
  end = std::min(end, flat.size());
  start = std::min(start, end);

  // Where the content goes: inside the text the range starts with, or, for a caret, in the text
  // it belongs to.
  xmlNode* at = nullptr;
  size_t local = 0;
  for (const auto& segment : segments) {
    size_t segmentEnd = segment.Start + segment.Length;
    // With the segments "ab" (0 to 2) and "cd" (2 to 4), a caret at 2 lands at the start of "cd"
    // when it belongs to the text after it, otherwise at the end of "ab".
    bool here = start < end || follows ? (segment.Start <= start && start < segmentEnd)
                                       : (segment.Start < start && start <= segmentEnd);
    if (here) {
      at = segment.Node;
      local = start - segment.Start;
      break;
    }
  }
  if (at == nullptr && start == end)
    for (const auto& segment : segments)
      if (follows ? (segment.Start < start && start <= segment.Start + segment.Length) : segment.Start == start) {
        at = segment.Node;
        local = 0;
        break;
      }

  // The old text goes first; the nodes stay, so the insertion point holds.
  for (const auto& segment : segments) {
    size_t segmentEnd = segment.Start + segment.Length;
    if (segment.Start >= end || segmentEnd <= start) continue;
    std::string text = reinterpret_cast<const char*>(segment.Node->content ? segment.Node->content : X(""));
    // The range is translated into this node's own offsets. Cutting 1 to 3 from "ab" and "cd"
    // removes byte 1 of the first and byte 0 of the second, which leaves "a" and "d".
    size_t from = std::max(start, segment.Start) - segment.Start;
    size_t to = std::min(end, segmentEnd) - segment.Start;
    text.erase(from, to - from);
    xmlNodeSetContentLen(segment.Node, X(text.c_str()), int(text.size()));
  }

  std::vector<xmlNode*> nodes;
  if (asHTML)
    nodes = ParseFragment(FDoc.get(), content);
  else if (!content.empty())
    nodes.push_back(xmlNewDocTextLen(FDoc.get(), X(content.c_str()), int(content.size())));
  if (at != nullptr) {
    std::string text = reinterpret_cast<const char*>(at->content ? at->content : X(""));
    // The node is split at the insertion point: the front part stays in it, the new nodes follow,
    // and the tail comes back as a text node behind them.
    std::string tail = text.substr(local);
    text.erase(local);
    xmlNodeSetContentLen(at, X(text.c_str()), int(text.size()));
    xmlNode* previous = at;
    // libxml2 merges a text node added next to another one and frees the added node. The returned
    // pointer therefore has to be carried on, as node itself may be gone.
    for (xmlNode* node : nodes) previous = xmlAddNextSibling(previous, node);
    if (!tail.empty()) xmlAddNextSibling(previous, xmlNewDocTextLen(FDoc.get(), X(tail.c_str()), int(tail.size())));
  } else {
    // No text node was found for the insertion point, so the new nodes go to the end of the body.
    for (xmlNode* node : nodes) xmlAddChild(body, node);
  }

  // Measured from the text's length, since for HTML the content's own length includes tags. If 10
  // bytes lose 3 and the text is then 12 long, 12 + 3 - 10 = 5 were inserted. Adding before
  // subtracting keeps the unsigned value from wrapping.
  size_t inserted = FlatText(nullptr).size() + (end - start) - flat.size();
  newEnd = start + inserted;
  // Points up to start stay, points from end on shift, and points inside the cut text go behind
  // the new text. With start 2, end 5 and 1 byte inserted, 7 becomes 5 and 4 becomes 3.
  auto move = [&](size_t& point) {
    if (point <= start) return;
    point = point >= end ? point - (end - start) + inserted : start + inserted;
  };
  // Ranges of an older generation refer to content that has been replaced, so their offsets are
  // left alone.
  for (THeadlessTextRange* range : FRanges)
    if (range->FGeneration == FRangeGeneration) {
      move(range->Start);
      move(range->End);
    }
  move(FSelStart);
  move(FSelEnd);
  // Also renews the copy of the selected text, which the edit may have changed.
  SelectOffsets(FSelStart, FSelEnd, FSelFollows);
  // Inserted HTML can bring forms and fields with it, so the lists and the snapshot are rebuilt.
  Rescan();
}

// Gives null when there is no document or body. Otherwise the caller owns the range, which covers
// the selection or, for another source, the whole body text. An unresponsive browser throws here.
std::unique_ptr<ITextRange> HeadlessBrowser::CreateTextRange(TTextRangeSource source) {
  if (!FDoc || Body() == nullptr) return nullptr;
  Answer();
  if (source == TTextRangeSource::trSelection)
  {
    auto range = std::make_unique<THeadlessTextRange>(this, FSelStart, FSelEnd);
    range->Follows = FSelFollows;
    return range;
  }
  return std::make_unique<THeadlessTextRange>(this, 0, FlatText(nullptr).size());
}

// Ranges stay valid, because the text itself has not changed.
void HeadlessBrowser::ClearSelection() {
  FSelStart = FSelEnd = 0;
  FSelFollows = true;
  FSelection.clear();
}

void HeadlessBrowser::Paste() {
  if (Body() == nullptr) return;
  size_t newEnd = FSelStart;
  // The HTML form of the clipboard is preferred; the plain text is used when there is none.
  bool html = !FClipboardHTML.empty();
  ReplaceText(FSelStart, FSelEnd, html ? FClipboardHTML : FClipboard, html, newEnd, FSelFollows);
  // The selection becomes a caret behind the pasted content that belongs to the text before it, so
  // pasting again goes on from there.
  SelectOffsets(newEnd, newEnd, false);
}

void HeadlessBrowser::SetClipboard(const std::string& text, const std::string& html) {
  FClipboard = text;
  FClipboardHTML = html;
}

// The page's address stays "about:blank"; the given base only serves to resolve the references in
// it.
void HeadlessBrowser::LoadHTML(const std::string& html, const std::string& baseUrl) {
  ShowDocument(html, "about:blank", true, NormalizeBaseAddress(baseUrl));
}

// Shows the stored source again with the same address and base. Neither the file nor the content
// set for the address is read anew.
void HeadlessBrowser::Refresh() {
  if (!HasDocument()) return;
  ShowDocument(FSource, LocationURL(), OwnPage(), FSourceBase);
}

// Loading finishes before the loading call returns, so there is nothing to wait for and the
// timeout is not used.
bool HeadlessBrowser::WaitForDocument(int) { return HasDocument(); }

void HeadlessBrowser::StartLoad(const TTarget& target, const std::string& postData, const std::string& headers) {
  // Recorded before anything is shown, and also for the kinds of target that show nothing below.
  FLoads.push_back({target.Url, postData, headers});
  switch (target.Kind) {
    case TTargetKind::tkBlank:
      ShowDocument("", "about:blank", true, "");
      break;
    case TTargetKind::tkFile: {
      // A file that cannot be opened yields empty text, which Parse turns into an empty page.
      std::ifstream in(target.Path, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      ShowDocument(text.str(), target.Url, true, target.Url);
      break;
    }
    case TTargetKind::tkExternal: {
      // Nothing is fetched: the content comes from SetPageContent under exactly this address, and
      // an unknown address shows an empty page.
      auto it = FPageContent.find(target.Url);
      ShowDocument(it == FPageContent.end() ? std::string() : it->second, target.Url, false, target.Url);
      break;
    }
    default:
      break;
  }
}

void HeadlessBrowser::ShowDocument(const std::string& html, const std::string& location, bool ownPage,
                                   const std::string& baseAddress) {
  RefuseHostileHtml(html);  // before anything of the shown page changes
  BeginDocument(location, ownPage);
  // BeginDocument has started this load; its number is kept to notice a newer one.
  uint64_t generation = LoadGeneration();
  FSource = html;
  FSourceBase = baseAddress;
  FSelection.clear();
  InvalidateRanges();
  RaiseDownloadBegin();
  // A handler of the download event may have started another load. Going on would put this older
  // page over the newer one.
  if (generation != LoadGeneration()) return;

  Parse(html);
  // Without a base address of its own the page counts from its location. The href of its base
  // element is resolved against that, so it may be relative; the result is what links and form
  // actions use.
  std::string base = baseAddress.empty() ? location : baseAddress;
  if (xmlNode* element = FirstElement(reinterpret_cast<xmlNode*>(FDoc.get()), "base"))
    if (HasAttr(element, "href")) base = ResolveUrl(NormalizeBrowserAddress(Attr(element, "href")), base);
  FDocumentBase = base;

  // Has to follow the parse: it refills FForms and FControls, whose old pointers went with the
  // former tree.
  TBrowserSnapshot snapshot = DomSnapshot();
  std::string title;
  if (xmlNode* element = FirstElement(reinterpret_cast<xmlNode*>(FDoc.get()), "title"))
    title = CollapseBlanks(Content(element));
  SetInteractive(snapshot, LastWriteSeq());
  CompleteDocument(snapshot, LastWriteSeq(), title, false);
}

void HeadlessBrowser::Parse(const std::string& html) {
  htmlDocPtr doc = nullptr;
  if (!html.empty()) doc = ReadHtml(html);
  // Empty input, a failed parse or a document without a root element is replaced by an empty page,
  // so that later calls find a body.
  if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr) {
    if (doc != nullptr) xmlFreeDoc(doc);
    static const char kEmpty[] = "<html><head></head><body></body></html>";
    // sizeof counts the terminating zero, which is not part of the markup.
    doc = htmlReadMemory(kEmpty, int(sizeof kEmpty - 1), nullptr, "UTF-8", kParseOptions);
  }
  FDoc.reset(doc);
}

// Refills FForms and FControls in document order and describes them in the same order. Field
// number i of the snapshot is FControls[i], which PushFieldWrite relies on.
TBrowserSnapshot HeadlessBrowser::DomSnapshot() {
  FForms.clear();
  FControls.clear();
  std::function<void(xmlNode*)> walk = [&](xmlNode* node) {
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      std::string name = NodeName(child);
      if (name == "form") FForms.push_back(child);
      if (name == "input" || name == "select" || name == "textarea" || name == "button") FControls.push_back(child);
      walk(child);
    }
  };
  if (FDoc) walk(reinterpret_cast<xmlNode*>(FDoc.get()));

  TBrowserSnapshot snapshot;
  for (xmlNode* form : FForms) snapshot.Forms.push_back({Attr(form, "name"), Attr(form, "id")});
  for (xmlNode* control : FControls) {
    TBrowserField field;
    field.Id = Attr(control, "id");
    field.Name = Attr(control, "name");
    field.Type = ControlType(control);
    field.Value = ControlValue(control);
    field.Checked = (field.Type == "checkbox" || field.Type == "radio") && HasAttr(control, "checked");
    // Needs the finished FForms list: a control can name a form that comes later in the page, so
    // the walk is completed before the fields are described.
    field.Form = FormIndexOf(control);
    field.Disabled = HasAttr(control, "disabled");
    snapshot.Fields.push_back(std::move(field));
  }
  return snapshot;
}

// To be called after an edit of the tree, so that the node lists and the published snapshot match
// it again.
void HeadlessBrowser::Rescan() {
  TBrowserSnapshot snapshot = DomSnapshot();
  ApplySnapshot(snapshot, LastWriteSeq());
}

int HeadlessBrowser::FormIndexOf(_xmlNode* control) const {
  // A form attribute overrides nesting, as in HTML: if it names no known form, the control belongs
  // to none, even inside a form element.
  if (HasAttr(control, "form")) {
    std::string id = Attr(control, "form");
    for (size_t i = 0; i < FForms.size(); ++i)
      if (Attr(FForms[i], "id") == id) return int(i);
    return -1;
  }
  // Otherwise the nearest enclosing form counts. The result -1 means no form.
  for (xmlNode* parent = control->parent; parent != nullptr; parent = parent->parent) {
    if (!IsElement(parent, "form")) continue;
    auto it = std::find(FForms.begin(), FForms.end(), parent);
    return it == FForms.end() ? -1 : int(it - FForms.begin());
  }
  return -1;
}

_xmlNode* HeadlessBrowser::Body() const {
  return FDoc ? FirstElement(reinterpret_cast<xmlNode*>(FDoc.get()), "body") : nullptr;
}

_xmlNode* HeadlessBrowser::FindElement(const std::string& idOrName) const {
  if (!FDoc || idOrName.empty()) return nullptr;
  xmlNode* root = reinterpret_cast<xmlNode*>(FDoc.get());
  // An id match anywhere in the document beats a name match, even one that comes earlier.
  if (xmlNode* node = FindByAttribute(root, "id", idOrName)) return node;
  return FindByAttribute(root, "name", idOrName);
}

// Here the name goes before the id, the other way round from FindElement, and only forms are
// looked at.
_xmlNode* HeadlessBrowser::FindFormElement(const std::string& nameOrId) const {
  for (xmlNode* form : FForms)
    if (Attr(form, "name") == nameOrId) return form;
  for (xmlNode* form : FForms)
    if (Attr(form, "id") == nameOrId) return form;
  return nullptr;
}

void HeadlessBrowser::PushFieldWrite(const TFieldWrite& write) {
  if (write.Option) {
    // The fresh snapshot refills FControls in the same step, so the index found fits the list.
    const int index = FindOption(DomSnapshot(), write.Key, write.Value);
    if (index >= 0 && size_t(index) < FControls.size()) {
      xmlNode* control = FControls[index];
      if (InputType(control) == "radio" && write.Checked) {
        const std::string name = Attr(control, "name");
        // Checking a radio button unchecks the others with the same name in the same form, as a
        // browser does. A button without a name has no group.
        for (xmlNode* other : FControls)
          if (other != control && IsElement(other, "input") && InputType(other) == "radio" && !name.empty() &&
              Attr(other, "name") == name && FormIndexOf(other) == FormIndexOf(control))
            xmlUnsetProp(other, X("checked"));
      }
      if (write.Checked)
        xmlSetProp(control, X("checked"), X("checked"));
      else
        xmlUnsetProp(control, X("checked"));
    }
    // The write is acknowledged even when no field matched it.
    AcknowledgeWrites(write.Seq);
    Rescan();
    return;
  }
  TBrowserSnapshot snapshot = Snapshot();
  int index = write.InForm ? FindFormField(snapshot, write.FormKey, write.Key) : FindField(snapshot, write.Key);
  if (index >= 0 && size_t(index) < FControls.size()) {
    xmlNode* control = FControls[index];
    std::string name = NodeName(control);
    if (name == "textarea") {
      SetText(control, write.Value);
    } else if (name == "select") {
      std::vector<xmlNode*> options;
      CollectOptions(control, options);
      bool multiple = HasAttr(control, "multiple");
      bool chosen = false;
      for (xmlNode* option : options) {
        // In a single select the first option with this value is chosen; in a multiple one chosen
        // stays false, so each option with the value is. The others lose their mark, and if no
        // option matches, a single select falls back to its first enabled one.
        bool select = !chosen && OptionValue(option) == write.Value;
        if (select) {
          xmlSetProp(option, X("selected"), X("selected"));
          chosen = !multiple;
        } else {
          xmlUnsetProp(option, X("selected"));
        }
      }
    } else {
      xmlSetProp(control, X("value"), X(write.Value.c_str()));
    }
  }
  AcknowledgeWrites(write.Seq);
  Rescan();
}

// The script is recorded and not run; done is called before this method returns.
void HeadlessBrowser::RunLinkScript(const std::string& script, std::function<void()> done) {
  FScripts.push_back(script);
  if (done) done();
}

// Packs up the fields and the last write number as they stand now, so the request describes the
// page at the moment of the click. The address must already be resolved.
HeadlessBrowser::TPageRequest HeadlessBrowser::NewRequest(TPageRequestKind kind, const std::string& url) {
  TPageRequest request;
  request.Kind = kind;
  request.Token = Token();
  request.Url = url;
  request.Fields = Snapshot();
  request.Ack = LastWriteSeq();
  return request;
}

// The result says whether the element was found, not whether the click had an effect.
bool HeadlessBrowser::Click(const std::string& idOrName) {
  xmlNode* node = FindElement(idOrName);
  if (node == nullptr) return false;
  return ClickNode(node);
}

bool HeadlessBrowser::ClickLink(const std::string& text) {
  // Blanks are collapsed on both sides, so line breaks in the page's source do not matter, but the
  // whole text has to match, case included.
  const std::string wanted = CollapseBlanks(text);
  std::function<xmlNode*(xmlNode*)> find = [&](xmlNode* node) -> xmlNode* {
    for (xmlNode* child = node ? node->children : nullptr; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      if ((IsElement(child, "a") || IsElement(child, "area")) && HasAttr(child, "href") &&
          CollapseBlanks(Content(child)) == wanted)
        return child;
      if (xmlNode* found = find(child)) return found;
    }
    return nullptr;
  };
  xmlNode* link = find(Body());
  if (link == nullptr) return false;
  return ClickNode(link);
}

bool HeadlessBrowser::ClickNode(_xmlNode* node) {
  if (IsDesignMode()) return true;  // editing: links are not followed
  // Goes up from the clicked node, so a click on an image or a span inside a link follows the
  // link.
  for (xmlNode* n = node; n != nullptr; n = n->parent) {
    if ((IsElement(n, "a") || IsElement(n, "area")) && HasAttr(n, "href")) {
      std::string url = ResolveUrl(Attr(n, "href"), FDocumentBase);
      bool blank = Lower(Attr(n, "target")) == "_blank";
      // Without a function set for click scripts the onclick text is ignored and the link is
      // followed. With one, its result decides whether the link is followed.
      if (FClickScript && HasAttr(n, "onclick")) {
        TRangeElement link;
        link.TagName = Lower(NodeName(n));
        for (xmlAttr* a = n->properties; a != nullptr; a = a->next)
          link.Attributes.emplace_back(Lower(reinterpret_cast<const char*>(a->name)),
                                       Attr(n, reinterpret_cast<const char*>(a->name)));
        const uint64_t generation = LoadGeneration();
        const bool follow = FClickScript(Attr(n, "onclick"), link);
        // The script's doings may have replaced the document, and n with it.
        if (!follow || generation != LoadGeneration()) return true;
      }
      HandlePageRequest(NewRequest(blank ? TPageRequestKind::prNewWindow : TPageRequestKind::prLink, url));
      return true;
    }
  }
  std::string type = IsElement(node, "input") || IsElement(node, "button") ? ControlType(node) : std::string();
  if (type == "submit" || type == "image") {
    // A submit button outside any form does nothing, yet the click still counts as done.
    int form = FormIndexOf(node);
    if (form >= 0) SubmitFormNode(FForms[form], node);
    return true;
  }
  if (type == "checkbox") {
    if (HasAttr(node, "checked"))
      xmlUnsetProp(node, X("checked"));
    else
      xmlSetProp(node, X("checked"), X("checked"));
    Rescan();
  } else if (type == "radio") {
    // The group is the radio buttons of the same name and form, where -1 on both sides also
    // matches. Clicking a checked button leaves it checked.
    int form = FormIndexOf(node);
    std::string name = Attr(node, "name");
    for (xmlNode* control : FControls)
      if (control != node && IsElement(control, "input") && InputType(control) == "radio" &&
          !name.empty() && Attr(control, "name") == name && FormIndexOf(control) == form)
        xmlUnsetProp(control, X("checked"));
    xmlSetProp(node, X("checked"), X("checked"));
    Rescan();
  }
  return true;
}

bool HeadlessBrowser::SubmitForm(const std::string& formNameOrId, const std::string& submitter) {
  xmlNode* form = FindFormElement(formNameOrId);
  if (form == nullptr) return false;
  xmlNode* button = nullptr;
  if (!submitter.empty()) {
    int formIndex = int(std::find(FForms.begin(), FForms.end(), form) - FForms.begin());
    // The first pass compares ids and the second names, so an id wins wherever it stands. A
    // submitter that is not found stops the submit instead of sending the form without it.
    for (int pass = 0; pass < 2 && button == nullptr; ++pass)
      for (xmlNode* control : FControls) {
        if (FormIndexOf(control) != formIndex) continue;
        std::string type = ControlType(control);
        if (type != "submit" && type != "image") continue;
        if (Attr(control, pass == 0 ? "id" : "name") == submitter) {
          button = control;
          break;
        }
      }
    if (button == nullptr) return false;
  }
  return SubmitFormNode(form, button);
}

bool HeadlessBrowser::SubmitFormNode(_xmlNode* form, _xmlNode* submitter) {
  std::string action = Attr(form, "action");
  // A form without an action goes to the page's own address.
  TPageRequest request = NewRequest(TPageRequestKind::prSubmit,
                                    action.empty() ? LocationURL() : ResolveUrl(action, FDocumentBase));
  // Anything but "post" is sent as "get", including a missing method.
  request.Method = Lower(Attr(form, "method")) == "post" ? "post" : "get";
  request.Pairs = FormPairs(form, submitter);
  return HandlePageRequest(request);
}

// Collects the pairs in document order, as a browser does. Controls without a name and disabled
// ones are left out.
TFormPairs HeadlessBrowser::FormPairs(_xmlNode* form, _xmlNode* submitter) const {
  TFormPairs pairs;
  int formIndex = int(std::find(FForms.begin(), FForms.end(), form) - FForms.begin());
  for (xmlNode* control : FControls) {
    if (FormIndexOf(control) != formIndex) continue;
    std::string name = Attr(control, "name");
    if (name.empty() || HasAttr(control, "disabled")) continue;
    std::string tag = NodeName(control);
    std::string type = ControlType(control);
    // Buttons count only when they caused the submit. An image button sends the place of the click
    // instead of its value: with the name "go" that is go.x and go.y, here both 0.
    if (tag == "button" || type == "submit" || type == "image" || type == "reset" || type == "button") {
      if (control == submitter && type == "image") {
        pairs.emplace_back(name + ".x", "0");
        pairs.emplace_back(name + ".y", "0");
      } else if (control == submitter && type == "submit") {
        pairs.emplace_back(name, ControlValue(control));
      }
      continue;
    }
    if ((type == "checkbox" || type == "radio") && !HasAttr(control, "checked")) continue;
    // No file can be chosen here, so the field goes along with an empty value.
    if (type == "file") {
      pairs.emplace_back(name, "");
      continue;
    }
    if (tag == "select") {
      // One pair for each selected option: a multiple select can add several pairs of the same
      // name, or none.
      for (xmlNode* option : SelectedOptions(control))
        if (!HasAttr(option, "disabled")) pairs.emplace_back(name, OptionValue(option));
      continue;
    }
    pairs.emplace_back(name, ControlValue(control));
  }
  return pairs;
}

bool HeadlessBrowser::ScriptNavigate(const std::string& url) {
  // Without a document there is no base address to resolve against.
  if (!HasDocument()) return false;
  return HandlePageRequest(NewRequest(TPageRequestKind::prScriptNavigation, ResolveUrl(url, FDocumentBase)));
}

bool HeadlessBrowser::ScriptOpenWindow(const std::string& url) {
  if (!HasDocument()) return false;
  return HandlePageRequest(NewRequest(TPageRequestKind::prNewWindow, ResolveUrl(url, FDocumentBase)));
}

bool HeadlessBrowser::ContextMenu(int x, int y) {
  bool handled = false;
  if (OnContextMenu) OnContextMenu(x, y, handled);
  return handled;
}

void HeadlessBrowser::HoverLink(const std::string& url) {
  if (OnStatusText) OnStatusText(url);
}

// Takes effect at the next load of this address; a page already shown does not change.
void HeadlessBrowser::SetPageContent(const std::string& url, const std::string& html) { FPageContent[url] = html; }

void HeadlessBrowser::SetScriptEvaluator(
    std::function<std::optional<std::string>(const std::string& script, const std::string& frameName)> evaluator) {
  FEvaluator = std::move(evaluator);
}

void HeadlessBrowser::SetCommandState(const std::string& name, const TEditCommandState& state) {
  // The name is folded here and in QueryCommand, so "Bold" and "bold" share one state.
  FCommandStates[FoldCase(name)] = state;
}

void HeadlessBrowser::SetElementContent(const std::string& idOrName, TElementContent what, const std::string& value) {
  xmlNode* node = nullptr;
  if (!FDoc || idOrName.empty()) return;
  xmlNode* root = reinterpret_cast<xmlNode*>(FDoc.get());
  node = FindByAttribute(root, "id", idOrName);
  if (node == nullptr) node = FindByAttribute(root, "name", idOrName);
  if (node == nullptr) return;
  if (what != TElementContent::ecInnerText) RefuseHostileHtml(value);  // before the element changes
  switch (what) {
    case TElementContent::ecInnerText:
      SetText(node, value);
      break;
    case TElementContent::ecInnerHTML:
      RemoveChildren(node);
      for (xmlNode* child : ParseFragment(FDoc.get(), value)) xmlAddChild(node, child);
      break;
    // The new nodes go in front of the old one, which marks the place and keeps their order. It
    // can be freed only after that.
    case TElementContent::ecOuterHTML:
      for (xmlNode* child : ParseFragment(FDoc.get(), value)) xmlAddPrevSibling(node, child);
      xmlUnlinkNode(node);
      xmlFreeNode(node);
      break;
  }
  // The text nodes that ranges were counted over are gone, so the ranges are retired rather than
  // shifted.
  InvalidateRanges();
  FSelection.clear();
  Rescan();
}

void HeadlessBrowser::ExecScript(const std::string& script) { FScripts.push_back(script); }

// Plays a browser that does not respond: methods that read from the page call this first, and it
// throws at once instead of waiting for the timeout.
void HeadlessBrowser::Answer() const {
  if (FUnresponsive) throw EBrowserTimeout(BrowserTimeoutMessage(FUnresponsiveTimeout));
}

std::optional<std::string> HeadlessBrowser::EvaluateScript(const std::string& script, const std::string& frameName) {
  Answer();
  if (!FEvaluator) return std::nullopt;
  return FEvaluator(script, frameName);
}

// The answer does not come from within this call but through the main loop, as with a real
// asynchronous read. While the browser is unresponsive, the read is held back.
void HeadlessBrowser::EvaluateScriptLater(const std::string& script, const std::string& frameName,
                                          std::function<void(std::optional<std::string>)> done) {
  TLaterRead read{script, frameName, std::move(done)};
  if (FUnresponsive) {
    FHeldReads.push_back(std::move(read));
    return;
  }
  FLaterReads.push_back(std::move(read));
  PostScriptAnswers();
}

void HeadlessBrowser::SetUnresponsive(bool unresponsive, int timeoutMs) {
  FUnresponsive = unresponsive;
  FUnresponsiveTimeout = timeoutMs;
  // Once the browser responds again, the held reads join the queue in their old order, and one
  // posted delivery serves them all.
  if (unresponsive || FHeldReads.empty()) return;
  for (TLaterRead& read : FHeldReads) FLaterReads.push_back(std::move(read));
  FHeldReads.clear();
  PostScriptAnswers();
}

void HeadlessBrowser::PostScriptAnswers() {
  TMainLoop* loop = InstalledMainLoop();
  // Without a main loop the reads stay queued until DeliverScriptAnswers is called directly.
  if (!loop) return;
  // The posted call may run after the browser is gone. The weak pointer lets it find out without
  // touching this.
  std::weak_ptr<bool> life = FLife;
  loop->Post([this, life] {
    if (life.lock()) DeliverScriptAnswers();
  });
}

int HeadlessBrowser::DeliverScriptAnswers() {
  std::weak_ptr<bool> life = FLife;
  int delivered = 0;
  // Empties the whole queue, so a later posted delivery may find nothing left to do.
  while (!FLaterReads.empty()) {
    TLaterRead read = std::move(FLaterReads.front());
    // The read leaves the queue before its handler runs, because the handler may add reads or
    // destroy the browser.
    FLaterReads.erase(FLaterReads.begin());
    // Tested for each read, since a handler may have made the browser unresponsive in the
    // meantime. The remaining reads then move to the held ones and the loop still ends.
    if (FUnresponsive) {
      FHeldReads.push_back(std::move(read));
      continue;
    }
    std::optional<std::string> result = FEvaluator ? FEvaluator(read.Script, read.Frame) : std::nullopt;
    ++delivered;
    if (read.Done) read.Done(std::move(result));
    // The answer's handler may have closed what owned this browser.
    if (life.expired()) break;
  }
  // A local count, so it can be returned even when the browser no longer exists.
  return delivered;
}

TBrowserSnapshot HeadlessBrowser::ReadSnapshot() {
  // Without a document there is nothing to read from the page, so no timeout is raised.
  if (FDoc) Answer();
  return Snapshot();
}

std::string HeadlessBrowser::GetDocumentHTML() {
  if (!FDoc) return {};
  Answer();
  // Starts at the root element, so a doctype is not part of the result.
  xmlNode* root = xmlDocGetRootElement(FDoc.get());
  return root ? Serialize(FDoc.get(), root) : std::string();
}

std::string HeadlessBrowser::GetBodyHTML() {
  xmlNode* body = Body();
  if (body == nullptr) return {};
  Answer();
  std::string html;
  // Joins the children one by one, which leaves out the body tag itself.
  for (xmlNode* child = body->children; child != nullptr; child = child->next) html += Serialize(FDoc.get(), child);
  return html;
}

void HeadlessBrowser::SetBodyHTML(const std::string& html) {
  if (!FDoc) return;
  RefuseHostileHtml(html);  // before the body is emptied
  xmlNode* body = Body();
  if (body == nullptr) {
    xmlNode* root = xmlDocGetRootElement(FDoc.get());
    if (root == nullptr) return;
    // A page without a body, such as one with frames, gets one at the end of its root element.
    body = xmlNewChild(root, nullptr, X("body"), nullptr);
  }
  RemoveChildren(body);
  for (xmlNode* child : ParseFragment(FDoc.get(), html)) xmlAddChild(body, child);
  InvalidateRanges();
  FSelection.clear();
  Rescan();
}

std::string HeadlessBrowser::GetBodyText() {
  if (Body() != nullptr) Answer();
  return BodyText();
}

// Makes no check for an unresponsive browser; GetBodyText and FindText do that themselves before
// calling it.
std::string HeadlessBrowser::BodyText() const {
  xmlNode* body = Body();
  if (body == nullptr) return {};
  std::string text;
  CollectText(body, text);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
  return text;
}

void HeadlessBrowser::SetDesignMode(bool on) {
  if (HasDocument()) SetDesignModeState(on);
}

void HeadlessBrowser::ExecCommand(const std::string& name, bool showUI, const std::string& value) {
  // Each command is recorded under the name as given, including those that have no effect below.
  FCommands.push_back({name, showUI, value});
  std::string command = FoldCase(name);
  if (command == "selectall")
    SelectAll();
  else if (command == "unselect")
    ClearSelection();
  else if (command == "copy")
    Copy();
  else if (command == "paste")
    Paste();
}

TEditCommandState HeadlessBrowser::QueryCommand(const std::string& name) {
  auto it = FCommandStates.find(FoldCase(name));
  return it == FCommandStates.end() ? TEditCommandState{} : it->second;
}

bool HeadlessBrowser::FindText(const std::string& text, TFindOptions options) {
  if (text.empty()) return false;
  if (Body() != nullptr) Answer();
  // Searches the text as laid out, where blanks are collapsed, so "a b" is also found when a line
  // break separates the words in the source. The selection does not move.
  std::string body = BodyText();
  if (options.MatchCase) return body.find(text) != std::string::npos;
  return FoldCase(body).find(FoldCase(text)) != std::string::npos;
}

void HeadlessBrowser::SelectAll() {
  if (!HasDocument()) return;
  FSelStart = 0;
  FSelEnd = FlatText(nullptr).size();
  // The offsets span the flat text, while the copied text is the laid-out one: "<p>a</p><p>b</p>"
  // gives "a\nb".
  FSelection = BodyText();
}

void HeadlessBrowser::Copy() {
  // An empty selection leaves the clipboard as it was.
  if (FSelection.empty()) return;
  FClipboard = FSelection;
  // Old HTML has to go, because Paste would prefer it to the text just copied.
  FClipboardHTML.clear();
}

// Properties count as unsupported. Copying needs selected text, and the other commands need a
// loaded document.
int HeadlessBrowser::CommandStatus(TBrowserCommand command) {
  switch (command) {
    case TBrowserCommand::bcProperties:
      return 0;
    case TBrowserCommand::bcCopy:
      return BrowserCommandSupported | (FSelection.empty() ? 0 : BrowserCommandEnabled);
    default:
      return BrowserCommandSupported | (HasDocument() ? BrowserCommandEnabled : 0);
  }
}

void HeadlessBrowser::Print(bool prompt, const std::string& header, const std::string& footer) {
  FPrintJobs.push_back({TPrintKind::pkPrint, prompt, header, footer, {}, FPrintLayout});
}

void HeadlessBrowser::PrintPreview(const std::string& header, const std::string& footer) {
  FPrintJobs.push_back({TPrintKind::pkPreview, false, header, footer, {}, FPrintLayout});
}

void HeadlessBrowser::PageSetup() { FPrintJobs.push_back({TPrintKind::pkPageSetup, true, {}, {}, {}, FPrintLayout}); }

// Writes no file: the job is recorded with its path, and the result only says whether there is a
// document to print.
bool HeadlessBrowser::PrintToPdf(const std::string& path, const std::string& header, const std::string& footer) {
  FPrintJobs.push_back({TPrintKind::pkPdf, false, header, footer, path, FPrintLayout});
  return HasDocument();
}

bool HeadlessBrowser::SetFocus() {
  // A browser that cannot take the focus also loses the one it had.
  FFocused = FFocusable;
  return FFocusable;
}
