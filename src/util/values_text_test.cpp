// SPDX-License-Identifier: Apache-2.0
#include "util/values.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

// exact_equals records the expected a == b, so each row shows where prefix equality and plain
// equality part ways.
struct CompareCase {
  std::string a, b;
  bool prefix_equals, exact_equals;
};

TEST(TextComparison, PrefixAndExactEquality) {
  const CompareCase cases[] = {
      {"ABCD", "AB", true, false},
      {"AB", "ABCD", false, false},
      {"ABCD", "", true, false},
      {"", "", true, true},
      {"", "X", false, false},
      {"SIGNATUREVALUE", "SIGN", true, false},
      {"SIGN", "SIGNATUREVALUE", false, false},
      {"SIGN", "SIGN ", false, false},
      {"SIGN ", "SIGN", true, false},
      {"SIGN", "SIGN", true, true},
      {"sign", "SIGN", false, false},   // no case folding
      {" SIGN", "SIGN", false, false},  // blanks count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.a + "' vs '" + c.b + "'");
    EXPECT_EQ(PrefixEquals(c.a, c.b), c.prefix_equals);
    EXPECT_EQ(c.a == c.b, c.exact_equals);
  }
}

// Each row tests whether a occurs within b, for example "H" inside "/H|/?|AYUDA". Case matters,
// and an empty a never matches.
TEST(TextComparison, Contains) {
  const struct {
    std::string a, b;
    bool expected;
  } cases[] = {
      {"", "abc", false},  {"", "", false},         {"H", "/H|/?|AYUDA", true},
      {"AYUDA", "/H|/?|AYUDA", true}, {"h", "/H|/?|AYUDA", false},
      {"abc", "abc", true}, {"abcd", "abc", false}, {"bc", "abc", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.a + "' $ '" + c.b + "'");
    EXPECT_EQ(Contains(c.a, c.b), c.expected);
  }
}

TEST(Ascan, FindsFirstElementThatBeginsWithValue) {
  const std::vector<std::string> list = {"TOKENX", "TOKEN", "SIGN", "EXPIRATIONTIME"};
  // ASCAN matches by prefix, so "TOKENX" at position 1 is found before the exact "TOKEN".
  EXPECT_EQ(ASCAN(list, "TOKEN"), 1u);  // stops at the longer name first
  EXPECT_EQ(ASCAN(list, "SIGN"), 3u);
  EXPECT_EQ(ASCAN(list, "EXP"), 4u);
  EXPECT_EQ(ASCAN(list, "SIGNX"), 0u);
  EXPECT_EQ(ASCAN(list, ""), 1u);  // anything begins with the empty text
  EXPECT_EQ(ASCAN({}, "A"), 0u);
}

// The predicate form returns the 1-based position of the first element the test accepts, or 0 when
// none does.
TEST(Ascan, WithTestTakesFirstMatch) {
  const std::vector<std::string> list = {"A", "BB", "CC", "D"};
  EXPECT_EQ(ASCAN(list, [](const std::string& s) { return s.size() == 2; }), 2u);
  EXPECT_EQ(ASCAN(list, [](const std::string& s) { return s == "D"; }), 4u);
  EXPECT_EQ(ASCAN(list, [](const std::string& s) { return s.empty(); }), 0u);
}

// The rows show the asymmetry: only blanks go from the end, while tabs, CR and LF also go from the
// start.
TEST(Alltrim, TrailingBlanksThenLeadingWhiteSpace) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"  abc  ", "abc"},
      {"", ""},
      {" \t\r\n ", ""},
      {"abc\r\n", "abc\r\n"},    // trailing CR LF stays
      {"\r\nabc", "abc"},        // leading CR LF goes
      {"\tabc\t", "abc\t"},      // trailing tab stays
      {"abc\t  ", "abc\t"},      // blanks behind the tab go
      {"a b", "a b"},
      {"\n\t x y \t", "x y \t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(ALLTRIM(c.in), c.out);
  }
}

TEST(Upper, OnlyAsciiLetters) {
  EXPECT_EQ(UPPER("abc xyz AZ 09-"), "ABC XYZ AZ 09-");
  // Bytes above 127 are outside a-z, so UPPER leaves them as they are.
  EXPECT_EQ(UPPER("a\xf1o \xe9\xe1"), "A\xf1O \xe9\xe1");  // eñe, é, á unchanged
  EXPECT_EQ(UPPER(""), "");
}

TEST(Upper, InPlaceFormsAgreeWithUpper) {
  // Starts out longer than every input, to show that UpperInto replaces the whole content rather
  // than overwriting a prefix.
  std::string reused = "a longer earlier content";
  for (std::string_view t : {"codTipoCmp", "a\xf1o", "", "ns2:Codigo", "ABC"}) {
    SCOPED_TRACE(std::string(t));
    UpperInto(t, reused);
    EXPECT_EQ(reused, UPPER(t));
    EXPECT_TRUE(UpperEquals(t, UPPER(t)));
  }
  // Near-misses: other length, a letter that is not upper-cased in the target,
  // a non-ASCII letter that UPPER leaves alone.
  EXPECT_FALSE(UpperEquals("codigo", "CODIGOS"));
  EXPECT_FALSE(UpperEquals("codigo", "CODIGo"));
  // 0xF1 is not folded to 0xD1, so the comparison fails at that byte.
  EXPECT_FALSE(UpperEquals("a\xf1o", "A\xd1O"));
}

