/*
 * Keeps the drop-down choices of a rule's items and bidders in step with the attributes of the
 * rule element. Load fills the lists from the event and scenario, works out the chosen option from
 * the element and hands it to Choose, which restores or stores each box's line through
 * FollowChoice. The working element is thus the memory between options, while Save writes the
 * final choice to a target element. While Element is null, Choose only records the number.
 */
#include "client/optimization/UnitConstraintSelection.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/SysUtils.h"

namespace {

void EnsureSelectionOp(const TXMLNode& node) {
  if (node) EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
}

// Captions and Ids run in parallel, except that an empty list gets the placeholder as its one
// caption and no id. Selected starts at -1 again, so a choice from an earlier fill is lost.
void Fill(TSelectionList& list, const TXMLNodeList& nodes, const char* idAttribute,
          const std::function<std::string(const TXMLNode&)>& caption, const std::string& placeholder) {
  list = TSelectionList();
  for (const TXMLNode& node : nodes) {
    list.Captions.push_back(caption(node));
    list.Ids.push_back(node.GetAttribute(idAttribute));
  }
  if (list.Ids.empty()) list.Captions.push_back(placeholder);
}

// The callers pass type 0 for bidders, 1 for item groups, 2 for items and 3 for individual items.
// Without a scenario the result is empty and the box shows its placeholder.
TXMLNodeList ScenarioAttributes(const TXMLNode& scenario, int type) {
  if (!scenario) return {};
  EnsureSelectionOp(scenario);
  return scenario.SelectNodes("op:scenario/op:attributes/op:attribute[@attributetypeid = \"" + std::to_string(type) + "\"]");
}

// The option's box follows its radio button: a box that becomes available takes the element's
// remembered value, one that is left writes its choice into the element.
void FollowChoice(TSelectionList& list, bool enabled, const TXMLNode& element, const char* key) {
  if (enabled) {
    // A line already selected wins over the element's value. An id that is empty or not in the
    // list leaves the box at -1, which IsSelectionValid reports.
    if (list.Selected < 0) {
      const std::string id = element.GetAttribute(key);
      list.Selected = -1;
      for (size_t i = 0; i < list.Ids.size(); ++i)
        if (!id.empty() && list.Ids[i] == id) {
          list.Selected = static_cast<int>(i);
          break;
        }
    }
  } else if (list.Selected >= 0) {
    SetAttribute(element, key, list.SelectedId());
    list.Selected = -1;
  }
}

}  // namespace

TConstraintBidderList DefaultConstraintBidderList() {
  return [](const TXMLNode& event) {
    EnsureSelectionOp(event);
    return SelectBiddingAttendees(event, false, false, true, "op:attendees/op:attendee");
  };
}

// Walks from the group up to the outermost itemgroup, putting each name in front: "Depot 4 > "
// becomes "North > Depot 4 > ", and the last three characters are cut off at the end.
std::string ItemGroupPathCaption(const TXMLNode& group) {
  std::string caption;
  for (TXMLNode node = group; node && node.NodeType() == NODE_ELEMENT && node.BaseName() == "itemgroup";
       node = node.ParentNode())
    caption = node.GetAttribute("name") + " > " + caption;
  return caption.size() >= 3 ? caption.substr(0, caption.size() - 3) : caption;
}

// The item's name is looked up among the event's items by the entry's boitemid, and the path comes
// from the entry's parent group. With an empty path the name stands alone.
std::string ItemGroupItemPathCaption(const TXMLNode& entry, const TXMLNode& event) {
  EnsureSelectionOp(event);
  std::string caption =
      GetNodeText(event, "op:items/op:item[@boitemid = " + XPathStringLiteral(entry.GetAttribute("boitemid")) + "]/@name");
  const std::string path = ItemGroupPathCaption(entry.ParentNode());
  return path.empty() ? caption : path + " > " + caption;
}

// ---- Items ------------------------------------------------------------------------------------------

