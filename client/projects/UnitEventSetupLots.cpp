/*
 * Edits an event's lot groups, lots and items through a tree whose nodes hold the XML elements
 * they show, so that tree and event XML change together. Creating, pasting and importing copy
 * elements into the event and hang the copies on nodes, while moves change the tree first and then
 * bring the element to the same place. Renumbering follows tree order and therefore comes after
 * the structure is settled. The move flags and the has-items flag are cached by these steps and
 * read again when the action states are built.
 */
#include "client/projects/UnitEventSetupLots.h"

#include <functional>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitSMUtilities.h"
#include "client/shell/UnitProcessXMLDisplay.h"

namespace {

// Pasted elements are compared with this URI, because a qn: prefix alone may be bound to another
// namespace.
constexpr const char* QnNamespaceURI = "quarnel-node-2.2";

std::string LotsText(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

bool Confirm(ILotsPageHost& host, const std::string& text) {
  return host.Ask(text, TMsgDlgType::mtConfirmation, mbOKCancel) == mrOk;
}

TXMLNode ParseFragment(const std::string& xml) {
  TXMLNode node = LoadXML(xml);
  EnsureQnSelection(node);
  return node;
}

// A lot group's UTC time in local time; the UTC designator is optional.
TDateTime GroupTimeLocal(std::string text) {
  // With the designator cut, "10:00:00Z" and "10:00:00" reach the converter in the same form.
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.pop_back();
  return ISOUTCToLocalDateTime(text);
}

void MarkModified(const TXMLNode& element) { element.SetAttribute("modified", "true"); }

// Marks the element and all elements below it; text and comment nodes cannot carry attributes and
// are passed over.
void MarkModifiedDeep(const TXMLNode& element) {
  MarkModified(element);
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) MarkModifiedDeep(child);
}

// A new identity on element, and on every element below it whose attribute held the old one.
void ReplaceIdentity(const TXMLNode& element, const char* attribute) {
  const std::string old = GetAttribute(element, attribute);
  const std::string id = NewGuidString();
  element.SetAttribute(attribute, id);
  // Without an old value there is nothing to match dependants by. Otherwise, when a lot's
  // internallotid changes from A to B, an item below it holding A gets B, while a descendant
  // holding C keeps C.
  if (old.empty()) return;
  std::function<void(const TXMLNode&)> walk = [&](const TXMLNode& node) {
    for (TXMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT) continue;
      if (child.HasAttribute(attribute) && child.GetAttribute(attribute) == old) child.SetAttribute(attribute, id);
      walk(child);
    }
  };
  walk(element);
}

// The tree's stamps belong to the nodes of this tree, not to a copy.
void RemoveTreeNodeIds(const TXMLNode& element) {
  element.RemoveAttribute("treenodeid");
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) RemoveTreeNodeIds(child);
}

// Works from the outside in: each level replaces its own id and the references to it further down,
// then hands on its direct children. A group pasted next to its source therefore shares no group,
// lot or item id with it.
void NewIdentities(const TXMLNode& element) {
  const std::string name = element.NodeName();
  if (name == "qn:lotgroup") {
    ReplaceIdentity(element, "internallotgroupid");
    element.RemoveAttribute("timelocked");
    for (const TXMLNode& lot : element.SelectNodes("qn:lot")) NewIdentities(lot);
  } else if (name == "qn:lot") {
    ReplaceIdentity(element, "internallotid");
    for (const TXMLNode& item : element.SelectNodes("qn:items/qn:item")) NewIdentities(item);
  } else if (name == "qn:item") {
    ReplaceIdentity(element, "internalitemid");
  }
}

}  // namespace

namespace {

TXMLNode LotsWizardEntry() {
  return GXslDefinitions ? SelectNode(GXslDefinitions, "qnxsl:wizards/qnxsl:wizard[@name=\"eventsetuplots\"]")
                         : TXMLNode();
}

}  // namespace

// Without an href from the catalogue the built-in stylesheet path is used. A null element is
// rendered as an empty qn:lotgroups, so the transformation has an input even when nothing is
// selected.
std::string LotsPreviewHTML(const TXMLNode& element) {
  const std::string href = GetAttribute(LotsWizardEntry(), "href");
  const std::string path = GXslRootFolder + (href.empty() ? "wizards/eventsetuplots.xsl" : href);
  const TXMLNode shown = element ? element : ParseFragment("<qn:lotgroups xmlns:qn=\"quarnel-node-2.2\" />");
  const std::string html = GetStylesheet(path).CreateProcessor().Transform(shown);
  TProcessXMLDisplay display(GLocaleDefinitions);
  return display.ProcessText(html, false);
}

std::string LotsPreviewBaseFolder() {
  // The catalogue's base page, or the theme's folder without one.
  const std::string href = GetAttribute(LotsWizardEntry(), "htmlhref");
  return GWebRootFolder + (href.empty() ? std::string("default/") : href);
}

// A missing or non-numeric lottypeid counts as 1, and an unlisted number such as 7 also ends up as
// lnkStandardLot. A null or foreign element gives -1, on which UpdateLotNodeImage leaves the
// node's kind as it is.
int LotNodeKindOf(const TXMLNode& element) {
  const std::string name = element ? element.NodeName() : std::string();
  if (name == "qn:lotgroup") return lnkLotGroup;
  if (name == "qn:item") return lnkItem;
  if (name != "qn:lot") return -1;
  switch (StrToIntDef(GetAttribute(element, "lottypeid"), 1)) {
    case 2: return lnkItemBidLot;
    case 3: return lnkPakkorLot;
    case 4: return lnkLumoraLot;
    default: return lnkStandardLot;
  }
}

TEventSetupLots::TEventSetupLots(ILotsTree& tree, ILotsPageHost& host, TEventSetupDocument& document)
    : FTree(tree), FHost(host), FDocument(document) {}

// ---- Tree helpers -----------------------------------------------------------------------------

int TEventSetupLots::IndexOf(TLotNode node) const {
  // Lot groups have a null parent, which addresses the root level, so the same scan serves all
  // levels.
  const TLotNode parent = FTree.Parent(node);
  const int count = FTree.ChildCount(parent);
  for (int i = 0; i < count; ++i)
    if (FTree.Child(parent, i) == node) return i;
  return -1;
}

