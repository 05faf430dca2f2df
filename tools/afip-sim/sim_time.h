// SPDX-License-Identifier: Apache-2.0
#pragma once
// Calendar and clock texts the simulated services read and write.
//
// All instants are seconds since the Unix epoch (UTC). The services live in
// Argentina: a time written without an offset is read as -03:00, and every
// time the simulator writes carries -03:00 (Argentina keeps no daylight time).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace afipsim {

// Offset of the services' own zone, in seconds east of UTC.
inline constexpr int64_t kServiceOffsetSeconds = -3 * 3600;

// A calendar day, counted in days since 1970-01-01.
struct Day {
  int64_t number = 0;
  friend bool operator==(Day, Day) = default;
  friend auto operator<=>(Day, Day) = default;
};

// Days since 1970-01-01 of a valid civil date; nullopt for a date that does
// not exist (month 13, 30 February...).
std::optional<Day> day_from_civil(int year, int month, int day);
void civil_from_day(Day d, int& year, int& month, int& day);

// Reads an xsd:date "YYYY-MM-DD" (exactly this form); nullopt otherwise.
std::optional<Day> parse_date(std::string_view text);
// Writes "YYYY-MM-DD".
std::string format_date(Day d);

// Reads an xsd:dateTime "YYYY-MM-DDThh:mm:ss", optionally followed by a
// fraction ".d..." and by "Z" or "+hh:mm"/"-hh:mm". Without an offset the
// time is read in the services' zone (-03:00). Returns the instant in whole
// seconds (the fraction is dropped); nullopt for anything else.
std::optional<int64_t> parse_date_time(std::string_view text);

// "YYYY-MM-DDThh:mm:ss.mmm-03:00" for an instant given in milliseconds.
std::string format_date_time_ms(int64_t epoch_ms);
// "YYYY-MM-DDThh:mm:ss.000-03:00" for a day and a second of that day.
std::string format_day_time(Day d, int seconds_of_day);
// "dd-mm-yyyy hh:mm:ss" in the services' zone, as the token faults write it.
std::string format_fault_time(int64_t epoch_seconds);
// "YYYY-MM-DD hh:mm:ss" in the services' zone, as gateway pages write it.
std::string format_log_time(int64_t epoch_seconds);

}  // namespace afipsim
