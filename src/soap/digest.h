// An answer reduced to an ordered list of (upper-case NAME, VALUE) items,
// filtered by a selector: "TA" for the access ticket, "TODOS" for WSFECRED.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/run_context.h"

namespace vezorad {

struct ResponseItem {
  std::string NAME;
  std::string VALUE;
};

using ResponseDigest = std::vector<ResponseItem>;

// Both write the dump "valores.txt" (debug mode; deleted at every call).
ResponseDigest LEERXML(RunContext& run, std::string_view answer, std::string_view selector);
ResponseDigest LEERXMLREC(RunContext& run, std::string_view answer, std::string_view selector);

// Lookup by name: position (from 1) of the first item whose NAME equals
// `name` exactly; 0 when none.
std::size_t FindItem(const ResponseDigest& digest, std::string_view name);
// VALUE of the first item named `name`, or `fallback` when none.
std::string ItemValue(const ResponseDigest& digest, std::string_view name,
                      std::string_view fallback = {});

}  // namespace vezorad
