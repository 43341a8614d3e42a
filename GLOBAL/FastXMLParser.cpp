/*
 * Turns positions in a scanned XML text into nodes that are parsed, serialized and edited on
 * demand. Work on a node starts with GetParser, which yields the reader to use; SeekNode then
 * moves that reader's shared position to the node before any markup is read. When a node is
 * serialized, changed children win over a replacement text, and that wins over the scanned text.
 * An edit runs from BeginUpdate through the node's writer to EndUpdate, which ends in SetXML and
 * so discards the old children and bookmark.
 */
#include "GLOBAL/FastXMLParser.h"

#include <algorithm>

namespace {

constexpr std::string_view kCRLF = "\r\n";

// Puts the index in place of the first %d. The message must contain one, because replace throws
// std::out_of_range for a position that was not found.
[[noreturn]] void RaiseListIndex(int index) {
  std::string message = SListIndexError;
  message.replace(message.find("%d"), 2, std::to_string(index));
  throw EListError(message);
}

bool EndsWithLineBreak(std::string_view text) {
  return text.size() >= 2 && text.substr(text.size() - 2) == kCRLF;
}

// Child XML comes as CR LF-ended lines; as one raw line of a writer it must not bring its own
// final line break, or every child would be followed by a blank line.
std::string_view WithoutFinalLineBreak(std::string_view text) {
  return EndsWithLineBreak(text) ? text.substr(0, text.size() - 2) : text;
}

// Ends the lines with exactly one added CR LF at most: "<a/>" with or without its own line break
// gives the same output. Empty input adds nothing, not even a blank line.
void AppendLines(std::string& out, std::string_view lines) {
  if (lines.empty()) return;
  out += lines;
  if (!EndsWithLineBreak(lines)) out += kCRLF;
}

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The namespace declarations (xmlns and xmlns:...) that an element's start tag makes itself,
// as name and decoded value, read the way the reader reads attributes.
std::vector<std::pair<std::string, std::string>> NamespaceDeclarations(std::string_view markup,
                                                                       size_t nameLength) {
  std::vector<std::pair<std::string, std::string>> declarations;
  size_t pos = 1 + nameLength;
  // Moves on to the first whitespace, so the scan starts at the attributes even if the tag's name
  // is longer than nameLength.
  while (pos < markup.size() && markup[pos] != ' ' && markup[pos] != '\t' && markup[pos] != '\r' &&
         markup[pos] != '\n')
    ++pos;
  for (;;) {
    const size_t eq = markup.find('=', pos);
    if (eq == std::string_view::npos || eq + 1 >= markup.size() ||
        (markup[eq + 1] != '"' && markup[eq + 1] != '\''))
      break;
    // The value ends at the same quote character that opened it, so the other kind may stand
    // inside.
    const size_t close = markup.find(markup[eq + 1], eq + 2);
    if (close == std::string_view::npos) break;
    std::string_view name = markup.substr(pos, eq - pos);
    while (!name.empty() && IsBlank(name.front())) name.remove_prefix(1);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    if (name == "xmlns" || name.substr(0, 6) == "xmlns:")
      declarations.emplace_back(std::string(name), XMLDecode(markup.substr(eq + 2, close - eq - 2)));
    pos = close + 1;
  }
  return declarations;
}

}  // namespace

// ---- TFastXMLParser -------------------------------------------------------------------------

TFastXMLParser::TFastXMLParser() { SetAddDefaultAttributes(true); }

TFastXMLParser::~TFastXMLParser() {
  // The tree goes while the parser is still whole.
  FRoot.reset();
}

void TFastXMLParser::SetStream(TStream* stream) {
  TFastXMLReader::SetStream(stream);
  // Cleared before the tree is freed, so it never points at a dead node. The inherited call has
  // already raised the change count, which makes bookmarks into the old text invalid.
  FCurrentNode = nullptr;
  FRoot.reset();
  while (Read()) {
    if (NodeType() == fxEmptyElement || NodeType() == fxStartElement) {
      // Taken while the reader stands on the element. The Reset below moves the position but not
      // the change count, so this bookmark stays usable.
      FRoot = std::make_unique<TFastXMLParserNode>(this, this, GetBookmark());
      break;
    }
  }
  Reset();
}

bool TFastXMLParser::SeekNode(TFastXMLParserNode* node) {
  // After SetXML a node has no FReader until GetParser makes one, so the node's methods call
  // GetParser before they seek.
  if (node == nullptr || node->FReader != this) return false;
  GotoBookmark(node->FBookmark);
  FCurrentNode = node;
  return true;
}

