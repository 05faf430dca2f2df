// SPDX-License-Identifier: Apache-2.0
// What the tests of the check share: finding one check's line by its name.
#pragma once

#include <string_view>

#include "driver/check_results.h"

namespace vezorad::testing {

// The first check of that name; nullptr when the list has none.
inline const CheckResult* Find(const CheckList& checks, std::string_view name) {
  for (const CheckResult& c : checks) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace vezorad::testing
