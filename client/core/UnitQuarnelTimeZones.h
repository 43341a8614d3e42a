#pragma once
// Named time zones for display: the installation's locale definitions name zones by their
// Windows names ("W. Europe Standard Time"), which ICU maps to its own zones; an ICU zone id
// ("Europe/Berlin") is accepted as well. Names shown to the user are ICU's long English names.

#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

class TQuarnelTimeZone {
public:
  ~TQuarnelTimeZone();
  TQuarnelTimeZone(const TQuarnelTimeZone&) = delete;
  TQuarnelTimeZone& operator=(const TQuarnelTimeZone&) = delete;

  // The zone of a Windows zone name or an ICU id; nullptr when neither names a zone.
  static std::unique_ptr<TQuarnelTimeZone> Find(std::string_view name);
  // The process's local zone (see UnitQVDateTime.h).
  static std::unique_ptr<TQuarnelTimeZone> Local();

  const std::string& Id() const { return FId; }
  // The wall-clock time of the zone at the UTC moment.
  TDateTime UTCToZone(TDateTime utc) const;
  // Whether daylight-saving time is in force at the UTC moment.
  bool InDaylightTime(TDateTime utc) const;
  // Whether the zone's current rules have daylight-saving time at all.
  bool UsesDaylightTime() const;
  // Whether the zone changes into or out of daylight-saving time in the year of the moment.
  bool HasDaylightTransitionsInYear(TDateTime utc) const;
  std::string StandardName() const;
  std::string DaylightName() const;
  // The name in force at the moment.
  std::string NameAt(TDateTime utc) const;
  // "(UTC+01:00) Central European Standard Time": the standard offset and the standard name.
  std::string DisplayName() const;

private:
  explicit TQuarnelTimeZone(std::unique_ptr<icu::TimeZone> zone);
  std::unique_ptr<icu::TimeZone> FZone;
  std::string FId;
};
