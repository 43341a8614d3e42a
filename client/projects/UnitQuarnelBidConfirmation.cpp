/*
 * Turns a bid into the request text for the service and into a confirmation copy with display
 * amounts and package consequences. PrepareBid copies the bid, finds its lot and attendee in the
 * project, then branches: a bid on a package is a percentage spread over the contained lots, while
 * a bid on a plain lot is combined with the attendee's other bids into new totals for the packages
 * holding it. Both branches price each lot through ComputeLotAmount and append packagebid elements
 * to the copy. The project's nodes are only read for this.
 */
#include "client/projects/UnitQuarnelBidConfirmation.h"

#include <cstdint>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// Selections under a node that may be missing (an attendee not in the project) find nothing.
TXMLNode SelectUnder(const TXMLNode& node, const std::string& xpath) {
  if (node.IsEmpty()) return {};
  return SelectNode(node, xpath);
}

// First half of a two-step lookup: the attendee's metadata names the current bid on a lot, and
// HistoryBid then fetches the bid with that bidid from the lot's history.
TXMLNode AttendeeLotBid(const TXMLNode& attendee, const std::string& lotId) {
  return SelectUnder(attendee, "qn:metadata/qn:bid[@internallotid = " + XPathStringLiteral(lotId) + "]");
}

TXMLNode HistoryBid(const TXMLNode& lot, const std::string& bidId) {
  return SelectUnder(lot, "qn:bidhistory/qn:bid[@bidid = " + XPathStringLiteral(bidId) + "]");
}

void AppendPackageBid(const TXMLNode& prepared, const std::string& lotId, const std::string& lotTypeId,
                      const std::string& bidAmount, const std::string& bidString) {
  const TXMLNode packageBid = AppendElement(prepared, "qn:packagebid");
  SetAttribute(packageBid, "internallotid", lotId);
  SetAttribute(packageBid, "lottypeid", lotTypeId);
  SetAttribute(packageBid, "bidamount", bidAmount);
  SetAttribute(packageBid, "bidstring", bidString);
}

}  // namespace

TXMLNode FindProjectLot(const TXMLNode& event, std::string_view lotId) {
  // Has to come before the query, which uses the qn prefix; BuildBidRequest relies on this call,
  // as it makes none of its own.
  EnsureQnSelection(event);
  return SelectNode(event, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " + XPathStringLiteral(lotId) + "]");
}

TXMLNode CopyIntoNewDocument(const TXMLNode& element, bool deep) {
  const TXMLDocument document = TXMLDocument::Create();
  // A node belongs to its document, so it must be imported before it can become the root of
  // another one. Changes to the copy never reach the source element.
  const TXMLNode copy = document.SetDocumentElement(document.ImportNode(element, deep));
  EnsureQnSelection(copy);
  return copy;
}

// The language is copied at construction; a later switch of the current language does not affect
// the texts of an existing object.
TQuarnelBidConfirmation::TQuarnelBidConfirmation() : FLanguage(GCurrentLanguage.empty() ? "en" : GCurrentLanguage) {}

std::string TQuarnelBidConfirmation::Translate(const char* literal) const {
  return TranslateForLanguage(FLanguage, BidConfirmationTextNamespace, literal);
}

std::string TQuarnelBidConfirmation::BuildBidRequest(const TXMLNode& event, std::string_view lotId,
                                                     std::string_view attendeeId, Extended amount) const {
  const TXMLNode lot = FindProjectLot(event, lotId);
  if (lot.IsEmpty()) throw EBidConfirmationError(Translate(SErrorBidLotMissing));
  // Built through the DOM: ids that came from a page stay inside their attributes.
  const TXMLDocument document = TXMLDocument::Create();
  const TXMLNode request = document.SetDocumentElement(document.CreateElement("qn:bid", QnNamespaceURI));
  request.SetAttribute("internaleventid", GetAttribute(event, "internaleventid"));
  request.SetAttribute("internallotid", lotId);
  request.SetAttribute("eventattendeeid", attendeeId);
  request.SetAttribute("bidamount", FormatBidAmount(lot, amount));
  request.SetAttribute("percent", "false");
  return request.Xml();
}

std::string TQuarnelBidConfirmation::FormatBidAmount(const TXMLNode& lot, Extended amount) const {
  const TFormatSettings& settings = FormatSettings();
  const std::string text = FormatFloat(BuildAmountFormatMask(GetNodeSignificantDigits(lot), false), amount);
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    // Both separators are tested against the original character in a single pass. With "." for
    // thousands and "," for decimals, "1.234,50" becomes "1234.50"; two replacements in a row
    // could mistake one for the other.
    if (c == settings.ThousandSeparator) continue;
    result += c == settings.DecimalSeparator ? '.' : c;
  }
  return result;
}

std::string TQuarnelBidConfirmation::FormatBidString(const TXMLNode& lot, bool isPercent, Extended amount) const {
  // For display only: this text keeps the user's separators, unlike FormatBidAmount.
  if (isPercent) return FormatFloat(BuildAmountFormatMask(GetNodeSignificantDigits(lot), false), amount) + "%";
  return FormatNodeCurrencyAmount(lot, false, amount);
}

