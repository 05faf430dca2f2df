// SPDX-License-Identifier: Apache-2.0
#include "driver/installation_settings.h"

#include <map>
#include <optional>
#include <utility>

#include "util/codepage.h"
#include "util/files.h"

namespace vezorad {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Trims both ends, which also drops the '\r' that a CRLF file leaves at the end of each line. An
// all-blank view becomes empty.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && Blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && Blank(t.back())) t.remove_suffix(1);
  return t;
}

// Upper-cases ASCII letters only. Any other byte, including 1252 bytes above 127, is copied
// unchanged, so key and yes/no comparisons do not depend on the locale.
std::string Upper(std::string_view t) {
  std::string out(t);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// A whole number of at most nine digits, or nothing.
std::optional<long> WholeNumber(std::string_view t) {
  // The nine-digit cap keeps the value at most 999999999, which fits even a 32-bit long, so the
  // loop cannot overflow. A tenth digit refuses the whole text rather than clipping it.
  if (t.empty() || t.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : t) {
    // Each character must be a digit, so leading zeros pass ("007" gives 7) but a sign, an inner
    // blank or a dot refuses the text ("+3", "1.5").
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A positive whole number (seconds, MiB), or nothing.
std::optional<long> Seconds(std::string_view t) {
  const std::optional<long> value = WholeNumber(t);
  // Zero is refused here, so a setting read through this helper can never be 0. LOCK_WAIT calls
  // WholeNumber directly so that it can take 0.
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

// Unknown keys fall through every branch and change nothing. A numeric key keeps the field's
// current value when its text is refused, so on the fresh settings that ParseInstallationSettings
// passes, a refused number leaves the default. An empty WSFECRED_CONTRACT or OPENSSL is skipped,
// while other text keys take an empty value as given. The yes/no keys are true only for "SI" in
// any case, so "S" or "SIN" give false.
void Assign(InstallationSettings& s, const std::string& key, const std::string& value) {
  if (key == "CUIT") s.CUIT = value;
  else if (key == "WSAA_HOST_PROD") s.WSAA_HOST_PROD = value;
  else if (key == "WSAA_HOST_TEST") s.WSAA_HOST_TEST = value;
  else if (key == "WSFECRED_HOST_PROD") s.WSFECRED_HOST_PROD = value;
  else if (key == "WSFECRED_HOST_TEST") s.WSFECRED_HOST_TEST = value;
  else if (key == "CA_FILE") s.CA_FILE = value;
  else if (key == "CONNECT_TIMEOUT") s.CONNECT_TIMEOUT = Seconds(value).value_or(s.CONNECT_TIMEOUT);
  else if (key == "TIMEOUT") s.TIMEOUT = Seconds(value).value_or(s.TIMEOUT);
  else if (key == "UI") s.UI = value;
  else if (key == "BOX_LOG") s.BOX_LOG = value;
  else if (key == "TLS_CIPHERS") s.TLS_CIPHERS = value;
  else if (key == "WSFECRED_CONTRACT" && !value.empty()) s.WSFECRED_CONTRACT = value;
  else if (key == "OPENSSL" && !value.empty()) s.OPENSSL = value;
  else if (key == "LOCK_WAIT") s.LOCK_WAIT = WholeNumber(value).value_or(s.LOCK_WAIT);
  else if (key == "MAX_ANSWER_MB") s.MAX_ANSWER_MB = Seconds(value).value_or(s.MAX_ANSWER_MB);
  else if (key == "EXIT_STATUS") s.EXIT_STATUS = Upper(value) == "SI";
  else if (key == "STATUS_FILE") s.STATUS_FILE = value;
  else if (key == "CSV_QUOTES") s.CSV_QUOTES = Upper(value) == "SI";
}

// Every key that is read, in the order InstallationSettingKeys and EffectiveSettings report them.
// A key has effect only if it is listed here and also handled in Assign and ValueText.
constexpr const char* kKeys[] = {"CUIT",        "WSAA_HOST_PROD",  "WSAA_HOST_TEST",
                                 "WSFECRED_HOST_PROD", "WSFECRED_HOST_TEST", "CA_FILE",
                                 "CONNECT_TIMEOUT",    "TIMEOUT",         "UI",
                                 "BOX_LOG",            "TLS_CIPHERS",     "WSFECRED_CONTRACT",
                                 "LOCK_WAIT",          "OPENSSL",         "MAX_ANSWER_MB",
                                 "EXIT_STATUS",        "STATUS_FILE",     "CSV_QUOTES"};

// The value of a key as the run holds it; yes/no settings as "SI" or "NO".
std::string ValueText(const InstallationSettings& s, const std::string& key) {
  if (key == "CUIT") return s.CUIT;
  if (key == "WSAA_HOST_PROD") return s.WSAA_HOST_PROD;
  if (key == "WSAA_HOST_TEST") return s.WSAA_HOST_TEST;
  if (key == "WSFECRED_HOST_PROD") return s.WSFECRED_HOST_PROD;
  if (key == "WSFECRED_HOST_TEST") return s.WSFECRED_HOST_TEST;
  if (key == "CA_FILE") return s.CA_FILE;
  if (key == "CONNECT_TIMEOUT") return std::to_string(s.CONNECT_TIMEOUT);
  if (key == "TIMEOUT") return std::to_string(s.TIMEOUT);
  if (key == "UI") return s.UI;
  if (key == "BOX_LOG") return s.BOX_LOG;
  if (key == "TLS_CIPHERS") return s.TLS_CIPHERS;
  if (key == "WSFECRED_CONTRACT") return s.WSFECRED_CONTRACT;
  if (key == "LOCK_WAIT") return std::to_string(s.LOCK_WAIT);
  if (key == "OPENSSL") return s.OPENSSL;
  if (key == "MAX_ANSWER_MB") return std::to_string(s.MAX_ANSWER_MB);
  if (key == "EXIT_STATUS") return s.EXIT_STATUS ? "SI" : "NO";
  if (key == "STATUS_FILE") return s.STATUS_FILE;
  if (key == "CSV_QUOTES") return s.CSV_QUOTES ? "SI" : "NO";
  // Reached only for a key outside kKeys, since each of the 18 listed keys has a branch above.
  return std::string();
}

}  // namespace

std::vector<std::string> InstallationSettingKeys() {
  return std::vector<std::string>(std::begin(kKeys), std::end(kKeys));
}

std::map<std::string, std::string> SettingsFileEntries(std::string_view ini_text) {
  // The last occurrence of a key in the file wins.
  std::map<std::string, std::string> from_file;
  std::size_t pos = 0;
  // Walks the text one line at a time, with pos moving one past each '\n'. A last line without a
  // newline runs to the end of the text.
  while (pos < ini_text.size()) {
    std::size_t end = ini_text.find('\n', pos);
    if (end == std::string_view::npos) end = ini_text.size();
    const std::string_view line = Trim(ini_text.substr(pos, end - pos));
    pos = end + 1;
    // Only the first non-blank character makes a comment, so '#' or ';' inside a value is kept.
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    // The line is split at its first '=', so a value may itself contain '='
    // ("TLS_CIPHERS=DEFAULT:@SECLEVEL=1" keeps everything after the key). A line "=x" stores the
    // empty key, which no lookup by a listed key finds.
    if (equals == std::string_view::npos) continue;
    from_file[Upper(Trim(line.substr(0, equals)))] = std::string(Trim(line.substr(equals + 1)));
  }
  return from_file;
}

std::vector<EffectiveSetting> EffectiveSettings(
    const InstallationSettings& settings, std::string_view ini_text,
    const std::function<std::string(const std::string&)>& env) {
  const std::map<std::string, std::string> from_file = SettingsFileEntries(ini_text);
  std::vector<EffectiveSetting> out;
  for (const char* key : kKeys) {
    EffectiveSetting setting;
    setting.key = key;
    setting.value = ValueText(settings, setting.key);
    // As in ParseInstallationSettings, a variable counts only when it is non-empty after trimming.
    // The origin is judged from the texts alone, so a refused number still reports the environment
    // or the file as its origin while the value shows what the settings hold.
    if (!Trim(env(std::string("VEZORAD_") + key)).empty()) {
      setting.origin = SettingOrigin::kEnvironment;
    } else if (auto it = from_file.find(key); it != from_file.end()) {
      // Mirrors the two keys whose empty value Assign skips. For any other key, an empty file line
      // still sets the field and counts as the file's.
      const bool keeps_default =
          it->second.empty() && (setting.key == "WSFECRED_CONTRACT" || setting.key == "OPENSSL");
      if (!keeps_default) setting.origin = SettingOrigin::kFile;
    }
    out.push_back(std::move(setting));
  }
  return out;
}

InstallationSettings ParseInstallationSettings(
    std::string_view ini_text, const std::function<std::string(const std::string&)>& env) {
  const std::map<std::string, std::string> from_file = SettingsFileEntries(ini_text);

  InstallationSettings settings;
  for (const char* key : kKeys) {
    // The variable is trimmed before use, so " 12 " sets 12 and a blank variable falls back to the
    // file. The file's values are already trimmed by SettingsFileEntries.
    std::string value = std::string(Trim(env(std::string("VEZORAD_") + key)));
    if (value.empty()) {
      auto it = from_file.find(key);
      // A key absent from both the environment and the file keeps the default that
      // InstallationSettings was built with.
      if (it == from_file.end()) continue;
      value = it->second;
    }
    // Each key is assigned at most once, so the order of kKeys does not change the result.
    Assign(settings, key, value);
  }
  return settings;
}

std::string InstallationSettingsPath(std::string_view program_path) {
  // The tests expect "/opt/vezorad/vezorad" to give "/opt/vezorad/vezorad.ini" and a bare
  // "vezorad" to give "vezorad.ini", so VERPATH's result ends in the separator or is empty.
  return VERPATH(program_path) + "vezorad.ini";
}

UserInterface ChooseUserInterface(std::string_view setting, bool desktop_available) {
  // The comparisons are exact after trimming and upper-casing, so "nones" or "n one" give the
  // console rather than kNone.
  const std::string ui = Upper(Trim(setting));
  if (ui.empty()) return desktop_available ? UserInterface::kGui : UserInterface::kConsole;
  if (ui == "GUI") return UserInterface::kGui;
  if (ui == "NONE") return UserInterface::kNone;
  return UserInterface::kConsole;
}

std::string InstallationSettingsFile(platform::System& system, platform::FileSystem& files) {
  const std::string beside = InstallationSettingsPath(system.ProgramPath());
  // Only existence is checked, not readability, so an unreadable entry beside the program still
  // wins over the shared file.
  if (files.Exists(beside)) return beside;
  const std::string shared = system.SystemSettingsPath();
  // An empty SystemSettingsPath means the system has no shared file. The beside path is then
  // returned even though it is missing, and reading it gives the defaults.
  return shared.empty() ? beside : shared;
}

InstallationSettings LoadInstallationSettings(platform::System& system,
                                              platform::FileSystem& files) {
  const std::string path = InstallationSettingsFile(system, files);
  std::optional<std::string> read = files.Read(path);
  std::string unreadable;
  // Only a failed read of a path that exists is noted, with the system's reason. A missing file
  // leaves the note empty.
  if (!read && files.Exists(path)) unreadable = path + " - " + files.LastFailure();
  std::string text = read.value_or("");
  // The mark is removed from the UTF-8 bytes before conversion, because left in place it would
  // stay glued to the first key and that key would not be recognised.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  // The lambda captures system by reference, which holds because ParseInstallationSettings calls
  // it only during this call and does not keep it.
  InstallationSettings settings = ParseInstallationSettings(
      Utf8ToCp1252(text), [&system](const std::string& name) { return system.GetEnv(name); });
  // The note is set after parsing because ParseInstallationSettings builds fresh settings. The
  // environment and defaults still apply when the file could not be read.
  settings.unreadable_file = std::move(unreadable);
  return settings;
}

}  // namespace vezorad
