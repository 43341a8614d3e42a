/*
 * Does the money arithmetic of bids: rounding, comparing, formatting, exchange rates, and turning
 * the amount a bidder enters (wexelamount) into the amount that is ranked (bidamount) and back.
 * The conversion has two forms, chosen by the project's wexelformulasenabled attribute: summed
 * factors, or formulas that TWexelFormulaTransformer looks up by XPath and hands to its parser.
 * CompleteBidAmounts is the forward path from an entered bid to both amounts, while
 * TransformItemBidAmount goes back and ItemAmountForView produces what a bidder sees. Amounts are
 * read from and written to the XML nodes as text with a dot. The transformer's parser is shared by
 * successive calls, so its variables must be reloaded before a formula is evaluated.
 */
#include "client/core/UnitQuarnelBrowserMathUtilities.h"

#include <cmath>
#include <vector>

namespace {

Extended PowerOfTen(int digits) {
  // Up to 10^27 the powers are exact in an Extended, and pow gives exactly these.
  static constexpr Extended Exact[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                       1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                       1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
  if (digits >= 0 && digits <= 27) return Exact[digits];
  // Negative digits arrive here too: CompareAtDigits passes -digits, so two digits ask for 10^-2.
  return std::pow(10.0L, static_cast<Extended>(digits));
}

std::string IdLiteral(int id) { return XPathStringLiteral(IntToStr(id)); }

// A missing or non-numeric lottypeid gives 0, which matches none of the types tested in this unit.
int LotType(const TXMLNode& lot) { return StrToIntDef(GetAttribute(lot, "lottypeid"), 0); }

bool IsSingleLot(int lotType) { return lotType == 1 || lotType == 2; }

// Bids on this lot type carry one amount per item, and the lot amount is the sum over the items.
constexpr int ItemBidLot = 2;

Extended AttributeAmount(const TXMLNode& node, std::string_view name) {
  return XmlStrToFloat(GetAttribute(node, name));
}

bool FormulasEnabled(const TXMLNode& project) { return GetAttribute(project, "wexelformulasenabled") == "1"; }

TXMLNode FindLot(const TXMLNode& project, int lotId) {
  // The search starts below the project node and crosses lot groups, so the caller needs no group
  // id.
  return SelectNode(project, Format("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = %d]", {lotId}));
}

TXMLNode FindLotItem(const TXMLNode& lot, const std::string& itemId) {
  // A lot that was not found gives an item that is not found, so callers can chain the two lookups
  // and test once.
  if (lot.IsEmpty()) return {};
  return SelectNode(lot, "qn:items/qn:item[@internalitemid = " + XPathStringLiteral(itemId) + "]");
}

// The formula test of one bidder for a lot or an item: "qn:formula[...]" with the apply key.
// Formulas, applies, fields and values the dialogs deleted stay in the document, flagged, until
// the project is saved; they no longer count.
std::string FormulaPath(const std::string& attendee, std::string_view key, const std::string& id) {
  // key is the attribute of qn:apply to match, internallotid or internalitemid. The bidder and the
  // apply key are tested inside one qn:bidder, so an apply of another bidder on the same formula
  // does not match. Callers append an attribute step to read the formula, or test the bare path
  // for existence.
  return "qn:wexelformulas/qn:formulas/qn:formula[not(@isdeleted = \"1\")][qn:bidder[@eventattendeeid = " +
         XPathStringLiteral(attendee) + "]/qn:apply[(@" + std::string(key) + " = " + XPathStringLiteral(id) +
         ") and not(@deleted)]]";
}

std::string DirectionAttribute(bool inverse) { return inverse ? "inverseformula" : "postfixformula"; }

// Writes both amounts; an entered amount equal to the bid amount is not kept separately.
void WriteAmounts(const TXMLNode& node, Extended wexelAmount, Extended bidAmount) {
  // bidamount is written in both cases, which is what lets EnteredAmount fall back to it when
  // wexelamount is blank.
  SetAttribute(node, "bidamount", FloatToXmlStr(bidAmount));
  SetAttribute(node, "wexelamount",
               CompareAtDigits(-1, wexelAmount, bidAmount) == 0 ? std::string() : FloatToXmlStr(wexelAmount));
}

Extended EnteredAmount(const TXMLNode& node) {
  // Counterpart of WriteAmounts: a blank wexelamount means that the entered amount equals
  // bidamount. If both are blank, the conversion raises.
  const std::string wexel = GetAttribute(node, "wexelamount");
  return XmlStrToFloat(wexel.empty() ? GetAttribute(node, "bidamount") : wexel);
}

TXMLNodeList BidItemBids(const TXMLNode& bid) {
  TXMLNodeList itemBids = bid.SelectNodes("qn:itembids/qn:itembid");
  // Item bids may sit in a qn:itembids wrapper or directly under the bid; the wrapper wins when it
  // holds any.
  if (itemBids.Empty()) itemBids = bid.SelectNodes("qn:itembid");
  return itemBids;
}

}  // namespace

// ---- Numbers and text --------------------------------------------------------------------------

Extended RoundHalfAwayFromZero(Extended x) {
  // Infinity and NaN have no whole part to round to, so they raise here instead of spreading
  // through later sums.
  if (!std::isfinite(x)) throw EInvalidOp(SInvalidOp);
  const Extended whole = std::trunc(x);
  const Extended fraction = x - whole;
  const Extended distance = std::fabs(fraction - 0.5L);
  // A distance near 1 is a negative half (fraction near -0.5).
  if (distance < 1e-12L || distance > 0.999999999999L) return x >= -1e-12L ? whole + 1 : whole - 1;
  // Doubling the fraction turns the half test into a truncation: 2.7 gives trunc(1.4) = 1 and so
  // 3, while 2.3 gives trunc(0.6) = 0 and stays 2. For -2.3 the result is trunc(-0.6) = 0, so -2.
  return whole + std::trunc(2 * fraction);
}

int64_t RoundHalfAwayFromZeroToInt64(Extended x) {
  const Extended rounded = RoundHalfAwayFromZero(x);
  // The bounds are uneven because -2^63 fits in 64 bits and 2^63 does not. The test must come
  // before the cast, whose result is undefined for a value out of range.
  if (rounded >= 9223372036854775808.0L || rounded < -9223372036854775808.0L) throw EInvalidOp(SInvalidOp);
  return static_cast<int64_t>(rounded);
}

Extended RoundToDigits(int digits, Extended x) {
  // For 1.005 at two digits: scaled to 100.5, rounded to 101, divided back to 1.01. The 1e-12 band
  // in the rounding absorbs the small error that scaling can leave next to a half. Negative digits
  // round left of the point, so -2 turns 1250 into 1300.
  const Extended scale = PowerOfTen(digits);
  return FloatDivide(RoundHalfAwayFromZero(x * scale), scale);
}

// Zero counts as positive, so the result can be used as a multiplier without wiping out the other
// operand.
int FloatSign(Extended x) { return x >= 0 ? 1 : -1; }

Extended FloatDivide(Extended dividend, Extended divisor) {
  // Tested by hand because plain floating-point division would return infinity or NaN without
  // raising. A NaN divisor is not equal to zero and passes through to a NaN result.
  if (divisor == 0) {
    if (dividend == 0 || std::isnan(dividend)) throw EInvalidOp(SInvalidOp);
    throw EZeroDivide(SZeroDivide);
  }
  return dividend / divisor;
}

int CompareAtDigits(int digits, Extended a, Extended b) {
  const Extended difference = std::fabs(a - b);
  // The tolerance is a hair under one unit of the last digit, so a full unit counts as different.
  // At two digits 10.00 and 10.01 differ, while 10.004 and 10.009 are equal. This is a distance
  // test, not a comparison of rounded values: 10.004 and 10.006 are equal although they round
  // apart.
  const Extended tolerance = digits < 0 ? 1e-10L : PowerOfTen(-digits) - 1e-10L;
  // From ten digits on the tolerance is no longer positive; equal values still compare equal.
  if (difference < tolerance || difference == 0) return 0;
  return a < b ? -1 : 1;
}

Extended TextToFloatDef(std::string_view text, Extended defaultValue) {
  Extended value = 0;
  return TryStrToFloat(text, value) ? value : defaultValue;
}

Extended XmlStrToFloat(std::string_view text) {
  // StrToFloat expects the locale's decimal separator, so the dot of the XML text is exchanged for
  // it first. With a comma locale "12.5" is parsed as "12,5".
  const char separator = FormatSettings().DecimalSeparator;
  if (separator == '.') return StrToFloat(text);
  std::string local(text);
  for (char& c : local)
    if (c == '.') c = separator;
  return StrToFloat(local);
}

Extended XmlStrToFloatDef(std::string_view text, Extended defaultValue) {
  const char separator = FormatSettings().DecimalSeparator;
  std::string local(text);
  for (char& c : local)
    if (c == '.') c = separator;
  Extended value = 0;
  return TryStrToFloat(local, value) ? value : defaultValue;
}

std::string FloatToXmlStr(Extended x) { return FloatToStrDot(x); }

// ---- Formatting --------------------------------------------------------------------------------

std::string BuildAmountFormatMask(int digits, bool forceTwoDecimals) {
  // Results by digits: 0 gives ",#0", 1 gives ",#0.0", 2 gives ",#0.00" and 4 gives ",#0.00##".
  // forceTwoDecimals changes the mask for one digit alone, and zero digits stay without decimals
  // even when forced.
  std::string mask = ",#0";
  if (digits == 1 && !forceTwoDecimals) {
    mask += ".0";
  } else if (digits >= 1) {
    mask += ".00";
    if (digits > 2) mask.append(static_cast<size_t>(digits - 2), '#');
  }
  return mask;
}

std::string BuildCurrencyFormatMask(std::string_view symbol, std::string_view code, bool symbolBefore, int digits,
                                    bool forceTwoDecimals) {
  // The symbol takes precedence over the code, and symbolBefore has no effect on a code. The
  // quotes make the text literal, so letters or dots in it are not read as format characters.
  const std::string mask = BuildAmountFormatMask(digits, forceTwoDecimals);
  if (!symbol.empty() && symbolBefore) return "\"" + std::string(symbol) + "\"" + mask;
  if (!symbol.empty()) return mask + " \"" + std::string(symbol) + "\"";
  if (!code.empty()) return mask + " \"" + std::string(code) + "\"";
  return mask;
}

std::string FormatCurrencyAmount(int digits, std::string_view symbol, std::string_view code, Extended value,
                                 bool symbolBefore, bool forceTwoDecimals) {
  try {
    const std::string text = FormatFloat(BuildAmountFormatMask(digits, forceTwoDecimals), value);
    // The order of cases and the blanks mirror BuildCurrencyFormatMask. Keep the two in step, or
    // an amount formatted here will look different from one shown through the mask.
    if (!symbol.empty() && symbolBefore) return std::string(symbol) + text;
    if (!symbol.empty()) return text + " " + std::string(symbol);
    if (!code.empty()) return text + " " + std::string(code);
    return text;
  } catch (const std::exception&) {
    // A display text is not worth failing a whole view for, so callers must expect an empty
    // result.
    return {};
  }
}

std::string FormatNodeCurrencyAmount(const TXMLNode& node, bool forceTwoDecimals, Extended value) {
  return FormatCurrencyAmount(GetNodeSignificantDigits(node), GetAttribute(node, "currencysymbol"),
                              GetAttribute(node, "currencycode"), value,
                              GetAttribute(node, "currencybeforeamount") == "1", forceTwoDecimals);
}

// ---- Nodes and exchange rates ------------------------------------------------------------------

int GetNodeSignificantDigits(const TXMLNode& node) {
  for (TXMLNode current = node; !current.IsEmpty(); current = current.ParentNode()) {
    const std::string text = GetAttribute(current, "significantdigits");
    // The first non-empty value ends the walk even when it is not an integer: the result is then
    // 2, not the value of an ancestor further up.
    if (!text.empty()) return StrToIntDef(text, 2);
  }
  return 2;
}

Extended RoundToNodeDigits(const TXMLNode& node, Extended x) {
  return RoundToDigits(GetNodeSignificantDigits(node), x);
}

Extended ConvertByNodeExchangeRate(const TXMLNode& node, bool roundToEight, Extended amount) {
  return ApplyExchangeRate(roundToEight, XmlStrToFloatDef(GetAttribute(node, "exchangerate"), 1), amount);
}

Extended ApplyExchangeRate(bool roundToEight, Extended rate, Extended amount) {
  const Extended product = amount * rate;
  // Eight is a fixed number of decimals here and has no link to the node's significantdigits.
  return roundToEight ? RoundToDigits(8, product) : product;
}

Extended DivideByNodeExchangeRate(const TXMLNode& node, Extended amount) {
  // A missing or unreadable rate counts as 1 and leaves the amount as it is, but a rate written as
  // 0 raises in FloatDivide.
  return DivideByExchangeRate(amount, XmlStrToFloatDef(GetAttribute(node, "exchangerate"), 1));
}

Extended DivideByExchangeRate(Extended amount, Extended rate) { return FloatDivide(amount, rate); }

void RescaleNodeAttribute(const TXMLNode& node, std::string_view attributeName, Extended numerator,
                          Extended denominator) {
  const std::string text = GetAttribute(node, attributeName);
  // An absent attribute stays absent, so rescaling does not invent an amount of zero.
  if (text.empty()) return;
  // A value of 10 with numerator 3 and denominator 4 becomes 7.5. A zero denominator raises before
  // the attribute is touched.
  SetAttribute(node, attributeName, FloatToXmlStr(FloatDivide(XmlStrToFloat(text) * numerator, denominator)));
}

void SumItemBidsIntoLotBid(const TXMLNode& lot, const TXMLNode& lotBid) {
  // Reads item bids directly under the lot bid; a qn:itembids wrapper is not looked into, unlike
  // in BidItemBids.
  const TXMLNodeList itemBids = lotBid.SelectNodes("qn:itembid");
  // Counting first keeps a lot bid that cannot be complete from reading any amount.
  bool complete = itemBids.Count() == lot.SelectNodes("qn:items/qn:item").Count();
  Extended sum = 0;
  Extended wexelSum = 0;
  bool wexelMissing = false;
  if (complete) {
    for (const TXMLNode& itemBid : itemBids) {
      const TXMLNode item = FindLotItem(lot, GetAttribute(itemBid, "internalitemid"));
      if (item.IsEmpty()) {
        // Matching counts do not prove a match: an item bid may name an item that the lot does not
        // have. The sums so far are then dropped.
        complete = false;
        break;
      }
      const Extended quantity = AttributeAmount(item, "quantity");
      const Extended pricedPer = AttributeAmount(item, "pricedper");
      // bidamount is the price for pricedper units. A quantity of 200 at 5 per 100 adds 200 * 5 /
      // 100 = 10.
      sum += FloatDivide(quantity * AttributeAmount(itemBid, "bidamount"), pricedPer);
      const std::string wexel = GetAttribute(itemBid, "wexelamount");
      if (wexel.empty())
        wexelMissing = true;
      else
        wexelSum += FloatDivide(quantity * XmlStrToFloat(wexel), pricedPer);
    }
  }
  if (complete) {
    SetAttribute(lotBid, "bidamount", FloatToXmlStr(sum));
    // One item bid without its own wexelamount makes the Wexel sum partial, so the lot bid's
    // wexelamount is then not written.
    if (!wexelMissing) SetAttribute(lotBid, "wexelamount", FloatToXmlStr(wexelSum));
  } else {
    SetAttribute(lotBid, "bidamount", "");
    SetAttribute(lotBid, "wexelamount", "");
  }
}

// ---- Wexel factors -----------------------------------------------------------------------------

void SumAttendeeWexelFactors(const TXMLNode& project, int attendeeId, int lotId, Extended& percent,
                             Extended& nominal) {
  // Both results start at zero, so a package lot, which returns early, and a bidder without
  // factors get values that leave an amount unchanged.
  percent = 0;
  nominal = 0;
  const TXMLNode lot = FindLot(project, lotId);
  if (GetAttribute(lot, "package") == "true") return;
  const bool itemBidLot = LotType(lot) == ItemBidLot;
  // An assignment without internallotid counts for any lot of the project; one with it counts for
  // that lot alone.
  const TXMLNodeList factors = project.SelectNodes(
      Format("qn:eventwexels//qn:attendeewexel[(@eventattendeeid = %d) and (not(@internallotid) or "
             "(@internallotid = %d))]",
             {attendeeId, lotId}));
  for (const TXMLNode& assignment : factors) {
    // An assignment made in the Wexel dialogs carries only its link: the factor's values are
    // then those of the factor it belongs to.
    const TXMLNode factor = assignment.HasAttribute("factor") ? assignment : assignment.ParentNode();
    // A percentage is stored as a fraction: 0.05 stands for five percent, as ApplyWexelFactors
    // adds it to 1. Fixed amounts are left out for item-bid lots because CompleteBidAmounts
    // applies the same sums to each item bid and to the total, so a fixed amount would be added
    // once per item and the items would no longer add up to the lot.
    if (GetAttribute(factor, "ispercent") == "1")
      percent += AttributeAmount(factor, "factor");
    else if (!itemBidLot)
      nominal += AttributeAmount(factor, "factor");
  }
}

Extended ApplyWexelFactors(bool inverse, Extended amount, Extended percent, Extended nominal) {
  // Undoes the forward steps in reverse order: with percent 0.05 and nominal 10, forward takes 100
  // to 110 and then 115.5, and inverse takes 115.5 to 110 and then 100. A percent of -1 makes the
  // divisor zero for a positive amount, which raises.
  if (inverse) return FloatDivide(amount, 1 + percent * FloatSign(amount)) - nominal;
  const Extended sum = amount + nominal;
  // The sign makes a positive percentage raise the value on both sides of zero: -110 with 0.05
  // becomes -110 * 0.95 = -104.5.
  return sum * (1 + percent * FloatSign(sum));
}

// ---- Totals ------------------------------------------------------------------------------------

Extended LotAmountToTotal(const TXMLNode& lot, Extended amount) {
  if (!IsSingleLot(LotType(lot)) || GetAttribute(lot, "perunitpricing") != "1") return amount;
  // The first item's pricedper stands for the whole lot, while quantities are summed. An amount of
  // 5 per 100 with quantities 300 and 200 gives 5 / 100 * 500 = 25.
  const Extended pricedPer = AttributeAmount(SelectNode(lot, "qn:items/qn:item"), "pricedper");
  Extended quantity = 0;
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) quantity += AttributeAmount(item, "quantity");
  return FloatDivide(amount, pricedPer) * quantity;
}

