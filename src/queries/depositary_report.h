// SPDX-License-Identifier: Apache-2.0
// The invoice identification of a report to a depositary agent.
#pragma once

#include <string>

#include "soap/digest.h"

namespace vezorad {

// The first CUITEMISOR, CODTIPOCMP, PTOVTA and NROCMP values of the digest,
// each empty when absent, joined by single commas.
std::string VERCOMPROBANTE(const ResponseDigest& digest);

}  // namespace vezorad
