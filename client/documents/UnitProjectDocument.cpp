/*
 * Holds a project document as two parallel structures, the XML content and an outline tree whose
 * nodes point at XML elements, and turns it into HTML. Load has to succeed first: it parses the
 * content, checks both style sheets and builds the tree. Editing goes through Attach, Detach and
 * Delete so that tree and XML change together, and Renumber then derives the numbers and captions
 * from the XML. For output, the included parts are copied into a fresh document, the style sheets
 * embedded in them are replaced by their results, and the content's own sheet renders the whole.
 * Free functions at the end clean up HTML text and build the XML of the service requests.
 */
#include "client/documents/UnitProjectDocument.h"

#include <algorithm>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalFastStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"

namespace {

constexpr const char* QnURI = "quarnel-node-2.2";
constexpr const char* XslURI = "http://www.w3.org/1999/XSL/Transform";
constexpr int MaxCaptionLength = 255;

// Matches on local name and namespace rather than on the prefix, so content that binds the
// namespace to another prefix is still recognised. A null node gives false, which lets callers
// pass the result of a sibling walk directly.
bool IsBp(const TXMLNode& node, std::string_view localName) {
  return node && node.NodeType() == NODE_ELEMENT && node.BaseName() == localName &&
         node.NamespaceURI() == DocumentNamespaceURI;
}

// An element counts as excluded only when checked is exactly "false". A missing attribute or
// another value means included, so new elements need no attribute.
bool CheckedFalse(const TXMLNode& element) { return element && element.GetAttribute("checked") == "false"; }

// The limit is compared with the byte length of the string, so text with multi-byte characters
// reaches it with fewer than 255 characters.
std::string CutCaption(const std::string& caption) {
  if (caption.size() <= MaxCaptionLength) return caption;
  return EllipsizeText(caption, MaxCaptionLength);
}

std::string Tr(const char* literal) { return Translate(ProjectDocumentNamespace, literal); }

// An existing declaration wins even if it names a different URI. The node is a handle, so the
// element itself changes although the parameter is const.
void BindWhenUnbound(const TXMLNode& sheet, const char* declaration, const char* uri) {
  for (const TXMLNode& attribute : sheet.Attributes())
    if (attribute.NodeName() == declaration) return;
  sheet.SetAttribute(declaration, uri);
}

// A style sheet of the content as a document of its own. Its text carries only the namespaces
// its element names use; the document vocabulary its patterns name is bound as well.
TXMLNode StandaloneStylesheet(const TXMLNode& element) {
  // Serialising and parsing again yields a separate document, so the declarations added below
  // never end up in the stored content.
  const TXMLNode sheet = LoadXML(element.Xml(), true);
  BindWhenUnbound(sheet, "xmlns:bp", DocumentNamespaceURI);
  return sheet;
}

// A database field: qn is bound when its root does not bind it.
TXMLNode DatabaseFieldStylesheet(const TXMLNode& element) {
  const TXMLNode sheet = StandaloneStylesheet(element);
  BindWhenUnbound(sheet, "xmlns:qn", QnURI);
  return sheet;
}

}  // namespace

// ---- Outline nodes ---------------------------------------------------------------------------

int TOutlineNode::Index() const {
  // The root has no parent and reports 0. For other nodes this is a linear search through the
  // parent's children, and -1 means that the parent does not list the node.
  if (!Parent) return 0;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this) return static_cast<int>(i);
  return -1;
}

TOutlineNode* TOutlineNode::PreviousSibling() const {
  if (!Parent) return nullptr;
  const int i = Index();
  return i > 0 ? Parent->Children[i - 1].get() : nullptr;
}

TOutlineNode* TOutlineNode::NextSibling() const {
  if (!Parent) return nullptr;
  const size_t i = static_cast<size_t>(Index()) + 1;
  return i < Parent->Children.size() ? Parent->Children[i].get() : nullptr;
}

// Gives the chapter a selection belongs to: the node itself, or the parent of a section or page
// break. The root yields null, which CreateChapter takes as "append at the end".
TOutlineNode* TOutlineNode::Chapter() {
  if (Kind == okChapter) return this;
  if ((Kind == okSection || Kind == okPageBreak) && Parent && Parent->Kind == okChapter) return Parent;
  return nullptr;
}

// Looks up all messages and captions at once. The content object keeps these strings, so it raises
// errors and builds captions without consulting the translation itself.
TDocumentTexts TDocumentTexts::Translated() {
  TDocumentTexts texts;
  texts.PageBreak = Tr(SCaptionPageBreak);
  texts.TooNew = Tr(SErrorDocumentTooNew);
  texts.NullTitle = Tr(SErrorNullTitle);
  texts.ChapterExists = Tr(SErrorChapterAlreadyExists);
  texts.SectionExists = Tr(SErrorSectionAlreadyExists);
  texts.CannotCheck = Tr(SErrorCannotCheck);
  texts.NoPageStylesheet = Tr(SErrorNoPageStylesheet);
  texts.NoDocumentStylesheet = Tr(SErrorNoDocumentStylesheet);
  return texts;
}

