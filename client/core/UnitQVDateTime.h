#pragma once
// Date-times held in UTC, with conversions to and from the process's local time zone. The
// local zone follows the daylight-saving rule in force on the date being converted. It is the
// host's zone until SetLocalTimeZone names another one (tests pin it that way).

#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

// Makes the IANA zone (e.g. "Europe/Berlin") the local zone of the process; an empty id goes
// back to the host's zone. An unknown id raises EConvertError and leaves the zone as it was.
void SetLocalTimeZone(std::string_view zoneId);
// The IANA id of the local zone in use.
std::string GetLocalTimeZone();

// Wall-clock time of the local zone for a UTC value, and back. A local time that falls into
// the gap of a spring-forward change, or into the repeated hour of a fall-back change, is read
// as standard time.
TDateTime UTCToLocalDateTime(TDateTime utc);
TDateTime LocalToUTCDateTime(TDateTime local);
// The current time in the local zone.
TDateTime LocalNow();

// A date-time value held in UTC.
class TQVDateTime {
public:
  // The current time.
  TQVDateTime();
  virtual ~TQVDateTime() = default;

  virtual TDateTime LocalToUTC(TDateTime local) const;
  virtual TDateTime UTCToLocal(TDateTime utc) const;
  virtual TDateTime GetLocal() const;
  virtual std::string GetLocalText() const;
  virtual TDateTime GetUTC() const;
  virtual std::string GetUTCText() const;
  virtual void SetLocal(TDateTime local);
  virtual void SetLocalText(std::string_view text);
  virtual void SetUTC(TDateTime utc);
  virtual void SetUTCText(std::string_view text);
  // "yyyy-mm-ddThh:nn:ss"; parsing gives 0 for a text that cannot be read.
  virtual std::string FormatText(TDateTime value) const;
  virtual TDateTime ParseText(std::string_view text) const;

private:
  TDateTime FValue = 0;
};
