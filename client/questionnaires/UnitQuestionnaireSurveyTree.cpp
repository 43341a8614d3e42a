/*
 * Keeps a tree of sections, questions and tables in step with the questionnaire's XML while the
 * user edits it. In the document every item is a direct child of its section, and nesting exists
 * only through parentquestionid. A move therefore changes the tree first, then the parent id where
 * it differs, then lets InsertTreeNodeData bring the elements into tree order, and ends with
 * Renumber. Build has to run before anything else. Nodes are owned by their parents and handed out
 * as plain pointers, which end with a rebuild or the deletion of the node.
 */
#include "client/questionnaires/UnitQuestionnaireSurveyTree.h"

#include <algorithm>
#include <map>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Every name not listed counts as the root, so AddNode checks HasNodeName before it makes a node.
TSurveyNodeKind KindOf(const TXMLNode& element) {
  const std::string name = element.NodeName();
  if (name == "eq:section") return snkSection;
  if (name == "eq:question") return snkQuestion;
  if (name == "eq:table") return snkTable;
  return snkRoot;
}

bool HasNodeName(const TXMLNode& element) {
  const std::string name = element.NodeName();
  return name == "eq:sections" || name == "eq:section" || name == "eq:question" || name == "eq:table";
}

// Moves the element into parent right before `before` (to the end when there is none).
void MoveElement(const TXMLNode& parent, const TXMLNode& element, const TXMLNode& before) {
  // An element cannot serve as its own insertion point; it already stands in the right place.
  if (before && before.IsSameNode(element)) return;
  if (before)
    parent.InsertBefore(element, before);
  else
    parent.AppendChild(element);
}

// A node comes before its children and these in their order, which is the order of the tree from
// top to bottom. Drop and InsertTreeNodeData rely on it.
void PreOrder(TSurveyNode* node, std::vector<TSurveyNode*>& out) {
  out.push_back(node);
  for (const auto& child : node->Children) PreOrder(child.get(), out);
}

void Descendants(TSurveyNode* node, std::vector<TSurveyNode*>& out) {
  for (const auto& child : node->Children) PreOrder(child.get(), out);
}

}  // namespace

std::string SurveyItemCaption(const std::string& html) { return EllipsizeText(HtmlToSingleLine(html), 255); }

// ---- Nodes ----------------------------------------------------------------------------------------

int TSurveyNode::Index() const {
  // The root counts as 0. The position is searched anew on each call, so it stays right after
  // Attach and Detach.
  if (!Parent) return 0;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this) return static_cast<int>(i);
  return -1;
}

TSurveyNode* TSurveyNode::PreviousSibling() const {
  if (!Parent) return nullptr;
  const int index = Index();
  return index > 0 ? Parent->Children[index - 1].get() : nullptr;
}

TSurveyNode* TSurveyNode::NextSibling() const {
  if (!Parent) return nullptr;
  const size_t index = static_cast<size_t>(Index()) + 1;
  return index < Parent->Children.size() ? Parent->Children[index].get() : nullptr;
}

bool TSurveyNode::IsAncestorOf(const TSurveyNode* node) const {
  // The walk starts at the parent, so a node is not its own ancestor; a null node gives false.
  for (const TSurveyNode* at = node ? node->Parent : nullptr; at; at = at->Parent)
    if (at == this) return true;
  return false;
}

TSurveyNode* TSurveyNode::Section() {
  // A section returns itself, and the root returns null.
  for (TSurveyNode* at = this; at; at = at->Parent)
    if (at->Kind == snkSection) return at;
  return nullptr;
}

// ---- Building ---------------------------------------------------------------------------------------

