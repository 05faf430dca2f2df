// The installation settings: vezorad.ini in the folder of the program file,
// each key overridable by the environment variable VEZORAD_<KEY>.
//
// File format: one KEY=VALUE per line; a line whose first non-blank character
// is '#' or ';' is a comment; keys are case-insensitive; keys and values are
// trimmed of blanks; unknown keys and lines without '=' are ignored; the file
// is UTF-8 (a leading byte-order mark is skipped) and its values become 1252.
// A missing or unreadable file leaves every default. An empty environment
// variable counts as unset, and so does an empty WSFECRED_CONTRACT in the
// file (the contract stays "v1"). A timeout that is not a positive whole
// number keeps its default. LOCK_WAIT takes a whole number of seconds, 0
// included; any other value keeps its default 0, so it is never negative.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "util/run_settings.h"

namespace vezorad {

// Settings from the text of an ini file (1252 after conversion by the
// caller) and an environment lookup (name -> value, empty when unset).
InstallationSettings ParseInstallationSettings(
    std::string_view ini_text, const std::function<std::string(const std::string&)>& env);

// Reads "vezorad.ini" beside the program file and the environment.
InstallationSettings LoadInstallationSettings(platform::System& system,
                                              platform::FileSystem& files);

// Full path of the settings file for a program path: its folder (up to the
// last '/', '\' or ':', as VERPATH) followed by "vezorad.ini".
std::string InstallationSettingsPath(std::string_view program_path);

// How boxes and the MG form reach the user.
enum class UserInterface {
  kGui,      // desktop dialogs
  kConsole,  // standard error, answers read from standard input
  kNone,     // standard error only; nothing is read and nothing waits
};

// The UI setting, trimmed, in any letter case: "gui", "console" or "none".
// Empty: gui when `desktop_available`, else console. Any other text: console.
UserInterface ChooseUserInterface(std::string_view setting, bool desktop_available);

}  // namespace vezorad
