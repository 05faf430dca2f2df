// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/interrupts.h"

#include <signal.h>

#include <initializer_list>

namespace vezorad::platform {
namespace {

volatile sig_atomic_t g_signal = 0;

extern "C" void NoteSignal(int number) {
  if (g_signal == 0) g_signal = number;
}

}  // namespace

void WatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = &NoteSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait on the console (a question's answer, the debug
  // display's key) ends at once; every other call of the platform resumes
  // after EINTR by itself, so the run stops only where it looks at the
  // signal, never in the middle of a write.
  action.sa_flags = 0;
  for (int number : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

int InterruptSignal() { return static_cast<int>(g_signal); }

}  // namespace vezorad::platform
