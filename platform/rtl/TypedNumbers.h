#pragma once
// Numbers as a user types them into a number field, in the settings' format: blanks around, an
// optional sign, digits that may be grouped by the thousands separator (groups of three), the
// decimal separator and an optional exponent; nothing else. "12x5", "", "-" and "1,2" are not
// numbers. A text that is no number gets the platform's conversion message.

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

bool TryTypedTextToFloat(std::string_view s, double& value);
bool TryTypedTextToFloat(std::string_view s, double& value, const TFormatSettings& settings);
bool TryTypedTextToInt(std::string_view s, int& value);
bool TryTypedTextToInt(std::string_view s, int& value, const TFormatSettings& settings);
// "'%s' is not a valid floating point value" / "... integer value" for the text.
std::string TypedFloatError(std::string_view s);
std::string TypedIntegerError(std::string_view s);
