/*
 * Edits freight rates per carrier and item group on a grid rebuilt for one carrier at a time. Load
 * computes the freight selection into the event, reads the overrides, sorts the carriers and shows
 * the first; ShowCarrier then fills the cells from bids, selection and overrides. Edits live in
 * the cells, where the state of the estimate cell tells whether a row is computed, forced or
 * typed. StoreCarrier turns those states back into override elements, and it runs before another
 * carrier is shown and before the XML is handed out.
 */
#include "client/optimization/UnitBidOptimizationFreightSelection.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitSMUtilities.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQuarnelBidOptimizationUtilities.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Lit(const std::string& value) { return XPathStringLiteral(value); }

void EnsureSelection(const TXMLNode& node) {
  EnsureSelectionNamespace(node, "op", "xmlns:op='quarnel-optimization-1.0'");
  EnsureSelectionNamespace(node, "qn", "xmlns:qn='quarnel-node-2.2'");
}

// Halves to even, as the dialog's rates are rounded to four decimals.
Extended RoundTo4(Extended value) {
  // The rounding mode belongs to the whole thread and nearbyint obeys it, so it is saved here and
  // put back afterwards.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const Extended result = std::nearbyint(value * 10000) / 10000;
  std::fesetround(mode);
  return result;
}

}  // namespace

TFreightSelectionServices DefaultFreightSelectionServices() {
  TFreightSelectionServices services;
  services.Carriers = [](const TXMLNode& event) {
    // The project's bidders, and every enabled attendee that bid freight rates: a carrier need
    // not bid for the goods.
    TXMLNodeList list = SelectBiddingAttendees(event, false, false, true, "op:attendees/op:attendee");
    std::vector<TXMLNode> nodes(list.begin(), list.end());
    // This pass may add an attendee that the first list already holds; Load drops the repeat by
    // its key. Holders of permission 1204 are left out of this pass only.
    for (const TXMLNode& attendee : event.SelectNodes("op:attendees/op:attendee[@isenabled = \"1\"]"))
      if (SelectNode(event, "op:freightbids/op:freightbid[@eventattendeeid = " +
                                XPathStringLiteral(attendee.GetAttribute("eventattendeeid")) + "]") &&
          !UserHasPermission(attendee, 1204))
        nodes.push_back(attendee);
    return TXMLNodeList(nodes);
  };
  services.AttendeePermission = [](const TXMLNode& attendee, int permission) {
    return UserHasPermission(attendee, permission);
  };
  return services;
}

TBidOptimizationFreightSelection::TBidOptimizationFreightSelection(TFreightSelectionServices services)
    : FServices(std::move(services)) {}

std::string TBidOptimizationFreightSelection::Text(const char* literal) const {
  return Translate(BidOptimizationFreightSelectionNamespace, literal);
}

