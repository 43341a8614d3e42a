/*
 * Turns numbers into text and back and holds the results against fixed tables or the standard
 * library's own readers. Writing is checked under dot and comma settings; reading is checked for
 * which texts are accepted and which value comes out, in places to the last bit. The current
 * settings are set through scope objects declared in a block, while other calls are handed their
 * settings as an argument. Hex and decimal integers follow, and the end covers rounding and
 * truncation up to the edges of int64_t.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

namespace {

// Swaps the two separators of the default settings, so 1234.5 with two digits and grouping reads
// 1.234,50. Both must change together, or one character would stand for the decimal and the
// thousand separator at once.
TFormatSettings CommaDecimal() {
  TFormatSettings s;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  return s;
}

// Text is the form with a decimal point; the test derives the comma form from it, so a row needs
// no second text.
struct FloatTextCase {
  Extended Value;
  const char* Text;
};

class FloatToStrTest : public ::testing::TestWithParam<FloatTextCase> {};

TEST_P(FloatToStrTest, GeneralFormWithFifteenDigits) {
  const FloatTextCase& c = GetParam();
  EXPECT_EQ(c.Text, FloatToStrDot(c.Value));
  {
    // The inner block ends this scope before the comma settings are put in place below.
    TFormatSettingsScope scope(TFormatSettings{});
    EXPECT_EQ(c.Text, FloatToStr(c.Value));
  }
  // Texts without a point, such as 1E15 or NAN, pass through unchanged and so must read the same
  // under both settings.
  std::string withComma = c.Text;
  for (char& ch : withComma)
    if (ch == '.') ch = ',';
  TFormatSettingsScope scope(CommaDecimal());
  EXPECT_EQ(withComma, FloatToStr(c.Value));
  EXPECT_EQ(c.Text, FloatToStrDot(c.Value)) << "the Dot form ignores the settings";
}

// Rounding to 15 digits comes before the choice of notation. 999999999999999.9 rounds up to 16
// integer digits and so becomes 1E15, while 999999999999999 stays plain. At the small end
// 0.00009999999999999999 rounds to 0.0001 and stays plain, but 0.00009999 keeps its value below
// that and turns into 9.999E-5. The sum of 0.1 and 0.2 differs from 0.3 only past the 15th digit,
// and a negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrTest,
    ::testing::Values(
        FloatTextCase{0.0L, "0"}, FloatTextCase{-0.0L, "0"}, FloatTextCase{1.0L, "1"},
        FloatTextCase{-1.5L, "-1.5"}, FloatTextCase{static_cast<double>(0.1), "0.1"},
        FloatTextCase{static_cast<double>(0.1) + static_cast<double>(0.2), "0.3"},
        FloatTextCase{1.0L / 3, "0.333333333333333"}, FloatTextCase{2.0L / 3, "0.666666666666667"},
        FloatTextCase{123456.789, "123456.789"}, FloatTextCase{999999999999999.0L, "999999999999999"},
        FloatTextCase{999999999999999.9L, "1E15"}, FloatTextCase{1e15L, "1E15"},
        FloatTextCase{1e20L, "1E20"}, FloatTextCase{-2.5e20L, "-2.5E20"},
        FloatTextCase{1.5e-7L, "1.5E-7"}, FloatTextCase{-1.23456789012345e-5L, "-1.23456789012345E-5"},
        FloatTextCase{0.0001L, "0.0001"}, FloatTextCase{0.00012345L, "0.00012345"},
        FloatTextCase{0.00009999999999999999L, "0.0001"}, FloatTextCase{0.00009999L, "9.999E-5"},
        FloatTextCase{1e-5L, "1E-5"}, FloatTextCase{1e-300, "1E-300"},
        FloatTextCase{100000000000000.5L, "100000000000001"},  // half away from zero
        FloatTextCase{std::numeric_limits<double>::max(), "1.79769313486232E308"},
        FloatTextCase{std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        FloatTextCase{std::numeric_limits<Extended>::infinity(), "INF"},
        FloatTextCase{-std::numeric_limits<Extended>::infinity(), "-INF"}));

// Digits has two meanings: the number of decimals for the fixed, number and currency formats, and
// the least number of exponent digits for the exponent and general ones.
struct FloatFCase {
  Extended Value;
  TFloatFormat Format;
  int Precision;
  int Digits;
  const char* Text;
};

TEST(FloatToStrF, FormatsAndDigits) {
  // Precision limits the significant digits first, then Digits pads: 1.23456789 with precision 3
  // becomes 1.23 and is written as 1.23000. The clamp shows in 1.25 with precision 1, which counts
  // as 2 and gives 1.3, then 1.30. A result that rounds to zero has no minus sign, as -0.001
  // shows. In the last rows seven integer digits exceed precision 4, so even the currency format
  // falls back to the exponent form, without currency string or parentheses.
  const FloatFCase cases[] = {
      {1234.5, TFloatFormat::ffFixed, 15, 2, "1234.50"},
      {1.23456789, TFloatFormat::ffFixed, 3, 5, "1.23000"},
      {-0.001, TFloatFormat::ffFixed, 15, 2, "0.00"},
      {0.125, TFloatFormat::ffFixed, 15, 2, "0.13"},
      {-0.125, TFloatFormat::ffFixed, 15, 2, "-0.13"},
      {1234567.891, TFloatFormat::ffNumber, 15, 2, "1,234,567.89"},
      {-999.999, TFloatFormat::ffNumber, 15, 2, "-1,000.00"},
      {1234.5, TFloatFormat::ffExponent, 5, 2, "1.2345E+03"},
      {1.0, TFloatFormat::ffExponent, 4, 0, "1.000E+0"},
      {0.00012, TFloatFormat::ffExponent, 3, 3, "1.20E-004"},
      {1234.5, TFloatFormat::ffGeneral, 3, 0, "1.23E3"},
      {1234.5, TFloatFormat::ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5, TFloatFormat::ffCurrency, 15, 2, "($1,234.50)"},
      // Precision is clamped to 2..18.
      {1.5, TFloatFormat::ffExponent, 1, 0, "1.5E+0"},
      {1.5, TFloatFormat::ffExponent, 0, 2, "1.5E+00"},
      {1.5, TFloatFormat::ffGeneral, 1, 0, "1.5"},
      {1.25, TFloatFormat::ffFixed, 1, 2, "1.30"},
      {1.0 / 3, TFloatFormat::ffGeneral, 40, 0, "0.333333333333333315"},
      // The general format pads the exponent to 0..4 digits; above 4 means no padding.
      {1e20, TFloatFormat::ffGeneral, 15, 4, "1E0020"},
      {1e20, TFloatFormat::ffGeneral, 15, 5, "1E20"},
      {1.5e-7, TFloatFormat::ffGeneral, 15, 9, "1.5E-7"},
      // Too many integer digits for the fixed formats: the general form, exponent padded to digits.
      {1234567.891, TFloatFormat::ffFixed, 4, 3, "1.235E006"},
      {1234567.891, TFloatFormat::ffNumber, 4, 1, "1.235E6"},
      {-1234567.891, TFloatFormat::ffCurrency, 4, 4, "-1.235E0006"},
      {1234567.891, TFloatFormat::ffFixed, 4, 5, "1.235E6"},
  };
  // Both characters are exchanged in one pass, so 1,234.50 becomes 1.234,50. Two replacements one
  // after the other would turn the first result back and leave a single kind of separator.
  auto swapped = [](std::string text) {
    for (char& ch : text) {
      if (ch == '.') ch = ',';
      else if (ch == ',') ch = '.';
    }
    return text;
  };
  {
    TFormatSettingsScope scope(TFormatSettings{});
    for (const FloatFCase& c : cases)
      EXPECT_EQ(c.Text, FloatToStrF(c.Value, c.Format, c.Precision, c.Digits)) << c.Text;
  }
  TFormatSettingsScope scope(CommaDecimal());
  for (const FloatFCase& c : cases)
    EXPECT_EQ(swapped(c.Text), FloatToStrF(c.Value, c.Format, c.Precision, c.Digits)) << c.Text;
}

TEST(FloatToStrF, CurrencyFormatsFollowTheSettings) {
  TFormatSettings s;
  s.CurrencyString = "EUR";
  // These two choices put the currency string after the amount with a blank between, and the minus
  // sign in front of a negative amount instead of parentheses around it.
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  // The settings go in as an argument here, so the result must follow them without a scope object.
  EXPECT_EQ("1.234,50 EUR", FloatToStrF(1234.5, TFloatFormat::ffCurrency, 15, 2, s));
  EXPECT_EQ("-1.234,50 EUR", FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2, s));
}

// Text is a string_view with its own length because some rows hold a zero byte, at which a plain C
// string would end. Value counts only where Ok is true.
struct ParseCase {
  std::string_view Text;
  bool Ok;
  double Value;
};

TEST(StrToFloat, AcceptsTheSettingsSeparatorOnly) {
  // Blanks may stand in front and blanks or line ends behind, but a tab, line end or zero byte in
  // front is refused. An exponent too small for double, as in 1e-400, reads as 0 and is no error.
  // The literal with the zero byte is split in two because \01 would otherwise be read as one
  // octal escape; its length 4 is the zero byte plus three characters.
  const ParseCase dotCases[] = {
      {"1.5", true, 1.5},      {"  1.5 ", true, 1.5},  {"  -2.25\r\n", true, -2.25}, {"+3", true, 3},
      {"1e3", true, 1000},     {"1E-3", true, 0.001},  {"-.5", true, -0.5},          {"5.", true, 5},
      {"1.5e+2", true, 150},   {"1e-400", true, 0},    {"1,5", false, 0},            {"", false, 0},
      {" ", false, 0},         {"abc", false, 0},      {"1e", false, 0},             {"1.2.3", false, 0},
      {"1 2", false, 0},       {".", false, 0},        {"-", false, 0},              {"1e+", false, 0},
      {"0x10", false, 0},      {"1,000.5", false, 0},
      // Spaces only before the number.
      {"\t-2.25", false, 0},   {"\n1.5", false, 0},    {std::string_view("\0" "1.5", 4), false, 0},
      {" \t1.5", false, 0},
  };
  TFormatSettingsScope scope(TFormatSettings{});
  for (const ParseCase& c : dotCases) {
    // The start value matches no row, so a call that reports success without storing a number
    // fails the comparison below.
    double v = -99;
    EXPECT_EQ(c.Ok, TryStrToFloat(c.Text, v)) << "'" << c.Text << "'";
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(c.Value, v) << c.Text;
    }
  }
  // The thousand separator is refused in reading although the number format writes it: 1.000,5
  // fails under the very settings that would produce it.
  const ParseCase commaCases[] = {
      {"1,5", true, 1.5},     {"-0,25e1", true, -2.5}, {"1.5", false, 0},   {"1.000,5", false, 0},
      {"  -2,25\r\n", true, -2.25}, {"\t-2,25", false, 0},  {"\n1,5", false, 0},
      {std::string_view("\0" "1,5", 4), false, 0}};
  TFormatSettingsScope comma(CommaDecimal());
  for (const ParseCase& c : commaCases) {
    double v = -99;
    EXPECT_EQ(c.Ok, TryStrToFloat(c.Text, v)) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(c.Value, v) << c.Text;
    }
  }
  // The comma settings are still in force here, so the Dot functions must accept the point and
  // refuse the comma regardless, while StrToFloat takes 1,5.
  EXPECT_DOUBLE_EQ(1.5, static_cast<double>(StrToFloatDot("1.5")));
  Extended e;
  EXPECT_FALSE(TryStrToFloatDot("1,5", e));
  EXPECT_FALSE(TryStrToFloatDot("\t1.5", e));
  EXPECT_THROW(StrToFloat("\t1,5"), EConvertError);
  EXPECT_EQ(1.5L, StrToFloat(" 1,5"));
}

// Random decimals with up to 20 integer and 29 fraction digits, on both sides of where the
// shortcut for short decimals stops: the value from_chars gives, to the last bit, for either
// target type.
TEST(StrToFloat, PlainDecimalsReadToTheSameBitsAsFromChars) {
  // The fixed seed gives the same texts on every run, so a failing one can be reproduced.
  std::mt19937_64 random(89);
  const TFormatSettings dot{};
  const TFormatSettings comma = CommaDecimal();
  // A failed ASSERT inside the lambda leaves only the lambda, so the loops below go on with the
  // next text.
  auto check = [&](const std::string& text) {
    Extended e = -99;
    double d = -99;
    ASSERT_TRUE(TryStrToFloat(text, e, dot)) << text;
    ASSERT_TRUE(TryStrToFloat(text, d, dot)) << text;
    Extended expectedE = 0;
    double expectedD = 0;
    // from_chars takes a minus but no plus sign, so the plus is cut off for the reference value
    // only.
    const std::string_view body = text[0] == '+' ? std::string_view(text).substr(1) : std::string_view(text);
    std::from_chars(body.data(), body.data() + body.size(), expectedE);
    std::from_chars(body.data(), body.data() + body.size(), expectedD);
    // An 80-bit Extended fills ten bytes; the rest of the object is padding with no defined
    // content and must stay out of the comparison. Comparing bytes also tells -0 from 0.
    ASSERT_EQ(0, std::memcmp(&expectedE, &e, 10)) << text;
    // -0.0 and 0.0 compare equal, so the sign of a double needs a check of its own.
    ASSERT_EQ(std::signbit(expectedD), std::signbit(d)) << text;
    ASSERT_EQ(expectedD, d) << text;
    // The same digits with the other separator read to the same bits.
    std::string commaText = text;
    std::replace(commaText.begin(), commaText.end(), '.', ',');
    Extended commaE = -99;
    ASSERT_TRUE(TryStrToFloat(commaText, commaE, comma)) << commaText;
    ASSERT_EQ(0, std::memcmp(&expectedE, &commaE, 10)) << commaText;
  };
  // 9007199254740993 is 2^53 + 1: Extended holds it exactly, but double has to round it to
  // 9007199254740992. Others have leading zeros, a bare final point, or 19 and 20 digits.
  const char* const fixed[] = {"0", "-0", "-0.0", "+7", "0.1", "0.3", "2.675", "9007199254740993",
                               "9007199254740992.5", "900719925474099.3", "9223372036854775807",
                               "922337203685477580.7", "0.0000000000000000000000001",
                               "123456789.123456789", "1.7976931348623157", "4.9406564584124654",
                               "007.50", "0.5", "5.", "-0.000", "0000000000000000000000001.5",
                               "1234567890123456789", "12345678901234567890", "-1.0000000000000000000000000001"};
  for (const char* text : fixed) check(text);
  for (int round = 0; round < 200000; ++round) {
    // Counts the integer digits after the first, 0 to 19, so the number has 1 to 20 of them.
    const int intDigits = static_cast<int>(random() % 20);
    const int fractionDigits = static_cast<int>(random() % 30);
    // Every third round is negative, and of the others every seventh has a plus: round 7 gets +,
    // but round 21 gets - because that test comes first.
    std::string text = round % 3 == 0 ? "-" : round % 7 == 0 ? "+" : "";
    text += static_cast<char>('1' + random() % 9);
    for (int k = 0; k < intDigits; ++k) text += static_cast<char>('0' + random() % 10);
    if (fractionDigits > 0) {
      text += '.';
      for (int k = 0; k < fractionDigits; ++k) text += static_cast<char>('0' + random() % 10);
    }
    check(text);
  }
}

TEST(StrToFloat, RangeDependsOnTheTarget) {
  Extended e = 0;
  double d = 0;
  // 1e400 lies above the largest double, about 1.8e308, but within Extended, whose range ends near
  // 1.2e4932. A value that is too large is refused and not turned into infinity.
  EXPECT_TRUE(TryStrToFloat("1e400", e, MachineFormatSettings()));
  EXPECT_GT(e, 1e399L);
  EXPECT_FALSE(TryStrToFloat("1e400", d, MachineFormatSettings()));
  EXPECT_FALSE(TryStrToFloat("1e5000", e, MachineFormatSettings()));
}

TEST(StrToFloat, SpecialValuesAndErrors) {
  Extended e = 0;
  EXPECT_TRUE(TryStrToFloatDot("NAN", e));
  EXPECT_TRUE(std::isnan(e));
  EXPECT_TRUE(TryStrToFloatDot("-INF", e));
  EXPECT_TRUE(std::isinf(e) && e < 0);
  // The message is checked as well as the type, which needs the caught object; FAIL ends the test
  // if nothing is thrown. The message quotes the whole text, not just the part that could not be
  // read.
  try {
    StrToFloat("1.5x");
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ("'1.5x' is not a valid floating point value", error.Message());
  }
  EXPECT_EQ(7.0L, StrToFloatDef("x", 7));
}

// Short decimals are read without the library's conversion; the value must be the correctly
// rounded one all the same, on both sides of where that shortcut stops (19 digits, 10^27 for
// Extended and 10^22 for double, 2^53 for double's digits).
TEST(StrToFloat, ShortDecimalsGiveTheCorrectlyRoundedValue) {
  // The power limits come from exactness: 10^27 is 5^27 times a power of two, and 5^27, about
  // 7.5e18, fits the 64-bit significand of Extended. Likewise 5^22, about 2.4e15, stays below
  // 2^53, while 5^23 does not. With both operands exact, a single multiplication or division
  // rounds just once. Pairs such as 1e27 and 1e28, or 1e22 and 1e23, sit on either side.
  const char* const texts[] = {"0.1",
                               "-0",
                               "-0.0",
                               "13.5",
                               "0.3",
                               "123456789.987654321",
                               "1234567890123456789",
                               "12345678901234567890",
                               "9999999999999999999e-27",
                               "1e27",
                               "1e28",
                               "1e-27",
                               "1e-28",
                               "4.35e-3",
                               "000000000000000000000012.5",
                               "0.00000000000000000000000000001",
                               "9007199254740993",
                               "9007199254740992e1",
                               "1e22",
                               "1e23",
                               "2.2250738585072014e-308"};
  for (const char* text : texts) {
    Extended e = 0;
    ASSERT_TRUE(TryStrToFloatDot(text, e)) << text;
    // strtold and strtod follow the C locale's decimal point, so these expected values hold only
    // while that is a point.
    const Extended expected = std::strtold(text, nullptr);
    EXPECT_EQ(expected, e) << text;
    EXPECT_EQ(std::signbit(expected), std::signbit(e)) << text;
    double d = 0;
    // The double is read from the text again and not narrowed from e, since that would round twice
    // and could miss the nearest double.
    ASSERT_TRUE(TryStrToFloat(text, d, MachineFormatSettings())) << text;
    EXPECT_EQ(std::strtod(text, nullptr), d) << text;
  }
}

TEST(StrToFloat, RoundTripsFloatToStr) {
  const double values[] = {0.1, 1.0 / 3, 12345.678, 1e-7, 6.02214076e23, -273.15};
  for (double v : values) {
    const std::string text = FloatToStrDot(v);
    // Texts are compared, not values: 15 digits don't identify every double. 1.0 / 3 is written as
    // 0.333333333333333, which reads back as a slightly different number but gives the same text.
    EXPECT_EQ(text, FloatToStrDot(StrToFloatDot(text)));
  }
}

// Value is 64 bits wide so that the int and the int64_t tables can share the type.
struct IntCase {
  const char* Text;
  bool Ok;
  int64_t Value;
};

TEST(StrToInt, DecimalAndHexTexts) {
  // Hex texts may fill all 32 bits and wrap to negative, so $FFFFFFFF is -1, and only a 33rd bit
  // as in $100000000 is too much. Decimal texts must fit the signed range. Unlike in StrToFloat, a
  // blank at the end is refused. Nine digits always fit, ten may not, and leading zeros must not
  // count as overflow.
  const IntCase cases[] = {
      {"12", true, 12},         {"  12", true, 12},     {"-12", true, -12},          {"+7", true, 7},
      {"$FF", true, 255},       {"0x1f", true, 31},     {"x10", true, 16},           {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},  {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483648LL},              {"007", true, 7},
      {"2147483648", false, 0}, {"-2147483649", false, 0}, {"$100000000", false, 0}, {"12 ", false, 0},
      {"", false, 0},           {"+", false, 0},        {"$", false, 0},             {"1.0", false, 0},
      {"1e3", false, 0},        {"\t12", false, 0},     {"12a", false, 0},
      // On both sides of the length up to which no digit can pass the limit.
      {"999999999", true, 999999999}, {"-999999999", true, -999999999}, {"1000000000", true, 1000000000},
      {"0000000002147483647", true, 2147483647}, {"0000000002147483648", false, 0}, {"99999999 ", false, 0},
  };
  for (const IntCase& c : cases) {
    int v = -99;
    EXPECT_EQ(c.Ok, TryStrToInt(c.Text, v)) << "'" << c.Text << "'";
    if (c.Ok) {
      EXPECT_EQ(c.Value, v) << c.Text;
    }
  }
  try {
    StrToInt("12x");
    FAIL();
  } catch (const EConvertError& error) {
    EXPECT_EQ("'12x' is not a valid integer value", error.Message());
  }
  EXPECT_EQ(5, StrToIntDef("", 5));
}

TEST(StrToInt64, FullRange) {
  // The same hex text depends on the width: $FFFFFFFF is 4294967295 here, and it takes sixteen F
  // digits to reach -1. Eighteen decimal digits always fit, while nineteen need checking against
  // the limit.
  const IntCase cases[] = {
      {"9223372036854775807", true, INT64_MAX},  {"-9223372036854775808", true, INT64_MIN},
      {"$FFFFFFFFFFFFFFFF", true, -1},           {"$FFFFFFFF", true, 4294967295LL},
      {"9223372036854775808", false, 0},         {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"999999999999999999", true, 999999999999999999LL}, {"-999999999999999999", true, -999999999999999999LL},
      {"1000000000000000000", true, 1000000000000000000LL}, {"00000000009223372036854775807", true, INT64_MAX},
      {"00000000009223372036854775808", false, 0}, {"12345678901234567a", false, 0},
  };
  for (const IntCase& c : cases) {
    int64_t v = -99;
    EXPECT_EQ(c.Ok, TryStrToInt64(c.Text, v)) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(c.Value, v) << c.Text;
    }
  }
  EXPECT_THROW(StrToInt64("x"), EConvertError);
  EXPECT_EQ(-3, StrToInt64Def("x", -3));
}

TEST(IntToText, DecimalAndHex) {
  EXPECT_EQ("-9223372036854775808", IntToStr(INT64_MIN));
  EXPECT_EQ("0", IntToStr(0));
  EXPECT_EQ("00FF", IntToHex(255, 4));
  // The digit count is a minimum, so a longer number is never cut, and zero still writes one digit
  // when 0 is asked for.
  EXPECT_EQ("ABCDEF", IntToHex(0xABCDEF, 2));
  EXPECT_EQ("0", IntToHex(0, 0));
  // A negative value writes the two's complement in its own type's width.
  EXPECT_EQ("FFFFFFFF", IntToHex(-1, 1));
  EXPECT_EQ("80000000", IntToHex(INT32_MIN, 4));
  // Padding beyond the type's own width uses zeros, not the sign: an int gives eight digits,
  // FFFFFFFE, and four zeros go in front.
  EXPECT_EQ("0000FFFFFFFE", IntToHex(-2, 12));
  EXPECT_EQ("FFFFFFFFFFFFFFFF", IntToHex(int64_t{-1}, 1));
  // The cast comes before the subtraction, which would overflow in int.
  EXPECT_EQ("FFFFFFFF7FFFFFFF", IntToHex(int64_t{INT32_MIN} - 1, 1));
  EXPECT_EQ("8000FFFF", IntToHex(uint32_t{0x8000FFFF}, 8));
  EXPECT_EQ("1", IntToHex(uint32_t{1}, 1));
}

struct RoundCase {
  Extended Value;
  int64_t Rounded;
  int64_t Truncated;
};

TEST(Rounding, BankersRoundAndTrunc) {
  // Exact halves go to the even neighbour: 1.5 and 2.5 both give 2, but 2.5000001 is past the half
  // and gives 3. Truncation cuts toward zero, so -1.7 gives -1. The last row is 2^63 - 1024, a
  // whole number close to the upper limit that must come through unchanged.
  const RoundCase cases[] = {
      {0.5L, 0, 0},   {1.5L, 2, 1},     {2.5L, 2, 2},       {3.5L, 4, 3},   {-0.5L, 0, 0},
      {-1.5L, -2, -1}, {-2.5L, -2, -2}, {2.4999L, 2, 2},    {2.5000001L, 3, 2}, {-1.7L, -2, -1},
      {9223372036854775808.0L - 1024, 9223372036854774784LL, 9223372036854774784LL},
  };
  for (const RoundCase& c : cases) {
    EXPECT_EQ(c.Rounded, Round(c.Value)) << static_cast<double>(c.Value);
    EXPECT_EQ(c.Truncated, Trunc(c.Value)) << static_cast<double>(c.Value);
  }
}

TEST(Rounding, InvalidOperations) {
  // 9223372036854775808 is 2^63, one more than INT64_MAX, and so the smallest whole number that is
  // too large.
  const Extended bad[] = {std::numeric_limits<Extended>::quiet_NaN(), std::numeric_limits<Extended>::infinity(),
                          1e19L, -1e19L, 9223372036854775808.0L};
  for (Extended v : bad) {
    EXPECT_THROW(Round(v), EInvalidOp);
    EXPECT_THROW(Trunc(v), EInvalidOp);
  }
  try {
    Round(1e30L);
    FAIL();
  } catch (const EInvalidOp& error) {
    EXPECT_EQ("Invalid floating point operation", error.Message());
  }
  // The range is not symmetric: -2^63 is exactly INT64_MIN and still fits, though its positive
  // counterpart is refused above.
  EXPECT_EQ(INT64_MIN, Round(-9223372036854775808.0L));
}

TEST(Rounding, FracAndInt) {
  // Frac keeps the sign of its argument and Int cuts toward zero, so the two parts add up to the
  // value again. Int stays in floating point, which is why 1e30 passes here although Round refuses
  // it.
  EXPECT_EQ(-0.25L, Frac(-1.25L));
  EXPECT_EQ(0.5L, Frac(3.5L));
  EXPECT_EQ(-1.0L, Int(-1.75L));
  EXPECT_EQ(1e30L, Int(1e30L));
}

}  // namespace
