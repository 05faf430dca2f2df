// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/interrupts.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace vezorad::platform {
namespace {

// Read by every thread of the run (an exchange on a helper thread polls it):
// an atomic that needs no lock, so the handler may set it too.
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteSignal(int number) {
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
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

int InterruptSignal() { return g_signal.load(); }

void KeepInterruptionsFromThisThread() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int number : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&stops, number);
  ::pthread_sigmask(SIG_BLOCK, &stops, nullptr);
}

}  // namespace vezorad::platform
