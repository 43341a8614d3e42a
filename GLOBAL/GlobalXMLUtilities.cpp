/*
 * Loads XML into documents, finds and edits nodes through XPath and names, runs style sheets, and
 * repairs markup as plain text. A load ends in FinishLoad, which hands back the root element;
 * helpers that need the document again reach it through the node's OwnerDocument. A search without
 * a match gives an empty node. Selection and writing reject such a node with EXMLError through
 * RequireNode, while the attribute readers answer it with nothing. IndentXMLText and HTMLToXHTML
 * build no tree: they scan the characters from a "<" to the next ">".
 */
#include "GLOBAL/GlobalXMLUtilities.h"

#include <cctype>
#include <cstring>

bool GUseMSXML4 = false;
// Read by FinishLoad at the end of a load, so a change reaches documents loaded afterwards and not
// earlier ones. While it is empty the step is skipped.
std::string GMSXML4Namespaces;

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "qn:item" gives "qn", and a name without a colon gives an empty view. The result points into
// name and must not outlive it.
std::string_view PrefixOf(std::string_view name) {
  auto colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// Steps 2 to 4 of every load: any failure reads as a load failure.
TXMLNode FinishLoad(TXMLDocument& document) {
  TXMLNode root = document.DocumentElement();
  if (!GMSXML4Namespaces.empty()) {
    try {
      // A document without a root element gives an empty node, for which this call raises
      // EXMLError. Rethrowing it as EXMLParseError leaves callers of the loaders one type to
      // catch; there is no reason or position to pass on.
      SetNodeSelectionNamespaces(root, GMSXML4Namespaces);
    } catch (const EXMLError&) {
      throw EXMLParseError("", 0, 0);
    }
  }
  return root;
}

void RequireNode(const TXMLNode& node) {
  if (node.IsEmpty()) throw EXMLError("The node is empty.");
}

}  // namespace

bool IsMSXML4Installed() { return true; }

TXMLDocument CreateDOMDocument(bool freeThreaded) { return TXMLDocument::Create(freeThreaded); }

// Only the root element is taken out, so comments or instructions beside it stay. After a release
// the variable is empty, and LoadXMLIntoDocument would create a new document for it.
void ClearDocument(TXMLDocument& document, bool release) {
  if (!document.IsEmpty()) {
    try {
      TXMLNode root = document.DocumentElement();
      if (!root.IsEmpty()) document.RemoveChild(root);
    } catch (const std::exception&) {
    }
  }
  if (release) document = TXMLDocument();
}

TXMLNode LoadXML(std::string_view xml, bool freeThreaded) {
  TXMLDocument document;
  return LoadXMLIntoDocument(document, xml, freeThreaded);
}

TXMLNode LoadXMLIntoDocument(TXMLDocument& document, std::string_view xml, bool freeThreaded) {
  // A document that already exists is reused, and freeThreaded then has no effect.
  if (document.IsEmpty()) document = CreateDOMDocument(freeThreaded);
  document.LoadXML(xml);
  return FinishLoad(document);
}

TXMLNode LoadXMLFile(const std::string& path, bool freeThreaded) {
  TXMLDocument document = CreateDOMDocument(freeThreaded);
  document.Load(path);
  return FinishLoad(document);
}

void SetDocumentSelectionNamespaces(const TXMLDocument& document, std::string_view declarations) {
  if (document.IsEmpty()) throw EXMLError("The document is empty.");
  document.SetSelectionNamespaces(declarations);
}

// The declarations belong to the whole document, so they also govern selections that start from
// its other nodes.
void SetNodeSelectionNamespaces(const TXMLNode& node, std::string_view declarations) {
  RequireNode(node);
  node.OwnerDocument().SetSelectionNamespaces(declarations);
}

TXSLTemplate CreateXSLTemplate(const TXMLNode& stylesheet) { return TXSLTemplate::Compile(stylesheet); }

TXMLNode SelectNode(const TXMLNode& node, std::string_view xpath) {
  RequireNode(node);
  return node.SelectSingleNode(xpath);
}

bool NodeExists(const TXMLNode& node, std::string_view xpath) {
  return !SelectNode(node, xpath).IsEmpty();
}

// Because the XPath doubles as the new element's name, it has to be a plain name such as
// "qn:item", not a path or a predicate. The namespace of the new element should be the one its
// prefix has in selections; otherwise the next call misses the element and appends another.
TXMLNode SelectOrCreateNode(const TXMLNode& node, std::string_view xpath,
                            std::string_view namespaceURI) {
  TXMLNode found = SelectNode(node, xpath);
  if (!found.IsEmpty()) return found;
  if (!namespaceURI.empty()) return AppendElementNS(node, xpath, {}, namespaceURI);
  return AppendElement(node, xpath, {});
}