// ---- Content -----------------------------------------------------------------------------------

TProjectDocumentContent::TProjectDocumentContent(TDocumentTexts texts) : FTexts(std::move(texts)) {}

// Replaces the loaded content in one go. Every check runs on local variables, so an exception
// leaves the previous document and outline as they were.
void TProjectDocumentContent::Load(const std::string& contentXml, const std::string& rootCaption) {
  TXMLDocument document = TXMLDocument::Create();
  document.LoadXML(contentXml);
  const TXMLNode root = document.DocumentElement();
  if (ContentVersion(root) > 1) throw EDocumentContentError(FTexts.TooNew);
  // The bp and xsl prefixes in the path queries below can be resolved only after this call.
  SetDocumentSelectionNamespaces(document, DocumentSelectionNamespaces);
  // A content that cannot be shown is refused before it replaces the loaded one.
  if (!root.SelectSingleNode("bp:document/xsl:stylesheet")) throw EDocumentContentError(FTexts.NoPageStylesheet);
  if (!root.SelectSingleNode("bp:xsl/xsl:stylesheet")) throw EDocumentContentError(FTexts.NoDocumentStylesheet);
  FDocument = document;
  FRoot = root;
  // Drops the compiled sheet of the previous content; otherwise ApplyDocumentStylesheet would go
  // on rendering with it.
  FDocumentTemplate = TXSLTemplate();
  FRootNode = std::make_unique<TOutlineNode>();
  FRootNode->Kind = okRoot;
  FRootNode->State = osNone;
  FRootNode->Element = FRoot;
  FRootNode->Caption = CutCaption(rootCaption);
  // Other children of the root and of the chapters get no outline node. They stay in the XML and
  // are kept when the content is stored.
  for (TXMLNode chapter = FRoot.FirstChild(); chapter; chapter = chapter.NextSibling()) {
    if (!IsBp(chapter, "chapter")) continue;
    TOutlineNode* chapterNode = AddNode(FRootNode.get(), chapter, okChapter);
    for (TXMLNode child = chapter.FirstChild(); child; child = child.NextSibling()) {
      if (IsBp(child, "section")) AddNode(chapterNode, child, okSection);
      else if (IsBp(child, "page-break")) AddNode(chapterNode, child, okPageBreak);
    }
  }
  Renumber();
}

// A section below an excluded chapter starts excluded even without a checked attribute of its own.
// The parent's State must therefore be set before its children are added, which the top-down order
// in Load ensures. The returned pointer is owned by the parent's Children.
TOutlineNode* TProjectDocumentContent::AddNode(TOutlineNode* parent, const TXMLNode& element, TOutlineKind kind) {
  auto node = std::make_unique<TOutlineNode>();
  node->Kind = kind;
  node->Element = element;
  node->Parent = parent;
  if (kind == okPageBreak)
    node->State = osPageBreak;
  else
    node->State = !CheckedFalse(element) && parent->State != osExcluded ? osIncluded : osExcluded;
  parent->Children.push_back(std::move(node));
  return parent->Children.back().get();
}

TXMLNode TProjectDocumentContent::PageStylesheet() const {
  return FRoot ? FRoot.SelectSingleNode("bp:document/xsl:stylesheet") : TXMLNode();
}

TXMLNode TProjectDocumentContent::DocumentStylesheet() const {
  return FRoot ? FRoot.SelectSingleNode("bp:xsl/xsl:stylesheet") : TXMLNode();
}

void TProjectDocumentContent::RequireStylesheets() const {
  if (!PageStylesheet()) throw EDocumentContentError(FTexts.NoPageStylesheet);
  if (!DocumentStylesheet()) throw EDocumentContentError(FTexts.NoDocumentStylesheet);
}

// Lists the outline in document order, each parent before its children, using an explicit stack.
// Drop relies on this order to tell whether a target lies above or below the dragged node.
std::vector<TOutlineNode*> TProjectDocumentContent::Nodes() const {
  std::vector<TOutlineNode*> nodes;
  if (!FRootNode) return nodes;
  std::vector<TOutlineNode*> stack{FRootNode.get()};
  while (!stack.empty()) {
    TOutlineNode* node = stack.back();
    stack.pop_back();
    nodes.push_back(node);
    // Children are pushed in reverse so that the first one is popped first. With chapters A
    // (section A1) and B the result is root, A, A1, B.
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) stack.push_back(it->get());
  }
  return nodes;
}

