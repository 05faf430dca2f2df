// SPDX-License-Identifier: Apache-2.0
// Windows behind platform::Dialogs: message boxes (MessageBoxW) and the MG
// input form, a dialog built in memory with an edit for the CUIT and a date
// picker. Titles and texts arrive in code page 1252 and are converted with
// that page by name, whatever the machine's ANSI page.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace vezorad::platform {

class Win32Dialogs final : public Dialogs {
 public:
  // One MessageBoxW without owner, task-modal, brought to the foreground and
  // kept above other windows (BoxStyle). CR LF in the text breaks a line;
  // '&' and every other character show as given. True only for a question
  // answered Yes; No, closing the box or a box that cannot be shown is false.
  bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) override;
  // The form titled `title`, centred, above other windows: "CUIT" with an
  // edit of at most 11 digits starting at 0 (selected, so typing replaces
  // it), "FECHA" with a date picker (day/month/year) starting at `today`,
  // buttons "Ok" (default, also Enter) and "Cancel" (also Escape and the
  // window's close button). Ok returns the digits (0 when the edit is empty)
  // and the date shown; otherwise, or when the form cannot be made, nothing.
  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) override;
};

// Helpers, exposed for tests.

// The MessageBoxW style of a box kind: its buttons and icon, plus
// MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST for every kind.
unsigned BoxStyle(BoxKind kind);
// Whether the MessageBoxW result `result` of a box of `kind` is a Yes.
bool IsYes(BoxKind kind, int result);
// The CUIT a form's edit holds: its digits as a number, 0 when it holds none;
// any other character is skipped (a paste can bring one in). At most the
// first 19 digits count, so the number never overflows.
std::uint64_t CuitFromText(std::wstring_view text);

}  // namespace vezorad::platform
