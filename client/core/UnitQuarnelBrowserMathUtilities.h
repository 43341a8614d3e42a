#pragma once
// Amount arithmetic shared by every module that computes or shows money: rounding and comparison
// at significant digits, the number format of amounts in XML, currency formatting, exchange
// rates, and the Wexel conversions between a bidder's own amount (wexelamount) and the bid
// amount the service ranks (bidamount).
//
// This unit depends on platform/rtl, platform/xml, GLOBAL and the formula engine only: the XSLT
// extension library compiles its own copy.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/SimpleFormulaParser.h"
#include "platform/rtl/SysUtils.h"

inline constexpr const char* SItemBidInformationMissing =
    "The ItemBid information is not available, and item-level adjustments are occurring.";

// ---- Numbers and text --------------------------------------------------------------------------
// Halves (within 1e-12) round away from zero; everything else to the nearest whole number.
Extended RoundHalfAwayFromZero(Extended x);
// The same rounding; EInvalidOp when the result does not fit 64 bits.
int64_t RoundHalfAwayFromZeroToInt64(Extended x);
Extended RoundToDigits(int digits, Extended x);
int FloatSign(Extended x);  // 1 when x >= 0, else -1
// dividend / divisor with the platform's failures: x / 0 raises EZeroDivide, 0 / 0 and NaN / 0
// EInvalidOp.
Extended FloatDivide(Extended dividend, Extended divisor);
// 0 when a and b are equal at the digits (digits < 0: within 1e-10), else -1 or 1.
int CompareAtDigits(int digits, Extended a, Extended b);
// The text in the locale's number format, or the default; never raises.
Extended TextToFloatDef(std::string_view text, Extended defaultValue);
// A number written with "."; raises the conversion error on bad or empty text.
Extended XmlStrToFloat(std::string_view text);
Extended XmlStrToFloatDef(std::string_view text, Extended defaultValue);
// The shortest text of x (15 significant digits) with "." whatever the locale.
std::string FloatToXmlStr(Extended x);

// ---- Formatting --------------------------------------------------------------------------------
// ",#0", then ".0" (one digit, not forced) or ".00" and one "#" per digit beyond two.
std::string BuildAmountFormatMask(int digits, bool forceTwoDecimals);
// The amount mask with the currency symbol (before or after) or code (after) as literal text.
std::string BuildCurrencyFormatMask(std::string_view symbol, std::string_view code, bool symbolBefore,
                                    int digits, bool forceTwoDecimals);
// The formatted value with the symbol glued in front, or a blank and the symbol or code after;
// the empty text when formatting fails.
std::string FormatCurrencyAmount(int digits, std::string_view symbol, std::string_view code, Extended value,
                                 bool symbolBefore, bool forceTwoDecimals);
// FormatCurrencyAmount with the node's own currency attributes and significant digits.
std::string FormatNodeCurrencyAmount(const TXMLNode& node, bool forceTwoDecimals, Extended value);

// ---- Nodes and exchange rates ------------------------------------------------------------------
// The nearest non-empty significantdigits of the node or its ancestors; 2 when none or not an
// integer.
int GetNodeSignificantDigits(const TXMLNode& node);
Extended RoundToNodeDigits(const TXMLNode& node, Extended x);
// amount x the node's exchangerate (1 when absent or not a number), optionally rounded to 8
// decimals.
Extended ConvertByNodeExchangeRate(const TXMLNode& node, bool roundToEight, Extended amount);
Extended ApplyExchangeRate(bool roundToEight, Extended rate, Extended amount);
Extended DivideByNodeExchangeRate(const TXMLNode& node, Extended amount);
Extended DivideByExchangeRate(Extended amount, Extended rate);
// When the attribute is present, rewrites it as value x numerator / denominator.
void RescaleNodeAttribute(const TXMLNode& node, std::string_view attributeName, Extended numerator,
                          Extended denominator);
