// SPDX-License-Identifier: Apache-2.0
#include "util/tag_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vezorad {
namespace {

struct Case {
  std::string in;
  std::string out;
};

const std::vector<Case> kCases = {
    {"<a></a>", "<a>\r\n</a>"},
    {"<a>x</a>", "<a>x</a>"},
    {"><><", ">\r\n<>\r\n<"},
    {"<r><t>a>< b</t></r>", "<r>\r\n<t>a>\r\n< b</t>\r\n</r>"},
    {"<a> <b>", "<a> <b>"},
    {"<a>\r\n<b>", "<a>\r\n<b>"},
    {">>", ">>"},
    {"<<", "<<"},
    {">", ">"},
    {"<", "<"},
    {"", ""},
};

TEST(SplitTags, BreaksEveryAdjacentPairWithCrLf) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(SplitTags(c.in), c.out);
  }
}

// Wherever a text is cut in two or three pieces, the stream gives what the
// whole-text split gives: a "><" cut between its two bytes included.
TEST(TagSplitStream, AnyCutsGiveTheWholeSplit) {
  for (const Case& c : kCases) {
    for (std::size_t i = 0; i <= c.in.size(); ++i) {
      for (std::size_t j = i; j <= c.in.size(); ++j) {
        SCOPED_TRACE(c.in + " cut at " + std::to_string(i) + " and " + std::to_string(j));
        TagSplitStream stream;
        std::string out = "kept|";
        stream.Append(std::string_view(c.in).substr(0, i), out);
        stream.Append(std::string_view(c.in).substr(i, j - i), out);
        stream.Append(std::string_view(c.in).substr(j), out);
        EXPECT_EQ(out, "kept|" + c.out);
      }
    }
  }
}

}  // namespace
}  // namespace vezorad
