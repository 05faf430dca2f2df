#include "driver/startup.h"

#include <exception>
#include <memory>
#include <utility>

#include "auth/leftovers.h"
#include "driver/command_line.h"
#include "driver/failure_report.h"
#include "driver/gnu_options.h"
#include "driver/installation_settings.h"
#include "driver/status_file.h"
#include "driver/startup_texts.h"
#include "platform/system_wrapper.h"
#include "util/call_chain.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/run_context.h"
#include "util/values.h"

namespace vezorad {
namespace {

constexpr const char* kAlreadyRunning = "Program Already Running";
constexpr const char* kCertificateMissing = "FALTA ARCHIVO CERTIFICADO";
constexpr const char* kCuitMissing = "FALTA CONFIGURAR LA CUIT REPRESENTADA";
constexpr const char* kUnknownContract = "CONTRATO WSFECRED DESCONOCIDO: WSFECRED_CONTRACT=";
constexpr const char* kKnownContracts = "VALORES ADMITIDOS: v1, v2";
constexpr const char* kFormTitle = "CUIT sin separadores";
constexpr const char* kFolderMissing = "NO EXISTE LA CARPETA ";
constexpr const char* kUnknownTransaction = "TRANSACCION DESCONOCIDA: ";

std::string LockName(std::string program_path) {
  for (char& c : program_path) {
    if (c == '/' || c == '\\') c = '_';
  }
  return program_path;
}

bool IsElevenDigits(std::string_view t) {
  if (t.size() != 11) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string EightDigitDate(const platform::FormDate& d) {
  Date date;
  date.empty = false;
  date.year = d.year;
  date.month = d.month;
  date.day = d.day;
  return DTOS(date);
}

// The CUIT of the form as decimal text right-aligned in 11 characters.
std::string FormCuit(std::uint64_t cuit) {
  std::string digits = std::to_string(cuit);
  if (digits.size() < 11) digits.insert(0, 11 - digits.size(), ' ');
  return digits;
}

// Keeps the address of the post under way, so that the handler of a send
// that cannot complete can name the host it was meant for.
class PostRecordingSystem final : public platform::SystemWrapper {
 public:
  explicit PostRecordingSystem(platform::System& target) : SystemWrapper(target) {}

  std::unique_ptr<platform::HttpClient> CreateHttpClient() override {
    std::unique_ptr<platform::HttpClient> client = target().CreateHttpClient();
    if (!client) return client;
    return std::make_unique<Client>(std::move(client), url_in_flight_);
  }
  // The address of the post that has not returned; empty when none.
  const std::string& url_in_flight() const { return url_in_flight_; }

 private:
  class Client final : public platform::HttpClient {
   public:
    Client(std::unique_ptr<platform::HttpClient> inner, std::string& url_in_flight)
        : inner_(std::move(inner)), url_in_flight_(url_in_flight) {}
    platform::HttpResponse Post(const std::string& url,
                                const std::vector<platform::HttpHeader>& headers,
                                const std::string& body) override {
      url_in_flight_ = url;
      platform::HttpResponse response = inner_->Post(url, headers, body);
      url_in_flight_.clear();
      return response;
    }

   private:
    std::unique_ptr<platform::HttpClient> inner_;
    std::string& url_in_flight_;
  };

  std::string url_in_flight_;
};

}  // namespace

void MAIN(platform::Services& os, RunSettings& settings, const std::vector<std::string>& words,
          const DispatchTable& table, const StartupOptions& options, RunOutcome* outcome) {
  RoutineScope scope("MAIN");
  RunContext run{settings, os};
  run.outcome = outcome;

  // The GNU options, answered on standard output before the lock or any
  // file: a caller asking what the program is never disturbs a running copy.
  switch (GnuOptionOf(words)) {
    case GnuOption::kHelp:
      os.system.WriteConsole(GnuHelpText(table, InstallationSettingKeys(), settings.CVERSION,
                                         options.build_stamp));
      return;
    case GnuOption::kVersion:
      os.system.WriteConsole(GnuVersionText(settings.CVERSION));
      return;
    case GnuOption::kNone:
      break;
  }

  // 1. One copy per program path; the second waits up to LOCK_WAIT seconds
  // for the first to end, and when it is still running touches nothing. A
  // caller that reads standard error, whatever the user interface, sees why
  // the run did nothing: the line goes there before a desktop box that may
  // wait for a click.
  if (!os.system.AcquireInstanceLock(LockName(os.system.ProgramPath()),
                                     settings.install.LOCK_WAIT)) {
    RaiseFailure(run, FailureClass::kAlreadyRunning);
    if (!options.boxes_on_standard_error) {
      os.system.WriteStandardError(std::string(kAlreadyRunning) + "\n");
    }
    StopBox(run, "", kAlreadyRunning);
    return;
  }
  // 2 to 4. Debug flag, date form (fixed in the value conversions), title.
  settings.LDEBUG = UPPER(os.system.GetEnv("DEBUG")) == "SI";
  settings.CVERSION = "VEZORAD 1.2";

  // 5 and 6. Operating-system version.
  const platform::OsVersion version = os.system.Version();
  if (settings.LDEBUG) PlainBox(run, settings.CVERSION, VersionLines(version));
  const bool skip_check = PrefixEquals(UPPER(os.system.GetEnv("NOVERSIONCHECK")), "SI");
  if (!skip_check && version.major < options.minimum_os_major) {
    RaiseFailure(run, FailureClass::kSettings);
    WarningBox(run, settings.CVERSION,
               "VERSION DE SISTEMA OPERATIVO NO SOPORTADA\r\nVERSION DETECTADA:\r\n" +
                   VersionLines(version));
    return;
  }
  // 7.
  if (settings.LDEBUG) PlainBox(run, "", "MODO DEBUG");

  // 8 to 12. Parameter text, fields, defaults, debug confirmation.
  const std::string text = JoinParameterText(words);
  Positions positions;
  std::string code_given;
  if (text.empty()) {
    positions[1] = "/H";
  } else {
    positions = SplitFields(text);
    // The code as the caller gave it, before the default "A" (no code).
    if (!EMPTY(positions[8])) code_given = ALLTRIM(positions[8]);
    ApplyDefaults(positions);
    if (settings.LDEBUG &&
        !QuestionBox(run, "DEBUG... \xBF" "CONTINUA?", DebugConfirmationText(positions))) {
      return;
    }
  }
  // 13 and 14. Help and version requests, before any file is touched.
  if (AsksForHelp(positions[1])) {
    PlainBox(run, HelpBoxTitle(settings.CVERSION, options.build_stamp),
             HelpBoxText(settings.CVERSION, options.build_stamp));
    return;
  }
  if (AsksForVersion(positions[1])) {
    PlainBox(run, VersionBoxTitle(settings.CVERSION, options.build_stamp),
             VersionBoxText(settings.CVERSION, options.build_stamp));
    return;
  }

  // 15 and 16. Settings and folder texts.
  settings.CTIPOSERVIDOR = ALLTRIM(positions[1]) == "1" ? "P" : "H";
  settings.CCERTIFICADO = ALLTRIM(positions[3]);
  settings.LSILENCIOSO = IsSilent(positions[4]);
  settings.CPATHIN = FolderText(ALLTRIM(positions[5]), os.files.Separator());
  settings.CPATHOUT = FolderText(ALLTRIM(positions[6]), os.files.Separator());
  settings.CCERTIFICADOPASSWORD = ALLTRIM(positions[7]);
  settings.LXMLDIFERENCIADO = true;
  settings.CCUITPROPIO = settings.install.CUIT;
  const DispatchEntry* entry = FindDispatchEntry(table, positions[8]);
  const bool is_mg = UPPER(ALLTRIM(positions[8])) == "MG";
  if (outcome != nullptr) {
    outcome->settings_read = true;
    outcome->transaction = UPPER(ALLTRIM(positions[8]));
    outcome->values = entry != nullptr ? TakeValues(entry->values, positions)
                                       : TakeValues(ValueForm::kPositions9To15, positions);
  }

  // 17.
  if (settings.LDEBUG) {
    PlainBox(run, "",
             "Path csv entrada: " + settings.CPATHIN + "\r\nPath csv salida : " +
                 settings.CPATHOUT + "\r\nPath ticket     : " + VERPATH(settings.CCERTIFICADO));
  }
  // 18 and 19. Connection fields empty; file names in the output folder.
  settings.CWSNEGURL.clear();
  settings.CWSAAURL.clear();
  settings.CDESTINATIONDN.clear();
  settings.CSERVICIOWEB.clear();
  settings.CIDUNICO.clear();
  settings.CFILESALIDA = settings.CPATHOUT + "tamucae.csv";
  settings.CFILEERROR = settings.CPATHOUT + "tamuerro.txt";
  settings.CFILEXMLENVIADO = settings.CPATHOUT + "pedido.xml";
  settings.CFILEXMLRECIBIDO = settings.CPATHOUT + "respuesta.xml";
  settings.CFILEXMLREQUEST = settings.CPATHOUT + "xmlrequest.xml";
  settings.CFILEXMLREQUESTFIRMADO = settings.CPATHOUT + "xmlrequestfirmado.xml";
  settings.CFILEXMLRESPONSE = settings.CPATHOUT + "xmlresponse.xml";

  // 20. Clean-up, stopping at the first deletion that fails.
  const std::string* previous_files[] = {
      &settings.CFILESALIDA,      &settings.CFILEERROR,      &settings.CFILEXMLENVIADO,
      &settings.CFILEXMLRECIBIDO, &settings.CFILEXMLREQUEST, &settings.CFILEXMLREQUESTFIRMADO,
      &settings.CFILEXMLRESPONSE,
  };
  for (const std::string* file : previous_files) {
    if (!BORRA(run, *file)) return;
  }
  // A folder that does not exist stops the run before anything is sent: no
  // request copy, derived certificate file, result or ticket could be kept.
  // The line goes to the error file only where that file can be created.
  for (const std::string* folder : {&settings.CPATHIN, &settings.CPATHOUT}) {
    if (folder->empty() || os.files.Exists(*folder)) continue;
    RaiseFailure(run, FailureClass::kSettings);
    StopBox(run, settings.CVERSION, kFolderMissing + *folder);
    if (settings.CPATHOUT.empty() || os.files.Exists(settings.CPATHOUT)) {
      WRITEFILE(run, settings.CFILEERROR, kFolderMissing + *folder);
    }
    return;
  }
  // What a run ended by force left of its ticket request or certificate
  // extraction goes before anything else is done.
  RemoveLeftovers(run);
  // 21. Certificate.
  if (!os.files.Exists(settings.CCERTIFICADO)) {
    RaiseFailure(run, FailureClass::kCertificate);
    WarningBox(run, settings.CVERSION,
               std::string(kCertificateMissing) + "\r\n" + settings.CCERTIFICADO);
    WRITEFILE(run, settings.CFILEERROR, kCertificateMissing);
    return;
  }
  // Every query acts for the represented CUIT of the installation.
  if (entry != nullptr && !IsElevenDigits(settings.CCUITPROPIO)) {
    RaiseFailure(run, FailureClass::kSettings);
    WarningBox(run, settings.CVERSION, std::string(kCuitMissing) + "\r\n" + settings.CCUITPROPIO);
    WRITEFILE(run, settings.CFILEERROR, kCuitMissing);
    return;
  }
  // Every query speaks the contract the installation names; a value that
  // names none is never taken for one, so nothing is sent.
  if (entry != nullptr && !ParseWsfecredContract(settings.install.WSFECRED_CONTRACT)) {
    const std::string line = kUnknownContract + settings.install.WSFECRED_CONTRACT;
    RaiseFailure(run, FailureClass::kSettings);
    WarningBox(run, settings.CVERSION, line + "\r\n" + kKnownContracts);
    WRITEFILE(run, settings.CFILEERROR, line);
    return;
  }
  // 22. Input for MG.
  if (is_mg) {
    // The form starts at today's date in Argentina, the date AFIP asks about.
    const Date today = ArgentinaToday(os.system);
    const std::optional<platform::CuitForm> form =
        os.dialogs.ShowCuitForm(kFormTitle, platform::FormDate{today.year, today.month, today.day});
    if (!form || form->cuit == 0) return;
    positions[9] = FormCuit(form->cuit);
    positions[10] = EightDigitDate(form->date);
    settings.LSILENCIOSO = false;
    if (outcome != nullptr) outcome->values = TakeValues(entry->values, positions);
  }
  // 23. Dispatch; what the query returns is ignored. A code that selects no
  // query leaves its line, so that a caller never takes the missing result
  // for an answer without data.
  if (entry == nullptr) {
    RaiseFailure(run, FailureClass::kSettings);
    WRITEFILE(run, settings.CFILEERROR, kUnknownTransaction + code_given);
    return;
  }
  if (entry->query) {
    entry->query(run, settings.CCUITPROPIO, settings.CTIPOSERVIDOR, settings.LDEBUG,
                 TakeValues(entry->values, positions));
  }
}

int RunProgram(platform::Services& outer_os, const InstallationSettings& install,
               const std::vector<std::string>& words, const DispatchTable& table,
               const StartupOptions& options) {
  PostRecordingSystem system(outer_os.system);
  RunOutcome outcome;
  RecordingDialogs dialogs(outer_os.dialogs, outcome);
  platform::Services os{system, outer_os.files, dialogs};
  StatusTimes times;
  times.started = system.Now();
  RunSettings settings;
  settings.install = install;
  // Named by the start-up once the output folder is known; until then no
  // error file belongs to this run.
  settings.CFILEERROR.clear();
  std::string subsystem;
  long code = 0;
  std::string description;
  std::string host;
  // The exit status is 0 unless the installation asks for the class of
  // failure; the status file, when asked for, is the run's last act.
  const auto finish = [&]() {
    const int status = install.EXIT_STATUS ? ExitStatusOf(outcome.Final()) : 0;
    try {
      times.ended = system.Now();
      WriteStatusFile(os, settings, outcome, times, options.build_stamp, status);
    } catch (...) {
      // A status file that cannot be made changes nothing of the run.
    }
    return status;
  };
  try {
    MAIN(os, settings, words, table, options, &outcome);
    return finish();
  } catch (const platform::SendFailure& failure) {
    outcome.Raise(FailureClass::kTransport);
    subsystem = "HTTP client";
    code = failure.code();
    description = failure.text();
    host = UrlHost(system.url_in_flight());
  } catch (const std::exception& failure) {
    outcome.Raise(FailureClass::kOther);
    subsystem = "vezorad";
    description = failure.what();
  } catch (...) {
    outcome.Raise(FailureClass::kOther);
    subsystem = "vezorad";
    description = "unknown failure";
  }
  // Read before any routine of the report itself begins.
  const std::vector<std::string> chain = FailureCallChain();
  try {
    if (!settings.CFILEERROR.empty()) {
      RunContext run{settings, os};
      run.outcome = &outcome;
      WRITEFILE(run, settings.CFILEERROR, UnexpectedFailureLine(description, host));
    }
    ReportUnexpectedFailure(
        os, UnexpectedFailureText(subsystem, code, description, chain.empty() ? "MAIN" : chain.back()),
        chain);
  } catch (...) {
    // Nothing is left to report to; the run still ends with its status.
  }
  return finish();
}

}  // namespace vezorad
