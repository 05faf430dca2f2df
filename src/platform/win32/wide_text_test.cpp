// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/wide_text.h"

#include <string>

#include <gtest/gtest.h>

namespace vezorad::platform {
namespace {

// One pair of texts, checked in both directions by the round-trip test.
struct CodePageCase {
  std::string cp1252;
  std::wstring wide;
};

// Both directions: each 1252 text and its UTF-16 form.
const CodePageCase kCodePageCases[] = {
    {"", L""},
    {"plain ASCII 0123", L"plain ASCII 0123"},
    {"\xF1 \xE1 \x80", L"\u00F1 \u00E1 \u20AC"},
    {"\xD1"
     "AND\xDA",
     L"\u00D1AND\u00DA"},
    {"\x8A\x9A\x9F\x85\x96\x97\x99", L"\u0160\u0161\u0178\u2026\u2013\u2014\u2122"},
    {"\xA0\xFF", L"\u00A0\u00FF"},
};

TEST(WideTextTest, CodePage1252RoundTrips) {
  for (const CodePageCase& c : kCodePageCases) {
    // Labels any failure with the case's 1252 text.
    SCOPED_TRACE(c.cp1252);
    EXPECT_EQ(Cp1252ToWide(c.cp1252), c.wide);
    EXPECT_EQ(WideToCp1252(c.wide), c.cp1252);
  }
}

TEST(WideTextTest, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // All 255 nonzero byte values in one string, the five undefined ones among them.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::wstring wide = Cp1252ToWide(all);
  // Shows each byte became exactly one UTF-16 unit before the way back is checked.
  ASSERT_EQ(wide.size(), all.size());
  EXPECT_EQ(WideToCp1252(wide), all);
}

// Characters 1252 lacks: never a look-alike letter.
TEST(WideTextTest, CharactersOutside1252BecomeQuestionMarks) {
  // Each case: the UTF-16 input and the 1252 text it must become.
  const struct {
    std::wstring wide;
    std::string cp1252;
  } cases[] = {
      {L"\u0100", "?"},            // A with macron: not "A"
      {L"a\u4E2Db", "a?b"},        // a CJK ideograph
      {L"\u0410\u0411", "??"},     // Cyrillic
      {L"x\U0001F600y", "x?y"},    // outside the basic plane: one '?'
      {L"\u2248", "?"},            // almost equal: not '='
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp1252);
    EXPECT_EQ(WideToCp1252(c.wide), c.cp1252);
  }
}

TEST(WideTextTest, ForeignTextIsUtf8WhenValidElse1252) {
  EXPECT_EQ(ForeignTextToCp1252("plain"), "plain");
  // UTF-8 for U+00F1 and U+20AC is valid, so it becomes the 1252 bytes F1 and 80.
  EXPECT_EQ(ForeignTextToCp1252("\xC3\xB1 \xE2\x82\xAC"), "\xF1 \x80");
  // Bare F1 and 80 are not valid UTF-8, so they come back as given.
  EXPECT_EQ(ForeignTextToCp1252("\xF1 \x80"), "\xF1 \x80");
}

TEST(WideTextTest, PathsTakeBothSeparators) {
  // Forward slashes turn into backslashes, the existing backslash stays, and byte F1 becomes
  // U+00F1.
  EXPECT_EQ(SystemPath("C:/a\\b/\xF1.txt"), L"C:\\a\\b\\\u00F1.txt");
  // A relative path only has its separators changed.
  EXPECT_EQ(SystemPath("relative/x"), L"relative\\x");
}

}  // namespace
}  // namespace vezorad::platform
