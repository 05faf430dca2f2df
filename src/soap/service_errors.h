// Detection and report of the errors a WSFECRED answer carries.
#pragma once

#include "soap/digest.h"
#include "util/run_context.h"

namespace vezorad {

// True when the digest holds an error list or a SOAP fault; each error found
// has been shown (unless silent) and appended to CFILEERROR.
bool HAYERRORES_ZIR(RunContext& run, const ResponseDigest& digest);

}  // namespace vezorad
