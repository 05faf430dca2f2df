// SPDX-License-Identifier: Apache-2.0
// The installation settings on any settings file and environment: read as a
// run reads them (the file beside the program, UTF-8 with or without its
// byte-order mark, the VEZORAD_<KEY> variables winning). Values come out
// trimmed, timeouts positive, the lock wait never negative (and what a
// variable of nine digits at most says), a contract always named, a
// variable's value winning over the file's, and the choice of the user
// interface following its setting. The code-page conversion the file goes through keeps its
// round-trip promise on the same bytes.
//
// Input: one options byte, the file's bytes, then optionally a line
// "%%ENV%%" followed by KEY=VALUE lines that become VEZORAD_<KEY>.
#include <string>
#include <string_view>
#include <vector>

#include "driver/installation_settings.h"
#include "fuzz_support.h"
#include "platform/fake/fake_platform.h"
#include "util/codepage.h"
#include "util/values.h"

namespace vezorad::fuzz {
namespace {

constexpr std::string_view kSeparator = "\n%%ENV%%\n";

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool Trimmed(std::string_view value) {
  return value.empty() || (!Blank(value.front()) && !Blank(value.back()));
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && Blank(t.front())) t.remove_prefix(1);
  while (!t.empty() && Blank(t.back())) t.remove_suffix(1);
  return t;
}

}  // namespace
}  // namespace vezorad::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vezorad;
  using namespace vezorad::fuzz;
  // Options: bit 0 a desktop is available; bit 1 the file starts with a
  // byte-order mark.
  const auto [options, input] = TakeOptions(AsText(data, size));
  const std::vector<std::string_view> parts = SplitAt(input, kSeparator, 2);

  platform::FakePlatform os;
  std::string file((options & 2) != 0 ? "\xEF\xBB\xBF" : "");
  file += parts[0];
  os.files.files[InstallationSettingsPath(os.system.program_path)] = file;
  if (parts.size() > 1) {
    for (std::string_view line : SplitAt(parts[1], "\n", parts[1].size() + 1)) {
      const std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) continue;
      os.system.env["VEZORAD_" + std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
  }
  // Variable name -> value, empty when unset.
  auto env = [&os](const std::string& name) {
    const auto found = os.system.env.find(name);
    return found == os.system.env.end() ? std::string() : found->second;
  };

  const InstallationSettings s = LoadInstallationSettings(os.system, os.files);
  const std::pair<const char*, const std::string*> values[] = {
      {"CUIT", &s.CUIT},
      {"WSAA_HOST_PROD", &s.WSAA_HOST_PROD},
      {"WSAA_HOST_TEST", &s.WSAA_HOST_TEST},
      {"WSFECRED_HOST_PROD", &s.WSFECRED_HOST_PROD},
      {"WSFECRED_HOST_TEST", &s.WSFECRED_HOST_TEST},
      {"CA_FILE", &s.CA_FILE},
      {"UI", &s.UI},
      {"BOX_LOG", &s.BOX_LOG},
      {"TLS_CIPHERS", &s.TLS_CIPHERS},
      {"WSFECRED_CONTRACT", &s.WSFECRED_CONTRACT},
  };
  for (const auto& [key, value] : values) {
    FUZZ_CHECK(Trimmed(*value));
    const std::string variable = env(std::string("VEZORAD_") + key);
    const std::string_view from_env = Trim(variable);
    if (!from_env.empty()) FUZZ_CHECK(*value == from_env);
  }
  FUZZ_CHECK(s.CONNECT_TIMEOUT > 0 && s.TIMEOUT > 0);
  FUZZ_CHECK(!s.WSFECRED_CONTRACT.empty());
  FUZZ_CHECK(s.LOCK_WAIT >= 0 && s.LOCK_WAIT <= 999999999);
  {
    const std::string variable = env("VEZORAD_LOCK_WAIT");
    const std::string_view wait = Trim(variable);
    bool digits = !wait.empty() && wait.size() <= 9;
    for (char c : wait) digits = digits && c >= '0' && c <= '9';
    if (digits) FUZZ_CHECK(s.LOCK_WAIT == std::stol(std::string(wait)));
  }

  // The same text read directly gives the same settings.
  std::string text(parts[0]);
  if (text.rfind("\xEF\xBB\xBF", 0) == 0 && (options & 2) == 0) text.erase(0, 3);
  const InstallationSettings direct = ParseInstallationSettings(Utf8ToCp1252(text), env);
  FUZZ_CHECK(direct.CUIT == s.CUIT && direct.UI == s.UI && direct.TIMEOUT == s.TIMEOUT &&
             direct.CONNECT_TIMEOUT == s.CONNECT_TIMEOUT && direct.BOX_LOG == s.BOX_LOG &&
             direct.WSFECRED_CONTRACT == s.WSFECRED_CONTRACT && direct.LOCK_WAIT == s.LOCK_WAIT);

  const bool desktop = (options & 1) != 0;
  const UserInterface ui = ChooseUserInterface(s.UI, desktop);
  const std::string ui_name = UPPER(s.UI);
  if (ui_name.empty()) FUZZ_CHECK(ui == (desktop ? UserInterface::kGui : UserInterface::kConsole));
  else if (ui_name == "GUI") FUZZ_CHECK(ui == UserInterface::kGui);
  else if (ui_name == "NONE") FUZZ_CHECK(ui == UserInterface::kNone);
  else FUZZ_CHECK(ui == UserInterface::kConsole);

  // Any bytes, read as 1252, come back from UTF-8 unchanged.
  FUZZ_CHECK(Utf8ToCp1252(Cp1252ToUtf8(parts[0])) == parts[0]);
  return 0;
}
