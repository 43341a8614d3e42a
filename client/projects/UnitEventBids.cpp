/*
 * Holds the bids of one project as an XML document, shows them as sortable rows and collects edits
 * until they are sent. Edits do not go out one by one: bids are marked modified or deleted in the
 * document, GetChangesXML gathers the marked ones, and ChangesSaved clears the marks after the
 * service has taken them. The Check methods throw EEventBidsError when a right is missing or the
 * seal forbids the action. The free functions at the end talk to the service and drive a
 * TEventBids in the order it needs, such as saving before publishing and reloading afterwards.
 */
#include "client/projects/UnitEventBids.h"

#include <algorithm>
#include <map>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitItemBidUtilities.h"

namespace {

constexpr int PakkorLotType = 3;
constexpr int LumoraLotType = 4;

std::string BidsText(const char* literal) { return Translate(EventBidsTextNamespace, literal); }

[[noreturn]] void Refuse(const char* literal) { throw EEventBidsError(BidsText(literal)); }

// Selects the bids of one bidder on one lot that carry no deleted attribute. The ids go through
// XPathStringLiteral so that a quote in an id cannot break the path.
std::string BidPath(const std::string& lotId, const std::string& attendeeId) {
  return "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " + XPathStringLiteral(lotId) +
         "]/qn:bidhistory/qn:bid[(@eventattendeeid = " + XPathStringLiteral(attendeeId) + ") and (not(@deleted))]";
}

Extended NumberOf(const std::string& text) { return XmlStrToFloatDef(text, 0); }

// The same bid: the same bidid and the same bidguid.
bool SameBid(const TXMLNode& a, const TXMLNode& b) {
  // Both ids are compared because a bid created here gets a bidguid of its own; two bids that both
  // lack a bidid are still told apart.
  return GetAttribute(a, "bidid") == GetAttribute(b, "bidid") && GetAttribute(a, "bidguid") == GetAttribute(b, "bidguid");
}

TDateTime LocalOfISO(const std::string& iso) {
  if (iso.empty()) return 0;
  const TDateTime utc = ISOToDateTime(iso);
  // Zero stands for no time and is returned as it is, since a zone conversion would shift it to
  // some other value.
  return utc == 0 ? 0 : UTCToLocalDateTime(utc);
}

}  // namespace

// In the administrator view, editing and unsealing depend on subdomain permissions, otherwise on
// permissions for this one event. Resealing depends on a subdomain permission in both views.
TEventBidsRights ReadEventBidsRights(int internalEventId, bool administratorView) {
  TEventBidsRights rights;
  if (administratorView) {
    rights.CanEditBids = HasSubdomainPermission(107);
    rights.CanUnseal = HasSubdomainPermission(117);
  } else {
    rights.CanEditBids = HasObjectPermission(605, internalEventId);
    rights.CanUnseal = HasObjectPermission(618, internalEventId);
  }
  rights.CanReseal = HasSubdomainPermission(118);
  return rights;
}

TEventBids::TEventBids() = default;
TEventBids::~TEventBids() = default;

// Starts a new session: the event is replaced and the collected Excel uploads are emptied.
// ReplaceEvent alone keeps those uploads, which matters when PublishEventBids reloads the project.
void TEventBids::Load(const std::string& eventXml) {
  ReplaceEvent(eventXml);
  FStoreExcelFile = LoadXML("<qn:storeexcelfile xmlns:qn=\"quarnel-node-2.2\" />");
}

// Rows built earlier hold nodes of the previous document, so they have to be built again after
// this call. The bidder names are copies and are refreshed here.
void TEventBids::ReplaceEvent(const std::string& eventXml) {
  FEventNode = LoadXML(eventXml);
  EnsureQnSelection(FEventNode);
  RebuildBidderNames();
}

std::string TEventBids::EventId() const { return GetAttribute(FEventNode, "internaleventid"); }

bool TEventBids::IsSealedBidProject() const {
  const std::string type = GetAttribute(FEventNode, "eventtype");
  return type == "1" || type == "3";
}

bool TEventBids::HaveBidsPublished() const { return GetAttribute(FEventNode, "havebidspublished") == "1"; }

