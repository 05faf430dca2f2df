// SPDX-License-Identifier: Apache-2.0
// The walk of a current-account list answer.
#pragma once

#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// Writes one line per "infoCtaCte" record of the answer's SOAP Body to
// "tamugfc_listadoctasctes.csv" in the output folder: "1" and eleven fields,
// each filled by the last element of the record, at any depth, whose
// upper-case name begins with the field's test text. Deletes "valores1.txt"
// first and, in debug mode, dumps every named node of the records into it.
void DETALLECTASCTES(RunContext& run, std::string_view response);

}  // namespace vezorad
