// SPDX-License-Identifier: Apache-2.0
#include "driver/startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "driver/gnu_options.h"
#include "driver/installation_settings.h"
#include "driver/startup_texts.h"
#include "platform/fake/fake_platform.h"
#include "util/files.h"
#include "util/staged_lists.h"
#include "util/call_chain.h"
#include "util/files.h"
#include "util/unwritable.h"

namespace vezorad {
namespace {

using platform::BoxKind;

// Seven names a previous run can leave, in the order the clean-up deletes them. PutPreviousRun
// seeds all of them with "old", and the clean-up test indexes them 0 to 6. Index 1 is the error
// file, which a failing run may write again, so checks on it are handled apart. The counts 7u and
// 8u in later tests (the seven plus the certificate) depend on this table's length.
const char* const kPreviousFiles[] = {"tamucae.csv",    "tamuerro.txt",          "pedido.xml",
                                      "respuesta.xml",  "xmlrequest.xml",        "xmlrequestfirmado.xml",
                                      "xmlresponse.xml"};
// Build stamp handed to MAIN through options_; help and version titles embed it, e.g. "VERSION
// VEZORAD 1.2  COMPILACION 20200121-02:47:43".
constexpr const char* kStamp = "20200121-02:47:43";

// One dispatched query as the recorder saw it: the query's name and copies of the arguments MAIN
// passed. Tests compare these fields to learn which query a code selected and with what values.
struct Call {
  std::string query;
  std::string cuit;
  std::string environment;
  bool debug;
  std::vector<std::string> values;
  bool silent;  // LSILENCIOSO when the query was called
};

// Each TEST_F gets a fresh fixture, but several tests loop over cases inside one fixture. Those
// tests replace os_ or clear the fake's lists and calls_ between cases, because boxes, locks,
// files and calls otherwise pile up across Run calls.
class StartupTest : public ::testing::Test {
 protected:
  // Every query of the dispatch table is a recorder, so a run that reaches a query sends nothing
  // and only appends to calls_. The CUIT has 11 digits, which passes the represented-CUIT check.
  // minimum_os_major 3 makes a fake major version of 2 a refused one, as VersionCheck expects.
  StartupTest() {
    install_.CUIT = "20123456789";
    Queries q;
    q.CONSULTARTABLAS = Recorder("CONSULTARTABLAS");
    q.CONSULTARCTASCTES = Recorder("CONSULTARCTASCTES");
    q.CONSULTARCBTES = Recorder("CONSULTARCBTES");
    q.CONSULTARCUENTA = Recorder("CONSULTARCUENTA");
    q.CONSULTARMONTO = Recorder("CONSULTARMONTO");
    q.INFORMARAGENTEDEPOSITO = Recorder("INFORMARAGENTEDEPOSITO");
    q.CONSULTARCOMITENTE = Recorder("CONSULTARCOMITENTE");
    q.CONSULTARFACTURASINFO = Recorder("CONSULTARFACTURASINFO");
    q.CONSULTARESTADO = Recorder("CONSULTARESTADO");
    q.CONSULTARHISTORIALCTACTE = Recorder("CONSULTARHISTORIALCTACTE");
    // Later tests overwrite single entries of table_. Going by their expectations, entry 0 serves
    // code T and entry 2 serves code L2.
    table_ = MakeDispatchTable(q);
    options_.build_stamp = kStamp;
    options_.minimum_os_major = 3;
  }

  // The lambda captures this, so the table must not outlive the fixture. LSILENCIOSO is read from
  // the run's settings at call time, which lets tests see the silent flag the query actually
  // received, e.g. false for MG even when position 3 says S.
  QueryFunction Recorder(const std::string& name) {
    return [this, name](RunContext& run, const std::string& cuit, const std::string& environment,
                        bool debug, const std::vector<std::string>& values) {
      calls_.push_back({name, cuit, environment, debug, values, run.settings.LSILENCIOSO});
    };
  }

  // settings_ is reset and gets a fresh copy of install_ on every call, so edits to install_
  // inside a case loop take effect on the next Run. MAIN is called directly, leaving settings_
  // readable afterwards. Tests that check exit status, the error box, the error log or the status
  // file call RunProgram instead.
  int Run(const std::vector<std::string>& words) {
    settings_ = RunSettings{};
    settings_.install = install_;
    MAIN(os_->services, settings_, words, table_, options_);
    return 0;
  }

  // Old files of a previous run and a certificate in the working folder.
  void PutPreviousRun(const std::string& folder = "") {
    // The folder is joined with no separator, so it must end in "/". For example "out/" yields
    // "out/tamucae.csv", and the default "" puts the files in the working folder. Content "old"
    // lets tests tell left-over files from new ones.
    for (const char* name : kPreviousFiles) os_->files.files[folder + name] = "old";
  }

  // Titles in the order the boxes were shown, for comparing a whole sequence in one expectation.
  std::vector<std::string> BoxTitles() const {
    std::vector<std::string> titles;
    for (const auto& b : os_->dialogs.boxes) titles.push_back(b.title);
    return titles;
  }

