/*
 * Keeps a private parsed model while bids are managed. Load must come first, since the other
 * methods read or change that document. ApplyBidEntry swaps whole bid lists into it, and the
 * update methods then extract the flagged entries, so the flags in the incoming lists decide what
 * is reported as changed.
 */
#include "client/optimization/UnitBidOptimizationBidManagement.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ManagementOpDeclaration = "xmlns:op='quarnel-optimization-1.0'";

std::string ManagementText(const char* literal) { return Translate(BidOptimizationBidManagementNamespace, literal); }

// A copy of the model's list whose children only those with a change flag remain.
std::string FlaggedListXml(const TXMLNode& model, const char* listName) {
  // The list is copied into a throwaway document, so the pruning below leaves the model untouched.
  const TXMLNode holder = LoadXML(std::string("<op:event xmlns:op=\"") + OptimizationNamespaceURI + "\"/>");
  const TXMLNode list = model.SelectSingleNode(listName);
  const TXMLNode copy = list ? AppendNodeCopy(list, holder, true)
                             : AppendElementNS(holder, listName, {}, OptimizationNamespaceURI);
  for (TXMLNode child = copy.FirstChild(); child;) {
    // Taken before the removal, because a removed node no longer leads to its sibling.
    const TXMLNode next = child.NextSibling();
    // The presence of a flag counts, not its value: modified="0" stays too. Text between the
    // elements is dropped.
    if (child.NodeType() != NODE_ELEMENT || (!child.HasAttribute("modified") && !child.HasAttribute("deleted")))
      copy.RemoveChild(child);
    child = next;
  }
  return copy.Xml();
}

// Replaces the list as a whole without merging; an empty text leaves the model's list as it is.
void ReplaceList(const TXMLNode& model, const char* listName, const std::string& xml) {
  if (xml.empty()) return;
  const TXMLNode incoming = LoadXML(xml);
  const TXMLNode old = model.SelectSingleNode(listName);
  if (old) ReplaceNode(old, incoming);
  else AppendNodeCopy(incoming, model, true);
}

}  // namespace

void TBidOptimizationBidManagement::Load(const std::string& modelXml) {
  FModel = LoadXML(modelXml);
  // Both prefixes are registered here so that later selections on the model can use them.
  EnsureSelectionNamespace(FModel, "op", ManagementOpDeclaration);
  EnsureQnSelection(FModel);
}

std::string TBidOptimizationBidManagement::InternalEventId() const { return GetAttribute(FModel, "internaleventid"); }

std::vector<TBidOptimizationBidManagement::TBidder> TBidOptimizationBidManagement::Bidders() const {
  std::vector<TBidder> bidders;
  for (const TXMLNode& attendee : SelectBiddingAttendees(FModel, false, false, true, "op:attendees/op:attendee"))
    bidders.push_back({GetUserDisplayName(attendee),
                       ManagementText(UserHasPermission(attendee, 1205) ? SCaptionQualifiedBidder : SCaptionUnqualifiedBidder),
                       GetAttribute(attendee, "eventattendeeid")});
  // The stable sort keeps bidders with equal captions in the order the selection gave.
  std::stable_sort(bidders.begin(), bidders.end(),
                   [](const TBidder& a, const TBidder& b) { return AnsiCompareText(a.Caption, b.Caption) < 0; });
  return bidders;
}

void TBidOptimizationBidManagement::ApplyBidEntry(const std::string& bidsXml, const std::string& freightBidsXml) {
  ReplaceList(FModel, op::Bids, bidsXml);
  ReplaceList(FModel, op::FreightBids, freightBidsXml);
}

std::string TBidOptimizationBidManagement::GetBidsUpdateXml() const { return FlaggedListXml(FModel, op::Bids); }

std::string TBidOptimizationBidManagement::GetFreightBidsUpdateXml() const {
  return FlaggedListXml(FModel, op::FreightBids);
}