// A missing node and a node without text both give "", so use NodeExists where the difference
// matters.
std::string GetNodeText(const TXMLNode& node, std::string_view xpath) {
  TXMLNode found = SelectNode(node, xpath);
  return found.IsEmpty() ? std::string() : found.Text();
}

TXMLNode GetAttributeNode(const TXMLNode& node, std::string_view name) {
  try {
    return node.GetAttributeNode(name);
  } catch (const std::exception&) {
    return {};
  }
}

std::string GetAttribute(const TXMLNode& node, std::string_view name) {
  try {
    return node.GetAttribute(name);
  } catch (const std::exception&) {
    return {};
  }
}

bool SameNode(const TXMLNode& a, const TXMLNode& b) { return a.IsSameNode(b); }

// XPath 1.0 literals have no escape character, so the quotes around a value must be of a kind it
// does not contain. A value with both kinds is cut at its double quotes: a"b'c becomes concat("a",
// '"', "b'c"). That branch holds at least one double quote, so concat gets the two or more
// arguments it requires.
std::string XPathStringLiteral(std::string_view value) {
  if (value.find('"') == std::string_view::npos) return "\"" + std::string(value) + "\"";
  if (value.find('\'') == std::string_view::npos) return "'" + std::string(value) + "'";
  std::string result = "concat(";
  size_t start = 0;
  for (;;) {
    const size_t quote = value.find('"', start);
    // For the last piece quote is npos; the count is then huge and substr cuts it at the end of
    // the value.
    result += "\"" + std::string(value.substr(start, quote - start)) + "\"";
    if (quote == std::string_view::npos) break;
    result += ", '\"', ";
    start = quote + 1;
  }
  return result + ")";
}

TXMLNode SetAttribute(const TXMLNode& element, std::string_view name, std::string_view value) {
  RequireNode(element);
  if (value.empty()) {
    element.RemoveAttribute(name);
    return {};
  }
  return element.SetAttribute(name, value);
}

void CopyAttribute(const TXMLNode& source, std::string_view name, const TXMLNode& target) {
  // GetAttribute gives "" for a missing attribute and SetAttribute removes on "", so an attribute
  // absent from source also disappears from target.
  SetAttribute(target, name, GetAttribute(source, name));
}

// Attributes that only the target has are kept. One that is empty in the source is removed from
// the target, as SetAttribute does with empty values.
void CopyAttributes(const TXMLNode& source, const TXMLNode& target) {
  for (const TXMLNode& attribute : source.Attributes()) {
    std::string name = attribute.NodeName();
    // Prefix declarations describe the source's namespaces and are not data, so they are not
    // carried over as ordinary attributes.
    if (name.compare(0, 6, "xmlns:") == 0) continue;
    SetAttribute(target, name, attribute.NodeValue());
  }
}

TXMLNode AppendElement(const TXMLNode& parent, std::string_view name, std::string_view text) {
  RequireNode(parent);
  std::string_view prefix = PrefixOf(name);
  std::string uri;
  // Under a parent qn:list, "qn:item" gets the parent's URI, while "op:item" and plain "item" get
  // none. For those, AppendElementNS takes the URI explicitly.
  if (!prefix.empty() && parent.Prefix() == prefix) uri = parent.NamespaceURI();
  TXMLNode element = parent.OwnerDocument().AppendNewElement(parent, name, uri);
  if (!text.empty()) element.SetText(text);
  return element;
}

void AppendElement(const TXMLNode& parent, std::string_view name, std::string_view text,
                   TXMLNode& element) {
  // The child is complete before element is assigned, so one variable can serve as both parent and
  // element when descending level by level.
  element = AppendElement(parent, name, text);
}

TXMLNode AppendElementNS(const TXMLNode& parent, std::string_view name, std::string_view text,
                         std::string_view namespaceURI) {
  RequireNode(parent);
  TXMLNode element = parent.OwnerDocument().AppendNewElement(parent, name, namespaceURI);
  if (!text.empty()) element.SetText(text);
  return element;
}

void AppendElementNS(const TXMLNode& parent, std::string_view name, std::string_view text,
                     TXMLNode& element, std::string_view namespaceURI) {
  element = AppendElementNS(parent, name, text, namespaceURI);
}

TXMLNode AppendNodeCopy(const TXMLNode& node, const TXMLNode& parent, bool deep) {
  RequireNode(node);
  RequireNode(parent);
  // A node belongs to one document, so the parent's document makes its own copy first. The
  // original stays where it is.
  return parent.AppendChild(parent.OwnerDocument().ImportNode(node, deep));
}

