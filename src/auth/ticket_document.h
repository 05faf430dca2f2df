// SPDX-License-Identifier: Apache-2.0
// Reading an access ticket: the answer of WSAA as the exchange leaves it (one
// level of entities replaced, a CR LF between every "><"), judged whole or
// not, valid or expired, and shown with its credentials masked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "soap/digest.h"

namespace vezorad {

// Tickets shorter than this (after the final 0x1A is dropped) are unusable.
inline constexpr std::size_t kMinimumTicketSize = 1200;
// A ticket is renewed when the renewal difference is at most this.
inline constexpr std::int64_t kRenewalThreshold = 1000000;

// The first digest item whose NAME begins with `name`; nullptr when none.
const ResponseItem* FindItemStarting(const ResponseDigest& digest, std::string_view name);

// The text of the first element whose local name (the part after any
// prefix) is `name`, compared without case: what stands between its start
// tag and the next '<', blanks, tabs, CR and LF trimmed. Nothing when no
// such element exists; a start tag with a '<' before its '>' is none.
// Entities are left as written.
std::optional<std::string_view> ElementText(std::string_view document, std::string_view name);

// True when `answer` (at least kMinimumTicketSize bytes, no fault) has a
// token, a sign and an expiration time, none of them empty: the only kind of
// answer the ticket file may hold. `digest` is its "TA" digest.
bool IsWholeTicket(std::string_view answer, const ResponseDigest& digest);

// True when `answer` is WSAA's refusal because it still holds a valid
// ticket for this certificate and service (fault code
// "coe.alreadyAuthenticated", with or without a prefix).
bool IsAlreadyAuthenticated(std::string_view answer);

// The ticket text with whatever stands between <token> and </token> and
// between <sign> and </sign> replaced by eight asterisks (to the end of the
// text when the closing tag is missing).
std::string MaskTicketText(std::string_view text);

// The expiration time exactly as the ticket text writes it (the text of the
// first expirationTime element, trimmed); empty when there is none.
std::string RawExpirationTime(std::string_view ticket_text);

// Expiry number minus now number, both read as 17 digits (year to
// milliseconds). The expiry number comes from the raw expiration time when it
// has the form yyyy-mm-ddThh:mm:ss[.fff][offset] (milliseconds 000 when
// absent), else from the digits of the digest's value (0, long past, when
// they are more than a 64-bit whole number holds). When the raw time
// carries an offset ("Z", "+hh:mm", "-hh:mm", "+hhmm"), the now number is the
// current time written in that offset; otherwise it is the local time.
std::int64_t RenewalDifference(std::string_view digest_expiration, std::string_view raw_expiration,
                               const platform::LocalTime& now);

// A ticket is renewed when at most this much of its life is left.
inline constexpr std::int64_t kRenewalLeadMilliseconds = 10 * 60 * 1000;

// The time from `now` to the expiration time, in milliseconds, compared as
// instants (zones included; a time written without an offset is read in
// the machine's zone); negative when it has passed. Nothing when the raw
// expiration time is not of the form yyyy-mm-ddThh:mm:ss[.fff][offset].
std::optional<std::int64_t> RemainingMilliseconds(std::string_view raw_expiration,
                                                  const platform::LocalTime& now);

// True when the ticket must be renewed: at most kRenewalLeadMilliseconds
// remain (RemainingMilliseconds), whatever hour or day boundary lies
// between. An expiration time of another form falls back to the renewal
// difference of its digits (at most kRenewalThreshold).
bool NeedsRenewal(std::string_view digest_expiration, std::string_view raw_expiration,
                  const platform::LocalTime& now);

// True unless the raw expiration time names an instant after `now`,
// compared as instants (a time written without an offset is read in the
// machine's zone). A time that cannot be read counts as expired.
bool HasExpired(std::string_view raw_expiration, const platform::LocalTime& now);

}  // namespace vezorad