void TProjectDocumentContent::SetRootCaption(const std::string& caption) {
  if (FRootNode) FRootNode->Caption = CutCaption(caption);
}

// Included nodes show number and title, such as "2.1. Scope"; excluded ones show "--- Scope". The
// number is read from the XML, so it has to be up to date before this is called.
std::string TProjectDocumentContent::NodeCaption(const TOutlineNode& node, const std::string& pageBreakCaption) {
  switch (node.Kind) {
    case okPageBreak:
      return pageBreakCaption;
    case okChapter:
    case okSection: {
      const std::string title = node.Element.GetAttribute("title");
      const TXMLNode parent = node.Element.ParentNode();
      // A section also counts as excluded when its chapter is, whatever its own attribute says.
      // Renumber skips such sections, so a number left on them would be stale.
      if (!CheckedFalse(node.Element) && !(parent && parent.NodeType() == NODE_ELEMENT && CheckedFalse(parent)))
        return CutCaption(node.Element.GetAttribute("number") + ". " + title);
      return CutCaption("--- " + title);
    }
    default:
      return node.Caption;
  }
}

// The root is passed over because its caption comes from Load or SetRootCaption, not from its
// element.
void TProjectDocumentContent::RefreshCaptions() {
  for (TOutlineNode* node : Nodes())
    if (node->Kind != okRoot) node->Caption = NodeCaption(*node, FTexts.PageBreak);
}

// Counts only included chapters and sections, in XML order. With chapters A, B (excluded) and C, A
// gets 1.0 and C gets 2.0, and the sections of C become 2.1, 2.2 and so on. Excluded elements keep
// their old number attribute, which NodeCaption does not show.
void TProjectDocumentContent::Renumber() {
  if (!FRootNode) return;
  int i = 0;
  for (TXMLNode chapter = FRoot.FirstChild(); chapter; chapter = chapter.NextSibling()) {
    if (!IsBp(chapter, "chapter") || CheckedFalse(chapter)) continue;
    ++i;
    chapter.SetAttribute("number", std::to_string(i) + ".0");
    int j = 0;
    for (TXMLNode section = chapter.FirstChild(); section; section = section.NextSibling()) {
      if (!IsBp(section, "section") || CheckedFalse(section)) continue;
      ++j;
      section.SetAttribute("number", std::to_string(i) + "." + std::to_string(j));
    }
  }
  // Captions contain the numbers, so they are rebuilt last. Callers of Renumber need no separate
  // refresh.
  RefreshCaptions();
}

// ---- Outline operations ---------------------------------------------------------------------

std::unique_ptr<TOutlineNode> TProjectDocumentContent::Detach(TOutlineNode* node) {
  TOutlineNode* parent = node->Parent;
  auto it = std::find_if(parent->Children.begin(), parent->Children.end(),
                         [node](const std::unique_ptr<TOutlineNode>& child) { return child.get() == node; });
  std::unique_ptr<TOutlineNode> owned = std::move(*it);
  parent->Children.erase(it);
  owned->Parent = nullptr;
  return owned;
}

// Puts a node into the outline and its element at the matching place in the XML. A null before
// appends; otherwise before must be a child of newParent. An element that is already in the tree
// is moved by the DOM insertion itself, so callers need not remove it first.
void TProjectDocumentContent::Attach(std::unique_ptr<TOutlineNode> node, TOutlineNode* newParent,
                                     TOutlineNode* before) {
  node->Parent = newParent;
  // The element handle is taken here because node is empty once it has been moved into the
  // children list.
  const TXMLNode element = node->Element;
  const TXMLNode parentElement = newParent->Element;
  if (before) {
    auto it = std::find_if(newParent->Children.begin(), newParent->Children.end(),
                           [before](const std::unique_ptr<TOutlineNode>& child) { return child.get() == before; });
    newParent->Children.insert(it, std::move(node));
    parentElement.InsertBefore(element, before->Element);
  } else {
    newParent->Children.push_back(std::move(node));
    // After the last node's element, so that a chapter's other content keeps its place before it.
    parentElement.AppendChild(element);
  }
}

void TProjectDocumentContent::MoveNode(TOutlineNode* node, TOutlineNode* newParent, TOutlineNode* before) {
  // Without this test, Detach would remove the very node that Attach then searches for as the
  // insertion point.
  if (node == before) return;
  std::unique_ptr<TOutlineNode> owned = Detach(node);
  Attach(std::move(owned), newParent, before);
}

