// SPDX-License-Identifier: Apache-2.0
// Date and timestamp conversions of values.h.
#include "util/values.h"

#include <cmath>
#include <cstdio>

namespace vezorad {
namespace {

// 24 * 60 * 60 * 1000 milliseconds.
constexpr std::int64_t kMillisPerDay = 86400000;

// The Gregorian rule: 1900 and 2100 are not leap years, 2000 is.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Requires month 1 to 12, since kDays is indexed by month - 1; IsValidDate checks the month before
// it calls this.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Zero-padded to at least `width` digits; a wider value is kept whole, not cut.
std::string Digits(long value, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld", width, value);
  return buf;
}

}  // namespace

// Counts years from March, so that a leap day is the last day of its year; era counts 400-year
// cycles of 146097 days, and y - 399 makes the division floor for negative years. For 1970-01-01,
// y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 = 0.
std::int64_t DayNumber(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DayNumber. For day 0, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10,
// which gives day 1, month 1 and year 369 + 1600 + 1 = 1970.
Date FromDayNumber(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  Date date;
  date.empty = false;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2));
  return date;
}

// Because && stops early, DaysInMonth only ever sees a month from 1 to 12.
bool IsValidDate(int year, int month, int day) {
  return year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

std::string DTOS(const Date& d) {
  if (d.empty) return std::string(8, ' ');
  return Digits(d.year, 4) + Digits(d.month, 2) + Digits(d.day, 2);
}

// Only the first eight bytes are read, so longer text is accepted. Any non-digit among them, a
// space or a sign included, gives the empty date.
Date STOD(std::string_view t) {
  if (t.size() < 8) return {};
  int part[3] = {0, 0, 0};
  static constexpr int kWidths[] = {4, 2, 2};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < kWidths[k]; ++i, ++pos) {
      const char c = t[pos];
      if (c < '0' || c > '9') return {};
      part[k] = part[k] * 10 + (c - '0');
    }
  }
  if (!IsValidDate(part[0], part[1], part[2])) return {};
  Date d;
  d.empty = false;
  d.year = part[0];
  d.month = part[1];
  d.day = part[2];
  return d;
}

std::string DTOC(const Date& d) {
  if (d.empty) return "  /  /    ";
  return Digits(d.day, 2) + "/" + Digits(d.month, 2) + "/" + Digits(d.year, 4);
}

// Nothing is checked: a short text gives short or empty parts, but both dashes always stand, so
// "20201" gives "2020-1-".
std::string CONVFEC(std::string_view t) {
  return SUBSTR(t, 1, 4) + "-" + SUBSTR(t, 5, 2) + "-" + SUBSTR(t, 7, 2);
}

// The empty date becomes eight zeros rather than blanks, so the text stays all digits. Hours come
// from ms / 3600000, which stays within two digits only while millis_of_day is below 86400000.
std::string HB_TTOS(const Timestamp& ts) {
  const std::string date = ts.date.empty ? std::string(8, '0') : DTOS(ts.date);
  const std::int64_t ms = ts.millis_of_day;
  return date + Digits(static_cast<long>(ms / 3600000), 2) +
         Digits(static_cast<long>(ms / 60000 % 60), 2) +
         Digits(static_cast<long>(ms / 1000 % 60), 2) + Digits(static_cast<long>(ms % 1000), 3);
}

Timestamp AddDays(const Timestamp& ts, double days) {
  // For -1/24 this is -3600000 + 0.5 = -3599999.5, cut to -3599999.
  const auto added = static_cast<std::int64_t>(std::trunc(days * kMillisPerDay + 0.5));
  std::int64_t total = ts.millis_of_day + added;
  // Division truncates toward zero, so a negative total needs the correction below. From 00:30,
  // 1800000 - 3599999 = -1799999 gives carry 0, then 84600001 with carry -1: 23:30:00.001 of the
  // previous day.
  std::int64_t carry = total / kMillisPerDay;
  total %= kMillisPerDay;
  if (total < 0) {
    total += kMillisPerDay;
    --carry;
  }
  Timestamp out;
  out.millis_of_day = total;
  // An empty date has no day number to move, so only the time of day changes.
  out.date = ts.date.empty
                 ? ts.date
                 : FromDayNumber(DayNumber(ts.date.year, ts.date.month, ts.date.day) + carry);
  return out;
}

}  // namespace vezorad