// ---- Node lists -----------------------------------------------------------------------------

TFastXMLParserNode* TFastXMLParserNodeList::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
  return FItems[static_cast<size_t>(index)];
}

int TFastXMLParserNodeList::Add(TFastXMLParserNode* node) {
  FItems.push_back(node);
  return Count() - 1;
}

void TFastXMLParserNodeList::Insert(int index, TFastXMLParserNode* node) {
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) RaiseListIndex(index);
  FItems.insert(FItems.begin() + index, node);
}

void TFastXMLParserNodeList::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
  FItems.erase(FItems.begin() + index);
}

int TFastXMLParserNodeList::Remove(TFastXMLParserNode* node) {
  const int index = IndexOf(node);
  if (index >= 0) FItems.erase(FItems.begin() + index);
  return index;
}

int TFastXMLParserNodeList::IndexOf(const TFastXMLParserNode* node) const {
  const auto it = std::find(FItems.begin(), FItems.end(), node);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TFastXMLParserChildNodes::~TFastXMLParserChildNodes() = default;

TFastXMLParserNode* TFastXMLParserChildNodes::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
  return FItems[static_cast<size_t>(index)].get();
}

// Takes ownership and sets the parent, but leaves the node's reader and bookmark alone: a node
// moved from elsewhere is still read where it came from. An empty pointer is ignored and gives -1.
int TFastXMLParserChildNodes::Add(std::unique_ptr<TFastXMLParserNode> node) {
  if (!node) return -1;
  node->FParent = FOwner;
  FItems.push_back(std::move(node));
  FChanged = true;
  return Count() - 1;
}

void TFastXMLParserChildNodes::Insert(int index, std::unique_ptr<TFastXMLParserNode> node) {
  // Checked before the null test, so a bad index throws even for an empty pointer. The node passed
  // in is then freed with the parameter.
  if (index < 0 || index > Count()) RaiseListIndex(index);
  if (!node) return;
  node->FParent = FOwner;
  FItems.insert(FItems.begin() + index, std::move(node));
  FChanged = true;
}

void TFastXMLParserChildNodes::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
  FItems.erase(FItems.begin() + index);
  FChanged = true;
}

std::unique_ptr<TFastXMLParserNode> TFastXMLParserChildNodes::Remove(TFastXMLParserNode* node) {
  const int index = IndexOf(node);
  if (index < 0) return nullptr;
  // Moved out first, so that erase destroys an empty pointer and not the node.
  std::unique_ptr<TFastXMLParserNode> removed = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  // Its parent may be freed before it; a loose node has none.
  removed->FParent = nullptr;
  FChanged = true;
  return removed;
}

int TFastXMLParserChildNodes::IndexOf(const TFastXMLParserNode* node) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == node) return static_cast<int>(i);
  return -1;
}

void TFastXMLParserChildNodes::Clear() {
  FItems.clear();
  FChanged = true;
}

// ---- TFastXMLParserNode ---------------------------------------------------------------------

TFastXMLParserNode::TFastXMLParserNode(TFastXMLParser* documentParser)
    : FDocumentParser(documentParser) {}

TFastXMLParserNode::TFastXMLParserNode(TFastXMLParser* documentParser, TFastXMLParser* reader,
                                       const TFastXMLBookmark& bookmark)
    : FDocumentParser(documentParser), FBookmark(bookmark), FReader(reader) {}

TFastXMLParserNode::~TFastXMLParserNode() {
  FWriter.reset();
  // Children first: they may be read through the private parser.
  FChildNodes.reset();
  FPrivateParser.reset();
}

TFastXMLParserNode* TFastXMLParserNode::GetFirstChild() {
  TFastXMLParserChildNodes& children = GetChildNodes();
  return children.Count() > 0 ? children.Items(0) : nullptr;
}

void TFastXMLParserNode::LoadChildNodes() {
  // Must come before SeekNode: it fills FReader for a replaced node, and SeekNode refuses a node
  // whose reader differs.
  TFastXMLParser* parser = GetParser();
  if (parser == nullptr) {
    if (FChildNodes)
      FChildNodes->Clear();
    else
      FChildNodes = std::make_unique<TFastXMLParserChildNodes>(this);
    FChildNodes->SetChanged(false);
    return;
  }
  const TFastXMLBookmark saved = parser->GetBookmark();
  parser->SeekNode(this);
  // Not recursive: grandchildren are skipped here and parsed when their own parent is asked for
  // them.
  ParseChildNodes(*parser, false);
  parser->GotoBookmark(saved);
}