// Prices one lot in a fixed order: exchange rate, wexel adjustment, discount, rounding, per-unit
// pricing. The flags switch steps on for the caller's purpose, and moving a step changes the
// result.
Extended TQuarnelBidConfirmation::ComputeLotAmount(const TXMLNode& event, int attendeeId, const TXMLNode& lot,
                                                   const TXMLNode& bid, Extended discount, bool convertRate,
                                                   bool roundToLot, bool perUnit, bool applyWexel) {
  Extended a = XmlStrToFloat(GetAttribute(bid, "bidamount"));
  const int lotId = StrToIntDef(GetAttribute(lot, "internallotid"), 0);
  const bool formulas = GetAttribute(event, "wexelformulasenabled") == "1";
  if (convertRate) a = ConvertByNodeExchangeRate(lot, true, a);
  Extended percent = 0;
  Extended nominal = 0;
  if (!formulas) {
    // Summed even when applyWexel is false, because the per-unit step below needs both factors
    // too.
    SumAttendeeWexelFactors(event, attendeeId, lotId, percent, nominal);
    // The nominal factor must be in the same currency as the amount, so it is divided by the lot's
    // rate when the amount was left unconverted.
    if (!convertRate) nominal = DivideByNodeExchangeRate(lot, nominal);
    if (applyWexel) a = ApplyWexelFactors(true, a, percent, nominal);
  } else if (applyWexel) {
    // With formulas enabled the amount is worked out from the bid element and replaces the value
    // held so far.
    a = FInverseTransformer.ItemAmountForView(event, lot, false, attendeeId, {}, bid);
  }
  // The sign makes the discount lower the amount on either side of zero: at 10 percent, 200
  // becomes 180 and -200 becomes -220.
  a = a * (1 - FloatSign(a) * discount / 100);
  if (roundToLot) a = RoundToNodeDigits(lot, a);
  if (perUnit && GetAttribute(lot, "perunitpricing") == "1") {
    // The per-unit price goes out and back through ten digits, then becomes the lot total.
    a = formulas ? FForwardTransformer.TransformLotAmount(event, attendeeId, lotId, a)
                 : ApplyWexelFactors(false, a, percent, nominal);
    if (convertRate) a = DivideByNodeExchangeRate(lot, a);
    a = RoundToDigits(10, a);
    if (convertRate) a = ConvertByNodeExchangeRate(lot, false, a);
    a = formulas ? FInverseTransformer.TransformLotAmount(event, attendeeId, lotId, a)
                 : ApplyWexelFactors(true, a, percent, nominal);
    const TXMLNode item = SelectNode(lot, "qn:items/qn:item");
    // A price of 12 per 10 units with quantity 500 gives 600.
    a = FloatDivide(a, XmlStrToFloat(GetAttribute(item, "pricedper"))) * XmlStrToFloat(GetAttribute(item, "quantity"));
  }
  return a;
}

TXMLNode TQuarnelBidConfirmation::PrepareBid(const TXMLNode& bid, const TXMLNode& event) {
  EnsureQnSelection(event);
  // Shallow: the attributes are kept, and child elements of the bid are left out.
  const TXMLNode prepared = CopyIntoNewDocument(bid, false);

  const std::string attendeeText = GetAttribute(bid, "eventattendeeid");
  const int attendeeId = StrToIntDef(attendeeText, 0);
  // An unknown attendee is not an error yet: the lookups below find nothing under it, so a lot bid
  // gets no package amounts and a package with contained lots raises the missing-bid message.
  const TXMLNode attendee =
      SelectNode(event, "qn:attendees/qn:attendee[@eventattendeeid = " + XPathStringLiteral(attendeeText) + "]");
  const TXMLNode lot = FindProjectLot(event, GetAttribute(bid, "internallotid"));
  if (lot.IsEmpty()) throw EBidConfirmationError(Translate(SErrorBidLotMissing));

  Extended amount = 0;
  try {
    amount = XmlStrToFloat(GetAttribute(bid, "bidamount"));
  } catch (const EConvertError&) {
    // Only the message depends on the lot type; type "2" speaks of item bids.
    throw EBidConfirmationError(Translate(GetAttribute(lot, "lottypeid") == "2" ? SErrorBadItemBid : SErrorBadBid));
  }
  const bool package = GetAttribute(lot, "package") == "true";
  SetAttribute(prepared, "bidstring", FormatBidString(lot, package, amount));
  // Must precede PrepareLot, which reads the new bid's amount back from this attribute.
  SetAttribute(prepared, "bidamount", FormatBidAmount(lot, amount));
  if (package)
    PreparePackage(prepared, event, attendee, attendeeId, lot, amount);
  else
    PrepareLot(prepared, event, attendee, attendeeId, lot);
  return prepared;
}

