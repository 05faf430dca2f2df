// SPDX-License-Identifier: Apache-2.0
#include "util/run_outcome.h"

namespace vezorad {

// The enum's numbers are the exit statuses, so kOther gives 8 and kNone gives 0.
int ExitStatusOf(FailureClass failure) { return static_cast<int>(failure); }

std::string_view FailureClassName(FailureClass failure) {
  switch (failure) {
    case FailureClass::kNone: return "ok";
    case FailureClass::kSettings: return "settings";
    case FailureClass::kCertificate: return "certificate";
    case FailureClass::kTransport: return "transport";
    case FailureClass::kService: return "service";
    case FailureClass::kUnwritable: return "unwritable";
    case FailureClass::kAlreadyRunning: return "already_running";
    case FailureClass::kWriteUnknown: return "write_unknown";
    case FailureClass::kOther: return "other";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an out-of-range
  // integer; it is named like kOther.
  return "other";
}

}  // namespace vezorad