TLotNode TEventSetupLots::NextSibling(TLotNode node) const {
  const TLotNode parent = FTree.Parent(node);
  const int index = IndexOf(node);
  return index + 1 < FTree.ChildCount(parent) ? FTree.Child(parent, index + 1) : nullptr;
}

TLotNode TEventSetupLots::PrevSibling(TLotNode node) const {
  const int index = IndexOf(node);
  return index > 0 ? FTree.Child(FTree.Parent(node), index - 1) : nullptr;
}

// Steps in display order with parents before children: first child, else next sibling, else the
// next sibling of the nearest ancestor that has one. Null starts at the first group, and the null
// after the last node ends a loop. For group G with lots A (item a) and B the order is G, A, a, B.
TLotNode TEventSetupLots::NextNode(TLotNode node) const {
  if (!node) return FTree.ChildCount(nullptr) > 0 ? FTree.Child(nullptr, 0) : nullptr;
  if (FTree.ChildCount(node) > 0) return FTree.Child(node, 0);
  for (TLotNode up = node; up; up = FTree.Parent(up))
    if (TLotNode next = NextSibling(up)) return next;
  return nullptr;
}

// The exact reverse of NextNode. The node before a sibling's successor is the last node deep
// inside that sibling: from B in G, A (item a), B it is a, not A. A first child goes back to its
// parent, and the first group to null.
TLotNode TEventSetupLots::PrevNode(TLotNode node) const {
  TLotNode prev = PrevSibling(node);
  if (!prev) return FTree.Parent(node);
  while (FTree.ChildCount(prev) > 0) prev = FTree.Child(prev, FTree.ChildCount(prev) - 1);
  return prev;
}

// Counts rows over the whole tree, collapsed branches included. The drag code compares two of
// these to tell whether a drop goes up or down.
int TEventSetupLots::AbsoluteIndex(TLotNode node) const {
  int index = 0;
  for (TLotNode n = NextNode(nullptr); n; n = NextNode(n), ++index)
    if (n == node) return index;
  return -1;
}

// Groups are level 0, lots 1 and items 2; null gives -1.
int TEventSetupLots::Level(TLotNode node) const {
  int level = -1;
  for (TLotNode n = node; n; n = FTree.Parent(n)) ++level;
  return level;
}

// Climbs to the ancestor at the wanted level, so a selected item yields its lot for level 1 and
// its group for level 0. A node that already lies higher yields null: a selected group has no lot.
TLotNode TEventSetupLots::NodeAtLevel(TLotNode node, int level) const {
  if (!node || Level(node) < level) return nullptr;
  while (Level(node) > level) node = FTree.Parent(node);
  return node;
}

// Puts node in front of the first child, or appends it when the parent is empty. A node that is
// already first stays put, as it cannot be moved before itself.
void TEventSetupLots::MoveFirst(TLotNode node, TLotNode parent) {
  if (FTree.ChildCount(parent) > 0) {
    const TLotNode first = FTree.Child(parent, 0);
    if (first != node) FTree.MoveBefore(node, first);
  } else {
    FTree.MoveLast(node, parent);
  }
}

// Expressed as a move before the target's next sibling, or as an append when the target is last.
// If that next sibling is node itself, it is already in place.
void TEventSetupLots::MoveAfter(TLotNode node, TLotNode target) {
  if (TLotNode next = NextSibling(target)) {
    if (next != node) FTree.MoveBefore(node, next);
  } else {
    FTree.MoveLast(node, FTree.Parent(target));
  }
}

// The callers compare this value as text, which follows time order as long as the times are
// written in the same form. An empty end time sorts before every other.
std::string TEventSetupLots::EndTime(TLotNode group) const { return GetAttribute(FTree.Xml(group), "endtime"); }

// Adds the container when the event has none, so callers can append to the result at once. Code
// that only looks at groups selects them from Event() instead and leaves the event unchanged.
TXMLNode TEventSetupLots::LotGroups() {
  TXMLNode groups = Event().SelectSingleNode("qn:lotgroups");
  if (!groups) groups = AppendElement(Event(), "qn:lotgroups");
  return groups;
}

std::string TEventSetupLots::EventText() const { return Event().Xml(); }

// ---- Nodes --------------------------------------------------------------------------------------

void TEventSetupLots::UpdateLotNodeImage(TLotNode node) {
  const int kind = LotNodeKindOf(FTree.Xml(node));
  if (kind >= 0) FTree.SetKind(node, kind);
}

// The number shown is read from the element, for instance "3. Steel" for lotid 3, so the caption
// goes stale when numbers change. RenumberLotNode ends with this call for that reason.
void TEventSetupLots::UpdateLotNodeCaption(TLotNode node) {
  const TXMLNode element = FTree.Xml(node);
  if (!element) return;
  if (FTree.Kind(node) == lnkLotGroup) {
    FTree.SetCaption(node, Format(LotsText(SCaptionLotGroup), {StrToIntDef(GetAttribute(element, "lotgroupid"), 0),
                                                           GetAttribute(element, "name")}));
  } else {
    const char* number = FTree.Kind(node) == lnkItem ? "itemid" : "lotid";
    FTree.SetCaption(node, GetAttribute(element, number) + ". " + GetAttribute(element, "name"));
  }
}

void TEventSetupLots::RebuildLotNodeChildren(TLotNode node) {
  // Read before the children are deleted, so that an open branch can be opened again at the end.
  // Node handles below this node must not be used after the rebuild.
  const bool expanded = FTree.Expanded(node);
  FTree.DeleteChildren(node);
  const TXMLNode element = FTree.Xml(node);
  const int kind = FTree.Kind(node);
  TXMLNodeList children;
  if (kind == lnkLotGroup)
    children = element.SelectNodes("qn:lot");
  else if (IsItemBearingKind(kind))
    children = element.SelectNodes("qn:items/qn:item");
  // RefreshLotNode calls back into this method for each child. The recursion ends at the items,
  // whose kind selects no children.
  for (const TXMLNode& child : children) {
    const TLotNode childNode = FTree.AddChild(node, GetAttribute(child, "name"));
    // The element has to be on the node before the refresh, which takes kind, caption and children
    // from it.
    FTree.SetXml(childNode, child);
    RefreshLotNode(childNode);
  }
  if (expanded) FTree.Expand(node, true);
}

