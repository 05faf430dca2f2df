// SPDX-License-Identifier: Apache-2.0
// The installation settings: vezorad.ini in the folder of the program file
// or, when none stands there, the system's shared one (/etc/vezorad/ on
// Linux; Windows has none), each key overridable by the environment variable
// VEZORAD_<KEY>.
//
// File format: one KEY=VALUE per line; a line whose first non-blank character
// is '#' or ';' is a comment; keys are case-insensitive; keys and values are
// trimmed of blanks; unknown keys and lines without '=' are ignored; the file
// is UTF-8 (a leading byte-order mark is skipped) and its values become 1252.
// A missing file leaves every default; so does one that exists but cannot
// be read, which is noted in InstallationSettings::unreadable_file for the
// start-up to stop the run with. An empty environment
// variable counts as unset, and so does an empty WSFECRED_CONTRACT in the
// file (the contract stays "v1"). A timeout or MAX_ANSWER_MB that is not a
// positive whole number keeps its default. LOCK_WAIT takes a whole number of seconds, 0
// included; any other value keeps its default 0, so it is never negative.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/run_settings.h"

namespace vezorad {

// Settings from the text of an ini file (1252 after conversion by the
// caller) and an environment lookup (name -> value, empty when unset).
InstallationSettings ParseInstallationSettings(
    std::string_view ini_text, const std::function<std::string(const std::string&)>& env);

// The one settings file a run reads: "vezorad.ini" beside the program file
// when an entry of that name exists there (a file beside the program is that
// installation's own, so the shared one is never read instead, not even when
// the one beside cannot be read: the run is then stopped, see
// InstallationSettings::unreadable_file);
// else the system's shared file (System::SystemSettingsPath) when the system
// has one; else the path beside the program, which does not exist. The files
// are never merged.
std::string InstallationSettingsFile(platform::System& system, platform::FileSystem& files);

// Every key the file and the environment may set, in the order they are read.
std::vector<std::string> InstallationSettingKeys();

// The KEY=VALUE lines of a settings file's text: keys upper-cased, keys and
// values trimmed, comments and lines without '=' left out; the last line of
// a key wins. Keys not among InstallationSettingKeys are kept too.
std::map<std::string, std::string> SettingsFileEntries(std::string_view ini_text);

// Where the value of a key in force came from.
enum class SettingOrigin {
  kDefault,      // neither the file nor the environment set it
  kFile,         // the settings file's line
  kEnvironment,  // the variable VEZORAD_<KEY>, which wins over the file
};

// One setting in force: its key, its value as the run takes it (a number
// that was refused shows the default in force), and its origin.
struct EffectiveSetting {
  std::string key;
  std::string value;
  SettingOrigin origin = SettingOrigin::kDefault;
};

// Every key of InstallationSettingKeys, in that order, with the value
// `settings` holds and the origin the file's text `ini_text` and the
// environment lookup `env` give it (by the rules of
// ParseInstallationSettings: a variable counts when not empty after
// trimming; an empty WSFECRED_CONTRACT or OPENSSL line leaves the default).
std::vector<EffectiveSetting> EffectiveSettings(
    const InstallationSettings& settings, std::string_view ini_text,
    const std::function<std::string(const std::string&)>& env);

// Reads the file InstallationSettingsFile names, and the environment.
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