void TConstraintItemSelection::Load(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario) {
  Element = element;
  EnsureSelectionOp(event);
  const auto tr = [](const char* literal) { return Translate(ConstraintItemSelectNamespace, literal); };
  const auto name = [](const TXMLNode& node) { return node.GetAttribute("name"); };
  Chosen = 0;
  Fill(Lists[1], event.SelectNodes("op:itemgroups//op:itemgroup"), "boitemgroupid", ItemGroupPathCaption,
       tr("_CNoItemGroups|(no item groups)"));
  Fill(Lists[2], ScenarioAttributes(scenario, 1), "attributeid", name,
       tr("_CNoItemGroupAttributes|(no item group attributes)"));
  Fill(Lists[3], event.SelectNodes("op:items/op:item"), "boitemid", name, tr("_CNoItems|(no items)"));
  Fill(Lists[4], ScenarioAttributes(scenario, 2), "attributeid", name, tr("_CNoItemAttributes|(no item attributes)"));
  Fill(Lists[5], event.SelectNodes("op:itemgroups//op:itemgroup/op:itemgroupitem"), "boitemgroupitemid",
       [&event](const TXMLNode& entry) { return ItemGroupItemPathCaption(entry, event); },
       tr("_CNoItemGroupItems|(no individual items)"));
  Fill(Lists[6], ScenarioAttributes(scenario, 3), "attributeid", name,
       tr("_CNoItemGroupItemAttributes|(no individual item attributes)"));
  // The last key present (of a list that has entries) is the one chosen.
  for (int option = 1; option < OptionCount; ++option)
    if (!Lists[option].Ids.empty() && element.HasAttribute(Keys[option]) && !element.GetAttribute(Keys[option]).empty())
      Chosen = option;
  if (ApplyIndividuallyVisible) {
    // One number stands for three boxes: 2 checks box 2 alone, and 0 or text that is no number
    // checks none.
    const int v = StrToIntDef(element.GetAttribute("applyindividually"), 0);
    for (int box = 1; box <= 3; ++box) ApplyChecked[box] = v == box;
  }
  BidTypeVisible = GetAttribute(event, "bomodeltypeid") == "1";
  // A missing or unreadable bid type becomes 2, as does one outside 0 to 2; when the choice is
  // hidden the value is 0.
  BidType = BidTypeVisible ? StrToIntDef(element.GetAttribute("bidtype"), 2) : 0;
  if (BidType < 0 || BidType > 2) BidType = 2;
  Choose(Chosen);
  Modified = false;
}

// Visits all six boxes, since the one being left has to store its id while the new one takes up
// its own. The apply boxes come last because their availability depends on Chosen.
void TConstraintItemSelection::Choose(int option) {
  Chosen = option;
  if (!Element) return;
  for (int o = 1; o < OptionCount; ++o) FollowChoice(Lists[o], o == Chosen, Element, Keys[o]);
  RefreshApply();
}

void TConstraintItemSelection::Select(int option, int index) {
  TSelectionList& list = Lists[option];
  list.Selected = list.Ids.empty() || index < 0 || index >= static_cast<int>(list.Ids.size()) ? -1 : index;
  RefreshApply();
  Modified = true;
}

// Box 1 is closed only to individual items (option 5); boxes 2 and 3 open only for the entire
// package and the attribute options 2 and 4.
bool TConstraintItemSelection::ApplyEnabled(int box) const {
  if (box == 1) return Chosen != 5;
  return Chosen == 0 || Chosen == 2 || Chosen == 4;
}

// Stores the boxes under the old availability, then works out the new one. With box 1 checked
// under option 1, a move to option 5 writes 1 and clears the boxes; on the way back no box was
// available, so the 1 survives and checks box 1 again.
void TConstraintItemSelection::RefreshApply() {
  if (!ApplyIndividuallyVisible || !Element) return;
  // While a box is available its state is the element's; a box that is not remembers nothing.
  bool anyEnabled = false;
  for (int box = 1; box <= 3; ++box) anyEnabled = anyEnabled || FApplyEnabled[box];
  if (anyEnabled) Element.SetAttribute("applyindividually", std::to_string(GetApplyIndividually()));
  const int value = StrToIntDef(Element.GetAttribute("applyindividually"), 0);
  for (int box = 1; box <= 3; ++box) {
    FApplyEnabled[box] = ApplyEnabled(box);
    ApplyChecked[box] = FApplyEnabled[box] && value == box;
  }
}

