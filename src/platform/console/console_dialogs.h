// SPDX-License-Identifier: Apache-2.0
// Boxes and the MG form on a text console, for runs without a desktop.
//
// Every box goes to `out` (standard error in the program) as the line
// "[<kind>] <title>" (kind plain, warning, question or stop), the text with
// each CR LF shown as a line break, and an empty line. A question then
// prompts "[S/N]: " and reads one line of `in`: Yes when it is, trimmed and
// upper-cased, S, SI, Y or YES; anything else, or the end of input, is No.
// The form writes "[form] <title>", then prompts "CUIT: " until the line is 1
// to 11 digits and "FECHA (dd/mm/aaaa): " until the line is an existing date
// or empty (today); the end of input at either prompt cancels it.
// Texts are 1252 inside and UTF-8 on the console.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "platform/platform.h"

namespace vezorad::platform {

class ConsoleDialogs final : public Dialogs {
 public:
  ConsoleDialogs(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) override;
  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) override;

 private:
  // One line of input without its line end; nothing at the end of input.
  std::optional<std::string> ReadLine();

  std::istream& in_;
  std::ostream& out_;
};

// The word a box kind is logged and shown with: plain, warning, question, stop.
std::string_view BoxKindName(BoxKind kind);

// Writes the record of one box to `out` and flushes it: "[<kind>] <title>",
// the text with each CR LF as a line break (a line break added unless the
// text already ends with one), and an empty line. UTF-8 on `out`.
void WriteBoxRecord(std::ostream& out, BoxKind kind, std::string_view title,
                    std::string_view text);

}  // namespace vezorad::platform
