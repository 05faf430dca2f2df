// SPDX-License-Identifier: Apache-2.0
#include "driver/check_certificate.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "auth/certificate_files.h"
#include "util/values.h"

namespace vezorad {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// A certificate with fewer than this many whole days left is reported as a warning instead of OK.
constexpr std::int64_t kWarningDays = 30;

using Env = std::vector<std::pair<std::string, std::string>>;

// "yyyy-mm-dd hh:mm:ss UTC" of seconds since 1970.
std::string UtcText(std::int64_t seconds) {
  // Division truncates toward zero, so a negative count of seconds leaves a negative remainder;
  // the fix-up below moves it into 0..86399 and borrows a day. For example, -1 gives days -1 and
  // rest 86399, which is 23:59:59 of the day before day 0.
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const Date date = FromDayNumber(days);
  char text[96];
  // The buffer is larger than the fixed-width text needs, so that years wider than four digits
  // still fit.
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                static_cast<long long>(date.year), static_cast<long long>(date.month),
                static_cast<long long>(date.day),
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return text;
}

// Strips spaces, tabs and carriage returns from both ends, so text from files or tools with CRLF
// line endings compares the same as text with LF.
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

// The text after `label` on the first line holding it, trimmed.
std::optional<std::string_view> LineValue(std::string_view text, std::string_view label) {
  // Only the first occurrence counts, so a label that also appears earlier in the tool's text (for
  // example inside another field) picks that earlier line.
  const std::size_t at = text.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + label.size());
  // With no newline after the label, find returns npos and substr keeps the rest of the text.
  rest = rest.substr(0, rest.find('\n'));
  return Trim(rest);
}

// The first line of a tool's message, for a result's value.
std::string FirstLine(std::string_view text) {
  // Empty input gives an empty string, which the callers append as is.
  text = Trim(text.substr(0, text.find('\n')));
  return std::string(text);
}

// A PEM block with its line breaks removed, to compare two copies.
std::string Flat(std::string_view pem) {
  // Removes carriage returns, newlines and spaces, so two copies of the same PEM block that differ
  // only in line endings or wrapping compare equal.
  std::string out;
  for (char c : pem) {
    if (c != '\r' && c != '\n' && c != ' ') out.push_back(c);
  }
  return out;
}

bool IsWrongPassword(std::string_view stderr_text) {
  // The tool's messages vary in case, so the text is lowercased before matching against these
  // lowercase marks; any one mark found is enough.
  for (std::string_view mark : {"wrong password", "mac verify", "verifying pkcs12 mac", "bad decrypt"}) {
    std::string lower(stderr_text);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower.find(mark) != std::string::npos) return true;
  }
  return false;
}

// The tool's text and PEM of the container's first certificate (the one
// its key belongs to), the legacy algorithms tried when the default set
// refuses them.
platform::ProcessResult ReadContainer(platform::Services& os, const RunSettings& s) {
  // The password is handed to the child process through this environment variable, so it does not
  // appear in the argument list.
  const Env env = {{kPasswordVariable, s.CCERTIFICADOPASSWORD}};
  std::vector<std::string> argv = {s.install.OPENSSL, "storeutl", "-certs", "-text",
                                   "-passin", PasswordSource(), s.CCERTIFICADO};
  platform::ProcessResult result = os.system.RunProcess(argv, env, s.install.TIMEOUT);
  // The retry happens only when the first run failed and its error names an unsupported algorithm;
  // a wrong password or a missing file returns the first result unchanged.
  if (result.exit_status != 0 && IsUnsupportedAlgorithm(result.stderr_text)) {
    // Inserted after the program and "storeutl", so the provider options come before the other
    // options and the file name.
    argv.insert(argv.begin() + 2, {"-provider", "legacy", "-provider", "default"});
    result = os.system.RunProcess(argv, env, s.install.TIMEOUT);
  }
  return result;
}

CheckResult Result(std::string name, CheckLevel level, std::string value, std::string remedy = {}) {
  return CheckResult{std::move(name), level, std::move(value), std::move(remedy)};
}

// The public key of the derived pair's certificate and key, as the tool
// prints them; empty when it cannot.
std::string PublicKeyOf(platform::Services& os, const RunSettings& s,
                        std::vector<std::string> argv) {
  // Same environment as ReadContainer, so a key file protected with the container's password can
  // still be opened.
  const Env env = {{kPasswordVariable, s.CCERTIFICADOPASSWORD}};
  const platform::ProcessResult result = os.system.RunProcess(argv, env, s.install.TIMEOUT);
  // A failed run and output without a PUBLIC KEY block both give an empty string, which the caller
  // treats as a mismatch.
  if (result.exit_status != 0) return std::string();
  return CutPemBlock(result.stdout_text, "PUBLIC KEY").value_or(std::string());
}

