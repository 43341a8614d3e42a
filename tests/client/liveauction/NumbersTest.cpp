/*
 * Pins down the arithmetic and text rules for live-event amounts: rounding, comparing within a
 * tolerance, number masks, formatting with units and locale, and small helpers for time, division
 * and formulas. Rounding forgives tiny errors around a half or just above a whole step, and
 * formatted values show the same half-away-from-zero rule. Tests that change the clock or the
 * format settings do so through scope objects, so the change ends with the block.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "client/liveauction/LiveEventNumbers.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"

// 2.49999999999 lies 1e-11 below the half and still becomes 3, while 2.4999999 lies 1e-7 below and
// becomes 2.
TEST(LiveEventNumbers, RoundGoesHalfAwayFromZeroWithinTheTolerance) {
  const struct {
    long double X;
    long double Expected;
  } cases[] = {
      {2.5L, 3},  {-2.5L, -3}, {2.4999999L, 2}, {2.7L, 3},  {-2.7L, -3},           {0.5L, 1},
      {-0.5L, -1}, {0, 0},     {2.49999999999L, 3}, {-2.49999999999L, -3}, {7, 7}, {-0.2L, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TNumberUtilities::Round(c.X), c.Expected) << static_cast<double>(c.X);
  EXPECT_EQ(TNumberUtilities::RoundToInt(-2.5L), -3);
  EXPECT_THROW(TNumberUtilities::RoundToInt(1e30L), EInvalidOp);
}

TEST(LiveEventNumbers, RoundDownAndUpToDecimals) {
  const struct {
    int Digits;
    long double X;
    // Down means towards minus infinity, not towards zero: -1.234 goes down to -1.24 and up to
    // -1.23. A value on the grid, such as 1.25, is returned for both.
    long double Down;
    long double Up;
  } cases[] = {
      {2, 1.234L, 1.23L, 1.24L},
      {2, -1.234L, -1.24L, -1.23L},
      {2, 1.25L, 1.25L, 1.25L},
      {2, 1.231L, 1.23L, 1.24L},
      {0, 7.2L, 7, 8},
      {0, 7, 7, 7},
      {1, 0.05L, 0, 0.1L},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(TNumberUtilities::RoundDownTo(c.Digits, c.X)), static_cast<double>(c.Down), 1e-12)
        << static_cast<double>(c.X);
    EXPECT_NEAR(static_cast<double>(TNumberUtilities::RoundUpTo(c.Digits, c.X)), static_cast<double>(c.Up), 1e-12)
        << static_cast<double>(c.X);
  }
}

TEST(LiveEventNumbers, GridTestIsTolerantOnlyJustAboveAWholeNumber) {
  // 1.15 as a double is 1.1499999999999999...: times 100 it falls just below 115, which counts
  // as off the grid, so rounding up raises it a whole step.
  const long double justBelow = static_cast<long double>(1.15);
  EXPECT_NEAR(static_cast<double>(TNumberUtilities::RoundUpTo(2, justBelow)), 1.16, 1e-12);
  // Just above a whole number is on the grid and stays.
  const long double justAbove = 1.15L + 1e-14L;
  // Times 100 the excess of 1e-14 is only 1e-12 above 115, too little to count as a further step.
  EXPECT_NEAR(static_cast<double>(TNumberUtilities::RoundUpTo(2, justAbove)), 1.15, 1e-12);
  EXPECT_NEAR(static_cast<double>(TNumberUtilities::RoundDownTo(2, justAbove)), 1.15, 1e-12);
}

TEST(LiveEventNumbers, RoundUpToInt) {
  const struct {
    long double X;
    // Up holds for negatives too, so -2.1 gives -2; the extra 1e-11 in 2.00000000001 is ignored.
    int64_t Expected;
  } cases[] = {{2.0L, 2}, {2.1L, 3}, {2.5L, 3}, {-2.1L, -2}, {2.00000000001L, 2}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(TNumberUtilities::RoundUpToInt(c.X), c.Expected) << static_cast<double>(c.X);
}

TEST(LiveEventNumbers, CompareWithTolerances) {
  const struct {
    int Digits;
    long double A;
    long double B;
    // At 2 digits a step is 0.01: 10 and 9.995 differ by half a step and are equal, 10 and 9.989
    // by more than a step and are not. At 0 digits 1 equals 1.5 but not 2.
    int Expected;
  } cases[] = {
      {2, 10, 9.995L, 0}, {2, 10, 9.989L, 1}, {2, 9.989L, 10, -1}, {0, 1, 1.5L, 0},
      {0, 1, 2, -1},      {3, 1.0005L, 1, 0}, {3, 1.0011L, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TNumberUtilities::CompareAtDigits(c.Digits, c.A, c.B), c.Expected)
        << c.Digits << " " << static_cast<double>(c.A) << " " << static_cast<double>(c.B);
  EXPECT_EQ(TNumberUtilities::Compare(1, 1 + 1e-11L), 0);
  EXPECT_EQ(TNumberUtilities::Compare(1, 1 + 1e-9L), -1);
  EXPECT_EQ(TNumberUtilities::Compare(1 + 1e-9L, 1), 1);
}

TEST(LiveEventNumbers, BuildNumberMask) {
  EXPECT_EQ(BuildNumberMask(0, true), "#,##0");
  EXPECT_EQ(BuildNumberMask(3, true), "#,##0.000");
  EXPECT_EQ(BuildNumberMask(2, false), "0.00");
  EXPECT_EQ(BuildNumberMask(-1, false), "0");
}

TEST(LiveEventNumbers, FormatUnitValue) {
  TLiveEventBidValueUnit unit;
  unit.SetPrefix("$");
  unit.SetSuffix(" USD");
  const struct {
    const TUnitOfMeasurement* Unit;
    // With a unit the decimals are fixed and thousands grouped; without one trailing zeros go, so
    // 10 at 2 digits stays 10. At -1 digits the unit form shows no decimals, but the plain form
    // keeps the value unrounded.
    int Digits;
    long double X;
    const char* Expected;
  } cases[] = {
      {&unit, 2, 1234.5L, "$1,234.50 USD"}, {&unit, 0, 1234.5L, "$1,235 USD"}, {&unit, -1, 1234.4L, "$1,234 USD"},
      {nullptr, 2, 1234.567L, "1234.57"},   {nullptr, 2, 10, "10"},              {nullptr, -1, 1234.567L, "1234.567"},
      {nullptr, 0, -2.5L, "-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatUnitValue(c.Unit, false, c.Digits, c.X), c.Expected);

  TFormatSettings comma;
  comma.DecimalSeparator = ',';
  comma.ThousandSeparator = '.';
  TFormatSettingsScope scope(comma);
  EXPECT_EQ(FormatUnitValue(&unit, true, 2, 1234.5L), "$1.234,50 USD");
  EXPECT_EQ(FormatUnitValue(nullptr, false, 2, 1234.567L), "1234,57");
}

TEST(LiveEventNumbers, UnitsPassValuesUnchanged) {
  TLiveEventBidUnit bidUnit;
  TLiveEventBidValueUnit bidValueUnit;
  EXPECT_EQ(ToBaseUnits(&bidUnit, &bidValueUnit, 12.5L), 12.5L);
  EXPECT_EQ(FromBaseUnits(&bidUnit, nullptr, 12.5L), 12.5L);
  EXPECT_EQ(ToBaseUnits(nullptr, nullptr, 3), 3);
}

TEST(LiveEventNumbers, LiteralTextAndDaysAndDivision) {
  // Only the text up to the first bar is removed; a later bar belongs to the text.
  EXPECT_EQ(LiteralText("_CKey|The text|with a bar"), "The text|with a bar");
  EXPECT_EQ(LiteralText("plain"), "plain");
  EXPECT_DOUBLE_EQ(SecondsToDays(43200), 0.5);
  EXPECT_DOUBLE_EQ(DaysToSeconds(0.25), 21600);
  EXPECT_EQ(DivideExtended(9, 3), 3);
  // A nonzero number over zero and zero over zero raise different errors.
  EXPECT_EQ(MessageOf<EZeroDivide>([] { DivideExtended(1, 0); }), "Floating point division by zero");
  EXPECT_EQ(MessageOf<EInvalidOp>([] { DivideExtended(0, 0); }), "Invalid floating point operation");
}

TEST(LiveEventNumbers, NowComesFromTheSetClock) {
  {
    TTestClock clock(45000.25);
    EXPECT_EQ(UTCNow(), 45000.25);
    clock.Set(45001.0);
    EXPECT_EQ(UTCNow(), 45001.0);
  }
  // The test clock went with its block, so UTCNow follows real time again; one second is allowed
  // between the two readings.
  EXPECT_NEAR(UTCNow(), NowUTC(), 1.0 / 86400);
}

TEST(LiveEventNumbers, FormulaParserUsesPercentDelimiters) {
  auto parser = NewLiveEventFormulaParser();
  parser->SetFormula("%Price% * 2");
  // The variable is set by its bare name, while the formula writes it between percent signs: 4 * 2
  // = 8.
  parser->SetVariable("Price", 4);
  EXPECT_EQ(parser->Evaluate(), 8);
}
