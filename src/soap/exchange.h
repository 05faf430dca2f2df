// SPDX-License-Identifier: Apache-2.0
// The two SOAP exchanges. Each creates its own HTTP client, posts one
// envelope and returns the processed answer text (1252), or nothing (the
// failure indication) when no client could be created, after its box. A send
// that cannot complete throws platform::SendFailure to the top-level handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/run_context.h"
#include "util/tag_split.h"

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

// LLAMARALWSNEG in its two halves, for a caller that sends one envelope
// while it still reads the answer before (a paged list asking for its next
// page): the send, which touches nothing of the run and so may go on
// another thread, and the taking of its answer, on the run's own thread.

// Everything the send needs, gathered from the run beforehand.
struct WsnegSend {
  std::string url;                          // CWSNEGURL
  std::vector<platform::HttpHeader> headers;
  std::string envelope;
  long megabytes = 0;                       // MAX_ANSWER_MB
  bool split_tags = false;                  // split while it arrives (not in debug)
  // Whether the answer may be held while the run's thread is busy: not in
  // debug mode, whose boxes between pages wait for the user, perhaps longer
  // than TIMEOUT gives the held answer.
  bool may_hold = false;
  // When set: called once the answer has passed `hold_after` bytes, on the
  // send's thread (see HttpClient::HoldAnswer).
  std::function<void()> hold;
  std::uint64_t hold_after = 0;
};

// The send of `envelope` with SOAPAction `action` ("NONE" when empty), as
// LLAMARALWSNEG makes it.
WsnegSend PrepareWsnegSend(const RunContext& run, std::string_view envelope,
                           std::string_view action);

// Creates a client of `system`, posts, and returns the answer body as the
// client delivered it (1252, split between tags when `send.split_tags`);
// nothing when no client could be created. Throws what LLAMARALWSNEG throws (an answer past the bound
// already as the SendFailure that names MAX_ANSWER_MB). Uses `system` only
// for CreateHttpClient, and nothing of any run: it may run on a thread of
// its own while the run's thread goes on, one send at a time.
std::optional<std::string> SendToWsneg(platform::System& system, const WsnegSend& send);

// The rest of LLAMARALWSNEG for what SendToWsneg returned: the report of a
// client that could not be created (nothing returned), the empty-answer box,
// and in debug mode the copy "rawresponse.txt" and the tag split.
std::optional<std::string> TakeWsnegAnswer(RunContext& run, std::optional<std::string> answer);

// Helper, exposed for tests.
std::string ReplaceWsaaEntities(std::string_view answer);

}  // namespace vezorad