Extended ItemAmountToTotal(const TXMLNode& item, Extended amount) {
  return AttributeAmount(item, "quantity") * FloatDivide(amount, AttributeAmount(item, "pricedper"));
}

// ---- TWexelFormulaTransformer ------------------------------------------------------------------

TWexelFormulaTransformer::TWexelFormulaTransformer(bool inverse)
    : FParser(std::make_unique<TSimpleFormulaParser>()), FInverse(inverse) {
  // Set once here because the parser lives as long as the transformer; loading fields later
  // replaces variables, not this setting.
  FParser->SetVariableDelimiter("%");
}

TWexelFormulaTransformer::~TWexelFormulaTransformer() = default;

void TWexelFormulaTransformer::LoadFields(const TXMLNode& project, const std::string& attendee,
                                          const std::string& lotId, const std::string* itemId) {
  // Only this bidder's fields: a value left from another bidder or a deleted field must not count.
  FParser->ClearVariables();
  // For a lot formula just the values keyed by the lot count. For an item formula values keyed by
  // the lot or by the item match.
  const std::string data =
      itemId == nullptr
          ? "qn:bidder[@eventattendeeid = " + XPathStringLiteral(attendee) + "]/qn:data[(@internallotid = " +
                XPathStringLiteral(lotId) + ") and not(@deleted)]/@fieldvalue"
          : "qn:bidder[@eventattendeeid = " + XPathStringLiteral(attendee) + "]/qn:data[((@internallotid = " +
                XPathStringLiteral(lotId) + ") or (@internalitemid = " + XPathStringLiteral(*itemId) +
                ")) and not(@deleted)]/@fieldvalue";
  for (const TXMLNode& field :
       project.SelectNodes("qn:wexelformulas/qn:wexelfields/qn:wexelfield[not(@isdeleted = \"1\")]")) {
    std::string value = GetNodeText(field, data);
    // Fields are loaded whether or not the formula uses them, so one with neither a value nor a
    // numeric default raises the conversion error for any formula.
    if (value.empty()) value = GetAttribute(field, "defaultvalue");
    FParser->SetVariable(GetAttribute(field, "name"), XmlStrToFloat(value));
  }
}

