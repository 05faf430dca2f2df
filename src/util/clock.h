// SPDX-License-Identifier: Apache-2.0
// Dates, clock readings and instants: the one place where the program turns a
// clock reading into an instant, moves it between zones or reads a written
// time. Everything is computed on std::chrono's calendar types; zones are
// explicit offsets east of UTC (the machine's comes with every reading of the
// local clock), never a time-zone database.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "util/values.h"

namespace vezorad {

// A point in time, in milliseconds since 1970-01-01 00:00 UTC.
using Instant = std::chrono::sys_time<std::chrono::milliseconds>;
// A wall-clock reading (date and time of day) with no zone attached.
using WallTime = std::chrono::local_time<std::chrono::milliseconds>;
// A zone's distance from UTC, east positive (UTC-3 is -3 h).
using UtcOffset = std::chrono::seconds;

// The date and timestamp that a local clock reading stands for.
Date ToDate(const platform::LocalTime& t);
Timestamp ToTimestamp(const platform::LocalTime& t);

// Today's date on the local clock.
Date DATE(platform::System& system);
// Today's date in Argentina (UTC-3, no daylight saving), whatever the
// machine's zone: the "today" of the dates of issue that AFIP is asked about.
Date ArgentinaToday(platform::System& system);
// The zone of Argentina's official time.
inline constexpr UtcOffset kArgentinaOffset{-3 * 3600};
// The local date and time now, to the millisecond.
Timestamp HB_DATETIME(platform::System& system);

// The wall-clock reading of a local clock reading, and the instant it is.
WallTime WallTimeOf(const platform::LocalTime& t);
Instant InstantOf(const platform::LocalTime& t);
// What a clock in the zone `offset` reads at `instant`.
WallTime WallTimeAt(Instant instant, UtcOffset offset);

// The reading written as 17 digits (year, month, day, hours, minutes,
// seconds, milliseconds) and read as one whole number:
// 2020-01-22 01:47:43.234 is 20200122014743234. Years 0 to 9999.
std::int64_t ClockDigits(WallTime t);

// "yyyy-mm-ddThh:mm:ss" followed by the offset as "+hh:mm" or "-hh:mm";
// milliseconds are dropped, not rounded.
std::string IsoTimeText(WallTime t, UtcOffset offset);

// A time as a service writes it, read back.
struct WrittenTime {
  WallTime wall;                    // the reading as written, to the millisecond
  std::optional<UtcOffset> offset;  // its zone, when the text names one
};

// Reads "yyyy-mm-ddThh:mm:ss" ('T', 't' or a blank between date and time),
// an optional fraction of one or more digits (cut, not rounded, to
// milliseconds) and an optional zone: "Z", "+hh:mm", "-hh:mm", "+hhmm" or
// "+hh". Nothing for any other form, for a date that does not exist, or for
// a time of day or offset out of range.
std::optional<WrittenTime> ParseWrittenTime(std::string_view text);

// The instant a written time stands for; a time written without a zone is
// read in `local_offset`.
Instant InstantOf(const WrittenTime& t, UtcOffset local_offset);

}  // namespace vezorad
