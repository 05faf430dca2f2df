// SPDX-License-Identifier: Apache-2.0
// A ticket that WSFECRED refuses is not used again: it is moved aside, so the
// next connection requests a new one instead of sending it once more.
#pragma once

#include <string>
#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// True when a WSFECRED fault text says the token or the sign sent is no
// good: "[wscommon_001]" (not given), "[wscommon_002]" (expired),
// "[wscommon_003]" (not a valid token), "[wscommon_004]" (issued for another
// service), "[wscommon_007]" (sign does not match the token), and any other
// "[wscommon_nnn]" fault whose text speaks of the token or the sign
// ("token", "firma", "sign", in any case). Leading blanks are ignored.
bool IsRejectedTicketFault(std::string_view fault_text);

// When `answer` (a WSFECRED answer as the exchange returns it) is a SOAP
// fault that rejects the ticket, moves the ticket file of this connection
// (CTICKETFILE) to the same name with ".rejected" appended, replacing an
// earlier one, and returns true. Only the first 64 KiB of the answer are
// looked at: a fault is short, and a long list is never a fault. Nothing is
// shown or written to the error file; the fault itself is reported where
// every WSFECRED fault is.
bool DropRejectedTicket(RunContext& run, std::string_view answer);

// Moves the ticket file `path` aside to `path` + ".rejected" (replacing an
// earlier one), so that the next connection requests a new ticket instead
// of using it again. The file goes even when no copy can be written. True
// when it is gone; false when it could not be read or removed.
bool SetTicketAside(RunContext& run, const std::string& path);

}  // namespace vezorad
