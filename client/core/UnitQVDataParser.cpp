/*
 * Gives typed access to one XML element: getters convert attribute text, and typed setters format
 * their value and pass through SetAttribute, which marks the element modified when the text
 * changes. SetXML and Assign exchange the element, inside its parent where it has one, and then
 * reapply the process-wide selection namespaces. Comparison walks two elements recursively and
 * reports a difference by exception, not by a false result.
 */
#include "client/core/UnitQVDataParser.h"

#include <vector>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"

// Shared by the parsers below. While it is empty no selection namespaces are set; a changed value
// reaches an existing document when ApplySelectionNamespaces next runs on it.
std::string GQVDataObjectXMLNamespaces;

namespace {

// Checks both the reported type and the actual class, so after a true result the pointer from
// AsMSXMLParser can be dereferenced.
bool IsKnownParserType(const TQVDataParser& parser) {
  const int type = parser.GetParserType();
  return (type == ptMSXML || type == ptFreeThreadedMSXML) && AsMSXMLParser(parser) != nullptr;
}

// Neither "modified" nor namespace declarations take part in the comparison.
bool IsComparedAttribute(const std::string& name) {
  // The second test matches a prefix: "xmlns:qn" is skipped, while a shorter name such as "id"
  // cannot match and is compared.
  return name != "modified" && name.compare(0, 6, "xmlns:") != 0;
}

// Uses its own stack instead of recursion, so deep nesting does not consume call stack. Root
// itself is included.
void ReplaceInSubtree(const TXMLNode& root, std::string_view name, std::string_view oldValue,
                      std::string_view newValue) {
  std::vector<TXMLNode> pending{root};
  while (!pending.empty()) {
    TXMLNode node = std::move(pending.back());
    pending.pop_back();
    if (node.NodeType() == NODE_ELEMENT) {
      // HasAttribute comes first so that an empty oldValue does not match elements lacking the
      // attribute. The write bypasses the parser's SetAttribute, so it does not set "modified".
      if (node.HasAttribute(name) && node.GetAttribute(name) == oldValue)
        SetAttribute(node, name, newValue);
    }
    // Children are pushed last to first and so are handled in document order: for a, b, c the
    // stack receives c, b, a and a is popped first.
    for (TXMLNode child = node.LastChild(); child; child = child.PreviousSibling())
      if (child.NodeType() == NODE_ELEMENT) pending.push_back(child);
  }
}

template <class TParser>
std::unique_ptr<TQVDataParser> CopyParser(const TQVDataParser& source) {
  // Any other kind of parser is refused. The clone is deep, so later changes to the copy do not
  // reach the source; a source without an element gives a copy without one.
  const TQVDataParserMSXML* msxml = IsKnownParserType(source) ? AsMSXMLParser(source) : nullptr;
  if (msxml == nullptr) throw EQuarnelError(SCannotCreateFromParserType);
  return std::make_unique<TParser>(msxml->GetNode() ? msxml->GetNode().CloneNode(true) : TXMLNode());
}

}  // namespace

const TQVDataParserMSXML* AsMSXMLParser(const TQVDataParser& parser) noexcept {
  return dynamic_cast<const TQVDataParserMSXML*>(&parser);
}

// ---- TQVDataParser -----------------------------------------------------------------------------

void TQVDataParser::Assign(const TQVDataParser& other) { SetXML(other.GetXML()); }

// The expected side's class decides how to compare; the base implementation of DoCompare refuses
// with an exception.
bool TQVDataParser::Compare(const TQVDataParser& expected, const TQVDataParser& actual) {
  return expected.DoCompare(expected, actual);
}

bool TQVDataParser::DoCompare(const TQVDataParser&, const TQVDataParser&) const {
  throw EQuarnelError(SIncompatibleParsers);
}

// ---- TQVDataParserMSXML -------------------------------------------------------------------------

TQVDataParserMSXML::TQVDataParserMSXML(TXMLNode node) : FElement(std::move(node)) {
  ApplySelectionNamespaces();
}