// The new chapter goes before the chapter that holds the selection, or to the end when there is
// none. Returns null while nothing is loaded.
TOutlineNode* TProjectDocumentContent::CreateChapter(TOutlineNode* selected, const std::string& title) {
  if (!FRootNode) return nullptr;
  TOutlineNode* target = selected ? selected->Chapter() : nullptr;
  const TXMLNode element = FDocument.CreateElement("bp:chapter", DocumentNamespaceURI);
  if (!title.empty()) element.SetAttribute("title", title);
  auto node = std::make_unique<TOutlineNode>();
  node->Kind = okChapter;
  node->State = osIncluded;
  node->Element = element;
  TOutlineNode* result = node.get();
  // Ownership passes to the tree here; result stays valid because moving the unique_ptr does not
  // move the node.
  Attach(std::move(node), FRootNode.get(), target);
  Renumber();
  return result;
}

// Inserts before a selected section, or at the end of a selected chapter. Any other selection,
// page breaks included, gives null. The section starts with a bp:text holding one empty paragraph.
TOutlineNode* TProjectDocumentContent::CreateSection(TOutlineNode* selected, const std::string& title) {
  if (!selected || (selected->Kind != okChapter && selected->Kind != okSection)) return nullptr;
  TOutlineNode* chapter = selected->Kind == okChapter ? selected : selected->Parent;
  const TXMLNode element = FDocument.CreateElement("bp:section", DocumentNamespaceURI);
  if (!title.empty()) element.SetAttribute("title", title);
  const TXMLNode text = FDocument.CreateElement("bp:text", DocumentNamespaceURI);
  element.AppendChild(text);
  text.AppendChild(FDocument.CreateElement("p"));
  auto node = std::make_unique<TOutlineNode>();
  node->Kind = okSection;
  // A section in an excluded chapter starts excluded, and the next line writes the same to the XML
  // so that state and attribute agree.
  node->State = chapter->State == osExcluded ? osExcluded : osIncluded;
  if (node->State == osExcluded) element.SetAttribute("checked", "false");
  node->Element = element;
  TOutlineNode* result = node.get();
  Attach(std::move(node), chapter, selected->Kind == okSection ? selected : nullptr);
  Renumber();
  return result;
}

bool TProjectDocumentContent::CanInsertPageBreak(const TOutlineNode* selected) {
  return selected && (selected->Kind == okSection || selected->Kind == okPageBreak);
}

// Page breaks are not counted, so no number changes and Renumber is not called. That is why the
// caption is set here directly.
TOutlineNode* TProjectDocumentContent::InsertPageBreak(TOutlineNode* selected) {
  if (!CanInsertPageBreak(selected)) return nullptr;
  const TXMLNode element = FDocument.CreateElement("bp:page-break", DocumentNamespaceURI);
  auto node = std::make_unique<TOutlineNode>();
  node->Kind = okPageBreak;
  node->State = osPageBreak;
  node->Element = element;
  node->Caption = FTexts.PageBreak;
  TOutlineNode* result = node.get();
  Attach(std::move(node), selected->Parent, selected);
  return result;
}

// The element must leave the XML before Detach, whose returned owner is discarded at once and
// frees the node with all its children. Pointers to any of them are invalid afterwards. Null and
// the root are ignored.
void TProjectDocumentContent::Delete(TOutlineNode* node) {
  if (!node || node->Kind == okRoot) return;
  const TXMLNode element = node->Element;
  if (const TXMLNode parent = element.ParentNode()) parent.RemoveChild(element);
  Detach(node);
  Renumber();
}

// A first section or page break can still move up if there is a chapter before its own. A first
// chapter cannot.
bool TProjectDocumentContent::CanMoveUp(const TOutlineNode* node) {
  if (!node || node->Kind == okRoot) return false;
  if (node->PreviousSibling()) return true;
  return node->Kind != okChapter && node->Parent && node->Parent->PreviousSibling();
}

bool TProjectDocumentContent::CanMoveDown(const TOutlineNode* node) {
  if (!node || node->Kind == okRoot) return false;
  if (node->NextSibling()) return true;
  return node->Kind != okChapter && node->Parent && node->Parent->NextSibling();
}

void TProjectDocumentContent::MoveUp(TOutlineNode* node) {
  if (!CanMoveUp(node)) return;
  // With a previous sibling the node goes just before it. The first child of a chapter instead
  // becomes the last child of the previous chapter, so repeated moves carry it through the whole
  // document.
  if (TOutlineNode* previous = node->PreviousSibling())
    MoveNode(node, node->Parent, previous);
  else
    MoveNode(node, node->Parent->PreviousSibling(), nullptr);
  Renumber();
}

void TProjectDocumentContent::MoveDown(TOutlineNode* node) {
  if (!CanMoveDown(node)) return;
  if (TOutlineNode* next = node->NextSibling()) {
    // Going below the next sibling means inserting before the one after it. A null there appends,
    // which is right when next is the last.
    MoveNode(node, node->Parent, next->NextSibling());
  } else {
    TOutlineNode* nextChapter = node->Parent->NextSibling();
    // Crossing into the next chapter puts the node in front of its first child, or appends it when
    // that chapter is empty.
    MoveNode(node, nextChapter, nextChapter->Children.empty() ? nullptr : nextChapter->Children.front().get());
  }
  Renumber();
}

