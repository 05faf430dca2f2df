// SPDX-License-Identifier: Apache-2.0
#include "driver/check_command.h"

#include <utility>

#include "auth/ticket_document.h"
#include "driver/check_certificate.h"
#include "driver/check_services.h"
#include "driver/command_line.h"
#include "driver/installation_settings.h"
#include "util/codepage.h"
#include "util/values.h"

namespace vezorad {
namespace {

constexpr std::uint64_t kMaxSettingsBytes = 1 << 20;

void Add(CheckList& checks, std::string name, CheckLevel level, std::string value,
         std::string remedy = {}) {
  checks.push_back(CheckResult{std::move(name), level, std::move(value), std::move(remedy)});
}

bool IsElevenDigits(std::string_view t) {
  if (t.size() != 11) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string OriginText(const EffectiveSetting& setting) {
  switch (setting.origin) {
    case SettingOrigin::kDefault:
      return "POR DEFECTO";
    case SettingOrigin::kFile:
      return "ARCHIVO";
    case SettingOrigin::kEnvironment:
      return "VEZORAD_" + setting.key;
  }
  return std::string();
}

std::string FolderShown(const std::string& folder) {
  return folder.empty() ? std::string("(CARPETA ACTUAL)") : folder;
}

// The settings file read and every setting in force; the file's path for
// the remedies.
std::string CheckSettings(platform::Services& os, const InstallationSettings& install,
                          CheckList& checks) {
  const std::string path = InstallationSettingsFile(os.system, os.files);
  std::string text;
  if (!install.unreadable_file.empty()) {
    Add(checks, "ARCHIVO DE CONFIGURACION", CheckLevel::kError,
        "NO SE PUEDE LEER " + install.unreadable_file,
        "DE PERMISO DE LECTURA SOBRE " + path + " AL USUARIO " + os.system.UserName());
  } else if (!os.files.Exists(path)) {
    Add(checks, "ARCHIVO DE CONFIGURACION", CheckLevel::kOk,
        "NINGUNO (" + path + " NO EXISTE): VALORES POR DEFECTO Y VARIABLES VEZORAD_*");
  } else {
    // Read only when it is a plain file, which cannot make a read wait.
    if (os.files.IsRegularFile(path)) text = os.files.ReadAtMost(path, kMaxSettingsBytes).value_or("");
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    text = Utf8ToCp1252(text);
    Add(checks, "ARCHIVO DE CONFIGURACION", CheckLevel::kOk, path);
  }
  const auto env = [&os](const std::string& name) { return os.system.GetEnv(name); };
  for (const EffectiveSetting& setting : EffectiveSettings(install, text, env)) {
    const std::string value =
        (setting.value.empty() ? std::string("(VACIO)") : setting.value) + " [" +
        OriginText(setting) + "]";
    if (setting.key == "CUIT" && !IsElevenDigits(setting.value)) {
      Add(checks, "CONFIG CUIT", CheckLevel::kError, value,
          "ESCRIBA CUIT= Y LAS 11 CIFRAS DE LA CUIT REPRESENTADA EN " + path +
              " O EN LA VARIABLE VEZORAD_CUIT");
    } else {
      Add(checks, "CONFIG " + setting.key, CheckLevel::kOk, value);
    }
  }
  return path;
}

void CheckTicket(platform::Services& os, const RunSettings& s, CheckList& checks) {
  if (!IsElevenDigits(s.install.CUIT)) return;
  const std::string path = s.CPATHOUT + "tamugfc_" + s.install.CUIT +
                           (s.CTIPOSERVIDOR == "P" ? "_prod.tkt" : "_test.tkt");
  if (!os.files.Exists(path)) {
    Add(checks, "TICKET", CheckLevel::kOk, "AUSENTE (" + path + "); LA PROXIMA TRANSACCION LO PIDE");
    return;
  }
  std::optional<std::string> text;
  if (os.files.IsRegularFile(path)) text = os.files.ReadAtMost(path, kMaxSettingsBytes);
  if (!text) {
    Add(checks, "TICKET", CheckLevel::kError, "NO SE PUEDE LEER " + path,
        "QUITE " + path + "; LA PROXIMA TRANSACCION PIDE OTRO");
    return;
  }
  const std::string raw = RawExpirationTime(*text);
  const std::optional<std::int64_t> left = RemainingMilliseconds(raw, os.system.Now());
  if (!left) {
    Add(checks, "TICKET", CheckLevel::kWarning, path + " SIN VENCIMIENTO LEGIBLE",
        "LA PROXIMA TRANSACCION PIDE OTRO; SI NO, QUITE " + path);
  } else if (*left <= 0) {
    Add(checks, "TICKET", CheckLevel::kOk,
        "VENCIDO EL " + raw + "; LA PROXIMA TRANSACCION PIDE OTRO");
  } else {
    Add(checks, "TICKET", CheckLevel::kOk, "VALIDO HASTA " + raw);
  }
}

void CheckFolder(platform::Services& os, const std::string& name, const std::string& folder,
                 int position, CheckList& checks) {
  if (!folder.empty() && !os.files.Exists(folder)) {
    Add(checks, name, CheckLevel::kError, "NO EXISTE " + folder,
        "CREE LA CARPETA O CORRIJA LA POSICION " + std::to_string(position));
  } else if (!os.files.IsWritableFolder(folder)) {
    Add(checks, name, CheckLevel::kError, FolderShown(folder) + " SIN PERMISO DE ESCRITURA",
        "DE PERMISO DE ESCRITURA SOBRE LA CARPETA AL USUARIO " + os.system.UserName() +
            " O CORRIJA LA POSICION " + std::to_string(position));
  } else {
    Add(checks, name, CheckLevel::kOk, FolderShown(folder) + " EXISTE Y ADMITE ESCRITURA");
  }
}

}  // namespace

std::optional<CheckRequest> CheckRequestOf(const std::vector<std::string>& words) {
  if (words.empty() || words[0] != "--check") return std::nullopt;
  CheckRequest request;
  std::size_t first = 1;
  if (words.size() > 1 && words[1] == "--json") {
    request.json = true;
    first = 2;
  }
  request.words.assign(words.begin() + static_cast<std::ptrdiff_t>(first), words.end());
  return request;
}

CheckList RunChecks(platform::Services& os, const InstallationSettings& install,
                    const std::vector<std::string>& list_words) {
  CheckList checks;
  const std::string settings_path = CheckSettings(os, install, checks);

  // The positions a transaction would take from the same list.
  const std::string text = JoinParameterText(list_words);
  Positions positions = text.empty() ? Positions{} : SplitFields(text);
  ApplyDefaults(positions);
  RunSettings settings;
  settings.install = install;
  settings.CTIPOSERVIDOR = ALLTRIM(positions[1]) == "1" ? "P" : "H";
  settings.CCERTIFICADO = ALLTRIM(positions[3]);
  settings.CPATHIN = FolderText(ALLTRIM(positions[5]), os.files.Separator());
  settings.CPATHOUT = FolderText(ALLTRIM(positions[6]), os.files.Separator());
  settings.CCERTIFICADOPASSWORD = ALLTRIM(positions[7]);
  Add(checks, "PARAMETROS", CheckLevel::kOk,
      std::string("AMBIENTE ") +
          (settings.CTIPOSERVIDOR == "P" ? "PRODUCCION (1)" : "HOMOLOGACION") +
          ", CERTIFICADO " + settings.CCERTIFICADO + ", ENTRADA " +
          FolderShown(settings.CPATHIN) + ", SALIDA " + FolderShown(settings.CPATHOUT) +
          ", CONTRASE\xD1" "A " + (settings.CCERTIFICADOPASSWORD.empty() ? "(VACIA)" : "********"));

  CheckCertificate(os, settings, checks);
  CheckCaFile(os, settings, checks);
  CheckServices(os, settings, checks);
  CheckTicket(os, settings, checks);
  CheckFolder(os, "CARPETA DE ENTRADA", settings.CPATHIN, 5, checks);
  CheckFolder(os, "CARPETA DE SALIDA", settings.CPATHOUT, 6, checks);
  if (ParseWsfecredContract(install.WSFECRED_CONTRACT)) {
    Add(checks, "CONTRATO WSFECRED", CheckLevel::kOk, install.WSFECRED_CONTRACT);
  } else {
    Add(checks, "CONTRATO WSFECRED", CheckLevel::kError,
        "DESCONOCIDO: " + install.WSFECRED_CONTRACT,
        "ESCRIBA WSFECRED_CONTRACT=v1 O WSFECRED_CONTRACT=v2 EN " + settings_path);
  }
  return checks;
}

int RunCheckCommand(platform::Services& os, const InstallationSettings& install,
                    const CheckRequest& request, std::string_view program) {
  const CheckList checks = RunChecks(os, install, request.words);
  if (request.json) {
    // The document is UTF-8; the console takes the program's code page.
    os.system.WriteConsole(Utf8ToCp1252(CheckListJson(checks, program)));
  } else {
    os.system.WriteConsole(CheckListText(checks));
  }
  return WorstLevel(checks) == CheckLevel::kError ? 1 : 0;
}

}  // namespace vezorad