void CheckDerivedPair(platform::Services& os, const RunSettings& s, const CertificateFacts& facts,
                      CheckList& checks) {
  const std::string name = "PAR .CRT/.KEY";
  const std::string crt = DerivedFilePath(s, s.install.CUIT, ".crt");
  const std::string key = DerivedFilePath(s, s.install.CUIT, ".key");
  // Shared remedy text: removing both files makes the next transaction extract a fresh pair from
  // the container.
  const std::string rebuild =
      "BORRE " + crt + " Y " + key + "; LA PROXIMA TRANSACCION LOS EXTRAE DEL CERTIFICADO";
  const bool has_crt = os.files.Exists(crt);
  const bool has_key = os.files.Exists(key);
  // No pair at all is normal before the first transaction, so it is reported as OK. If only one
  // file exists, the code goes on and the missing file fails the read below, giving INCOMPLETO.
  if (!has_crt && !has_key) {
    checks.push_back(Result(name, CheckLevel::kOk,
                            "AUSENTE (" + crt + "); LA PROXIMA TRANSACCION LO EXTRAE"));
    return;
  }
  // Something at either path that is not a regular file (a directory, for example) is an error,
  // because the next transaction cannot simply replace it.
  for (const std::string* path : {&crt, &key}) {
    if (os.files.Exists(*path) && !os.files.IsRegularFile(*path)) {
      checks.push_back(Result(name, CheckLevel::kError, NotRegularFileText(*path),
                              "QUITE " + *path + "; LA PROXIMA TRANSACCION LO EXTRAE"));
      return;
    }
  }
  // Reads are capped at 1 MiB; a larger or unreadable file yields no text and is reported as
  // incomplete rather than as an error.
  const std::optional<std::string> crt_text = os.files.ReadAtMost(crt, 1 << 20);
  const std::optional<std::string> key_text = os.files.ReadAtMost(key, 1 << 20);
  if (!crt_text || !key_text || !IsWholeDerivedFile(*crt_text, ".crt") ||
      !IsWholeDerivedFile(*key_text, ".key")) {
    // A pair that is not whole is extracted again by the next transaction.
    checks.push_back(Result(name, CheckLevel::kWarning,
                            "INCOMPLETO (" + crt + ", " + key +
                                "); LA PROXIMA TRANSACCION LO EXTRAE DE NUEVO"));
    return;
  }
  const std::optional<std::string> crt_block = CutPemBlock(*crt_text, "CERTIFICATE");
  // A container modified after the pair (a renewed certificate) has its pair
  // extracted again by the next transaction, as DerivedFilesOutdated says.
  const std::optional<std::int64_t> container_time = os.files.ModifiedTime(s.CCERTIFICADO);
  const std::optional<std::int64_t> crt_time = os.files.ModifiedTime(crt);
  const std::optional<std::int64_t> key_time = os.files.ModifiedTime(key);
  // Counts as renewed only when all three modification times are known and the container is newer
  // than either file; with any time missing it is false, and a mismatch then becomes an error.
  const bool renewed = container_time && crt_time && key_time &&
                       (*container_time > *crt_time || *container_time > *key_time);
  // A certificate that differs from the container's, or is missing from the .crt, is only a
  // warning when the container is newer, because the next transaction re-extracts the pair in that
  // case.
  if ((!crt_block || Flat(*crt_block) != Flat(facts.pem)) && renewed) {
    checks.push_back(Result(name, CheckLevel::kWarning,
                            crt + " ES DE UN CERTIFICADO ANTERIOR A " + s.CCERTIFICADO +
                                "; LA PROXIMA TRANSACCION LO EXTRAE DE NUEVO",
                            "EJECUTE UNA TRANSACCION O " + rebuild));
    return;
  }
  // Same mismatch without a newer container: nothing will re-extract it on its own, so this is an
  // error.
  if (!crt_block || Flat(*crt_block) != Flat(facts.pem)) {
    checks.push_back(Result(name, CheckLevel::kError,
                            crt + " NO ES EL CERTIFICADO DE " + s.CCERTIFICADO, rebuild));
    return;
  }
  // The certificate matching is not enough: the key is checked by comparing the public key the
  // tool derives from each file, flattened so line breaks do not matter.
  const std::string from_crt =
      PublicKeyOf(os, s, {s.install.OPENSSL, "x509", "-in", crt, "-noout", "-pubkey"});
  const std::string from_key = PublicKeyOf(
      os, s, {s.install.OPENSSL, "pkey", "-in", key, "-pubout", "-passin", PasswordSource()});
  if (from_crt.empty() || from_key.empty() || Flat(from_crt) != Flat(from_key)) {
    checks.push_back(
        Result(name, CheckLevel::kError, key + " NO ES LA CLAVE DE " + crt, rebuild));
    return;
  }
  checks.push_back(Result(name, CheckLevel::kOk, "COMPLETO Y DEL CERTIFICADO (" + crt + ", " + key + ")"));
}

}  // namespace

