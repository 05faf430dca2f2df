// SPDX-License-Identifier: Apache-2.0
#include "util/result_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"

namespace vezorad {
namespace {

struct ResultLineTest : ::testing::Test {
  std::string Line(bool quotes, const std::vector<std::string>& fields) {
    settings.install.CSV_QUOTES = quotes;
    RunContext run{settings, os.services};
    return ResultLine(run, fields);
  }
  platform::FakePlatform os;
  RunSettings settings;
};

TEST_F(ResultLineTest, QuotesOnlyWhatAStandardReaderWouldMisread) {
  struct Case {
    std::vector<std::string> fields;
    std::string plain;   // CSV_QUOTES=NO: byte for byte as always
    std::string quoted;  // CSV_QUOTES=SI
  } cases[] = {
      {{"30712345678", "CONSTRUCTORA DEL SUR, S.A.", "100.50"},
       "30712345678,CONSTRUCTORA DEL SUR, S.A.,100.50",
       "30712345678,\"CONSTRUCTORA DEL SUR, S.A.\",100.50"},
      {{"EL \"MOLINO\" SRL", "x"}, "EL \"MOLINO\" SRL,x", "\"EL \"\"MOLINO\"\" SRL\",x"},
      {{"\"", ","}, "\",,", "\"\"\"\",\",\""},
      // A line break never reaches a result line, quoted or not: one record,
      // one line.
      {{"a\r\nb", "c\nd"}, "a  b,c d", "a  b,c d"},
      {{"a\r\nb,c"}, "a  b,c", "\"a  b,c\""},
      // Nothing else is touched: blanks, semicolons, single quotes, 1252
      // letters, empty fields.
      {{" a ", "b;c", "d'e", "Se\xF1or", "", ""}, " a ,b;c,d'e,Se\xF1or,,",
       " a ,b;c,d'e,Se\xF1or,,"},
      {{}, "", ""},
      {{""}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(Line(false, c.fields), c.plain);
    EXPECT_EQ(Line(true, c.fields), c.quoted);
  }
}

TEST_F(ResultLineTest, AFieldAppendedToALineKeepsWhatIsThere) {
  settings.install.CSV_QUOTES = true;
  RunContext run{settings, os.services};
  std::string line = "1,";
  AppendResultField(run, line, "a,b");
  EXPECT_EQ(line, "1,\"a,b\"");
}

}  // namespace
}  // namespace vezorad