Extended TWexelFormulaTransformer::EvaluateFormula(const std::string& postfix, Extended amount) {
  // Must run after LoadFields, which clears the variables and would remove BidAmount. The name is
  // the same in both directions: for an inverse formula it holds the amount being converted back.
  FParser->SetVariable("BidAmount", amount);
  FParser->SetPostfixFormula(postfix);
  return FParser->Evaluate();
}

Extended TWexelFormulaTransformer::LotAmount(const TXMLNode& project, const std::string& attendee,
                                             Extended amount, const std::string& lotId, bool inverse) {
  const std::string formula =
      GetNodeText(project, FormulaPath(attendee, "internallotid", lotId) + "/@" + DirectionAttribute(inverse));
  // Without a formula the amount passes through unchanged, and no field is read, so a bad field
  // value does no harm here.
  if (formula.empty()) return amount;
  LoadFields(project, attendee, lotId, nullptr);
  return EvaluateFormula(formula, amount);
}

// lotId null: the lot is the one that holds the item.
Extended TWexelFormulaTransformer::ItemAmount(const TXMLNode& project, const std::string& attendee,
                                              Extended amount, const std::string& itemId,
                                              const std::string* lotId, bool inverse, bool& applied) {
  const std::string formula =
      GetNodeText(project, FormulaPath(attendee, "internalitemid", itemId) + "/@" + DirectionAttribute(inverse));
  if (formula.empty()) return amount;
  // The lot is needed even for an item formula, because lot-level field values may feed it.
  const std::string holder =
      lotId != nullptr ? *lotId
                       : GetNodeText(project, "qn:lotgroups/qn:lotgroup/qn:lot[qn:items/qn:item[@internalitemid = " +
                                                  XPathStringLiteral(itemId) + "]]/@internallotid");
  LoadFields(project, attendee, holder, &itemId);
  const Extended result = EvaluateFormula(formula, amount);
  // Set after the evaluation, so an exception leaves the caller's flag as it was. It is not
  // cleared on the early return, which lets LotBidAmount gather it over several items.
  applied = true;
  return result;
}

