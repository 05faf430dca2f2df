// SPDX-License-Identifier: Apache-2.0
// What each box kind asks of MessageBoxW, how its answer is read, and how
// the form's edit text becomes the CUIT. The boxes and the form themselves
// are shown and answered under a virtual display by
// scripts/test-windows-dialogs.sh.
#include "platform/win32/win32_dialogs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace vezorad::platform {
namespace {

constexpr unsigned kEveryBox = MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST;

TEST(Win32Dialogs, EachKindHasItsButtonsAndIconAboveEveryWindow) {
  struct Case {
    BoxKind kind;
    unsigned style;
  };
  const Case cases[] = {
      {BoxKind::kPlain, MB_OK},
      {BoxKind::kWarning, MB_OK | MB_ICONWARNING},
      {BoxKind::kQuestion, MB_YESNO | MB_ICONQUESTION},
      {BoxKind::kStop, MB_OK | MB_ICONSTOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Exactly these bits: no default-button shift, no right-to-left, no help.
    EXPECT_EQ(BoxStyle(c.kind), c.style | kEveryBox);
  }
}

TEST(Win32Dialogs, OnlyAQuestionAnsweredYesIsYes) {
  struct Case {
    BoxKind kind;
    int result;
    bool yes;
  };
  const Case cases[] = {
      {BoxKind::kQuestion, IDYES, true},
      {BoxKind::kQuestion, IDNO, false},
      {BoxKind::kQuestion, IDCANCEL, false},
      {BoxKind::kQuestion, 0, false},  // the box could not be shown
      {BoxKind::kPlain, IDYES, false},
      {BoxKind::kWarning, IDOK, false},
      {BoxKind::kStop, IDYES, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.result));
    EXPECT_EQ(IsYes(c.kind, c.result), c.yes);
  }
}

TEST(Win32Dialogs, EditTextBecomesTheCuit) {
  struct Case {
    const wchar_t* text;
    std::uint64_t cuit;
  };
  const Case cases[] = {
      {L"", 0},
      {L"0", 0},
      {L"20123456786", 20123456786ULL},
      {L"00000000007", 7},
      {L"99999999999", 99999999999ULL},
      {L"20-12345678-6", 20123456786ULL},
      {L" 30 ", 30},
      {L"9999999999999999999", 9999999999999999999ULL},  // 19 digits still fit
      {L"99999999999999999999999", 9999999999999999999ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.text).size());
    EXPECT_EQ(CuitFromText(c.text), c.cuit);
  }
}

}  // namespace
}  // namespace vezorad::platform