  // Held by pointer so a case can swap in a whole new fake. Run passes os_->services of whichever
  // fake is current.
  std::unique_ptr<platform::FakePlatform> os_ = std::make_unique<platform::FakePlatform>();
  InstallationSettings install_;
  RunSettings settings_;
  DispatchTable table_;
  StartupOptions options_;
  std::vector<Call> calls_;
};

// The whole file map is compared before and after, so a refused second copy neither deletes the
// previous run's files nor writes an error line. Only the instance lock was attempted. Its name is
// what the fake's default program path turns into; see TheLockNameComesFromTheProgramPath.
TEST_F(StartupTest, ASecondCopyShowsOnlyTheStopBoxAndTouchesNothing) {
  os_->system.lock_available = false;
  PutPreviousRun();
  os_->files.files["certif.pfx"] = "pfx";
  const auto before = os_->files.files;
  Run({"0,,,,,,,T"});
  EXPECT_EQ(os_->system.locks_taken, std::vector<std::string>{"_opt_vezorad_vezorad"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kStop);
  EXPECT_EQ(os_->dialogs.boxes[0].title, "");
  EXPECT_EQ(os_->dialogs.boxes[0].text, "Program Already Running");
  EXPECT_EQ(os_->files.files, before);
  EXPECT_TRUE(calls_.empty());
}

// The fixture is not recreated between waits, so lock_waits is cleared each turn. The wait is
// passed through as configured, from 0 up to 999999999. A run that got the lock writes nothing to
// standard error.
TEST_F(StartupTest, TheLockWaitsAsLongAsTheInstallationSays) {
  const long waits[] = {0, 1, 45, 999999999};
  for (long wait : waits) {
    SCOPED_TRACE(wait);
    os_->system.lock_waits.clear();
    install_.LOCK_WAIT = wait;
    Run({"/V"});
    EXPECT_EQ(os_->system.lock_waits, std::vector<long>{wait});
    EXPECT_EQ(os_->system.standard_error, "") << "a run that got the lock";
  }
}

// A fresh fake per case, since standard_error and boxes accumulate. With desktop boxes the refusal
// text is also written to standard error once, ending in "\n". When boxes already go to standard
// error, nothing more is written there.
TEST_F(StartupTest, ARefusedCopyLeavesItsLineOnStandardErrorOnce) {
  struct Case {
    bool boxes_on_standard_error;
    std::string standard_error;
  } cases[] = {
      // Desktop boxes: the line is the only trace a caller can read.
      {false, "Program Already Running\n"},
      // Console and unattended boxes are written there as records already.
      {true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.boxes_on_standard_error ? "boxes on standard error" : "desktop boxes");
    os_ = std::make_unique<platform::FakePlatform>();
    os_->system.lock_available = false;
    install_.LOCK_WAIT = 30;
    options_.boxes_on_standard_error = c.boxes_on_standard_error;
    Run({"0,,,,,,,T"});
    EXPECT_EQ(os_->system.lock_waits, std::vector<long>{30});
    EXPECT_EQ(os_->system.standard_error, c.standard_error);
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kStop);
    EXPECT_EQ(os_->dialogs.boxes[0].title, "");
    EXPECT_EQ(os_->dialogs.boxes[0].text, "Program Already Running");
    EXPECT_TRUE(calls_.empty());
  }
}

// The output folder's lock is taken once the folder is known, after the
// instance lock and before any file is touched, with the same wait; a run
// that cannot get it is refused exactly like a second copy. Help and version
// requests take none.
TEST_F(StartupTest, TheOutputFoldersLockIsTakenBeforeTheCleanUpWithTheSameWait) {
  // Position 5 of the list is the output folder. "0,,,,,out,T" locks "out/", an empty output
  // folder locks "" (the working folder), and "C:" gets a trailing slash. The fake lists no
  // folders here, so the lock is taken before any check that the folder exists.
  struct Case {
    const char* line;
    std::vector<std::string> folders;
  } cases[] = {
      {"0,,,,,out,T", {"out/"}},
      {"0,,,,in,,T", {""}},
      {"0,,,,,C:,T", {"C:/"}},
      {"/V", {}},
      {"/H", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    os_ = std::make_unique<platform::FakePlatform>();
    install_.LOCK_WAIT = 12;
    Run({c.line});
    EXPECT_EQ(os_->system.folder_locks_taken, c.folders);
    // One wait per folder lock, equal to the instance lock's LOCK_WAIT of 12. For /V and /H both
    // vectors are empty.
    EXPECT_EQ(os_->system.folder_lock_waits, std::vector<long>(c.folders.size(), 12));
  }
  // A folder lock that is refused gives the same single stop box and the same standard-error rule
  // as a refused instance lock. The instance lock was still taken once, and no file changed.
  for (const bool boxes_on_standard_error : {false, true}) {
    SCOPED_TRACE(boxes_on_standard_error);
    os_ = std::make_unique<platform::FakePlatform>();
    os_->system.folder_lock_available = false;
    options_.boxes_on_standard_error = boxes_on_standard_error;
    PutPreviousRun();
    os_->files.files["certif.pfx"] = "pfx";
    const auto before = os_->files.files;
    Run({"0,,,,,,,T"});
    EXPECT_EQ(os_->system.locks_taken.size(), 1u);
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kStop);
    EXPECT_EQ(os_->dialogs.boxes[0].title, "");
    EXPECT_EQ(os_->dialogs.boxes[0].text, "Program Already Running");
    EXPECT_EQ(os_->system.standard_error,
              boxes_on_standard_error ? "" : "Program Already Running\n");
    EXPECT_EQ(os_->files.files, before);
    EXPECT_TRUE(calls_.empty());
  }
}

// Each "/" and "\\" of the program path becomes "_", while spaces and the drive colon stay. For
// example "C:\\Program Files\\vezorad.exe" gives "C:_Program Files_vezorad.exe". locks_taken is
// cleared because the fixture's fake is reused across cases.
TEST_F(StartupTest, TheLockNameComesFromTheProgramPath) {
  struct Case {
    std::string path;
    std::string name;
  } cases[] = {
      {"/opt/vezorad/vezorad", "_opt_vezorad_vezorad"},
      {"/home/ana/mis cosas/vezorad", "_home_ana_mis cosas_vezorad"},
      {"C:\\Program Files\\vezorad.exe", "C:_Program Files_vezorad.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    os_->system.locks_taken.clear();
    os_->system.program_path = c.path;
    Run({"/V"});
    EXPECT_EQ(os_->system.locks_taken, std::vector<std::string>{c.name});
  }
}

TEST_F(StartupTest, AnEmptyCommandLineShowsTheHelpBoxAndTouchesNothing) {
  // No words, one empty word, and words of blanks all count as an empty command line.
  const std::vector<std::vector<std::string>> lines = {{}, {""}, {"   ", " "}};
  for (const auto& words : lines) {
    SCOPED_TRACE(words.size());
    os_->dialogs.boxes.clear();
    PutPreviousRun();
    const auto before = os_->files.files;
    Run(words);
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kPlain);
    // Title and text come from the same helpers the program uses, given the version text and the
    // stamp.
    EXPECT_EQ(os_->dialogs.boxes[0].title, HelpBoxTitle("VEZORAD 1.2", kStamp));
    EXPECT_EQ(os_->dialogs.boxes[0].text, HelpBoxText("VEZORAD 1.2", kStamp));
    EXPECT_EQ(os_->files.files, before);
  }
}

TEST_F(StartupTest, HelpAndVersionRequestsComeBeforeAnyFileIsTouched) {
  // The first field alone decides. "/H", "ayu" and "|" give the help title with the program name
  // in front. "/version", "s" and "E" give the version title. "1", "0", "P" and an empty field run
  // on.
  struct Case {
    std::string words;
    std::string title;  // empty: neither box, the run goes on
  } cases[] = {
      {"/H,,,,,,,T", "VEZORAD  VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43"},
      {"ayu", "VEZORAD  VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43"},
      {"|,,,", "VEZORAD  VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43"},
      {"/version,,,,,,,T", "VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43"},
      {"s", "VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43"},
      {"E,,,", "VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43"},
      {"1,,,", ""},
      {"0,,,", ""},
      {"P,,,", ""},
      {",,,", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    os_->dialogs.boxes.clear();
    os_->files.files.clear();
    PutPreviousRun();
    os_->files.files["certif.pfx"] = "pfx";
    Run({c.words});
    // These lines have at most four fields, so position 7, the code, is empty. The run deletes the
    // seven previous files, keeps the certificate, and writes the unknown-code line ending just
    // after the colon.
    if (c.title.empty()) {
      EXPECT_TRUE(os_->dialogs.boxes.empty());
      // The previous run's files are deleted; code "A" selects no query.
      EXPECT_EQ(os_->files.files, (std::map<std::string, std::string>{
                                      {"certif.pfx", "pfx"},
                                      {"tamuerro.txt", "TRANSACCION DESCONOCIDA: \r\n"}}));
    } else {
      ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
      EXPECT_EQ(os_->dialogs.boxes[0].title, c.title);
      // Eight files are the seven previous ones plus the certificate, all left in place.
      EXPECT_EQ(os_->files.files.size(), 8u) << "no file is touched";
    }
  }
}

// Major 2 is below the fixture's minimum of 3 and is refused unless NOVERSIONCHECK starts with
// "SI" in any case. So "Sinvalor" passes, while " SI", "S", "NO" and "" are refused.
TEST_F(StartupTest, VersionCheck) {
  struct Case {
    long major;
    std::string novercheck;
    bool refused;
  } cases[] = {
      {2, "", true},      {2, "S", true},      {2, "NO", true},   {2, " SI", true},
      {2, "SI", false},   {2, "si", false},    {2, "Sinvalor", false},
      {3, "", false},     {6, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + " NOVERSIONCHECK=" + c.novercheck);
    os_->dialogs.boxes.clear();
    os_->files.files.clear();
    PutPreviousRun();
    os_->system.version = {c.major, 6, 32, 0, "#1 SMP"};
    os_->system.env["NOVERSIONCHECK"] = c.novercheck;
    Run({"/V"});
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    if (c.refused) {
      EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kWarning);
      EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
      // The refusal box lists the fake version's fields in order: major 2, minor 6, build 32,
      // platform 0, and the service-pack text.
      EXPECT_EQ(os_->dialogs.boxes[0].text,
                "VERSION DE SISTEMA OPERATIVO NO SOPORTADA\r\nVERSION DETECTADA:\r\n"
                "MAYOR: 2\r\nMENOR: 6\r\nBUILD: 32\r\nPLATAFORMA: 0\r\nSERVICE PACK: #1 SMP");
    } else {
      EXPECT_EQ(os_->dialogs.boxes[0].title, VersionBoxTitle("VEZORAD 1.2", kStamp));
    }
    // /V touches no file whether refused or not, so the seven previous files stay.
    EXPECT_EQ(os_->files.files.size(), 7u);
  }
}

TEST_F(StartupTest, DebugModeValues) {
  struct Case {
    std::string value;
    bool debug;
  } cases[] = {{"SI", true},  {"si", true},   {"Si", true},  {"SI ", false},
               {"S", false},  {"SIN", false}, {"", false},   {"YES", false}};
  os_->files.files["certif.pfx"] = "pfx";
  for (const Case& c : cases) {
    SCOPED_TRACE("DEBUG=" + c.value);
    os_->dialogs.boxes.clear();
    // The confirmation is answered yes, so a debug run shows all four boxes: system version, "MODO
    // DEBUG", the question, and the paths.
    os_->dialogs.question_answers = {true};
    os_->system.env["DEBUG"] = c.value;
    Run({",,,"});
    EXPECT_EQ(settings_.LDEBUG, c.debug);
    EXPECT_EQ(os_->dialogs.boxes.size(), c.debug ? 4u : 0u);
  }
}

TEST_F(StartupTest, DebugBoxesAndConfirmation) {
  os_->system.env["DEBUG"] = "si";
  os_->system.version = {6, 1, 0, 0, "#1 SMP"};
  os_->files.files["certs/c.pfx"] = "pfx";
  os_->files.folders = {"in/", "out/"};
  os_->dialogs.question_answers = {true};
  // Mode 1, certificate certs/c.pfx, silent off, folders in and out, password "secreto", code T.
  Run({"1,,certs/c.pfx,N,in,out,secreto,T"});

  ASSERT_EQ(os_->dialogs.boxes.size(), 4u);
  EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kPlain);
  EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(os_->dialogs.boxes[0].text,
            "MAYOR: 6\r\nMENOR: 1\r\nBUILD: 0\r\nPLATAFORMA: 0\r\nSERVICE PACK: #1 SMP");
  EXPECT_EQ(os_->dialogs.boxes[1].kind, BoxKind::kPlain);
  EXPECT_EQ(os_->dialogs.boxes[1].title, "");
  EXPECT_EQ(os_->dialogs.boxes[1].text, "MODO DEBUG");
  EXPECT_EQ(os_->dialogs.boxes[2].kind, BoxKind::kQuestion);
  EXPECT_EQ(os_->dialogs.boxes[2].title, "DEBUG... \xBF" "CONTINUA?");
  // The password shows as eight asterisks whatever its length; "secreto" has seven letters.
  EXPECT_EQ(os_->dialogs.boxes[2].text,
            "MODO                : 1\r\n"
            "CERTIFICADO         : certs/c.pfx\r\n"
            "MODO SILENCIOSO     : N\r\n"
            "PATH ENTRADA        : in\r\n"
            "PATH SALIDA         : out\r\n"
            "PASSWORD CERTIF.    : ********\r\n"
            "COMANDO             : T\r\n");
  EXPECT_EQ(os_->dialogs.boxes[3].kind, BoxKind::kPlain);
  EXPECT_EQ(os_->dialogs.boxes[3].title, "");
  // Input and output folders get their trailing slash, and the ticket path is the certificate's
  // own folder, "certs/".
  EXPECT_EQ(os_->dialogs.boxes[3].text,
            "Path csv entrada: in/\r\nPath csv salida : out/\r\nPath ticket     : certs/");
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].debug);
  // No box may carry the password in any form.
  for (const auto& box : os_->dialogs.boxes) EXPECT_EQ(box.text.find("secreto"), std::string::npos);
}

