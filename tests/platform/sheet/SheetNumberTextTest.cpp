// General-format numbers of the sheet readers: the same text as FloatToStr for every kind of
// double, in both decimal separators.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"

namespace {

TEST(SheetNumberText, GeneralNumbersReadAsFloatToStrShowsThem) {
  std::vector<double> values = {0.0, -0.0, 1, -1, 0.5, 0.1, 0.2 + 0.1, 1.0 / 3, 2.0 / 3, 1e-3, 1.5e-3, 9.99e-4,
                                1e-4, 0.00012345, 123456789012345.0, 999999999999999.0, 1e15, 1e15 + 2,
                                1234567890123456.0, 12345678901234.25, 12345678901234.75, 0.1234567890123456,
                                1e21, 1e-7, 5e-324, std::numeric_limits<double>::max(), 1.7976931348623157e308,
                                100, 1e14, 2147483648.0, -123.456, 65535.99999999999, 1.0000000000000002,
                                0.9999999999999999, 999999999999999.9, 99999999999999.99, 0.0009999999999999999,
                                1.000000000000005, 2.675, 1.0 / 7, 1e-3 / 7, 123.0 / 7};
  // The benchmark's cells (r + c / 7) and random values of every magnitude.
  for (int r = 0; r < 2000; ++r)
    for (int c = 1; c < 10; c += 3) values.push_back(r + c / 7.0);
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-8, 18);
  for (int i = 0; i < 60000; ++i) {
    double value = mantissa(random) * std::pow(10.0, exponent(random));
    // Some with few digits, as typed values are.
    if (i % 3 == 0) value = std::round(value * 100) / 100;
    values.push_back(i % 2 ? value : -value);
  }
  for (char separator : {'.', ','}) {
    TFormatSettings settings;
    settings.DecimalSeparator = separator;
    settings.ThousandSeparator = separator == ',' ? '.' : ',';
    for (double value : values)
      ASSERT_EQ(FormatSheetNumber(value, "", false, settings), FloatToStr(value, settings))
          << std::hexfloat << value << " with '" << separator << "'";
  }
}

}  // namespace
