// SPDX-License-Identifier: Apache-2.0
#include "util/values.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

// The fields are set in order: empty, year, month, day. Nothing is validated, so a test can build
// any day.
Date Day(int y, int m, int d) { return Date{false, y, m, d}; }

// Milliseconds since midnight; 23:59:59.999 gives 86399999, the largest valid value.
std::int64_t Millis(int h, int m, int s, int ms) {
  return ((static_cast<std::int64_t>(h) * 60 + m) * 60 + s) * 1000 + ms;
}

// The cases cover the century rule (2000 is a leap year, 2100 is not), each end of a month, and
// the year bounds 0 and 9999.
TEST(Dates, ValidDays) {
  const struct {
    int y, m, d;
    bool valid;
  } cases[] = {
      {2024, 2, 29, true},  {2000, 2, 29, true},  {2100, 2, 29, false}, {2023, 2, 29, false},
      {2020, 2, 30, false}, {2020, 4, 31, false}, {2020, 12, 31, true}, {2020, 13, 1, false},
      {2020, 0, 1, false},  {2020, 1, 0, false},  {0, 1, 1, true},      {9999, 12, 31, true},
      {10000, 1, 1, false}, {-1, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(IsValidDate(c.y, c.m, c.d), c.valid);
  }
}

// An empty date gives eight blanks from DTOS and "  /  /    " from DTOC. "00010101" shows year 1
// padded to four digits. " 2020012" fails because of its leading space, not its length.
TEST(Dates, StodReadsEightDigitsOrGivesEmptyDate) {
  const struct {
    std::string text;
    std::string dtos, dtoc;
  } cases[] = {
      {"20200121", "20200121", "21/01/2020"},
      {"20240229", "20240229", "29/02/2024"},
      {"20000229", "20000229", "29/02/2000"},
      {"21000229", "        ", "  /  /    "},
      {"20200230", "        ", "  /  /    "},
      {"20201301", "        ", "  /  /    "},
      {"00010101", "00010101", "01/01/0001"},
      {"20200121103000", "20200121", "21/01/2020"},  // only the first eight bytes
      {"2020012", "        ", "  /  /    "},
      {"", "        ", "  /  /    "},
      {"        ", "        ", "  /  /    "},
      {"2020-01-", "        ", "  /  /    "},
      {" 2020012", "        ", "  /  /    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const Date d = STOD(c.text);
    EXPECT_EQ(DTOS(d), c.dtos);
    EXPECT_EQ(DTOC(d), c.dtoc);
  }
}

TEST(Dates, EmptyDateForms) {
  EXPECT_EQ(DTOS(Date{}), "        ");
  // EMPTY counts spaces as blank, so the DTOS text of the empty date is itself EMPTY.
  EXPECT_TRUE(EMPTY(DTOS(Date{})));
  EXPECT_EQ(DTOC(Date{}), "  /  /    ");
  EXPECT_TRUE(STOD("20200230").empty);
}

// Each part is cut by position, so bytes past the eighth are dropped and blanks are copied as they
// stand.
TEST(Dates, Convfec) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"20200121", "2020-01-21"},
      {"2020012", "2020-01-2"},
      {"20201", "2020-1-"},
      {"", "--"},
      {"2020012199", "2020-01-21"},
      {"        ", "    -  -  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CONVFEC(c.in), c.out);
  }
}

// Year 999 is padded to "0999". The empty date becomes eight zeros while its time is still
// written.
TEST(Timestamps, Ttos) {
  EXPECT_EQ(HB_TTOS(Timestamp{Day(2020, 1, 21), Millis(13, 47, 43, 5)}), "20200121134743005");
  EXPECT_EQ(HB_TTOS(Timestamp{Day(2026, 12, 13), 0}), "20261213000000000");
  EXPECT_EQ(HB_TTOS(Timestamp{Day(999, 9, 9), Millis(23, 59, 59, 999)}), "09990909235959999");
  EXPECT_EQ(HB_TTOS(Timestamp{Date{}, Millis(1, 2, 3, 4)}), "00000000010203004");
}

// From 2020-01-01, 366 days reach 2021-01-01 (2020 holds 29 February), and 34 more reach
// 2021-02-04. For -0.5, 0 - 43199999 is negative, which gives carry -1 and 43200001 ms, that is
// 12:00:00.001 on the day before.
TEST(Timestamps, AddDays) {
  const struct {
    Timestamp from;
    double days;
    std::string out;
  } cases[] = {
      {{Day(2020, 1, 21), Millis(23, 30, 0, 0)}, 1.0 / 24, "20200122003000000"},
      {{Day(2020, 1, 21), Millis(12, 0, 0, 0)}, 1.0 / 24, "20200121130000000"},
      {{Day(2020, 1, 21), Millis(12, 0, 0, 0)}, -1.0 / 24, "20200121110000001"},
      {{Day(2020, 1, 21), Millis(0, 30, 0, 0)}, -1.0 / 24, "20200120233000001"},
      {{Day(2020, 12, 31), Millis(23, 0, 0, 0)}, 1.0 / 24, "20210101000000000"},
      {{Day(2024, 2, 28), Millis(12, 0, 0, 0)}, 1, "20240229120000000"},
      {{Day(2023, 2, 28), Millis(12, 0, 0, 0)}, 1, "20230301120000000"},
      // Half a millisecond is added before cutting toward zero, so a
      // negative span always falls one millisecond short.
      {{Day(2020, 3, 1), Millis(0, 0, 0, 0)}, -1, "20200229000000001"},
      {{Day(2020, 1, 1), Millis(0, 0, 0, 0)}, -0.5, "20191231120000001"},
      {{Day(2020, 1, 1), Millis(6, 0, 0, 0)}, 400, "20210204060000000"},
      {{Day(2020, 1, 1), Millis(6, 0, 0, 0)}, 0, "20200101060000000"},
  };
  for (const auto& c : cases) {
    // std::to_string writes the days with six decimals, so 1/24 shows as 0.041667.
    SCOPED_TRACE(HB_TTOS(c.from) + " + " + std::to_string(c.days));
    EXPECT_EQ(HB_TTOS(AddDays(c.from, c.days)), c.out);
  }
}

}  // namespace
}  // namespace vezorad