TXMLNode ReplaceNode(const TXMLNode& oldNode, const TXMLNode& newNode) {
  RequireNode(oldNode);
  RequireNode(newNode);
  TXMLNode parent = oldNode.ParentNode();
  if (parent.IsEmpty()) throw EXMLError("The node to replace has no parent.");
  TXMLNode copy = parent.OwnerDocument().ImportNode(newNode, true);
  // The old node marks the place for the copy, so it can be removed only after the insertion.
  copy = parent.InsertBefore(copy, oldNode);
  parent.RemoveChild(oldNode);
  return copy;
}

TXMLNode DetachNode(const TXMLNode& node) {
  if (node.IsEmpty()) return {};
  return node.Detach();
}

void RemoveNode(const TXMLNode& node, std::string_view xpath) {
  // Takes out the first match only; RemoveNodes takes out all of them. No match is not an error.
  TXMLNode found = SelectNode(node, xpath);
  if (!found.IsEmpty()) DetachNode(found);
}

void RemoveNodes(const TXMLNode& node, std::string_view xpath) {
  RequireNode(node);
  for (const TXMLNode& found : node.SelectNodes(xpath)) DetachNode(found);
}

std::string TransformNode(const TXMLNode& node, const TXMLNode& stylesheet) {
  RequireNode(node);
  // The style sheet is compiled on each call. To apply one sheet to many nodes, keep the result of
  // CreateXSLTemplate and create processors from it.
  return CreateXSLTemplate(stylesheet).CreateProcessor().Transform(node);
}

TXMLNode TransformNodeToXML(const TXMLNode& node, const TXMLNode& stylesheet) {
  // The output has to be well-formed XML with a root element, or the load raises EXMLParseError.
  return LoadXML(TransformNode(node, stylesheet), false);
}

std::string IndentXMLText(std::string_view xml) {
  // 1. White space right after a ">" goes, up to the first other character, as long as another
  //    tag follows somewhere (white space after the last tag stays).
  std::string text;
  text.reserve(xml.size());
  std::size_t lastOpen = xml.rfind('<');
  for (std::size_t i = 0; i < xml.size(); ++i) {
    char c = xml[i];
    text += c;
    if (c == '>' && lastOpen != std::string_view::npos && i < lastOpen) {
      std::size_t j = i + 1;
      while (j < xml.size() && IsBlankChar(xml[j])) ++j;
      i = j - 1;
    }
  }
  // 2. Each tag on its own line, one tab per level.
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  // The depth of the last start or end tag. In <a><b>x</b><c/></a>, a is at 0 and b raises it to
  // 1; </b> closes on the same line, c is written at 1, and </a> lowers it to 0.
  int level = 0;
  bool previousWasEnd = true;
  // Tells an element holding only text from one holding only self-closing tags. In <a><c/></a> the
  // last tag that was not self-closing is <a>, yet </a> must get its own line.
  bool selfClosingSeen = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find('<', pos);
    if (open == std::string::npos) break;
    std::size_t close = text.find('>', open);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    bool selfClosing = close > open && text[close - 1] == '/';
    bool endTag = open + 1 < text.size() && text[open + 1] == '/';
    int tagLevel = level;
    // A tag at the very start gets no break, which would put an empty line on top.
    bool breakLine = open != 0;
    if (selfClosing && !endTag) {
      selfClosingSeen = true;
      if (!previousWasEnd) tagLevel = level + 1;
    } else if (endTag && previousWasEnd) {
      tagLevel = --level;
    } else if (!endTag && !previousWasEnd) {
      tagLevel = ++level;
    } else if (endTag && !previousWasEnd && !selfClosingSeen) {
      breakLine = false;  // an element holding only text stays on one line
    }
    if (breakLine) {
      out += "\r\n";
      for (int t = 0; t < tagLevel; ++t) out += '\t';
    }
    out.append(text, open, close - open + 1);
    // A self-closing tag opens and closes nothing, so the next tag is still judged by the start or
    // end tag before it.
    if (!(selfClosing && !endTag)) {
      if (endTag) selfClosingSeen = false;
      previousWasEnd = endTag;
    }
    pos = close + 1;
  }
  // What follows the last complete tag, including a "<" that is never closed, is kept unchanged.
  out.append(text, pos, std::string::npos);
  return out;
}

