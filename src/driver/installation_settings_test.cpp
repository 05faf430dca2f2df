// SPDX-License-Identifier: Apache-2.0
#include "driver/installation_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

using Env = std::map<std::string, std::string>;

// Parses ini text with the environment taken from a map. A name missing from the map reads as
// empty, which ParseInstallationSettings treats as unset.
InstallationSettings Parse(const std::string& ini, const Env& env = {}) {
  return ParseInstallationSettings(ini, [&env](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  });
}

TEST(InstallationSettings, DefaultsWithoutFileOrEnvironment) {
  // With empty text and no variables, every field keeps the default InstallationSettings is built
  // with, so the values listed here are those defaults.
  const InstallationSettings s = Parse("");
  EXPECT_EQ(s.CUIT, "");
  EXPECT_EQ(s.WSAA_HOST_PROD, "wsaa.afip.gov.ar");
  EXPECT_EQ(s.WSAA_HOST_TEST, "wsaahomo.afip.gov.ar");
  EXPECT_EQ(s.WSFECRED_HOST_PROD, "serviciosjava.afip.gob.ar");
  EXPECT_EQ(s.WSFECRED_HOST_TEST, "fwshomo.afip.gov.ar");
  EXPECT_EQ(s.CA_FILE, "");
  EXPECT_EQ(s.CONNECT_TIMEOUT, 30);
  EXPECT_EQ(s.TIMEOUT, 300);
  EXPECT_EQ(s.UI, "");
  EXPECT_EQ(s.BOX_LOG, "");
  EXPECT_EQ(s.TLS_CIPHERS, "");
  EXPECT_EQ(s.WSFECRED_CONTRACT, "v1");
  EXPECT_EQ(s.OPENSSL, "openssl");
  EXPECT_EQ(s.MAX_ANSWER_MB, 256);
}

