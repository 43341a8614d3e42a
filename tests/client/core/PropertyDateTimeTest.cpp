// UTC date-times and the local zone: daylight-saving rules per date, gaps and repeated hours,
// ISO texts.

#include <gtest/gtest.h>

#include "DataObjectTestSupport.h"
#include "GLOBAL/GlobalStringUtilities.h"

using namespace dataobject_test;

namespace {

class QVDateTimeTest : public ::testing::Test {
protected:
  // The zone is a global setting that outlasts a test, so it is reset here to keep one test's zone
  // out of the next.
  void TearDown() override { SetLocalTimeZone(""); }
};

TDateTime At(int y, int m, int d, int h, int n, int s = 0) { return EncodeDateTime(y, m, d, h, n, s, 0); }

TEST_F(QVDateTimeTest, ConversionsFollowTheRuleInForceOnTheDate) {
  // Every row is checked in both directions, so it may hold only local times that exist exactly
  // once. Moscow shows why the year matters: noon in July is 08:00 UTC in 2010 but 09:00 UTC in
  // 2016.
  const struct {
    const char* Zone;
    TDateTime UTC;
    TDateTime Local;
  } cases[] = {
      {"Europe/Berlin", At(2010, 1, 2, 13, 4, 5), At(2010, 1, 2, 14, 4, 5)},
      {"Europe/Berlin", At(2010, 7, 1, 10, 0), At(2010, 7, 1, 12, 0)},
      {"Europe/Berlin", At(2010, 3, 28, 1, 0), At(2010, 3, 28, 3, 0)},  // first hour of summer time
      {"America/New_York", At(2010, 7, 1, 16, 0), At(2010, 7, 1, 12, 0)},
      {"America/New_York", At(2010, 1, 1, 3, 30), At(2009, 12, 31, 22, 30)},  // across the year
      {"Asia/Kolkata", At(2010, 7, 1, 0, 0), At(2010, 7, 1, 5, 30)},
      {"UTC", At(2010, 7, 1, 0, 0), At(2010, 7, 1, 0, 0)},
      // The zone's rules of that year, not of today: Moscow kept summer time in 2010.
      {"Europe/Moscow", At(2010, 7, 1, 8, 0), At(2010, 7, 1, 12, 0)},
      {"Europe/Moscow", At(2016, 7, 1, 9, 0), At(2016, 7, 1, 12, 0)},
  };
  for (const auto& c : cases) {
    SetLocalTimeZone(c.Zone);
    // The text comparison comes first because it fails with readable dates; the next line then
    // asks for exactly equal values.
    EXPECT_EQ(DateTimeToISO(UTCToLocalDateTime(c.UTC)), DateTimeToISO(c.Local)) << c.Zone;
    EXPECT_EQ(UTCToLocalDateTime(c.UTC), c.Local) << c.Zone;
    EXPECT_EQ(LocalToUTCDateTime(c.Local), c.UTC) << c.Zone;
  }
}

TEST_F(QVDateTimeTest, GapsAndRepeatedHoursAreReadAsStandardTime) {
  SetLocalTimeZone("Europe/Berlin");
  // 02:30 on 28 March 2010 does not exist; 02:30 on 31 October 2010 happens twice.
  EXPECT_EQ(DateTimeToISO(LocalToUTCDateTime(At(2010, 3, 28, 2, 30))), "2010-03-28T01:30:00");
  // 02:30 comes first at two hours ahead of UTC and again at one hour ahead. Standard time picks
  // the second, 01:30 UTC.
  EXPECT_EQ(DateTimeToISO(LocalToUTCDateTime(At(2010, 10, 31, 2, 30))), "2010-10-31T01:30:00");
  // 00:30 and 01:30 UTC both become 02:30 local, so only the later one survives a round trip.
  EXPECT_EQ(DateTimeToISO(UTCToLocalDateTime(At(2010, 10, 31, 0, 30))), "2010-10-31T02:30:00");
  EXPECT_EQ(DateTimeToISO(UTCToLocalDateTime(At(2010, 10, 31, 1, 30))), "2010-10-31T02:30:00");
}

TEST_F(QVDateTimeTest, DatesBeforeTheEpochOfTheDateTypeConvertToo) {
  SetLocalTimeZone("Europe/Berlin");
  // 1899-12-29 18:00 is stored as -1.75: the day counts down, the time up.
  const TDateTime utc = At(1899, 12, 29, 18, 0);
  // The fraction counts forward within the day even when the number is negative. Simply adding
  // 1/24 would give about -1.708, which reads as 17:00; 19:00 is about -1.792.
  EXPECT_DOUBLE_EQ(utc, -1.75);
  EXPECT_EQ(DateTimeToISO(UTCToLocalDateTime(utc)), "1899-12-29T19:00:00");
  EXPECT_EQ(LocalToUTCDateTime(UTCToLocalDateTime(utc)), utc);
  // Crosses from a negative value to a positive one: 23:30 on day -1 becomes 00:30 on day 0.
  EXPECT_EQ(DateTimeToISO(UTCToLocalDateTime(At(1899, 12, 29, 23, 30))), "1899-12-30T00:30:00");
}

TEST_F(QVDateTimeTest, TheValueIsHeldInUTCWithLocalAndISOAccessors) {
  SetLocalTimeZone("Europe/Berlin");
  TQVDateTime value;
  // A new value starts at the current time. The tolerance is one minute, as a day is 1.0 and has
  // 1440 minutes.
  EXPECT_NEAR(value.GetUTC(), NowUTC(), 1.0 / 1440);
  value.SetUTCText("2010-07-01T10:00:00");
  EXPECT_EQ(value.GetUTC(), At(2010, 7, 1, 10, 0));
  EXPECT_EQ(value.GetLocalText(), "2010-07-01T12:00:00");
  value.SetLocalText("2010-01-02T12:00:00");
  EXPECT_EQ(value.GetUTCText(), "2010-01-02T11:00:00");
  value.SetLocal(At(2010, 7, 1, 12, 0));
  EXPECT_EQ(value.GetUTC(), At(2010, 7, 1, 10, 0));
  EXPECT_EQ(value.GetLocal(), At(2010, 7, 1, 12, 0));
  // Unreadable text raises no error but replaces the earlier value with 0, which is midnight on
  // 1899-12-30.
  value.SetUTCText("not a date");
  EXPECT_EQ(value.GetUTC(), 0);
}

TEST_F(QVDateTimeTest, TheLocalZoneCanBeNamedAndReset) {
  SetLocalTimeZone("Europe/Berlin");
  EXPECT_EQ(GetLocalTimeZone(), "Europe/Berlin");
  // The name is refused before anything changes, so Berlin stays in force.
  EXPECT_THROW(SetLocalTimeZone("Mars/Olympus_Mons"), EConvertError);
  EXPECT_EQ(GetLocalTimeZone(), "Europe/Berlin");
  SetLocalTimeZone("");
  EXPECT_FALSE(GetLocalTimeZone().empty());
}

}  // namespace
