// SPDX-License-Identifier: Apache-2.0
// The two SOAP exchanges. Each creates its own HTTP client, posts one
// envelope and returns the processed answer text (1252), or nothing (the
// failure indication) when no client could be created, after its box. A send
// that cannot complete throws platform::SendFailure to the top-level handler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// Largest loginCms answer taken, in MiB. A real one, ticket included, is a
// few kB; a body growing past this is abandoned as an unexpected failure
// with the description "RESPUESTA DE WSAA MAYOR QUE 1 MB".
inline constexpr long kWsaaAnswerMegabytes = 1;
// Largest ticket file read: the stored answer can be longer than the answer
// on the wire by the line breaks the exchange inserts, never twice as long.
inline constexpr std::uint64_t kTicketFileLimit = std::uint64_t{2 * kWsaaAnswerMegabytes} << 20;

// Posts the loginCms envelope around `signed_request_base64` to CWSAAURL;
// removes one level of entity escaping and splits "><" with CR LF.
std::optional<std::string> LLAMARALWSAA(RunContext& run, std::string_view signed_request_base64);

// Posts `envelope` to CWSNEGURL with SOAPAction `action` ("NONE" when
// empty); splits "><" with CR LF; in debug mode appends the raw answer to
// "rawresponse.txt". An answer growing past the installation's MAX_ANSWER_MB
// MiB is abandoned as an unexpected failure with the description
// "RESPUESTA MAYOR QUE MAX_ANSWER_MB (<n> MB)".
std::optional<std::string> LLAMARALWSNEG(RunContext& run, std::string_view envelope,
                                         std::string_view action);

// Helpers, exposed for tests.
std::string ReplaceWsaaEntities(std::string_view answer);
std::string SplitTags(std::string_view answer);

}  // namespace vezorad