// The order matters: prefixes are registered before the first query, and the selection is computed
// before ShowCarrier reads op:freightselection from the event. Overrides stay in their own
// document, so the selection's own choice remains available when a row is reset.
void TBidOptimizationFreightSelection::Load(const std::string& overridesXml, const TXMLNode& event,
                                            const TXMLNode& scenario, double shipmentCount, int freightSelectionType) {
  FEvent = event;
  FScenario = scenario;
  FFreightSelectionType = freightSelectionType;
  EnsureSelection(FEvent);
  if (!SelectNode(FEvent, "op:freightsheets/op:freightsheet")) throw EQuarnelError(Text(SErrorNoFreightSheets));
  ApplyFreightSelection(FEvent, FScenario, freightSelectionType, false, shipmentCount);
  // Empty input still needs a root element, because StoreCarrier appends new overrides to it.
  FOverrides = LoadXML(overridesXml.empty() ? std::string("<op:freightoverrides xmlns:op=\"quarnel-optimization-1.0\" />")
                                            : overridesXml);
  EnsureSelection(FOverrides);

  FCarriers.clear();
  std::vector<std::pair<std::string, TXMLNode>> keyed;
  std::set<std::string> keys;
  for (const TXMLNode& attendee : FServices.Carriers(FEvent)) {
    // Sorts by company, last name and first name without regard to case. The id at the end keeps
    // two attendees with equal names apart, while the same attendee listed twice yields the same
    // key and is kept once.
    const std::string key = AnsiLowerCase(Format("%s,%s,%s,%s", {attendee.GetAttribute("companyname"), attendee.GetAttribute("lastname"),
                                                         attendee.GetAttribute("firstname"),
                                                         attendee.GetAttribute("eventattendeeid")}));
    if (keys.insert(key).second) keyed.emplace_back(key, attendee);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, attendee] : keyed)
    FCarriers.push_back({attendee, attendee.GetAttribute("eventattendeeid"), GetUserDisplayName(attendee),
                         FServices.AttendeePermission(attendee, 1205)});
  // Must be reset before ShowCarrier(0), which would otherwise store the previous grid into the
  // overrides just loaded.
  FCurrent = -1;
  FRows.clear();
  FCells.clear();
  FBrackets.clear();
  if (!FCarriers.empty()) ShowCarrier(0);
  Modified = false;
}

// The shown grid is stored before the index is checked, so an index out of range still saves the
// edits and leaves the current carrier showing. Storing drops an estimate text that is not a
// number, so callers should run CheckCell first.
void TBidOptimizationFreightSelection::ShowCarrier(int index) {
  if (FCurrent >= 0) StoreCarrier();
  if (index < 0 || index >= static_cast<int>(FCarriers.size())) return;
  FCurrent = index;
  const std::string carrier = FCarriers[index].EventAttendeeId;
  const TXMLNode bid = SelectNode(FEvent, "op:freightbids/op:freightbid[@eventattendeeid = " + Lit(carrier) + "]");
  FSheet = bid ? SelectNode(FEvent, "op:freightsheets/op:freightsheet[@bofreightsheetid = " +
                                        Lit(bid.GetAttribute("bofreightsheetid")) + "]")
               : TXMLNode();
  // A carrier without a freight bid, or whose bid names no existing sheet, is shown against the
  // first sheet.
  if (!FSheet) FSheet = SelectNode(FEvent, "op:freightsheets/op:freightsheet");
  FBrackets.clear();
  for (const TXMLNode& bracket : FSheet.SelectNodes("op:freightbrackets/op:freightbracket")) FBrackets.push_back(bracket);
  FRows.clear();
  for (const TXMLNode& group : FEvent.SelectNodes("op:itemgroups//op:itemgroup")) FRows.push_back(group);

  FTransformBrackets.assign(FRows.size(), std::string());
  // One cell more than there are brackets: the last one in each row is the estimate.
  FCells.assign(FRows.size(), std::vector<TFreightCell>(FBrackets.size() + 1));
  for (size_t r = 0; r < FRows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    const TXMLNode chosen = SelectNode(
        FEvent, "op:freightselection/op:freightbidder[@eventattendeeid = " + Lit(carrier) +
                    "]/op:freightbidderitemgroup[@boitemgroupid = " + Lit(FRows[r].GetAttribute("boitemgroupid")) + "]");
    // Stays empty when the selection chose no bracket for this group; the state checks test for
    // that before comparing ids.
    if (chosen) FTransformBrackets[r] = chosen.GetAttribute("bofreightsheetbracketid");
    const TXMLNode override_ = FindOverride(row);
    const std::string forced = GetAttribute(override_, "bofreightsheetbracketid");
    TXMLNode transformBracket, forcedBracket;
    for (size_t b = 0; b < FBrackets.size(); ++b) {
      TFreightCell& cell = FCells[r][b];
      const std::string id = FBrackets[b].GetAttribute("bofreightsheetbracketid");
      // Bracket cells show the rate as bid; only the estimate is converted.
      cell.Text = RateText(row, FBrackets[b], false);
      cell.State = !FTransformBrackets[r].empty() && id == FTransformBrackets[r] ? TFreightCellState::fcsEstimateBracket
                                                                                : TFreightCellState::fcsPlain;
      if (id == FTransformBrackets[r]) transformBracket = FBrackets[b];
      // A typed rate takes precedence: when the override has a bidamount, no bracket is marked as
      // forced. A forced id that matches none of the shown brackets falls through to the computed
      // estimate below.
      if (override_ && !override_.HasAttribute("bidamount") && !forced.empty() && id == forced) {
        cell.State = TFreightCellState::fcsForcedBracket;
        forcedBracket = FBrackets[b];
      }
    }
    TFreightCell& estimate = FCells[r].back();
    if (override_ && override_.HasAttribute("bidamount")) {
      estimate.Text = FloatToStr(XmlStrToFloatDef(override_.GetAttribute("bidamount"), 0));
      estimate.State = TFreightCellState::fcsTyped;
    } else if (forcedBracket) {
      estimate.Text = RateText(row, forcedBracket, true);
      estimate.State = TFreightCellState::fcsForced;
    } else {
      estimate.Text = transformBracket ? RateText(row, transformBracket, true) : std::string();
      estimate.State = TFreightCellState::fcsComputed;
    }
    // The baseline LeaveCell compares against to tell a typed text from one put there by the
    // program.
    for (TFreightCell& cell : FCells[r]) cell.OwnText = cell.Text;
  }
}

