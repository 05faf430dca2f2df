// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/interrupts.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "gtest/gtest.h"

namespace vezorad::platform {
namespace {

// Runs `body` in a child process (the handlers are process-wide) and returns
// its exit status, or -1 when a signal ended it.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InterruptsTest, EachStopSignalIsNotedAndTheRunGoesOn) {
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(number, InChild([number] {
                WatchInterruptions();
                if (InterruptSignal() != 0) return 100;
                ::raise(number);
                return InterruptSignal();
              }));
  }
}

TEST(InterruptsTest, TheFirstSignalIsKept) {
  EXPECT_EQ(SIGHUP, InChild([] {
              WatchInterruptions();
              ::raise(SIGHUP);
              ::raise(SIGTERM);
              ::raise(SIGINT);
              return InterruptSignal();
            }));
}

TEST(InterruptsTest, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheRun) {
  EXPECT_EQ(EPIPE, InChild([] {
              WatchInterruptions();
              int ends[2];
              if (::pipe(ends) != 0) return 101;
              ::close(ends[0]);
              const ssize_t written = ::write(ends[1], "x", 1);
              return written < 0 ? errno : 102;
            }));
}

TEST(InterruptsTest, WithoutTheHandlersTheSignalEndsTheProcess) {
  // The contrast that shows the handlers are what keeps the run alive.
  EXPECT_EQ(-1, InChild([] {
              ::raise(SIGTERM);
              return 0;
            }));
}

}  // namespace
}  // namespace vezorad::platform
