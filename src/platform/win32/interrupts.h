// SPDX-License-Identifier: Apache-2.0
// What asks a run to stop on Windows: the console's control events. Ctrl+C,
// Ctrl+Break and the closing of the console window are noted as the numbers
// 2, 21 and 1 (the C runtime's SIGINT and SIGBREAK, and the hang-up's number
// on Linux); the handler only notes the event, the run looks at it where it
// can stop in order (between pages, at its end, between the steps of an HTTP
// exchange). Only a process attached to a console receives these events; a
// run started without one (by the accounting program, a scheduler) is ended
// by its caller, as a killed run is.
#pragma once

namespace vezorad::platform {

// Installs the console control handler; call once, first thing.
void WatchInterruptions();

// The first event noted since WatchInterruptions, as its number; 0 while
// none has been.
int InterruptSignal();

}  // namespace vezorad::platform
