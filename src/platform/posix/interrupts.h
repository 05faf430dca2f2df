// SPDX-License-Identifier: Apache-2.0
// The signals that ask a run to stop: SIGTERM (a scheduler or a shutdown),
// SIGHUP (the terminal went away) and SIGINT (Ctrl+C). Their handler only
// notes the signal; the run looks at it where it can stop in order (between
// pages, at its end) and an HTTP exchange under way is abandoned by libcurl's
// progress callback. SIGPIPE is ignored, so that writing to a standard error
// whose reader is gone fails as a write and never ends the run.
#pragma once

namespace vezorad::platform {

// Installs the handlers and ignores SIGPIPE; call once, first thing. Calling
// it again changes nothing.
void WatchInterruptions();

// Blocks the three signals on the calling thread, a helper the run started:
// they are then handled on the run's own thread, where a wait on the console
// ends with them, and the helper learns of them through InterruptSignal.
void KeepInterruptionsFromThisThread();

// The first of the three signals received since WatchInterruptions, 0 while
// none has been. Safe to call from anywhere, at any time.
int InterruptSignal();

}  // namespace vezorad::platform
