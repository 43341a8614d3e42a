// The user's date and time formats as Qt editors' display formats.

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitDisplayFormats.h"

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

}  // namespace