Extended TWexelFormulaTransformer::TransformLotAmount(const TXMLNode& project, int attendeeId, int lotId,
                                                      Extended amount) {
  // Uses the direction fixed at creation; the InDirection variants take their own and ignore it.
  return LotAmount(project, IntToStr(attendeeId), amount, IntToStr(lotId), FInverse);
}

Extended TWexelFormulaTransformer::TransformLotAmountInDirection(const TXMLNode& project, int attendeeId,
                                                                 Extended amount, int lotId, bool inverse) {
  return LotAmount(project, IntToStr(attendeeId), amount, IntToStr(lotId), inverse);
}

Extended TWexelFormulaTransformer::TransformItemAmountInDirection(const TXMLNode& project, int attendeeId,
                                                                  Extended amount, int itemId, bool inverse) {
  bool applied = false;
  return ItemAmount(project, IntToStr(attendeeId), amount, IntToStr(itemId), nullptr, inverse, applied);
}

Extended TWexelFormulaTransformer::TransformItemAmount(const TXMLNode& project, const TXMLNode& item,
                                                       int attendeeId, Extended amount, bool& applied) {
  // The lot comes from the item's internallotid attribute, which spares the search through the
  // project that a null lotId would cause.
  const std::string lotId = GetAttribute(item, "internallotid");
  return ItemAmount(project, IntToStr(attendeeId), amount, GetAttribute(item, "internalitemid"), &lotId, FInverse,
                    applied);
}