// Answered No, a run that asks for a transaction deletes what a previous
// run left (as a transaction's start does) and says why it did nothing; a
// help request touches nothing.
TEST_F(StartupTest, DebugConfirmationAnsweredNoLeavesOnlyItsLine) {
  // Both layouts seed previous files in both folders. Case one (code T, working folder) expects
  // tamugfc_tabla_motivosderechazo.csv in the working folder to go and the out/ list to stay. Case
  // two (code L2, output out/) expects out/tamugfc_listadocbtes.csv to go and the working-folder
  // table to stay. So each code removes only its own result files, in its own output folder.
  struct Case {
    std::string words;
    std::string error_file;  // "" when nothing is touched
  } cases[] = {
      {"0,,,,,,,T", "tamuerro.txt"},
      {"0,,,,,out,,L2,E", "out/tamuerro.txt"},
      {"/H,,,,,,,T", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    os_ = std::make_unique<platform::FakePlatform>();
    os_->system.env["DEBUG"] = "SI";
    os_->dialogs.question_answers = {false};
    os_->files.folders = {"out/"};
    PutPreviousRun();
    PutPreviousRun("out/");
    os_->files.files["tamugfc_tabla_motivosderechazo.csv"] = "old";
    os_->files.files["out/tamugfc_listadocbtes.csv"] = "old";
    os_->files.files["certif.pfx"] = "pfx";
    const auto before = os_->files.files;
    Run({c.words});
    // Answered No, the fourth box (the paths) never appears.
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{"VEZORAD 1.2", "", "DEBUG... \xBF" "CONTINUA?"}));
    EXPECT_TRUE(calls_.empty());
    if (c.error_file.empty()) {
      EXPECT_EQ(os_->files.files, before);
      continue;
    }
    // "tamuerro.txt" is 12 characters, so stripping them leaves the folder: "out/" or "".
    const std::string folder = c.error_file.substr(0, c.error_file.size() - 12);
    for (const char* name : kPreviousFiles) {
      if (folder + name != c.error_file) {
        // The error file itself is skipped here; it now holds the cancellation line.
        EXPECT_EQ(os_->files.Content(folder + name), "<absent>") << name;
      }
    }
    EXPECT_EQ(os_->files.Content("tamugfc_tabla_motivosderechazo.csv"), folder.empty() ? "<absent>" : "old");
    EXPECT_EQ(os_->files.Content("out/tamugfc_listadocbtes.csv"), folder.empty() ? "old" : "<absent>");
    EXPECT_EQ(os_->files.Content(c.error_file), "EJECUCION CANCELADA EN LA CONFIRMACION DE DEBUG\r\n");
  }
}