void TSurveyTree::Build(const TXMLNode& questionnaire, const std::string& surveyName) {
  FQuestionnaire = questionnaire;
  // Elements created before this call now count as stored: DeleteNode will flag them instead of
  // removing them.
  FCreated.clear();
  FSurveyName = surveyName;
  // Destroys the former tree, and with it every node pointer handed out before.
  FRoot.reset();
  EnsureQuestionnaireSelection(questionnaire);
  TXMLNode sections = questionnaire.SelectSingleNode("eq:sections");
  // A questionnaire without sections gets the empty element, so new sections have a place to go.
  if (!sections) {
    sections = questionnaire.OwnerDocument().CreateElement("eq:sections", QuestionnaireEqNamespaceURI);
    questionnaire.AppendChild(sections);
  }
  auto root = std::make_unique<TSurveyNode>();
  root->Element = sections;
  FRoot = std::move(root);
  RefreshNode(FRoot.get(), true);
}

std::vector<TSurveyNode*> TSurveyTree::Nodes() const {
  std::vector<TSurveyNode*> nodes;
  if (FRoot) PreOrder(FRoot.get(), nodes);
  return nodes;
}

TSurveyNode* TSurveyTree::NodeOf(const TXMLNode& element) const {
  // Searches the whole tree. Deleted elements have no node, so they give null.
  for (TSurveyNode* node : Nodes())
    if (node->Element.IsSameNode(element)) return node;
  return nullptr;
}

void TSurveyTree::Attach(std::unique_ptr<TSurveyNode> node, TSurveyNode* parent, TSurveyNode* before) {
  // Changes the tree only; the XML is left to InsertTreeNodeData. Without before, or when it is
  // not among the children, the node goes to the end.
  node->Parent = parent;
  auto& children = parent->Children;
  auto at = children.end();
  if (before)
    at = std::find_if(children.begin(), children.end(), [before](const auto& c) { return c.get() == before; });
  children.insert(at, std::move(node));
}

std::unique_ptr<TSurveyNode> TSurveyTree::Detach(TSurveyNode* node) {
  // The node must have a parent, so the root cannot be passed. The caller receives ownership: a
  // result that is not attached again destroys the node and everything below it.
  auto& children = node->Parent->Children;
  auto at = std::find_if(children.begin(), children.end(), [node](const auto& c) { return c.get() == node; });
  std::unique_ptr<TSurveyNode> owned = std::move(*at);
  children.erase(at);
  owned->Parent = nullptr;
  return owned;
}

TSurveyNode* TSurveyTree::AddNode(const TXMLNode& element, TSurveyNode* parent, TSurveyNode* before) {
  if (!element || !HasNodeName(element) || IsDeletedElement(element) || !parent) return nullptr;
  // A damaged document may name an ancestor as parent: it gets no second node.
  for (TSurveyNode* at = parent; at; at = at->Parent)
    if (at->Element.IsSameNode(element)) return nullptr;
  auto node = std::make_unique<TSurveyNode>();
  node->Element = element;
  TSurveyNode* added = node.get();
  Attach(std::move(node), parent, before);
  // Runs after Attach because it reads the parent and the section of the node. With rebuild set it
  // comes back here for each child, which creates the whole subtree.
  RefreshNode(added, true);
  return added;
}

std::string TSurveyTree::Caption(const TSurveyNode* node) const {
  const TXMLNode& element = node->Element;
  switch (node->Kind) {
    case snkRoot:
      return EllipsizeText(FSurveyName, 255);
    case snkSection:
      return EllipsizeText(ReplaceBr(element.GetAttribute("name"), " "), 255);
    default: {
      std::string html = QuestionText(element);
      // Turning HTML into a line is repeated only when the text has changed, since captions are
      // refreshed for all nodes after nearly every edit. The number stays outside the stored line:
      // an item reads "3. Text" while included and "--- Text" while excluded.
      if (!node->TextKnown || html != node->TextHtml) {
        node->TextLine = HtmlToSingleLine(html);
        node->TextHtml = std::move(html);
        node->TextKnown = true;
      }
      const std::string& text = node->TextLine;
      const std::string caption =
          IsExcludedElement(element) ? "--- " + text : element.GetAttribute("number") + ". " + text;
      return EllipsizeText(caption, 255);
    }
  }
}

