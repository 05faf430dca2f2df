// SPDX-License-Identifier: Apache-2.0
#include "util/utf8_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/codepage.h"

namespace vezorad {
namespace {

// What the stream must give: the whole-text conversion, with a leading
// byte-order mark dropped when asked.
std::string Whole(std::string_view text, bool drop_bom) {
  if (drop_bom && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Utf8ToCp1252(text);
}

std::string Streamed(std::string_view text, const std::vector<std::size_t>& cuts, bool drop_bom) {
  Utf8ToCp1252Stream stream(drop_bom);
  std::string out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    stream.Append(text.substr(from, cut - from), out);
    from = cut;
  }
  stream.Append(text.substr(from), out);
  stream.Finish(out);
  return out;
}

// Texts where a cut can fall inside every kind of sequence: two-, three- and
// four-byte characters, a character 1252 lacks, malformed and truncated
// sequences, stray continuation bytes, a mark at the start and in the middle.
const std::vector<std::string> kTexts = {
    "",
    "plain ASCII only",
    "\xEF\xBB\xBF<a>Cesi\xC3\xB3n</a>",
    "\xEF\xBB",
    "\xEF\xBB\xBF",
    "a\xEF\xBB\xBF" "b",
    "\xE2\x82\xAC 100 \xE2\x80\x9Cx\xE2\x80\x9D \xC3\xB1",
    "\xF0\x9F\x98\x80 emoji, \xE4\xB8\xAD CJK",
    "\xC3\x28 \xE2\x82 \xF0\x9F\x98 \x80\x80 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
    "ends in a cut sequence \xF0\x9F\x98",
    "\xE2",
};

TEST(Utf8ToCp1252Stream, EverySingleCutGivesTheWholeTextConversion) {
  for (bool drop_bom : {false, true}) {
    for (const std::string& text : kTexts) {
      for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(::testing::Message() << "text " << ::testing::PrintToString(text) << " cut "
                                          << cut << " drop_bom " << drop_bom);
        EXPECT_EQ(Streamed(text, {cut}, drop_bom), Whole(text, drop_bom));
      }
    }
  }
}

TEST(Utf8ToCp1252Stream, ByteByByteAndEveryPairOfCutsGiveTheWholeTextConversion) {
  for (const std::string& text : kTexts) {
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < text.size(); ++i) every.push_back(i);
    EXPECT_EQ(Streamed(text, every, true), Whole(text, true)) << ::testing::PrintToString(text);
    for (std::size_t a = 0; a <= text.size(); ++a) {
      for (std::size_t b = a; b <= text.size(); ++b) {
        ASSERT_EQ(Streamed(text, {a, b}, false), Whole(text, false))
            << ::testing::PrintToString(text) << " cuts " << a << "," << b;
      }
    }
  }
}

TEST(Utf8ToCp1252Stream, KeepsAMarkThatIsNotAtTheStartOrNotAsked) {
  EXPECT_EQ(Streamed("\xEF\xBB\xBFx", {1}, false), "?x");
  EXPECT_EQ(Streamed("\xEF\xBB\xBFx", {1}, true), "x");
  EXPECT_EQ(Streamed("x\xEF\xBB\xBFy", {2}, true), "x?y");
}

}  // namespace
}  // namespace vezorad
