// SPDX-License-Identifier: Apache-2.0
#include "platform/console/box_log_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"

namespace vezorad::platform {
namespace {

TEST(JsonString, EscapesWhatJsonRequires) {
  struct Case {
    std::string text;
    std::string json;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\r\nb", "\"a\\r\\nb\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\in\\", "\"C:\\\\in\\\\\""},
      {"tab\there", "\"tab\\there\""},
      {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\x7F\""},
      {"\xBF" "CONTINUA? a\xF1o \x80", "\"\xC2\xBF" "CONTINUA? a\xC3\xB1o \xE2\x82\xAC\""},
      {"</script>", "\"</script>\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(JsonString(c.text), c.json);
  }
}

class BoxLogTest : public ::testing::Test {
 protected:
  FakeDialogs inner_;
  FakeFileSystem files_;
  BoxLogDialogs log_{inner_, files_, "/var/log/box\xF1.jsonl"};
};

TEST_F(BoxLogTest, EachBoxIsShownByTheInnerDialogsAndLoggedAsOneLine) {
  inner_.question_answers = {true, false};
  log_.ShowBox(BoxKind::kPlain, "VEZORAD 1.2", "OBLIGADO: S\r\nMONTO DESDE: 1");
  log_.ShowBox(BoxKind::kWarning, "DOVAVI/ZOVAVUD", "ERROR AL BORRAR ARCHIVO\r\nx");
  EXPECT_TRUE(log_.ShowBox(BoxKind::kQuestion, "DEBUG... \xBF" "CONTINUA?", "MODO : 1\r\n"));
  EXPECT_FALSE(log_.ShowBox(BoxKind::kQuestion, "Q", "again"));
  log_.ShowBox(BoxKind::kStop, "", "Program Already Running");

  ASSERT_EQ(inner_.boxes.size(), 5u);
  EXPECT_EQ(inner_.boxes[0].text, "OBLIGADO: S\r\nMONTO DESDE: 1");
  EXPECT_EQ(files_.Content("/var/log/box\xF1.jsonl"),
            "{\"kind\":\"plain\",\"title\":\"VEZORAD 1.2\",\"text\":\"OBLIGADO: S\\r\\nMONTO DESDE: 1\",\"answer\":null}\n"
            "{\"kind\":\"warning\",\"title\":\"DOVAVI/ZOVAVUD\",\"text\":\"ERROR AL BORRAR ARCHIVO\\r\\nx\",\"answer\":null}\n"
            "{\"kind\":\"question\",\"title\":\"DEBUG... \xC2\xBF" "CONTINUA?\",\"text\":\"MODO : 1\\r\\n\",\"answer\":true}\n"
            "{\"kind\":\"question\",\"title\":\"Q\",\"text\":\"again\",\"answer\":false}\n"
            "{\"kind\":\"stop\",\"title\":\"\",\"text\":\"Program Already Running\",\"answer\":null}\n");
}

TEST_F(BoxLogTest, FormsLogTheirCuitAndDateOrACancel) {
  inner_.form_answer = CuitForm{12345678, {2025, 3, 7}};
  const auto filled = log_.ShowCuitForm("CUIT sin separadores", FormDate{2026, 12, 13});
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(filled->cuit, 12345678u);
  inner_.form_answer.reset();
  EXPECT_FALSE(log_.ShowCuitForm("CUIT sin separadores", FormDate{2026, 12, 13}).has_value());

  EXPECT_EQ(inner_.form_titles, (std::vector<std::string>{"CUIT sin separadores", "CUIT sin separadores"}));
  EXPECT_EQ(files_.Content("/var/log/box\xF1.jsonl"),
            "{\"kind\":\"form\",\"title\":\"CUIT sin separadores\",\"cuit\":\"12345678\",\"date\":\"20250307\"}\n"
            "{\"kind\":\"form\",\"title\":\"CUIT sin separadores\",\"answer\":null}\n");
}

TEST_F(BoxLogTest, AnUnwritableLogDoesNotStopTheBox) {
  files_.unwritable["/var/log/box\xF1.jsonl"] = true;
  inner_.question_answers = {true};
  EXPECT_TRUE(log_.ShowBox(BoxKind::kQuestion, "Q", "t"));
  EXPECT_EQ(inner_.boxes.size(), 1u);
  EXPECT_EQ(files_.Content("/var/log/box\xF1.jsonl"), "<absent>");
}

}  // namespace
}  // namespace vezorad::platform