// Sets the lot bid's amounts from its item bids, or removes both when they do not cover the lot.
void SumItemBidsIntoLotBid(const TXMLNode& lot, const TXMLNode& lotBid);

// ---- Wexel factors -----------------------------------------------------------------------------
void SumAttendeeWexelFactors(const TXMLNode& project, int attendeeId, int lotId, Extended& percent,
                             Extended& nominal);
// Forward: the Wexel amount to the bid amount; inverse: back.
Extended ApplyWexelFactors(bool inverse, Extended amount, Extended percent, Extended nominal);

// ---- Totals and bids ---------------------------------------------------------------------------
// A per-unit lot amount as the lot's total; other amounts unchanged.
Extended LotAmountToTotal(const TXMLNode& lot, Extended amount);
// quantity x (amount / pricedper).
Extended ItemAmountToTotal(const TXMLNode& item, Extended amount);
// A deep copy of the bid with both amounts filled from the entered (Wexel) amount.
TXMLNode CompleteBidAmounts(const TXMLNode& bid, const TXMLNode& project, int attendeeId);

// Converts amounts with the bidders' Wexel formulas of a project. The direction (forward: Wexel
// amount to bid amount; inverse: back) is fixed at creation.
class TWexelFormulaTransformer {
public:
  explicit TWexelFormulaTransformer(bool inverse);
  ~TWexelFormulaTransformer();
  TWexelFormulaTransformer(const TWexelFormulaTransformer&) = delete;
  TWexelFormulaTransformer& operator=(const TWexelFormulaTransformer&) = delete;

  bool Inverse() const { return FInverse; }

  Extended TransformLotAmount(const TXMLNode& project, int attendeeId, int lotId, Extended amount);
  Extended TransformLotAmountInDirection(const TXMLNode& project, int attendeeId, Extended amount, int lotId,
                                         bool inverse);
  Extended TransformItemAmountInDirection(const TXMLNode& project, int attendeeId, Extended amount, int itemId,
                                          bool inverse);
  // applied becomes true when an item formula was evaluated; it is never set to false.
  Extended TransformItemAmount(const TXMLNode& project, const TXMLNode& item, int attendeeId, Extended amount,
                               bool& applied);
  Extended TransformItemAttribute(const TXMLNode& project, const TXMLNode& item, std::string_view attributeName,
                                  int attendeeId, bool& applied);
  Extended LotAttributeAmount(const TXMLNode& project, const TXMLNode& lot, std::string_view attributeName,
                              int attendeeId);
  Extended LotBidAmount(const TXMLNode& project, const TXMLNode& lot, int attendeeId, const TXMLNode& bid);
  // The lot amount a bidder sees; bid may be empty.
  Extended ItemAmountForView(const TXMLNode& project, const TXMLNode& lot, bool total, int attendeeId,
                             std::string_view attributeName, const TXMLNode& bid);
  // The Wexel amount of one item bid (always the inverse direction).
  Extended TransformItemBidAmount(const TXMLNode& project, const TXMLNode& item, int attendeeId,
                                  const TXMLNode& itemBid);

private:
  friend TXMLNode CompleteBidAmounts(const TXMLNode& bid, const TXMLNode& project, int attendeeId);

  Extended LotAmount(const TXMLNode& project, const std::string& attendee, Extended amount,
                     const std::string& lotId, bool inverse);
  Extended ItemAmount(const TXMLNode& project, const std::string& attendee, Extended amount,
                      const std::string& itemId, const std::string* lotId, bool inverse, bool& applied);
  void LoadFields(const TXMLNode& project, const std::string& attendee, const std::string& lotId,
                  const std::string* itemId);
  Extended EvaluateFormula(const std::string& postfix, Extended amount);
  Extended ViewAmountOfLot(const TXMLNode& project, const TXMLNode& lot, bool packagedOuter, bool total,
                           int attendeeId, std::string_view attributeName, const TXMLNode& bid);

  std::unique_ptr<TSimpleFormulaParser> FParser;
  bool FInverse;
};