void TEventSetupLots::RefreshLotNode(TLotNode node) {
  // The kind comes first, because both the caption and the choice of children depend on it.
  UpdateLotNodeImage(node);
  UpdateLotNodeCaption(node);
  RebuildLotNodeChildren(node);
}

// A single qn:itembid in the bid history is enough. NewItem, Delete, Cut, Paste and moves between
// lots then refuse to change which items the lot holds; reordering inside the lot stays possible.
bool TEventSetupLots::LotHasItemBids(TLotNode lot) const {
  const TXMLNode element = FTree.Xml(lot);
  return element && element.SelectSingleNode("qn:bidhistory/qn:bid/qn:itembid");
}

// Looks for a non-percentage entry that concerns this lot: one without internallotid matches every
// lot, one with it only the lot named. The id goes through XPathStringLiteral so that quotes
// inside it cannot break the expression.
bool TEventSetupLots::LotHasNominalFactor(const TXMLNode& lot) const {
  return NodeExists(Event(), "qn:eventwexels/qn:eventwexel[@ispercent = \"0\"]/qn:attendeewexel[(not(@internallotid)) "
                             "or (@internallotid = " +
                                 XPathStringLiteral(GetAttribute(lot, "internallotid")) + ")]");
}

// Published is the default: it holds without a loaded document and when the attribute is missing
// or not a number. Any other number than 1, such as 0, means unpublished.
bool TEventSetupLots::LotsPublished() const {
  if (!FDocument.Loaded()) return true;
  return StrToIntDef(GetAttribute(Event(), "havelotspublished"), 1) == 1;
}

// ---- Entering the page ------------------------------------------------------------------------

void TEventSetupLots::EnterLotsPage() {
  FTree.BeginUpdate();
  FTree.Clear();
  FTree.EndUpdate();
  const TXMLNodeList groups = Event().SelectNodes("qn:lotgroups/qn:lotgroup");
  if (groups.Empty()) {
    // NewLotGroup shows the preview itself when a group was created, so only a cancelled dialog
    // needs it here.
    if (!NewLotGroup()) FHost.ShowPreview();
    return;
  }
  FTree.BeginUpdate();
  for (const TXMLNode& group : groups) {
    const TLotNode node = FTree.AddChild(nullptr, GetAttribute(group, "name"));
    FTree.SetXml(node, group);
    RefreshLotNode(node);
  }
  FDocument.StampLotExchangeRates();
  // The list was not empty, so a first node exists.
  FTree.Select(FTree.Child(nullptr, 0));
  RenumberLots();
  for (int i = 0; i < FTree.ChildCount(nullptr); ++i) FTree.Expand(FTree.Child(nullptr, i), true);
  FTree.EndUpdate();
  // Comes last because the move flags depend on the selection and on the complete set of siblings.
  UpdateMoveActions();
}

// ---- Creating -----------------------------------------------------------------------------------

TLotNode TEventSetupLots::AddLotGroupNode(const TXMLNode& groupElement) {
  // The node gets the copy that now belongs to the event, not the caller's fragment; otherwise
  // later edits would miss the event.
  const TXMLNode group = AppendNodeCopy(groupElement, LotGroups());
  const TLotNode node = FTree.AddChild(nullptr, GetAttribute(group, "name"));
  FTree.SetXml(node, group);
  RefreshLotNode(node);
  FTree.Select(node);
  // Sorting needs the node to be in the tree with its element, since it compares end times with
  // the neighbouring nodes.
  PlaceLotGroupByEndTime(node);
  return node;
}

TLotNode TEventSetupLots::NewLotGroup() {
  std::string xml;
  // The empty first argument stands for a group that does not exist yet. On cancel null is
  // returned and the event is unchanged.
  if (!FHost.EditLotGroup({}, EventText(), xml)) return nullptr;
  const TLotNode node = AddLotGroupNode(ParseFragment(xml));
  RenumberLots();
  FHost.ShowPreview();
  FHost.SetChanged();
  return node;
}

TLotNode TEventSetupLots::AddLotNode(TLotNode group, const TXMLNode& lotElement) {
  const TLotNode node = FTree.AddChild(group, GetAttribute(lotElement, "name"));
  const TXMLNode lot = AppendNodeCopy(lotElement, FTree.Xml(group));
  FTree.SetXml(node, lot);
  // No caption is set here: RenumberLots writes it once the lot has its final number.
  UpdateLotNodeImage(node);
  RebuildLotNodeChildren(node);
  RenumberLots();
  FTree.Select(node);
  return node;
}

void TEventSetupLots::NewLot(int lotType) {
  // Whatever is selected inside a group, be it the group, a lot or an item, leads to that group.
  const TLotNode group = NodeAtLevel(FTree.Selected(), 0);
  if (!group) return;
  std::string xml;
  if (!FHost.EditLot({}, EventText(), lotType, xml)) return;
  AddLotNode(group, ParseFragment(xml));
  FHost.SetChanged();
}

// Covers the packages of all groups and goes by the presence of the deleted attribute, whatever
// its value. It runs after a lot dialog's XML has been put into the event, so that the members are
// recorded as deletions instead of staying in the package.
void TEventSetupLots::MoveDeletedPackageMembers() {
  FDocument.MoveNodesToDeletions("qn:lotgroups/qn:lotgroup/qn:lot/qn:metalots/qn:metalot[@deleted]");
}

void TEventSetupLots::NewPackagedLot(int lotType) {
  const TLotNode group = NodeAtLevel(FTree.Selected(), 0);
  if (!group) return;
  std::string xml;
  if (!FHost.EditLot({}, EventText(), lotType, xml)) return;
  // The caption stays empty until RenumberLots, which builds it from the element and the new
  // number.
  const TLotNode node = FTree.AddChild(group, {});
  const TXMLNode lot = AppendNodeCopy(ParseFragment(xml), FTree.Xml(group));
  FTree.SetXml(node, lot);
  UpdateLotNodeImage(node);
  MoveDeletedPackageMembers();
  RenumberLots();
  FTree.Select(node);
  FHost.SetChanged();
}