void TEventBids::SetSealedBidState(std::unique_ptr<TQVProjectSealedBidState> state) { FSealedBidState = std::move(state); }

// Before a sealed state has been set the project counts as not sealed.
bool TEventBids::IsSealed() const { return FSealedBidState && FSealedBidState->IsSealed(); }

void TEventBids::RebuildBidderNames() {
  FBidderNames.clear();
  for (const TXMLNode& attendee : FEventNode.SelectNodes("qn:attendees/qn:attendee"))
    FBidderNames.emplace_back(GetAttribute(attendee, "eventattendeeid"), GetAttribute(attendee, "companyname"));
}

std::string TEventBids::CompanyName(const std::string& eventAttendeeId) const {
  for (const auto& [id, name] : FBidderNames)
    if (id == eventAttendeeId) return name;
  return {};
}

// The lot is found through the bid's internallotid and not through its parent, so this also works
// for a bid that is not yet in the tree, as in StoreEditedBid and AddExcelBids. The result is
// empty if no lot matches.
TXMLNode TEventBids::LotOf(const TXMLNode& bid) const {
  return FEventNode.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                     XPathStringLiteral(GetAttribute(bid, "internallotid")) + "]");
}

// Creates the history element on demand, so a lot without bids can take its first one.
TXMLNode TEventBids::BidHistoryOf(const TXMLNode& lot) {
  TXMLNode history = lot.SelectSingleNode("qn:bidhistory");
  if (!history) history = AppendElement(lot, "qn:bidhistory");
  return history;
}

TBidRow TEventBids::FormatRow(const TXMLNode& bid) const {
  TBidRow row;
  row.Bid = bid;
  const TXMLNode lot = LotOf(bid);
  row.Caption = Format("%s %s: %s", {BidsText(SLotDisplayLot), GetAttribute(lot, "lotid"), GetAttribute(lot, "name")});
  row.Company = CompanyName(GetAttribute(bid, "eventattendeeid"));
  const std::string time = GetAttribute(bid, "biddatetime");
  const TXMLNode group = lot ? lot.ParentNode() : TXMLNode();
  // A bid stamped with exactly the start time of its lot group is shown as a preliminary bid. The
  // two ISO texts are compared as they stand, so they must be written alike.
  if (!time.empty() && time == GetAttribute(group, "starttime"))
    row.Time = BidsText(SPreliminaryBid);
  else if (!time.empty())
    row.Time = FormatDateTime("c", LocalOfISO(time));
  row.LotKey = GetAttribute(lot, "lotid");
  // Sorting uses the raw ISO text, because the displayed time follows regional settings and may be
  // the preliminary label.
  row.TimeKey = time;
  row.Unpublished = GetAttribute(bid, "ispublished") == "0";

  Extended sortValue = 0;
  // While sealed, the amount is replaced by a label and the sort value stays 0, so ordering by
  // amount reveals nothing about the bids.
  if (IsSealed()) {
    row.Amount = BidsText(SSealed);
  } else {
    const std::string discount = GetAttribute(bid, "biddiscount");
    std::string amountText;
    // A percentage bid edited since the last save shows its percentage alone and sorts by it.
    // Otherwise the money amount is worked out as well.
    if (!discount.empty() && GetAttribute(bid, "modified") == "true") {
      sortValue = NumberOf(discount);
    } else {
      Extended amount = 0;
      // A non-empty wexelamount takes precedence over bidamount. For lot type 2 it only signals
      // that the amount is to be summed from the item bids.
      if (!GetAttribute(bid, "wexelamount").empty())
        amount = GetAttribute(lot, "lottypeid") == "2" ? TItemBidUtilities::SumItemBidAmounts(lot, bid, true)
                                                       : NumberOf(GetAttribute(bid, "wexelamount"));
      else
        amount = NumberOf(GetAttribute(bid, "bidamount"));
      sortValue = ConvertByNodeExchangeRate(lot, true, amount);
      amountText = FormatNodeCurrencyAmount(lot, true, sortValue);
    }
    // A package bid's percentage shows as typed, whatever the lot's exchange rate.
    if (!discount.empty()) {
      // 5 shows as 5.0% and 7.25 as 7.25%, with the local decimal separator. The money amount
      // follows in brackets when there is one.
      row.Amount = FormatFloat("0.0#", NumberOf(discount)) + "%";
      if (!amountText.empty()) row.Amount += " (" + amountText + ")";
    } else {
      row.Amount = amountText;
    }
  }
  row.AmountKey = FloatToStr(sortValue);
  return row;
}

