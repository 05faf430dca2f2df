// SPDX-License-Identifier: Apache-2.0
#include "auth/certificate_files.h"

#include "auth/ticket_cause.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/values.h"

namespace vezorad {

namespace {

constexpr const char* kTempPem = "tempcrt.pem";
constexpr std::string_view kCertificateLabel = "CERTIFICATE";
constexpr std::string_view kKeyLabel = "ENCRYPTED PRIVATE KEY";

// The text after the first `marker` up to the next "/" or the end of the line.
std::string ValueAfter(std::string_view line, std::string_view marker) {
  std::size_t at = line.find(marker);
  if (at == std::string_view::npos) return {};
  std::string_view rest = line.substr(at + marker.size());
  return std::string(rest.substr(0, rest.find('/')));
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Runs the tool with the password in the child's environment only. The
// output file is created empty and owner-only first, so the private key it
// receives is never readable by others, whatever mode the tool would choose.
platform::ProcessResult RunTool(RunContext& run, bool legacy) {
  run.os.files.Remove(kTempPem);
  run.os.files.Write(kTempPem, "", /*owner_only=*/true);
  return run.os.system.RunProcess(CertificateCommand(run.settings, legacy),
                                  {{kPasswordVariable, run.settings.CCERTIFICADOPASSWORD}},
                                  run.settings.install.TIMEOUT);
}

// Removes "tempcrt.pem" (the container's certificate and key) when the
// extraction ends, whichever way it ends, except after a failure in debug
// mode, where it is kept (owner-only) to be looked at.
class ExtractionFileRemoval {
 public:
  explicit ExtractionFileRemoval(RunContext& run) : run_(run) {}
  ExtractionFileRemoval(const ExtractionFileRemoval&) = delete;
  ExtractionFileRemoval& operator=(const ExtractionFileRemoval&) = delete;
  ~ExtractionFileRemoval() {
    if (run_.settings.LDEBUG && !succeeded_) return;
    try {
      run_.os.files.Remove(kTempPem);
    } catch (...) {
      // Nothing more can be done while the extraction ends.
    }
  }
  void Succeeded() { succeeded_ = true; }

 private:
  RunContext& run_;
  bool succeeded_ = false;
};

constexpr bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

std::string PasswordSource() { return std::string("env:") + kPasswordVariable; }

std::string EnvironmentSuffix(const RunSettings& settings) {
  return settings.CTIPOSERVIDOR == "P" ? "_prod" : "_test";
}

std::string DerivedFilePath(const RunSettings& settings, const std::string& cuit,
                            std::string_view extension) {
  return settings.CPATHIN + cuit + EnvironmentSuffix(settings) + std::string(extension);
}

std::string CertificateCommandLine(const RunSettings& settings) {
  return settings.install.OPENSSL + " pkcs12 -in " + settings.CCERTIFICADO + " -out " + kTempPem + " -password " +
         PasswordSource() + " -passout " + PasswordSource();
}

std::vector<std::string> CertificateCommand(const RunSettings& settings, bool legacy) {
  std::vector<std::string> argv{settings.install.OPENSSL, "pkcs12"};
  if (legacy) argv.push_back("-legacy");
  argv.insert(argv.end(), {"-in", settings.CCERTIFICADO, "-out", kTempPem, "-password",
                           PasswordSource(), "-passout", PasswordSource()});
  return argv;
}

bool IsUnsupportedAlgorithm(std::string_view stderr_text) {
  std::string text = Lower(stderr_text);
  return text.find("unsupported") != std::string::npos ||
         text.find("rc2-") != std::string::npos ||
         text.find("algorithm (") != std::string::npos;
}

std::optional<std::string> CutPemBlock(std::string_view pem, std::string_view label) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  std::size_t b = pem.find(begin);
  std::size_t e = pem.find(end);
  // A missing begin boundary would make the cut start at the text's first
  // character; such a block is refused like a missing one.
  if (b == std::string_view::npos || e == std::string_view::npos || e <= b || e - b <= 300) {
    return std::nullopt;
  }
  return std::string(pem.substr(b, e - b + end.size()));
}

std::optional<std::string> FindSubjectLine(std::string_view pem) {
  std::size_t start = 0;
  while (start <= pem.size()) {
    std::size_t lf = pem.find('\n', start);
    std::string_view raw =
        pem.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    std::string line;
    for (char c : raw) {
      if (c != '\r') line += c;
    }
    if (line.compare(0, 8, "subject=") == 0 && line.size() >= 8) return line;
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::nullopt;
}

std::string SubjectName(std::string_view line) {
  std::string name;
  if (line.find("/C=") != std::string_view::npos) name += "C=ar, ";
  if (line.find("/O=") != std::string_view::npos) name += "O=" + ValueAfter(line, "/O=") + ", ";
  // The 11 characters after "CUIT" and its separator; nothing when the line
  // names no CUIT.
  std::size_t cuit_at = line.find("CUIT");
  std::string cuit;
  if (cuit_at != std::string_view::npos && cuit_at + 5 <= line.size()) {
    cuit = std::string(line.substr(cuit_at + 5, 11));
  }
  name += "SERIALNUMBER=CUIT " + cuit + ", ";
  name += "CN=" + ValueAfter(line, "/CN=");
  return name;
}

bool IsReadableDerivedFile(std::string_view content, std::string_view label) {
  const std::optional<std::string> block = CutPemBlock(content, label);
  if (!block) return false;
  const std::size_t body_start = block->find("-----", 5) + 5;
  const std::size_t body_end = block->rfind("-----END ");
  for (std::size_t i = body_start; i < body_end; ++i) {
    const char c = (*block)[i];
    if (!IsBase64Character(c) && c != '\r' && c != '\n') return false;
  }
  return true;
}

bool IsWholePemBlock(std::string_view content, const std::vector<std::string_view>& labels) {
  for (std::string_view label : labels) {
    const std::string begin = "-----BEGIN " + std::string(label) + "-----";
    const std::string end = "-----END " + std::string(label) + "-----";
    const std::size_t b = content.find(begin);
    if (b == std::string_view::npos) continue;
    const std::size_t body_start = b + begin.size();
    const std::size_t e = content.find(end, body_start);
    if (e == std::string_view::npos) continue;
    std::string_view body = content.substr(body_start, e - body_start);
    // Header lines ("Proc-Type: 4,ENCRYPTED", "DEK-Info: ...") end at the
    // first empty line.
    if (body.find(':') != std::string_view::npos) {
      std::size_t blank = body.find("\n\n");
      std::size_t skip = 2;
      if (blank == std::string_view::npos) {
        blank = body.find("\n\r\n");
        skip = 3;
      }
      if (blank == std::string_view::npos) continue;
      body.remove_prefix(blank + skip);
    }
    bool any = false;
    bool clean = true;
    for (char c : body) {
      if (IsBase64Character(c)) {
        any = true;
      } else if (c != '\r' && c != '\n') {
        clean = false;
        break;
      }
    }
    if (any && clean) return true;
  }
  return false;
}

bool IsWholeDerivedFile(std::string_view content, std::string_view extension) {
  if (extension == ".crt") return IsWholePemBlock(content, {kCertificateLabel});
  return IsWholePemBlock(content, {"PRIVATE KEY", "ENCRYPTED PRIVATE KEY", "RSA PRIVATE KEY",
                                   "EC PRIVATE KEY"});
}

bool IsEncryptedKey(std::string_view content) {
  return content.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos ||
         content.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos;
}

std::string NotRegularFileText(const std::string& path) { return path + " NO ES UN ARCHIVO REGULAR"; }

std::optional<std::string> IrregularDerivedFile(RunContext& run, const std::string& cuit) {
  for (const char* extension : {".crt", ".key"}) {
    const std::string path = DerivedFilePath(run.settings, cuit, extension);
    if (run.os.files.Exists(path) && !run.os.files.IsRegularFile(path)) {
      WarningBox(run, run.settings.CVERSION, NotRegularFileText(path));
      return NotRegularFileText(path);
    }
  }
  return std::nullopt;
}

bool DerivedFilesOutdated(RunContext& run, const std::string& cuit) {
  platform::FileSystem& files = run.os.files;
  const std::string crt_path = DerivedFilePath(run.settings, cuit, ".crt");
  const std::string key_path = DerivedFilePath(run.settings, cuit, ".key");
  const std::optional<std::int64_t> crt = files.ModifiedTime(crt_path);
  const std::optional<std::int64_t> key = files.ModifiedTime(key_path);
  if (!crt || !key) return true;
  // A file cut short or emptied (a run ended in the middle of writing it
  // with an earlier version, a full disk, a crash) counts as absent: it is
  // derived again instead of failing every later signature.
  if (!IsWholeDerivedFile(files.Read(crt_path).value_or(std::string()), ".crt") ||
      !IsWholeDerivedFile(files.Read(key_path).value_or(std::string()), ".key")) {
    return true;
  }
  // A newer container can only be extracted with its password; without one
  // the pair in hand goes on serving.
  if (run.settings.CCERTIFICADOPASSWORD.empty()) return false;
  const std::optional<std::int64_t> container = files.ModifiedTime(run.settings.CCERTIFICADO);
  return container && (*container > *crt || *container > *key);
}

bool CREARFILESCERT(RunContext& run, const std::string& cuit, std::string* cause) {
  RoutineScope scope("CREARFILESCERT");
  RunSettings& s = run.settings;
  platform::FileSystem& files = run.os.files;
  const std::string crt = DerivedFilePath(s, cuit, ".crt");
  const std::string key = DerivedFilePath(s, cuit, ".key");
  const std::string source = DerivedFilePath(s, cuit, ".source");
  auto fail = [&](const std::string& box, const std::string& why) {
    WarningBox(run, s.CVERSION, box);
    if (cause) *cause = OneLine(why);
    return false;
  };

  // Only the tool's output of an earlier extraction goes; the pair stays
  // until a whole new pair replaces it.
  files.Remove(kTempPem);
  ExtractionFileRemoval removal(run);

  if (s.CCERTIFICADOPASSWORD.empty()) {
    std::string box = std::string("ERROR AL CREAR ") + kTempPem +
                      "\r\nFALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO"
                      "\r\nEN LINEA DE COMANDOS DE LA INTERFASE";
    std::string why = "FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO";
    for (const auto& [path, extension] : {std::pair{crt, ".crt"}, std::pair{key, ".key"}}) {
      if (files.Exists(path) &&
          !IsWholeDerivedFile(files.Read(path).value_or(std::string()), extension)) {
        box += "\r\nARCHIVO INCOMPLETO: " + path;
        why += " - ARCHIVO INCOMPLETO: " + path;
        break;
      }
    }
    return fail(box, why);
  }

  // A FIFO or a device in the container's place would hold the tool for
  // ever; a missing container is left for the tool to report.
  if (files.Exists(s.CCERTIFICADO) && !files.IsRegularFile(s.CCERTIFICADO)) {
    return fail("ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n" + NotRegularFileText(s.CCERTIFICADO),
                "ERROR OPENSSL.EXE AL CREAR CRT Y KEY: " + NotRegularFileText(s.CCERTIFICADO));
  }

  if (s.LDEBUG) WRITEFILE(run, "comando2.bat", CertificateCommandLine(s));

  platform::ProcessResult result = RunTool(run, /*legacy=*/false);
  if (result.exit_status != 0 && !result.timed_out && IsUnsupportedAlgorithm(result.stderr_text)) {
    result = RunTool(run, /*legacy=*/true);
  }
  if (result.exit_status != 0 || result.timed_out) {
    return fail(ToolFailureBoxText("ERROR OPENSSL.EXE AL CREAR CRT Y KEY ", result, s.install.TIMEOUT),
                ToolFailureCause("ERROR OPENSSL.EXE AL CREAR CRT Y KEY", result, s.install.OPENSSL,
                                 s.install.TIMEOUT));
  }

  const std::string pem = files.Read(kTempPem).value_or(std::string());
  // Read: the key it holds stays on disk no longer than it must.
  if (!s.LDEBUG) files.Remove(kTempPem);

  // Everything the new pair needs is found before the old pair is touched.
  const std::optional<std::string> crt_block = CutPemBlock(pem, kCertificateLabel);
  if (!crt_block) return fail("ERROR AL CREAR " + crt, "ERROR AL CREAR " + crt);
  const std::optional<std::string> key_block = CutPemBlock(pem, kKeyLabel);
  if (!key_block) return fail("ERROR AL CREAR " + key, "ERROR AL CREAR " + key);
  const std::optional<std::string> subject = FindSubjectLine(pem);
  if (!subject) {
    return fail("ERROR AL BUSCAR LINEA \"subject\" EN TEMPCRT.PEM",
                "ERROR AL BUSCAR LINEA \"subject\" EN TEMPCRT.PEM");
  }

  const std::optional<std::string> old_crt = files.Read(crt);
  if (!files.ReplaceAtomically(crt, *crt_block + "\r\n", /*owner_only=*/false)) {
    return fail("ERROR AL CREAR " + crt, "ERROR AL CREAR " + crt);
  }
  if (!files.ReplaceAtomically(key, *key_block + "\r\n", /*owner_only=*/true)) {
    // The certificate goes back to the one that matches the key kept.
    if (old_crt) {
      files.ReplaceAtomically(crt, *old_crt, /*owner_only=*/false);
    } else {
      files.Remove(crt);
    }
    return fail("ERROR AL CREAR " + key, "ERROR AL CREAR " + key);
  }

  s.CSOURCE = SubjectName(*subject);
  files.Remove(source);
  if (s.LDEBUG) WRITEFILE(run, source, s.CSOURCE);

  removal.Succeeded();
  return true;
}

}  // namespace vezorad