// A refused version ends a run that asks for a transaction as any stop
// before it: the previous run's files deleted, the line written. Help and
// version requests and an empty command line touch nothing.
TEST_F(StartupTest, ARefusedVersionLeavesItsLineInPlaceOfThePreviousRun) {
  // Major 2 with no NOVERSIONCHECK is refused. Runs with a code delete the previous run's files
  // and the code's own result: T removes the working folder's
  // tamugfc_tabla_formasdecancelacion.csv, and CC removes out/tamugfc_listadocuenta.csv. ZZ
  // selects no query and so removes no result file.
  struct Case {
    std::string words;
    std::string error_file;  // "" when nothing is touched
  } cases[] = {
      {"0,,,S,,,,T", "tamuerro.txt"},
      {"0,,,S,,out,,CC", "out/tamuerro.txt"},
      {"0,,,S,,out,,ZZ", "out/tamuerro.txt"},
      {"/V", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    os_ = std::make_unique<platform::FakePlatform>();
    os_->system.version = {2, 6, 32, 0, "#1 SMP"};
    os_->files.folders = {"out/"};
    PutPreviousRun();
    PutPreviousRun("out/");
    os_->files.files["tamugfc_tabla_formasdecancelacion.csv"] = "old";
    os_->files.files["out/tamugfc_listadocuenta.csv"] = "old";
    os_->files.files["certif.pfx"] = "pfx";
    const auto before = os_->files.files;
    Run({c.words});
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    // Even /V and the empty line get the warning box in place of their version or help box: the
    // version check comes first.
    EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_TRUE(calls_.empty());
    if (c.error_file.empty()) {
      EXPECT_EQ(os_->files.files, before);
      continue;
    }
    const std::string folder = c.error_file.substr(0, c.error_file.size() - 12);
    for (const char* name : kPreviousFiles) {
      if (folder + name != c.error_file) {
        EXPECT_EQ(os_->files.Content(folder + name), "<absent>") << name;
      }
    }
    EXPECT_EQ(os_->files.Content("tamugfc_tabla_formasdecancelacion.csv"), folder.empty() ? "<absent>" : "old");
    EXPECT_EQ(os_->files.Content("out/tamugfc_listadocuenta.csv"),
              c.words.find(",CC") != std::string::npos ? "<absent>" : "old");
    EXPECT_EQ(os_->files.Content(c.error_file), "VERSION DE SISTEMA OPERATIVO NO SOPORTADA\r\n");
  }
}

// Every stop between the clean-up and the transaction also removes the
// transaction's own result files, so no earlier list passes for this run's.
TEST_F(StartupTest, AStopBeforeTheTransactionRemovesItsResultFiles) {
  // Each case stops before any query for a different reason. Each removes the L2 list
  // tamugfc_listadocbtes.csv but not the list of another transaction. The error file keeps only
  // the first line of the stop text.
  struct Case {
    std::string what;
    std::string cuit;
    std::string contract;
    bool certificate;
    std::string line;
  } cases[] = {
      {"certificate missing", "20123456789", "v1", false, "FALTA ARCHIVO CERTIFICADO"},
      {"CUIT missing", "", "v1", true, "FALTA CONFIGURAR LA CUIT REPRESENTADA"},
      {"contract unknown", "20123456789", "v3", true, "CONTRATO WSFECRED DESCONOCIDO: WSFECRED_CONTRACT=v3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os_ = std::make_unique<platform::FakePlatform>();
    install_.CUIT = c.cuit;
    install_.WSFECRED_CONTRACT = c.contract;
    PutPreviousRun();
    os_->files.files["tamugfc_listadocbtes.csv"] = "1,old\r\n";
    os_->files.files["tamugfc_listadoctasctes.csv"] = "1,other\r\n";
    if (c.certificate) os_->files.files["certif.pfx"] = "pfx";
    Run({"0,,,S,,,,L2,E"});
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(os_->files.Content("tamugfc_listadocbtes.csv"), "<absent>");
    EXPECT_EQ(os_->files.Content("tamugfc_listadoctasctes.csv"), "1,other\r\n") << "another transaction's";
    EXPECT_EQ(os_->files.Content("tamuerro.txt"), c.line + "\r\n");
  }
  install_.WSFECRED_CONTRACT = "v1";
}

TEST_F(StartupTest, ASettingsFileThatCannotBeReadStopsTheRunWithItsReason) {
  // The fake's installation carries the unreadable path with its reason; the stop box and the
  // error line repeat it after "NO SE PUEDE LEER ".
  install_.unreadable_file = "/opt/vezorad/vezorad.ini - Permission denied";
  PutPreviousRun();
  os_->files.files["tamugfc_listadocbtes.csv"] = "old";
  os_->files.files["certif.pfx"] = "pfx";
  Run({"0,,,S,,,,L2"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kStop);
  EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
  EXPECT_EQ(os_->dialogs.boxes[0].text,
            "NO SE PUEDE LEER /opt/vezorad/vezorad.ini - Permission denied");
  // After the stop only the certificate and the new error line remain. The previous files and the
  // L2 list were deleted.
  EXPECT_EQ(os_->files.files,
            (std::map<std::string, std::string>{
                {"certif.pfx", "pfx"},
                {"tamuerro.txt", "NO SE PUEDE LEER /opt/vezorad/vezorad.ini - Permission denied\r\n"}}));
  EXPECT_TRUE(calls_.empty());
  // Help needs no settings.
  os_ = std::make_unique<platform::FakePlatform>();
  Run({"/H"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kPlain);
}

// The machine's offset goes into every ticket request; none of the world's
// zones is more than 14 hours from UTC.
TEST_F(StartupTest, AZoneOffsetNoZoneHasStopsTheRunBeforeAnyRequest) {
  // Offsets from -14:00 to +14:00 inclusive pass; anything beyond is refused. The text is a sign,
  // hours and minutes: -(24*3600+59*60) = -89940 s gives "-24:59", and 14*3600+60 gives "+14:01".
  // Non-whole hours such as +5:45 pass.
  struct Case {
    int offset_seconds;
    bool refused;
    std::string offset_text;
  } cases[] = {
      {-(24 * 3600 + 59 * 60), true, "-24:59"},
      {14 * 3600 + 60, true, "+14:01"},
      {-(14 * 3600 + 60), true, "-14:01"},
      {99 * 3600 + 5 * 60, true, "+99:05"},
      {14 * 3600, false, ""},
      {-14 * 3600, false, ""},
      {-3 * 3600, false, ""},
      {0, false, ""},
      {5 * 3600 + 45 * 60, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset_seconds);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    // TZ is the same in every case, yet some offsets pass. So only the fake clock's offset
    // decides, and TZ is merely quoted in the line.
    os_->system.env["TZ"] = "XYZ+24:59";
    os_->system.now.utc_offset_seconds = c.offset_seconds;
    PutPreviousRun();
    os_->files.files["tamugfc_listadocbtes.csv"] = "old";
    os_->files.files["certif.pfx"] = "pfx";
    Run({"0,,,S,,,,L2"});
    if (!c.refused) {
      EXPECT_EQ(calls_.size(), 1u);
      EXPECT_EQ(os_->files.Content("tamuerro.txt"), "<absent>");
      continue;
    }
    const std::string line = "ZONA HORARIA INVALIDA (TZ=XYZ+24:59): DESPLAZAMIENTO " + c.offset_text;
    EXPECT_TRUE(calls_.empty());
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kWarning);
    EXPECT_EQ(os_->dialogs.boxes[0].text, line);
    EXPECT_EQ(os_->files.Content("tamuerro.txt"), line + "\r\n");
    // A refused offset also removes the L2 list, as every stop before the transaction does.
    EXPECT_EQ(os_->files.Content("tamugfc_listadocbtes.csv"), "<absent>");
  }
  // A run that selects no query sends nothing and is not stopped for it.
  calls_.clear();
  os_ = std::make_unique<platform::FakePlatform>();
  // -24:59 would be refused, but ZZ selects no query, so only the unknown-code line is written.
  os_->system.now.utc_offset_seconds = -(24 * 3600 + 59 * 60);
  os_->files.files["certif.pfx"] = "pfx";
  Run({"0,,,S,,,,ZZ"});
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "TRANSACCION DESCONOCIDA: ZZ\r\n");
}

TEST_F(StartupTest, SettingsFromThePositions) {
  // Positions: 0 mode, 2 certificate, 3 silent, 4 input, 5 output, 6 password. A line shorter than
  // that leaves the rest at defaults.
  struct Case {
    std::string words;
    std::string server, certificate;
    bool silent;
    std::string in, out, password;
  } cases[] = {
      {",,,", "H", "certif.pfx", true, "", "", ""},
      {"1,,c.pfx,N,in,/srv/out,pw,T", "P", "c.pfx", false, "in/", "/srv/out/", "pw"},
      {"0,,c.pfx,", "H", "c.pfx", true, "", "", ""},
      {"P,,,s,x,C:\\out\\", "H", "certif.pfx", true, "x/", "C:\\out\\", ""},
      {"0,,,,e,f", "H", "certif.pfx", true, "e/", "f/", ""},
      {"0,,,,/,\\", "H", "certif.pfx", true, "/", "\\", ""},
      {"0,,c.pfx,N,in,out,pw\r\n", "H", "c.pfx", false, "in/", "out/", "pw"},
      {"1 ,,,SI,C:,o/", "P", "certif.pfx", false, "C:/", "o/", ""},
      {"11,,,Ss", "H", "certif.pfx", true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    Run({c.words});
    EXPECT_EQ(settings_.CTIPOSERVIDOR, c.server);
    EXPECT_EQ(settings_.CCERTIFICADO, c.certificate);
    EXPECT_EQ(settings_.LSILENCIOSO, c.silent);
    EXPECT_EQ(settings_.CPATHIN, c.in);
    EXPECT_EQ(settings_.CPATHOUT, c.out);
    EXPECT_EQ(settings_.CCERTIFICADOPASSWORD, c.password);
    EXPECT_TRUE(settings_.LXMLDIFERENCIADO);
    EXPECT_EQ(settings_.CVERSION, "VEZORAD 1.2");
    EXPECT_EQ(settings_.CCUITPROPIO, "20123456789");
    // Every result file is the output folder plus a fixed name, e.g. "/srv/out/" + "tamucae.csv".
    EXPECT_EQ(settings_.CFILESALIDA, c.out + "tamucae.csv");
    EXPECT_EQ(settings_.CFILEERROR, c.out + "tamuerro.txt");
    EXPECT_EQ(settings_.CFILEXMLENVIADO, c.out + "pedido.xml");
    EXPECT_EQ(settings_.CFILEXMLRECIBIDO, c.out + "respuesta.xml");
    EXPECT_EQ(settings_.CFILEXMLREQUEST, c.out + "xmlrequest.xml");
    EXPECT_EQ(settings_.CFILEXMLREQUESTFIRMADO, c.out + "xmlrequestfirmado.xml");
    EXPECT_EQ(settings_.CFILEXMLRESPONSE, c.out + "xmlresponse.xml");
  }
}

// Only the seven names are deleted, and only in the output folder. A ticket beside them and a
// working-folder tamucae.csv stay, and the run goes on to T.
TEST_F(StartupTest, CleanUpDeletesTheSevenFilesOfTheOutputFolder) {
  PutPreviousRun("out/");
  os_->files.folders = {"out/"};
  os_->files.files["out/tamugfc_20123456789_test.tkt"] = "ticket";
  os_->files.files["tamucae.csv"] = "working folder, not the output folder";
  os_->files.files["certif.pfx"] = "pfx";
  Run({"0,,,,,out,,T"});
  EXPECT_EQ(os_->files.files,
            (std::map<std::string, std::string>{
                {"certif.pfx", "pfx"},
                {"out/tamugfc_20123456789_test.tkt", "ticket"},
                {"tamucae.csv", "working folder, not the output folder"}}));
  EXPECT_TRUE(os_->dialogs.boxes.empty());
  ASSERT_EQ(calls_.size(), 1u);
}

// remove_errors makes deleting the given name fail with code 32. Files before it in table order
// are gone, files after it keep "old", and no query runs.
TEST_F(StartupTest, CleanUpStopsAtTheFirstFailureInTableOrder) {
  for (int failing = 0; failing < 7; ++failing) {
    SCOPED_TRACE(kPreviousFiles[failing]);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    PutPreviousRun();
    os_->files.files["certif.pfx"] = "pfx";
    os_->files.remove_errors[kPreviousFiles[failing]] = 32;
    Run({"0,,,,,,,T"});
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(kPreviousFiles[i]);
      const std::string content = os_->files.Content(kPreviousFiles[i]);
      // Index 1 is the error file, which the failure line recreates, so its absence is not
      // checked.
      if (i < failing) {
        // Deleted; the error file may hold the failure line afterwards.
        if (i != 1) {
          EXPECT_EQ(content, "<absent>");
        }
      } else if (i > failing && i != 1) {
        EXPECT_EQ(content, "old");
      }
    }
    // The file line joins the text on one line, while the box text breaks it before "AL BORRAR
    // ARCHIVO".
    const std::string line = std::string("ERROR   32 SHARING VIOLATION AL BORRAR ") + kPreviousFiles[failing] + "\r\n";
    // Until the error file itself is deleted, the line joins the previous run's.
    EXPECT_EQ(os_->files.Content("tamuerro.txt"), failing <= 1 ? "old" + line : line);
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].title, "DOVAVI/ZOVAVUD");
    EXPECT_EQ(os_->dialogs.boxes[0].text,
              std::string("ERROR   32 SHARING VIOLATION\r\nAL BORRAR ARCHIVO ") + kPreviousFiles[failing]);
    EXPECT_TRUE(calls_.empty());
  }
}

