// SPDX-License-Identifier: Apache-2.0
#include "util/interruption.h"

#include <string>

#include "util/files.h"

namespace vezorad {

// A nonzero mark means this run already wrote its line, so a later call returns here, even one
// with another signal.
void ReportInterruption(RunContext& run, int signal) {
  if (run.reported_interruption != 0) return;
  run.reported_interruption = signal;
  WRITEFILE(run, run.settings.CFILEERROR, std::string(kInterrupted) + std::to_string(signal));
}

bool ReportIfInterrupted(RunContext& run) {
  const int signal = run.os.system.InterruptSignal();
  // Zero from InterruptSignal means no stop was asked.
  if (signal == 0) return false;
  ReportInterruption(run, signal);
  return true;
}

}  // namespace vezorad
