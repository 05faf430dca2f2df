// SPDX-License-Identifier: Apache-2.0
#include "driver/startup.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "auth/leftovers.h"
#include "driver/check_command.h"
#include "driver/command_line.h"
#include "driver/dispatch.h"
#include "driver/failure_report.h"
#include "driver/gnu_options.h"
#include "driver/installation_settings.h"
#include "driver/status_file.h"
#include "driver/startup_texts.h"
#include "platform/system_wrapper.h"
#include "util/call_chain.h"
#include "util/clock.h"
#include "util/files.h"
#include "util/interruption.h"
#include "util/run_context.h"
#include "util/staged_lists.h"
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
constexpr const char* kVersionRefused = "VERSION DE SISTEMA OPERATIVO NO SOPORTADA";
constexpr const char* kDebugDeclined = "EJECUCION CANCELADA EN LA CONFIRMACION DE DEBUG";
constexpr const char* kSettingsUnreadable = "NO SE PUEDE LEER ";
constexpr const char* kInvalidZone = "ZONA HORARIA INVALIDA (TZ=";
constexpr const char* kInvalidZoneOffset = "): DESPLAZAMIENTO ";
// The widest offset any zone of the world has from UTC.
constexpr int kWidestOffsetSeconds = 14 * 3600;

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

// "+hh:mm" or "-hh:mm" of an offset east of UTC, whatever its size.
std::string OffsetText(int seconds) {
  const long minutes = (seconds < 0 ? -static_cast<long>(seconds) : seconds) / 60;
  const long hours = minutes / 60;
  std::string text = seconds < 0 ? "-" : "+";
  if (hours < 10) text.push_back('0');
  text.append(std::to_string(hours)).push_back(':');
  if (minutes % 60 < 10) text.push_back('0');
  text.append(std::to_string(minutes % 60));
  return text;
}

// Steps 15, 16 and 19: the run settings of the positions and the names of
// the run's files in the output folder.
void FillRunSettings(RunContext& run, const Positions& positions) {
  RunSettings& settings = run.settings;
  settings.CTIPOSERVIDOR = ALLTRIM(positions[1]) == "1" ? "P" : "H";
  settings.CCERTIFICADO = ALLTRIM(positions[3]);
  settings.LSILENCIOSO = IsSilent(positions[4]);
  settings.CPATHIN = FolderText(ALLTRIM(positions[5]), run.os.files.Separator());
  settings.CPATHOUT = FolderText(ALLTRIM(positions[6]), run.os.files.Separator());
  settings.CCERTIFICADOPASSWORD = ALLTRIM(positions[7]);
  settings.LXMLDIFERENCIADO = true;
  settings.CCUITPROPIO = settings.install.CUIT;
  settings.CFILESALIDA = settings.CPATHOUT + "tamucae.csv";
  settings.CFILEERROR = settings.CPATHOUT + "tamuerro.txt";
  settings.CFILEXMLENVIADO = settings.CPATHOUT + "pedido.xml";
  settings.CFILEXMLRECIBIDO = settings.CPATHOUT + "respuesta.xml";
  settings.CFILEXMLREQUEST = settings.CPATHOUT + "xmlrequest.xml";
  settings.CFILEXMLREQUESTFIRMADO = settings.CPATHOUT + "xmlrequestfirmado.xml";
  settings.CFILEXMLRESPONSE = settings.CPATHOUT + "xmlresponse.xml";
}

// Step 20: deletes the previous run's files, stopping at the first deletion
// that fails (BORRA has reported it). False then.
bool DeletePreviousFiles(RunContext& run) {
  RunSettings& settings = run.settings;
  const std::string* previous_files[] = {
      &settings.CFILESALIDA,      &settings.CFILEERROR,      &settings.CFILEXMLENVIADO,
      &settings.CFILEXMLRECIBIDO, &settings.CFILEXMLREQUEST, &settings.CFILEXMLREQUESTFIRMADO,
      &settings.CFILEXMLRESPONSE,
  };
  for (const std::string* file : previous_files) {
    if (!BORRA(run, *file)) return false;
  }
  return true;
}