std::vector<TBidRow> TEventBids::Rows() const {
  std::vector<TBidRow> rows;
  const std::string path = Format("qn:lotgroups/qn:lotgroup/qn:lot[(@lottypeid != %d)]/qn:bidhistory/qn:bid[(not(@deleted))]",
                                  {LumoraLotType});
  for (const TXMLNode& bid : FEventNode.SelectNodes(path)) rows.push_back(FormatRow(bid));
  // The sort is stable, so sorting by time and then by lot gives lot order with the bids of each
  // lot in time order. Swapping the two calls would give time order overall.
  SortRows(rows, bskTime, true);
  SortRows(rows, bskLot, true);
  return rows;
}

int TEventBids::CompareRows(const TBidRow& a, const TBidRow& b, int key) {
  // Lot and amount keys compare as numbers, so lot "9" comes before "10". Text that is no number
  // counts as 0.
  const auto numbers = [](const std::string& x, const std::string& y) {
    const Extended left = TextToFloatDef(x, 0);
    const Extended right = TextToFloatDef(y, 0);
    return left > right ? 1 : (left < right ? -1 : 0);
  };
  const auto texts = [](const std::string& x, const std::string& y) {
    const int c = CompareText(x, y);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
  };
  switch (key) {
    case bskLot:
      return numbers(a.LotKey, b.LotKey);
    case bskAmount:
      return numbers(a.AmountKey, b.AmountKey);
    case bskTime:
      return texts(a.TimeKey, b.TimeKey);
    case bskCompany:
      return texts(a.Company, b.Company);
    default:
      return texts(a.Caption, b.Caption);
  }
}

void TEventBids::SortRows(std::vector<TBidRow>& rows, int key, bool ascending) {
  std::stable_sort(rows.begin(), rows.end(), [key, ascending](const TBidRow& a, const TBidRow& b) {
    const int c = CompareRows(a, b, key);
    // Descending order flips the comparison instead of reversing the list, so equal rows keep
    // their earlier order in both directions. Equal rows must yield false here, as the sort
    // requires a strict order.
    return ascending ? c < 0 : c > 0;
  });
}

TEventBidsActionStates TEventBids::ActionStates(TDateTime nowLocal, int selectedCount, bool subdomainSealedProjects) const {
  TEventBidsActionStates states;
  states.BidPropertiesEnabled = selectedCount == 1;
  states.DeleteEnabled = selectedCount > 0;
  // True means the action offered is publishing; once bids are published it becomes unpublishing.
  states.Publishing = !HaveBidsPublished();
  if (states.Publishing && IsSealedBidProject()) {
    const std::string end = GetAttribute(FEventNode, "endtime");
    // Bids of a sealed project can be published only from its end time on, and not at all while it
    // has no end time. Other projects, and unpublishing, have no time limit.
    states.PublishEnabled = !end.empty() && nowLocal >= LocalOfISO(end);
  } else {
    states.PublishEnabled = true;
  }
  states.UploadExcelVisible = GetAttribute(FEventNode, "allowexcelbids") == "1";
  states.UnsealVisible = IsSealed();
  states.ResealVisible = !IsSealed() && subdomainSealedProjects;
  return states;
}

void TEventBids::CheckCreateBid() const {
  // The right is tested before the seal, so a user without the right gets that message even while
  // the project is sealed. The checks below that test both use the same order.
  if (!Rights.CanEditBids) Refuse(SErrorNotAuthorizedToCreateBids);
  if (IsSealed()) Refuse(SErrorCannotCreateBidsWhileSealed);
}