std::string HTMLToXHTML(std::string_view html) {
  // 1. &nbsp; in any letter case becomes the character reference.
  std::string text;
  text.reserve(html.size() + 16);
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] == '&' && i + 6 <= html.size()) {
      static constexpr char nbsp[] = "&nbsp;";
      bool match = true;
      for (std::size_t k = 0; k < 6 && match; ++k)
        match = std::tolower(static_cast<unsigned char>(html[i + k])) == nbsp[k];
      if (match) {
        // XML predefines only five entities and nbsp is not among them; the numeric form parses
        // without a DTD.
        text += "&#160;";
        i += 6;
        continue;
      }
    }
    text += html[i++];
  }
  // 2. Tag by tag, into a new text: inserting into the text in place made long inputs with many
  //    tags or attributes quadratic. Every search stays inside the tag.
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 16);
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('<', pos);
    if (open == std::string::npos) break;
    const std::size_t close = text.find('>', open);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    // Moved past the tag before any continue, so a dropped instruction is not copied with the text
    // that follows it.
    pos = close + 1;
    if (text[open + 1] == '?') continue;  // an instruction goes
    if (text[open + 1] == '/') {
      out.append(text, open, close - open + 1);
      continue;
    }
    const std::string_view tag(text.data() + open, close - open + 1);
    const std::string_view body = tag.substr(0, tag.size() - 1);  // without the ">"
    const bool selfClosed = body.size() > 1 && body.back() == '/';
    bool addSlash = false;
    if (!selfClosed) {
      std::size_t nameEnd = body.find(' ');
      if (nameEnd == std::string_view::npos) nameEnd = body.size();
      std::string name(body.substr(1, nameEnd - 1));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // These elements have no end tag in HTML, so they must close themselves: <IMG src=a.gif>
      // becomes <IMG src="a.gif"/>. The lower-case name serves the comparison only.
      addSlash = name == "img" || name == "hr" || name == "br";
    }
    // The attribute area ends before "/>" or ">".
    const std::size_t areaEnd = selfClosed ? body.size() - 1 : body.size();
    out += '<';
    std::size_t i = 1;
    while (i < areaEnd) {
      if (body[i] != '=') {
        out += body[i++];
        continue;
      }
      const char next = i + 1 < tag.size() ? tag[i + 1] : '\0';
      if (next == '"' || next == '\'') {
        const std::size_t closing = body.find(next, i + 2);
        if (closing == std::string_view::npos || closing >= areaEnd) break;
        // A quoted value is copied whole, so an "=" inside it, as in "?a=1", is not taken for
        // another attribute.
        out.append(body, i, closing + 1 - i);
        i = closing + 1;
        continue;
      }
      // An unquoted value runs to the next space inside the tag, else to the area's end.
      std::size_t quoteAt = body.find(' ', i + 1);
      quoteAt = quoteAt == std::string_view::npos ? areaEnd : std::min(quoteAt, areaEnd);
      out += "=\"";
      out.append(body, i + 1, quoteAt - i - 1);
      out += '"';
      i = quoteAt;
    }
    // Adds what the loop left over: the slash of a self-closed tag, or the rest of the tag from an
    // "=" whose opening quote has no partner.
    out.append(body.substr(i));
    if (addSlash) out += '/';
    out += '>';
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Works on the serialized text, so only declarations written exactly this way, in double quotes,
// are found. The first match stays and has to stand on an element enclosing the others, which rely
// on it from then on. The result is the root of a new document; the given node is unchanged.
TXMLNode RemoveRepeatedNamespaceDeclaration(const TXMLNode& node, std::string_view prefix,
                                            std::string_view namespaceURI) {
  RequireNode(node);
  std::string xml = node.Xml();
  std::string declaration = " xmlns:";
  declaration.append(prefix);
  declaration += "=\"";
  declaration.append(namespaceURI);
  declaration += '"';
  std::size_t first = xml.find(declaration);
  if (first != std::string::npos) {
    std::string result;
    result.reserve(xml.size());
    std::size_t keepUntil = first + declaration.size();
    result.append(xml, 0, keepUntil);
    std::size_t pos = keepUntil;
    while (true) {
      std::size_t next = xml.find(declaration, pos);
      if (next == std::string::npos) break;
      result.append(xml, pos, next - pos);
      pos = next + declaration.size();
    }
    result.append(xml, pos, std::string::npos);
    xml.swap(result);
  }
  return LoadXML(xml, false);
}

void EnsureSelectionNamespace(const TXMLNode& node, std::string_view prefix, std::string_view declaration) {
  if (node.IsEmpty()) return;
  const TXMLDocument document = node.OwnerDocument();
  if (document.IsEmpty()) return;
  const std::string declarations = document.SelectionNamespaces();
  // The "xmlns:" before and the "=" after the prefix demand a whole match, so "q" is not found in
  // "xmlns:qn=". Only the prefix counts: if it is bound to another URI, that binding stays.
  if (declarations.find("xmlns:" + std::string(prefix) + "=") != std::string::npos) return;
  document.SetSelectionNamespaces(declarations.empty() ? std::string(declaration)
                                                       : declarations + " " + std::string(declaration));
}

void EnsureQnSelection(const TXMLNode& node) { EnsureSelectionNamespace(node, "qn", QnNamespaceDeclaration); }
