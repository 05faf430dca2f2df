// SPDX-License-Identifier: Apache-2.0
// Number conversions of values.h: STR, VAL, TRANSFORM.
#include "util/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vezorad {
namespace {

// Rounds to a whole number, halves away from zero, as the decimal text of the
// value reads: 1.005 * 100 is 100.49999999999999 in binary but is rounded as
// the 100.5 it stands for. Values of 1e15 and more are whole already.
double RoundHalfAway(double x) {
  if (std::fabs(x) < 1e15) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    x = std::strtod(buf, nullptr);
  }
  double r = std::round(x);
  return r + 0.0;  // no negative zero
}

// Decimal digits of a whole, finite value (sign included).
std::string WholeText(double whole) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  return buf;
}

std::string RightAlign(const std::string& text, std::size_t width) {
  if (text.size() > width) return std::string(width, '*');
  return std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string STR(double n, long width) {
  if (width < 1) width = 10;
  const auto w = static_cast<std::size_t>(width);
  if (!std::isfinite(n)) return std::string(w, '*');
  return RightAlign(WholeText(RoundHalfAway(n)), w);
}

std::string STR(std::int64_t n) {
  const std::size_t width = (n >= -999999999 && n <= 9999999999LL) ? 10 : 20;
  return RightAlign(std::to_string(n), width);
}

Number VAL(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
  const std::size_t start = i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  bool point = false;
  bool digits = false;
  bool fits = true;
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative
      ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
      : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      if (!point && fits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (magnitude > (limit - d) / 10) {
          fits = false;
        } else {
          magnitude = magnitude * 10 + d;
        }
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  Number result;
  if (!digits) return result;
  if (!point && fits) {
    result.is_integer = true;
    result.integer = negative ? static_cast<std::int64_t>(0 - magnitude)
                              : static_cast<std::int64_t>(magnitude);
    return result;
  }
  // strtod reads exactly the accepted run: sign, digits and one point.
  const std::string accepted(t.substr(start, i - start));
  result.is_integer = false;
  result.floating = std::strtod(accepted.c_str(), nullptr);
  return result;
}

std::string TRANSFORM(double n) {
  // Step 1: the 12-byte text of STR(n, 12, 2).
  std::string twelve;
  const double cents = std::isfinite(n) ? RoundHalfAway(n * 100.0) : 1e300;
  if (std::fabs(cents) >= 1e11) {  // integer part needs 10 digits or more
    twelve = std::string(12, '*');
  } else {
    const auto whole_cents = static_cast<std::int64_t>(cents);
    const std::int64_t magnitude = whole_cents < 0 ? -whole_cents : whole_cents;
    std::string text = std::to_string(magnitude / 100);
    const std::int64_t fraction = magnitude % 100;
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    if (whole_cents < 0) text.insert(text.begin(), '-');
    // More than 9 positions before the point cannot happen past the bound
    // above except for a minus sign in front of 9 digits.
    twelve = text.size() > 12 ? std::string(12, '*') : RightAlign(text, 12);
  }

  // Step 2: lay the bytes into the picture, swapping point and comma.
  static constexpr std::string_view kPicture = "999,999,999.99";
  std::string out;
  out.reserve(kPicture.size());
  std::size_t next = 0;
  for (char p : kPicture) {
    if (p == '9') {
      out += twelve[next++];
    } else if (p == '.') {
      out += ',';
      ++next;
    } else {  // ','
      const char before = out.back();
      if (before >= '0' && before <= '9') {
        out += '.';
      } else if (before == '-') {
        out.back() = ' ';
        out += '-';
      } else {
        out += before;
      }
    }
  }
  return out;
}

}  // namespace vezorad
