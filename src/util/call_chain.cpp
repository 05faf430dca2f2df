#include "util/call_chain.h"

namespace vezorad {
namespace {
std::vector<std::string>& Chain() {
  static std::vector<std::string> chain;
  return chain;
}
}  // namespace

RoutineScope::RoutineScope(const char* name) { Chain().emplace_back(name); }
RoutineScope::~RoutineScope() { Chain().pop_back(); }

std::vector<std::string> CurrentCallChain() { return Chain(); }

}  // namespace vezorad
