// SPDX-License-Identifier: Apache-2.0
#include "platform/console/unattended.h"

#include "platform/console/console_dialogs.h"
#include "util/codepage.h"

namespace vezorad::platform {

// Returns false for every kind, so a question is answered No without reading input.
bool UnattendedDialogs::ShowBox(BoxKind kind, std::string_view title, std::string_view text) {
  WriteBoxRecord(out_, kind, title, text);
  return false;
}

std::optional<CuitForm> UnattendedDialogs::ShowCuitForm(std::string_view title, FormDate) {
  // Flushed so the form's record reaches the stream before the cancel is returned.
  out_ << "[form] " << Cp1252ToUtf8(title) << "\n\n" << std::flush;
  return std::nullopt;
}

}  // namespace vezorad::platform
