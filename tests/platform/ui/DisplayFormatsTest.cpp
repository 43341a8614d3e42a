// The user's date and time formats as Qt editors' display formats.

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitDisplayFormats.h"
#include "platform/ui/UnitPickers.h"

namespace {

TEST(DisplayFormats, TheUsersCodesBecomeQtsAndTextStaysText) {
  TFormatSettings settings = FormatSettings();
  settings.DateSeparator = '.';
  settings.TimeSeparator = ':';
  TFormatSettingsScope scope(settings);
  const struct {
    const char* Format;
    const char* Qt;
  } cases[] = {
      {"m/d/yyyy", "M'.'d'.'yyyy"},
      {"dd/mm/yy", "dd'.'MM'.'yy"},
      {"d mmmm yyyy", "d MMMM yyyy"},
      {"h:nn:ss AMPM", "h':'mm':'ss AP"},
      {"hh:mm", "hh':'mm"},  // an m after an hour is the minutes
      {"h:nn am/pm", "h':'mm ap"},
      {"\"at\" h:nn", "'at' h':'mm"},
      {"\"o'clock\" h", "'o''clock' h"},
      {"yyyy-mm-dd Week", "yyyy-MM-dd 'Week'"},
  };
  for (const auto& c : cases) EXPECT_EQ(QtDisplayFormat(c.Format).toStdString(), c.Qt) << c.Format;
}

// The date and time pickers show what the lists beside them show: the user's short date and
// long time, whatever the system's locale would write.
TEST(DisplayFormats, ThePickersShowTheUsersDateAndTime) {
  TFormatSettings settings = FormatSettings();
  settings.ShortDateFormat = "m/d/yyyy";
  settings.LongTimeFormat = "h:nn:ss AMPM";
  settings.DateSeparator = '/';
  settings.TimeSeparator = ':';
  TFormatSettingsScope scope(settings);
  TDateTimePicker date(nullptr, "DateTimePickerDate", TDateTimeKind::dtkDate);
  TDateTimePicker time(nullptr, "DateTimePickerTime", TDateTimeKind::dtkTime);
  const TDateTime value = EncodeDate(2026, 12, 17) + EncodeTime(9, 20, 0, 0);
  date.SetDateTime(value);
  time.SetDateTime(value);
  EXPECT_EQ(date.text().toStdString(), "12/17/2026");
  EXPECT_EQ(time.text().toStdString(), "9:20:00 AM");
}

}  // namespace