std::unique_ptr<TQVDataParser> TQVDataParserMSXML::CreateCopy(const TQVDataParser& source) {
  return CopyParser<TQVDataParserMSXML>(source);
}

void TQVDataParserMSXML::ApplySelectionNamespaces() const {
  if (GQVDataObjectXMLNamespaces.empty() || !FElement) return;
  const TXMLDocument document = FElement.OwnerDocument();
  // Parsers are made per list item; the declarations are parsed only when they change.
  if (document && document.SelectionNamespaces() != GQVDataObjectXMLNamespaces)
    SetNodeSelectionNamespaces(FElement, GQVDataObjectXMLNamespaces);
}

std::string TQVDataParserMSXML::GetNodeName() const { return FElement.NodeName(); }

std::string TQVDataParserMSXML::GetAttribute(std::string_view name, bool useDefault,
                                             std::string_view defaultValue) const {
  // An attribute that is present but empty is treated like a missing one, so both give the default
  // when useDefault is set.
  std::string value = FElement.GetAttribute(name);
  if (value.empty() && useDefault) value.assign(defaultValue);
  return value;
}

int TQVDataParserMSXML::GetAttributeAsInteger(std::string_view name, bool useDefault,
                                              int defaultValue) const {
  const std::string text = FElement.GetAttribute(name);
  // Without useDefault, empty text goes on to StrToInt; it is not quietly read as 0.
  if (text.empty() && useDefault) return defaultValue;
  return StrToInt(text);
}

double TQVDataParserMSXML::GetAttributeAsFloat(std::string_view name, bool useDefault,
                                               double defaultValue) const {
  std::string text = FElement.GetAttribute(name);
  if (text.empty() && useDefault) return defaultValue;
  // The attribute uses "."; the conversion reads the locale's separator.
  const char separator = FormatSettings().DecimalSeparator;
  // With "," as the locale's separator, "1.5" becomes "1,5" before conversion.
  if (separator != '.')
    for (char& c : text)
      if (c == '.') c = separator;
  return static_cast<double>(StrToFloat(text));
}

TDateTime TQVDataParserMSXML::GetAttributeAsDateTime(std::string_view name, bool useDefault,
                                                     TDateTime defaultValue) const {
  const std::string text = FElement.GetAttribute(name);
  // Unlike the number getters, this one does not pass empty text to the conversion: without
  // useDefault the result is 0.
  if (text.empty()) return useDefault ? defaultValue : 0;
  return ISOToDateTime(text);
}

bool TQVDataParserMSXML::GetAttributeAsBoolean(std::string_view name, bool useDefault,
                                               bool defaultValue) const {
  // Any non-zero integer counts as true, so "2" reads as true just as "1" does.
  return GetAttributeAsInteger(name, useDefault, defaultValue ? 1 : 0) != 0;
}

void TQVDataParserMSXML::SetAttribute(std::string_view name, std::string_view value) {
  // Writing the value already there must not mark the element modified. Texts are compared, not
  // numbers: setting the integer 7 over "007" counts as a change.
  if (FElement.GetAttribute(name) == value) return;
  ::SetAttribute(FElement, name, value);
  SetModified(true);
}

void TQVDataParserMSXML::SetAttributeAsInteger(std::string_view name, int value) {
  SetAttribute(name, IntToStr(value));
}

void TQVDataParserMSXML::SetAttributeAsFloat(std::string_view name, double value) {
  // Writes "." whatever the locale, which is the form GetAttributeAsFloat expects.
  SetAttribute(name, FloatToStrDot(value));
}

void TQVDataParserMSXML::SetAttributeAsDateTime(std::string_view name, TDateTime value) {
  SetAttribute(name, DateTimeToISO(value));
}

void TQVDataParserMSXML::SetAttributeAsBoolean(std::string_view name, bool value) {
  SetAttribute(name, value ? "1" : "0");
}

std::string TQVDataParserMSXML::GetRequestXML() const { return FElement.Xml(); }
std::string TQVDataParserMSXML::GetUpdateXML() const { return FElement.Xml(); }
std::string TQVDataParserMSXML::GetXML() const { return FElement.Xml(); }

