// SPDX-License-Identifier: Apache-2.0
#include "platform/console/unattended.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/console/box_log_dialogs.h"
#include "platform/console/console_dialogs.h"
#include "platform/fake/fake_platform.h"

namespace vezorad::platform {
namespace {

// Each case gives the exact expected record. A text already ending in CR LF gets no second line
// break: "A\r\n" ends as "A\n\n", one break plus the empty line. An empty title and text still
// give the title line, the text's break and the empty line ("[question] \n\n\n"). The 1252 byte in
// the question's title comes out as its two-byte UTF-8 form.
TEST(UnattendedDialogs, BoxesAreWrittenAsTheConsoleWritesThemAndQuestionsAnswerNo) {
  struct Case {
    BoxKind kind;
    std::string title;
    std::string text;
    std::string output;
  } cases[] = {
      {BoxKind::kPlain, "VEZORAD 1.2", "OBLIGADO: S\r\nMONTO DESDE: 1",
       "[plain] VEZORAD 1.2\nOBLIGADO: S\nMONTO DESDE: 1\n\n"},
      {BoxKind::kWarning, "VEZORAD 1.2", "FALTA ARCHIVO CERTIFICADO\r\ncertif.pfx",
       "[warning] VEZORAD 1.2\nFALTA ARCHIVO CERTIFICADO\ncertif.pfx\n\n"},
      {BoxKind::kStop, "Program Error", "Subsystem: HTTP client\r\nCode: 7",
       "[stop] Program Error\nSubsystem: HTTP client\nCode: 7\n\n"},
      // A question: the same record, no prompt.
      {BoxKind::kQuestion, "DEBUG... \xBF" "CONTINUA?", "COMANDO             : A\r\n",
       "[question] DEBUG... \xC2\xBF" "CONTINUA?\nCOMANDO             : A\n\n"},
      {BoxKind::kQuestion, "", "", "[question] \n\n\n"},
  };
  for (const Case& c : cases) {
    // The expected output names the failing case in any failure message.
    SCOPED_TRACE(c.output);
    std::ostringstream out;
    UnattendedDialogs dialogs(out);
    EXPECT_FALSE(dialogs.ShowBox(c.kind, c.title, c.text));
    EXPECT_EQ(out.str(), c.output);

    // The console writes the very same record before its prompt.
    std::istringstream yes("S\n");
    std::ostringstream console_out;
    ConsoleDialogs console(yes, console_out);
    console.ShowBox(c.kind, c.title, c.text);
    EXPECT_EQ(console_out.str().substr(0, c.output.size()), c.output);
  }
}

TEST(UnattendedDialogs, TheFormIsWrittenAndCancelled) {
  std::ostringstream out;
  UnattendedDialogs dialogs(out);
  // The date is ignored and the form is cancelled whatever it is.
  EXPECT_FALSE(dialogs.ShowCuitForm("CUIT sin separadores", FormDate{2026, 12, 13}).has_value());
  EXPECT_EQ(out.str(), "[form] CUIT sin separadores\n\n");
}

TEST(UnattendedDialogs, TheBoxLogRecordsTheNoAndTheCancel) {
  std::ostringstream out;
  UnattendedDialogs unattended(out);
  FakeFileSystem files;
  // BoxLogDialogs wraps the unattended dialogs and writes one JSON line per call with the answer
  // they gave: false for the question and null for the cancelled form. The unattended records
  // still reach `out`.
  BoxLogDialogs logged(unattended, files, "boxes.jsonl");
  EXPECT_FALSE(logged.ShowBox(BoxKind::kQuestion, "VEZORAD 1.2", "\xBF" "Desea Reintentar?"));
  EXPECT_FALSE(logged.ShowCuitForm("CUIT sin separadores", FormDate{2026, 12, 13}).has_value());
  EXPECT_EQ(files.Content("boxes.jsonl"),
            "{\"kind\":\"question\",\"title\":\"VEZORAD 1.2\",\"text\":\"\xC2\xBF" "Desea Reintentar?\",\"answer\":false}\n"
            "{\"kind\":\"form\",\"title\":\"CUIT sin separadores\",\"answer\":null}\n");
  EXPECT_EQ(out.str(),
            "[question] VEZORAD 1.2\n\xC2\xBF" "Desea Reintentar?\n\n"
            "[form] CUIT sin separadores\n\n");
}

TEST(UnattendedSystem, NeverWaitsNorClearsAndPassesEverythingElseOn) {
  FakeSystem fake;
  fake.env["DEBUG"] = "SI";
  fake.version = {6, 1, 0, 0, "#1"};
  UnattendedSystem system(fake);

  // Both calls are dropped by UnattendedSystem, so the fake's counters stay at zero.
  system.WaitForKey();
  system.ClearConsole();
  EXPECT_EQ(fake.key_waits, 0);
  EXPECT_EQ(fake.console_clears, 0);

  // Every other service reaches the fake unchanged. This is seen through the fake's recording
  // members and its fixed values (program path, host and user names, clock).
  system.WriteConsole("respuesta");
  EXPECT_EQ(fake.console, "respuesta");
  EXPECT_EQ(system.ProgramPath(), "/opt/vezorad/vezorad");
  EXPECT_TRUE(system.AcquireInstanceLock("_opt_vezorad_vezorad", 0));
  EXPECT_EQ(fake.locks_taken, std::vector<std::string>{"_opt_vezorad_vezorad"});
  EXPECT_EQ(system.Version().major, 6);
  EXPECT_EQ(system.GetEnv("DEBUG"), "SI");
  EXPECT_EQ(system.Now().year, 2026);
  EXPECT_EQ(system.HostName(), "testhost");
  EXPECT_EQ(system.UserName(), "tester");
  system.RunProcess({"openssl", "version"}, {{"PASS", "x"}}, 7);
  ASSERT_EQ(fake.processes.size(), 1u);
  EXPECT_EQ(fake.processes[0].argv, (std::vector<std::string>{"openssl", "version"}));
  EXPECT_EQ(fake.processes[0].timeout_seconds, 7);
  // The client comes from the fake, so its post is recorded in fake.posts.
  auto client = system.CreateHttpClient();
  ASSERT_NE(client, nullptr);
  client->Post("https://h/x", {}, "body");
  ASSERT_EQ(fake.posts.size(), 1u);
  EXPECT_EQ(fake.posts[0].url, "https://h/x");
}

}  // namespace
}  // namespace vezorad::platform