void TSurveyTree::RefreshNode(TSurveyNode* node, bool rebuild) {
  node->Kind = KindOf(node->Element);
  // An item looks private through its own flag or that of its direct parent, so Parent has to be
  // set before this call.
  node->PrivateImage = node->Kind != snkRoot && IsFlagSet(node->Element, "private");
  if (node->IsItem() && node->Parent && IsFlagSet(node->Parent->Element, "private")) node->PrivateImage = true;
  node->Caption = Caption(node);
  node->Checked = !IsExcludedElement(node->Element);
  if (!rebuild) return;
  // Pointers to any node below this one are invalid from here on.
  node->Children.clear();
  if (node->Kind == snkSection) {
    // One pass over the section gives every item's children.
    TSectionItems items;
    // Items are grouped by the id of their parent; those without one fall under the empty text and
    // form the top level. For items 1, 2 with parent 1, and 3, the empty text leads to 1 and 3,
    // and "1" leads to 2.
    for (const TXMLNode& child : ChildElementsNamed(node->Element))
      if (IsQuestionItem(child) && !IsDeletedElement(child)) {
        items.ByParent[child.GetAttribute("parentquestionid")].push_back(items.Elements.size());
        items.Elements.push_back(child);
      }
    items.Used.assign(items.Elements.size(), false);
    AddItems(node, items, std::string());
    return;
  }
  std::vector<TXMLNode> children;
  if (node->Kind == snkRoot)
    children = ChildElementsNamed(node->Element, "eq:section");
  else if (TSurveyNode* section = node->Section())
    children = ItemSubItems(section->Element, node->Element, true);
  for (const TXMLNode& child : children) AddNode(child, node);
}

void TSurveyTree::AddItems(TSurveyNode* parent, TSectionItems& items, const std::string& parentId) {
  // Only items reachable from the top level get a node. One whose parent id matches no item shown
  // in the section stays in the document but not in the tree.
  const auto found = items.ByParent.find(parentId);
  if (found == items.ByParent.end()) return;
  for (const size_t index : found->second) {
    // Under two items of one identifier (a damaged document) an item shows once, under the first.
    if (items.Used[index]) continue;
    items.Used[index] = true;
    auto node = std::make_unique<TSurveyNode>();
    node->Element = items.Elements[index];
    TSurveyNode* added = node.get();
    Attach(std::move(node), parent, nullptr);
    RefreshNode(added, false);
    const std::string id = added->Element.GetAttribute("questionid");
    // An item without an id is not looked up, as the empty text would fetch the top-level items as
    // its children. The Used marks end the recursion when ids form a circle.
    if (!id.empty()) AddItems(added, items, id);
  }
}

void TSurveyTree::RefreshCaptions() {
  for (TSurveyNode* node : Nodes()) node->Caption = Caption(node);
}

void TSurveyTree::UpdatePrivateImages() {
  for (TSurveyNode* node : Nodes()) {
    if (node->Kind == snkRoot) continue;
    const TSurveyNode* section = node->Section();
    // Unlike RefreshNode, this also passes the flag of the section to items at any depth. The flag
    // of an item reaches only its direct sub-items.
    node->PrivateImage = IsFlagSet(node->Element, "private") || (section && IsFlagSet(section->Element, "private")) ||
                         (node->Parent && node->Parent->IsItem() && IsFlagSet(node->Parent->Element, "private"));
  }
}

void TSurveyTree::Renumber() {
  // The numbers have to be in the XML first, because the captions read them from there.
  RenumberQuestionnaire(FQuestionnaire);
  RefreshCaptions();
}

// ---- Document order -----------------------------------------------------------------------------------

