/*
 * Pins down the arithmetic and text rules for money amounts: rounding, comparison, number parsing,
 * display masks, exchange rates and the wexel factors. Most tests run tables or single calls
 * against exact results, and failure cases check for a particular exception type, sometimes with
 * its message. Rounding underlies the later groups, so a change to its tolerance can also shift
 * formatted amounts and converted rates. Tests that depend on locale hold a format settings scope
 * built from one shared helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "tests/client/core/CoreTestSupport.h"

namespace {

// Swaps the usual separators, so a parser or formatter that takes the wrong settings gives a
// visibly different result.
TFormatSettings CommaSettings() {
  TFormatSettings settings;
  settings.DecimalSeparator = ',';
  settings.ThousandSeparator = '.';
  return settings;
}

}  // namespace

// The tolerance lies between 1e-13 and 1e-10: 2.4999999999999 still counts as a half and gives 3,
// while 0.4999999999 gives 0. NaN and infinity throw instead of passing through.
TEST(AmountRounding, HalvesRoundAwayFromZeroWithinTheTolerance) {
  const struct {
    long double X;
    long double Rounded;
  } cases[] = {
      {2.5L, 3},    {-2.5L, -3},   {2.4999999999999L, 3}, {-2.4999999999999L, -3}, {2.49L, 2},
      {-2.49L, -2}, {2.51L, 3},    {-2.6L, -3},           {0.5L, 1},               {-0.5L, -1},
      {0, 0},       {-1e-13L, 0},  {7, 7},                {-7, -7},                {0.4999999999L, 0},
      {1e20L, 1e20L}, {123456789012.5L, 123456789013L},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundHalfAwayFromZero(c.X), c.Rounded) << static_cast<double>(c.X);
  EXPECT_THROW(RoundHalfAwayFromZero(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
  EXPECT_THROW(RoundHalfAwayFromZero(std::numeric_limits<long double>::infinity()), EInvalidOp);
}

// The range is lopsided: -2^63 fits and must convert, but +2^63 is one past the maximum and must
// throw. The literals need long double precision, since a double cannot hold every integer this
// large.
TEST(AmountRounding, ToInt64IsRangeChecked) {
  EXPECT_EQ(RoundHalfAwayFromZeroToInt64(-2.5L), -3);
  EXPECT_EQ(RoundHalfAwayFromZeroToInt64(9223372036854775807.0L - 1024), 9223372036854775807LL - 1024);
  EXPECT_EQ(RoundHalfAwayFromZeroToInt64(-9223372036854775808.0L), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(MessageOf<EInvalidOp>([] { RoundHalfAwayFromZeroToInt64(9223372036854775808.0L); }),
            "Invalid floating point operation");
  EXPECT_THROW(RoundHalfAwayFromZeroToInt64(-9.3e18L), EInvalidOp);
}

TEST(AmountRounding, RoundsToDigits) {
  EXPECT_EQ(RoundToDigits(2, 1.005L), 1.01L);
  EXPECT_EQ(RoundToDigits(2, -1.005L), -1.01L);
  EXPECT_EQ(RoundToDigits(2, 1.005), 1.01L);  // the double nearest 1.005 lies below the half
  EXPECT_EQ(RoundToDigits(2, 1.0049L), 1.0L);
  EXPECT_EQ(RoundToDigits(0, 0.5L), 1);
  EXPECT_EQ(RoundToDigits(0, -0.5L), -1);
  // Negative digits round left of the point: 1250 becomes 12.5 hundreds, then 13, giving 1300.
  // EXPECT_NEAR works on doubles, hence the casts.
  EXPECT_NEAR(static_cast<double>(RoundToDigits(-2, 1250)), 1300, 1e-12);
  EXPECT_NEAR(static_cast<double>(RoundToDigits(-2, 1249.9L)), 1200, 1e-12);
  EXPECT_NEAR(static_cast<double>(RoundToDigits(8, 3.370370367L)), 3.37037037, 1e-15);
}

// A gap smaller than one unit of the last digit counts as equal, and it is not rounded up first:
// at 2 digits, 1.0099 against 1.0 gives 0, but 1.0101 gives 1. With -1 digits a small fixed
// tolerance applies, between 1e-11 and 1e-9.
TEST(AmountRounding, ComparesAtSignificantDigits) {
  const struct {
    int Digits;
    long double A, B;
    int Result;
  } cases[] = {
      {2, 1.004L, 1.0L, 0},   {2, 1.0101L, 1.0L, 1}, {2, 1.0L, 1.0101L, -1}, {2, 1.0099L, 1.0L, 0},
      {0, 1.9L, 1.0L, 0},     {0, 2.0L, 1.0L, 1},    {-1, 5, 5 + 1e-11L, 0}, {-1, 5, 5 + 1e-9L, -1},
      {-1, -3, -3, 0},        {4, 0.00011L, 0, 1},   {12, 1.5L, 1.5L, 0},    {12, 1.5L, 1.6L, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareAtDigits(c.Digits, c.A, c.B), c.Result)
        << c.Digits << " " << static_cast<double>(c.A) << " " << static_cast<double>(c.B);
  // Zero counts as positive, so callers never get 0 back.
  EXPECT_EQ(FloatSign(0), 1);
  EXPECT_EQ(FloatSign(-0.001L), -1);
}

TEST(AmountText, XmlNumbersUseAPointWhateverTheLocale) {
  TFormatSettingsScope scope(CommaSettings());
  EXPECT_EQ(XmlStrToFloat("1234.5"), 1234.5L);
  EXPECT_EQ(XmlStrToFloat("-2E-3"), -0.002L);
  EXPECT_EQ(MessageOf<EConvertError>([] { XmlStrToFloat(""); }), "'' is not a valid floating point value");
  EXPECT_THROW(XmlStrToFloat("12a"), EConvertError);
  EXPECT_EQ(XmlStrToFloatDef("12a", 7), 7);
  EXPECT_EQ(XmlStrToFloatDef("", 7), 7);
  EXPECT_EQ(XmlStrToFloatDef("0.25", 7), 0.25L);
  EXPECT_EQ(FloatToXmlStr(1234.5L), "1234.5");
  EXPECT_EQ(FloatToXmlStr(0.1L + 0.2L), "0.3");
  EXPECT_EQ(FloatToXmlStr(-1e20L), "-1E20");
  EXPECT_EQ(FloatToXmlStr(XmlStrToFloat("115.5")), "115.5");
  // Display text is read in the locale's own format.
  EXPECT_EQ(TextToFloatDef("1,5", 0), 1.5L);
  // The point is the thousand separator here, so the text is rejected and the default comes back.
  EXPECT_EQ(TextToFloatDef("1.5", -1), -1);
  EXPECT_EQ(TextToFloatDef("", -1), -1);
}

// Up to two decimals are mandatory and further ones optional, so 4 digits give 0.00##. The flag
// raises a single digit to two but leaves zero or negative digits without decimals. An empty
// symbol falls back to the code, which goes last even when the symbol is asked to go first.
TEST(AmountFormat, BuildsAmountAndCurrencyMasks) {
  EXPECT_EQ(BuildAmountFormatMask(0, false), ",#0");
  EXPECT_EQ(BuildAmountFormatMask(0, true), ",#0");
  EXPECT_EQ(BuildAmountFormatMask(-3, false), ",#0");
  EXPECT_EQ(BuildAmountFormatMask(1, false), ",#0.0");
  EXPECT_EQ(BuildAmountFormatMask(1, true), ",#0.00");
  EXPECT_EQ(BuildAmountFormatMask(2, false), ",#0.00");
  EXPECT_EQ(BuildAmountFormatMask(4, true), ",#0.00##");
  EXPECT_EQ(BuildCurrencyFormatMask("$", "USD", true, 2, false), "\"$\",#0.00");
  EXPECT_EQ(BuildCurrencyFormatMask("$", "USD", false, 2, false), ",#0.00 \"$\"");
  EXPECT_EQ(BuildCurrencyFormatMask("", "EUR", true, 2, false), ",#0.00 \"EUR\"");
  EXPECT_EQ(BuildCurrencyFormatMask("", "", true, 3, false), ",#0.00#");
}

// Values are rounded to the decimals the mask shows: 0.25 at one digit prints 0.3, but forcing two
// decimals keeps 0.25. A minus sign follows a leading symbol.
TEST(AmountFormat, FormatsCurrencyAmounts) {
  const struct {
    int Digits;
    const char* Symbol;
    const char* Code;
    long double Value;
    bool Before, Force;
    const char* Text;
  } cases[] = {
      {2, "$", "USD", 1234.5L, true, false, "$1,234.50"},
      {2, "$", "USD", -1234.5L, true, false, "$-1,234.50"},
      {2, "\xE2\x82\xAC", "EUR", 1234.5L, false, false, "1,234.50 \xE2\x82\xAC"},
      {0, "", "EUR", 1234.5L, true, false, "1,235 EUR"},
      {4, "", "", 1.23456L, false, false, "1.2346"},
      {4, "", "", 1.2L, false, false, "1.20"},
      {1, "", "", 0.25L, false, false, "0.3"},
      {1, "", "", 0.25L, false, true, "0.25"},
      {2, "", "", 0.006L, false, false, "0.01"},
      {2, "", "", 1234567.891L, false, false, "1,234,567.89"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatCurrencyAmount(c.Digits, c.Symbol, c.Code, c.Value, c.Before, c.Force), c.Text) << c.Text;
  // Declared after the loop because the table expects point decimals and comma grouping.
  TFormatSettingsScope scope(CommaSettings());
  EXPECT_EQ(FormatCurrencyAmount(2, "", "EUR", 1234.5L, false, false), "1.234,50 EUR");
}

// The flag rounds the product to 8 decimals: 3 * 1.123456789 = 3.370370367 becomes 3.37037037.
// Dividing zero by zero raises a different exception from dividing a nonzero amount by zero.
TEST(AmountExchange, AppliesAndDividesRates) {
  EXPECT_EQ(ApplyExchangeRate(false, 1.25L, 100), 125);
  EXPECT_NEAR(static_cast<double>(ApplyExchangeRate(true, 1.123456789L, 3)), 3.37037037, 1e-15);
  EXPECT_EQ(ApplyExchangeRate(true, 1.123456789L, 3), RoundToDigits(8, 3 * 1.123456789L));
  EXPECT_EQ(DivideByExchangeRate(125, 1.25L), 100);
  EXPECT_EQ(MessageOf<EZeroDivide>([] { DivideByExchangeRate(1, 0); }), "Floating point division by zero");
  EXPECT_EQ(MessageOf<EInvalidOp>([] { DivideByExchangeRate(0, 0); }), "Invalid floating point operation");
}

// The fixed part is added before the percentage: (100 + 10) * 1.05 = 115.5, and the way back is
// 115.5 / 1.05 - 10. For -100 it is (-100 + 10) * 0.95 = -85.5.
TEST(WexelFactors, ApplyForwardAndBack) {
  EXPECT_NEAR(static_cast<double>(ApplyWexelFactors(false, 100, 0.05L, 10)), 115.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(ApplyWexelFactors(true, 115.5L, 0.05L, 10)), 100, 1e-12);
  // A negative sum flips the sign of the percentage.
  EXPECT_NEAR(static_cast<double>(ApplyWexelFactors(false, -100, 0.05L, 10)), -85.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(ApplyWexelFactors(true, -85.5L, 0.05L, 10)), -100, 1e-12);
  // Going forward and back must restore the amount, including zero, where the fixed part alone
  // gives 3 * 1.125 = 3.375.
  for (long double amount : {0.0L, 12.34L, -7.5L, 1e6L}) {
    const Extended forward = ApplyWexelFactors(false, amount, 0.125L, 3);
    EXPECT_NEAR(static_cast<double>(ApplyWexelFactors(true, forward, 0.125L, 3)), static_cast<double>(amount), 1e-9);
  }
  // A rate of -1 makes the divisor 1 + (-1) zero.
  EXPECT_THROW(ApplyWexelFactors(true, 5, -1, 0), EZeroDivide);
}