Extended TWexelFormulaTransformer::TransformItemAttribute(const TXMLNode& project, const TXMLNode& item,
                                                          std::string_view attributeName, int attendeeId,
                                                          bool& applied) {
  return TransformItemAmount(project, item, attendeeId, AttributeAmount(item, attributeName), applied);
}

Extended TWexelFormulaTransformer::LotAttributeAmount(const TXMLNode& project, const TXMLNode& lot,
                                                      std::string_view attributeName, int attendeeId) {
  // The two decrements are read from the lot itself even when bids are per item; other attributes
  // are built up from the items.
  if (LotType(lot) != ItemBidLot || attributeName == "minimumbiddecrement" ||
      attributeName == "minimumbidderdecrement")
    return AttributeAmount(lot, attributeName);
  Extended sum = 0;
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
    // The flag is needed for the call but its value is dropped: the sum is the result whether or
    // not a formula applied.
    bool applied = false;
    const Extended amount = TransformItemAttribute(project, item, attributeName, attendeeId, applied);
    sum += AttributeAmount(item, "quantity") * FloatDivide(amount, AttributeAmount(item, "pricedper"));
  }
  return sum;
}

Extended TWexelFormulaTransformer::LotBidAmount(const TXMLNode& project, const TXMLNode& lot, int attendeeId,
                                                const TXMLNode& bid) {
  if (LotType(lot) != ItemBidLot) return AttributeAmount(bid, "bidamount");
  TXMLNode source = bid;
  // A bid may come without item details; the entry with the same bidid in the lot's history is
  // then the source of the item amounts.
  if (!NodeExists(bid, "qn:itembid"))
    source = SelectNode(lot, "qn:bidhistory/qn:bid[@bidid = " + XPathStringLiteral(GetAttribute(bid, "bidid")) + "]");
  bool anyApplied = false;
  bool anyMissing = false;
  Extended sum = 0;
  for (const TXMLNode& item : lot.SelectNodes("qn:items/qn:item")) {
    std::string text;
    if (!source.IsEmpty())
      text = GetNodeText(source, "qn:itembid[@internalitemid = " +
                                     XPathStringLiteral(GetAttribute(item, "internalitemid")) + "]/@bidamount");
    Extended amount = 1;
    if (text.empty())
      anyMissing = true;
    else
      amount = XmlStrToFloat(text);
    const Extended transformed = TransformItemAmount(project, item, attendeeId, amount, anyApplied);
    // Both flags build up over the loop, so a missing amount on one item and a formula on another
    // raise too, in whichever order they come.
    if (anyApplied && anyMissing) throw EQuarnelError(SItemBidInformationMissing);
    sum += AttributeAmount(item, "quantity") * FloatDivide(transformed, AttributeAmount(item, "pricedper"));
  }
  // With no item formula applied, the bid's stored amount is returned rather than the recomputed
  // sum.
  return anyApplied ? sum : AttributeAmount(bid, "bidamount");
}