void TEventBids::CheckEditBid() const {
  if (!Rights.CanEditBids) Refuse(SErrorNotAuthorizedToEditBids);
  if (IsSealed()) Refuse(SErrorCannotEditBidsWhileSealed);
}

void TEventBids::CheckDeleteBids() const {
  if (!Rights.CanEditBids) Refuse(SErrorNotAuthorizedToDeleteBids);
}

void TEventBids::CheckPreliminaryBids() const {
  if (!Rights.CanEditBids) Refuse(SErrorNotAuthorizedToEditPreliminaryBids);
  if (IsSealed()) Refuse(SErrorCannotEditPreliminaryBidsWhileSealed);
}

void TEventBids::CheckUploadExcelBid() const {
  if (!Rights.CanEditBids) Refuse(SErrorNotAuthorizedToSubmitExcelBids);
  if (IsSealed()) Refuse(SErrorCannotSubmitExcelBidsWhileSealed);
}

void TEventBids::CheckPublish(bool publishing) const {
  if (!Rights.CanEditBids) Refuse(SErrorNotAuthorizedToPublishBids);
  // The seal blocks publishing only; unpublishing needs just the edit right.
  if (publishing && IsSealed()) Refuse(SErrorCannotPublishBidsWhileSealed);
}

void TEventBids::CheckUnseal() const {
  if (!Rights.CanUnseal) Refuse(SErrorNotAuthorizedToUnseal);
}

void TEventBids::CheckReseal() const {
  if (!Rights.CanReseal) Refuse(SErrorNotAuthorizedToReseal);
}

TXMLNode TEventBids::StoreEditedBid(const TXMLNode& oldBid, const std::string& bidXml) {
  const TXMLNode written = LoadXML(bidXml);
  // The parsed bid belongs to its own document and must be imported before it can join the event
  // tree.
  const TXMLNode bid = FEventNode.OwnerDocument().ImportNode(written, true);
  // The mark makes GetChangesXML pick the bid up.
  bid.SetAttribute("modified", "true");
  // An edited bid takes the place of the old node and keeps the bidguid its XML carries, while a
  // new bid is given one. Callers should go on with the returned node, as the old one has left the
  // tree.
  if (oldBid)
    oldBid.Detach();
  else
    bid.SetAttribute("bidguid", NewGuidString());
  const TXMLNode lot = LotOf(bid);
  if (!lot) throw EEventBidsError("The bid names no lot of this project.");
  return BidHistoryOf(lot).AppendChild(bid);
}

// A bidder with a live bid on a package must keep a live bid on its lots. If a bidder has one bid
// on lot A and one on a package containing A, the bid on A cannot go; with a second live bid on A
// it can.
bool TEventBids::CanDeleteBid(const TXMLNode& bid) const {
  const std::string lotId = GetAttribute(bid, "internallotid");
  const std::string attendeeId = GetAttribute(bid, "eventattendeeid");
  const std::string packages = Format(
      "qn:lotgroups/qn:lotgroup/qn:lot[(@lottypeid = \"%d\") and (qn:metalots/qn:metalot[@internallotid = %s])]",
      {PakkorLotType, XPathStringLiteral(lotId)});
  // Tells whether the bidder has a bid on the lot that is not marked deleted, leaving out the one
  // passed as except.
  const auto liveBidOf = [&](const TXMLNode& lot, const TXMLNode* except) {
    for (const TXMLNode& other : lot.SelectNodes("qn:bidhistory/qn:bid[@eventattendeeid = " + XPathStringLiteral(attendeeId) + "]")) {
      if (GetAttribute(other, "deleted") == "true") continue;
      if (except && SameBid(other, *except)) continue;
      return true;
    }
    return false;
  };
  const TXMLNode lot = LotOf(bid);
  for (const TXMLNode& package : FEventNode.SelectNodes(packages)) {
    if (!liveBidOf(package, nullptr)) continue;
    if (!lot || !liveBidOf(lot, &bid)) return false;
  }
  return true;
}

