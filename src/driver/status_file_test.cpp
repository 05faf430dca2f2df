// SPDX-License-Identifier: Apache-2.0
#include "driver/status_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

using nlohmann::json;

TEST(StatusFile, ThePathIsTakenFromTheOutputFolderUnlessAbsolute) {
  struct Case {
    std::string setting;
    std::string output_folder;
    std::string path;
  } cases[] = {
      {"", "out/", ""},
      {"estado.json", "", "estado.json"},
      {"estado.json", "out/", "out/estado.json"},
      {"sub/estado.json", "out/", "out/sub/estado.json"},
      {"/var/lib/vezorad/estado.json", "out/", "/var/lib/vezorad/estado.json"},
      {"C:\\estado\\e.json", "C:\\out\\", "C:\\estado\\e.json"},
      {"\\\\server\\e.json", "C:\\out\\", "\\\\server\\e.json"},
      {"e.json", "C:\\out\\", "C:\\out\\e.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    RunSettings settings;
    settings.install.STATUS_FILE = c.setting;
    settings.CPATHOUT = c.output_folder;
    EXPECT_EQ(StatusFilePath(settings), c.path);
  }
}

struct StatusDocumentTest : ::testing::Test {
  StatusDocumentTest() {
    settings.CTIPOSERVIDOR = "H";
    settings.CCERTIFICADO = "certs/empresa.pfx";
    settings.CCERTIFICADOPASSWORD = "s3cr\xE9to-pass";
    settings.LSILENCIOSO = true;
    settings.CPATHIN = "in/";
    settings.CPATHOUT = "out/";
    settings.CFILEERROR = "out/tamuerro.txt";
    settings.CCUITPROPIO = "20123456789";
    settings.CTICKETFILE = "out/tamugfc_20123456789_test.tkt";
    settings.install.WSFECRED_CONTRACT = "v2";
    outcome.settings_read = true;
    outcome.transaction = "M";
    outcome.values = {"30712345678", "20200121"};
    times.started = {2026, 12, 14, 19, 5, 7, 42, -10800};
    times.ended = {2026, 12, 14, 19, 5, 9, 3, -10800};
  }
  json Document(int exit_status = 0, std::string_view expiry = "") {
    const std::string text =
        StatusDocument(settings, outcome, times, "20200121-02:47:43", expiry, exit_status);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    return json::parse(text);
  }
  RunSettings settings;
  RunOutcome outcome;
  StatusTimes times;
};

TEST_F(StatusDocumentTest, ASuccessfulRun) {
  outcome.result_lines["out/tamucae.csv"] = 1;
  outcome.copies = {"in/pedidogfc_20123456789.xml", "in/respuestagfc_20123456789.xml"};
  const json doc = Document(0, "2026-12-15T07:05:07.000-03:00");
  const json expected = json::parse(R"({
    "program": "vezorad", "version": "1.2", "build": "20200121-02:47:43",
    "started": "2026-12-14T19:05:07.042-03:00", "ended": "2026-12-14T19:05:09.003-03:00",
    "transaction": "M", "values": ["30712345678", "20200121"],
    "environment": "testing", "certificate": "certs/empresa.pfx", "password_given": true,
    "silent": true, "input_folder": "in/", "output_folder": "out/",
    "represented_cuit": "20123456789", "contract": "v2",
    "outcome": "success", "class": "ok", "class_code": 0, "exit_status": 0,
    "error_file": "out/tamuerro.txt", "error_lines": [], "boxes": [],
    "results": [{"file": "out/tamucae.csv", "lines": 1}],
    "copies": ["in/pedidogfc_20123456789.xml", "in/respuestagfc_20123456789.xml"],
    "ticket_file": "out/tamugfc_20123456789_test.tkt",
    "ticket_expiry": "2026-12-15T07:05:07.000-03:00"
  })");
  EXPECT_EQ(doc, expected) << doc.dump(2);
}