// ST asks nothing in the represented CUIT's name: it runs without the
// certificate file; every other transaction still needs it.
TEST_F(StartupTest, OnlyTheServiceStateRunsWithoutACertificate) {
  // Fresh fakes hold no certificate. ST in either case still reaches CONSULTARESTADO, while HC
  // stops with the certificate line.
  struct Case {
    const char* words;
    const char* query;  // "" when nothing is called
  } cases[] = {
      {"0,,,,,,,ST", "CONSULTARESTADO"},
      {"0,,,,,,,st", "CONSULTARESTADO"},
      {"0,,,,,,,HC,,,,,1500047", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    Run({c.words});
    if (std::string(c.query).empty()) {
      EXPECT_TRUE(calls_.empty());
      EXPECT_EQ(os_->files.Content("tamuerro.txt"), "FALTA ARCHIVO CERTIFICADO\r\n");
    } else {
      ASSERT_EQ(calls_.size(), 1u);
      EXPECT_EQ(calls_[0].query, c.query);
      EXPECT_EQ(os_->files.Content("tamuerro.txt"), "<absent>");
      EXPECT_TRUE(os_->dialogs.boxes.empty());
    }
  }
}

TEST_F(StartupTest, AMissingCertificateLeavesExactlyItsLine) {
  PutPreviousRun();
  Run({",,,"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kWarning);
  EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
  // The box adds the certificate's path on a second line; the error file keeps only the first. The
  // previous files were deleted before the check.
  EXPECT_EQ(os_->dialogs.boxes[0].text, "FALTA ARCHIVO CERTIFICADO\r\ncertif.pfx");
  EXPECT_EQ(os_->files.files,
            (std::map<std::string, std::string>{{"tamuerro.txt", "FALTA ARCHIVO CERTIFICADO\r\n"}}));

  os_ = std::make_unique<platform::FakePlatform>();
  os_->files.folders = {"out/"};
  // A given certificate path is named as it stands, and the line goes to the output folder's error
  // file.
  Run({"0,,/etc/ssl/empresa.pfx,N,,out,,T"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].text, "FALTA ARCHIVO CERTIFICADO\r\n/etc/ssl/empresa.pfx");
  EXPECT_EQ(os_->files.Content("out/tamuerro.txt"), "FALTA ARCHIVO CERTIFICADO\r\n");
  EXPECT_TRUE(calls_.empty());
}

TEST_F(StartupTest, TheRepresentedCuitIsCheckedOnlyWhenACodeSelectsAQuery) {
  // The CUIT must be exactly 11 digits. Ten or twelve digits, a letter, dashes or a leading space
  // are refused. It is checked only when the code selects a query, so "A" and "" pass with any
  // CUIT.
  struct Case {
    std::string cuit;
    std::string code;
    bool refused;
    std::string error_file;  // when not refused
  } cases[] = {
      {"", "T", true, ""},
      {"2012345678", "M", true, ""},
      {"201234567890", "L1", true, ""},
      {"2012345678a", "CO", true, ""},
      {"20-12345678-9", "MG", true, ""},
      {" 20123456789", "T", true, ""},
      {"", "A", false, "TRANSACCION DESCONOCIDA: A\r\n"},
      {"x", "", false, "TRANSACCION DESCONOCIDA: \r\n"},
      {"20123456789", "T", false, "<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("CUIT [" + c.cuit + "] code " + c.code);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    os_->files.files["certif.pfx"] = "pfx";
    install_.CUIT = c.cuit;
    Run({"0,,,,,,," + c.code});
    if (c.refused) {
      ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
      EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kWarning);
      EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
      // The refused value follows on a second line; for an empty CUIT the text ends right after
      // "\r\n".
      EXPECT_EQ(os_->dialogs.boxes[0].text, "FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n" + c.cuit);
      EXPECT_EQ(os_->files.Content("tamuerro.txt"), "FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n");
      // No form was opened, so the MG form comes after this check.
      EXPECT_TRUE(os_->dialogs.form_titles.empty());
      EXPECT_TRUE(calls_.empty());
    } else {
      EXPECT_TRUE(os_->dialogs.boxes.empty());
      EXPECT_EQ(os_->files.Content("tamuerro.txt"), c.error_file);
      EXPECT_EQ(calls_.size(), c.code == "T" ? 1u : 0u);
    }
  }
}

TEST_F(StartupTest, TheWsfecredContractMustNameOne) {
  // Accepted contracts are v1 and v2 in any case. "2", "v2 " with its trailing space, "version2"
  // and "" are refused.
  struct Case {
    std::string contract;
    std::string code;
    bool refused;
    std::string error_file;  // when not refused
  } cases[] = {
      {"v1", "L1", false, "<absent>"},
      {"v2", "CO", false, "<absent>"},
      {"V2", "I", false, "<absent>"},
      {"v3", "L2", true, ""},
      {"2", "M", true, ""},
      {"v2 ", "CF", true, ""},
      {"version2", "T", true, ""},
      {"", "MG", true, ""},
      // A code that selects no query sends nothing: no contract is needed.
      {"v9", "ZZ", false, "TRANSACCION DESCONOCIDA: ZZ\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("WSFECRED_CONTRACT [" + c.contract + "] code " + c.code);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    os_->files.files["certif.pfx"] = "pfx";
    install_.WSFECRED_CONTRACT = c.contract;
    Run({"0,,,,,,," + c.code});
    if (c.refused) {
      ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
      EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kWarning);
      EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
      EXPECT_EQ(os_->dialogs.boxes[0].text, "CONTRATO WSFECRED DESCONOCIDO: WSFECRED_CONTRACT=" +
                                                c.contract + "\r\nVALORES ADMITIDOS: v1, v2");
      EXPECT_EQ(os_->files.Content("tamuerro.txt"),
                "CONTRATO WSFECRED DESCONOCIDO: WSFECRED_CONTRACT=" + c.contract + "\r\n");
      EXPECT_TRUE(os_->dialogs.form_titles.empty());
      EXPECT_TRUE(calls_.empty());
    } else {
      EXPECT_TRUE(os_->dialogs.boxes.empty());
      EXPECT_EQ(os_->files.Content("tamuerro.txt"), c.error_file);
      EXPECT_EQ(calls_.size(), c.code == "ZZ" ? 0u : 1u);
    }
  }
}

// With both wrong, only the CUIT line appears, so the CUIT check runs before the contract check.
TEST_F(StartupTest, TheCuitIsCheckedBeforeTheContract) {
  install_.CUIT = "";
  install_.WSFECRED_CONTRACT = "v3";
  os_->files.files["certif.pfx"] = "pfx";
  Run({"0,,,,,,,L1"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].text, "FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n");
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "FALTA CONFIGURAR LA CUIT REPRESENTADA\r\n");
}

// With the certificate missing and the CUIT empty, only the certificate line appears.
TEST_F(StartupTest, TheCertificateIsCheckedBeforeTheCuit) {
  install_.CUIT = "";
  Run({"0,,,,,,,T"});
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].text, "FALTA ARCHIVO CERTIFICADO\r\ncertif.pfx");
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "FALTA ARCHIVO CERTIFICADO\r\n");
}