// The sample shipped with the program (config/vezorad.ini) names every key,
// each commented out with its default, except the contract, which it sets to
// the current one for new installations while the program's own default stays
// the first: uncommented, the sample changes nothing else.
TEST(InstallationSettings, TheSampleFileStatesEveryKeyWithItsDefaultAndTheCurrentContract) {
  // Read in binary so CRLF endings reach the parser unchanged, as they would from a file on disk.
  std::ifstream in(VEZORAD_SAMPLE_INI, std::ios::binary);
  ASSERT_TRUE(in) << VEZORAD_SAMPLE_INI;
  std::stringstream text;
  text << in.rdbuf();
  std::string uncommented;
  std::set<std::string> keys;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    // Removing one leading ';' turns each commented-out sample line into a live one. Lines
    // starting with '#' stay comments and are not counted as keys.
    if (!line.empty() && line.front() == ';') line.erase(0, 1);
    const std::size_t equals = line.find('=');
    if (!line.empty() && line.front() != '#' && equals != std::string::npos) {
      // The key is taken before any trimming, so the sample must write each key flush left with no
      // blank before '='.
      keys.insert(line.substr(0, equals));
    }
    uncommented += line + "\n";
  }
  // The expected set is spelled out here as well, so dropping a key from both kKeys and the sample
  // still fails.
  EXPECT_EQ(keys, (std::set<std::string>{"CUIT", "WSAA_HOST_PROD", "WSAA_HOST_TEST",
                                         "WSFECRED_HOST_PROD", "WSFECRED_HOST_TEST", "CA_FILE",
                                         "CONNECT_TIMEOUT", "TIMEOUT", "UI", "BOX_LOG",
                                         "TLS_CIPHERS", "WSFECRED_CONTRACT", "LOCK_WAIT",
                                         "OPENSSL", "MAX_ANSWER_MB", "EXIT_STATUS", "STATUS_FILE",
                                         "CSV_QUOTES"}));
  const std::vector<std::string> read = InstallationSettingKeys();
  // Ties the sample to kKeys: a key added to the reader but not to the sample, or the reverse,
  // fails here.
  EXPECT_EQ(keys, std::set<std::string>(read.begin(), read.end()));
  // The uncommented sample must parse to the defaults in every field except WSFECRED_CONTRACT,
  // which it sets to v2.
  const InstallationSettings sample = Parse(uncommented);
  const InstallationSettings defaults = Parse("");
  EXPECT_EQ(sample.CUIT, defaults.CUIT);
  EXPECT_EQ(sample.WSAA_HOST_PROD, defaults.WSAA_HOST_PROD);
  EXPECT_EQ(sample.WSAA_HOST_TEST, defaults.WSAA_HOST_TEST);
  EXPECT_EQ(sample.WSFECRED_HOST_PROD, defaults.WSFECRED_HOST_PROD);
  EXPECT_EQ(sample.WSFECRED_HOST_TEST, defaults.WSFECRED_HOST_TEST);
  EXPECT_EQ(sample.CA_FILE, defaults.CA_FILE);
  EXPECT_EQ(sample.CONNECT_TIMEOUT, defaults.CONNECT_TIMEOUT);
  EXPECT_EQ(sample.TIMEOUT, defaults.TIMEOUT);
  EXPECT_EQ(sample.UI, defaults.UI);
  EXPECT_EQ(sample.BOX_LOG, defaults.BOX_LOG);
  EXPECT_EQ(sample.TLS_CIPHERS, defaults.TLS_CIPHERS);
  // The raw sample also gives v2, so its contract line is live even before uncommenting.
  EXPECT_EQ(Parse(text.str()).WSFECRED_CONTRACT, "v2");
  EXPECT_EQ(sample.WSFECRED_CONTRACT, "v2");
  EXPECT_EQ(defaults.WSFECRED_CONTRACT, "v1");
  EXPECT_EQ(sample.LOCK_WAIT, defaults.LOCK_WAIT);
  EXPECT_EQ(sample.OPENSSL, defaults.OPENSSL);
  EXPECT_EQ(sample.MAX_ANSWER_MB, defaults.MAX_ANSWER_MB);
  EXPECT_EQ(sample.EXIT_STATUS, defaults.EXIT_STATUS);
  EXPECT_EQ(sample.STATUS_FILE, defaults.STATUS_FILE);
  EXPECT_EQ(sample.CSV_QUOTES, defaults.CSV_QUOTES);
}

TEST(InstallationSettings, TheAnswerBoundIsAPositiveWholeNumberOfMegabytes) {
  // 999999999 is the largest value WholeNumber accepts, while 9999999999 has ten digits and keeps
  // 256. An empty variable falls back to the file's 16, and a variable of 0 is refused just like
  // the file's.
  struct Case {
    std::string ini;
    Env env;
    long megabytes;
  } cases[] = {
      {"", {}, 256},
      {"MAX_ANSWER_MB=16\n", {}, 16},
      {"max_answer_mb = 1024 \r\n", {}, 1024},
      {"MAX_ANSWER_MB=999999999\n", {}, 999999999},
      {"MAX_ANSWER_MB=16\n", {{"VEZORAD_MAX_ANSWER_MB", "32"}}, 32},
      {"MAX_ANSWER_MB=16\n", {{"VEZORAD_MAX_ANSWER_MB", ""}}, 16},
      // No bound at all is not a value: 0 and anything else keep the default.
      {"MAX_ANSWER_MB=0\n", {}, 256},
      {"MAX_ANSWER_MB=-1\n", {}, 256},
      {"MAX_ANSWER_MB=1.5\n", {}, 256},
      {"MAX_ANSWER_MB=16MB\n", {}, 256},
      {"MAX_ANSWER_MB=9999999999\n", {}, 256},
      {"", {{"VEZORAD_MAX_ANSWER_MB", "0"}}, 256},
  };
  for (const Case& c : cases) {
    // The trace shows the ini text and the first variable's value, so a failing case can be told
    // apart.
    SCOPED_TRACE(c.ini + (c.env.empty() ? "" : " env " + c.env.begin()->second));
    EXPECT_EQ(Parse(c.ini, c.env).MAX_ANSWER_MB, c.megabytes);
  }
}

