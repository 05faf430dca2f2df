// SPDX-License-Identifier: Apache-2.0
#include "util/answer_body.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/codepage.h"

namespace vezorad {
namespace {

// What a body must come to: the whole text converted to 1252 (a leading
// byte-order mark of UTF-8 dropped), then split when asked.
std::string Expected(std::string raw, BodyCharset charset, bool split) {
  std::string text;
  switch (charset) {
    case BodyCharset::kCp1252: text = raw; break;
    case BodyCharset::kLatin1: text = Latin1ToCp1252(raw); break;
    case BodyCharset::kUtf8:
      if (raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
      text = Utf8ToCp1252(raw);
      break;
  }
  return split ? SplitTags(text) : text;
}

std::string Built(std::string_view raw, std::size_t piece, BodyCharset charset, bool split,
                  std::uint64_t announced, std::uint64_t limit) {
  AnswerBody body(charset, split, announced, limit);
  for (std::size_t at = 0; at < raw.size(); at += piece) body.Add(raw.substr(at, piece));
  return body.Finish();
}

// A list of `n` records, with accented letters (two UTF-8 bytes each) that a
// piece can cut and tags that a piece can separate.
std::string Records(int n) {
  std::string text = "\xEF\xBB\xBF<S:Envelope><lista>";
  for (int i = 0; i < n; ++i) {
    text += "<r><n>" + std::to_string(i) + "</n><d>Cesi\xC3\xB3n \xC3\xB1</d></r>";
  }
  return text + "</lista></S:Envelope>";
}

// Every charset, split or not, announced length or none, in pieces of
// every size from one byte: the same bytes as the whole-text conversion.
TEST(AnswerBody, PiecesGiveTheWholeConversion) {
  const std::string raw = Records(40);
  for (BodyCharset charset : {BodyCharset::kUtf8, BodyCharset::kLatin1, BodyCharset::kCp1252}) {
    for (bool split : {false, true}) {
      const std::string expected = Expected(raw, charset, split);
      for (std::uint64_t announced : {std::uint64_t{0}, std::uint64_t{raw.size()}}) {
        for (std::size_t piece : {1, 2, 3, 7, 64, 4096}) {
          SCOPED_TRACE("charset " + std::to_string(static_cast<int>(charset)) + " split " +
                       std::to_string(split) + " announced " + std::to_string(announced) +
                       " piece " + std::to_string(piece));
          EXPECT_EQ(Built(raw, piece, charset, split, announced, 0), expected);
        }
      }
    }
  }
}

// A body of unknown length that outgrows its first part moves once into
// room for the bound and grows there: nothing is lost at the move, past the
// room either (the bound is only a size hint here), and a body past its
// announced length still comes whole.
TEST(AnswerBody, LongBodiesComeWholeWhateverTheSizing) {
  const std::string raw = Records(60000);  // about 3 MB: past the first part
  ASSERT_GT(raw.size(), kFirstPartSize);
  const std::string expected = Expected(raw, BodyCharset::kUtf8, true);
  struct Case {
    const char* label;
    std::uint64_t announced;
    std::uint64_t limit;
  } cases[] = {
      {"unknown length, bound far above", 0, std::uint64_t{64} << 20},
      {"unknown length, bound below the body", 0, std::uint64_t{1} << 20},
      {"unknown length, no bound", 0, 0},
      {"announced length", raw.size(), 0},
      {"announced length too short", raw.size() / 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string built = Built(raw, 16384, BodyCharset::kUtf8, true, c.announced, c.limit);
    EXPECT_EQ(built.size(), expected.size());
    EXPECT_TRUE(built == expected);
  }
}

// A buffer of kAdvisedBuffer or more is passed to the advice once, when it
// is reserved, start and capacity; a page-sized body never is.
std::vector<std::size_t> advised;
void RecordAdvice(void*, std::size_t bytes) { advised.push_back(bytes); }

TEST(AnswerBody, LargeBuffersAreAdvisedOnceWhenReserved) {
  const std::string page = Records(20000);    // about 1 MB: stays in its first part
  const std::string list = Records(100000);   // about 5 MB: moves into room for the bound
  struct Case {
    const char* label;
    const std::string* raw;
    std::uint64_t announced;
    std::uint64_t limit;
    std::vector<std::size_t> at_least;  // the capacities advised, at least
  } cases[] = {
      {"a page, unknown length", &page, 0, std::uint64_t{64} << 20, {}},
      {"a page, announced", &page, page.size(), 0, {}},
      {"a list, unknown length", &list, 0, std::uint64_t{64} << 20, {std::size_t{128} << 20}},
      {"a list, announced", &list, list.size(), 0, {list.size() * 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    advised.clear();
    AnswerBody body(BodyCharset::kUtf8, true, c.announced, c.limit, &RecordAdvice);
    for (std::size_t at = 0; at < c.raw->size(); at += 16384) body.Add(c.raw->substr(at, 16384));
    EXPECT_EQ(body.Finish(), Expected(*c.raw, BodyCharset::kUtf8, true));
    ASSERT_EQ(advised.size(), c.at_least.size());
    for (std::size_t i = 0; i < advised.size(); ++i) EXPECT_GE(advised[i], c.at_least[i]);
  }
}

TEST(AnswerBody, ACutSequenceAtTheEndBecomesAQuestionMark) {
  AnswerBody body(BodyCharset::kUtf8, true, 0, 0);
  body.Add("<a>x</a><b>\xC3");
  EXPECT_EQ(body.Finish(), "<a>x</a>\r\n<b>?");
}

}  // namespace
}  // namespace vezorad