TLotNode TEventSetupLots::AddItemNode(TLotNode node, const TXMLNode& itemElement) {
  // The caller may pass the lot or one of its items, but not a group, which has no node at level
  // 1.
  const TLotNode lot = NodeAtLevel(node, 1);
  const TLotNode itemNode = FTree.AddChild(lot, GetAttribute(itemElement, "name"));
  // Must be set before RenumberLots, which decides by the kind whether to write itemid, lotid or
  // lotgroupid.
  FTree.SetKind(itemNode, lnkItem);
  const TXMLNode lotElement = FTree.Xml(lot);
  TXMLNode items = lotElement.SelectSingleNode("qn:items");
  if (!items) items = AppendElement(lotElement, "qn:items");
  const TXMLNode item = AppendNodeCopy(itemElement, items);
  FTree.SetXml(itemNode, item);
  RenumberLots();
  FTree.Select(itemNode);
  return itemNode;
}

void TEventSetupLots::NewItem() {
  const TLotNode lot = NodeAtLevel(FTree.Selected(), 1);
  if (!lot || !IsItemBearingKind(FTree.Kind(lot))) return;
  if (LotHasItemBids(lot)) throw EEventSetupError(LotsText(SCannotCreateNewLineItem));
  const TXMLNode element = FTree.Xml(lot);
  // The switch is offered only when a second item is about to join a lot of type 1 that has no
  // bids and no nominal factor. Yes makes it type 2 without per-unit pricing, No adds the item to
  // the lot as it is, and anything else gives up.
  if (GetAttribute(element, "lottypeid") == "1" && !element.SelectSingleNode("qn:bidhistory/qn:bid") &&
      !LotHasNominalFactor(element) && element.SelectNodes("qn:items/qn:item").Length() == 1) {
    const TModalResult answer = FHost.Ask(LotsText(SPromptSwitchToItemBidLot), TMsgDlgType::mtConfirmation, mbYesNoCancel);
    if (answer == mrCancel || (answer != mrYes && answer != mrNo)) return;
    if (answer == mrYes) {
      element.SetAttribute("lottypeid", "2");
      element.SetAttribute("perunitpricing", "0");
      // The node's kind is derived from lottypeid, so the node is refreshed as soon as the type
      // changes.
      RefreshLotNode(lot);
    }
  }
  const Extended rate = XmlStrToFloatDef(GetAttribute(element, "originalexchangerate"), 1);
  std::string xml;
  if (!FHost.EditItem({}, EventText(), rate, true, xml)) return;
  AddItemNode(lot, ParseFragment(xml));
  FHost.SetChanged();
}

// ---- Editing ------------------------------------------------------------------------------------

void TEventSetupLots::EditProperties() {
  const TLotNode node = FTree.Selected();
  if (!node) return;
  const TXMLNode element = FTree.Xml(node);
  const int kind = FTree.Kind(node);
  std::string xml;
  if (kind == lnkLotGroup) {
    if (!FHost.EditLotGroup(element.Xml(), EventText(), xml)) return;
    // The edited element takes the old one's place in the event, and the node must be pointed at
    // it, since the old element is no longer part of the event.
    FTree.SetXml(node, ReplaceNode(element, ParseFragment(xml)));
    RefreshLotNode(node);
    // The dialog may have changed the end time, and groups are kept in the order of their end
    // times.
    PlaceLotGroupByEndTime(node);
    RenumberLots();
  } else if (kind == lnkItem) {
    if (!FHost.EditItem(element.Xml(), EventText(), 1, !LotHasItemBids(FTree.Parent(node)), xml)) return;
    FTree.SetXml(node, ReplaceNode(element, ParseFragment(xml)));
    // An item keeps its kind and has no child nodes, so renumbering, which also rewrites the
    // caption, is all the refresh it needs.
    RenumberLots();
  } else {
    const int lotType = StrToIntDef(GetAttribute(element, "lottypeid"), 1);
    if (!FHost.EditLot(element.Xml(), EventText(), lotType, xml)) return;
    FTree.SetXml(node, ReplaceNode(element, ParseFragment(xml)));
    RefreshLotNode(node);
    MoveDeletedPackageMembers();
    RenumberLots();
  }
  FHost.SetChanged();
  FHost.ShowPreview();
}

// ---- Deleting -----------------------------------------------------------------------------------

void TEventSetupLots::RefuseItemChangeOnBids(TLotNode node, const char* message) const {
  // Applies to items only; null, lots and groups pass without an error.
  if (node && FTree.Kind(node) == lnkItem && LotHasItemBids(FTree.Parent(node)))
    throw EEventSetupError(LotsText(message));
}

void TEventSetupLots::Delete() {
  const TLotNode node = FTree.Selected();
  if (!node) return;
  const int kind = FTree.Kind(node);
  std::string question;
  if (kind == lnkLotGroup) {
    question = LotsText(SPromptDeleteLotGroup);
  } else if (kind == lnkItem) {
    // Checked before the question, so the user is not asked to confirm a deletion that is then
    // refused.
    RefuseItemChangeOnBids(node, SCannotDeleteLineItem);
    question = LotsText(SPromptDeleteItem);
  } else {
    question = LotsText(SPromptDeleteLot);
  }
  if (FTree.ChildCount(node) > 0) question += "\r\n" + LotsText(SPromptDeleteLotWithChildren);
  if (!Confirm(FHost, question)) return;
  DeleteSelectedLotNode();
}

// Removes the lot from the packages of every group, not only its own, and records the removed
// members as deletions.
void TEventSetupLots::TakeOutOfPackages(const TXMLNode& lot) {
  FDocument.MoveNodesToDeletions("qn:lotgroups/qn:lotgroup/qn:lot/qn:metalots/qn:metalot[@internallotid = " +
                                 XPathStringLiteral(GetAttribute(lot, "internallotid")) + "]");
}

void TEventSetupLots::DeleteSelectedLotNode() {
  const TLotNode node = FTree.Selected();
  if (!node) return;
  // The node to select afterwards is chosen while the old one still has its neighbours: the next
  // sibling, else the previous one, else the parent. Null remains only when the last group is
  // deleted.
  TLotNode next = NextSibling(node);
  if (!next) next = PrevSibling(node);
  if (!next) next = FTree.Parent(node);
  const TXMLNode element = FTree.Xml(node);
  const int kind = FTree.Kind(node);
  if (IsLotKind(kind)) {
    TakeOutOfPackages(element);
  } else if (kind == lnkLotGroup) {
    // The group's lots go with it; packages elsewhere must not keep them as members.
    for (const TXMLNode& lot : element.SelectNodes("qn:lot")) TakeOutOfPackages(lot);
  }
  FDocument.MoveNodeToDeletions(element);
  FTree.BeginUpdate();
  FTree.DeleteNode(node);
  FTree.EndUpdate();
  if (next)
    FTree.Select(next);
  else
    FHost.ShowPreview();
  RenumberLots();
  UpdateMoveActions();
  FHost.SetChanged();
}