Extended TWexelFormulaTransformer::ViewAmountOfLot(const TXMLNode& project, const TXMLNode& lot,
                                                   bool packagedOuter, bool total, int attendeeId,
                                                   std::string_view attributeName, const TXMLNode& bid) {
  TXMLNode usedBid = bid;
  // The given bid belongs to the outer package, so its amount says nothing about this packed lot.
  // It serves here just as a sign that bids rather than lot attributes are wanted.
  if (!bid.IsEmpty() && packagedOuter) {
    // The bidder's best bid on the packed lot.
    const int eventType = StrToIntDef(GetAttribute(project, "eventtype"), 0);
    const bool highestIsBest = eventType == 2 || eventType == 3;
    usedBid = TXMLNode();
    Extended best = 0;
    for (const TXMLNode& candidate : lot.SelectNodes("qn:bidhistory/qn:bid[@eventattendeeid = " +
                                                     IdLiteral(attendeeId) + "]")) {
      const Extended amount = AttributeAmount(candidate, "bidamount");
      // The strict comparison keeps the first of equal bids. If the bidder has none on this lot,
      // usedBid stays empty and the lot attribute is used below.
      if (usedBid.IsEmpty() || (highestIsBest ? amount > best : amount < best)) {
        usedBid = candidate;
        best = amount;
      }
    }
  }
  Extended amount = usedBid.IsEmpty() ? LotAttributeAmount(project, lot, attributeName, attendeeId)
                                      : LotBidAmount(project, lot, attendeeId, usedBid);
  // The lot formula runs last, on an amount that already contains the item formulas.
  amount = LotAmount(project, IntToStr(attendeeId), amount, GetAttribute(lot, "internallotid"), FInverse);
  return total ? LotAmountToTotal(lot, amount) : amount;
}

