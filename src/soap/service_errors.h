// SPDX-License-Identifier: Apache-2.0
// Detection and report of the errors a WSFECRED answer carries.
#pragma once

#include <string_view>

#include "soap/digest.h"
#include "util/run_context.h"

namespace vezorad {

// The text of an answer that cannot be read as a result, an observation or
// an error: shown in its box and written as its error-file line.
inline constexpr std::string_view kUnexpectedAnswer =
    "ERROR INDETERMINADO... REVISAR XML RESPUESTA";

// True when the digest holds an error list or a SOAP fault; each error found
// has been shown (unless silent) and appended to CFILEERROR. An error list
// that holds no error (no CODIGO directly followed by a DESCRIPCION) is a
// failure all the same, reported as an unexpected answer: kUnexpectedAnswer
// in a box unless silent, and as the line.
bool HAYERRORES_ZIR(RunContext& run, const ResponseDigest& digest);

}  // namespace vezorad
