// SPDX-License-Identifier: Apache-2.0
#include "util/clock.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

using platform::LocalTime;
using std::chrono::hours;
using std::chrono::milliseconds;

constexpr int kArgentina = -3 * 3600;

TEST(Clock, TodayAndNowFromTheLocalClock) {
  platform::FakeSystem system;
  system.now = platform::LocalTime{2020, 1, 21, 13, 47, 43, 5, -3 * 3600};
  EXPECT_EQ(DTOS(DATE(system)), "20200121");
  EXPECT_EQ(HB_TTOS(HB_DATETIME(system)), "20200121134743005");
  system.now = platform::LocalTime{2024, 2, 29, 23, 59, 59, 999, 0};
  EXPECT_EQ(DTOC(DATE(system)), "29/02/2024");
  EXPECT_EQ(HB_TTOS(AddDays(HB_DATETIME(system), 1.0 / 24)), "20240301005959999");
}

TEST(Clock, ArgentinaTodayWhateverTheMachineZone) {
  struct Case {
    LocalTime now;
    const char* today;
  } cases[] = {
      {{2026, 12, 13, 23, 59, 59, 999, kArgentina}, "20261213"},
      {{2026, 12, 14, 2, 59, 59, 999, 0}, "20261213"},    // UTC, before 03:00
      {{2026, 12, 14, 3, 0, 0, 0, 0}, "20261214"},        // UTC, from 03:00 on
      {{2027, 1, 1, 8, 30, 0, 0, 9 * 3600}, "20261231"},  // Tokyo, across a year
      {{2026, 12, 13, 16, 59, 0, 0, -10 * 3600}, "20261213"},  // Hawaii: 23:59 in Argentina
      {{2026, 12, 13, 17, 0, 0, 0, -10 * 3600}, "20261214"},   // Hawaii: midnight in Argentina
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today);
    platform::FakeSystem system;
    system.now = c.now;
    EXPECT_EQ(DTOS(ArgentinaToday(system)), c.today);
  }
}

TEST(Clock, ReadingsOfOneInstantInManyZones) {
  // 2026-12-13 15:00:00.250 UTC as clocks in five zones read it.
  const LocalTime readings[] = {
      {2026, 12, 13, 12, 0, 0, 250, kArgentina},
      {2026, 12, 13, 15, 0, 0, 250, 0},
      {2026, 12, 14, 0, 0, 0, 250, 9 * 3600},
      {2026, 12, 13, 20, 30, 0, 250, 5 * 3600 + 1800},
      {2026, 12, 13, 5, 30, 0, 250, -(9 * 3600 + 1800)},
  };
  const Instant expected = std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + hours{15} +
                           milliseconds{250};
  for (const LocalTime& t : readings) {
    SCOPED_TRACE(t.utc_offset_seconds);
    EXPECT_EQ(InstantOf(t), expected);
    EXPECT_EQ(WallTimeAt(InstantOf(t), UtcOffset{t.utc_offset_seconds}), WallTimeOf(t));
  }
  EXPECT_EQ(ClockDigits(WallTimeAt(expected, UtcOffset{kArgentina})), 20261213120000250);
  EXPECT_EQ(ClockDigits(WallTimeAt(expected, UtcOffset{9 * 3600})), 20261214000000250);
}

