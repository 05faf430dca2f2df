// SPDX-License-Identifier: Apache-2.0
// Desktop dialogs, loaded on demand. The GTK module is a separate shared
// object that this loader opens with dlopen only when the first dialog is
// needed, so runs that show nothing never map GTK, and the program runs on
// machines without it.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vezorad::platform {

// True when a graphical display is available to this process (DISPLAY or
// WAYLAND_DISPLAY set) and the dialog module file exists beside the program.
// Cheap: does not load GTK.
bool GtkDialogsAvailable(const std::string& program_path);

// Dialogs that load the module at the first box or form. When loading fails
// at that moment, they fall back to `fallback` for that box and every later one.
std::unique_ptr<Dialogs> MakeGtkDialogs(const std::string& program_path, Dialogs& fallback);

}  // namespace vezorad::platform