TEST_F(StartupTest, TheMgForm) {
  // MG, here as "mg", asks for a CUIT and a date through a form whose answer replaces the 99 and
  // 88 on the line. No answer or a CUIT of 0 ends the run with no call, box or error line.
  struct Case {
    std::optional<platform::CuitForm> form;
    bool called;
    std::string position9, position10;
  } cases[] = {
      {std::nullopt, false, "", ""},
      {platform::CuitForm{0, {2025, 3, 7}}, false, "", ""},
      {platform::CuitForm{12345678, {2025, 3, 7}}, true, "   12345678", "20250307"},
      {platform::CuitForm{20123456789, {2024, 12, 31}}, true, "20123456789", "20241231"},
      {platform::CuitForm{1, {2026, 1, 2}}, true, "          1", "20260102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position9);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    os_->files.files["certif.pfx"] = "pfx";
    os_->dialogs.form_answer = c.form;
    Run({"0,,,S,,,,mg,99,88"});
    EXPECT_EQ(os_->dialogs.form_titles, std::vector<std::string>{"CUIT sin separadores"});
    EXPECT_TRUE(os_->dialogs.boxes.empty());
    EXPECT_EQ(os_->files.Content("tamuerro.txt"), "<absent>");
    ASSERT_EQ(calls_.size(), c.called ? 1u : 0u);
    if (c.called) {
      EXPECT_EQ(calls_[0].query, "CONSULTARMONTO");
      EXPECT_EQ(calls_[0].values, (std::vector<std::string>{c.position9, c.position10}));
      EXPECT_FALSE(calls_[0].silent) << "MG always shows its result boxes";
    }
  }
}

TEST_F(StartupTest, DispatchPassesTheCommonArgumentsAndTheValuesAsTheyStand) {
  os_->files.files["certif.pfx"] = "pfx";
  // The two words form one list, so "...20111111112," and "P,F,..." continue each other. E is
  // passed as "Emisor". Mode 1 gives environment "P", the CUIT comes from the installation, and an
  // empty position 3 leaves silent on.
  Run({"1,,,,,,,L1,E,20111111112,", "P,F,20250101,20250131"});
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].query, "CONSULTARCTASCTES");
  EXPECT_EQ(calls_[0].cuit, "20123456789");
  EXPECT_EQ(calls_[0].environment, "P");
  EXPECT_FALSE(calls_[0].debug);
  EXPECT_EQ(calls_[0].values,
            (std::vector<std::string>{"Emisor", "20111111112", "P", "F", "20250101", "20250131"}));
  EXPECT_TRUE(calls_[0].silent);

  calls_.clear();
  // Blanks inside a value are dropped ("2 0111111112" becomes "20111111112"), and M always gets
  // two values, the missing one as "".
  Run({"0,,,N,,,,M,2 0111111112"});
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].values, (std::vector<std::string>{"20111111112", ""}));
  EXPECT_FALSE(calls_[0].silent);

  // A line end or tab left at the end of the list never reaches a value.
  const std::string endings[] = {"\r", "\n", "\r\n", "\t", " \t\r\n"};
  for (const std::string& ending : endings) {
    SCOPED_TRACE("ending " + std::to_string(ending.size()));
    calls_.clear();
    // L2 with E is padded to six values however the line ends.
    Run({"0,,,S,,,,L2,E" + ending});
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].values, (std::vector<std::string>{"Emisor", "", "", "", "", ""}));
    calls_.clear();
    Run({"0,,,S,,,,M,20111111112,20250101" + ending});
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].values, (std::vector<std::string>{"20111111112", "20250101"}));
  }
}

// A query that fails the way an unreachable host does, inside routines.
void FailingSend() {
  // The scopes' names turn up in the error log's call chain innermost first, as the next test
  // expects. The thrown failure carries code 6 and a host-resolution text.
  RoutineScope scope("LLAMARALWSNEG");
  throw platform::SendFailure(6, "Could not resolve host: fwshomo.afip.gov.ar");
}

TEST_F(StartupTest, AnUnexpectedFailureIsReportedAndTheRunEndsWithStatusZero) {
  os_->files.files["certif.pfx"] = "pfx";
  // Entry 0 serves code T, so this lambda runs in place of its recorder.
  table_[0].query = [](RunContext&, const std::string&, const std::string&, bool,
                       const std::vector<std::string>&) {
    RoutineScope scope("CONSULTARTABLAS");
    FailingSend();
  };
  // Without EXIT_STATUS the run ends with 0 even after an unexpected failure.
  EXPECT_EQ(RunProgram(os_->services, install_, {"0,,,S,,,,T"}, table_, options_), 0);

  const std::string text =
      "Subsystem: HTTP client\r\nCode: 6\r\nDescription: Could not resolve host: "
      "fwshomo.afip.gov.ar\r\nOperation: LLAMARALWSNEG";
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kStop);
  EXPECT_EQ(os_->dialogs.boxes[0].title, "Program Error");
  EXPECT_EQ(os_->dialogs.boxes[0].text, text);
  const std::string log = os_->files.Content("ErrorLog.htm");
  // The log repeats the box's four fields, each ending in "<br>\r\n".
  EXPECT_NE(log.find("<b>Failure:</b><br>\r\nSubsystem: HTTP client<br>\r\nCode: 6<br>\r\n"
                     "Description: Could not resolve host: fwshomo.afip.gov.ar<br>\r\n"
                     "Operation: LLAMARALWSNEG<br>\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("<b>Call chain:</b><br>\r\nLLAMARALWSNEG<br>\r\nCONSULTARTABLAS<br>\r\n"
                     "MAIN<br>\r\n</p>\r\n"),
            std::string::npos)
      << log;
  // No post was under way, so no host is named.
  EXPECT_EQ(os_->files.Content("tamuerro.txt"),
            "ERROR INESPERADO - Could not resolve host: fwshomo.afip.gov.ar\r\n");
}

// A plain exception is reported with subsystem "vezorad", code 0 and operation MAIN. The log
// escapes "<" and ">", while the error file keeps the text as thrown.
TEST_F(StartupTest, AnyOtherFailureIsReportedToo) {
  os_->files.files["certif.pfx"] = "pfx";
  table_[0].query = [](RunContext&, const std::string&, const std::string&, bool,
                       const std::vector<std::string>&) { throw std::runtime_error("disk <full>"); };
  EXPECT_EQ(RunProgram(os_->services, install_, {"0,,,S,,,,T"}, table_, options_), 0);
  ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
  EXPECT_EQ(os_->dialogs.boxes[0].title, "Program Error");
  EXPECT_EQ(os_->dialogs.boxes[0].text,
            "Subsystem: vezorad\r\nCode: 0\r\nDescription: disk <full>\r\nOperation: MAIN");
  const std::string log = os_->files.Content("ErrorLog.htm");
  EXPECT_NE(log.find("Description: disk &lt;full&gt;<br>\r\nOperation: MAIN<br>\r\n"
                     "<b>Call chain:</b><br>\r\nMAIN<br>\r\n</p>\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "ERROR INESPERADO - disk <full>\r\n");
}

TEST_F(StartupTest, AFailedSendNamesTheHostOfItsPostInTheErrorFile) {
  struct Case {
    std::string words;
    std::vector<std::string> urls;  // posted in turn; the last one fails
    std::string error_file;
    std::string line;
  } cases[] = {
      {"0,,,S,,,,T", {"https://127.0.0.1:1/wsfecred/FECredService"}, "tamuerro.txt",
       "ERROR INESPERADO - Failed to connect (7) - 127.0.0.1:1"},
      {"0,,,S,,out,,T",
       {"https://wsaahomo.afip.gov.ar/ws/services/LoginCms",
        "https://fwshomo.afip.gov.ar/wsfecred/FECredService"},
       "out/tamuerro.txt", "ERROR INESPERADO - Failed to connect (7) - fwshomo.afip.gov.ar"},
      {"1,,,S,,,,T", {"https://wsaa.afip.gov.ar/ws/services/LoginCms?WSDL"}, "tamuerro.txt",
       "ERROR INESPERADO - Failed to connect (7) - wsaa.afip.gov.ar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    os_ = std::make_unique<platform::FakePlatform>();
    os_->files.files["certif.pfx"] = "pfx";
    os_->files.folders = {"out/"};
    // The lambda copies the URLs and the current fake's address, since os_ is replaced for each
    // case.
    const std::vector<std::string> urls = c.urls;
    platform::FakeSystem* fake = &os_->system;
    table_[0].query = [urls, fake](RunContext& run, const std::string&, const std::string&, bool,
                                   const std::vector<std::string>&) {
      for (std::size_t i = 0; i < urls.size(); ++i) {
        // Only the last post fails, because send_failure is set just before it.
        if (i + 1 == urls.size()) {
          fake->send_failure = platform::SendFailure(7, "Failed to connect (7)");
        }
        run.os.system.CreateHttpClient()->Post(urls[i], {}, "<x/>");
      }
    };
    EXPECT_EQ(RunProgram(os_->services, install_, {c.words}, table_, options_), 0);
    EXPECT_EQ(os_->system.posts.size(), c.urls.size());
    EXPECT_EQ(os_->files.Content(c.error_file), c.line + "\r\n");
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].title, "Program Error");
  }
}

// Dialogs that fail at their first box, as a broken display might.
class FailingFirstBox : public platform::FakeDialogs {
 public:
  bool ShowBox(platform::BoxKind kind, std::string_view title, std::string_view text) override {
    if (!failed_) {
      failed_ = true;
      throw std::runtime_error("no display");
    }
    return FakeDialogs::ShowBox(kind, title, text);
  }

 private:
  bool failed_ = false;
};

TEST_F(StartupTest, AFailureBeforeTheErrorFileIsNamedWritesNoLine) {
  PutPreviousRun();
  FailingFirstBox dialogs;
  // Services are built from the fixture's system and files with these dialogs, so boxes are
  // recorded on dialogs, not on os_->dialogs.
  platform::Services services{os_->system, os_->files, dialogs};
  EXPECT_EQ(RunProgram(services, install_, {"/H"}, table_, options_), 0);
  // /H fails while showing its box, before any error file is named, so the previous run's error
  // file keeps "old".
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "old") << "the previous run's file is untouched";
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].title, "Program Error");
  EXPECT_NE(os_->files.Content("ErrorLog.htm").find("Description: no display"), std::string::npos);
}

