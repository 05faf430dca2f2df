// SPDX-License-Identifier: Apache-2.0
// What every routine receives: the run's settings and the platform services.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "util/run_outcome.h"
#include "util/run_settings.h"

namespace vezorad {

struct RunContext {
  RunSettings& settings;
  platform::Services& os;
  // Result files of this run that could not be written: each was removed
  // and reported once, and nothing more is written to it (util/unwritable.h).
  std::vector<std::string> unwritable_results = {};
  // On for the transaction the start-up runs: list results are written under
  // a temporary name and put under their own when the run ends
  // (util/staged_lists.h). Off, they are written under their own name.
  bool stage_lists = false;
  // The lists written under a temporary name in this run, in order of first
  // write: {result path, temporary path}.
  std::vector<std::pair<std::string, std::string>> staged_lists = {};
  // The signal whose interruption line this run has written; 0: none yet.
  int reported_interruption = 0;
  // Where the run's outcome is recorded (util/run_outcome.h); none in a
  // context that records nothing.
  RunOutcome* outcome = nullptr;
};

// Raises the class of a failure about to be reported (RunOutcome::Raise).
inline void RaiseFailure(RunContext& run, FailureClass failure) {
  if (run.outcome != nullptr) run.outcome->Raise(failure);
}

// Box shortcuts (texts are 1252; see platform::Dialogs).
inline void PlainBox(RunContext& run, std::string_view title, std::string_view text) {
  run.os.dialogs.ShowBox(platform::BoxKind::kPlain, title, text);
}
inline void WarningBox(RunContext& run, std::string_view title, std::string_view text) {
  run.os.dialogs.ShowBox(platform::BoxKind::kWarning, title, text);
}
inline bool QuestionBox(RunContext& run, std::string_view title, std::string_view text) {
  return run.os.dialogs.ShowBox(platform::BoxKind::kQuestion, title, text);
}
inline void StopBox(RunContext& run, std::string_view title, std::string_view text) {
  run.os.dialogs.ShowBox(platform::BoxKind::kStop, title, text);
}

}  // namespace vezorad