// Keeps the outline at two levels: chapters land on the root or on chapters, sections and page
// breaks land inside chapters.
bool TProjectDocumentContent::CanDrop(const TOutlineNode* dragged, const TOutlineNode* target) {
  if (!dragged || !target || dragged == target) return false;
  if (dragged->Kind == okChapter) return target->Kind == okRoot || target->Kind == okChapter;
  if (dragged->Kind == okSection || dragged->Kind == okPageBreak)
    return target->Kind == okChapter || target->Kind == okSection || target->Kind == okPageBreak;
  return false;
}

// Dropping on a container appends to it. Dropping on a node of the same level takes that node's
// place: with A, B, C, dragging A onto C gives B, C, A, and dragging C onto A gives C, A, B.
void TProjectDocumentContent::Drop(TOutlineNode* dragged, TOutlineNode* target) {
  if (!CanDrop(dragged, target)) return;
  const std::vector<TOutlineNode*> order = Nodes();
  const auto position = [&order](const TOutlineNode* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  // The direction must be determined before the move, while both nodes are still at their old
  // positions.
  const bool targetBelow = position(target) > position(dragged);
  if (dragged->Kind == okChapter) {
    if (target->Kind == okRoot)
      MoveNode(dragged, FRootNode.get(), nullptr);
    else
      MoveNode(dragged, FRootNode.get(), targetBelow ? target->NextSibling() : target);
  } else if (target->Kind == okChapter) {
    MoveNode(dragged, target, nullptr);
  } else {
    TOutlineNode* parent = target->Parent;
    TOutlineNode* before = targetBelow ? target->NextSibling() : target;
    MoveNode(dragged, parent, before);
  }
  Renumber();
}

// Excluding spreads down to every section of a chapter. Including affects the node and its
// excluded ancestors, so a chapter switched on again keeps its sections excluded until they are
// switched on one by one.
void TProjectDocumentContent::ToggleCheck(TOutlineNode* node) {
  if (!node || (node->Kind != okChapter && node->Kind != okSection)) return;
  if (node->State == osIncluded) {
    std::vector<TOutlineNode*> stack{node};
    while (!stack.empty()) {
      TOutlineNode* n = stack.back();
      stack.pop_back();
      if (n->Kind == okChapter || n->Kind == okSection) {
        n->State = osExcluded;
        n->Element.SetAttribute("checked", "false");
      }
      for (const auto& child : n->Children) stack.push_back(child.get());
    }
  } else {
    node->State = osIncluded;
    node->Element.SetAttribute("checked", "true");
    // An included section inside an excluded chapter would not be output, so the chapter is
    // included as well. The loop ends at the root, whose state is osNone.
    for (TOutlineNode* up = node->Parent; up && up->State == osExcluded; up = up->Parent) {
      up->State = osIncluded;
      if (up->Kind == okChapter) up->Element.SetAttribute("checked", "true");
    }
  }
  Renumber();
}

// Returns false when the title is unchanged, so the caller has nothing to do, and true when it may
// be set. An empty title or one used by another node of the same kind throws. Sections are
// compared across all chapters, not just within their own.
bool TProjectDocumentContent::CheckNewTitle(const TOutlineNode* node, const std::string& title) const {
  if (title.empty()) throw EDocumentContentError(FTexts.NullTitle);
  if (node->Element.HasAttribute("title") && node->Element.GetAttribute("title") == title) return false;
  for (const TOutlineNode* other : Nodes())
    if (other != node && other->Kind == node->Kind && other->Element.HasAttribute("title") &&
        other->Element.GetAttribute("title") == title)
      throw EDocumentContentError(node->Kind == okChapter ? FTexts.ChapterExists : FTexts.SectionExists);
  return true;
}

void TProjectDocumentContent::SetTitle(TOutlineNode* node, const std::string& title) {
  node->Element.SetAttribute("title", title);
  Renumber();
}

// The element may belong to another document, so a deep copy is imported. The node must then point
// to that copy, since the old element is no longer part of the content.
void TProjectDocumentContent::ReplaceElement(TOutlineNode* node, const TXMLNode& element) {
  const TXMLNode copy = FDocument.ImportNode(element, true);
  node->Element.ParentNode().ReplaceChild(copy, node->Element);
  node->Element = copy;
  Renumber();
}

// ---- Stored form and assembly -------------------------------------------------------------------

std::string TProjectDocumentContent::StoredText() const {
  std::string text = FRoot ? FRoot.Xml() : std::string();
  // These two bytes are the UTF-8 form of the no-break space. The stored text carries it as a
  // character reference, which survives tools that would confuse it with a normal space.
  return StringReplace(text, "\xC2\xA0", "&#160;", rfReplaceAll);
}

void TProjectDocumentContent::StoreTemplateXML(const TXMLNode& element) const {
  AppendPackedCData(element, StoredText());
}

// Copies the cover page and the included parts into a new document, so rendering never changes the
// content. With nothing loaded, the result is an empty root element. Selection marks are set for a
// preview only.
TXMLNode TProjectDocumentContent::AssembleDocument(const TOutlineNode* selected, bool forPublishing) const {
  TXMLDocument document = TXMLDocument::Create(true);
  const TXMLNode root = document.CreateElement("bp:document", DocumentNamespaceURI);
  document.SetDocumentElement(root);
  root.SetAttribute("xmlns:qn", QnURI);
  SetDocumentSelectionNamespaces(document, DocumentSelectionNamespaces);
  if (!FRootNode) return root;
  const bool preview = !forPublishing;
  // A selected node that has no visible output of its own cannot be marked, so the root gets
  // displayall="false" instead.
  const auto hidden = [&](const TOutlineNode* node) {
    if (preview && node == selected) root.SetAttribute("displayall", "false");
  };
  if (const TXMLNode cover = FRoot.SelectSingleNode("bp:coverpage")) root.AppendChild(document.ImportNode(cover, true));
  int c = 0;
  for (const auto& chapterNode : FRootNode->Children) {
    if (chapterNode->Kind != okChapter || chapterNode->State != osIncluded) {
      hidden(chapterNode.get());
      continue;
    }
    // The shallow import takes the chapter's attributes but no children. The loop below then adds
    // just the page breaks and included sections.
    const TXMLNode chapter = root.AppendChild(document.ImportNode(chapterNode->Element, false));
    ++c;
    chapter.SetAttribute("chapternumber", std::to_string(c));
    if (preview && chapterNode.get() == selected) chapter.SetAttribute("selected", "true");
    int s = 0;
    for (const auto& child : chapterNode->Children) {
      if (child->Kind == okPageBreak) {
        chapter.AppendChild(document.ImportNode(child->Element, true));
        hidden(child.get());
      } else if (child->Kind == okSection && child->State == osIncluded) {
        const TXMLNode section = chapter.AppendChild(document.ImportNode(child->Element, true));
        ++s;
        // The second included section of the third included chapter gets "3.2". The counters
        // follow the same rule as Renumber.
        section.SetAttribute("sectionnumber", std::to_string(c) + "." + std::to_string(s));
        if (preview && child.get() == selected) section.SetAttribute("selected", "true");
      } else {
        hidden(child.get());
      }
    }
  }
  return root;
}

// Fields have to be resolved before the final transformation, because the document sheet renders
// the assembled tree with their results in it. The caller's projectCopy receives a fresh
// currenttime attribute for the fields to read.
std::string TProjectDocumentContent::BuildDocumentHTML(const TXMLNode& projectCopy, const std::string& title,
                                                       const TXMLNode& locale, const TOutlineNode* selected,
                                                       bool forPublishing) const {
  if (!DocumentStylesheet()) throw EDocumentContentError(FTexts.NoDocumentStylesheet);
  const TXMLNode assembled = AssembleDocument(selected, forPublishing);
  if (projectCopy) projectCopy.SetAttribute("currenttime", CurrentUTCTimeText());
  // The content's page and document sheets are not copied by AssembleDocument, so this finds only
  // sheets inside the cover page, chapters and sections.
  const TXMLNodeList fields = assembled.SelectNodes("//xsl:stylesheet");
  if (!fields.Empty()) {
    TProcessXMLDisplay display(locale);
    const TXMLDocument document = assembled.OwnerDocument();
    for (const TXMLNode& field : fields) {
      // The field is a copy in the assembled document: it is bound and compiled in place.
      BindWhenUnbound(field, "xmlns:bp", DocumentNamespaceURI);
      BindWhenUnbound(field, "xmlns:qn", QnURI);
      const TXSLTemplate compiled = TXSLTemplate::Compile(field, TXSLPolicy::ServiceData);
      TXSLProcessor processor = compiled.CreateProcessor();
      processor.AddParameter("title", title);
      // Without a project copy the field is applied to the assembled document, where the fields
      // before it have already been replaced.
      std::string output = processor.Transform(projectCopy ? projectCopy : assembled);
      // Only processing elements (qn:process, qn:element, ...) need the post-processor.
      if (output.find("qn:") != std::string::npos) output = display.ProcessText(output, false);
      const TXMLNode result = LoadXML(output, true);
      // The result was parsed into a document of its own and must be imported before it can take
      // the field's place.
      field.ParentNode().ReplaceChild(document.ImportNode(result, true), field);
    }
  }
  return ApplyDocumentStylesheet(assembled.OwnerDocument().DocumentElement());
}

std::string TProjectDocumentContent::ApplyDocumentStylesheet(const TXMLNode& assembled) const {
  const TXMLNode sheet = DocumentStylesheet();
  if (!sheet) throw EDocumentContentError(FTexts.NoDocumentStylesheet);
  // The content's own sheet does not change while it is loaded: compiled once.
  if (!FDocumentTemplate) FDocumentTemplate = TXSLTemplate::Compile(StandaloneStylesheet(sheet), TXSLPolicy::ServiceData);
  return FDocumentTemplate.CreateProcessor().Transform(assembled);
}

// Renders the project copy through the page sheet. Unlike the document sheet, this one is compiled
// on every call.
std::string TProjectDocumentContent::BuildPageHTML(const TXMLNode& projectCopy) const {
  const TXMLNode page = PageStylesheet();
  if (!page) throw EDocumentContentError(FTexts.NoPageStylesheet);
  const TXSLTemplate sheet = TXSLTemplate::Compile(DatabaseFieldStylesheet(page), TXSLPolicy::ServiceData);
  return sheet.CreateProcessor().Transform(projectCopy);
}

// ---- Texts of the content ----------------------------------------------------------------------

std::string ContentTextOfAnswer(const std::string& answerText) {
  TFastXMLReader reader;
  reader.LoadFromString(answerText);
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    if (type != fxStartElement && type != fxEmptyElement) continue;
    const std::string& name = reader.GetNodeName();
    if (name == "qn:document" || name == "qn:documenttemplate") return reader.GetAttribute("templatexml");
  }
  return {};
}

