// SPDX-License-Identifier: Apache-2.0
// The ticket request: the login ticket request document, its signature by the
// openssl tool, the loginCms call and the stored answer.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "soap/digest.h"
#include "util/run_context.h"

namespace vezorad {

// What a ticket request hands its caller besides its result.
struct TicketRequestOutcome {
  std::string answer;  // result 0: WSAA's answer, whatever it says
  std::string cause;   // result 1: why there is no answer, on one line
};

// Requests a ticket for the represented CUIT. Returns 0 when WSAA answered,
// whatever it said, and 1 after a failure reported by it or by a routine it
// called. The answer is stored in `ticket_path`, followed by one byte 0x1A,
// only when it is a whole ticket (IsWholeTicket): a refusal or any other
// answer leaves the ticket file as it was, so the file only ever holds a
// ticket. The file is replaced atomically and is readable by its owner only;
// a ticket that cannot be stored is reported (ReportUnwritable) and still
// handed to the caller.
// The certificate is extracted first when its derived files are missing,
// unreadable or older than the container (DerivedFilesOutdated).
// "pedido_ticket.xml" and "firmado.tmp" are created owner-only (0600) and,
// unless in debug mode, removed on every way out: the signed request as soon
// as it has been read, before WSAA is asked, and both on every failure, an
// exception included; a "firmado.tmp" that cannot be created first ends the
// request with the box and cause "NO SE PUDO CREAR FIRMADO.TMP". In debug
// mode they are kept, the signing command line is appended to
// "comando.bat", a box names the files and the answer is shown on the
// console.
int PEDIRTICKET(RunContext& run, const std::string& ticket_path, const std::string& cuit,
                TicketRequestOutcome* outcome = nullptr);

// `now` moved by `hours` (may be negative), written
// "yyyy-mm-ddThh:mm:ss" followed by `now`'s UTC offset as "+hh:mm" or
// "-hh:mm"; milliseconds are dropped, not rounded. The offset lets WSAA read
// the time right whatever zone the machine is in.
std::string TIME2TXT(const platform::LocalTime& now, int hours);

// Writes the digest to the console (token and sign as eight asterisks),
// clearing it first and waiting for a key where there is a terminal.
bool VERRESPUESTA(RunContext& run, const ResponseDigest& digest);

// ---- parts, exposed for tests

// The ten lines of the request document, each ending in CR LF.
std::string TicketRequestDocument(const RunSettings& settings, const std::string& generation_time,
                                  const std::string& expiration_time);
// The signing command line text for the debug file.
std::string SigningCommandLine(const RunSettings& settings, const std::string& crt,
                               const std::string& key);
// Standard Base64 with padding, one line.
std::string Base64Encode(std::string_view bytes);

}  // namespace vezorad
