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
                                  {{kPasswordVariable, run.settings.CCERTIFICADOPASSWORD}});
}

// Cuts one block and writes it, followed by CR LF, as the whole content of
// `path`: into a temporary file renamed over the path, so that the file is
// whole or absent whenever the run ends. The warning box names the path when
// the block is missing or too short, or when the file cannot be written.
bool WriteBlock(RunContext& run, std::string_view pem, std::string_view label,
                const std::string& path, bool owner_only, std::string* cause) {
  std::optional<std::string> block = CutPemBlock(pem, label);
  if (!block || !run.os.files.ReplaceAtomically(path, *block + "\r\n", owner_only)) {
    WarningBox(run, run.settings.CVERSION, "ERROR AL CREAR " + path);
    if (cause) *cause = OneLine("ERROR AL CREAR " + path);
    return false;
  }
  return true;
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

bool DerivedFilesOutdated(RunContext& run, const std::string& cuit) {
  platform::FileSystem& files = run.os.files;
  const std::string crt_path = DerivedFilePath(run.settings, cuit, ".crt");
  const std::string key_path = DerivedFilePath(run.settings, cuit, ".key");
  const std::optional<std::int64_t> crt = files.ModifiedTime(crt_path);
  const std::optional<std::int64_t> key = files.ModifiedTime(key_path);
  if (!crt || !key) return true;
  // A file cut short or emptied (by a run ended in the middle of writing it
  // with an earlier version, a full disk, a crash) counts as absent: it is
  // derived again instead of failing every later signature.
  if (!IsReadableDerivedFile(files.Read(crt_path).value_or(std::string()), kCertificateLabel) ||
      !IsReadableDerivedFile(files.Read(key_path).value_or(std::string()), kKeyLabel)) {
    return true;
  }
  const std::optional<std::int64_t> container = files.ModifiedTime(run.settings.CCERTIFICADO);
  return container && (*container > *crt || *container > *key);
}

bool CREARFILESCERT(RunContext& run, const std::string& cuit, std::string* cause) {
  RoutineScope scope("CREARFILESCERT");
  RunSettings& s = run.settings;
  const std::string crt = DerivedFilePath(s, cuit, ".crt");
  const std::string key = DerivedFilePath(s, cuit, ".key");
  const std::string source = DerivedFilePath(s, cuit, ".source");

  for (const std::string& path : {std::string(kTempPem), crt, key, source}) {
    run.os.files.Remove(path);
  }
  ExtractionFileRemoval removal(run);

  if (s.CCERTIFICADOPASSWORD.empty()) {
    WarningBox(run, s.CVERSION,
               std::string("ERROR AL CREAR ") + kTempPem +
                   "\r\nFALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO"
                   "\r\nEN LINEA DE COMANDOS DE LA INTERFASE");
    if (cause) *cause = "FALTA ESPECIFICAR CONTRASE\xD1" "A DEL CERTIFICADO";
    return false;
  }

  if (s.LDEBUG) WRITEFILE(run, "comando2.bat", CertificateCommandLine(s));

  platform::ProcessResult result = RunTool(run, /*legacy=*/false);
  if (result.exit_status != 0 && IsUnsupportedAlgorithm(result.stderr_text)) {
    result = RunTool(run, /*legacy=*/true);
  }
  if (result.exit_status != 0) {
    WarningBox(run, s.CVERSION,
               "ERROR OPENSSL.EXE AL CREAR CRT Y KEY \r\n" + STR(result.exit_status, 5) + " " +
                   ERRORTXT(result.exit_status) + "\r\n" + result.stderr_text);
    if (cause) {
      *cause = ToolFailureCause("ERROR OPENSSL.EXE AL CREAR CRT Y KEY", result, s.install.OPENSSL);
    }
    return false;
  }

  const std::string pem = run.os.files.Read(kTempPem).value_or(std::string());
  // Read: the key it holds stays on disk no longer than it must.
  if (!s.LDEBUG) run.os.files.Remove(kTempPem);
  if (!WriteBlock(run, pem, kCertificateLabel, crt, /*owner_only=*/false, cause)) return false;
  if (!WriteBlock(run, pem, kKeyLabel, key, /*owner_only=*/true, cause)) return false;

  std::optional<std::string> subject = FindSubjectLine(pem);
  if (!subject) {
    WarningBox(run, s.CVERSION, "ERROR AL BUSCAR LINEA \"subject\" EN TEMPCRT.PEM");
    if (cause) *cause = "ERROR AL BUSCAR LINEA \"subject\" EN TEMPCRT.PEM";
    return false;
  }
  s.CSOURCE = SubjectName(*subject);
  if (s.LDEBUG) WRITEFILE(run, source, s.CSOURCE);

  removal.Succeeded();
  return true;
}

}  // namespace vezorad