// Content without a version attribute, or a null root, counts as version 1, which Load accepts.
int ContentVersion(const TXMLNode& root) {
  if (!root || !root.HasAttribute("version")) return 1;
  return StrToInt(root.GetAttribute("version"));
}

// Copies attributes and children under a new qn:event root whatever the source element was called.
// Attributes can then be added, as BuildDocumentHTML does, without touching the project itself. A
// null project gives an empty qn:event.
TXMLNode MakeProjectCopy(const TXMLNode& projectNode) {
  TXMLDocument document = TXMLDocument::Create(true);
  const TXMLNode copy = document.CreateElement("qn:event", QnURI);
  document.SetDocumentElement(copy);
  if (!projectNode) return copy;
  for (const TXMLNode& attribute : projectNode.Attributes()) {
    const std::string name = attribute.NodeName();
    // Prefix declarations are not copied as ordinary attributes; the prefix is compared without
    // regard to case.
    if (name.size() >= 6 && SameText(name.substr(0, 6), "xmlns:")) continue;
    copy.SetAttribute(name, attribute.NodeValue());
  }
  for (TXMLNode child = projectNode.FirstChild(); child; child = child.NextSibling())
    copy.AppendChild(document.ImportNode(child, true));
  return copy;
}

std::string CurrentUTCTimeText() { return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()); }

