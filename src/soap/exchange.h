// The two SOAP exchanges. Each creates its own HTTP client, posts one
// envelope and returns the processed answer text (1252), or nothing (the
// failure indication) when no client could be created, after its box. A send
// that cannot complete throws platform::SendFailure to the top-level handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// Posts the loginCms envelope around `signed_request_base64` to CWSAAURL;
// removes one level of entity escaping and splits "><" with CR LF.
std::optional<std::string> LLAMARALWSAA(RunContext& run, std::string_view signed_request_base64);

// Posts `envelope` to CWSNEGURL with SOAPAction `action` ("NONE" when
// empty); splits "><" with CR LF; in debug mode appends the raw answer to
// "rawresponse.txt".
std::optional<std::string> LLAMARALWSNEG(RunContext& run, std::string_view envelope,
                                         std::string_view action);

// Helpers, exposed for tests.
std::string ReplaceWsaaEntities(std::string_view answer);
std::string SplitTags(std::string_view answer);

}  // namespace vezorad