void TSurveyTree::InsertTreeNodeData(TSurveyNode* node) {
  // Expects the node at its new place in the tree, with Kind set. A section moves as one element
  // and takes its items along; for an item, each sub-item has to be moved as well.
  TSurveyNode* section = node->Section();
  if (!section) return;
  if (node->Kind == snkSection) {
    const TSurveyNode* next = node->NextSibling();
    MoveElement(node->Element.ParentNode(), node->Element, next ? next->Element : TXMLNode());
    return;
  }
  TXMLNode following;
  if (node->Parent == section) {
    if (const TSurveyNode* next = node->NextSibling()) following = next->Element;
  } else {
    // Finds the first item that follows the whole subtree. If Q1 has the sub-items 1a and 1b and
    // is followed by Q2, then 1b has no next sibling, the walk climbs to Q1 and 1b goes before Q2.
    // Without any follower the element goes to the end of the section.
    for (TSurveyNode* at = node; at && at != section; at = at->Parent)
      if (const TSurveyNode* next = at->NextSibling()) {
        following = next->Element;
        break;
      }
  }
  MoveElement(section->Element, node->Element, following);
  std::vector<TSurveyNode*> below;
  Descendants(node, below);
  // Each descendant goes before the same follower, so they line up behind the node in tree order.
  // When the node has changed section, this also carries them into the new one.
  for (TSurveyNode* descendant : below) MoveElement(section->Element, descendant->Element, following);
}

void TSurveyTree::SetParentQuestionId(TSurveyNode* node, const TSurveyNode* parent) {
  // A section as parent, or an item without an id, leaves the attribute off, which makes the item
  // top-level.
  const std::string id = parent && parent->IsItem() ? parent->Element.GetAttribute("questionid") : std::string();
  if (id.empty())
    node->Element.RemoveAttribute("parentquestionid");
  else
    node->Element.SetAttribute("parentquestionid", id);
}

// ---- Creating and deleting ------------------------------------------------------------------------------

TSurveyNode* TSurveyTree::CreateSection(TSurveyNode* selected, bool insert) {
  const TXMLNode element = FQuestionnaire.OwnerDocument().CreateElement("eq:section", QuestionnaireEqNamespaceURI);
  TSurveyNode* before = insert && selected ? selected->Section() : nullptr;
  if (before)
    FRoot->Element.InsertBefore(element, before->Element);
  else
    FRoot->Element.AppendChild(element);
  // A new section takes over the exclusion of the section it is placed before, or else of the
  // root. This is written before RefreshNode, which reads Checked from the element.
  if ((before && !before->Checked) || (!before && !FRoot->Checked)) element.SetAttribute("enabled", "0");
  auto node = std::make_unique<TSurveyNode>();
  node->Element = element;
  TSurveyNode* added = node.get();
  FCreated.push_back(element);
  Attach(std::move(node), FRoot.get(), before);
  RefreshNode(added, true);
  Renumber();
  return added;
}

TSurveyNode* TSurveyTree::CreateQuestion(TSurveyNode* selected, bool subQuestion, bool insert, int nextId) {
  TSurveyNode* section = selected ? selected->Section() : nullptr;
  if (!section) return nullptr;
  TXMLNode element;
  // A selected question serves as the pattern: its settings are copied, its text and state markers
  // are not. Its sub-items are not copied either, as they are siblings in the XML. A selected
  // section or table gives a plain small text question instead.
  if (selected->Kind == snkQuestion) {
    element = selected->Element.CloneNode(true);
    element.RemoveAttribute("name");
    for (const TXMLNode& name : ChildElementsNamed(element, "eq:name")) element.RemoveChild(name);
    for (const char* marker : {"number", "deleted", "wasenabled"}) element.RemoveAttribute(marker);
  } else {
    element = FQuestionnaire.OwnerDocument().CreateElement("eq:question", QuestionnaireEqNamespaceURI);
    element.SetAttribute("required", "1");
    element.SetAttribute("canscore", "1");
    element.SetAttribute("canautoscore", "1");
    element.SetAttribute("type", "smalltext");
  }
  section->Element.AppendChild(element);
  // Replaces the id a copy brought along. The caller must pass an unused one, otherwise sub-items
  // of another item would be found under this one.
  element.SetAttribute("questionid", IntToStr(nextId));
  return PlaceNewItem(element, selected, subQuestion, insert);
}