// A bid of 500 in a bracket without a minimum, for a quantity of 100 at measure 2, gives 200
// units. With maximumunits 1000 and ReadPricedPer 100, the converted rate is 500 / 200 * 100 =
// 250. At 4000 units the load is capped at 1000 and the rate is 50. A bracket with a minimum
// returns its bid unconverted.
std::string TBidOptimizationFreightSelection::RateText(int row, const TXMLNode& bracket, bool convert) const {
  const std::string carrier = FCarriers[FCurrent].EventAttendeeId;
  const TXMLNode group = FRows[row - 1];
  const TXMLNode bid = SelectNode(
      FEvent, "op:freightbids/op:freightbid[@eventattendeeid = " + Lit(carrier) + "]/op:freightbracketbid[(@boitemgroupid = " +
                  Lit(group.GetAttribute("boitemgroupid")) + ") and (@bofreightsheetbracketid = " +
                  Lit(bracket.GetAttribute("bofreightsheetbracketid")) + ")]");
  if (!bid) return {};
  Extended r = XmlStrToFloatDef(bid.GetAttribute("bidamount"), 0);
  if (convert && bracket.GetAttribute("minimum").empty()) {
    const bool byVolume = FSheet.GetAttribute("freightunittypeid") == "1";
    Extended units = 0;
    for (const TXMLNode& entry : group.SelectNodes("op:itemgroupitem")) {
      const TXMLNode item = SelectNode(FEvent, "op:items/op:item[@boitemid = " + Lit(entry.GetAttribute("boitemid")) + "]");
      Extended measure = byVolume ? ReadVolume(item) : ReadWeight(item);
      // For selection type 1 each item's measure counts for a third, which raises the converted
      // rate as long as the cap is not reached.
      if (FFreightSelectionType == 1) measure /= 3;
      units += ReadNumber(entry, "quantity", 0) * measure;
    }
    const Extended load = std::min(units, ReadNumber(FSheet, "maximumunits", 0));
    // Without freight units a load rate cannot be spread: no rate rather than an endless one.
    if (!(load > 0)) return {};
    r = RoundTo4(r / load * ReadPricedPer(FSheet));
  }
  return FloatToStr(r);
}

std::string TBidOptimizationFreightSelection::CaptionText(int row, int column) const {
  if (row == 0 && column == 0) return {};
  if (row == 0) return column == EstimateColumn() ? Text(SGridColumnEstimate) : FreightBracketCaption(FBrackets[column - 1]);
  if (column == 0) return ItemGroupCaption(FRows[row - 1]);
  return Cell(row, column).Text;
}