// A run that stops before its transaction: the transaction's own result
// files go too (a failed deletion is reported by BORRA and the run goes on
// to its line), so that no earlier run's result is taken for this one's;
// then its line.
void StopBeforeTransaction(RunContext& run, std::string_view position8, const std::string& line) {
  for (std::string_view name : ResultFilesOf(position8)) {
    BORRA(run, run.settings.CPATHOUT + std::string(name));
  }
  WRITEFILE(run, run.settings.CFILEERROR, line);
}

// A run stopped before step 20 (the version refused, the debug confirmation
// answered No) that asks for a transaction: the previous run's files are
// deleted as step 20 does, then StopBeforeTransaction. A help or version
// request, or an empty command line, touches no file.
void StopBeforeCleanUp(RunContext& run, const Positions& positions, bool empty_text,
                       const std::string& line) {
  if (empty_text || AsksForHelp(positions[1]) || AsksForVersion(positions[1])) return;
  FillRunSettings(run, positions);
  // The files belong to whichever run holds the output folder: a copy of the
  // program under another path that holds it keeps them, and this run's
  // reason goes to standard error alone.
  if (!run.os.system.AcquireFolderLock(run.settings.CPATHOUT, run.settings.install.LOCK_WAIT)) {
    RaiseFailure(run, FailureClass::kAlreadyRunning);
    run.os.system.WriteStandardError(line + "\n" + std::string(kAlreadyRunning) + "\n");
    return;
  }
  if (!DeletePreviousFiles(run)) return;
  StopBeforeTransaction(run, positions[8], line);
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
    platform::HttpResponse Get(const std::string& url) override {
      url_in_flight_ = url;
      platform::HttpResponse response = inner_->Get(url);
      url_in_flight_.clear();
      return response;
    }
    void LimitAnswer(std::uint64_t max_bytes) override { inner_->LimitAnswer(max_bytes); }
    void SplitAnswerTags(bool split) override { inner_->SplitAnswerTags(split); }
    void HoldAnswer(std::uint64_t after_bytes, std::function<void()> hold) override {
      inner_->HoldAnswer(after_bytes, std::move(hold));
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
  auto refuse_as_second_copy = [&] {
    RaiseFailure(run, FailureClass::kAlreadyRunning);
    if (!options.boxes_on_standard_error) {
      os.system.WriteStandardError(std::string(kAlreadyRunning) + "\n");
    }
    StopBox(run, "", kAlreadyRunning);
  };
  if (!os.system.AcquireInstanceLock(LockName(os.system.ProgramPath()),
                                     settings.install.LOCK_WAIT)) {
    refuse_as_second_copy();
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
               std::string(kVersionRefused) + "\r\nVERSION DETECTADA:\r\n" + VersionLines(version));
    // The command line is read only to know which files this run replaces.
    const std::string text = JoinParameterText(words);
    Positions positions = SplitFields(text);
    ApplyDefaults(positions);
    StopBeforeCleanUp(run, positions, text.empty(), kVersionRefused);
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
      RaiseFailure(run, FailureClass::kSettings);
      StopBeforeCleanUp(run, positions, false, kDebugDeclined);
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

  // 15 and 16. Settings and folder texts (and the file names of step 19).
  FillRunSettings(run, positions);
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
  // 18. Connection fields empty (the file names of step 19 are set).
  settings.CWSNEGURL.clear();
  settings.CWSAAURL.clear();
  settings.CDESTINATIONDN.clear();
  settings.CSERVICIOWEB.clear();
  settings.CIDUNICO.clear();

  // One run per output folder, whatever the program path it was started
  // from: a copy of the program under another path (a second installation,
  // a link) on the same folder is refused like a second copy, after the
  // same wait, before it touches a file there.
  if (!os.system.AcquireFolderLock(settings.CPATHOUT, settings.install.LOCK_WAIT)) {
    refuse_as_second_copy();
    return;
  }
  // 20. Clean-up, stopping at the first deletion that fails.
  if (!DeletePreviousFiles(run)) return;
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
  // A settings file that exists but cannot be read would leave the
  // installation's own settings unused without a word.
  if (!settings.install.unreadable_file.empty()) {
    RaiseFailure(run, FailureClass::kSettings);
    const std::string line = kSettingsUnreadable + settings.install.unreadable_file;
    StopBox(run, settings.CVERSION, line);
    StopBeforeTransaction(run, positions[8], line);
    return;
  }
  // 21. Certificate, unless the transaction asks nothing in the
  // represented CUIT's name.
  const bool needs_certificate = entry == nullptr || entry->needs_certificate;
  if (needs_certificate && !os.files.Exists(settings.CCERTIFICADO)) {
    RaiseFailure(run, FailureClass::kCertificate);
    WarningBox(run, settings.CVERSION,
               std::string(kCertificateMissing) + "\r\n" + settings.CCERTIFICADO);
    StopBeforeTransaction(run, positions[8], kCertificateMissing);
    return;
  }
  // Every query acts for the represented CUIT of the installation.
  if (entry != nullptr && !IsElevenDigits(settings.CCUITPROPIO)) {
    RaiseFailure(run, FailureClass::kSettings);
    WarningBox(run, settings.CVERSION, std::string(kCuitMissing) + "\r\n" + settings.CCUITPROPIO);
    StopBeforeTransaction(run, positions[8], kCuitMissing);
    return;
  }
  // Every query speaks the contract the installation names; a value that
  // names none is never taken for one, so nothing is sent.
  if (entry != nullptr && !ParseWsfecredContract(settings.install.WSFECRED_CONTRACT)) {
    const std::string line = kUnknownContract + settings.install.WSFECRED_CONTRACT;
    RaiseFailure(run, FailureClass::kSettings);
    WarningBox(run, settings.CVERSION, line + "\r\n" + kKnownContracts);
    StopBeforeTransaction(run, positions[8], line);
    return;
  }
  // Every ticket request carries the machine's offset from UTC; one that no
  // zone of the world has (a TZ value the system reads as nonsense) would
  // only be refused by WSAA with a fault that names no cause.
  if (entry != nullptr) {
    const int offset = os.system.Now().utc_offset_seconds;
    if (offset > kWidestOffsetSeconds || offset < -kWidestOffsetSeconds) {
      const std::string line =
          kInvalidZone + os.system.GetEnv("TZ") + kInvalidZoneOffset + OffsetText(offset);
      RaiseFailure(run, FailureClass::kSettings);
      WarningBox(run, settings.CVERSION, line);
      StopBeforeTransaction(run, positions[8], line);
      return;
    }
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
    // A run asked to stop before its transaction does not start it, and
    // leaves no earlier run's result beside its line.
    if (const int signal = os.system.InterruptSignal(); signal != 0) {
      StopBeforeTransaction(run, positions[8], std::string(kInterrupted) + std::to_string(signal));
      run.reported_interruption = signal;
      return;
    }
    // Lists go under their names only when the run ends: a run ended by
    // force leaves none that looks complete. A run asked to stop ends as a
    // reported failure, with its line before its lists get their names.
    run.stage_lists = true;
    try {
      entry->query(run, settings.CCUITPROPIO, settings.CTIPOSERVIDOR, settings.LDEBUG,
                   TakeValues(entry->values, positions));
    } catch (const platform::Interrupted& stop) {
      ReportInterruption(run, stop.signal());
    } catch (...) {
      // A send that cannot complete: a list's page line, when it had pages,
      // is already written; the report of the failure follows.
      PublishStagedLists(run);
      throw;
    }
    ReportIfInterrupted(run);
    PublishStagedLists(run);
  }
}

int RunProgram(platform::Services& outer_os, const InstallationSettings& install,
               const std::vector<std::string>& words, const DispatchTable& table,
               const StartupOptions& options) {
  // The diagnosis stands apart from every run: no lock, no file of the
  // output folder, no status file, and its own exit status whatever
  // EXIT_STATUS says.
  if (const std::optional<CheckRequest> check = CheckRequestOf(words)) {
    std::string program = GnuVersionText(RunSettings().CVERSION);
    program.pop_back();
    try {
      return RunCheckCommand(outer_os, install, *check, program);
    } catch (const std::exception& failure) {
      outer_os.system.WriteStandardError(std::string("ERROR INESPERADO - ") + failure.what() + "\n");
    } catch (...) {
      outer_os.system.WriteStandardError("ERROR INESPERADO\n");
    }
    return 1;
  }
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