// ---- Clipboard ----------------------------------------------------------------------------------

void TEventSetupLots::StripLotElement(const TXMLNode& element) {
  // Only these elements survive, at every depth; bid history, text, comments and foreign elements
  // are dropped, while attributes stay. A copied lot therefore arrives with its items and package
  // members but without bids.
  static const char* const kept[] = {"qn:lotgroup", "qn:items", "qn:metalots", "qn:metalot", "qn:lot", "qn:item"};
  TXMLNode child = element.FirstChild();
  while (child) {
    // Fetched before the child may be removed, because a removed node no longer leads to its
    // siblings.
    const TXMLNode next = child.NextSibling();
    bool keep = false;
    if (child.NodeType() == NODE_ELEMENT && child.NamespaceURI() == QnNamespaceURI) {
      const std::string name = child.NodeName();
      for (const char* k : kept) keep = keep || name == k;
    }
    if (keep)
      StripLotElement(child);
    else
      element.RemoveChild(child);
    child = next;
  }
}

std::string TEventSetupLots::ClipboardRootName(const std::string& text) {
  // Scans the text instead of parsing it, which is enough to decide whether Paste is offered. A
  // lot's XML behind a declaration gives "qn:lot"; an empty clipboard, plain text, an unclosed
  // declaration or a name without a delimiter after it gives an empty string.
  size_t start = text.find_first_not_of(" \t\r\n");
  // An XML declaration or comments before the root are allowed.
  while (start != std::string::npos && text.compare(start, 2, "<?") == 0) {
    const size_t end = text.find("?>", start);
    if (end == std::string::npos) return {};
    start = text.find_first_not_of(" \t\r\n", end + 2);
  }
  if (start == std::string::npos || text[start] != '<') return {};
  const size_t end = text.find_first_of(" \t\r\n/>", start + 1);
  if (end == std::string::npos) return {};
  return text.substr(start + 1, end - start - 1);
}

void TEventSetupLots::Copy() {
  const TLotNode node = FTree.Selected();
  if (!node) return;
  // Works on a deep clone, because the stripping below would otherwise remove bids and other
  // content from the event itself.
  const TXMLNode copy = FTree.Xml(node).CloneNode(true);
  SetAttribute(copy, "internaleventid", GetAttribute(Event(), "internaleventid"));
  StripLotElement(copy);
  RemoveTreeNodeIds(copy);
  FHost.SetClipboardText(copy.Xml());
}

void TEventSetupLots::Cut() {
  const TLotNode node = FTree.Selected();
  if (!node) return;
  // Cutting an item is deleting it: the bids on its lot forbid it the same way.
  RefuseItemChangeOnBids(node, SCannotDeleteLineItem);
  // Copy reads the selected node, so it has to run before the deletion.
  Copy();
  DeleteSelectedLotNode();
}

// Decides by the root name alone. A group can go into any loaded event, a lot needs some selection
// to find its group, and for an item the kind of the selected node counts.
bool TEventSetupLots::PasteEnabled() const {
  if (!FDocument.Loaded() || !FHost.PageActive()) return false;
  const std::string root = ClipboardRootName(FHost.ClipboardText());
  const TLotNode selected = FTree.Selected();
  if (root == "qn:lotgroup") return true;
  if (root == "qn:lot") return selected != nullptr;
  if (root == "qn:item") return selected && (FTree.Kind(selected) == 1 || FTree.Kind(selected) == 2 || FTree.Kind(selected) == 5);
  return false;
}

