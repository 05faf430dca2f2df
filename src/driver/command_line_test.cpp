// SPDX-License-Identifier: Apache-2.0
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vezorad {
namespace {

// Brackets each word so that blanks, tabs and empty words are visible in a failure's trace: {"", "
// "} becomes "[][ ]".
std::string Describe(const std::vector<std::string>& words) {
  std::string d;
  for (const std::string& w : words) d += "[" + w + "]";
  return d;
}

// Each case gives a list of words and the exact text JoinParameterText must return for them.
TEST(JoinParameterText, JoinsTrimsAndRemovesEverySpace) {
  std::vector<std::string> many;
  // i % 10 makes each of the 25 words one digit ("1" to "9", then "0", and so on), so keeping only
  // the first 23 gives "12345678901234567890123".
  for (int i = 1; i <= 25; ++i) many.push_back(std::to_string(i % 10));
  struct Case {
    std::vector<std::string> words;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, ""},
      {{"   ", " "}, ""},
      {{"1,,certif.pfx,", "S"}, "1,,certif.pfx,S"},
      {{"1,,certif.pfx,S"}, "1,,certif.pfx,S"},
      {{"0,,c.pfx,,C:\\Mis Datos\\,,,M G"}, "0,,c.pfx,,C:\\MisDatos\\,,,MG"},
      {{"  ,,,  "}, ",,,"},
      // Tabs, CR and LF are trimmed at both ends like blanks, never inside.
      {{"\t1,2\t"}, "1,2"},
      {{"1,,c.pfx,S,,,,L1,E\r"}, "1,,c.pfx,S,,,,L1,E"},
      {{"1,,c.pfx,S,,,,L1,E\r\n"}, "1,,c.pfx,S,,,,L1,E"},
      {{"1,,c.pfx,S,,,,L1,E", "\n"}, "1,,c.pfx,S,,,,L1,E"},
      {{"M,1 \t\r\n \t"}, "M,1"},
      {{"\r\n0,a\tb,c\rd,"}, "0,a\tb,c\rd,"},
      {{"\r\n\t "}, ""},
      {many, "12345678901234567890123"},  // words after the 23rd are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.words));
    // SCOPED_TRACE adds the words in brackets to any failure inside this loop.
    EXPECT_EQ(JoinParameterText(c.words), c.text);
  }
}

// Gathers positions 1 to 23 and drops the trailing empty ones, so the expected lists can leave
// them out. Position 0 is left out here and checked on its own.
std::vector<std::string> Fields(const Positions& p) {
  std::vector<std::string> fields;
  for (int i = 1; i <= kPositionCount; ++i) fields.push_back(p[i]);
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}

TEST(SplitFields, SplitsAtEveryCommaIntoTwentyThreePositions) {
  std::string long_text;
  // Builds "1,2,...,30" with no trailing comma: 30 fields, of which only the first 23 must be
  // kept.
  for (int i = 1; i <= 30; ++i) long_text += std::to_string(i) + (i < 30 ? "," : "");
  std::vector<std::string> first23;
  for (int i = 1; i <= 23; ++i) first23.push_back(std::to_string(i));
  struct Case {
    std::string text;
    std::vector<std::string> fields;  // trailing empty fields left out
  } cases[] = {
      {"M", {"M"}},
      {",,,", {}},
      {",a", {"", "a"}},
      {"a,", {"a"}},
      {"a,,b", {"a", "", "b"}},
      {"0,,c.pfx,", {"0", "", "c.pfx"}},
      {"1,x,C:\\in\\,D:out:,pw,L1,E", {"1", "x", "C:\\in\\", "D:out:", "pw", "L1", "E"}},
      {long_text, first23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Positions p = SplitFields(c.text);
    EXPECT_EQ(Fields(p), c.fields);
    // SplitFields writes from position 1 on, so index 0 must stay empty.
    EXPECT_EQ(p[0], "");
  }
}

// In "L2\rX,E", position 8 is cut to "L2" and the "X" is dropped, while the comma still moves "E"
// to position 9.
TEST(SplitFields, AValueEndsAtItsFirstLineBreak) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;  // trailing empty fields left out
  } cases[] = {
      {"1,,c.pfx,S,in,out,pw,L2\rX,E", {"1", "", "c.pfx", "S", "in", "out", "pw", "L2", "E"}},
      {"1,,c.pfx,S,in,out,pw,M\n1,20111111112", {"1", "", "c.pfx", "S", "in", "out", "pw", "M", "20111111112"}},
      {",,,,,,,M,2011\r\n1,30999999999,FAKE", {"", "", "", "", "", "", "", "M", "2011", "30999999999", "FAKE"}},
      {",,,,,,,CC,\r123", {"", "", "", "", "", "", "", "CC"}},
      {"\n,a", {"", "a"}},
      {"a\tb,c", {"a\tb", "c"}},  // a tab inside a value is no line break
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Fields(SplitFields(c.text)), c.fields);
  }
}