void TEventBids::DeleteBid(const TXMLNode& bid) {
  if (!CanDeleteBid(bid)) Refuse(SErrorDeletePackageLot);
  // The bid is marked and stays in the tree so that the deletion can be sent; ChangesSaved removes
  // it. Since marked bids no longer count in CanDeleteBid, deleting several in turn checks each
  // against those already gone.
  bid.SetAttribute("deleted", "true");
}

bool TEventBids::PreliminaryBidsDueLater(TDateTime nowLocal) const {
  const std::string due = GetAttribute(FEventNode, "preliminarybidduedate");
  return !due.empty() && LocalOfISO(due) > nowLocal;
}

int TEventBids::AddExcelBids(const std::string& uploadRequestXml, const std::string& submitBidsXml,
                             const std::string& nowIso) {
  if (submitBidsXml.empty()) Refuse(SErrorImportNoBids);
  const TXMLNode bids = LoadXML(submitBidsXml);
  const TXMLNode upload = LoadXML(uploadRequestXml);
  upload.SetAttribute("isbidmanagement", "true");
  // The upload request is kept with the event, for UploadStoredExcelFiles to send, even if no bid
  // below turns out to be new.
  AppendNodeCopy(upload, FStoreExcelFile, true);

  const std::string published = HaveBidsPublished() ? "1" : "0";
  int added = 0;
  for (const TXMLNode& source : bids.SelectNodes("*[local-name() = 'bid']")) {
    const TXMLNode lot = LotOf(source);
    // Bids for a lot this project does not have are passed over and not counted.
    if (!lot) continue;
    const std::string attendeeId = GetAttribute(source, "eventattendeeid");
    const std::string amountText = GetAttribute(source, "bidamount");
    const Extended amount = NumberOf(amountText);

    TXMLNode latest;
    for (const TXMLNode& bid : lot.SelectNodes("qn:bidhistory/qn:bid[(@eventattendeeid = " +
                                               XPathStringLiteral(attendeeId) + ") and (not(@deleted))]"))
      if (!latest || GetAttribute(bid, "biddatetime") > GetAttribute(latest, "biddatetime")) latest = bid;
    if (latest) {
      const std::string wexel = GetAttribute(latest, "wexelamount");
      const Extended last = NumberOf(wexel.empty() ? GetAttribute(latest, "bidamount") : wexel);
      // An amount equal to the bidder's latest live bid on the lot adds nothing, so a row left
      // unchanged in the workbook does not create another bid.
      if (CompareAtDigits(-1, last, amount) == 0) continue;
    }

    const TXMLNode bid = FEventNode.OwnerDocument().ImportNode(source, true);
    const std::string lotType = GetAttribute(lot, "lottypeid");
    if (lotType != "3" && lotType != "4") {
      // The typed amount is put into wexelamount first because CompleteBidAmounts works from the
      // bid node. The bidamount it yields is then converted by the lot's exchange rate and stored.
      bid.SetAttribute("wexelamount", FloatToXmlStr(amount));
      const TXMLNode completed = CompleteBidAmounts(bid, FEventNode, StrToIntDef(attendeeId, 0));
      const Extended wire = NumberOf(GetAttribute(completed, "bidamount"));
      bid.SetAttribute("bidamount", FloatToXmlStr(DivideByNodeExchangeRate(lot, wire)));
      // wexelamount stays only where the completed amount differs from the typed one, compared as
      // written text. Typed 100 completed to 100 drops it; completed to 95 keeps it.
      if (FloatToXmlStr(wire) != FloatToXmlStr(amount))
        bid.SetAttribute("wexelamount", FloatToXmlStr(DivideByNodeExchangeRate(lot, amount)));
      else
        bid.RemoveAttribute("wexelamount");
    } else {
      // On lot types 3 and 4 the typed figure is a percentage, so it goes into biddiscount and is
      // not converted.
      bid.SetAttribute("biddiscount", amountText);
    }
    bid.SetAttribute("biddatetime", nowIso);
    bid.SetAttribute("bidguid", NewGuidString());
    bid.SetAttribute("ispublished", published);
    bid.SetAttribute("modified", "true");
    BidHistoryOf(lot).AppendChild(bid);
    ++added;
  }
  return added;
}

