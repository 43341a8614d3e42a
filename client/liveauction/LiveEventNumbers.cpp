/*
 * Supplies the arithmetic that the bidding code shares. Comparisons and roundings allow for the
 * noise of binary fractions through one small tolerance, and the directed roundings are built on
 * the plain one by shifting the value half a step first. Unit conversion runs before rounding, and
 * rounding before the text mask is applied. The clock is process-wide state: code that asks for
 * the time through UTCNow follows a clock set with SetUTCClock.
 */
#include "client/liveauction/LiveEventNumbers.h"

#include <cmath>

#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// A function-local static is built on first use, so the clock can be set or read during static
// initialisation too.
TUTCClock& EngineClock() {
  static TUTCClock clock;
  return clock;
}

constexpr Extended Tolerance = 1e-10L;

}  // namespace

std::string LiteralText(std::string_view literal) { return DefaultTextOfLiteral(std::string(literal)); }

TDateTime UTCNow() {
  const TUTCClock& clock = EngineClock();
  return clock ? clock() : NowUTC();
}

void SetUTCClock(TUTCClock clock) { EngineClock() = std::move(clock); }

Extended DivideExtended(Extended dividend, Extended divisor) {
  if (divisor == 0) {
    // A zero or NaN dividend has no meaningful quotient here; other dividends count as a division
    // by zero.
    if (dividend == 0 || std::isnan(dividend)) throw EInvalidOp(SInvalidOp);
    throw EZeroDivide(SZeroDivide);
  }
  return dividend / divisor;
}

// ---- TNumberUtilities --------------------------------------------------------------------------

int TNumberUtilities::Compare(Extended a, Extended b) {
  const Extended d = a - b;
  if (std::fabs(d) < Tolerance) return 0;
  return d > 0 ? 1 : -1;
}

int TNumberUtilities::CompareAtDigits(int digits, Extended a, Extended b) {
  const Extended d = a - b;
  // At 2 digits the limit is just under 0.01: 10.005 equals 10.00, while 10.01 differs from it.
  // Taking the tolerance off keeps a difference of one whole step from being lost to noise.
  if (std::fabs(d) < Power10(-digits) - Tolerance) return 0;
  return d > 0 ? 1 : -1;
}

Extended TNumberUtilities::Power10(int n) {
  // Whole exponents as repeated squaring; negative ones as the reciprocal.
  Extended result = 1.0L;
  Extended base = 10.0L;
  // Widened before the sign changes, since the lowest int has no positive int counterpart.
  unsigned long long e = n < 0 ? -static_cast<long long>(n) : static_cast<long long>(n);
  while (e != 0) {
    if (e & 1) result *= base;
    base *= base;
    e >>= 1;
  }
  return n < 0 ? 1.0L / result : result;
}

Extended TNumberUtilities::Round(Extended x) {
  const Extended fraction = Frac(x);
  // Catches halves that noise has moved slightly off, so 2.5 gives 3 and -2.5 gives -3.
  if (Compare(std::fabs(fraction), 0.5L) == 0)
    return x >= 0 ? static_cast<Extended>(Trunc(x)) + 1 : static_cast<Extended>(Trunc(x)) - 1;
  // Doubling the fraction turns it into a carry: 2.7 gives Int(1.4) + 2 = 3, and 2.3 gives
  // Int(0.6) + 2 = 2.
  return Int(fraction * 2) + Int(x);
}

int64_t TNumberUtilities::RoundToInt(Extended x) { return Trunc(Round(x)); }

Extended TNumberUtilities::RoundTo(int digits, Extended x) {
  const Extended scale = Power10(digits);
  return Round(x * scale) / scale;
}

Extended TNumberUtilities::RoundDownTo(int digits, Extended x) {
  if (Compare(Frac(x * Power10(digits)), 0) == 0) return RoundTo(digits, x);
  // Half a step down makes the nearest rounding a floor: 1.239 at 2 digits becomes 1.234 and then
  // 1.23.
  return RoundTo(digits, x - 0.5L * Power10(-digits));
}

Extended TNumberUtilities::RoundUpTo(int digits, Extended x) {
  // Without this test 1.23 at 2 digits would become 1.235, a half, and be raised to 1.24.
  if (Compare(Frac(x * Power10(digits)), 0) == 0) return RoundTo(digits, x);
  return RoundTo(digits, x + 0.5L * Power10(-digits));
}

int64_t TNumberUtilities::RoundUpToInt(Extended x) {
  if (Compare(Frac(x), 0) == 0) return RoundToInt(x);
  return RoundToInt(x + 0.5L);
}

// ---- Units and formatting ----------------------------------------------------------------------

std::string TUnitOfMeasurement::FormatValue(bool applyFactor, int digits, Extended x) const {
  if (applyFactor) x = FromBase(x);
  if (digits >= 0) x = TNumberUtilities::RoundTo(digits, x);
  return Decorate(FormatFloat(BuildNumberMask(digits, true), x));
}

Extended ToBaseUnits(const TUnitOfMeasurement* bidUnit, const TUnitOfMeasurement* bidValueUnit, Extended x) {
  if (bidUnit) x = bidUnit->ToBase(x);
  if (bidValueUnit) x = bidValueUnit->ToBase(x);
  return x;
}

Extended FromBaseUnits(const TUnitOfMeasurement* bidUnit, const TUnitOfMeasurement* bidValueUnit, Extended x) {
  if (bidUnit) x = bidUnit->FromBase(x);
  if (bidValueUnit) x = bidValueUnit->FromBase(x);
  return x;
}

std::string BuildNumberMask(int digits, bool thousands) {
  std::string mask = thousands ? "#,##0" : "0";
  if (digits > 0) {
    mask += '.';
    mask.append(static_cast<size_t>(digits), '0');
  }
  return mask;
}

std::string FormatUnitValue(const TUnitOfMeasurement* unit, bool applyFactor, int digits, Extended x) {
  if (unit) return unit->FormatValue(applyFactor, digits, x);
  if (digits >= 0) x = TNumberUtilities::RoundTo(digits, x);
  return FloatToStr(x);
}

std::unique_ptr<TSimpleFormulaParser> NewLiveEventFormulaParser() {
  auto parser = std::make_unique<TSimpleFormulaParser>();
  parser->SetVariableDelimiter("%");
  return parser;
}
