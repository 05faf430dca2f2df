// SPDX-License-Identifier: Apache-2.0
// The checks of the two services of the chosen environment, for
// `vezorad --check`: WSAA's WSDL fetched (GET ...?wsdl) and WSFECRED's dummy
// operation asked, each over the same trusted HTTPS a transaction uses.
// Neither needs a certificate or a ticket; nothing is written.
#pragma once

#include <string>

#include "driver/check_results.h"
#include "platform/platform.h"
#include "util/run_settings.h"

namespace vezorad {

// The step at which a send that could not complete stopped.
enum class SendStage {
  kResolve,  // the host's name was not resolved
  kConnect,  // no connection (refused, unreachable, timed out)
  kTls,      // the TLS session was refused (untrusted certificate, handshake)
  kAnswer,   // after the session was up (the answer cut, too slow, other)
};

// The step a failure code of the HTTP clients names. The codes of the two
// clients do not overlap: libcurl's (below 100) on Linux, WinHTTP's (12000
// and up) on Windows.
SendStage StageOfSendFailure(int code);

// Appends, for WSAA and then WSFECRED of the environment in CTIPOSERVIDOR:
// the host's name resolved, a connection made, the TLS session trusted, and
// WSAA's WSDL / WSFECRED's dummy answer. A failed step ends that service's
// results with its ERROR (the steps after it cannot be told).
void CheckServices(platform::Services& os, const RunSettings& settings, CheckList& checks);

}  // namespace vezorad