TSurveyNode* TSurveyTree::PlaceNewItem(const TXMLNode& element, TSurveyNode* selected, bool subQuestion, bool insert) {
  // A sub-question, or any item made while a section is selected, goes under the selected node;
  // otherwise it becomes a sibling.
  TSurveyNode* parent = subQuestion || selected->Kind == snkSection ? selected : selected->Parent;
  FCreated.push_back(element);
  auto node = std::make_unique<TSurveyNode>();
  node->Element = element;
  TSurveyNode* added = node.get();
  // Inserting puts the item before the selected one and takes over that one's exclusion. Otherwise
  // it goes last under the parent and follows the parent's.
  if (insert && selected->IsItem() && !subQuestion) {
    Attach(std::move(node), parent, selected);
    if (!selected->Checked) element.SetAttribute("enabled", "0");
  } else {
    Attach(std::move(node), parent, nullptr);
    if (!parent->Checked) element.SetAttribute("enabled", "0");
  }
  // RefreshNode sets Kind, on which InsertTreeNodeData depends, so it has to come first. The
  // parent id also replaces the one a copied question brought along.
  SetParentQuestionId(added, parent);
  RefreshNode(added, false);
  InsertTreeNodeData(added);
  Renumber();
  return added;
}

// Returns the node to select next: the previous sibling, else the parent.
TSurveyNode* TSurveyTree::DeleteNode(TSurveyNode* node) {
  if (!node || node->Kind == snkRoot) return nullptr;
  // The element, the sections, questions and tables inside it, and the sub-items of every item
  // flagged, however deep.
  std::vector<TXMLNode> flagged = {node->Element};
  if (node->Kind == snkSection)
    for (const TXMLNode& child : ChildElementsNamed(node->Element))
      if (IsQuestionItem(child)) flagged.push_back(child);
  TSurveyNode* sectionNode = node->Section();
  const TXMLNode section = sectionNode ? sectionNode->Element : TXMLNode();
  std::set<std::string> ids;
  // The list grows while it is read, so it is walked by index; an iterator would not survive
  // push_back. Each id is expanded once, which ends the loop even if parent ids form a circle.
  for (size_t i = 0; i < flagged.size(); ++i) {
    const std::string id = IsQuestionItem(flagged[i]) ? flagged[i].GetAttribute("questionid") : std::string();
    if (id.empty() || !ids.insert(id).second) continue;
    for (const TXMLNode& child : ChildElementsNamed(section))
      if (IsQuestionItem(child) && child.GetAttribute("parentquestionid") == id) flagged.push_back(child);
  }
  // What this window created was never saved: it leaves the document at once.
  for (const TXMLNode& element : flagged) {
    if (WasCreatedHere(element))
      element.Detach();
    else
      element.SetAttribute("deleted", "1");
  }
  // Chosen before Detach, which clears Parent. The result of Detach is dropped, so the node and
  // its subtree are destroyed there and the caller's pointer ends with them.
  TSurveyNode* next = node->PreviousSibling();
  if (!next) next = node->Parent;
  Detach(node);
  Renumber();
  return next;
}

bool TSurveyTree::WasCreatedHere(const TXMLNode& element) const {
  // Compares the elements themselves, not their ids, against those created since Build.
  return std::any_of(FCreated.begin(), FCreated.end(), [&](const TXMLNode& e) { return e.IsSameNode(element); });
}

// ---- Moves -------------------------------------------------------------------------------------------------

bool TSurveyTree::CanMoveUp(const TSurveyNode* node) {
  if (!node || node->Kind == snkRoot) return false;
  if (node->PreviousSibling()) return true;
  // The first item of a section can still pass into the section above, but a first sub-item cannot
  // leave its parent this way.
  return node->IsItem() && node->Parent->Kind == snkSection && node->Parent->PreviousSibling();
}

bool TSurveyTree::CanMoveDown(const TSurveyNode* node) {
  if (!node || node->Kind == snkRoot) return false;
  if (node->NextSibling()) return true;
  return node->IsItem() && node->Parent->Kind == snkSection && node->Parent->NextSibling();
}

bool TSurveyTree::CanMoveRight(const TSurveyNode* node) {
  // The previous sibling is needed because it becomes the new parent.
  return node && node->IsItem() && node->PreviousSibling();
}

bool TSurveyTree::CanMoveLeft(const TSurveyNode* node) {
  return node && node->IsItem() && node->Element.HasAttribute("parentquestionid") && node->Parent &&
         node->Parent->IsItem();
}