// In "1,,\t,N", the tab alone counts as empty, so position 3 gets "certif.pfx", while the "N"
// given in position 4 stays.
TEST(ApplyDefaults, FillsCertificateSilentModeAndCode) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {",,,", {"", "", "certif.pfx", "S", "", "", "", "A"}},
      {"0,,c.pfx,", {"0", "", "c.pfx", "S", "", "", "", "A"}},
      {"1,,\t,N,,,,T,9", {"1", "", "certif.pfx", "N", "", "", "", "T", "9"}},
      {"h", {"h", "", "certif.pfx", "S", "", "", "", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Positions p = SplitFields(c.text);
    ApplyDefaults(p);
    EXPECT_EQ(Fields(p), c.fields);
  }
}

// Contains is a substring test: "A" lies inside "AYUDA", "S" inside "/VERSION", and "|" and "/"
// inside both texts. A lone tab trims to the empty text and asks for neither.
TEST(Requests, HelpAndVersionTriggers) {
  struct Case {
    std::string position1;
    bool help;
    bool version;
  } cases[] = {
      {"/H", true, false},  {"/h", true, false},   {"/?", true, false},   {"AYUDA", true, false},
      {"ayu", true, false}, {"H", true, false},    {"A", true, false},
      {"|", true, true},    {"/", true, true},  // both; help is asked first
      {"D", true, false},   {"/V", false, true},   {"/version", false, true},
      {"V", false, true},   {"VERS", false, true}, {"S", false, true},    {"E", false, true},
      {"N", false, true},   {"s", false, true},
      // Neither: production, testing and anything not inside the texts.
      {"1", false, false},  {"0", false, false},   {"P", false, false},   {"", false, false},
      {"/HV", false, false}, {"AYUDAS", false, false}, {"VERSIONX", false, false},
      {"\t", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position 1: " + c.position1);
    EXPECT_EQ(AsksForHelp(c.position1), c.help);
    EXPECT_EQ(AsksForVersion(c.position1), c.version);
  }
}

// The test against "Ss" is case-sensitive, so "sS" and "SS" fail. "\tS" passes because it is
// trimmed to "S" first.
TEST(IsSilent, OnlyANonEmptyPartOfSs) {
  struct Case {
    std::string position4;
    bool silent;
  } cases[] = {
      {"S", true},   {"s", true},    {"Ss", true},  {"\tS", true},
      {"SI", false}, {"N", false},   {"si", false}, {"sS", false},
      {"SS", false}, {"", false},    {"n", false},  {"Ss1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position 4: " + c.position4);
    EXPECT_EQ(IsSilent(c.position4), c.silent);
  }
}

// The cases use '/' as on Linux and '\' as on Windows. "C:" gets a '/' like any other text, and an
// ending of either separator is kept under both.
TEST(FolderText, AppendsTheSystemsSeparatorToEveryTextWithoutOne) {
  struct Case {
    std::string text;
    char separator;
    std::string folder;
  } cases[] = {
      {"", '/', ""},
      {"x", '/', "x/"},
      {"e", '/', "e/"},
      {".", '/', "./"},
      {"/", '/', "/"},
      {"\\", '/', "\\"},
      {"C:", '/', "C:/"},
      {"out", '/', "out/"},
      {"/srv/out", '/', "/srv/out/"},
      {"/srv/out/", '/', "/srv/out/"},
      {"C:\\in\\", '/', "C:\\in\\"},
      {"a\xF1o", '/', "a\xF1o/"},
      // Windows: its own separator, and either one already there is kept.
      {"", '\\', ""},
      {"e", '\\', "e\\"},
      {"C:\\out", '\\', "C:\\out\\"},
      {"C:\\out\\", '\\', "C:\\out\\"},
      {"C:/out/", '\\', "C:/out/"},
      {"\\\\server\\share", '\\', "\\\\server\\share\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FolderText(c.text, c.separator), c.folder);
  }
}

}  // namespace
}  // namespace vezorad
