/*
 * Reads the default values of choice and date fields in both their current and their older form,
 * and writes dates back in the current one. The date functions share one shape test that decides
 * whether a text is taken as ISO or handed to the short date parsers.
 */
#include "client/schemas/UnitSchemaDefaultValues.h"

#include <cctype>
#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"

namespace {

// "yyyy-mm-dd" opens an ISO text; a short date never does.
bool LooksISO(const std::string& text) {
  // Tests the shape and not the calendar: "2024-13-45" passes here and is left for ISOToDateTime
  // to reject.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

}  // namespace

int DefaultOptionIndex(const std::string& defaultValue, const std::vector<TDefaultOptionChoice>& options) {
  if (defaultValue.empty()) return -1;
  // All ids are tried before any text, so an option whose text happens to equal another option's
  // id cannot take its place.
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].Id == defaultValue) return static_cast<int>(i);
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].Text == defaultValue) return static_cast<int>(i);
  return -1;
}

bool TryReadDefaultDate(const std::string& defaultValue, TDateTime& value) {
  if (defaultValue.empty()) return false;
  if (LooksISO(defaultValue)) {
    const TDateTime read = ISOToDateTime(defaultValue);
    // ISOToDateTime gives 0 for what it cannot read; 0 itself is 1899-12-30 midnight.
    if (read == 0 && defaultValue.compare(0, 10, "1899-12-30") != 0) return false;
    value = read;
    return true;
  }
  TDateTime read = 0;
  if (!TryStrToDate(defaultValue, read) && !TryStrToDateTime(defaultValue, read)) return false;
  // The older form names a day, so a time of day read with it is dropped here, while the ISO
  // branch above keeps its time.
  value = std::floor(read);
  return true;
}

std::string DateAsDefaultValue(TDateTime value) { return DateTimeToISO(std::floor(value)); }

std::string DefaultDateAsISO(const std::string& defaultValue) {
  TDateTime value = 0;
  if (!TryReadDefaultDate(defaultValue, value)) return {};
  return LooksISO(defaultValue) ? defaultValue : DateAsDefaultValue(value);
}