// Each class of failure, with the status the process ends with.
TEST_F(StatusDocumentTest, EveryClassOfFailure) {
  struct Case {
    FailureClass raised;
    bool error_line;
    std::string name;
    int code;
  } cases[] = {
      {FailureClass::kSettings, true, "settings", 1},
      {FailureClass::kCertificate, true, "certificate", 2},
      {FailureClass::kTransport, true, "transport", 3},
      {FailureClass::kService, true, "service", 4},
      {FailureClass::kUnwritable, true, "unwritable", 5},
      {FailureClass::kAlreadyRunning, false, "already_running", 6},
      {FailureClass::kWriteUnknown, true, "write_unknown", 7},
      {FailureClass::kOther, true, "other", 8},
      // A line nobody classed is still a failure.
      {FailureClass::kNone, true, "other", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = RunOutcome{};
    outcome.settings_read = true;
    if (c.raised != FailureClass::kNone) outcome.Raise(c.raised);
    if (c.error_line) outcome.error_lines = {"A LINE"};
    const json doc = Document(c.code);
    EXPECT_EQ(doc["outcome"], "failure");
    EXPECT_EQ(doc["class"], c.name);
    EXPECT_EQ(doc["class_code"], c.code);
    EXPECT_EQ(doc["exit_status"], c.code);
  }
}

TEST_F(StatusDocumentTest, TheFirstClassRaisedIsTheRuns) {
  outcome.Raise(FailureClass::kTransport);
  outcome.Raise(FailureClass::kCertificate);
  EXPECT_EQ(Document()["class"], "transport");
}

// Texts are 1252 inside the program and UTF-8 in the document, escaped by
// the JSON library (quotes, backslashes, CR LF, controls); the password
// appears nowhere.
TEST_F(StatusDocumentTest, TextsBecomeUtf8AndThePasswordNeverAppears) {
  outcome.error_lines = {"10 - CUIT \"inv\xE1lida\" \\ a\tb"};
  outcome.boxes = {{"plain", "VEZORAD 1.2", "L\xEDnea 1\r\nL\xEDnea 2\x01", ""},
                   {"question", "\xBF" "CONTINUA?", "x", "no"},
                   {"form", "CUIT sin separadores", "", "20123456789 20200121"}};
  const std::string text =
      StatusDocument(settings, outcome, times, "20200121-02:47:43", "", 4);
  EXPECT_EQ(text.find("s3cr"), std::string::npos) << text;
  EXPECT_EQ(text.find("pass"), text.find("password_given")) << text;
  const json doc = json::parse(text);
  EXPECT_EQ(doc["error_lines"][0], "10 - CUIT \"inv\xC3\xA1lida\" \\ a\tb");
  EXPECT_EQ(doc["boxes"][0]["text"], "L\xC3\xADnea 1\r\nL\xC3\xADnea 2\x01");
  EXPECT_EQ(doc["boxes"][0]["answer"], nullptr);
  EXPECT_EQ(doc["boxes"][1]["title"], "\xC2\xBF" "CONTINUA?");
  EXPECT_EQ(doc["boxes"][1]["answer"], "no");
  EXPECT_EQ(doc["boxes"][2]["kind"], "form");
  EXPECT_EQ(doc["ticket_expiry"], nullptr);
  settings.CCERTIFICADOPASSWORD.clear();
  EXPECT_EQ(Document()["password_given"], false);
}

TEST(StatusFileWrite, WrittenWholeOnlyForARunThatReadItsCommandLine) {
  platform::FakePlatform os;
  RunSettings settings;
  settings.CPATHOUT = "out/";
  settings.install.STATUS_FILE = "estado.json";
  settings.CTICKETFILE = "out/t.tkt";
  os.files.files["out/t.tkt"] =
      "<loginTicketResponse><header><expirationTime> 2026-12-15T07:05:07-03:00 "
      "</expirationTime></header></loginTicketResponse>";
  RunOutcome outcome;
  StatusTimes times;
  WriteStatusFile(os.services, settings, outcome, times, "stamp", 0);
  EXPECT_EQ(os.files.Content("out/estado.json"), "<absent>");

  outcome.settings_read = true;
  WriteStatusFile(os.services, settings, outcome, times, "stamp", 0);
  const json doc = json::parse(os.files.Content("out/estado.json"));
  EXPECT_EQ(doc["ticket_expiry"], "2026-12-15T07:05:07-03:00");

  // A file that cannot be written is said on standard error, and nothing
  // else happens.
  os.files.unwritable["out/estado.json"] = true;
  WriteStatusFile(os.services, settings, outcome, times, "stamp", 0);
  EXPECT_EQ(os.system.standard_error,
            "NO SE PUDO GRABAR out/estado.json - No space left on device\n");
}

TEST(StatusFileWrite, TheRecordingDialogsKeepEveryBoxAndAnswer) {
  platform::FakeDialogs target;
  target.question_answers = {true};
  target.form_answer = platform::CuitForm{20123456789ULL, platform::FormDate{2020, 1, 21}};
  RunOutcome outcome;
  RecordingDialogs dialogs(target, outcome);
  dialogs.ShowBox(platform::BoxKind::kWarning, "T", "text");
  EXPECT_TRUE(dialogs.ShowBox(platform::BoxKind::kQuestion, "Q", "?"));
  EXPECT_FALSE(dialogs.ShowBox(platform::BoxKind::kQuestion, "Q2", "?"));
  ASSERT_TRUE(dialogs.ShowCuitForm("F", platform::FormDate{2020, 1, 1}));
  target.form_answer.reset();
  EXPECT_FALSE(dialogs.ShowCuitForm("F", platform::FormDate{2020, 1, 1}));
  ASSERT_EQ(outcome.boxes.size(), 5u);
  EXPECT_EQ(target.boxes.size(), 3u) << "every box reaches the user";
  const std::string seen[][4] = {{"warning", "T", "text", ""},
                                 {"question", "Q", "?", "yes"},
                                 {"question", "Q2", "?", "no"},
                                 {"form", "F", "", "20123456789 20200121"},
                                 {"form", "F", "", "cancelled"}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcome.boxes[i].kind, seen[i][0]);
    EXPECT_EQ(outcome.boxes[i].title, seen[i][1]);
    EXPECT_EQ(outcome.boxes[i].text, seen[i][2]);
    EXPECT_EQ(outcome.boxes[i].answer, seen[i][3]);
  }
}

}  // namespace
}  // namespace vezorad