// Formats for display only; the cell keeps its plain number text, which is what the checks and
// StoreCarrier parse.
std::string TBidOptimizationFreightSelection::DisplayText(int row, int column) const {
  if (row == 0 || column == 0) return CaptionText(row, column);
  const std::string& text = Cell(row, column).Text;
  Extended value = 0;
  if (text.empty() || !TryStrToFloat(text, value)) return text;
  return FormatNodeCurrencyAmount(SelectNode(FEvent, "op:currency"), true, value);
}

// Changes the text alone. The row becomes typed only in LeaveCell, and until then StoreCarrier
// does not treat the new text as a typed rate.
void TBidOptimizationFreightSelection::SetCellText(int row, int column, const std::string& text) {
  if (!CanEdit(row, column)) return;
  FCells[row - 1][column - 1].Text = text;
}

// The state a bracket cell has when it is not forced: the selection's own choice stays marked, the
// others are plain.
TFreightCellState TBidOptimizationFreightSelection::BracketIdleState(int row, int column) const {
  const std::string id = FBrackets[column - 1].GetAttribute("bofreightsheetbracketid");
  return !FTransformBrackets[row - 1].empty() && id == FTransformBrackets[row - 1] ? TFreightCellState::fcsEstimateBracket
                                                                                    : TFreightCellState::fcsPlain;
}

void TBidOptimizationFreightSelection::UnforceRow(int row) {
  for (int column = 1; column < EstimateColumn(); ++column)
    if (Cell(row, column).State == TFreightCellState::fcsForcedBracket)
      FCells[row - 1][column - 1].State = BracketIdleState(row, column);
}

bool TBidOptimizationFreightSelection::CheckCell(int row, int column, std::string& error) const {
  if (!CanEdit(row, column)) return true;
  const std::string& text = Cell(row, column).Text;
  Extended value = 0;
  if (text.empty() || TryStrToFloat(text, value)) return true;
  error = Format(Text(SErrorInvalidNumber), {text});
  return false;
}

// With OwnText 250, entering 240 makes the row typed and takes the forced mark off its bracket.
// The state changes even if the number check then fails. An emptied cell passes the check, and
// StoreCarrier then removes the override, so the computed rate returns the next time the carrier
// is shown.
bool TBidOptimizationFreightSelection::LeaveCell(int row, int column, std::string& error) {
  if (CanEdit(row, column)) {
    TFreightCell& cell = FCells[row - 1][column - 1];
    if (cell.Text != cell.OwnText) {
      cell.State = TFreightCellState::fcsTyped;
      UnforceRow(row);
      Modified = true;
    }
  }
  return CheckCell(row, column, error);
}

// A bracket that is already forced is refused. RowCount includes the caption row, so the last
// valid row is RowCount() - 1.
bool TBidOptimizationFreightSelection::CanUseBracket(int row, int column) const {
  if (row < 1 || column < 1 || column >= EstimateColumn() || row >= RowCount()) return false;
  const TFreightCellState state = Cell(row, column).State;
  return state == TFreightCellState::fcsPlain || state == TFreightCellState::fcsEstimateBracket;
}

void TBidOptimizationFreightSelection::UseBracket(int row, int column) {
  if (!CanUseBracket(row, column)) return;
  // Clears the earlier mark first, so that a row has at most one forced bracket for StoreCarrier
  // to find.
  UnforceRow(row);
  FCells[row - 1][column - 1].State = TFreightCellState::fcsForcedBracket;
  TFreightCell& estimate = FCells[row - 1].back();
  estimate.Text = RateText(row, FBrackets[column - 1], true);
  // Moves the baseline along with the text, or LeaveCell would take the new rate for a typed one.
  estimate.OwnText = estimate.Text;
  estimate.State = TFreightCellState::fcsForced;
  Modified = true;
}

