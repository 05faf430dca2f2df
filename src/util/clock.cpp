// SPDX-License-Identifier: Apache-2.0
#include "util/clock.h"

#include <cstdio>

namespace vezorad {

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number written by `count` digits at `at`; nothing when one is not a digit.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  int n = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// The zone part of a written time: "Z", "+hh:mm", "-hh:mm", "+hhmm", "+hh".
std::optional<UtcOffset> ParseZone(std::string_view zone) {
  if (zone == "Z" || zone == "z") return UtcOffset{0};
  if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
  const int sign = zone[0] == '-' ? -1 : 1;
  zone.remove_prefix(1);
  std::optional<int> h = Digits(zone, 0, 2);
  std::optional<int> m;
  if (zone.size() == 5 && zone[2] == ':') m = Digits(zone, 3, 2);
  else if (zone.size() == 4) m = Digits(zone, 2, 2);
  else if (zone.size() == 2) m = 0;
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  return UtcOffset{sign * (*h * 3600 + *m * 60)};
}

}  // namespace

Date ToDate(const platform::LocalTime& t) {
  Date d;
  d.empty = false;
  d.year = t.year;
  d.month = t.month;
  d.day = t.day;
  return d;
}

Timestamp ToTimestamp(const platform::LocalTime& t) {
  Timestamp ts;
  ts.date = ToDate(t);
  ts.millis_of_day =
      ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  return ts;
}

Date DATE(platform::System& system) { return ToDate(system.Now()); }

Timestamp HB_DATETIME(platform::System& system) { return ToTimestamp(system.Now()); }

Date ArgentinaToday(platform::System& system) {
  const std::chrono::year_month_day day{
      std::chrono::floor<days>(WallTimeAt(InstantOf(system.Now()), kArgentinaOffset))};
  Date d;
  d.empty = false;
  d.year = static_cast<int>(day.year());
  d.month = static_cast<int>(static_cast<unsigned>(day.month()));
  d.day = static_cast<int>(static_cast<unsigned>(day.day()));
  return d;
}

WallTime WallTimeOf(const platform::LocalTime& t) {
  const std::chrono::year_month_day date{std::chrono::year{t.year},
                                         std::chrono::month{static_cast<unsigned>(t.month)},
                                         std::chrono::day{static_cast<unsigned>(t.day)}};
  return std::chrono::local_days{date} + hours{t.hour} + minutes{t.minute} + seconds{t.second} +
         milliseconds{t.millisecond};
}

Instant InstantOf(const platform::LocalTime& t) {
  return Instant{WallTimeOf(t).time_since_epoch() - seconds{t.utc_offset_seconds}};
}

WallTime WallTimeAt(Instant instant, UtcOffset offset) {
  return WallTime{instant.time_since_epoch() + offset};
}

std::int64_t ClockDigits(WallTime t) {
  const std::chrono::local_days day = std::chrono::floor<days>(t);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<milliseconds> time{t - day};
  std::int64_t n = static_cast<int>(date.year());
  n = n * 100 + static_cast<unsigned>(date.month());
  n = n * 100 + static_cast<unsigned>(date.day());
  n = n * 100 + time.hours().count();
  n = n * 100 + time.minutes().count();
  n = n * 100 + time.seconds().count();
  return n * 1000 + time.subseconds().count();
}

std::string IsoTimeText(WallTime t, UtcOffset offset) {
  const std::chrono::local_days day = std::chrono::floor<days>(t);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<seconds> time{std::chrono::floor<seconds>(t - day)};
  const long long zone_minutes = (offset.count() < 0 ? -offset.count() : offset.count()) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02lld:%02lld",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                offset.count() < 0 ? '-' : '+', zone_minutes / 60, zone_minutes % 60);
  return text;
}

std::optional<WrittenTime> ParseWrittenTime(std::string_view text) {
  // yyyy-mm-ddThh:mm:ss
  const std::optional<int> year = Digits(text, 0, 4);
  const std::optional<int> month = Digits(text, 5, 2);
  const std::optional<int> day = Digits(text, 8, 2);
  const std::optional<int> hour = Digits(text, 11, 2);
  const std::optional<int> minute = Digits(text, 14, 2);
  const std::optional<int> second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[13] != ':' || text[16] != ':') return std::nullopt;
  if (text[10] != 'T' && text[10] != 't' && text[10] != ' ') return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

  std::size_t i = 19;
  int millis = 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t start = ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (i - start < 3) millis = millis * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) return std::nullopt;
    for (std::size_t n = i - start; n < 3; ++n) millis *= 10;
  }

  WrittenTime written;
  written.wall = std::chrono::local_days{date} + hours{*hour} + minutes{*minute} +
                 seconds{*second} + milliseconds{millis};
  if (i < text.size()) {
    written.offset = ParseZone(text.substr(i));
    if (!written.offset) return std::nullopt;
  }
  return written;
}

Instant InstantOf(const WrittenTime& t, UtcOffset local_offset) {
  return Instant{t.wall.time_since_epoch() - t.offset.value_or(local_offset)};
}

}  // namespace vezorad
