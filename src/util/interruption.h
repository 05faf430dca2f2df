// SPDX-License-Identifier: Apache-2.0
// A run asked to stop by a signal (platform::System::InterruptSignal): how
// it says so.
#pragma once

#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// The line of a run asked to stop, followed by the signal's number.
inline constexpr std::string_view kInterrupted = "EJECUCION INTERRUMPIDA - SE\xD1" "AL ";

// Appends kInterrupted + number to the error file, once per run (a second
// call writes nothing), and shows no box: whoever stops a run is not
// waiting for a click, and the run must end at once.
void ReportInterruption(RunContext& run, int signal);

// When the run has been asked to stop, reports it (ReportInterruption) and
// returns true; false otherwise.
bool ReportIfInterrupted(RunContext& run);

}  // namespace vezorad
