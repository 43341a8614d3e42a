/*
 * Turns UTC moments into the wall-clock time of a named zone and supplies the zone's names for
 * display, with ICU holding the rules. A zone object comes from Find or Local, since the
 * constructor is private, and it stays unchanged afterwards. Moments arrive as TDateTime day
 * counts and go through ToUDate before ICU sees them. NameAt picks between the two long names by
 * asking InDaylightTime.
 */
#include "client/core/UnitQuarnelTimeZones.h"

#include <unicode/basictz.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>

#include "client/core/UnitQVDateTime.h"

namespace {

// TDateTime counts days from 1899-12-30, ICU milliseconds from 1970-01-01.
constexpr double UnixEpochDays = 25569.0;
constexpr double MsPerDay = 86400000.0;

// 25570.5 is 1.5 days after the Unix epoch and gives 129600000 ms.
UDate ToUDate(TDateTime value) { return (value - UnixEpochDays) * MsPerDay; }

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

icu::UnicodeString FromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::unique_ptr<icu::TimeZone> CreateKnown(const icu::UnicodeString& id) {
  if (id.isEmpty()) return nullptr;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
  // ICU answers an id it does not know with its "unknown" zone rather than null, so that zone has
  // to be filtered out here.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

}  // namespace

// The zone must not be null. The body reads FZone because the parameter is empty after the move.
TQuarnelTimeZone::TQuarnelTimeZone(std::unique_ptr<icu::TimeZone> zone) : FZone(std::move(zone)) {
  icu::UnicodeString id;
  FZone->getID(id);
  FId = ToUtf8(id);
}

TQuarnelTimeZone::~TQuarnelTimeZone() = default;

std::unique_ptr<TQuarnelTimeZone> TQuarnelTimeZone::Find(std::string_view name) {
  if (name.empty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString id;
  // "001" is the region code for the world and selects the default ICU zone of a Windows name. A
  // name that is no Windows name leaves id empty, CreateKnown then gives nullptr, and the name is
  // tried as an ICU id.
  icu::TimeZone::getIDForWindowsID(FromUtf8(name), "001", id, status);
  std::unique_ptr<icu::TimeZone> zone;
  if (U_SUCCESS(status)) zone = CreateKnown(id);
  if (!zone) zone = CreateKnown(FromUtf8(name));
  if (!zone) return nullptr;
  return std::unique_ptr<TQuarnelTimeZone>(new TQuarnelTimeZone(std::move(zone)));
}

std::unique_ptr<TQuarnelTimeZone> TQuarnelTimeZone::Local() {
  std::unique_ptr<TQuarnelTimeZone> zone = Find(GetLocalTimeZone());
  if (zone) return zone;
  // getGMT returns an object that ICU owns, so the zone holds a clone it may delete.
  return std::unique_ptr<TQuarnelTimeZone>(
      new TQuarnelTimeZone(std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone())));
}

TDateTime TQuarnelTimeZone::UTCToZone(TDateTime utc) const {
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says that the moment is UTC, not local time.
  FZone->getOffset(ToUDate(utc), false, raw, dst, status);
  if (U_FAILURE(status)) return utc;
  // Both offsets are in milliseconds: 3600000 + 3600000 adds 1/12 of a day, two hours.
  return utc + (raw + dst) / MsPerDay;
}

bool TQuarnelTimeZone::InDaylightTime(TDateTime utc) const {
  int32_t raw = 0;
  int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  FZone->getOffset(ToUDate(utc), false, raw, dst, status);
  return U_SUCCESS(status) && dst != 0;
}

bool TQuarnelTimeZone::UsesDaylightTime() const { return FZone->useDaylightTime(); }

bool TQuarnelTimeZone::HasDaylightTransitionsInYear(TDateTime utc) const {
  const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(FZone.get());
  if (basic == nullptr) return FZone->useDaylightTime();
  int year = 0, month = 0, day = 0;
  DecodeDate(utc, year, month, day);
  TDateTime first = 0, next = 0;
  if (!TryEncodeDate(year, 1, 1, first) || !TryEncodeDate(year + 1, 1, 1, next)) return false;
  // A day of margin on both sides: the year is the zone's local year.
  UDate from = ToUDate(first - 1);
  const UDate to = ToUDate(next + 1);
  icu::TimeZoneTransition transition;
  // The search is exclusive of from, so moving from to the transition just found always advances
  // the loop.
  while (basic->getNextTransition(from, false, transition) && transition.getTime() < to) {
    const icu::TimeZoneRule* before = transition.getFrom();
    const icu::TimeZoneRule* after = transition.getTo();
    // Comparing the savings ignores transitions that alter just the standard offset or the name.
    if (before != nullptr && after != nullptr && before->getDSTSavings() != after->getDSTSavings())
      return true;
    from = transition.getTime();
  }
  return false;
}

std::string TQuarnelTimeZone::StandardName() const {
  icu::UnicodeString name;
  FZone->getDisplayName(false, icu::TimeZone::LONG, icu::Locale::getUS(), name);
  return ToUtf8(name);
}

std::string TQuarnelTimeZone::DaylightName() const {
  icu::UnicodeString name;
  FZone->getDisplayName(true, icu::TimeZone::LONG, icu::Locale::getUS(), name);
  return ToUtf8(name);
}

std::string TQuarnelTimeZone::NameAt(TDateTime utc) const {
  return InDaylightTime(utc) ? DaylightName() : StandardName();
}

std::string TQuarnelTimeZone::DisplayName() const {
  // A raw offset of -12600000 ms is -210 minutes and prints as "-03:30". The sign is written
  // separately so that hours and minutes are both formatted from the absolute value; a zero offset
  // leaves plain "(UTC)".
  const int32_t minutes = FZone->getRawOffset() / 60000;
  std::string offset;
  if (minutes != 0) {
    const int32_t a = std::abs(minutes);
    offset = Format("%s%.2d:%.2d", {std::string(minutes < 0 ? "-" : "+"), a / 60, a % 60});
  }
  return "(UTC" + offset + ") " + StandardName();
}