std::string TFastXMLParserNode::GetXMLKeepPosition() { return GetXML(true); }

void TFastXMLParserNode::SetXML(std::string text) {
  FXML = std::move(text);
  FReplaced = true;
  // Children are dropped before the private parser, since they may be read through it. Clearing
  // FReader afterwards is what makes the next GetParser parse FXML.
  FChildNodes.reset();
  FPrivateParser.reset();
  FReader = nullptr;
  FBookmark.Reader = nullptr;
  // The scanned text still holds the old version. With a > b > c, SetXML on c flags the lists of b
  // and a; without that, GetXML on a would copy the old c.
  for (TFastXMLParserNode* ancestor = FParent; ancestor != nullptr; ancestor = ancestor->FParent)
    if (ancestor->FChildNodes) ancestor->FChildNodes->SetChanged(true);
}

std::string TFastXMLParserNode::GetXML(bool keepPosition) {
  if (FChildNodes && FChildNodes->Changed()) {
    if (TFastXMLParser* parser = GetParser()) {
      const TFastXMLBookmark saved = parser->GetBookmark();
      parser->SeekNode(this);
      const TFastXMLNodeType type = parser->NodeType();
      if (type == fxEmptyElement || type == fxStartElement) {
        const std::string name = parser->GetNodeName();
        std::string startTag = parser->GetNodeMarkup();
        if (type == fxEmptyElement) {
          // Cuts the closing "/>" so that children can follow: <a x="1"/> becomes <a x="1">.
          startTag.resize(startTag.size() - 2);
          startTag += '>';
        }
        std::string result = startTag;
        result += kCRLF;
        // The children move the shared position while they are serialized, so name and startTag
        // were copied beforehand and the position is put back once, after the loop.
        for (int i = 0; i < FChildNodes->Count(); ++i) AppendLines(result, FChildNodes->Items(i)->GetXML(false));
        result += "</" + name + ">";
        result += kCRLF;
        if (keepPosition) parser->GotoBookmark(saved);
        return result;
      }
      // Only elements are rebuilt from children.
      if (keepPosition) parser->GotoBookmark(saved);
    }
  }
  // Reached while the child list is absent or unchanged; once a child changes, the rebuild above
  // wins over this text.
  if (FReplaced) return FXML;
  TFastXMLParser* parser = GetParser();
  if (parser == nullptr) return {};
  const TFastXMLBookmark saved = parser->GetBookmark();
  parser->SeekNode(this);
  // A text node stays escaped: its XML is what stands in the text, not the decoded text.
  std::string result = parser->NodeType() == fxText ? parser->GetNodeMarkup() : parser->ReadElementXML();
  // Without keepPosition the parser stays on the last token of the element, so a following Read
  // goes on behind it.
  if (keepPosition) parser->GotoBookmark(saved);
  return result;
}

TFastXMLParserChildNodes& TFastXMLParserNode::GetChildNodes() {
  if (!FChildNodes) LoadChildNodes();
  return *FChildNodes;
}

TFastXMLParser* TFastXMLParserNode::GetParser() {
  // A reader that is already set is reused, so FXML is parsed once per SetXML.
  if (FReplaced && FReader == nullptr) {
    FPrivateParser = std::make_unique<TFastXMLParser>();
    if (FDocumentParser != nullptr)
      FPrivateParser->DefaultAttributes().Assign(FDocumentParser->DefaultAttributes());
    FPrivateParser->LoadFromString(FXML);
    // LoadFromString leaves the parser before the first token. This Read puts it on that token,
    // whatever its type, and the bookmark below then names it as the node.
    FPrivateParser->Read();
    FPrivateParser->FCurrentNode = this;
    FReader = FPrivateParser.get();
    FBookmark = FReader->GetBookmark();
  }
  return FReader;
}

std::string TFastXMLParserNode::GetEmptyElementXML() {
  TFastXMLParser* parser = GetParser();
  if (parser == nullptr) return {};
  const TFastXMLBookmark saved = parser->GetBookmark();
  parser->SeekNode(this);
  std::string result = parser->GetNodeMarkup();
  // <a x="1"> gives <a x="1"></a>, while <a/> is complete as it stands.
  if (parser->NodeType() == fxStartElement) result += "</" + parser->GetNodeName() + ">";
  parser->GotoBookmark(saved);
  return result;
}