// An element without the attribute counts as unmodified.
bool TQVDataParserMSXML::IsModified() const { return GetAttributeAsBoolean("modified", true, false); }

// Writes through the free function on purpose: the member SetAttribute would call
// SetModified(true) after storing "0", and the flag could not be cleared.
void TQVDataParserMSXML::SetModified(bool modified) {
  ::SetAttribute(FElement, "modified", modified ? "1" : "0");
}

// Parsing finishes before the old element is touched, so an exception from it leaves the current
// content in place.
void TQVDataParserMSXML::SetXML(std::string_view xml) { ReplaceNode(ParseXML(xml)); }

TXMLNode TQVDataParserMSXML::ParseXML(std::string_view xml) const {
  TXMLNode element = LoadXML(xml, false);
  if (!GQVDataObjectXMLNamespaces.empty() && element)
    SetNodeSelectionNamespaces(element, GQVDataObjectXMLNamespaces);
  return element;
}

void TQVDataParserMSXML::ReplaceNode(const TXMLNode& newNode) {
  const TXMLNode parent = FElement ? FElement.ParentNode() : TXMLNode();
  // With no parent element to update, the parser simply points at the new node.
  if (!parent || parent.NodeType() == NODE_DOCUMENT) {
    FElement = newNode;
  } else {
    // Inside a larger tree the element is exchanged in place, so the surrounding document shows
    // the new content. The returned node is kept because it is the one now in the tree.
    FElement = ::ReplaceNode(FElement, newNode);
  }
  // The new element may belong to a document that lacks the current declarations.
  ApplySelectionNamespaces();
}

void TQVDataParserMSXML::Assign(const TQVDataParser& other) {
  // A known parser hands over its node directly; any other goes through its XML text.
  if (IsKnownParserType(other)) {
    ReplaceNode(AsMSXMLParser(other)->GetNode());
  } else {
    TQVDataParser::Assign(other);
  }
}

void TQVDataParserMSXML::ReplaceAttributeValues(std::string_view name, std::string_view oldValue,
                                                std::string_view newValue) {
  if (!FElement) return;
  // Walks the tree instead of building an XPath from the values, which may hold quotes.
  const TXMLDocument document = FElement.OwnerDocument();
  // The whole document is covered, not just this element, so matching values elsewhere in it
  // change too.
  const TXMLNode documentElement = document ? document.DocumentElement() : TXMLNode();
  if (documentElement) ReplaceInSubtree(documentElement, name, oldValue, newValue);
  // An element outside the document tree (a detached copy) is rewritten with its subtree.
  TXMLNode top = FElement;
  // Climbs to the highest ancestor below the document node; a detached clone has no parent and is
  // its own top.
  for (TXMLNode up = top.ParentNode(); up && up.NodeType() != NODE_DOCUMENT; up = up.ParentNode())
    top = up;
  // When the top is the document element, the pass above has already rewritten this tree.
  if (!top.IsSameNode(documentElement)) ReplaceInSubtree(top, name, oldValue, newValue);
}

bool TQVDataParserMSXML::IsSameNode(const TQVDataParser& other) const {
  const TQVDataParserMSXML* msxml = AsMSXMLParser(other);
  return msxml != nullptr && SameNode(FElement, msxml->FElement);
}

void TQVDataParserMSXML::Detach() { DetachNode(FElement); }

bool TQVDataParserMSXML::DoCompare(const TQVDataParser& expected, const TQVDataParser& actual) const {
  // Both sides are checked first because the casts below are dereferenced without a null test.
  if (!IsKnownParserType(expected) || !IsKnownParserType(actual))
    throw EQuarnelError(SIncompatibleParsers);
  return CompareNodes(AsMSXMLParser(expected)->GetNode(), AsMSXMLParser(actual)->GetNode());
}

