/*
 * Converts TDateTime values between UTC and one process-wide local zone with ICU. Both directions
 * turn the value into whole milliseconds since the Unix epoch, ask the zone for its offsets while
 * holding the mutex, and turn the shifted count back. TQVDateTime stores just the UTC value and
 * works out local time on request, so changing the zone also changes the local time that existing
 * objects report.
 */
#include "client/core/UnitQVDateTime.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "GLOBAL/GlobalStringUtilities.h"

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kUnixDateDelta = 25569;  // 1970-01-01 as a TDateTime

std::mutex& ZoneMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by ZoneMutex(); nullptr means "the host's zone, not yet looked up".
std::unique_ptr<icu::TimeZone>& ZoneSlot() {
  static std::unique_ptr<icu::TimeZone> zone;
  return zone;
}

// The caller must hold ZoneMutex() and keep it while using the reference, because SetLocalTimeZone
// destroys the zone it replaces. Locking here would deadlock, as the mutex is not recursive.
const icu::TimeZone& ZoneLocked() {
  auto& zone = ZoneSlot();
  if (!zone) zone.reset(icu::TimeZone::detectHostTimeZone());
  return *zone;
}

// A TDateTime before 1899-12-30 counts its days down while its time of day still counts up;
// milliseconds since the Unix epoch are linear.
int64_t DateTimeToUnixMSecs(TDateTime value) {
  const double days = std::trunc(value);
  // For -1.25 the day part is -1 and the time 0.25, giving -0.75 on the linear scale: 06:00 on
  // 1899-12-29.
  const double linear = days + std::fabs(value - days);
  return static_cast<int64_t>(std::llround(linear * static_cast<double>(kMSecsPerDay))) -
         kUnixDateDelta * kMSecsPerDay;
}

TDateTime UnixMSecsToDateTime(int64_t msecs) {
  const int64_t total = msecs + kUnixDateDelta * kMSecsPerDay;
  int64_t days = total / kMSecsPerDay;
  int64_t rest = total % kMSecsPerDay;
  // Integer division truncates toward zero, so a negative remainder borrows a day. A total of
  // -64800000 gives day 0 and rest -64800000, which become day -1 and rest 21600000, and the
  // result is -1.25.
  if (rest < 0) {
    rest += kMSecsPerDay;
    --days;
  }
  const double time = static_cast<double>(rest) / static_cast<double>(kMSecsPerDay);
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

}  // namespace

void SetLocalTimeZone(std::string_view zoneId) {
  std::unique_ptr<icu::TimeZone> zone;
  if (!zoneId.empty()) {
    const icu::UnicodeString id =
        icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(), static_cast<int32_t>(zoneId.size())));
    zone.reset(icu::TimeZone::createTimeZone(id));
    // ICU answers an unrecognised id with its "unknown" zone instead of failing. Throwing before
    // the slot is touched keeps the old zone.
    if (!zone || *zone == icu::TimeZone::getUnknown())
      throw EConvertError(Format("'%s' is not a known time zone", {std::string(zoneId)}));
  }
  std::lock_guard<std::mutex> lock(ZoneMutex());
  ZoneSlot() = std::move(zone);
}

std::string GetLocalTimeZone() {
  std::lock_guard<std::mutex> lock(ZoneMutex());
  icu::UnicodeString id;
  ZoneLocked().getID(id);
  std::string result;
  id.toUTF8String(result);
  return result;
}

TDateTime UTCToLocalDateTime(TDateTime utc) {
  const int64_t msecs = DateTimeToUnixMSecs(utc);
  int32_t rawOffset = 0;
  int32_t dstOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    // false says that the milliseconds are UTC. In Berlin in July both offsets are 3600000, so
    // 10:00 becomes 12:00.
    ZoneLocked().getOffset(static_cast<UDate>(msecs), false, rawOffset, dstOffset, status);
  }
  if (U_FAILURE(status)) return utc;
  return UnixMSecsToDateTime(msecs + rawOffset + dstOffset);
}

TDateTime LocalToUTCDateTime(TDateTime local) {
  const int64_t msecs = DateTimeToUnixMSecs(local);
  int32_t rawOffset = 0;
  int32_t dstOffset = 0;
  UErrorCode status = U_ZERO_ERROR;
  {
    std::lock_guard<std::mutex> lock(ZoneMutex());
    const icu::TimeZone& zone = ZoneLocked();
    if (const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone)) {
      // These options settle wall-clock times that a change skips or repeats. Berlin's 02:30 on
      // either change night takes the standard offset of one hour and becomes 01:30 UTC.
      basic->getOffsetFromLocal(static_cast<UDate>(msecs), UCAL_TZ_LOCAL_STANDARD_FORMER,
                                UCAL_TZ_LOCAL_STANDARD_FORMER, rawOffset, dstOffset, status);
    } else {
      zone.getOffset(static_cast<UDate>(msecs), true, rawOffset, dstOffset, status);
    }
  }
  if (U_FAILURE(status)) return local;
  return UnixMSecsToDateTime(msecs - rawOffset - dstOffset);
}

TDateTime LocalNow() { return UTCToLocalDateTime(NowUTC()); }

// A virtual call in a constructor does not reach a descendant's override, so the initial value is
// set by this class's SetUTC.
TQVDateTime::TQVDateTime() { SetUTC(NowUTC()); }

TDateTime TQVDateTime::LocalToUTC(TDateTime local) const { return LocalToUTCDateTime(local); }
TDateTime TQVDateTime::UTCToLocal(TDateTime utc) const { return UTCToLocalDateTime(utc); }
TDateTime TQVDateTime::GetLocal() const { return UTCToLocal(FValue); }
std::string TQVDateTime::GetLocalText() const { return FormatText(GetLocal()); }
TDateTime TQVDateTime::GetUTC() const { return FValue; }
std::string TQVDateTime::GetUTCText() const { return FormatText(FValue); }
void TQVDateTime::SetLocal(TDateTime local) { FValue = LocalToUTC(local); }
void TQVDateTime::SetLocalText(std::string_view text) { SetLocal(ParseText(text)); }
void TQVDateTime::SetUTC(TDateTime utc) { FValue = utc; }
void TQVDateTime::SetUTCText(std::string_view text) { SetUTC(ParseText(text)); }
std::string TQVDateTime::FormatText(TDateTime value) const { return DateTimeToISO(value); }
TDateTime TQVDateTime::ParseText(std::string_view text) const { return ISOToDateTime(text); }
