// The chain of the program's own routines under way, for the unexpected-
// failure report. A routine marks itself with `RoutineScope scope("NAME");`;
// the report reads CurrentCallChain() at the moment a failure is caught.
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

}  // namespace vezorad
