// SPDX-License-Identifier: Apache-2.0
// The access-ticket cache: the last ticket WSAA issued, kept in a ticket file
// per represented CUIT and environment and reused until it nears expiry.
#pragma once

#include <string>

#include "auth/connection.h"
#include "util/run_context.h"

namespace vezorad {

// Fills `ticket` from the ticket file, requesting a new ticket when the file
// is missing or the ticket nears expiry, and asking the user whether to try
// again when a ticket cannot be used. True when token and sign are filled
// from a ticket that passed the renewal test, or from the cached ticket when
// WSAA refuses its renewal because it still holds a valid ticket
// (coe.alreadyAuthenticated) and the cached one has not expired; false when
// the user declined, a request failed (after its own boxes) or the ticket
// names no expiration time, with the cause on one line in `cause` when given.
// An answer that is not a whole ticket is judged as it arrives and never
// replaces the cached ticket. A ticket requested in this same call that is
// again judged near expiry is not requested once more: a plain box tells so
// and it returns false. No box ever shows the token or the sign.
bool LEERULTIMOTKT(RunContext& run, const std::string& ticket_path, const std::string& cuit,
                   AccessTicket& ticket, std::string* cause = nullptr);

}  // namespace vezorad