void TConstraintItemSelection::ClickApply(int box, bool checked) {
  for (int other = 1; other <= 3; ++other) ApplyChecked[other] = other == box ? checked : false;
  Modified = true;
}

int TConstraintItemSelection::GetApplyIndividually() const {
  for (int box = 1; box <= 3; ++box)
    if (FApplyEnabled[box] && ApplyChecked[box]) return box;
  return 0;
}

// All six keys are written, with an empty value for options not chosen, so the target names one
// option at most. Hidden choices leave their attributes as they are.
void TConstraintItemSelection::Save(const TXMLNode& target) const {
  for (int o = 1; o < OptionCount; ++o) SetAttribute(target, Keys[o], o == Chosen ? Lists[o].SelectedId() : "");
  if (ApplyIndividuallyVisible) target.SetAttribute("applyindividually", std::to_string(GetApplyIndividually()));
  if (BidTypeVisible) target.SetAttribute("bidtype", std::to_string(BidType));
}

// Lists[0] is never filled, so option 0 has to be answered first.
bool TConstraintItemSelection::IsSelectionValid() const { return Chosen == 0 || Lists[Chosen].Selected >= 0; }

std::string TConstraintItemSelection::GetSelectionText() const {
  if (Chosen == 0) return Translate(ConstraintItemSelectNamespace, "_CNameEntirePackage|Entire Package");
  const TSelectionList& list = Lists[Chosen];
  return list.Selected >= 0 && !list.Ids.empty() ? list.Captions[list.Selected] : "";
}

// ---- Bidders ----------------------------------------------------------------------------------------

void TConstraintBidderSelection::Load(const TXMLNode& element, const TXMLNode& event, const TXMLNode& scenario) {
  Element = element;
  const auto tr = [](const char* literal) { return Translate(ConstraintBidderSelectNamespace, literal); };
  Chosen = 0;
  // Calling an empty std::function would throw, so without one the list shows the placeholder.
  Fill(Lists[1], FBidders ? FBidders(event) : TXMLNodeList(), "eventattendeeid",
       [](const TXMLNode& attendee) { return GetUserDisplayName(attendee); }, tr("_CNoBidders|(no bidders)"));
  Fill(Lists[2], ScenarioAttributes(scenario, 0), "attributeid", [](const TXMLNode& node) { return node.GetAttribute("name"); },
       tr("_CNoBidderAttributes|(no bidder attributes)"));
  // A later kind overrides an earlier one: with both attributes filled and both lists nonempty,
  // the bidder attribute wins.
  for (int kind = 1; kind <= 2; ++kind)
    if (!Lists[kind].Ids.empty() && !element.GetAttribute(Keys[kind]).empty()) Chosen = kind;
  Choose(Chosen);
  Modified = false;
}

void TConstraintBidderSelection::Choose(int kind) {
  Chosen = kind;
  if (!Element) return;
  for (int k = 1; k <= 2; ++k) FollowChoice(Lists[k], k == Chosen, Element, Keys[k]);
}

void TConstraintBidderSelection::Select(int kind, int index) {
  TSelectionList& list = Lists[kind];
  list.Selected = list.Ids.empty() || index < 0 || index >= static_cast<int>(list.Ids.size()) ? -1 : index;
  Modified = true;
}

void TConstraintBidderSelection::Save(const TXMLNode& target) const {
  // With kind 0 both keys are written empty, which Load reads back as any bidder.
  for (int k = 1; k <= 2; ++k) SetAttribute(target, Keys[k], k == Chosen ? Lists[k].SelectedId() : "");
}

bool TConstraintBidderSelection::IsSelectionValid() const { return Chosen == 0 || Lists[Chosen].Selected >= 0; }

std::string TConstraintBidderSelection::GetSelectionText() const {
  if (Chosen == 0) return Translate(ConstraintBidderSelectNamespace, "_CDefaultName|Any Bidder");
  const TSelectionList& list = Lists[Chosen];
  return list.Selected >= 0 && !list.Ids.empty() ? list.Captions[list.Selected] : "";
}