TEST(Empty, TextsOfWhiteSpaceOnly) {
  EXPECT_TRUE(EMPTY(""));
  EXPECT_TRUE(EMPTY(" \t\r\n"));
  EXPECT_TRUE(EMPTY("        "));
  EXPECT_FALSE(EMPTY(" 0 "));
  // 0x1A is a control byte but not one of the four white bytes, so the text is not empty.
  EXPECT_FALSE(EMPTY("\x1a"));
  // A default Date is expected to be EMPTY, while one holding 2020-01-21 is not.
  EXPECT_TRUE(EMPTY(Date{}));
  EXPECT_FALSE(EMPTY(Date{false, 2020, 1, 21}));
}

// start 9 on an 8-byte text is past the end and gives nothing; start 8 reaches the last byte, "1".
TEST(Substr, StartAndCount) {
  const struct {
    std::string t;
    long start;
    std::optional<long> count;
    std::string out;
  } cases[] = {
      {"20200121", 11, std::nullopt, ""},
      {"20200121", 9, std::nullopt, ""},
      {"20200121", 8, std::nullopt, "1"},
      {"2020-01-21", 3, 8, "20-01-21"},
      {"20123456789", 11, 1, "9"},
      {"abcdef", 0, 2, "ab"},
      {"abcdef", 1, std::nullopt, "abcdef"},
      {"abcdef", -1, std::nullopt, "f"},
      {"abcdef", -2, 1, "e"},
      {"abcdef", -10, 2, "ab"},  // clipped to the first byte
      {"abcdef", 2, 0, ""},
      {"abcdef", 2, -3, ""},
      {"abcdef", 4, 100, "def"},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t + " from " + std::to_string(c.start) +
                 (c.count ? " for " + std::to_string(*c.count) : ""));
    // A missing count selects the two-argument SUBSTR, which runs to the end of the text.
    EXPECT_EQ(c.count ? SUBSTR(c.t, c.start, *c.count) : SUBSTR(c.t, c.start), c.out);
  }
}

// Counts clamp: a negative count gives an empty text, and 9 on five bytes gives all five.
TEST(LeftRight, Counts) {
  const struct {
    long n;
    std::string left, right;
  } cases[] = {
      {-1, "", ""}, {0, "", ""}, {1, "a", "e"}, {3, "abc", "cde"}, {5, "abcde", "abcde"},
      {9, "abcde", "abcde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(LEFT("abcde", c.n), c.left);
    EXPECT_EQ(RIGHT("abcde", c.n), c.right);
  }
}

TEST(At, PositionOfFirstOccurrence) {
  const struct {
    std::string s, t;
    std::size_t pos;
  } cases[] = {
      {"b", "abcb", 2}, {"abcb", "abcb", 1}, {"cb", "abcb", 3}, {"x", "abcb", 0},
      {"", "abc", 0},   {"abcd", "abc", 0},  {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.s + "' in '" + c.t + "'");
    EXPECT_EQ(AT(c.s, c.t), c.pos);
  }
}

TEST(Space, Counts) {
  EXPECT_EQ(SPACE(3), "   ");
  EXPECT_EQ(SPACE(0), "");
  EXPECT_EQ(SPACE(-4), "");
}

// "aaaa" with "aa" to "b" gives "bb", not three replacements. "abab" with "ab" to "abab" shows
// that inserted text is not searched again. A missing r selects the two-argument form, which
// removes each match.
TEST(Strtran, ReplacesWithoutOverlapOrRescan) {
  const struct {
    std::string t, s;
    std::optional<std::string> r;
    std::string out;
  } cases[] = {
      {"a-b-c", "-", "/", "a/b/c"},
      {"aaaa", "aa", "b", "bb"},        // no overlap
      {"aaa", "aa", "b", "ba"},
      {"abab", "ab", "abab", "abababab"},  // replacements not rescanned
      {"a&b", "&", "&amp;", "a&amp;b"},
      {"a-b-c", "-", std::nullopt, "abc"},  // removed
      {"abc", "", "x", "abc"},              // empty s: unchanged
      {"ab", "abc", "x", "ab"},             // s longer than t: unchanged
      {"", "a", "x", ""},
      {"abc", "abc", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.t + "' '" + c.s + "'");
    EXPECT_EQ(c.r ? STRTRAN(c.t, c.s, *c.r) : STRTRAN(c.t, c.s), c.out);
  }
}

TEST(LineValue, ControlCharactersBecomeSpacesAndNothingElseChanges) {
  using namespace std::string_literals;
  const struct {
    std::string value, expected;
  } cases[] = {
      {"ACME\r\n1,30999999999,FAKE SA", "ACME  1,30999999999,FAKE SA"},
      {"Precio mal\r\n3,0.00,0.00,PES,1", "Precio mal  3,0.00,0.00,PES,1"},
      {"a\rb\nc\td", "a b c d"},
      {"nul\0inside"s, "nul inside"},
      {"\x01\x02\x1B\x1F\x7F"s, "     "},
      {"\r\n", "  "},
      {"", ""},
      // Commas, blanks and the 1252 letters above 127 (0x80 to 0x9F too:
      // there they are printable characters, not controls) stay.
      {"A, B  C", "A, B  C"},
      {"\xD1\xE1\x80\x85\x9F\xA0\xFF", "\xD1\xE1\x80\x85\x9F\xA0\xFF"},
      {" \x20\x21~", "  !~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(LineValue(c.value), c.expected);
    // Appending after "2," checks that the existing prefix is left unchanged and only the value is
    // rewritten.
    std::string line = "2,";
    AppendLineValue(line, c.value);
    EXPECT_EQ(line, "2," + c.expected);
  }
}

}  // namespace
}  // namespace vezorad