Extended TWexelFormulaTransformer::ItemAmountForView(const TXMLNode& project, const TXMLNode& lot, bool total,
                                                     int attendeeId, std::string_view attributeName,
                                                     const TXMLNode& bid) {
  // Without formulas the lot's stored attribute is the answer, and bid plays no part.
  if (!FormulasEnabled(project)) {
    const Extended amount = AttributeAmount(lot, attributeName);
    return total ? LotAmountToTotal(lot, amount) : amount;
  }
  const int lotType = LotType(lot);
  if (IsSingleLot(lotType)) return ViewAmountOfLot(project, lot, false, total, attendeeId, attributeName, bid);
  Extended sum = 0;
  // Packed lots are added up as totals whatever the caller passed for total, since per-unit prices
  // of different lots cannot be summed.
  for (const TXMLNode& metaLot : lot.SelectNodes("qn:metalots/qn:metalot")) {
    const TXMLNode packed = SelectNode(project, "qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                                    XPathStringLiteral(GetAttribute(metaLot, "internallotid")) + "]");
    sum += ViewAmountOfLot(project, packed, true, true, attendeeId, attributeName, bid);
  }
  // biddiscount is in percent: a sum of 1000 with a discount of 5 becomes 1000 * 95 / 100 = 950.
  // Without a bid there is no discount to take.
  if (!bid.IsEmpty() && lotType == 3) sum = FloatDivide(sum * (100 - AttributeAmount(bid, "biddiscount")), 100);
  return sum;
}

Extended TWexelFormulaTransformer::TransformItemBidAmount(const TXMLNode& project, const TXMLNode& item,
                                                          int attendeeId, const TXMLNode& itemBid) {
  const std::string attendee = IntToStr(attendeeId);
  Extended s = AttributeAmount(itemBid, "bidamount");
  // The lot is two levels above the item, past the qn:items element.
  const TXMLNode lot = item.ParentNode().IsEmpty() ? TXMLNode() : item.ParentNode().ParentNode();
  const std::string lotId = GetAttribute(lot, "internallotid");
  // The lot formula is undone before the item formula, the reverse of the order in which
  // CompleteBidAmounts applies them.
  if (NodeExists(project, FormulaPath(attendee, "internallotid", lotId))) {
    // The item takes its share of the lot formula's effect, in proportion to its total.
    Extended lotTotal = 0;
    // The itemBid must still hang under its lot bid, because the lot total is computed from its
    // siblings.
    const TXMLNode lotBid = itemBid.ParentNode();
    for (const TXMLNode& sibling : lotBid.SelectNodes("qn:itembid"))
      lotTotal += ItemAmountToTotal(FindLotItem(lot, GetAttribute(sibling, "internalitemid")),
                                    AttributeAmount(sibling, "bidamount"));
    const Extended lotWexel = LotAmount(project, attendee, lotTotal, lotId, true);
    const Extended itemTotal = ItemAmountToTotal(item, s);
    // With a lot total of 1000 that converts back to 900, an item total of 200 carries a fifth of
    // the difference: 200 - 100 * 0.2 = 180. A lot total of zero raises in FloatDivide.
    const Extended share = itemTotal - (lotTotal - lotWexel) * FloatDivide(itemTotal, lotTotal);
    // Turns the total back into a price per pricedper units: 180 for a quantity of 10 priced per 1
    // gives 18.
    s = FloatDivide(share, AttributeAmount(item, "quantity")) * AttributeAmount(item, "pricedper");
  }
  const std::string itemId = GetAttribute(item, "internalitemid");
  if (NodeExists(project, FormulaPath(attendee, "internalitemid", itemId))) {
    bool applied = false;
    s = ItemAmount(project, attendee, s, itemId, nullptr, true, applied);
  }
  return s;
}