std::optional<std::int64_t> ToolDateSeconds(std::string_view text) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  text = Trim(text);
  // The shortest accepted text is 24 characters: three-letter month, space, two-character day,
  // space, hh:mm:ss, space, four-digit year, then " GMT".
  if (text.size() < 24) return std::nullopt;
  int month = 0;
  for (int i = 0; i < 12; ++i) {
    // The month must be one of these English abbreviations, matched with exact case; anything else
    // leaves month 0 and is refused.
    if (text.substr(0, 3) == kMonths[i]) month = i + 1;
  }
  if (month == 0 || text[3] != ' ') return std::nullopt;
  int values[5] = {};  // day, hour, minute, second, year
  const std::size_t starts[5] = {4, 7, 10, 13, 16};
  const std::size_t widths[5] = {2, 2, 2, 2, 4};
  for (int i = 0; i < 5; ++i) {
    int v = 0;
    for (std::size_t j = 0; j < widths[i]; ++j) {
      const char c = text[starts[i] + j];
      // A single-digit day may be padded with a leading space instead of a zero, so only the first
      // character of the day may be a space.
      if (c == ' ' && i == 0 && j == 0) continue;
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    values[i] = v;
  }
  // The separators are checked after the digits are read; each digit read stays within the 24
  // characters already ensured.
  if (text[6] != ' ' || text[9] != ':' || text[12] != ':' || text[15] != ' ' ||
      Trim(text.substr(20)) != "GMT") {
    return std::nullopt;
  }
  // A seconds value of 60 is accepted so that a leap second does not make the date unreadable; day
  // against month length is not checked here.
  if (values[0] < 1 || values[0] > 31 || values[1] > 23 || values[2] > 59 || values[3] > 60) {
    return std::nullopt;
  }
  // The time of day adds onto the day's start, e.g. 10:30:15 adds 10*3600 + 30*60 + 15 = 37815
  // seconds.
  return DayNumber(values[4], month, values[0]) * kSecondsPerDay + values[1] * 3600 +
         values[2] * 60 + values[3];
}

std::int64_t UtcSeconds(const platform::LocalTime& t) {
  // Subtracting the offset turns local time into UTC: with an offset of +3600 the same wall clock
  // is one hour earlier in UTC.
  return DayNumber(t.year, t.month, t.day) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 +
         t.second - t.utc_offset_seconds;
}

std::optional<CertificateFacts> ReadCertificateFacts(std::string_view out) {
  CertificateFacts facts;
  const std::optional<std::string_view> subject = LineValue(out, "Subject:");
  const std::optional<std::string_view> before = LineValue(out, "Not Before:");
  // The label keeps the space before the colon, as written here, so that LineValue finds this
  // line.
  const std::optional<std::string_view> after = LineValue(out, "Not After :");
  const std::optional<std::string> pem = CutPemBlock(out, "CERTIFICATE");
  // Each of the four parts is required; a missing one, or a date ToolDateSeconds rejects, makes
  // the whole result empty.
  if (!subject || !before || !after || !pem) return std::nullopt;
  const std::optional<std::int64_t> from = ToolDateSeconds(*before);
  const std::optional<std::int64_t> to = ToolDateSeconds(*after);
  if (!from || !to) return std::nullopt;
  facts.subject = std::string(*subject);
  facts.not_before = *from;
  facts.not_after = *to;
  facts.pem = *pem;
  const std::size_t at = facts.subject.find("CUIT ");
  // The CUIT is taken only when "CUIT " is followed by exactly 11 digits and then the end of the
  // subject or a non-digit; 10 or 12 digits leave cuit empty.
  if (at != std::string::npos && facts.subject.size() >= at + 16) {
    const std::string digits = facts.subject.substr(at + 5, 11);
    bool all = true;
    for (char c : digits) all = all && c >= '0' && c <= '9';
    const bool ends = facts.subject.size() == at + 16 || facts.subject[at + 16] < '0' ||
                      facts.subject[at + 16] > '9';
    if (all && ends) facts.cuit = digits;
  }
  return facts;
}

