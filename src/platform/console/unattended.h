// SPDX-License-Identifier: Apache-2.0
// Boxes, the MG form and the console of a run with nobody at the screen
// (UI=none). Nothing here ever reads input or waits.
//
// Every box goes to `out` (standard error in the program) exactly as the
// console dialogs write it: "[<kind>] <title>", the text with each CR LF as a
// line break, and an empty line. A question writes no prompt and is answered
// No. The form writes "[form] <title>" and an empty line and is cancelled.
// Texts are 1252 inside and UTF-8 on `out`.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "platform/platform.h"
#include "platform/system_wrapper.h"

namespace vezorad::platform {

class UnattendedDialogs final : public Dialogs {
 public:
  explicit UnattendedDialogs(std::ostream& out) : out_(out) {}

  // Always false: a question is answered No.
  bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) override;
  // Always nothing: the form is cancelled.
  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) override;

 private:
  std::ostream& out_;
};

// The system of an unattended run: `target` in every service except the
// debug display's screen clearing and key wait, which do nothing, so a run
// never waits for a key even when started from a terminal, and never clears
// the box records already written there.
class UnattendedSystem final : public SystemWrapper {
 public:
  explicit UnattendedSystem(System& target) : SystemWrapper(target) {}

  void ClearConsole() override {}
  void WaitForKey() override {}
};

}  // namespace vezorad::platform