// ---- Completing a bid --------------------------------------------------------------------------

TXMLNode CompleteBidAmounts(const TXMLNode& bid, const TXMLNode& project, int attendeeId) {
  // The work is done on the copy, so the caller's bid keeps its amounts, also when a conversion
  // raises midway.
  const TXMLNode copy = bid.CloneNode(true);
  // A bid without a numeric internallotid raises here, before any amount is computed.
  const int lotId = StrToInt(GetAttribute(bid, "internallotid"));
  const TXMLNode lot = FindLot(project, lotId);
  const int lotType = LotType(lot);
  if (FormulasEnabled(project)) {
    TWexelFormulaTransformer transformer(false);
    const std::string attendee = IntToStr(attendeeId);
    if (lotType == 1) {
      const Extended entered = EnteredAmount(copy);
      WriteAmounts(copy, entered,
                   transformer.TransformLotAmountInDirection(project, attendeeId, entered, lotId, false));
    } else if (lotType == ItemBidLot) {
      // Remembers the amounts of each item bid, because the correction after the loop needs totals
      // that are known once the last item has been read.
      struct TItemAmounts {
        TXMLNode ItemBid;
        Extended Wexel;
        Extended Bid;
      };
      std::vector<TItemAmounts> amounts;
      Extended bidTotal = 0;
      Extended wexelTotal = 0;
      for (const TXMLNode& itemBid : BidItemBids(copy)) {
        const std::string itemId = GetAttribute(itemBid, "internalitemid");
        const Extended w = EnteredAmount(itemBid);
        bool applied = false;
        const Extended b = transformer.ItemAmount(project, attendee, w, itemId, nullptr, false, applied);
        // Final unless a lot formula changes the total; in that case bidamount is written again
        // below.
        WriteAmounts(itemBid, w, b);
        const TXMLNode item = FindLotItem(lot, itemId);
        const Extended quantity = AttributeAmount(item, "quantity");
        const Extended pricedPer = AttributeAmount(item, "pricedper");
        bidTotal += FloatDivide(b, pricedPer) * quantity;
        wexelTotal += FloatDivide(w, pricedPer) * quantity;
        amounts.push_back({itemBid, w, b});
      }
      const Extended lotBid = transformer.TransformLotAmountInDirection(project, attendeeId, bidTotal, lotId, false);
      if (CompareAtDigits(-1, lotBid, bidTotal) != 0) {
        // The lot's own entered amount is the total after the item formulas and before the lot
        // formula.
        SetAttribute(copy, "wexelamount", FloatToXmlStr(bidTotal));
        // Spreads the lot formula's effect by entered amount. Two items, each of quantity 10
        // priced per 1, entered at 6 and 4 and unchanged by item formulas, total 100; if the lot
        // formula gives 110, they become 6 / 100 * 10 + 6 = 6.6 and 4.4, which add up to 110
        // again.
        for (const TItemAmounts& a : amounts)
          WriteAmounts(a.ItemBid, a.Wexel, FloatDivide(a.Wexel, wexelTotal) * (lotBid - bidTotal) + a.Bid);
      } else {
        // Clears a value that the copied bid may have brought along, as the entered and the final
        // total are equal here.
        SetAttribute(copy, "wexelamount", "");
      }
      SetAttribute(copy, "bidamount", FloatToXmlStr(lotBid));
    }
    // With formulas on, lot types other than 1 and 2 come back as an unchanged copy.
    return copy;
  }
  Extended percent = 0;
  Extended nominal = 0;
  // Reached when formulas are off: factors and formulas are alternatives and are not combined.
  SumAttendeeWexelFactors(project, attendeeId, lotId, percent, nominal);
  if (lotType != ItemBidLot) {
    const Extended entered = EnteredAmount(copy);
    WriteAmounts(copy, entered, ApplyWexelFactors(false, entered, percent, nominal));
    return copy;
  }
  Extended wexelTotal = 0;
  for (const TXMLNode& itemBid : BidItemBids(copy)) {
    const Extended w = EnteredAmount(itemBid);
    WriteAmounts(itemBid, w, ApplyWexelFactors(false, w, percent, nominal));
    const TXMLNode item = FindLotItem(lot, GetAttribute(itemBid, "internalitemid"));
    wexelTotal += FloatDivide(w, AttributeAmount(item, "pricedper")) * AttributeAmount(item, "quantity");
  }
  // nominal is zero for this lot type, so applying the percentage to the total agrees with the
  // items when the amounts share a sign: with 0.05, items of 60 and 40 become 63 and 42, and 100
  // becomes 105.
  WriteAmounts(copy, wexelTotal, ApplyWexelFactors(false, wexelTotal, percent, nominal));
  return copy;
}