void TEventSetupLots::Paste() {
  // The branches below rely on the selection that PasteEnabled demands for lots and items.
  if (!PasteEnabled()) return;
  TXMLNode fragment;
  try {
    fragment = ParseFragment(FHost.ClipboardText());
  } catch (const std::exception&) {
    throw EEventSetupError(LotsText(SErrorPaste));
  }
  const std::string root = fragment.NodeName();
  // PasteEnabled has only seen the name in the text; after parsing, the namespace behind the
  // prefix is checked too.
  if (fragment.NamespaceURI() != QnNamespaceURI || (root != "qn:lotgroup" && root != "qn:lot" && root != "qn:item"))
    throw EEventSetupError(LotsText(SErrorPaste));
  const TLotNode selected = FTree.Selected();
  if (root == "qn:item") {
    const TLotNode lot = NodeAtLevel(selected, 1);
    // A new item on a lot with item bids would invalidate them, as New Item says.
    if (LotHasItemBids(lot)) throw EEventSetupError(LotsText(SCannotCreateNewLineItem));
  }
  // Repeated here although Copy strips as well, since the clipboard text may have another source.
  StripLotElement(fragment);
  RemoveTreeNodeIds(fragment);
  // Runs before the parent ids are written below: it renews only the ids of the pasted elements,
  // and the fragment still names the group or lot it was copied from.
  NewIdentities(fragment);
  MarkModifiedDeep(fragment);
  const std::string eventId = GetAttribute(Event(), "internaleventid");
  if (root == "qn:lot") {
    const TLotNode group = NodeAtLevel(selected, 0);
    fragment.SetAttribute("internallotgroupid", GetAttribute(FTree.Xml(group), "internallotgroupid"));
    SetAttribute(fragment, "internaleventid", eventId);
    AddLotNode(group, fragment);
  } else if (root == "qn:item") {
    const TLotNode lot = NodeAtLevel(selected, 1);
    fragment.SetAttribute("internallotid", GetAttribute(FTree.Xml(lot), "internallotid"));
    AddItemNode(lot, fragment);
  } else {
    SetAttribute(fragment, "internaleventid", eventId);
    AddLotGroupNode(fragment);
  }
  // A pasted package brings its member list along. A member stays if a lot with its id exists in
  // any group of this event; otherwise it would point to nothing and is detached.
  for (const TXMLNode& member : Event().SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:metalots/qn:metalot")) {
    if (!NodeExists(Event(), "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                 XPathStringLiteral(GetAttribute(member, "internallotid")) + "]"))
      member.Detach();
  }
  RenumberLots();
  FHost.ShowPreview();
  FHost.SetChanged();
}

// ---- Renumbering --------------------------------------------------------------------------------

void TEventSetupLots::RenumberLotNode(TLotNode node, int number) {
  const TXMLNode element = FTree.Xml(node);
  if (!element) return;
  const int kind = FTree.Kind(node);
  // Writes and marks only on a difference, so untouched elements are not reported as modified.
  // After deleting lot 2 of 3, the former lot 3 becomes 2 and is marked, while lot 1 stays as it
  // was.
  auto writeNumber = [&](const char* attribute, int value) {
    const std::string text = std::to_string(value);
    if (GetAttribute(element, attribute) != text) {
      element.SetAttribute(attribute, text);
      MarkModified(element);
    }
  };
  if (kind == lnkLotGroup) {
    // A number of -1 means "take it from the position": the first sibling gets 1.
    writeNumber("lotgroupid", number == -1 ? IndexOf(node) + 1 : number);
  } else if (kind == lnkItem) {
    writeNumber("itemid", number == -1 ? IndexOf(node) + 1 : number);
    const TLotNode lotNode = FTree.Parent(node);
    const TXMLNode lot = FTree.Xml(lotNode);
    const TXMLNode items = element.ParentNode();
    // The tree decides where an item belongs. If its element does not sit in the qn:items of the
    // lot shown above it, it is moved to the front of that container, which is created when
    // missing.
    if (lot && !(items && items.ParentNode() == lot)) {
      TXMLNode target = lot.SelectSingleNode("qn:items");
      if (!target) target = AppendElement(lot, "qn:items");
      target.InsertBefore(element, target.FirstChild());
      FTree.SetXml(node, element);
      MarkModified(element);
    }
    // A moved item's element already sits in its new lot (SyncLotNodeXml), so its lot id is
    // brought along whenever it differs, not only when the element had to be moved here.
    const std::string lotId = GetAttribute(lot, "internallotid");
    if (lot && GetAttribute(element, "internallotid") != lotId) {
      element.SetAttribute("internallotid", lotId);
      MarkModified(element);
    }
  } else if (IsLotKind(kind)) {
    if (number == -1) {
      // Lots are numbered through the whole event, not per group, by counting the lots before this
      // one in display order. With two lots in the first group, the first lot of the second group
      // gets 3.
      number = 1;
      for (TLotNode n = PrevNode(node); n; n = PrevNode(n))
        if (IsLotKind(FTree.Kind(n))) ++number;
    }
    writeNumber("lotid", number);
    const TXMLNode group = FTree.Xml(FTree.Parent(node));
    if (group) {
      // As with items, an element that lies under another group than the tree shows is brought
      // into the right one, at the front.
      if (element.ParentNode() != group) {
        group.InsertBefore(element, group.FirstChild());
        FTree.SetXml(node, element);
        MarkModified(element);
      }
      element.SetAttribute("internallotgroupid", GetAttribute(group, "internallotgroupid"));
    }
  }
  UpdateLotNodeCaption(node);
}

// One pass in display order. Lots receive a running counter, which spares each of them the
// backward count, and groups and items get -1 to be numbered within their parent.
void TEventSetupLots::RenumberLots() {
  int number = 0;
  for (TLotNode node = NextNode(nullptr); node; node = NextNode(node))
    RenumberLotNode(node, IsLotKind(FTree.Kind(node)) ? ++number : -1);
  // Kept for ActionStates, which offers packaged lots only when the event has an item; every
  // change of structure therefore has to end in a renumbering.
  FHasItems = NodeExists(Event(), "qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item");
}

// ---- Moving -------------------------------------------------------------------------------------

TLotNode TEventSetupLots::NearestFreeLot(TLotNode item, bool forward) const {
  // Going backwards, the walk meets the item's own lot before any other, so that lot has to be
  // skipped explicitly. The search crosses group borders and passes over lots with item bids and
  // lots whose kind bears no items.
  const TLotNode own = FTree.Parent(item);
  for (TLotNode n = forward ? NextNode(item) : PrevNode(item); n; n = forward ? NextNode(n) : PrevNode(n))
    if (n != own && IsItemBearingKind(FTree.Kind(n)) && !LotHasItemBids(n)) return n;
  return nullptr;
}

void TEventSetupLots::UpdateMoveActions() {
  FMoveUp = FMoveDown = false;
  const TLotNode node = FTree.Selected();
  if (!node) return;
  const int kind = FTree.Kind(node);
  if (kind == lnkLotGroup) {
    const std::string end = EndTime(node);
    // Groups stand in ascending order of end time, so a group can only change places with one that
    // ends at the same time. With ends at 10:00, 12:00 and 12:00 the second group may go down, but
    // the first may not.
    for (TLotNode n = NextSibling(node); n && !FMoveDown; n = NextSibling(n)) FMoveDown = EndTime(n) <= end;
    for (TLotNode n = PrevSibling(node); n && !FMoveUp; n = PrevSibling(n)) FMoveUp = EndTime(n) >= end;
  } else if (kind == lnkItem) {
    // Item bids only stop an item from leaving its lot; changing places with its siblings remains
    // possible.
    const bool free = !LotHasItemBids(FTree.Parent(node));
    FMoveDown = NextSibling(node) || (free && NearestFreeLot(node, true));
    FMoveUp = PrevSibling(node) || (free && NearestFreeLot(node, false));
  } else {
    const TLotNode group = FTree.Parent(node);
    // The last lot of a group can still go down if another group follows, and in the same way the
    // first lot can go up.
    FMoveDown = NextSibling(node) || NextSibling(group);
    FMoveUp = PrevSibling(node) || PrevSibling(group);
  }
}

// Moves one step in display order. A lot or item that is already first goes to the end of the
// previous group or of the nearest free lot before it; a first group stays where it is.
void TEventSetupLots::MoveNodeUp(TLotNode node) {
  const int kind = FTree.Kind(node);
  FTree.BeginUpdate();
  if (TLotNode prev = PrevSibling(node)) {
    FTree.MoveBefore(node, prev);
  } else if (IsLotKind(kind)) {
    if (TLotNode group = PrevSibling(FTree.Parent(node))) FTree.MoveLast(node, group);
  } else if (kind == lnkItem && !LotHasItemBids(FTree.Parent(node))) {
    if (TLotNode lot = NearestFreeLot(node, false)) FTree.MoveLast(node, lot);
  }
  FTree.EndUpdate();
  AfterMove(node);
}

void TEventSetupLots::MoveNodeDown(TLotNode node) {
  const int kind = FTree.Kind(node);
  FTree.BeginUpdate();
  if (TLotNode next = NextSibling(node)) {
    // Passing the next sibling means standing before the one after it, or at the end if there is
    // none.
    if (TLotNode after = NextSibling(next))
      FTree.MoveBefore(node, after);
    else
      FTree.MoveLast(node, FTree.Parent(node));
  } else if (IsLotKind(kind)) {
    // Going down, the lot enters the next group at the front, which mirrors MoveNodeUp entering at
    // the end.
    if (TLotNode group = NextSibling(FTree.Parent(node))) MoveFirst(node, group);
  } else if (kind == lnkItem && !LotHasItemBids(FTree.Parent(node))) {
    if (TLotNode lot = NearestFreeLot(node, true)) MoveFirst(node, lot);
  }
  FTree.EndUpdate();
  AfterMove(node);
}

void TEventSetupLots::AfterMove(TLotNode node) {
  FTree.Select(node);
  // The element must follow the node before renumbering. Otherwise RenumberLotNode would find a
  // lot or item under its old parent and put it at the front of the new one instead of at its
  // place in the tree.
  SyncLotNodeXml(node);
  RenumberLots();
  UpdateMoveActions();
  FHost.ShowPreview();
  FHost.SetChanged();
}

// Relies on the flag from the last UpdateMoveActions, so the flags must match the current
// selection.
void TEventSetupLots::MoveUp() {
  if (TLotNode node = FTree.Selected(); node && FMoveUp) MoveNodeUp(node);
}

void TEventSetupLots::MoveDown() {
  if (TLotNode node = FTree.Selected(); node && FMoveDown) MoveNodeDown(node);
}

void TEventSetupLots::PlaceLotGroupByEndTime(TLotNode group) {
  UpdateMoveActions();
  // Moves the group step by step until neither neighbour is out of order. A group ending at 10:00
  // that is appended behind 09:00, 11:00 and 13:00 goes up twice. The comparisons are strict, so
  // groups with equal end times do not pass each other and the loop comes to an end.
  for (;;) {
    const std::string end = EndTime(group);
    const TLotNode next = NextSibling(group);
    const TLotNode prev = PrevSibling(group);
    if (next && EndTime(next) < end)
      MoveNodeDown(group);
    else if (prev && EndTime(prev) > end)
      MoveNodeUp(group);
    else
      break;
  }
  // Needed when no step was taken, as only the moves renumber.
  RenumberLotNode(group, -1);
}

void TEventSetupLots::SyncLotNodeXml(TLotNode node) {
  const TXMLNode element = FTree.Xml(node);
  if (!element) return;
  // The tree already shows the final place, so the element leaves its old parent first and is then
  // put where the node stands.
  if (TXMLNode parent = element.ParentNode()) parent.RemoveChild(element);
  const TLotNode next = NextSibling(node);
  const TLotNode prev = PrevSibling(node);
  const TXMLNode nextElement = next ? FTree.Xml(next) : TXMLNode();
  const TXMLNode prevElement = prev ? FTree.Xml(prev) : TXMLNode();
  // The next sibling's element fixes the exact position. Without a next sibling the node is last,
  // so appending to the previous one's parent is enough; an only child falls through to its parent
  // in the tree.
  if (nextElement && nextElement.ParentNode()) {
    nextElement.ParentNode().InsertBefore(element, nextElement);
  } else if (prevElement && prevElement.ParentNode()) {
    prevElement.ParentNode().AppendChild(element);
  } else if (FTree.Kind(node) == lnkItem) {
    const TXMLNode lot = FTree.Xml(FTree.Parent(node));
    TXMLNode items = lot.SelectSingleNode("qn:items");
    if (!items) items = AppendElement(lot, "qn:items");
    items.AppendChild(element);
  } else if (TLotNode parent = FTree.Parent(node)) {
    FTree.Xml(parent).AppendChild(element);
  } else {
    // Only a group has no parent node; as the sole group it goes straight into the container.
    LotGroups().AppendChild(element);
  }
  FTree.SetXml(node, element);
  MarkModified(element);
}

// ---- Drag and drop ------------------------------------------------------------------------------

bool TEventSetupLots::CanDropLotNode(TLotNode source, TLotNode target) const {
  if (!source || !target || source == target) return false;
  // The direction matters because a drop downwards lands behind the target and a drop upwards
  // lands before it.
  const bool down = AbsoluteIndex(source) < AbsoluteIndex(target);
  const int kind = FTree.Kind(source);
  const int targetKind = FTree.Kind(target);
  if (kind == lnkLotGroup) {
    if (targetKind != lnkLotGroup) return false;
    const std::string e = EndTime(source);
    const std::string t = EndTime(target);
    // The end time must fit between the target and the group beyond it. As groups are already
    // sorted, this leaves only drops among groups that end at the same time.
    if (down) {
      const TLotNode n = NextSibling(target);
      return e >= t && (!n || e <= EndTime(n));
    }
    const TLotNode p = PrevSibling(target);
    return e <= t && (!p || e >= EndTime(p));
  }
  if (kind == lnkItem) {
    const TLotNode own = FTree.Parent(source);
    if (IsItemBearingKind(targetKind))
      return target != own && !LotHasItemBids(own) && !LotHasItemBids(target);
    if (targetKind == lnkItem) {
      const TLotNode other = FTree.Parent(target);
      // Within one lot the set of items stays the same, so item bids do not matter; between two
      // lots neither may have any.
      return other == own || (!LotHasItemBids(own) && !LotHasItemBids(other));
    }
    return false;
  }
  if (IsLotKind(kind)) {
    // A lot already belongs to its own group, so dropping it there is refused; another lot is a
    // valid target in any group.
    if (targetKind == lnkLotGroup) return target != FTree.Parent(source);
    return IsLotKind(targetKind);
  }
  return false;
}

void TEventSetupLots::DropLotNode(TLotNode source, TLotNode target) {
  if (!CanDropLotNode(source, target)) return;
  // Taken before the move, which changes the positions being compared.
  const bool down = AbsoluteIndex(source) < AbsoluteIndex(target);
  const int kind = FTree.Kind(source);
  const int targetKind = FTree.Kind(target);
  FTree.BeginUpdate();
  const bool ontoParent = (kind == lnkItem && IsItemBearingKind(targetKind)) || (IsLotKind(kind) && targetKind == lnkLotGroup);
  // Dropped onto a new parent, the node takes the end it reaches first: from above it becomes the
  // first child, from below the last.
  if (ontoParent) {
    if (down)
      MoveFirst(source, target);
    else
      FTree.MoveLast(source, target);
  } else if (down) {
    MoveAfter(source, target);
  } else {
    FTree.MoveBefore(source, target);
  }
  FTree.EndUpdate();
  FTree.Select(source);
  // As in AfterMove, the XML has to follow the tree before the end-time check and the renumbering.
  SyncLotNodeXml(source);
  if (kind == lnkLotGroup) PlaceLotGroupByEndTime(source);
  RenumberLots();
  UpdateMoveActions();
  FHost.ShowPreview();
  FHost.SetChanged();
}

// ---- Import -------------------------------------------------------------------------------------

void TEventSetupLots::ImportItems() {
  const TLotNode selected = FTree.Selected();
  const TLotNode lot = NodeAtLevel(selected, 1);
  // Without a lot at level 1 the selection is either a group or null, so it can stand in for the
  // group directly.
  const TLotNode group = lot ? FTree.Parent(lot) : selected;
  const std::string lotXml = lot && IsItemBearingKind(FTree.Kind(lot)) ? FTree.Xml(lot).Xml() : std::string();
  TLotsImportResult result;
  if (!FHost.ImportItems(lotXml, FDocument.EventType(), group == nullptr, result)) return;
  if (!result.LotGroupsXML.empty()) {
    const TXMLNode groups = ParseFragment(result.LotGroupsXML);
    // The import may deliver a single group or a container of several; both are brought into one
    // list.
    TXMLNodeList list = groups.NodeName() == "qn:lotgroup" ? TXMLNodeList({groups}) : groups.SelectNodes("qn:lotgroup");
    for (const TXMLNode& g : list) {
      AddLotGroupNode(g);
      FHost.ShowPreview();
    }
  } else if (!result.LotsXML.empty()) {
    const TXMLNode lots = ParseFragment(result.LotsXML);
    if (lots.NodeName() == "qn:lot") {
      if (result.IntoCurrentLot && lot) {
        // The imported lot takes the place of the current one, and the refresh rebuilds its kind
        // and item nodes from the new element.
        FTree.SetXml(lot, ReplaceNode(FTree.Xml(lot), lots));
        FTree.Select(lot);
        RefreshLotNode(lot);
      } else if (group) {
        AppendNodeCopy(lots, FTree.Xml(group));
        // The copy exists only in the XML so far; rebuilding the group's children creates the node
        // for it.
        RebuildLotNodeChildren(group);
      }
    } else if (lots.NodeName() == "qn:lots" && group) {
      for (const TXMLNode& l : lots.SelectNodes("qn:lot")) AppendNodeCopy(l, FTree.Xml(group));
      RebuildLotNodeChildren(group);
    }
  }
  // Numbers that came with the import are replaced by ones that follow the tree.
  RenumberLots();
  FHost.SetChanged();
}

// ---- Publishing ---------------------------------------------------------------------------------

void TEventSetupLots::PublishLots() {
  // Toggles the state LotsPublished reports. An event without the attribute counts as published,
  // so it is first asked about unpublishing and then gets "0".
  if (LotsPublished()) {
    if (!Confirm(FHost, LotsText(SPromptBeforeUnpublish))) return;
    Event().SetAttribute("havelotspublished", "0");
  } else {
    if (!Confirm(FHost, LotsText(SPromptBeforePublish))) return;
    Event().SetAttribute("havelotspublished", "1");
  }
  FHost.SetChanged();
}

// ---- Action states ------------------------------------------------------------------------------

void TEventSetupLots::SelectionChanged() {
  UpdateMoveActions();
  FHost.ShowPreview();
}

// Changes nothing and reads cached results: the move flags from UpdateMoveActions and FHasItems
// from RenumberLots. Both must have run since the last change for the states to be right.
TLotsActionStates TEventSetupLots::ActionStates(TDateTime nowLocal) const {
  TLotsActionStates states;
  if (!FDocument.Loaded()) return states;
  const TLotNode selected = FTree.Selected();
  const int kind = selected ? FTree.Kind(selected) : -1;
  const int type = FDocument.EventType();
  states.NewLot = selected != nullptr;
  states.NewPackagedLot = FHasItems && type != 2 && type != 3;
  states.NewItem = kind == 1 || kind == 2 || kind == 5;
  states.Properties = states.Delete = selected != nullptr;
  states.Cut = states.Copy = selected != nullptr && FHost.PageActive();
  states.Paste = PasteEnabled();
  states.MoveUp = FMoveUp;
  states.MoveDown = FMoveDown;
  states.LotsPublished = LotsPublished();
  states.PublishCaption = LotsText(states.LotsPublished ? SCaptionUnpublishLots : SCaptionPublishLots);
  // Publishing is possible at any time, but withdrawing only outside the span from the earliest
  // start to the latest end.
  if (!states.LotsPublished) {
    states.PublishLots = true;
  } else {
    const TXMLNodeList groups = Event().SelectNodes("qn:lotgroups/qn:lotgroup");
    if (!groups.Empty()) {
      // One span covers all groups: with 09:00 to 11:00 and 14:00 to 16:00, withdrawing is blocked
      // from 09:00 to 16:00 inclusive, also at noon. The times are compared as UTC text, and only
      // the two extremes are converted to local time.
      std::string start, end;
      for (const TXMLNode& group : groups) {
        const std::string s = GetAttribute(group, "starttime");
        const std::string e = GetAttribute(group, "endtime");
        if (!s.empty() && (start.empty() || s < start)) start = s;
        if (!e.empty() && (end.empty() || e > end)) end = e;
      }
      // Without times no group can be open.
      if (start.empty() || end.empty())
        states.PublishLots = true;
      else
        states.PublishLots = nowLocal < GroupTimeLocal(start) || nowLocal > GroupTimeLocal(end);
    }
  }
  return states;
}