bool TBidOptimizationFreightSelection::CanResetBracket(int row) const {
  if (row < 1 || row >= RowCount()) return false;
  const TFreightCellState state = FCells[row - 1].back().State;
  return state == TFreightCellState::fcsForced || state == TFreightCellState::fcsTyped;
}

// Returns the row to the selection's own bracket, or to an empty estimate when it chose none.
// Unlike the other edits, this one removes the override element at once instead of waiting for
// StoreCarrier.
void TBidOptimizationFreightSelection::ResetBracket(int row) {
  if (!CanResetBracket(row)) return;
  for (int column = 1; column < EstimateColumn(); ++column) FCells[row - 1][column - 1].State = BracketIdleState(row, column);
  if (const TXMLNode old = FindOverride(row)) old.ParentNode().RemoveChild(old);
  TXMLNode transformBracket;
  for (const TXMLNode& bracket : FBrackets)
    if (!FTransformBrackets[row - 1].empty() && bracket.GetAttribute("bofreightsheetbracketid") == FTransformBrackets[row - 1])
      transformBracket = bracket;
  TFreightCell& estimate = FCells[row - 1].back();
  estimate.Text = transformBracket ? RateText(row, transformBracket, true) : std::string();
  estimate.OwnText = estimate.Text;
  estimate.State = TFreightCellState::fcsComputed;
  Modified = true;
}

TXMLNode TBidOptimizationFreightSelection::FindOverride(int row) const {
  if (FCurrent < 0) return {};
  return SelectNode(FOverrides, "op:freightoverride[(@eventattendeeid = " + Lit(FCarriers[FCurrent].EventAttendeeId) +
                                    ") and (@boitemgroupid = " + Lit(FRows[row - 1].GetAttribute("boitemgroupid")) + ")]");
}

// Each group ends up with a typed rate, a forced bracket or no override element at all. Computed
// rows and typed rows whose text is empty or not a number fall in the last case, and an existing
// element is removed.
void TBidOptimizationFreightSelection::StoreCarrier() {
  if (FCurrent < 0) return;
  for (int row = 1; row < RowCount(); ++row) {
    const TFreightCell& estimate = FCells[row - 1].back();
    Extended typed = 0;
    const bool isTyped = estimate.State == TFreightCellState::fcsTyped && !estimate.Text.empty() &&
                         TryStrToFloat(estimate.Text, typed);
    std::string forced;
    if (estimate.State == TFreightCellState::fcsForced)
      for (int column = 1; column < EstimateColumn(); ++column)
        if (Cell(row, column).State == TFreightCellState::fcsForcedBracket)
          forced = FBrackets[column - 1].GetAttribute("bofreightsheetbracketid");
    TXMLNode found = FindOverride(row);
    if (!isTyped && forced.empty()) {
      if (found) found.ParentNode().RemoveChild(found);
      continue;
    }
    if (!found) {
      found = AppendElementNS(FOverrides, "op:freightoverride", {}, OptimizationNamespaceURI);
      found.SetAttribute("eventattendeeid", FCarriers[FCurrent].EventAttendeeId);
      found.SetAttribute("boitemgroupid", FRows[row - 1].GetAttribute("boitemgroupid"));
    }
    // The two attributes exclude each other, so writing one removes the other; a leftover
    // bidamount would win over a forced bracket when ShowCarrier reads the element again.
    if (isTyped) {
      found.SetAttribute("bidamount", FloatToXmlStr(typed));
      found.RemoveAttribute("bofreightsheetbracketid");
    } else {
      found.RemoveAttribute("bidamount");
      found.SetAttribute("bofreightsheetbracketid", forced);
    }
    // Set on every override kept for the shown carrier, including those unchanged since Load.
    found.SetAttribute("modified", "true");
  }
}

std::string TBidOptimizationFreightSelection::GetFreightOverridesXml() {
  // Edits of the shown carrier exist only in the cells until they are stored, so this has to come
  // before the XML is read.
  StoreCarrier();
  return FOverrides.Xml();
}
