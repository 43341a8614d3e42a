#pragma once
// The one wire form of a field definition's defaultvalue where it is not plain text: an option
// default names its option by schemafielddefinitionoptionid, a date default is an ISO date
// ("yyyy-mm-ddT00:00:00"). Definitions stored earlier may hold an option's text or a date in the
// user's short date format; both are still read, and written back in the wire form.

#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

struct TDefaultOptionChoice {
  std::string Id;
  std::string Text;
};

// The position of the option the default names: by id first, else (the older form) the first
// option with that text; -1 for an empty default or none that matches.
int DefaultOptionIndex(const std::string& defaultValue, const std::vector<TDefaultOptionChoice>& options);

// The date-time a date default holds (ISO as stored, the older short date form at midnight);
// false for an empty or unreadable text.
bool TryReadDefaultDate(const std::string& defaultValue, TDateTime& value);
// The day of value as the wire form.
std::string DateAsDefaultValue(TDateTime value);
// A date default in the wire form: an ISO text as it stands, the older short date form as the ISO
// date it names; empty for an empty or unreadable text.
std::string DefaultDateAsISO(const std::string& defaultValue);
