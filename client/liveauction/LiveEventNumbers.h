#pragma once
// Number helpers of the auction engine: tolerant comparison, rounding at decimals, unit
// conversion and formatting, the engine's clock and its error texts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "client/core/SimpleFormulaParser.h"
#include "client/liveauction/ObjectIndexList.h"
#include "platform/rtl/SysUtils.h"

// The text after the first "|" of a literal, or the whole text when it holds none. The engine
// raises its errors with this text, untranslated.
std::string LiteralText(std::string_view literal);

// The engine's clock: the current UTC time of the system clock unless a clock has been set.
using TUTCClock = std::function<TDateTime()>;
TDateTime UTCNow();
// Replaces the engine's clock for every engine of the process; an empty clock puts the system
// clock back.
void SetUTCClock(TUTCClock clock);

inline double SecondsToDays(double x) { return x / 86400.0; }
inline double DaysToSeconds(double x) { return x * 86400.0; }

// dividend / divisor with the platform's floating-point failures, which C++ does not raise:
// x / 0 raises EZeroDivide, 0 / 0 EInvalidOp.
Extended DivideExtended(Extended dividend, Extended divisor);

class TNumberUtilities {
public:
  // 0 when a and b differ by less than 1e-10, else the sign of a - b.
  static int Compare(Extended a, Extended b);
  // 0 when a and b differ by less than 10^-digits less 1e-10, else the sign of a - b.
  static int CompareAtDigits(int digits, Extended a, Extended b);
  // Halves (within the tolerance) away from zero.
  static Extended Round(Extended x);
  // Round as a 64-bit integer; EInvalidOp when it does not fit.
  static int64_t RoundToInt(Extended x);
  static Extended RoundTo(int digits, Extended x);
  // Floors, or raises, a value that lies off the grid of the decimals; only a product that
  // lies within the tolerance of a whole number from above counts as on the grid.
  static Extended RoundDownTo(int digits, Extended x);
  static Extended RoundUpTo(int digits, Extended x);
  static int64_t RoundUpToInt(Extended x);
  // 10^n by repeated squaring, as the platform's power function computes whole exponents.
  static Extended Power10(int n);
};

// A unit amounts are shown in. The factor is always 1, so values pass the conversions
// unchanged.
class TUnitOfMeasurement : public TLiveEventObject {
public:
  TUnitOfMeasurement() = default;

  const std::string& GetPrefix() const { return FPrefix; }
  void SetPrefix(std::string value) { FPrefix = std::move(value); }
  const std::string& GetSuffix() const { return FSuffix; }
  void SetSuffix(std::string value) { FSuffix = std::move(value); }
  Extended GetFactor() const { return FFactor; }

  Extended ToBase(Extended x) const { return x / FFactor; }
  Extended FromBase(Extended x) const { return x * FFactor; }
  std::string Decorate(const std::string& text) const { return FPrefix + text + FSuffix; }
  // The value in the mask of BuildNumberMask (digits, thousands), rounded at digits when
  // digits is 0 or more, with prefix and suffix.
  std::string FormatValue(bool applyFactor, int digits, Extended x) const;

private:
  std::string FPrefix;
  std::string FSuffix;
  Extended FFactor = 1.0L;
};

// x divided by the factors of the units that are given.
Extended ToBaseUnits(const TUnitOfMeasurement* bidUnit, const TUnitOfMeasurement* bidValueUnit, Extended x);
Extended FromBaseUnits(const TUnitOfMeasurement* bidUnit, const TUnitOfMeasurement* bidValueUnit, Extended x);

// "#,##0" or "0", then "." and one 0 per digit when digits is above 0.
std::string BuildNumberMask(int digits, bool thousands);
// With a unit, the unit's FormatValue; without one, the value rounded at digits (when 0 or
// more) in general format with the locale's decimal separator and no thousands separators.
std::string FormatUnitValue(const TUnitOfMeasurement* unit, bool applyFactor, int digits, Extended x);

// A formula parser whose variables are written between "%" signs.
std::unique_ptr<TSimpleFormulaParser> NewLiveEventFormulaParser();