void CheckCertificate(platform::Services& os, const RunSettings& s, CheckList& checks) {
  // The tool.
  const platform::ProcessResult version =
      os.system.RunProcess({s.install.OPENSSL, "version"}, {}, s.install.TIMEOUT);
  // A negative status is reported as the program not being found; any other nonzero status shows
  // the code and the first line of its error text.
  if (version.exit_status != 0) {
    checks.push_back(Result(
        "OPENSSL", CheckLevel::kError,
        version.exit_status < 0 ? "NO SE ENCUENTRA " + s.install.OPENSSL
                                : s.install.OPENSSL + " TERMINO CON " +
                                      std::to_string(version.exit_status) + ": " +
                                      FirstLine(version.stderr_text),
        "INSTALE OPENSSL (Debian: apt install openssl) O INDIQUE SU RUTA EN OPENSSL"));
  } else {
    checks.push_back(Result("OPENSSL", CheckLevel::kOk,
                            s.install.OPENSSL + " - " + FirstLine(version.stdout_text)));
  }

  // The container.
  if (!os.files.Exists(s.CCERTIFICADO)) {
    checks.push_back(Result("CERTIFICADO", CheckLevel::kError, "NO EXISTE " + s.CCERTIFICADO,
                            "COPIE EL ARCHIVO .PFX DE LA CUIT O INDIQUE SU RUTA EN LA POSICION 3"));
    // Each container problem returns early, because the checks after it need to read that file.
    return;
  }
  if (!os.files.IsRegularFile(s.CCERTIFICADO)) {
    checks.push_back(Result("CERTIFICADO", CheckLevel::kError, NotRegularFileText(s.CCERTIFICADO),
                            "INDIQUE EN LA POSICION 3 EL ARCHIVO .PFX DE LA CUIT"));
    return;
  }
  checks.push_back(Result("CERTIFICADO", CheckLevel::kOk, s.CCERTIFICADO));
  // An empty password is refused before running the tool at all.
  if (s.CCERTIFICADOPASSWORD.empty()) {
    checks.push_back(Result("CERTIFICADO CONTRASE\xD1" "A", CheckLevel::kError, "FALTA",
                            "INDIQUE LA CONTRASE\xD1" "A DEL CERTIFICADO EN LA POSICION 7"));
    return;
  }
  // Without a working tool the container cannot be read, so the checks stop here after the tool's
  // own error has been reported.
  if (version.exit_status != 0) return;
  const platform::ProcessResult read = ReadContainer(os, s);
  if (read.exit_status != 0) {
    // A wrong password is told apart from other read failures by the marks IsWrongPassword looks
    // for; a timeout is reported on its own so the remedy is not misleading.
    if (IsWrongPassword(read.stderr_text)) {
      checks.push_back(Result("CERTIFICADO CONTRASE\xD1" "A", CheckLevel::kError,
                              "NO ABRE " + s.CCERTIFICADO,
                              "REVISE LA CONTRASE\xD1" "A DE LA POSICION 7 (LA DEL ARCHIVO .PFX)"));
    } else {
      checks.push_back(Result("CERTIFICADO CONTRASE\xD1" "A", CheckLevel::kError,
                              "OPENSSL NO LEE " + s.CCERTIFICADO + ": " +
                                  (read.timed_out ? std::string("SIN RESPUESTA EN TIMEOUT")
                                                  : FirstLine(read.stderr_text)),
                              "REVISE QUE EL ARCHIVO SEA UN CERTIFICADO .PFX (PKCS#12) COMPLETO"));
    }
    return;
  }
  checks.push_back(Result("CERTIFICADO CONTRASE\xD1" "A", CheckLevel::kOk, "ABRE EL CERTIFICADO"));
  // The password check is reported OK before parsing, so a container that opens but has no
  // readable certificate shows both lines.
  const std::optional<CertificateFacts> facts = ReadCertificateFacts(read.stdout_text);
  if (!facts) {
    checks.push_back(Result("CERTIFICADO CONTENIDO", CheckLevel::kError,
                            "SIN CERTIFICADO LEGIBLE EN " + s.CCERTIFICADO,
                            "EXPORTE DE NUEVO EL .PFX CON SU CERTIFICADO Y SU CLAVE"));
    return;
  }

  // Whose it is.
  if (facts->cuit.empty()) {
    checks.push_back(Result("CERTIFICADO CUIT", CheckLevel::kError,
                            "EL SUJETO NO NOMBRA UNA CUIT: " + facts->subject,
                            "USE EL CERTIFICADO QUE AFIP EMITIO PARA LA CUIT " + s.install.CUIT));
  } else if (facts->cuit != s.install.CUIT) {
    checks.push_back(Result("CERTIFICADO CUIT", CheckLevel::kError,
                            facts->cuit + " (CUIT=" + s.install.CUIT + ")",
                            "USE EL CERTIFICADO DE LA CUIT " + s.install.CUIT +
                                " O CORRIJA LA CONFIGURACION CUIT"));
  } else {
    checks.push_back(Result("CERTIFICADO CUIT", CheckLevel::kOk, facts->cuit));
  }

  // How long it holds.
  const std::int64_t now = UtcSeconds(os.system.Now());
  const std::string span =
      "DESDE " + UtcText(facts->not_before) + " HASTA " + UtcText(facts->not_after);
  const std::string renew = "PIDA UN CERTIFICADO NUEVO EN AFIP Y REEMPLACE " + s.CCERTIFICADO;
  // Before validity the remedy points at the machine's clock rather than the certificate, since a
  // wrong local date also produces this case.
  if (now < facts->not_before) {
    checks.push_back(Result("CERTIFICADO VIGENCIA", CheckLevel::kError,
                            span + " (TODAVIA NO VALIDO)",
                            "REVISE LA FECHA Y HORA DEL EQUIPO"));
  } else if (now >= facts->not_after) {
    checks.push_back(Result("CERTIFICADO VIGENCIA", CheckLevel::kError,
                            span + " (VENCIDO HACE " +
                                std::to_string((now - facts->not_after) / kSecondsPerDay) +
                                " DIAS)",
                            renew));
  } else {
    // Truncating division rounds down, so 30 days minus one second left gives 29 and a warning.
    const std::int64_t days = (facts->not_after - now) / kSecondsPerDay;
    checks.push_back(Result("CERTIFICADO VIGENCIA",
                            days < kWarningDays ? CheckLevel::kWarning : CheckLevel::kOk,
                            span + " (QUEDAN " + std::to_string(days) + " DIAS)",
                            days < kWarningDays ? renew : std::string()));
  }
  // The derived pair is named after the configured CUIT, so it is checked only when the
  // certificate belongs to that CUIT; with any other CUIT its comparison would be meaningless.
  if (!facts->cuit.empty() && facts->cuit == s.install.CUIT) CheckDerivedPair(os, s, *facts, checks);
}