TEST(InstallationSettings, ReadsEveryKeyFromTheFile) {
  // Covers keys in any letter case, blanks and CRLF around keys and values, both comment
  // characters, a tab before '#', a line without '=' and an unknown key, none of which may disturb
  // the listed keys.
  const InstallationSettings s = Parse(
      "# vezorad.ini\r\n"
      "; another comment\n"
      "  CUIT = 20123456789  \r\n"
      "wsaa_host_prod=wsaa.example:8443\n"
      "Wsaa_Host_Test=wsaa-test.example\n"
      "WSFECRED_HOST_PROD=fe.example\n"
      "WSFECRED_HOST_TEST=fe-test.example\n"
      "CA_FILE=/etc/vezorad/ca.pem\n"
      "CONNECT_TIMEOUT=5\n"
      "TIMEOUT=60\n"
      "UI=console\n"
      "BOX_LOG=/var/log/box#1.jsonl\n"
      "TLS_CIPHERS=DEFAULT:@SECLEVEL=1\n"
      "wsfecred_contract = v2 \n"
      "OPENSSL=C:\\Program Files\\OpenSSL-Win64\\bin\\openssl.exe\n"
      "this line has no equals sign\n"
      "UNKNOWN=ignored\n"
      "\t#CUIT=30000000000\n");
  EXPECT_EQ(s.CUIT, "20123456789");
  EXPECT_EQ(s.WSAA_HOST_PROD, "wsaa.example:8443");
  EXPECT_EQ(s.WSAA_HOST_TEST, "wsaa-test.example");
  EXPECT_EQ(s.WSFECRED_HOST_PROD, "fe.example");
  EXPECT_EQ(s.WSFECRED_HOST_TEST, "fe-test.example");
  EXPECT_EQ(s.CA_FILE, "/etc/vezorad/ca.pem");
  EXPECT_EQ(s.CONNECT_TIMEOUT, 5);
  EXPECT_EQ(s.TIMEOUT, 60);
  EXPECT_EQ(s.UI, "console");
  EXPECT_EQ(s.BOX_LOG, "/var/log/box#1.jsonl");  // '#' inside a value is no comment
  EXPECT_EQ(s.TLS_CIPHERS, "DEFAULT:@SECLEVEL=1");  // split at the first '=' only
  EXPECT_EQ(s.WSFECRED_CONTRACT, "v2");
  EXPECT_EQ(s.OPENSSL, "C:\\Program Files\\OpenSSL-Win64\\bin\\openssl.exe");
}

TEST(InstallationSettings, TheEnvironmentWins) {
  const InstallationSettings s =
      Parse("CUIT=20123456789\nUI=gui\nTIMEOUT=60\n",
            {{"VEZORAD_CUIT", "30999999999"}, {"VEZORAD_UI", ""}, {"VEZORAD_TIMEOUT", "90"},
             {"VEZORAD_BOX_LOG", "/tmp/box.jsonl"}, {"CUIT", "11111111111"},
             {"VEZORAD_WSFECRED_CONTRACT", "v2"}, {"VEZORAD_OPENSSL", "/opt/ssl/bin/openssl"}});
  // VEZORAD_CUIT beats the file, while the bare variable CUIT is never looked up, because only
  // names with the VEZORAD_ prefix are read.
  EXPECT_EQ(s.CUIT, "30999999999");
  EXPECT_EQ(s.UI, "gui");  // an empty variable counts as unset
  EXPECT_EQ(s.TIMEOUT, 90);
  // BOX_LOG has no file line at all and comes from the environment alone.
  EXPECT_EQ(s.BOX_LOG, "/tmp/box.jsonl");
  EXPECT_EQ(s.WSFECRED_CONTRACT, "v2");
  EXPECT_EQ(s.OPENSSL, "/opt/ssl/bin/openssl");
}