void TQuarnelBidConfirmation::PreparePackage(const TXMLNode& prepared, const TXMLNode& event,
                                             const TXMLNode& attendee, int attendeeId, const TXMLNode& lot,
                                             Extended amount) {
  SetAttribute(prepared, "package", "true");
  // A missing or non-integer type counts as 3. The narrow integer is still written as digits,
  // since to_string promotes it to int.
  const auto lotType = static_cast<uint8_t>(StrToIntDef(GetAttribute(lot, "lottypeid"), 3));
  SetAttribute(prepared, "lottype", std::to_string(lotType));
  // The amount is a percentage here, handed to ComputeLotAmount as the discount, and rounded so
  // that the calculation uses the lot's digits.
  amount = RoundToDigits(GetNodeSignificantDigits(lot), amount);
  Extended total = 0;
  for (const TXMLNode& metaLot : lot.SelectNodes("qn:metalots/qn:metalot")) {
    const std::string subId = GetAttribute(metaLot, "internallotid");
    const TXMLNode sub = FindProjectLot(event, subId);
    const TXMLNode meta = AttendeeLotBid(attendee, subId);
    // One contained lot without a bid refuses the whole package, because its total would be
    // incomplete.
    if (meta.IsEmpty() || sub.IsEmpty()) throw EBidConfirmationError(Translate(SErrorNoPackageBid));
    const TXMLNode history = HistoryBid(sub, GetAttribute(meta, "bidid"));
    const Extended v1 = ComputeLotAmount(event, attendeeId, sub, history, amount, true, lotType == 4, true, true);
    // Contained lots may have different exchange rates, so each amount is divided by its own rate
    // before adding; the sum is converted once with the package's rate at the end.
    total += DivideByNodeExchangeRate(sub, v1);
    // The amount shown per lot differs from the summed one only in the per-unit step, which is
    // applied here just for type 3.
    const Extended v2 =
        ComputeLotAmount(event, attendeeId, sub, history, amount, true, lotType == 4, lotType == 3, true);
    AppendPackageBid(prepared, subId, GetAttribute(sub, "lottypeid"), FloatToStr(v2),
                     FormatBidString(sub, false, v2));
  }
  SetAttribute(prepared, "totalbid", FormatBidString(lot, false, ConvertByNodeExchangeRate(lot, true, total)));
}

void TQuarnelBidConfirmation::PrepareLot(const TXMLNode& prepared, const TXMLNode& event, const TXMLNode& attendee,
                                         int attendeeId, const TXMLNode& lot) {
  const std::string lotId = GetAttribute(lot, "internallotid");
  const auto members = event.SelectNodes("qn:lotgroups/qn:lotgroup/qn:lot/qn:metalots/qn:metalot[@internallotid = " +
                                         XPathStringLiteral(lotId) + "]");
  for (const TXMLNode& member : members) {
    // The query fixes the nesting: the parent of a metalot is metalots, and the parent of that is
    // the package lot.
    const TXMLNode packageLot = member.ParentNode().ParentNode();
    const std::string packageId = GetAttribute(packageLot, "internallotid");
    const std::string packageLiteral = XPathStringLiteral(packageId);
    if (!SelectUnder(attendee, "qn:exclude[(@internallotid = " + packageLiteral + ") and (@attendeeviewstate = \"0\")]")
             .IsEmpty())
      continue;
    const TXMLNode packageBid = AttendeeLotBid(attendee, packageId);
    // Without a package bid there is no percentage to apply, so the package is passed over
    // silently.
    if (packageBid.IsEmpty()) continue;
    const Extended percentage = XmlStrToFloat(GetAttribute(packageBid, "bidamount"));
    Extended total = 0;
    bool complete = true;
    for (const TXMLNode& other : packageLot.SelectNodes("qn:metalots/qn:metalot")) {
      const std::string otherId = GetAttribute(other, "internallotid");
      const bool isThis = otherId == lotId;
      const TXMLNode meta = AttendeeLotBid(attendee, otherId);
      // The lot being bid on needs no earlier bid, since the prepared copy stands in for it. A gap
      // in another lot drops this package only and raises nothing.
      if (meta.IsEmpty() && !isThis) {
        complete = false;
        break;
      }
      const TXMLNode subLot = isThis ? lot : FindProjectLot(event, otherId);
      const TXMLNode b = isThis ? prepared : HistoryBid(subLot, GetAttribute(meta, "bidid"));
      // Amounts stay unconverted, so the sum needs just the package's rate below. Stored bids get
      // the wexel adjustment and the new one does not. With no factors, per-unit pricing or rates,
      // bids of 100 and 200 at 5 percent give 95 + 190 = 285.
      total += ComputeLotAmount(event, attendeeId, subLot, b, percentage, false, false, true, !isThis);
    }
    if (!complete) continue;
    total = ConvertByNodeExchangeRate(packageLot, true, total);
    AppendPackageBid(prepared, packageId, GetAttribute(packageLot, "lottypeid"), FormatBidAmount(packageLot, total),
                     FormatBidString(packageLot, false, total));
  }
}