// Puts each tag on a line of its own but keeps text directly against its tags, since a line break
// there would add white space to the text. Start tags are tracked on a stack to repair a missing
// end tag.
std::string TidyXHTML(std::string_view text) {
  TFastXMLReader reader;
  reader.LoadFromString(std::string(text));
  std::vector<std::string> lines;
  std::vector<std::string> open;
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    std::string markup = reader.GetNodeMarkup();
    switch (type) {
      case fxText:
        // White space between tags is dropped here; the joining below supplies its own line
        // breaks.
        if (markup.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        lines.push_back(markup);
        break;
      case fxStartElement:
        open.push_back(reader.GetNodeName());
        lines.push_back(markup);
        break;
      case fxEndElement: {
        const std::string name = reader.GetNodeName();
        if (!open.empty() && open.back() == name) {
          lines.push_back(markup);
          open.pop_back();
        } else if (open.size() >= 2 && open[open.size() - 2] == name) {
          lines.push_back("</" + open.back() + ">");
          open.pop_back();
          lines.push_back(markup);
          open.pop_back();
        }
        break;
      }
      default:
        lines.push_back(markup);
        break;
    }
  }
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  const unsigned all = rfReplaceAll;
  // Breaks between two tags are marked first so that the next two replacements, which remove
  // breaks beside text, do not touch them. The lines <p>, Hi, </p>, <p> become <p>Hi</p>, a line
  // break, then <p>.
  joined = StringReplace(joined, ">\r\n<", ">\x01<", all);
  joined = StringReplace(joined, ">\r\n", ">", all);
  joined = StringReplace(joined, "\r\n<", "<", all);
  return StringReplace(joined, ">\x01<", ">\r\n<", all);
}

