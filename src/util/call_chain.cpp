// SPDX-License-Identifier: Apache-2.0
#include "util/call_chain.h"

#include <exception>

namespace vezorad {
namespace {
struct Chain {
  std::vector<std::string> names;
  std::vector<int> uncaught_at_entry;  // std::uncaught_exceptions() per routine
  std::vector<std::string> at_failure;
  bool failure_recorded = false;
};

Chain& State() {
  static Chain chain;
  return chain;
}
}  // namespace

RoutineScope::RoutineScope(const char* name) {
  Chain& c = State();
  c.names.emplace_back(name);
  c.uncaught_at_entry.push_back(std::uncaught_exceptions());
  c.failure_recorded = false;
  c.at_failure.clear();
}

RoutineScope::~RoutineScope() {
  Chain& c = State();
  // Left by a failure: keep the chain once, at its deepest point.
  if (!c.failure_recorded && std::uncaught_exceptions() > c.uncaught_at_entry.back()) {
    c.at_failure = c.names;
    c.failure_recorded = true;
  }
  c.names.pop_back();
  c.uncaught_at_entry.pop_back();
}

std::vector<std::string> CurrentCallChain() { return State().names; }

std::vector<std::string> FailureCallChain() {
  const Chain& c = State();
  return c.failure_recorded ? c.at_failure : c.names;
}

}  // namespace vezorad
