// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/error_numbers.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace vezorad::platform {
namespace {

// Windows' numbers are the error-text table's own.
TEST(Win32ErrorNumbersTest, NumbersPassUnchanged) {
  // Zero and the common file errors must each come back as the same int.
  const unsigned long cases[] = {0, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                 ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                                 ERROR_INVALID_PARAMETER, ERROR_DISK_FULL};
  for (const unsigned long error : cases) {
    EXPECT_EQ(TableErrorNumber(error), static_cast<int>(error));
  }
}

// One line, no line break, no closing full stop.
TEST(Win32ErrorNumbersTest, TextsAreTheSystemsWordsOnOneLine) {
  // Numbers the system is expected to have words for, so an empty text is a failure.
  const unsigned long cases[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL,
                                 ERROR_SHARING_VIOLATION};
  for (const unsigned long error : cases) {
    // Names the number in each failure message, since the loop tests several.
    SCOPED_TRACE(error);
    const std::string text = SystemErrorText(error);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_NE(text.back(), ' ') << text;
  }
  // Two different errors must give different texts, so the lookup does not return one fixed
  // string.
  EXPECT_NE(SystemErrorText(ERROR_FILE_NOT_FOUND), SystemErrorText(ERROR_ACCESS_DENIED));
}

TEST(Win32ErrorNumbersTest, AnUnknownNumberIsNamed) {
  // The test expects no system text for 0x2FFFFFFF, which is 805306367 in decimal, so the fallback
  // names it.
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), "Error 805306367");
}

}  // namespace
}  // namespace vezorad::platform
