// SPDX-License-Identifier: Apache-2.0
#include "sim_time.h"

#include <gtest/gtest.h>

namespace afipsim {
namespace {

// Each text is a different spelling of the same instant. The offset-less forms are read as -03:00.
// ".5" is dropped, not rounded up.
TEST(SimTime, ReadsDateTimesWithAndWithoutOffset) {
  struct Case {
    const char* text;
    int64_t epoch;
  };
  // 2020-01-21T16:47:43Z is 1579625263.
  const Case cases[] = {
      {"2020-01-21T13:47:43-03:00", 1579625263},  {"2020-01-21T13:47:43", 1579625263},
      {"2020-01-21T13:47:43.118-03:00", 1579625263}, {"2020-01-21T16:47:43Z", 1579625263},
      {"2020-01-21T17:47:43+01:00", 1579625263},  {"2020-01-21T13:47:43.5", 1579625263},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(parse_date_time(c.text).has_value());
    EXPECT_EQ(c.epoch, *parse_date_time(c.text));
  }
}

// Each text breaks the strict form: a space instead of 'T', "-0300" without its colon, a dot with
// no digits, a trailing 'x', or a one-digit month.
TEST(SimTime, RefusesMalformedDateTimes) {
  const char* bad[] = {"",
                       "2020-01-21",
                       "2020-01-21 13:47:43",
                       "2020-13-21T13:47:43",
                       "2020-02-30T13:47:43",
                       "2020-01-21T24:00:00",
                       "2020-01-21T13:47:43-0300",
                       "2020-01-21T13:47:43.",
                       "2020-01-21T13:47:43-03:00x",
                       "2020-1-21T13:47:43"};
  for (const char* t : bad) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(parse_date_time(t).has_value());
  }
}

TEST(SimTime, WritesTheServicesForms) {
  const int64_t ms = 1579625263118LL;  // 2020-01-21T16:47:43.118Z
  EXPECT_EQ("2020-01-21T13:47:43.118-03:00", format_date_time_ms(ms));
  // Dividing by 1000 drops the .118 part, and both formats print whole seconds.
  EXPECT_EQ("21-01-2020 13:47:43", format_fault_time(ms / 1000));
  EXPECT_EQ("2020-01-21 13:47:43", format_log_time(ms / 1000));
  // Shortly after midnight UTC is still the previous day in Argentina.
  EXPECT_EQ("2020-01-21T22:30:00.000-03:00", format_date_time_ms(1579656600000LL));
}

// Adding one to the day number of 2024-12-31 crosses into 2025. The second of day 8 * 3600 + 5 *
// 60 + 9 = 29109 prints as 08:05:09.
TEST(SimTime, DatesRoundTripAndLeapYears) {
  EXPECT_TRUE(parse_date("2024-02-29").has_value());
  EXPECT_FALSE(parse_date("2023-02-29").has_value());
  EXPECT_FALSE(parse_date("2024-04-31").has_value());
  EXPECT_FALSE(parse_date("24-04-01").has_value());
  const Day d = *parse_date("2024-12-31");
  EXPECT_EQ("2025-01-01", format_date(Day{d.number + 1}));
  EXPECT_EQ("2024-12-31T08:05:09.000-03:00", format_day_time(d, 8 * 3600 + 5 * 60 + 9));
}

}  // namespace
}  // namespace afipsim