// Brings package bids in line with the bids on the packaged lots: it adds a missing one and marks
// those deleted whose bidder no longer covers all the lots. A bidder who has both is left alone,
// so running it again adds no duplicates.
void TEventBids::CompletePackageBids() {
  const std::vector<std::string> attendees = [this] {
    std::vector<std::string> ids;
    for (const auto& [id, name] : FBidderNames) ids.push_back(id);
    return ids;
  }();
  const std::string published = HaveBidsPublished() ? "1" : "0";
  for (const TXMLNode& package : FEventNode.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot[@package = \"true\"]")) {
    const std::string packageId = GetAttribute(package, "internallotid");
    // Each bidder's time: the latest of the earliest bids on each packaged lot; a bidder missing
    // a packaged lot drops out.
    std::map<std::string, std::string> kept;
    // Empty text sorts before any time, so the first packaged lot sets the value. A package that
    // lists no lots leaves it empty, which counts as having no time.
    for (const std::string& id : attendees) kept[id] = "";
    for (const TXMLNode& member : package.SelectNodes("qn:metalots/qn:metalot")) {
      const std::string memberId = GetAttribute(member, "internallotid");
      for (auto at = kept.begin(); at != kept.end();) {
        const TXMLNodeList memberBids = FEventNode.SelectNodes(BidPath(memberId, at->first));
        if (memberBids.Empty()) {
          // Erasing returns the next entry, so the loop advances only when the bidder stays.
          at = kept.erase(at);
          continue;
        }
        std::string earliest;
        for (const TXMLNode& bid : memberBids) {
          const std::string time = GetAttribute(bid, "biddatetime");
          if (earliest.empty() || time < earliest) earliest = time;
        }
        // With bids on lot A at 10:00 and 11:00 and on lot B at 10:30, the earliest are 10:00 and
        // 10:30, and the package bid gets 10:30, the moment the bidder first covered both.
        if (earliest > at->second) at->second = earliest;
        ++at;
      }
    }
    const TXMLNode history = BidHistoryOf(package);
    const std::string start = GetAttribute(package.ParentNode(), "starttime");
    for (const std::string& id : attendees) {
      const TXMLNodeList bids = FEventNode.SelectNodes(BidPath(packageId, id));
      const auto found = kept.find(id);
      const bool hasTime = found != kept.end() && !found->second.empty();
      if (hasTime && bids.Empty()) {
        const TXMLNode bid = AppendElement(history, "qn:bid");
        bid.SetAttribute("internallotid", packageId);
        bid.SetAttribute("eventattendeeid", id);
        bid.SetAttribute("bidamount", "0");
        bid.SetAttribute("biddiscount", "0");
        bid.SetAttribute("modified", "true");
        // Once bids are published, a time before the group's start is raised to the start, which
        // FormatRow then shows as a preliminary bid.
        bid.SetAttribute("biddatetime", HaveBidsPublished() && start > found->second ? start : found->second);
        bid.SetAttribute("ispublished", published);
        bid.SetAttribute("bidguid", NewGuidString());
      } else if (!hasTime) {
        for (const TXMLNode& bid : bids) bid.SetAttribute("deleted", "true");
      }
    }
  }
}

std::string TEventBids::GetChangesXML() {
  const TXMLNode result = LoadXML("<qn:bidhistory xmlns:qn=\"quarnel-node-2.2\" />");
  result.SetAttribute("internaleventid", EventId());
  // This changes the event and has to come before the selection, so that package bids added or
  // marked deleted here are sent in the same request.
  CompletePackageBids();
  for (const TXMLNode& bid : FEventNode.SelectNodes(
           "qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[(@deleted = \"true\") or (@modified = \"true\")]"))
    AppendNodeCopy(bid, result, true);
  return result.Xml();
}

// Call this only after the service has accepted the changes. Clearing the marks earlier would lose
// track of what is unsent, and leaving them would send the same bids again.
void TEventBids::ChangesSaved() {
  for (const TXMLNode& bid : FEventNode.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@deleted = \"true\"]"))
    bid.Detach();
  for (const TXMLNode& bid : FEventNode.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid[@modified]"))
    bid.RemoveAttribute("modified");
}

