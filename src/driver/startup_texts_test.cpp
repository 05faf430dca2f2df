// SPDX-License-Identifier: Apache-2.0
#include "driver/startup_texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "driver/installation_settings.h"
#include "driver/startup.h"
#include "platform/fake/fake_platform.h"
#include "util/codepage.h"

namespace vezorad {
namespace {

TEST(StartupTexts, VersionLines) {
  // The fields go in the order major, minor, build, platform, service pack. A long service pack
  // string shows that it is copied unchanged.
  EXPECT_EQ(VersionLines({6, 1, 7601, 0, "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"}),
            "MAYOR: 6\r\nMENOR: 1\r\nBUILD: 7601\r\nPLATAFORMA: 0\r\n"
            "SERVICE PACK: #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1");
}

TEST(StartupTexts, DebugConfirmationShowsThePositionsButNeverThePassword) {
  struct Case {
    std::string password;
    std::string shown;
  } cases[] = {{"secreto", "********"}, {"x", "********"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    Positions p;
    p[1] = "1";
    // Positions 2 and 9 hold values that must not show up, which proves the text skips them.
    p[2] = "unused";
    p[3] = "c.pfx";
    p[4] = "N";
    p[5] = "C:\\in";
    p[6] = "out";
    p[7] = c.password;
    p[8] = "MG";
    p[9] = "never shown";
    EXPECT_EQ(DebugConfirmationText(p),
              "MODO                : 1\r\n"
              "CERTIFICADO         : c.pfx\r\n"
              "MODO SILENCIOSO     : N\r\n"
              "PATH ENTRADA        : C:\\in\r\n"
              "PATH SALIDA         : out\r\n"
              "PASSWORD CERTIF.    : " + c.shown + "\r\n"
              "COMANDO             : MG\r\n");
  }
}

TEST(StartupTexts, HelpBox) {
  EXPECT_EQ(HelpBoxTitle("VEZORAD 1.2", "20200121-02:47:43"),
            "VEZORAD  VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43");
  EXPECT_EQ(HelpBoxText("VEZORAD 1.2", "20200121-02:47:43"),
            "\r\n"
            "SINTAXIS DE USO:\r\n"
            "vezorad [modo uso],[no usado],[archivo certificado],[modo silencioso],\r\n"
            "[path archivos de entrada],[path archivos de salida],[password certificado],"
            "[transaccion],[par\xE1metros varios]\r\n"
            "\r\n"
            "Modo de uso: 0=prueba  1=producci\xF3n  DEFAULT=0\r\n"
            "Archivo Certificado: DEFAULT=certif.pfx\r\n"
            "Modo silencioso: S=si  N=no  DEFAULT=S\r\n"
            "Path archivos de entrada: DEFAULT=carpeta corriente\r\n"
            "Path archivos de salida: DEFAULT=carpeta corriente\r\n"
            "VERSION VEZORAD 1.2\r\n"
            "COMPILACION 20200121-02:47:43\r\n");
}

TEST(StartupTexts, VersionBox) {
  EXPECT_EQ(VersionBoxTitle("VEZORAD 1.2", "20200121-02:47:43"),
            "VERSION VEZORAD 1.2  COMPILACION 20200121-02:47:43");
  EXPECT_EQ(VersionBoxText("VEZORAD 1.2", "20200121-02:47:43"),
            "\r\nVERSION VEZORAD 1.2\r\nCOMPILACION 20200121-02:47:43\r\n");
}

// The manual page (man/vezorad.1), its text converted to 1252 as the
// program's texts are.
std::string ManualPage() {
  // The file is read in binary so its bytes reach the conversion unchanged. EXPECT_TRUE lets a
  // missing file yield empty text, so the later comparisons fail instead.
  std::ifstream in(VEZORAD_MAN_PAGE, std::ios::binary);
  EXPECT_TRUE(in) << VEZORAD_MAN_PAGE;
  std::stringstream text;
  text << in.rdbuf();
  // After conversion to 1252, accented names compare byte for byte with the help box's, for
  // example "par\xE1metros varios".
  return Utf8ToCp1252(text.str());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline splits only on LF, so a CR before it would stay at the end of the line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The names the help box shows, in order: positions 1 to 8, then the values.
std::vector<std::string> HelpNames() {
  std::vector<std::string> names(kPositionNames.begin(), kPositionNames.end());
  names.emplace_back(kValuesName);
  return names;
}

TEST(StartupTexts, TheHelpBoxShowsEveryPositionByItsName) {
  const std::string text = HelpBoxText("VEZORAD 1.2", "20200121-02:47:43");
  std::vector<std::string> shown;
  // Captures the text between each "[" and "]". In the help text only the syntax uses brackets, so
  // the captures are exactly the names, in order.
  const std::regex bracketed(R"re(\[([^\]]*)\])re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), bracketed);
       it != std::sregex_iterator(); ++it) {
    shown.push_back((*it)[1]);
  }
  EXPECT_EQ(shown, HelpNames());
}

// The manual page's POSITIONS section names each position in the tag of its
// paragraph (".TP", then ".B <number> [<name>]"); they are the help box's
// names in the help box's order, and so are the SYNOPSIS's.
TEST(StartupTexts, TheManualPageNamesThePositionsAsTheHelpBoxDoes) {
  const std::vector<std::string> lines = Lines(ManualPage());
  std::vector<std::string> positions;
  std::vector<std::string> synopsis;
  std::string section;
  // A tag is ".B", a number, optionally "\(en" and another number, then the bracketed name;
  // capture group 2 holds the name.
  const std::regex tag(R"re(^\.B [0-9]+(\\\(en[0-9]+)? \[([^\]]+)\]$)re");
  // In the synopsis a name sits in "[ ... ]" with spaces inside and optional quotes. The lazy
  // match stops before a closing quote.
  const std::regex synopsis_name(R"re(\[ "?([^"\]]+?)"? \])re");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A ".SH " line switches the current section to the text after its four characters, and is not
    // a tag itself.
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      continue;
    }
    std::smatch m;
    // Only the line right after ".TP" is a tag. The i > 0 check keeps lines[i - 1] in range, and
    // ASSERT stops at the first tag that doesn't match.
    if (section == "POSITIONS" && i > 0 && lines[i - 1] == ".TP") {
      ASSERT_TRUE(std::regex_match(line, m, tag)) << "a position's tag: " << line;
      positions.push_back(m[2]);
    }
    if (section == "SYNOPSIS") {
      for (auto it = std::sregex_iterator(line.begin(), line.end(), synopsis_name);
           it != std::sregex_iterator(); ++it) {
        synopsis.push_back((*it)[1]);
      }
    }
  }
  // Both lists must equal the help box's names in the same order, so renaming or reordering
  // kPositionNames means changing the manual page too.
  EXPECT_EQ(positions, HelpNames());
  EXPECT_EQ(synopsis, HelpNames());
}

// The manual page's title line names the version the program shows with /V
// and /H, which is the project's version (the package's).
TEST(StartupTexts, TheManualPageAndTheVersionBoxNameTheProjectsVersion) {
  const std::string version = VEZORAD_PROJECT_VERSION;
  std::string title_line;
  for (const std::string& line : Lines(ManualPage())) {
    // If several lines start with ".TH", the last one wins. If none does, title_line stays empty
    // and the match below fails.
    if (line.rfind(".TH ", 0) == 0) title_line = line;
  }
  std::smatch m;
  // The title must be exactly ".TH VEZORAD 1 <yyyy-mm-dd> "vezorad <version>" "User Commands"".
  // Capture 1 is the version, compared with the project's.
  const std::regex th(R"re(^\.TH VEZORAD 1 [0-9]{4}-[0-9]{2}-[0-9]{2} "vezorad ([^"]+)" "User Commands"$)re");
  ASSERT_TRUE(std::regex_match(title_line, m, th)) << title_line;
  EXPECT_EQ(m[1], version);

  struct Case {
    std::string word;
    std::string title;
    std::string text;
  } cases[] = {
      {"/V", VersionBoxTitle("VEZORAD " + version, "20200121-02:47:43"),
       VersionBoxText("VEZORAD " + version, "20200121-02:47:43")},
      {"/H", HelpBoxTitle("VEZORAD " + version, "20200121-02:47:43"),
       HelpBoxText("VEZORAD " + version, "20200121-02:47:43")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    platform::FakePlatform os;
    RunSettings settings;
    StartupOptions options;
    options.build_stamp = "20200121-02:47:43";
    // The run gets a single word, an empty query table and a fixed build stamp. The fake platform
    // records each box, and exactly one box may be shown.
    MAIN(os.services, settings, {c.word}, MakeDispatchTable(Queries{}), options);
    ASSERT_EQ(os.dialogs.boxes.size(), 1u);
    EXPECT_EQ(os.dialogs.boxes[0].title, c.title);
    EXPECT_EQ(os.dialogs.boxes[0].text, c.text);
  }
}

// The manual page's SETTINGS section has a paragraph for every key the
// program reads, and its EXIT STATUS section one for every exit status.
TEST(StartupTexts, TheManualPageNamesEverySettingAndExitStatus) {
  // The keys go into a set, so a key named in several tags counts once. The statuses stay a
  // vector, so their order and any repeats matter.
  std::set<std::string> settings;
  std::vector<int> statuses;
  std::string section;
  const std::vector<std::string> lines = Lines(ManualPage());
  const std::regex key(R"re([A-Z][A-Z_]+)re");
  // Starting at 1 keeps lines[i - 1] valid.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      continue;
    }
    if (lines[i - 1] != ".TP" || line.rfind(".B ", 0) != 0) continue;
    if (section == "SETTINGS") {
      // Font changes (\fB, \fR, \fI) separate the keys of one tag.
      const std::string tag = std::regex_replace(line.substr(3), std::regex(R"re(\\f[BRI])re"), " ");
      for (auto it = std::sregex_iterator(tag.begin(), tag.end(), key);
           it != std::sregex_iterator(); ++it) {
        settings.insert((*it)[0]);
      }
    }
    // stoi reads the leading number of the tag after ".B ".
    if (section == "EXIT STATUS") statuses.push_back(std::stoi(line.substr(3)));
  }
  // Every key the program reads must appear; keys that appear only in the manual page are not
  // checked.
  for (const std::string& k : InstallationSettingKeys()) {
    EXPECT_EQ(settings.count(k), 1u) << k;
  }
  std::vector<int> expected;
  // This order of classes is the order the EXIT STATUS paragraphs must follow.
  for (FailureClass c : {FailureClass::kNone, FailureClass::kSettings, FailureClass::kCertificate,
                         FailureClass::kTransport, FailureClass::kService,
                         FailureClass::kUnwritable, FailureClass::kAlreadyRunning,
                         FailureClass::kWriteUnknown, FailureClass::kOther}) {
    expected.push_back(ExitStatusOf(c));
  }
  EXPECT_EQ(statuses, expected);
}

}  // namespace
}  // namespace vezorad