// The editor's HTML is wrapped in a single bp:cdata element, converted to XHTML and only then
// tidied, because TidyXHTML reads its input as XML.
std::string SectionEditorTextToXHTML(const std::string& html) {
  return TidyXHTML(HTMLToXHTML(TWebBrowserEditor::WrapPasteData(html, "bp:cdata")));
}

std::string RemoveMetaTags(std::string_view html) {
  std::string text(html);
  size_t from = 0;
  for (;;) {
    // "<meta" in any case, followed by white space, "/" or ">".
    const size_t start = static_cast<size_t>(FastPos("<meta", text, false, static_cast<int>(from + 1)));
    if (start == 0) break;
    const size_t at = start - 1;
    const char next = at + 5 < text.size() ? text[at + 5] : '\0';
    // Longer names such as "<metadata" are passed over, and the search resumes one character
    // further on.
    if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != '/' && next != '>') {
      from = at + 1;
      continue;
    }
    const size_t end = text.find('>', at);
    // Without a closing ">" nothing more can be removed.
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
    // The text after the removed tag has moved to this position, so a directly following meta tag
    // is found too.
    from = at;
  }
  return text;
}

// Replaces every non-ASCII character with a decimal reference. The bytes C3 A9 give 3 * 64 + 41 =
// 233, so "&#233;" is written.
std::string AsciiWithCharacterReferences(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte determines the sequence length. A stray continuation byte gets 0 and is
    // handled as invalid below.
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    unsigned code = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
    // A sequence cut off by the end of the text is invalid, which also keeps the loop from reading
    // past the end.
    bool valid = length > 0 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      // Not UTF-8: the byte as the character of that number.
      out += "&#" + std::to_string(c) + ";";
      // Only one byte is skipped, so valid characters right after a broken sequence are still
      // decoded.
      ++i;
      continue;
    }
    out += "&#" + std::to_string(code) + ";";
    i += length;
  }
  return out;
}

// The result is plain ASCII and reads the same in any ASCII-compatible encoding, so it does not
// depend on a charset declared in the removed meta tags.
std::string PublishedFileText(std::string_view html) { return AsciiWithCharacterReferences(RemoveMetaTags(html)); }

// ---- Requests ------------------------------------------------------------------------------------

namespace {

// The element becomes the root of its own document, so its Xml() is a complete request. Values set
// as attributes are escaped by the XML layer, not by the callers.
TXMLNode NewQnElement(const std::string& name) {
  TXMLDocument document = TXMLDocument::Create(true);
  const TXMLNode element = document.CreateElement(name, QnURI);
  document.SetDocumentElement(element);
  return element;
}

}  // namespace

std::string GetDocumentRequest(const std::string& eventDocumentId) {
  const TXMLNode request = NewQnElement("qn:getdocument");
  request.SetAttribute("eventdocumentid", eventDocumentId);
  return request.Xml();
}

// A null includeTemplate leaves the attribute out; an empty string still writes it.
std::string DocumentTemplateRequest(const std::string& templateId, const char* includeTemplate) {
  const TXMLNode request = NewQnElement("qn:documenttemplate");
  request.SetAttribute("eventdocumenttemplateid", templateId);
  if (includeTemplate) request.SetAttribute("includetemplate", includeTemplate);
  return request.Xml();
}

std::string PublishDocumentRequest(const std::string& eventId, int publishType, const std::string& documentId,
                                   const std::string& filePath) {
  const TXMLNode request = NewQnElement("qn:publishdocument");
  request.SetAttribute("internaleventid", eventId);
  request.SetAttribute("publishtypeid", std::to_string(publishType));
  request.SetAttribute("eventdocumentid", documentId);
  request.SetAttribute("filename", filePath);
  request.SetAttribute("updatedfile", "true");
  return request.Xml();
}

// Sends the same element as PublishDocumentRequest, but with publish type 0, updatedfile "false"
// and no file name.
std::string UnpublishDocumentRequest(const std::string& eventId, const std::string& documentId) {
  const TXMLNode request = NewQnElement("qn:publishdocument");
  request.SetAttribute("internaleventid", eventId);
  request.SetAttribute("publishtypeid", "0");
  request.SetAttribute("eventdocumentid", documentId);
  request.SetAttribute("updatedfile", "false");
  return request.Xml();
}

std::string NewDocumentXml(const std::string& eventId) {
  const TXMLNode document = NewQnElement("qn:document");
  document.SetAttribute("internaleventid", eventId);
  return document.Xml();
}

// Takes over the attributes of the source but not its children. A null source gives the bare
// element, ready for the caller to fill.
TXMLNode CopyForSending(const std::string& elementName, const TXMLNode& source) {
  const TXMLNode element = NewQnElement(elementName);
  if (source) CopyAttributes(source, element);
  return element;
}