TEST_F(StartupTest, AFolderThatDoesNotExistStopsTheRunBeforeAnyQuery) {
  // The input folder is checked first, then the output folder. The error line is written only when
  // the output folder exists.
  struct Case {
    std::string words;
    std::vector<std::string> folders;  // those that exist
    std::string text;                  // of the stop box
    std::string error_file;
    std::string error_content;
  } cases[] = {
      {"0,,,S,in,out,,T", {"out/"}, "NO EXISTE LA CARPETA in/", "out/tamuerro.txt",
       "NO EXISTE LA CARPETA in/\r\n"},
      {"0,,,S,/srv/in,,,M", {}, "NO EXISTE LA CARPETA /srv/in/", "tamuerro.txt",
       "NO EXISTE LA CARPETA /srv/in/\r\n"},
      // Without its folder the error file cannot be written.
      {"0,,,S,in,out,,T", {"in/"}, "NO EXISTE LA CARPETA out/", "out/tamuerro.txt", "<absent>"},
      {"0,,,S,,e,,CO", {}, "NO EXISTE LA CARPETA e/", "e/tamuerro.txt", "<absent>"},
      // Both missing: the input folder is named first.
      {"0,,,S,in,out,,T", {}, "NO EXISTE LA CARPETA in/", "out/tamuerro.txt", "<absent>"},
      // Checked for a code that selects no query too.
      {"0,,,S,in,,,ZZ", {}, "NO EXISTE LA CARPETA in/", "tamuerro.txt",
       "NO EXISTE LA CARPETA in/\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words + " " + c.text);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    os_->files.files["certif.pfx"] = "pfx";
    os_->files.folders = c.folders;
    Run({c.words});
    // Even silent runs ("S") show this stop box.
    ASSERT_EQ(os_->dialogs.boxes.size(), 1u);
    EXPECT_EQ(os_->dialogs.boxes[0].kind, BoxKind::kStop);
    EXPECT_EQ(os_->dialogs.boxes[0].title, "VEZORAD 1.2");
    EXPECT_EQ(os_->dialogs.boxes[0].text, c.text);
    EXPECT_EQ(os_->files.Content(c.error_file), c.error_content);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(os_->system.posts.empty());
  }
}

TEST_F(StartupTest, ExistingFoldersLetTheRunGoOn) {
  const std::vector<std::vector<std::string>> folder_sets = {{"in/", "out/"}, {"e/", "f/"}};
  const std::string words[] = {"0,,,S,in,out,,T", "0,,,S,e,f,,T"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(words[i]);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    os_->files.files["certif.pfx"] = "pfx";
    os_->files.folders = folder_sets[i];
    Run({words[i]});
    EXPECT_TRUE(os_->dialogs.boxes.empty());
    EXPECT_EQ(calls_.size(), 1u);
  }
}

// Codes that select no query: empty, a tab, "A", "zz", "MGX", and "L3" after its line end is
// dropped. "X 1" loses its blank and becomes "X1". The line goes to the output folder's error file
// with no box and no form.
TEST_F(StartupTest, ACodeThatSelectsNoQueryLeavesItsLine) {
  struct Case {
    std::string words;
    std::string error_file;
    std::string line;
  } cases[] = {
      {",,,", "tamuerro.txt", "TRANSACCION DESCONOCIDA: "},
      {"0,,,S,,,,", "tamuerro.txt", "TRANSACCION DESCONOCIDA: "},
      {"0,,,S,,,,\t", "tamuerro.txt", "TRANSACCION DESCONOCIDA: "},
      {"0,,,S,,,,A", "tamuerro.txt", "TRANSACCION DESCONOCIDA: A"},
      {"0,,,S,,,,zz", "tamuerro.txt", "TRANSACCION DESCONOCIDA: zz"},
      {"0,,,S,,,,X 1,9,8", "tamuerro.txt", "TRANSACCION DESCONOCIDA: X1"},
      {"0,,,S,,,,L3\r\n", "tamuerro.txt", "TRANSACCION DESCONOCIDA: L3"},
      {"0,,,S,,,,MGX", "tamuerro.txt", "TRANSACCION DESCONOCIDA: MGX"},
      {"0,,,S,,out,,Q", "out/tamuerro.txt", "TRANSACCION DESCONOCIDA: Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    os_ = std::make_unique<platform::FakePlatform>();
    calls_.clear();
    PutPreviousRun();
    os_->files.files["certif.pfx"] = "pfx";
    os_->files.folders = {"out/"};
    // An empty CUIT shows that no CUIT check runs when no query is selected.
    install_.CUIT = "";  // a query would need it; no query is selected
    Run({c.words});
    EXPECT_EQ(os_->files.Content(c.error_file), c.line + "\r\n");
    EXPECT_TRUE(os_->dialogs.boxes.empty());
    EXPECT_TRUE(os_->dialogs.form_titles.empty());
    EXPECT_TRUE(calls_.empty());
  }
}

// A query that writes `rows` lines of a list, then does `then`.
QueryFunction ListWriter(int rows, std::function<void(RunContext&)> then) {
  // Each WRITEFILE adds one line ending in "\r\n", so three rows give "1,1\r\n1,2\r\n1,3\r\n". The
  // rows go to the staged path, and `then` runs after them, e.g. to throw.
  return [rows, then](RunContext& run, const std::string&, const std::string&, bool,
                      const std::vector<std::string>&) {
    const std::string path = run.settings.CPATHOUT + "tamugfc_listadocbtes.csv";
    for (int i = 1; i <= rows; ++i) {
      // While it runs, nothing stands under the result's name.
      EXPECT_FALSE(run.os.files.Exists(path));
      WRITEFILE(run, StagedPath(run, path), "1," + std::to_string(i));
    }
    if (then) then(run);
  };
}

// Lists get their names when the run ends, and a run asked to stop says so
// before they do; nothing of the interruption is a failure of the program.
TEST_F(StartupTest, ListsGetTheirNamesWhenTheRunEndsAndAStopIsSaid) {
  // The expected line ends with the signal number, 15 here.
  const std::string rows = "1,1\r\n1,2\r\n1,3\r\n";
  const std::string interrupted = "EJECUCION INTERRUMPIDA - SE\xD1" "AL 15\r\n";
  struct Case {
    std::string what;
    std::function<void(RunContext&)> then;
    // Passed to the fake, which decides after how many checks the run is asked to stop.
    int interrupt_after_checks;  // -1: never asked to stop
    std::string list;
    std::string error_file;
  } cases[] = {
      {"completed", nullptr, -1, rows, "<absent>"},
      {"signal noted during the list", nullptr, 1, rows, interrupted},
      {"exchange abandoned", [](RunContext&) { throw platform::Interrupted(15); }, -1, rows,
       interrupted},
      {"signal before the transaction", nullptr, 0, "<absent>", interrupted},
      {"send failed", [](RunContext&) { throw platform::SendFailure(7, "Failed to connect"); }, -1,
       rows, "ERROR INESPERADO - Failed to connect\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os_ = std::make_unique<platform::FakePlatform>();
    os_->files.files["certif.pfx"] = "pfx";
    os_->system.interrupt_after_checks = c.interrupt_after_checks;
    os_->system.interrupt_signal = 15;
    // Entry 2 serves L2.
    table_[2].query = ListWriter(3, c.then);
    RunProgram(os_->services, install_, {"0,,,S,,,,L2"}, table_, options_);
    EXPECT_EQ(os_->files.Content("tamugfc_listadocbtes.csv"), c.list);
    EXPECT_EQ(os_->files.Content("tamuerro.txt"), c.error_file);
    // No staged ".tmp" file may remain under any name, whatever case ended the run.
    for (const auto& [path, content] : os_->files.files) {
      EXPECT_EQ(path.find(".tmp"), std::string::npos) << path << " left behind";
    }
    // An interruption shows no box and writes no error log.
    if (c.error_file == interrupted) {
      EXPECT_TRUE(os_->dialogs.boxes.empty());
      EXPECT_EQ(os_->files.Content("ErrorLog.htm"), "<absent>");
    }
  }
}

// A run asked to stop before its transaction starts leaves its line and no
// earlier run's list beside it, which a caller could take for this run's.
TEST_F(StartupTest, ASignalBeforeTheTransactionLeavesNoEarlierList) {
  os_ = std::make_unique<platform::FakePlatform>();
  os_->files.files["certif.pfx"] = "pfx";
  // An earlier run's list sits under the final name; a signal before the transaction must remove
  // it and not keep it.
  os_->files.files["tamugfc_listadocbtes.csv"] = "1,earlier run\r\n";
  os_->system.interrupt_after_checks = 0;
  os_->system.interrupt_signal = 2;
  table_[2].query = ListWriter(3, nullptr);
  RunProgram(os_->services, install_, {"0,,,S,,,,L2"}, table_, options_);
  EXPECT_EQ(os_->files.Content("tamugfc_listadocbtes.csv"), "<absent>");
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "EJECUCION INTERRUMPIDA - SE\xD1" "AL 2\r\n");
}

// --help, -h, --version and -V alone answer on standard output and do
// nothing else: no lock, no box, no file deleted or written.
TEST_F(StartupTest, TheGnuOptionsAnswerOnStandardOutputAndTouchNothing) {
  // Each option alone writes to the console only. No lock is taken, no box shown, no file changed,
  // and no status file written, even with EXIT_STATUS and STATUS_FILE set; the run ends with 0.
  struct Case {
    std::string word;
    bool help;
  } cases[] = {{"--help", true}, {"-h", true}, {"--version", false}, {"-V", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    os_ = std::make_unique<platform::FakePlatform>();
    PutPreviousRun();
    os_->files.files["certif.pfx"] = "pfx";
    const auto before = os_->files.files;
    install_.EXIT_STATUS = true;
    install_.STATUS_FILE = "estado.json";
    EXPECT_EQ(RunProgram(os_->services, install_, {c.word}, table_, options_), 0);
    if (c.help) {
      EXPECT_EQ(os_->system.console,
                GnuHelpText(table_, InstallationSettingKeys(), "VEZORAD 1.2", kStamp));
    } else {
      // The version answer is the lower-case program name and the number, ending in "\n".
      EXPECT_EQ(os_->system.console, "vezorad 1.2\n");
    }
    EXPECT_EQ(os_->files.files, before);
    EXPECT_TRUE(os_->dialogs.boxes.empty());
    EXPECT_TRUE(os_->system.locks_taken.empty());
    EXPECT_TRUE(calls_.empty());
  }
  // With anything beside it, the word is part of the parameter list as
  // always: "-h" is an unknown code A run, which deletes and writes.
  os_ = std::make_unique<platform::FakePlatform>();
  os_->files.files["certif.pfx"] = "pfx";
  install_.STATUS_FILE.clear();
  // Two words: "-h" is now the first field of a list with no code, so the previous run's files are
  // cleaned up and the unknown-code line is written.
  Run({"-h", ""});
  EXPECT_EQ(os_->system.console, "");
  EXPECT_EQ(os_->files.Content("tamuerro.txt"), "TRANSACCION DESCONOCIDA: \r\n");
}

// With EXIT_STATUS the exit status tells the class of the run's failure;
// without it every run ends with 0. The status file tells the same.
TEST_F(StartupTest, TheExitStatusTellsTheClassOfFailureWhenAskedFor) {
  // Builds a query that sets a failure class through RaiseFailure, then writes its line to the
  // error file.
  const auto raising = [](FailureClass failure, std::string line) {
    return [failure, line](RunContext& run, const std::string&, const std::string&, bool,
                           const std::vector<std::string>&) {
      RaiseFailure(run, failure);
      WRITEFILE(run, run.settings.CFILEERROR, line);
    };
  };
  // Expected class per case: 0 success, 1 unknown code or missing folder, 2 certificate or ticket,
  // 3 transport, 4 service, 5 unwritable result, 7 uncertain write, 8 unexpected or an error line
  // with no class.
  struct Case {
    std::string name;
    std::string words;
    QueryFunction query;  // for T; none: the recorder
    int status;
    std::string first_error_line;  // empty: none
  } cases[] = {
      {"success", "0,,,S,,,,T", {}, 0, ""},
      {"unknown code", "0,,,S,,,,ZZ", {}, 1, "TRANSACCION DESCONOCIDA: ZZ"},
      {"missing folder", "0,,,S,nada,,,T", {}, 1, "NO EXISTE LA CARPETA nada/"},
      {"missing certificate", "0,,otro.pfx,S,,,,T", {}, 2, "FALTA ARCHIVO CERTIFICADO"},
      {"ticket", "0,,,S,,,,T",
       raising(FailureClass::kCertificate, "PROBLEMAS CON EL TICKET DE ACCESO - x"), 2,
       "PROBLEMAS CON EL TICKET DE ACCESO - x"},
      {"transport", "0,,,S,,,,T",
       [](RunContext&, const std::string&, const std::string&, bool,
          const std::vector<std::string>&) { FailingSend(); },
       3, "ERROR INESPERADO - Could not resolve host: fwshomo.afip.gov.ar"},
      {"service", "0,,,S,,,,T", raising(FailureClass::kService, "600 - ValidacionDeToken"), 4,
       "600 - ValidacionDeToken"},
      {"unwritable result", "0,,,S,,,,T",
       [](RunContext& run, const std::string&, const std::string&, bool,
          const std::vector<std::string>&) {
         run.os.files.Append("x.csv", "1\r\n");
         DropUnwritableResult(run, "x.csv");
       },
       5, "NO SE PUDO GRABAR x.csv - "},
      {"write unknown", "0,,,S,,,,T", raising(FailureClass::kWriteUnknown, "RESULTADO INCIERTO"),
       7, "RESULTADO INCIERTO"},
      {"unexpected", "0,,,S,,,,T",
       [](RunContext&, const std::string&, const std::string&, bool,
          const std::vector<std::string>&) { throw std::runtime_error("bad"); },
       8, "ERROR INESPERADO - bad"},
      {"unclassed line", "0,,,S,,,,T",
       [](RunContext& run, const std::string&, const std::string&, bool,
          const std::vector<std::string>&) {
         WRITEFILE(run, run.settings.CFILEERROR, "ALGO");
       },
       8, "ALGO"},
  };
  for (const Case& c : cases) {
    for (const bool asked : {false, true}) {
      SCOPED_TRACE(c.name + (asked ? " EXIT_STATUS=SI" : ""));
      os_ = std::make_unique<platform::FakePlatform>();
      os_->files.files["certif.pfx"] = "pfx";
      // A copy, so table_ keeps its recorders for the next case.
      DispatchTable table = table_;
      if (c.query) table[0].query = c.query;
      install_.EXIT_STATUS = asked;
      install_.STATUS_FILE = "estado.json";
      EXPECT_EQ(RunProgram(os_->services, install_, {c.words}, table, options_),
                asked ? c.status : 0);
      // The status file is written whether or not EXIT_STATUS is on. class_code always holds the
      // class, and exit_status holds it only when asked, otherwise 0.
      const std::string status = os_->files.Content("estado.json");
      ASSERT_NE(status, "<absent>");
      const std::string code = "\"class_code\":" + std::to_string(c.status) + ",";
      EXPECT_NE(status.find(code), std::string::npos) << status;
      const std::string exit = "\"exit_status\":" + std::to_string(asked ? c.status : 0) + ",";
      EXPECT_NE(status.find(exit), std::string::npos) << status;
      if (!c.first_error_line.empty()) {
        // Only the start of the first error line is matched, since the unwritable-result line goes
        // on after "x.csv - ".
        EXPECT_NE(status.find("\"error_lines\":[\"" + c.first_error_line), std::string::npos)
            << status;
      }
    }
  }
}

// A second copy touches no file: it ends with its own status and leaves the
// running copy's status file alone.
TEST_F(StartupTest, ASecondCopyEndsWithItsStatusAndWritesNoStatusFile) {
  os_->files.files["estado.json"] = "the running copy's";
  os_->system.lock_available = false;
  install_.EXIT_STATUS = true;
  install_.STATUS_FILE = "estado.json";
  // A refused second copy ends with 6 when EXIT_STATUS is on and 0 when it is off, and leaves the
  // status file untouched.
  EXPECT_EQ(RunProgram(os_->services, install_, {"0,,,S,,,,T"}, table_, options_), 6);
  EXPECT_EQ(os_->files.Content("estado.json"), "the running copy's");
  install_.EXIT_STATUS = false;
  EXPECT_EQ(RunProgram(os_->services, install_, {"0,,,S,,,,T"}, table_, options_), 0);
}

}  // namespace
}  // namespace vezorad