void TSurveyTree::MoveUp(TSurveyNode* node) {
  if (!CanMoveUp(node)) return;
  // Kept before Detach clears it. The node itself stays valid, as its ownership only passes
  // through to Attach.
  TSurveyNode* parent = node->Parent;
  if (TSurveyNode* previous = node->PreviousSibling()) {
    Attach(Detach(node), parent, previous);
  } else {
    TSurveyNode* section = parent->PreviousSibling();
    // Becomes the last top-level item of the section above. It was top-level before, so
    // parentquestionid needs no change.
    Attach(Detach(node), section, nullptr);
  }
  InsertTreeNodeData(node);
  Renumber();
}

void TSurveyTree::MoveDown(TSurveyNode* node) {
  if (!CanMoveDown(node)) return;
  TSurveyNode* parent = node->Parent;
  if (TSurveyNode* next = node->NextSibling()) {
    // Going down means standing before the sibling after next: in A, B, C, moving A finds C and
    // gives B, A, C. Without such a sibling the node goes to the end.
    TSurveyNode* after = next->NextSibling();
    Attach(Detach(node), parent, after);
  } else {
    TSurveyNode* section = parent->NextSibling();
    // In the section below the item becomes the first one, or the only one if that section is
    // empty.
    TSurveyNode* first = section->Children.empty() ? nullptr : section->Children.front().get();
    Attach(Detach(node), section, first);
  }
  InsertTreeNodeData(node);
  Renumber();
}

void TSurveyTree::MoveRight(TSurveyNode* node) {
  if (!CanMoveRight(node)) return;
  TSurveyNode* previous = node->PreviousSibling();
  // Goes behind the sub-items the previous sibling already has.
  Attach(Detach(node), previous, nullptr);
  SetParentQuestionId(node, previous);
  InsertTreeNodeData(node);
  Renumber();
}

void TSurveyTree::MoveLeft(TSurveyNode* node) {
  if (!CanMoveLeft(node)) return;
  TSurveyNode* parent = node->Parent;
  TSurveyNode* grandparent = parent->Parent;
  // The item lands directly behind its former parent, and later siblings stay where they are. With
  // 1a, 1b and 1c under Q1, moving 1b leaves 1a and 1c there and puts 1b after Q1, so in the
  // document it moves behind 1c.
  TSurveyNode* after = parent->NextSibling();
  Attach(Detach(node), grandparent, after);
  SetParentQuestionId(node, grandparent);
  InsertTreeNodeData(node);
  Renumber();
}

bool TSurveyTree::CanDrop(const TSurveyNode* dragged, const TSurveyNode* target) {
  if (!dragged || !target || dragged == target) return false;
  // Sections go only onto sections. An item may not go onto its own descendant, which would cut
  // the subtree off the tree, nor onto its present parent.
  if (dragged->Kind == snkSection) return target->Kind == snkSection;
  if (!dragged->IsItem() || target->Kind == snkRoot) return false;
  return !dragged->IsAncestorOf(target) && dragged->Parent != target;
}

void TSurveyTree::Drop(TSurveyNode* dragged, TSurveyNode* target) {
  if (!CanDrop(dragged, target)) return;
  // Positions are taken before anything is detached. A node dragged up takes the place of the
  // target, one dragged down lands behind it: in A, B, C, dropping C on A gives C, A, B, and
  // dropping A on C gives B, C, A.
  const std::vector<TSurveyNode*> order = Nodes();
  const auto position = [&order](const TSurveyNode* node) { return std::find(order.begin(), order.end(), node); };
  const bool stoodBelow = position(dragged) > position(target);
  // On a section the item becomes the last top-level one, whatever its depth was before.
  if (target->Kind == snkSection && dragged->IsItem()) {
    Attach(Detach(dragged), target, nullptr);
    dragged->Element.RemoveAttribute("parentquestionid");
  } else {
    std::unique_ptr<TSurveyNode> owned = Detach(dragged);
    TSurveyNode* before = stoodBelow ? target : target->NextSibling();
    Attach(std::move(owned), target->Parent, before);
    if (dragged->IsItem()) SetParentQuestionId(dragged, target->Parent);
  }
  InsertTreeNodeData(dragged);
  Renumber();
}

