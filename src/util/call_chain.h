// SPDX-License-Identifier: Apache-2.0
// The chain of the program's own routines under way, for the unexpected-
// failure report. A routine marks itself with `RoutineScope scope("NAME");`.
// By the time the top-level handler catches a failure the scopes have been
// unwound, so the chain as it stood when the failure left the innermost
// routine is kept: the report reads FailureCallChain().
#pragma once

#include <string>
#include <vector>

namespace vezorad {

class RoutineScope {
 public:
  explicit RoutineScope(const char* name);
  ~RoutineScope();
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;
};

// Outermost routine first.
std::vector<std::string> CurrentCallChain();

// The chain at the moment the latest failure (exception) began to unwind
// through a routine, outermost first; the current chain when no failure has
// unwound a routine since the last routine began.
std::vector<std::string> FailureCallChain();

}  // namespace vezorad