void TFastXMLParserNode::ParseChildNodes(TFastXMLParser& reader, bool recursive) {
  if (FChildNodes)
    FChildNodes->Clear();
  else
    FChildNodes = std::make_unique<TFastXMLParserChildNodes>(this);
  if (reader.NodeType() == fxStartElement) {
    // Start tags raise the depth and end tags lower it. For an element at depth 1, a child's end
    // tag comes at depth 1 and its own at 0, so "less than depth" picks out its own.
    const int depth = reader.Depth();
    while (reader.Read()) {
      if (reader.NodeType() == fxEndElement && reader.Depth() < depth) break;
      auto child = std::make_unique<TFastXMLParserNode>(FDocumentParser, &reader, reader.GetBookmark());
      TFastXMLParserNode* added = child.get();
      FChildNodes->Add(std::move(child));
      if (reader.NodeType() == fxStartElement) {
        // Both ways stop on the child's end tag, so the next Read gives its sibling and no end tag
        // of a child becomes a node.
        if (recursive)
          added->ParseChildNodes(reader, true);
        else
          reader.SkipElement();
      }
    }
  }
  // Add has set the flag, yet the list mirrors the text; left set, it would make GetXML rebuild
  // the element for nothing.
  FChildNodes->SetChanged(false);
}

void TFastXMLParserNode::BeginUpdate(bool copyAttributes, bool keepContent) {
  if (FEditing) throw EFastXMLError(SFastXMLAlreadyInEditMode);
  FKeepContent = keepContent;
  TFastXMLParser* parser = GetParser();
  if (parser != nullptr) parser->SeekNode(this);
  if (FWriter) {
    FWriter->Clear();
  } else {
    FWriter = std::make_unique<TFastXMLWriter>();
    if (FDocumentParser != nullptr) FWriter->Namespaces().Assign(FDocumentParser->DefaultAttributes());
    FWriter->SetWriteNamespaces(true);
  }
  FEditName = parser != nullptr ? parser->GetNodeName() : std::string();
  FWriter->WriteNode(fxStartElement, FEditName);
  if (parser != nullptr) {
    // Declarations the element makes itself stay with it: its content may use them. Those the
    // writer adds from the document's list are not written twice.
    for (const auto& [name, value] : NamespaceDeclarations(parser->GetNodeMarkup(), FEditName.size()))
      if (FWriter->Namespaces().IndexOfName(name) < 0) FWriter->WriteAttribute(name, value);
    if (copyAttributes) FWriter->CopyAttributes(*parser);
  }
  // Set last, so an exception above leaves the node out of edit mode and BeginUpdate can be called
  // again.
  FEditing = true;
}

void TFastXMLParserNode::EndUpdate() {
  if (!FEditing) throw EFastXMLError(SFastXMLNotInEditMode);
  TFastXMLParser* parser = GetParser();
  TFastXMLBookmark saved;
  if (parser != nullptr) {
    saved = parser->GetBookmark();
    parser->SeekNode(this);
  }
  if (FKeepContent) {
    // A loaded child list comes first because it may hold changes that the text lacks. Otherwise
    // the content is copied from the text.
    if (FChildNodes) {
      for (int i = 0; i < FChildNodes->Count(); ++i)
        FWriter->WriteRaw(WithoutFinalLineBreak(FChildNodes->Items(i)->GetXML(false)));
    } else if (parser != nullptr && parser->NodeType() == fxStartElement) {
      const int depth = parser->Depth();
      // ReadElementXML consumes a child up to its end tag, so this loop meets direct children and
      // stops at the element's own end tag.
      while (parser->Read()) {
        if (parser->NodeType() == fxEndElement && parser->Depth() < depth) break;
        if (parser->NodeType() == fxText)
          FWriter->WriteRaw(parser->GetNodeMarkup());  // still escaped
        else
          FWriter->WriteRaw(WithoutFinalLineBreak(parser->ReadElementXML()));
      }
    }
  }
  FWriter->WriteNode(fxEndElement, FEditName);
  // Must happen before SetXML, which may free the private parser this pointer refers to.
  if (parser != nullptr) parser->GotoBookmark(saved);
  std::string xml = FWriter->GetXML();
  FWriter->Clear();
  FEditing = false;
  SetXML(std::move(xml));
}