// ---- Check boxes and names ----------------------------------------------------------------------------------

void TSurveyTree::ToggleCheck(TSurveyNode* node) {
  if (!node) return;
  node->Element.RemoveAttribute("wasenabled");
  std::vector<TSurveyNode*> below;
  Descendants(node, below);
  if (node->Checked) {
    node->Element.SetAttribute("enabled", "0");
    // Before everything below is excluded, each element notes its own state in wasenabled. If 1a
    // was included and 1b excluded, only 1b gets wasenabled "0", and both get enabled "0".
    for (TSurveyNode* descendant : below) {
      const TXMLNode& element = descendant->Element;
      if (element.HasAttribute("enabled"))
        element.SetAttribute("wasenabled", element.GetAttribute("enabled"));
      else
        element.RemoveAttribute("wasenabled");
      element.SetAttribute("enabled", "0");
    }
  } else {
    node->Element.RemoveAttribute("enabled");
    // An included item needs included parents, so excluded ones are switched on up to the first
    // that is not. Their other children stay excluded.
    for (TSurveyNode* at = node->Parent; at && IsExcludedElement(at->Element); at = at->Parent)
      at->Element.RemoveAttribute("enabled");
    for (TSurveyNode* descendant : below) {
      const TXMLNode& element = descendant->Element;
      // Brings back the noted state: 1a is included again, while 1b keeps its enabled "0".
      // Dropping the note keeps it from acting on a later change.
      if (element.GetAttribute("wasenabled") != "0") element.RemoveAttribute("enabled");
      element.RemoveAttribute("wasenabled");
    }
  }
  // All nodes are read again, since parents may have changed as well as descendants. Renumber
  // follows because captions show exclusion.
  for (TSurveyNode* at : Nodes()) at->Checked = !IsExcludedElement(at->Element);
  Renumber();
}

bool TSurveyTree::RenameSection(TSurveyNode* node, const std::string& text) {
  if (!node || node->Kind != snkSection || Trim(text).empty()) return false;
  // The check comes before any change, so a refused name leaves the section as it was. Case is
  // ignored, but the section itself is skipped, so the case of its own name can be changed.
  for (const TXMLNode& section : QuestionnaireSections(FQuestionnaire, true))
    if (!section.IsSameNode(node->Element) && AnsiSameText(section.GetAttribute("name"), text))
      throw ESectionNameError(Format(Translate(QuestionnaireEditorTextNamespace, SErrorSectionNameExists), {text}));
  const std::string previous = node->Caption;
  node->Element.SetAttribute("name", text);
  node->Caption = Caption(node);
  return text != previous;
}

void TSurveyTree::CheckDuplicateSectionNames() const {
  const std::vector<TXMLNode> sections = QuestionnaireSections(FQuestionnaire, true);
  std::vector<std::string> shared;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string name = sections[i].GetAttribute("name");
    bool listed = false;
    // A name already reported is passed over, so three sections sharing one name give a single
    // entry, in the spelling of the first.
    for (const std::string& known : shared) listed = listed || AnsiSameText(known, name);
    if (listed) continue;
    for (size_t j = i + 1; j < sections.size(); ++j)
      if (AnsiSameText(sections[j].GetAttribute("name"), name)) {
        shared.push_back(name);
        break;
      }
  }
  if (shared.empty()) return;
  // One shared name gets the same message as a refused rename; several are listed one to a line.
  if (shared.size() == 1)
    throw ESectionNameError(Format(Translate(QuestionnaireEditorTextNamespace, SErrorSectionNameExists), {shared.front()}));
  std::string lines;
  for (const std::string& name : shared) lines += (lines.empty() ? "" : "\r\n") + name;
  throw ESectionNameError(Format(Translate(QuestionnaireEditorTextNamespace, SErrorDuplicateSectionNames), {"\r\n\r\n", lines}));
}
