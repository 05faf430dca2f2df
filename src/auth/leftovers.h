// SPDX-License-Identifier: Apache-2.0
// Files of a ticket request and of a certificate extraction that only a run
// ended by force (a kill, a power cut) leaves behind: the request document
// "pedido_ticket.xml", the signed request "firmado.tmp" (a credential WSAA
// accepts until the request's expiration time), the extracted container
// "tempcrt.pem", the temporary file of a ticket, certificate or key
// replacement that was never renamed, and a list written under its
// temporary name (util/staged_lists.h) that was never put under its own.
// Every other way out of those steps removes them itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// Age after which a leftover is stale even while another copy of the
// program may run. A run keeps one of these files in use for one run of the
// openssl tool or one write of a file, far shorter; and it is far below the
// hour for which a signed request stays usable.
inline constexpr std::int64_t kLeftoverAgeSeconds = 600;

// Removes, without a box or a line, the leftovers of earlier runs:
// "pedido_ticket.xml", "firmado.tmp" and "tempcrt.pem" in the working
// folder, and every file of the input and output folders whose name is a
// replacement's temporary name (IsLeftoverTemporaryName). A leftover belongs
// to no running copy, and is removed, when no other copy of the program runs
// on this machine (the instance lock of this run says that no copy of this
// program path runs; System::OtherCopyMayRun answers for every other path),
// or when it was last modified more than kLeftoverAgeSeconds ago; a younger
// one may be in use by another copy and is left. A file that cannot be
// removed is left as it is. Call it with the instance lock held, once the
// folders are known to exist. Returns the number of files removed.
int RemoveLeftovers(RunContext& run);

// True for a name a replacement gives its temporary file beside a ticket,
// certificate or key file: "<name>.tkt.tmp<digits>-<digits>", and the same
// with ".crt" or ".key"; and for a list's temporary,
// "tamugfc_<name>.csv.tmp<digits>-<digits>".
bool IsLeftoverTemporaryName(std::string_view name);

}  // namespace vezorad
