// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/interrupts.h"

#include <windows.h>

#include <atomic>

namespace vezorad::platform {
namespace {

std::atomic<int> g_signal{0};

void Note(int number) {
  int none = 0;
  g_signal.compare_exchange_strong(none, number);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      Note(2);
      return TRUE;
    case CTRL_BREAK_EVENT:
      Note(21);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The system ends the process as soon as this handler returns (and at
      // the latest some seconds later): it waits, so that the run can write
      // its line and put its lists under their names; the end of the run
      // ends the process, and this thread with it.
      Note(1);
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void WatchInterruptions() { ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE); }

int InterruptSignal() { return g_signal.load(); }

}  // namespace vezorad::platform