TEST(InstallationSettings, ATimeoutThatIsNoPositiveWholeNumberKeepsItsDefault) {
  // The empty string and the ten-digit value fail WholeNumber's length check, "0" fails the
  // positive test, and the others fail the digit test. Each must leave both defaults.
  const std::string values[] = {"0", "-5", "abc", "10s", "1.5", "", "9999999999"};
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    const InstallationSettings s = Parse("CONNECT_TIMEOUT=" + v + "\nTIMEOUT=" + v + "\n");
    EXPECT_EQ(s.CONNECT_TIMEOUT, 30);
    EXPECT_EQ(s.TIMEOUT, 300);
  }
}

TEST(InstallationSettings, TheLockWaitIsAWholeNumberOfSecondsZeroIncluded) {
  // LOCK_WAIT goes through WholeNumber rather than Seconds, so 0 is accepted from the file or the
  // environment. "+3", "-5" and ten digits are refused and keep the default 0, and " 12 " shows
  // that variables are trimmed.
  struct Case {
    std::string ini;
    Env env;
    long wait;
  } cases[] = {
      {"", {}, 0},
      {"LOCK_WAIT=30\n", {}, 30},
      {"lock_wait = 600 \r\n", {}, 600},
      {"LOCK_WAIT=0\n", {}, 0},
      {"LOCK_WAIT=007\n", {}, 7},
      {"LOCK_WAIT=999999999\n", {}, 999999999},
      // The variable wins, an empty one counts as unset, and it may set 0.
      {"LOCK_WAIT=30\n", {{"VEZORAD_LOCK_WAIT", "5"}}, 5},
      {"LOCK_WAIT=30\n", {{"VEZORAD_LOCK_WAIT", ""}}, 30},
      {"LOCK_WAIT=30\n", {{"VEZORAD_LOCK_WAIT", "0"}}, 0},
      {"", {{"VEZORAD_LOCK_WAIT", " 12 "}}, 12},
      // Anything else keeps the default: never a negative wait.
      {"LOCK_WAIT=-5\n", {}, 0},
      {"LOCK_WAIT=abc\n", {}, 0},
      {"LOCK_WAIT=10s\n", {}, 0},
      {"LOCK_WAIT=1.5\n", {}, 0},
      {"LOCK_WAIT=+3\n", {}, 0},
      {"LOCK_WAIT=\n", {}, 0},
      {"LOCK_WAIT=9999999999\n", {}, 0},
      {"", {{"VEZORAD_LOCK_WAIT", "-1"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini + (c.env.empty() ? "" : " env " + c.env.begin()->second));
    EXPECT_EQ(Parse(c.ini, c.env).LOCK_WAIT, c.wait);
  }
}

// The opt-in settings: only "SI", in any letter case, switches a flag on.
TEST(InstallationSettings, TheOptInSettingsTakeOnlySi) {
  // The flags compare the upper-cased value with "SI" exactly, so "Si" is true while "S", "SIN",
  // "YES" and "1" are false. STATUS_FILE is plain text and is only trimmed.
  struct Case {
    std::string ini;
    Env env;
    bool exit_status;
    bool csv_quotes;
    std::string status_file;
  } cases[] = {
      {"", {}, false, false, ""},
      {"EXIT_STATUS=SI\nCSV_QUOTES=si\n", {}, true, true, ""},
      {"EXIT_STATUS = Si \r\nCSV_QUOTES=S\n", {}, true, false, ""},
      {"EXIT_STATUS=YES\nCSV_QUOTES=1\n", {}, false, false, ""},
      {"EXIT_STATUS=NO\nCSV_QUOTES=SIN\n", {}, false, false, ""},
      {"EXIT_STATUS=NO\n", {{"VEZORAD_EXIT_STATUS", "SI"}}, true, false, ""},
      {"CSV_QUOTES=SI\n", {{"VEZORAD_CSV_QUOTES", "NO"}}, false, false, ""},
      {"STATUS_FILE = estado.json \n", {}, false, false, "estado.json"},
      {"STATUS_FILE=a.json\n", {{"VEZORAD_STATUS_FILE", "/var/b.json"}}, false, false,
       "/var/b.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    const InstallationSettings s = Parse(c.ini, c.env);
    EXPECT_EQ(s.EXIT_STATUS, c.exit_status);
    EXPECT_EQ(s.CSV_QUOTES, c.csv_quotes);
    EXPECT_EQ(s.STATUS_FILE, c.status_file);
  }
}

TEST(InstallationSettings, TheWsfecredContractIsKeptAsWritten) {
  // The value is stored as written, case included, since Assign does no checking. An empty file
  // line leaves v1, and a blank variable trims to empty and so falls back to the file's v2.
  struct Case {
    std::string ini;
    Env env;
    std::string contract;
  } cases[] = {
      {"", {}, "v1"},
      {"WSFECRED_CONTRACT=v2\n", {}, "v2"},
      {"WSFECRED_CONTRACT = V2\r\n", {}, "V2"},
      // An unknown value is kept, so that the start-up can name it when it
      // refuses it; it is never replaced by the default.
      {"WSFECRED_CONTRACT=v3\n", {}, "v3"},
      {"", {{"VEZORAD_WSFECRED_CONTRACT", "dos"}}, "dos"},
      // An empty value chooses nothing: the default stays.
      {"WSFECRED_CONTRACT=\n", {}, "v1"},
      {"WSFECRED_CONTRACT=v2\n", {{"VEZORAD_WSFECRED_CONTRACT", " "}}, "v2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(Parse(c.ini, c.env).WSFECRED_CONTRACT, c.contract);
  }
}

TEST(InstallationSettings, TheContractAValueNames) {
  // ParseWsfecredContract is expected to accept only v1 and v2 in either case, refusing even a
  // trailing blank. RunSettings::Contract is expected to give kV1 for any value it refuses.
  struct Case {
    std::string value;
    std::optional<WsfecredContract> contract;
  } cases[] = {
      {"v1", WsfecredContract::kV1}, {"V1", WsfecredContract::kV1},
      {"v2", WsfecredContract::kV2}, {"V2", WsfecredContract::kV2},
      {"", std::nullopt},            {"v", std::nullopt},
      {"v3", std::nullopt},          {"2", std::nullopt},
      {"v2 ", std::nullopt},         {"v22", std::nullopt},
      {"w2", std::nullopt},
  };
  for (const Case& c : cases) {
    // The brackets make blanks in the value visible in the trace, such as the trailing one in "v2
    // ".
    SCOPED_TRACE("[" + c.value + "]");
    EXPECT_EQ(ParseWsfecredContract(c.value), c.contract);
    RunSettings settings;
    settings.install.WSFECRED_CONTRACT = c.value;
    EXPECT_EQ(settings.Contract(), c.contract.value_or(WsfecredContract::kV1));
  }
}

TEST(InstallationSettings, PathBesideTheProgram) {
  // Each path keeps everything up to its last '/' or '\', including a UNC prefix. A name without a
  // separator gives the bare file name.
  struct Case {
    std::string program;
    std::string ini;
  } cases[] = {
      {"/opt/vezorad/vezorad", "/opt/vezorad/vezorad.ini"},
      {"/vezorad", "/vezorad.ini"},
      {"vezorad", "vezorad.ini"},
      {"C:\\Program Files\\vezorad\\vezorad.exe", "C:\\Program Files\\vezorad\\vezorad.ini"},
      {"\\\\server\\apps\\vezorad.exe", "\\\\server\\apps\\vezorad.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(InstallationSettingsPath(c.program), c.ini);
  }
}

TEST(InstallationSettings, TheUserInterface) {
  // An empty setting depends on the desktop flag. Any spelling of gui, console or none, trimmed
  // and in any case, is taken as given, and every other text, near-misses included, is the
  // console.
  struct Case {
    std::string setting;
    bool desktop;
    UserInterface ui;
  } cases[] = {
      {"", true, UserInterface::kGui},          {"", false, UserInterface::kConsole},
      {"gui", false, UserInterface::kGui},      {" GUI ", true, UserInterface::kGui},
      {"console", true, UserInterface::kConsole}, {"Console", false, UserInterface::kConsole},
      {"none", true, UserInterface::kNone},     {"NONE", false, UserInterface::kNone},
      {"\tNone\r", true, UserInterface::kNone},
      // Near-misses are the console, never an unattended run by accident.
      {"no", true, UserInterface::kConsole},    {"nones", true, UserInterface::kConsole},
      {"n one", true, UserInterface::kConsole}, {"guis", true, UserInterface::kConsole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("UI=[" + c.setting + "] desktop " + (c.desktop ? "yes" : "no"));
    EXPECT_EQ(ChooseUserInterface(c.setting, c.desktop), c.ui);
  }
}

TEST(InstallationSettings, LoadReadsTheUtf8FileBesideTheProgram) {
  platform::FakePlatform os;
  os.system.program_path = "/opt/vezorad/vezorad";
  // The file starts with the byte-order mark, which must be skipped for CUIT to be read. BOX_LOG
  // holds a two-byte UTF-8 sequence that must arrive as a single 1252 byte.
  os.files.files["/opt/vezorad/vezorad.ini"] =
      "\xEF\xBB\xBF" "CUIT=20123456789\nBOX_LOG=/srv/a\xC3\xB1o/box.jsonl\n";
  // UI comes from the environment, showing that LoadInstallationSettings passes the system's
  // variables through.
  os.system.env["VEZORAD_UI"] = "console";
  const InstallationSettings s = LoadInstallationSettings(os.system, os.files);
  EXPECT_EQ(s.CUIT, "20123456789");
  EXPECT_EQ(s.BOX_LOG, "/srv/a\xF1o/box.jsonl");
  EXPECT_EQ(s.UI, "console");
}

// Which file a run reads: the one beside the program whenever something of
// that name stands there, else the system's shared one; never both.
TEST(InstallationSettings, TheFileBesideTheProgramWinsOverTheSharedOne) {
  const std::string beside = "/usr/lib/vezorad/vezorad.ini";
  const std::string shared = "/etc/vezorad/vezorad.ini";
  // kUnreadable puts a folder at the file's path: an entry that exists but cannot be read as a
  // file.
  enum class Entry { kNone, kFile, kUnreadable };
  // In "neither" the system's shared path is returned though nothing stands there. With no system
  // path, the beside path is returned even when a shared file exists, so the shared file is read
  // only when the system names it.
  struct Case {
    std::string what;
    Entry beside;
    Entry shared;
    std::string system_path;  // what the system names as its shared file
    std::string file;         // the file read
    std::string cuit;         // and what it gave
  } cases[] = {
      {"only beside", Entry::kFile, Entry::kNone, shared, beside, "20111111112"},
      {"both: beside wins", Entry::kFile, Entry::kFile, shared, beside, "20111111112"},
      {"none beside: shared", Entry::kNone, Entry::kFile, shared, shared, "30222222223"},
      {"neither", Entry::kNone, Entry::kNone, shared, shared, ""},
      // Something unreadable beside is still that installation's file: the
      // defaults apply, as for any unreadable file, and the shared one is
      // not taken instead.
      {"unreadable beside", Entry::kUnreadable, Entry::kFile, shared, beside, ""},
      {"unreadable shared", Entry::kNone, Entry::kUnreadable, shared, shared, ""},
      // A system without a shared file (Windows) reads only the one beside.
      {"no shared file on this system", Entry::kNone, Entry::kFile, "", beside, ""},
      {"no shared file, one beside", Entry::kFile, Entry::kFile, "", beside, "20111111112"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakePlatform os;
    os.system.program_path = "/usr/lib/vezorad/vezorad";
    os.system.system_settings_path = c.system_path;
    // Only kFile writes text and only kUnreadable adds a folder; kNone leaves the path without any
    // entry.
    const auto put = [&os](Entry entry, const std::string& path, const std::string& text) {
      if (entry == Entry::kFile) os.files.files[path] = text;
      if (entry == Entry::kUnreadable) os.files.folders.push_back(path);
    };
    put(c.beside, beside, "CUIT=20111111112\n");
    put(c.shared, shared, "CUIT=30222222223\nUI=none\n");
    // The choice of file is checked apart from the load, so a wrong choice and a wrong parse fail
    // separately.
    EXPECT_EQ(InstallationSettingsFile(os.system, os.files), c.file);
    const InstallationSettings s = LoadInstallationSettings(os.system, os.files);
    // The two files write different CUITs, so CUIT tells which one was parsed. Unreadable entries
    // give the empty default.
    EXPECT_EQ(s.CUIT, c.cuit);
    // The files are never merged: UI comes only with the shared file.
    EXPECT_EQ(s.UI, c.cuit == "30222222223" ? "none" : "");
  }
}

// A file that is there but cannot be read is noted, with the system's
// reason, for the start-up to stop the run with; a missing one is not.
TEST(InstallationSettings, AFileThatCannotBeReadIsNotedWithTheSystemsReason) {
  const std::string beside = "/usr/lib/vezorad/vezorad.ini";
  const std::string shared = "/etc/vezorad/vezorad.ini";
  // In the second case nothing stands beside the program, so the shared file is chosen and its
  // failure is noted with the shared path and the reason the fake gives.
  struct Case {
    std::string what;
    std::string unreadable;  // the path that cannot be read, if any
    bool beside_exists;
    std::string noted;
  } cases[] = {
      {"beside, no permission", beside, true, beside + " - Permission denied"},
      {"shared, no permission", shared, false, shared + " - Permission denied"},
      {"beside readable", "", true, ""},
      {"no file at all", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakePlatform os;
    os.system.program_path = "/usr/lib/vezorad/vezorad";
    os.system.system_settings_path = shared;
    if (c.beside_exists) os.files.files[beside] = "CUIT=20111111112\n";
    if (!c.unreadable.empty()) {
      os.files.files[c.unreadable] = "CUIT=20111111112\n";
      os.files.unreadable[c.unreadable] = "Permission denied";
    }
    // A variable is set in every case to show that the environment applies whether or not the file
    // could be read.
    os.system.env["VEZORAD_TIMEOUT"] = "60";
    const InstallationSettings s = LoadInstallationSettings(os.system, os.files);
    EXPECT_EQ(s.unreadable_file, c.noted);
    EXPECT_EQ(s.TIMEOUT, 60) << "the environment still applies";
    // CUIT is expected only when the file beside the program is both present and readable.
    EXPECT_EQ(s.CUIT, c.beside_exists && c.unreadable.empty() ? "20111111112" : "");
  }
}

TEST(InstallationSettings, TheEnvironmentWinsOverTheSharedFileToo) {
  platform::FakePlatform os;
  // Only the shared path receives a file and program_path is left unset, so TIMEOUT=60 can come
  // only from this file. That relies on the fake system naming this path as its shared file by
  // default.
  os.files.files["/etc/vezorad/vezorad.ini"] = "CUIT=30222222223\nTIMEOUT=60\n";
  os.system.env["VEZORAD_CUIT"] = "20123456789";
  const InstallationSettings s = LoadInstallationSettings(os.system, os.files);
  // The variable wins over the file's CUIT, while the file's TIMEOUT, set nowhere else, still
  // applies.
  EXPECT_EQ(s.CUIT, "20123456789");
  EXPECT_EQ(s.TIMEOUT, 60);
}

TEST(InstallationSettings, LoadWithoutAFileTakesTheEnvironmentAndDefaults) {
  platform::FakePlatform os;
  os.system.env["VEZORAD_CUIT"] = "20123456789";
  // With no file written, CUIT comes from the environment and TIMEOUT keeps its default 300.
  const InstallationSettings s = LoadInstallationSettings(os.system, os.files);
  EXPECT_EQ(s.CUIT, "20123456789");
  EXPECT_EQ(s.TIMEOUT, 300);
}

}  // namespace
}  // namespace vezorad