std::string TEventBids::ReloadRequestXML() {
  FEventNode.SetAttribute("eventinfo", IntToStr(EventBidsInformationLevel));
  // A shallow copy carries the event's attributes without its lots and bids, which keeps the
  // request small.
  return FEventNode.CloneNode(false).Xml();
}

// ---- With the service --------------------------------------------------------------------------

std::unique_ptr<TQVProjectSealedBidState> LoadSealedBidState(TQuarnelServer& server, const std::string& eventId) {
  auto state = TQVProjectSealedBidState::Create();
  // The id must be set before the request, as it names the project whose state is wanted.
  state->GetInternalEventID().SetAsString(eventId);
  RequestDataObject(server, *state);
  return state;
}

void SendSealedState(TQuarnelServer& server, TEventBids& bids, bool sealed) {
  TQVProjectSealedBidState* state = bids.SealedBidState();
  // The state is fetched on first use and handed to bids, which owns it. The pointer is therefore
  // read again, and the change below also shows in IsSealed.
  if (!state) {
    bids.SetSealedBidState(LoadSealedBidState(server, bids.EventId()));
    state = bids.SealedBidState();
  }
  state->SetSealed(sealed);
  UpdateDataObject(server, *state);
}

void SaveEventBidChanges(TQuarnelServer& server, TEventBids& bids) {
  // If sending throws, ChangesSaved is not reached and the marks stay, so the changes can be sent
  // again.
  PostEventBidChanges(server, bids.GetChangesXML());
  bids.ChangesSaved();
}

void PublishEventBids(TQuarnelServer& server, TEventBids& bids, bool publishing) {
  // Pending edits go out first because ReplaceEvent below discards the local document, and with it
  // anything unsaved.
  SaveEventBidChanges(server, bids);
  const TXMLNode request = LoadXML(std::string("<qn:") + (publishing ? "publishbids" : "unpublishbids") +
                                   " xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("internaleventid", bids.EventId());
  std::string reply;
  server.SendUpdate(request.Xml(), reply);
  server.ParseReply(reply);
  // The project is requested again after the update, so the local copy takes its published state
  // from the service.
  const TXMLNode project = server.ParseReply(server.SendRequest(bids.ReloadRequestXML()));
  if (!project) throw EEventBidsError("The service did not send the project again.");
  bids.ReplaceEvent(project.Xml());
}

TXMLNode RequestExcelBidCells(TQuarnelServer& server, const std::string& eventId) {
  const TXMLNode request = LoadXML("<qn:excelbidcells xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("internaleventid", eventId);
  const TXMLNode cells = server.ParseReply(server.SendRequest(request.Xml()));
  // An empty reply is returned as it is, so callers must test the node before selecting from it.
  if (cells) EnsureQnSelection(cells);
  return cells;
}

void UploadStoredExcelFiles(TQuarnelServer& server, const TEventBids& bids) {
  // Sends each upload that AddExcelBids collected, in the order they were added. The list itself
  // is left unchanged.
  for (const TXMLNode& submission : bids.StoreExcelFile().SelectNodes("*[local-name() = 'submitbids']")) {
    std::string reply;
    UploadAttachment(server, submission, reply);
    server.ParseReply(reply);
  }
}

TXMLNode RequestEventForBids(TQuarnelServer& server, const TXMLNode& projectElement) {
  // Event type 9 is refused before anything is requested.
  if (GetAttribute(projectElement, "eventtype") == "9") throw EEventBidsError(BidsText(SLiveEventBidsNotAvailable));
  const TXMLNode request = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("internaleventid", GetAttribute(projectElement, "internaleventid"));
  request.SetAttribute("eventinfo", IntToStr(EventBidsInformationLevel));
  request.SetAttribute("includeallitembids", "true");
  const TXMLNode event = server.ParseReply(server.SendRequest(request.Xml()));
  if (!event) throw EEventBidsError("The service did not send the project.");
  return event;
}

void PostEventBidChanges(TQuarnelServer& server, const std::string& changesXml) {
  std::string reply;
  server.SendUpdate(changesXml, reply);
  server.ParseReply(reply);
}
