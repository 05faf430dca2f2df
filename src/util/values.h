// SPDX-License-Identifier: Apache-2.0
// Value conversions and text operations with one exact behaviour each. Texts
// are byte strings (Windows-1252); positions count bytes from 1.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

// ---- texts

// Text comparison `a = b` with exact comparison off: true when b is empty or
// a begins with b. `a != b` is its negation; `a == b` is plain equality.
bool PrefixEquals(std::string_view a, std::string_view b);
// `a $ b`: a non-empty and contained in b.
bool Contains(std::string_view a, std::string_view b);
// Position (from 1) of the first element that begins with `value`; 0 if none.
std::size_t ASCAN(const std::vector<std::string>& list, std::string_view value);
// Position (from 1) of the first element for which `test` is true; 0 if none.
std::size_t ASCAN(const std::vector<std::string>& list,
                  const std::function<bool(const std::string&)>& test);
// Removes trailing spaces, then leading spaces, tabs, CR and LF.
std::string ALLTRIM(std::string_view t);
// Letters a-z to A-Z; every other byte unchanged.
std::string UPPER(std::string_view t);
// UPPER written into `out` (its buffer reused), for loops over many names.
void UpperInto(std::string_view t, std::string& out);
// True when UPPER(t) == upper, compared in place without a copy.
bool UpperEquals(std::string_view t, std::string_view upper);
// True when t holds nothing but spaces, tabs, CR and LF.
bool EMPTY(std::string_view t);
// Bytes from `start` (1 is the first; 0 counts as 1; a negative start counts
// from the end, -1 being the last byte, clipped to the first) to the end, or at
// most `count` bytes; empty when start lies beyond the end or count <= 0.
std::string SUBSTR(std::string_view t, long start);
std::string SUBSTR(std::string_view t, long start, long count);
// First / last n bytes; empty for n <= 0, the whole text for n >= its length.
std::string LEFT(std::string_view t, long n);
std::string RIGHT(std::string_view t, long n);
// Position (from 1) of the first occurrence of s in t; 0 when none, s empty
// or longer than t.
std::size_t AT(std::string_view s, std::string_view t);
// n blanks; empty for n <= 0.
std::string SPACE(long n);
// Replaces each occurrence of s by r, left to right, without rescanning the
// replacements; occurrences never overlap. An empty s, or one longer than t,
// leaves t unchanged; without r the occurrences are removed.
std::string STRTRAN(std::string_view t, std::string_view s, std::string_view r = {});

// ---- values in lines

// A value as it goes into a line of a result file or the error file: every
// control character (the bytes 0 to 31 and 127: CR, LF, tab and NUL among
// them) becomes a space, so that one record is always one line whatever the
// service sent. Every other byte, the comma included, stays as it is.
std::string LineValue(std::string_view value);
// Appends LineValue(value) to `line`, without a copy when the value holds no
// control character.
void AppendLineValue(std::string& line, std::string_view value);
// The values joined by commas, each as LineValue gives it.
std::string JoinLineValues(std::initializer_list<std::string_view> values);

// ---- numbers

// A number as the conversions see it: an integer while it fits, else floating.
struct Number {
  bool is_integer = true;
  std::int64_t integer = 0;
  double floating = 0.0;
  double AsDouble() const { return is_integer ? static_cast<double>(integer) : floating; }
};

// STR(n, w): rounded half away from zero, right-aligned in w bytes; w
// asterisks when it does not fit; a width below 1 counts as 10.
std::string STR(double n, long width);
// STR(n) without a width: 10 bytes for -999999999..9999999999, else 20.
std::string STR(std::int64_t n);
// Reads leading blanks (space, tab, CR, LF), one sign, digits with at most one
// decimal point, and stops at the first other byte; 0 when no digit was read.
// Integer when no point was read and the value fits in 64 bits.
Number VAL(std::string_view t);
// TRANSFORM(n, "@E 999,999,999.99"): always 14 bytes, point for thousands and
// comma for decimals, rounded to cents half away from zero; "***********,**"
// when the integer part and sign need more than 9 positions.
std::string TRANSFORM(double n);

// ---- dates and timestamps

struct Date {
  bool empty = true;
  int year = 0, month = 0, day = 0;
};

struct Timestamp {
  Date date;
  std::int64_t millis_of_day = 0;  // 0 .. 86399999
};

// Days since 1970-01-01 of a proleptic Gregorian date (negative before it),
// and the date of such a day number; exact for any year an int holds.
std::int64_t DayNumber(int y, int m, int d);
Date FromDayNumber(std::int64_t day_number);

// True for a day that exists in the years 0 to 9999 (Gregorian leap rule).
bool IsValidDate(int year, int month, int day);
// True for the empty date.
inline bool EMPTY(const Date& d) { return d.empty; }
std::string DTOS(const Date& d);      // "yyyymmdd", eight blanks when empty
Date STOD(std::string_view t);        // empty date unless a valid yyyymmdd
std::string DTOC(const Date& d);      // "dd/mm/yyyy", "  /  /    " when empty
std::string CONVFEC(std::string_view t);  // "yyyy-mm-dd" cut by position
// 17 digits yyyymmddhhmmssfff (the date part is eight zeros for the empty date).
std::string HB_TTOS(const Timestamp& ts);
// Timestamp plus a number of days: days * 86400000 + 0.5 milliseconds, cut
// toward zero, carried over midnight into the date either way (so +1/24 adds
// one hour and -1/24 takes away one hour less one millisecond). An empty date
// stays empty; only the time of day moves then.
Timestamp AddDays(const Timestamp& ts, double days);

}  // namespace vezorad
