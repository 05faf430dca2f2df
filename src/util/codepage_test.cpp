// SPDX-License-Identifier: Apache-2.0
#include "util/codepage.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

TEST(Codepage, KnownCharactersBothWays) {
  const struct {
    std::string cp1252, utf8;
  } cases[] = {
      {"", ""},
      {"plain ASCII 123,;\r\n", "plain ASCII 123,;\r\n"},
      {"a\xf1o", "a\xc3\xb1o"},                   // ñ
      {"\xd1", "\xc3\x91"},                       // Ñ
      {"\x80", "\xe2\x82\xac"},                   // €
      {"\x93x\x94", "\xe2\x80\x9cx\xe2\x80\x9d"}, // curly quotes
      {"\x9f", "\xc5\xb8"},                       // Ÿ
      {"\xa0\xff", "\xc2\xa0\xc3\xbf"},
      {"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},  // undefined bytes
      {std::string(1, '\0'), std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.cp1252));
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(Codepage, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Codepage, CharactersThatCp1252LacksBecomeQuestionMarks) {
  const struct {
    std::string utf8, cp1252;
  } cases[] = {
      {"\xe4\xb8\xad", "?"},              // a CJK character
      {"x\xf0\x9f\x98\x80y", "x?y"},      // an emoji, four bytes
      {"\xc2\x80", "?"},                  // C1 control that 1252 uses for €
      {"\xce\xa9", "?"},                  // Greek omega
      {"\xe2\x82\xac\xe4\xb8\xad\xc3\xb1", "\x80?\xf1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(Codepage, OneCodePointToItsByte) {
  const struct {
    char32_t code_point;
    char byte;
  } cases[] = {
      {U'A', 'A'},      {0x0D, '\r'},     {0x00D1, '\xD1'}, {0x00E1, '\xE1'},
      {0x00FF, '\xFF'}, {0x20AC, '\x80'}, {0x2026, '\x85'}, {0x0178, '\x9F'},
      {0x0081, '\x81'}, {0x0085, '?'},     {0x009F, '?'},    {0x03A9, '?'},
      {0x4E2D, '?'},    {0x1F600, '?'},   {0x10FFFF, '?'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned long>(c.code_point));
    EXPECT_EQ(CodePointToCp1252(c.code_point), c.byte);
  }
}

TEST(Codepage, MalformedUtf8BecomesQuestionMarks) {
  const struct {
    std::string utf8, cp1252;
  } cases[] = {
      {"a\x80z", "a?z"},                // stray continuation byte
      {"a\xc3", "a?"},                  // truncated at the end
      {"a\xc3z", "a?z"},                // missing continuation; z is kept
      {"\xe2\x82z", "?z"},              // three-byte sequence cut short
      {"\xc0\xaf", "??"},               // overlong slash
      {"\xe0\x80\xaf", "???"},          // overlong three-byte form
      {"\xed\xa0\x80", "???"},          // surrogate
      {"\xf4\x90\x80\x80", "????"},     // past U+10FFFF
      {"\xff\xfe", "??"},               // bytes that never start a sequence
      {"\xc3\xc3\xb1", "?\xf1"},        // broken lead, then a good ñ
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(Codepage, Latin1ToCp1252) {
  EXPECT_EQ(Latin1ToCp1252("a\xf1o \xe9 \xa0"), "a\xf1o \xe9 \xa0");
  EXPECT_EQ(Latin1ToCp1252("\x80\x85\x9f"), "???");       // C1 controls, printable in 1252
  EXPECT_EQ(Latin1ToCp1252("\x81\x8d\x8f\x90\x9d"), "\x81\x8d\x8f\x90\x9d");
}

TEST(Codepage, RandomBytesAlwaysConvert) {
  // Any byte string must come through without a fault and yield no more bytes
  // than it had; what is valid 1252 text must come back unchanged.
  std::uint32_t state = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(state % 16);
    for (int i = 0; i < length; ++i) {
      state = state * 1664525u + 1013904223u;
      bytes += static_cast<char>(state >> 24);
    }
    state = state * 1664525u + 1013904223u;
    const std::string converted = Utf8ToCp1252(bytes);
    ASSERT_LE(converted.size(), bytes.size()) << testing::PrintToString(bytes);
    ASSERT_EQ(Utf8ToCp1252(Cp1252ToUtf8(bytes)), bytes) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace vezorad
