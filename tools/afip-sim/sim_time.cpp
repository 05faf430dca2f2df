// SPDX-License-Identifier: Apache-2.0
#include "sim_time.h"

#include <cstdio>

namespace afipsim {
namespace {

// Reads exactly n ASCII digits starting at pos, and fails if they run past the end or any
// character is not a digit. Callers read at most 4 digits, so v cannot overflow.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Days from civil, after H. Hinnant's public-domain algorithm.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Treats January and February as months 11 and 12 of the previous year, so the leap day falls at
  // the end of the counted year. For example, days_from_civil(1970, 1, 1) returns 0.
  y -= m <= 2;
  // The subtraction makes the division round down for negative years, so era is a floor.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Rounds toward negative infinity: floor_div(-1, 86400) is -1, whereas plain division gives 0.
// This keeps the second of the day non-negative for instants before the epoch.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Shifts the instant into the -03:00 zone before splitting. For example, 1579656600 becomes
// 1579645800, which is day 18282 (2020-01-21) with sod 81000, i.e. 22:30:00.
void split_local(int64_t epoch_seconds, int& y, int& mo, int& d, int& h, int& mi, int& s) {
  const int64_t local = epoch_seconds + kServiceOffsetSeconds;
  const int64_t day = floor_div(local, 86400);
  const int64_t sod = local - day * 86400;
  civil_from_day(Day{day}, y, mo, d);
  h = static_cast<int>(sod / 3600);
  mi = static_cast<int>(sod / 60 % 60);
  s = static_cast<int>(sod % 60);
}

}  // namespace

// Uses Gregorian leap years, so 2024-02-29 passes while 2023-02-29 and 2024-04-31 return nullopt.
// Years outside 1..9999 are refused, which rejects "0000".
std::optional<Day> day_from_civil(int year, int month, int day) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day > last) return std::nullopt;
  return Day{days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))};
}

// Inverts days_from_civil. It finds the year and day within a March-based year, then adds one to
// the year when the month is January or February.
void civil_from_day(Day dd, int& year, int& month, int& day) {
  const int64_t z = dd.number + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

// Requires exactly 10 characters with dashes at positions 4 and 7. digits() rejects signs and
// spaces, so "24-04-01" and "2020-1-21" fail.
std::optional<Day> parse_date(std::string_view t) {
  int y, m, d;
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  if (!digits(t, 0, 4, y) || !digits(t, 5, 2, m) || !digits(t, 8, 2, d)) return std::nullopt;
  return day_from_civil(y, m, d);
}

std::string format_date(Day dd) {
  int y, m, d;
  civil_from_day(dd, y, m, d);
  char buf[40];  // room for any int, so the date is never cut
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// Digits after a '.' are skipped, and at least one is required. A missing offset means -03:00. For
// example, "2020-01-21T13:47:43" gives local seconds minus -10800, which is 16:47:43Z.
std::optional<int64_t> parse_date_time(std::string_view t) {
  if (t.size() < 19 || t[10] != 'T' || t[13] != ':' || t[16] != ':') return std::nullopt;
  const auto day = parse_date(t.substr(0, 10));
  int h, mi, s;
  if (!day || !digits(t, 11, 2, h) || !digits(t, 14, 2, mi) || !digits(t, 17, 2, s)) return std::nullopt;
  // Second 60 is refused, so leap-second stamps fail, as does hour 24.
  if (h > 23 || mi > 59 || s > 59) return std::nullopt;
  size_t pos = 19;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    const size_t start = pos;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') ++pos;
    if (pos == start) return std::nullopt;
  }
  int64_t offset = kServiceOffsetSeconds;
  if (pos < t.size()) {
    if (t[pos] == 'Z' && pos + 1 == t.size()) {
      offset = 0;
    } else if ((t[pos] == '+' || t[pos] == '-') && pos + 6 == t.size() && t[pos + 3] == ':') {
      int oh, om;
      // The offset must be written hh:mm, with hours up to 14 and minutes up to 59.
      if (!digits(t, pos + 1, 2, oh) || !digits(t, pos + 4, 2, om) || oh > 14 || om > 59) return std::nullopt;
      offset = (oh * 3600 + om * 60) * (t[pos] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  // Subtracting the offset turns the wall-clock reading into UTC seconds.
  return day->number * 86400 + h * 3600 + mi * 60 + s - offset;
}

std::string format_date_time_ms(int64_t epoch_ms) {
  // floor_div keeps ms within 0..999, even for negative instants.
  const int64_t secs = floor_div(epoch_ms, 1000);
  const int ms = static_cast<int>(epoch_ms - secs * 1000);
  int y, mo, d, h, mi, s;
  split_local(secs, y, mo, d, h, mi, s);
  char buf[40];
  // The text can always end in -03:00 because split_local already shifted the instant by
  // kServiceOffsetSeconds.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d-03:00", y, mo, d, h, mi, s, ms);
  return buf;
}

// Expects sod within 0..86399. The day is not adjusted, so a larger value would print an hour of
// 24 or more.
std::string format_day_time(Day dd, int sod) {
  return format_date(dd) + [&] {
    char buf[32];
    std::snprintf(buf, sizeof buf, "T%02d:%02d:%02d.000-03:00", sod / 3600, sod / 60 % 60, sod % 60);
    return std::string(buf);
  }();
}

// Writes the date in day-month-year order.
std::string format_fault_time(int64_t epoch_seconds) {
  int y, mo, d, h, mi, s;
  split_local(epoch_seconds, y, mo, d, h, mi, s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", d, mo, y, h, mi, s);
  return buf;
}

std::string format_log_time(int64_t epoch_seconds) {
  int y, mo, d, h, mi, s;
  split_local(epoch_seconds, y, mo, d, h, mi, s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

}  // namespace afipsim
