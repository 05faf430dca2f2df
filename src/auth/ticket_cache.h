// The access-ticket cache: the last answer of WSAA kept in a ticket file per
// represented CUIT and environment, reused until it nears expiry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/connection.h"
#include "platform/platform.h"
#include "util/run_context.h"

namespace vezorad {

// Fills `ticket` from the ticket file, requesting a new ticket when the file
// is missing or the ticket nears expiry, and asking the user whether to try
// again when the file cannot be used. True when token and sign are filled
// from a ticket that passed the renewal test; false when the user declined,
// a request failed (after its own boxes) or the ticket names no expiration
// time. A ticket requested in this same call that is again judged near
// expiry is not requested once more: a plain box tells so and it returns
// false. No box ever shows the token or the sign.
bool LEERULTIMOTKT(RunContext& run, const std::string& ticket_path, const std::string& cuit,
                   AccessTicket& ticket);

// ---- parts, exposed for tests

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
// absent), else from the digits of the digest's value. When the raw time
// carries an offset ("Z", "+hh:mm", "-hh:mm", "+hhmm"), the now number is the
// current time written in that offset; otherwise it is the local time.
std::int64_t RenewalDifference(std::string_view digest_expiration, std::string_view raw_expiration,
                               const platform::LocalTime& now);

// A ticket is renewed when the difference is at most this.
inline constexpr std::int64_t kRenewalThreshold = 1000000;

}  // namespace vezorad
