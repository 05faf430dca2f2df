// SPDX-License-Identifier: Apache-2.0
#include "util/interruption.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

// Each case builds a fresh fake and context, so the once-per-run mark set by one signal cannot
// hide the next case's line.
TEST(InterruptionTest, OneLinePerRunNamingTheSignalAndNoBox) {
  struct Case {
    int signal;
    const char* line;
  } cases[] = {
      {15, "EJECUCION INTERRUMPIDA - SE\xD1" "AL 15\r\n"},
      {1, "EJECUCION INTERRUMPIDA - SE\xD1" "AL 1\r\n"},
      {2, "EJECUCION INTERRUMPIDA - SE\xD1" "AL 2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    platform::FakePlatform fake;
    RunSettings settings;
    settings.CFILEERROR = "out/tamuerro.txt";
    settings.LSILENCIOSO = false;
    RunContext run{settings, fake.services};
    // Unarmed, the fake reports no signal, so the error file is not even created.
    EXPECT_FALSE(ReportIfInterrupted(run)) << "no signal yet";
    EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), "<absent>");
    fake.system.interrupt_after_checks = 0;
    fake.system.interrupt_signal = c.signal;
    EXPECT_TRUE(ReportIfInterrupted(run));
    // Later checks still return true but write nothing, and the direct report with signal 9 is
    // ignored too, so the file holds only c.signal's line.
    EXPECT_TRUE(ReportIfInterrupted(run));
    ReportInterruption(run, 9);
    EXPECT_EQ(fake.files.Content("out/tamuerro.txt"), c.line);
    EXPECT_TRUE(fake.dialogs.boxes.empty());
  }
}

}  // namespace
}  // namespace vezorad
