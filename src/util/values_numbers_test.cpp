// SPDX-License-Identifier: Apache-2.0
#include "util/values.h"

#include <gtest/gtest.h>

namespace vezorad {
namespace {

// Each row pins the fixed-width, right-justified text STR makes. When the rounded digits plus any
// minus sign do not fit, the whole width fills with asterisks: -1234 needs five positions, so
// width 4 gives "****". Rounding goes half away from zero, so 2.5 gives 3 and -2.5 gives -3. A
// value that rounds to zero, such as -0.4, prints with no sign. A width of zero or below is
// treated as 10.
TEST(Str, WithWidth) {
  const struct {
    double n;
    long width;
    std::string out;
  } cases[] = {
      {5, 4, "   5"},
      {12345, 4, "****"},
      {20123456789.0, 11, "20123456789"},
      {2012345678.0, 11, " 2012345678"},
      {-5, 4, "  -5"},
      {-123, 4, "-123"},
      {-1234, 4, "****"},  // sign counts
      {2.5, 3, "  3"},     // halves away from zero
      {-2.5, 3, " -3"},
      {2.4999, 3, "  2"},
      {-0.4, 3, "  0"},    // no negative zero
      {0, 1, "0"},
      {32, 4, "  32"},
      {7, 0, "         7"},   // width below 1 counts as 10
      {7, -3, "         7"},
  };
  for (const auto& c : cases) {
    // Labels each failure with its input, so the failing row of the table can be found.
    SCOPED_TRACE(std::to_string(c.n) + " width " + std::to_string(c.width));
    EXPECT_EQ(STR(c.n, c.width), c.out);
  }
}

// Without a width, integers take ten positions. A value whose text, sign included, runs past ten
// characters takes twenty instead: 10000000000 has eleven digits and -1000000000 has eleven
// characters, so both pad to 20. INT64_MIN fills all twenty.
TEST(Str, WithoutWidth) {
  const struct {
    std::int64_t n;
    std::string out;
  } cases[] = {
      {0, "         0"},
      {-3600, "     -3600"},
      {9999999999LL, "9999999999"},
      {-999999999, "-999999999"},
      {10000000000LL, "         10000000000"},
      {-1000000000, "         -1000000000"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(STR(c.n), c.out);
  }
}

// VAL skips leading space, tab, CR and LF, takes an optional sign, then digits. A point makes the
// result floating, while a comma, a second point, an exponent, a hex prefix or a blank after the
// sign ends the number. Text with no digits reads as integer 0. A value past INT64_MAX comes back
// floating.
TEST(Val, IntegersAndFloatingValues) {
  const struct {
    std::string text;
    bool is_integer;
    std::int64_t integer;
    double floating;
  } cases[] = {
      {"12.50", false, 0, 12.5},
      {"12,50", true, 12, 0},
      {"  -3.5x", false, 0, -3.5},
      {"2020-01-21", true, 2020, 0},
      {"20260115103000123", true, 20260115103000123LL, 0},
      {"", true, 0, 0},
      {"   ", true, 0, 0},
      {"abc", true, 0, 0},
      {"-", true, 0, 0},
      {"1.5.3", false, 0, 1.5},
      {"+42", true, 42, 0},
      {"\t\r\n 7 8", true, 7, 0},
      {"1e5", true, 1, 0},        // no exponent
      {"0x1F", true, 0, 0},       // no hexadecimal
      {".25", false, 0, 0.25},
      {"3.", false, 0, 3.0},
      {"- 5", true, 0, 0},
      {"9223372036854775807", true, INT64_MAX, 0},
      {"-9223372036854775808", true, INT64_MIN, 0},
      {"9223372036854775808", false, 0, 9223372036854775808.0},
      {"20123456789", true, 20123456789LL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    const Number n = VAL(c.text);
    EXPECT_EQ(n.is_integer, c.is_integer);
    // Only the field that is_integer selects is compared; the other field's content is left
    // unchecked.
    if (c.is_integer) {
      EXPECT_EQ(n.integer, c.integer);
    } else {
      EXPECT_DOUBLE_EQ(n.floating, c.floating);
    }
  }
}

// TRANSFORM always yields 14 characters: up to nine integer digits grouped by periods, a comma and
// two decimals. Halves round away from zero as the decimal text reads, so 1.005 gives 1,01. Any
// result that needs more than nine integer positions, counting the minus sign in the ninth,
// becomes "***********,**".
TEST(Transform, AmountPicture) {
  const struct {
    double n;
    std::string out;
  } cases[] = {
      {0, "          0,00"},
      {999, "        999,00"},
      {1234.5, "      1.234,50"},
      {1500000, "  1.500.000,00"},
      {999999999.99, "999.999.999,99"},
      {-1500, "     -1.500,00"},
      {-15, "        -15,00"},
      {-150000, "   -150.000,00"},
      {-0.5, "         -0,50"},
      {-0.001, "          0,00"},   // rounds to zero: no sign
      {0.005, "          0,01"},    // half away from zero
      {1.005, "          1,01"},    // as the decimal text reads
      {-2.675, "         -2,68"},
      {1000000000, "***********,**"},
      {999999999.995, "***********,**"},  // rounds to 1000000000
      {-99999999.99, "-99.999.999,99"},
      {-999999999.99, "***********,**"},  // sign needs a tenth position
      {12.3456, "         12,35"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n));
    const std::string out = TRANSFORM(c.n);
    EXPECT_EQ(out, c.out);
    // The length check also runs on the overflow rows, so the asterisk form keeps the same
    // 14-character width.
    EXPECT_EQ(out.size(), 14u);
  }
}

}  // namespace
}  // namespace vezorad
