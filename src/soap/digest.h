// SPDX-License-Identifier: Apache-2.0
// An answer reduced to an ordered list of (upper-case NAME, VALUE) items,
// filtered by a selector: "TA" for the access ticket, "TODOS" for WSFECRED.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "soap/xml_reader.h"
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

// LEERXMLREC of an answer already read into `document`, so that a caller
// that walks the answer itself reads it once: the same items, and the same
// dump, as LEERXMLREC on the text that was read.
ResponseDigest LEERXMLREC(RunContext& run, const TXmlDocument& document,
                          std::string_view selector);
// The same, keeping only the items whose NAME is one of `names` (in the same
// order, with the same values); the dump is still the whole one. For a caller
// that decides on a few names and must not hold the digest of a long list.
ResponseDigest LEERXMLREC(RunContext& run, const TXmlDocument& document,
                          std::string_view selector, std::span<const std::string_view> names);
// The items of LEERXMLREC(run, document, selector) and nothing else: no dump
// is removed or written. For a caller that has already digested the
// document restricted to a few names and then needs the whole digest.
ResponseDigest DigestItems(const TXmlDocument& document, std::string_view selector);

// Lookup by name: position (from 1) of the first item whose NAME equals
// `name` exactly; 0 when none.
std::size_t FindItem(const ResponseDigest& digest, std::string_view name);
// VALUE of the first item named `name`, or `fallback` when none.
std::string ItemValue(const ResponseDigest& digest, std::string_view name,
                      std::string_view fallback = {});

}  // namespace vezorad