// Returns true or throws. ERootNodeMismatchException means these two elements differ in name or
// attributes; EChildNodeMismatchException means their children do.
bool TQVDataParserMSXML::CompareNodes(const TXMLNode& expected, const TXMLNode& actual) const {
  const std::string expectedName = expected.NodeName();
  const std::string actualName = actual.NodeName();
  if (expectedName != actualName)
    throw ERootNodeMismatchException(Format(SNodeNameMismatch, {expectedName, actualName}));

  for (const TXMLNode& attribute : expected.Attributes()) {
    const std::string name = attribute.NodeName();
    if (!IsComparedAttribute(name)) continue;
    if (!actual.HasAttribute(name)) throw ERootNodeMismatchException(Format(SAttributeNotInActual, {name}));
    const std::string expectedValue = attribute.NodeValue();
    const std::string actualValue = actual.GetAttribute(name);
    if (expectedValue != actualValue)
      throw ERootNodeMismatchException(Format(SAttributeMismatch, {expectedValue, actualValue, name}));
  }
  // The first loop has compared the values of shared attributes, so this one looks just for extra
  // names on the actual side.
  for (const TXMLNode& attribute : actual.Attributes()) {
    const std::string name = attribute.NodeName();
    if (IsComparedAttribute(name) && !expected.HasAttribute(name))
      throw ERootNodeMismatchException(Format(SAttributeNotInExpected, {name}));
  }

  const TXMLNodeList expectedChildren = expected.ChildNodes();
  const TXMLNodeList actualChildren = actual.ChildNodes();
  if (expectedChildren.Length() != actualChildren.Length())
    throw EChildNodeMismatchException(Format(SChildNodeLengthMismatch, {expected.Xml(), actual.Xml()}));

  // Each child must match some child on the other side, in any order; a deeper child-node
  // mismatch ends the search at once.
  auto matchAll = [this](const TXMLNodeList& from, const TXMLNodeList& candidates, const TXMLNode& owner) {
    for (const TXMLNode& child : from) {
      bool found = false;
      for (const TXMLNode& candidate : candidates) {
        // A root mismatch here means "not this candidate", and the search moves on to the next
        // one.
        try {
          CompareNodes(child, candidate);
          found = true;
          break;
        } catch (const ERootNodeMismatchException&) {
        }
      }
      if (!found) throw EChildNodeMismatchException(Format(SChildNodeNotFound, {child.Xml(), owner.Xml()}));
    }
  };
  // Both directions are needed because a matched candidate stays available. With expected children
  // a, a and actual children a, b the counts agree and the first pass succeeds; the second finds
  // no partner for b and throws.
  matchAll(expectedChildren, actualChildren, actual);
  matchAll(actualChildren, expectedChildren, expected);
  return true;
}

TXMLNodeList TQVDataParserMSXML::SelectNodes(std::string_view xpath) const {
  return FElement.SelectNodes(xpath);
}

// Const protects the parser's handle, not the tree: a path that does not exist yet is added to the
// document.
TXMLNode TQVDataParserMSXML::FindOrCreateNode(std::string_view xpath) const {
  return SelectOrCreateNode(FElement, xpath);
}

TXMLNode TQVDataParserMSXML::CreateChildElement(std::string_view xpath, std::string_view name) const {
  // An empty path means directly below this element; otherwise the parent is created first if it
  // is missing.
  const TXMLNode parent = xpath.empty() ? FElement : FindOrCreateNode(xpath);
  return AppendElement(parent, name);
}

// ---- TQVDataParserFreeThreadedMSXML -------------------------------------------------------------

std::unique_ptr<TQVDataParser> TQVDataParserFreeThreadedMSXML::CreateCopy(const TQVDataParser& source) {
  // The source may be of either known type; the result has this class.
  return CopyParser<TQVDataParserFreeThreadedMSXML>(source);
}

TXMLNode TQVDataParserFreeThreadedMSXML::ParseXML(std::string_view xml) const {
  // The true flag is the one difference from the base class's ParseXML. That version is not
  // called, so the namespaces have to be set here as well.
  TXMLNode element = LoadXML(xml, true);
  if (!GQVDataObjectXMLNamespaces.empty() && element)
    SetNodeSelectionNamespaces(element, GQVDataObjectXMLNamespaces);
  return element;
}