void CheckCaFile(platform::Services& os, const RunSettings& s, CheckList& checks) {
  // An empty CA_FILE means the system's certificate store is used, which is OK without further
  // checks.
  if (s.install.CA_FILE.empty()) {
    checks.push_back(Result("CA_FILE", CheckLevel::kOk, "ALMACEN DEL SISTEMA"));
    return;
  }
  // Reads are capped at 64 MiB; a larger or unreadable file gives no text and is reported together
  // with the file layer's last failure.
  const std::optional<std::string> text = os.files.ReadAtMost(s.install.CA_FILE, 64u << 20);
  if (!text) {
    checks.push_back(Result("CA_FILE", CheckLevel::kError,
                            "NO SE PUEDE LEER " + s.install.CA_FILE + " - " + os.files.LastFailure(),
                            "CORRIJA CA_FILE O DEJELO VACIO PARA USAR EL ALMACEN DEL SISTEMA"));
  } else if (text->find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    checks.push_back(Result("CA_FILE", CheckLevel::kError,
                            s.install.CA_FILE + " NO CONTIENE CERTIFICADOS PEM",
                            "INDIQUE EN CA_FILE UN ARCHIVO PEM DE AUTORIDADES CERTIFICANTES"));
  } else {
    checks.push_back(Result("CA_FILE", CheckLevel::kOk, s.install.CA_FILE));
  }
}

}  // namespace vezorad