TEST(Clock, DigitsAcrossDayMonthAndYearEnds) {
  struct Case {
    LocalTime t;
    int shift_hours;
    std::int64_t digits;
  } cases[] = {
      {{2024, 2, 28, 23, 30, 0, 0, 0}, 1, 20240229003000000},
      {{2023, 2, 28, 23, 30, 0, 0, 0}, 1, 20230301003000000},
      {{2026, 12, 31, 23, 59, 59, 999, 0}, 1, 20270101005959999},
      {{2026, 1, 1, 0, 0, 0, 1, 0}, -1, 20251231230000001},
      {{2000, 3, 1, 0, 0, 0, 0, 0}, -24, 20000229000000000},
      {{1900, 3, 1, 0, 0, 0, 0, 0}, -24, 19000228000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(ClockDigits(WallTimeOf(c.t) + hours{c.shift_hours}), c.digits);
  }
}

TEST(Clock, IsoTimeTextWritesTheOffsetAndDropsMilliseconds) {
  struct Case {
    LocalTime t;
    std::string text;
  } cases[] = {
      {{2020, 1, 21, 13, 47, 43, 999, kArgentina}, "2020-01-21T13:47:43-03:00"},
      {{2026, 6, 1, 0, 0, 0, 0, 0}, "2026-06-01T00:00:00+00:00"},
      {{2026, 6, 1, 11, 0, 0, 0, 5 * 3600 + 1800}, "2026-06-01T11:00:00+05:30"},
      {{2026, 6, 1, 11, 0, 0, 0, -(9 * 3600 + 1800)}, "2026-06-01T11:00:00-09:30"},
      {{2026, 6, 1, 11, 0, 0, 0, 14 * 3600}, "2026-06-01T11:00:00+14:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsoTimeText(WallTimeOf(c.t), UtcOffset{c.t.utc_offset_seconds}), c.text);
  }
}

TEST(Clock, WrittenTimesAreReadWithTheirZone) {
  struct Case {
    std::string text;
    std::int64_t digits;
    std::optional<int> offset_seconds;
  } cases[] = {
      {"2026-12-13T12:10:00.000-03:00", 20261213121000000, kArgentina},
      {"2026-12-13T12:10:00-03:00", 20261213121000000, kArgentina},
      {"2026-12-13T12:10:00.5-0300", 20261213121000500, kArgentina},
      {"2026-12-13T12:10:00.123456+05:30", 20261213121000123, 5 * 3600 + 1800},
      {"2026-12-13T12:10:00.12+09", 20261213121000120, 9 * 3600},
      {"2026-12-13T12:10:00Z", 20261213121000000, 0},
      {"2026-12-13t12:10:00z", 20261213121000000, 0},
      {"2026-12-13 12:10:00", 20261213121000000, std::nullopt},
      {"2024-02-29T23:59:59.999", 20240229235959999, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<WrittenTime> t = ParseWrittenTime(c.text);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(ClockDigits(t->wall), c.digits);
    ASSERT_EQ(t->offset.has_value(), c.offset_seconds.has_value());
    if (c.offset_seconds) {
      EXPECT_EQ(t->offset->count(), *c.offset_seconds);
    }
  }
}

TEST(Clock, NearMissesOfAWrittenTimeAreRefused) {
  const std::string near_misses[] = {
      "",
      "2026-12-13",
      "2026-12-13T12:10",
      "2026-12-13X12:10:00",
      "2026/12/13T12:10:00",
      "13-12-2026T12:10:00",
      "2026-12-13T12:10:00.",
      "2026-12-13T12:10:00.abc",
      "2026-12-13T12:10:00-3:00",
      "2026-12-13T12:10:00-03:0",
      "2026-12-13T12:10:00+24:00",
      "2026-12-13T12:10:00+03:60",
      "2026-12-13T12:10:00 -03:00",
      "2026-12-13T12:10:00Z ",
      "2026-13-01T00:00:00",
      "2023-02-29T00:00:00",
      "2026-04-31T00:00:00",
      "2026-12-13T24:00:00",
      "2026-12-13T12:60:00",
      "2026-12-13T12:10:60",
  };
  for (const std::string& text : near_misses) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseWrittenTime(text).has_value());
  }
}

TEST(Clock, InstantOfAWrittenTime) {
  const Instant expected =
      std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + hours{15} + milliseconds{10};
  struct Case {
    std::string text;
    int local_offset;
  } cases[] = {
      {"2026-12-13T12:00:00.010-03:00", 9 * 3600},  // its own zone wins
      {"2026-12-14T00:00:00.010+09:00", kArgentina},
      {"2026-12-13T15:00:00.010Z", kArgentina},
      {"2026-12-13T12:00:00.010", kArgentina},  // no zone: the local one
      {"2026-12-14T00:00:00.010", 9 * 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<WrittenTime> t = ParseWrittenTime(c.text);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(InstantOf(*t, UtcOffset{c.local_offset}), expected);
  }
}

}  // namespace
}  // namespace vezorad
