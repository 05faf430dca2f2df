// SPDX-License-Identifier: Apache-2.0
#include "text_codec.h"

#include <gtest/gtest.h>

namespace afipsim {
namespace {

TEST(TextCodec, EscapesXml) {
  EXPECT_EQ("PEREZ &amp; HIJOS &lt;SA&gt; &quot;x&quot; 'y'", xml_escape("PEREZ & HIJOS <SA> \"x\" 'y'"));
}

TEST(TextCodec, EscapesJsonKeepingUtf8) {
  EXPECT_EQ("a\\\"b\\\\c\\r\\n\\t\\u0001 Cesi\xC3\xB3n", json_escape("a\"b\\c\r\n\t\x01 Cesi\xC3\xB3n"));
  // A byte that starts no valid UTF-8 sequence becomes its Latin-1 character.
  EXPECT_EQ("Cesi\\u00f3n", json_escape("Cesi\xF3n"));
  EXPECT_EQ("x\\u00c3", json_escape("x\xC3"));  // sequence cut by the end
}

// Slices of 0 to 9 bytes ending at byte 249 cover every remainder of length modulo 3 and bytes
// above 0x7f.
TEST(TextCodec, Base64RoundTripsEveryLength) {
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
  }();
  for (size_t n = 0; n < 10; ++n) {
    SCOPED_TRACE(n);
    const std::string enc = base64_encode(all.substr(250 - n, n));
    EXPECT_EQ(0u, enc.size() % 4);
    ASSERT_TRUE(base64_decode(enc).has_value());
    EXPECT_EQ(all.substr(250 - n, n), *base64_decode(enc));
  }
  EXPECT_EQ("TWFu", base64_encode("Man"));
  EXPECT_EQ("TWE=", base64_encode("Ma"));
  EXPECT_EQ("Man", *base64_decode("TW\r\nFu"));
}

TEST(TextCodec, Base64RefusesNearMisses) {
  // Each case breaks a different rule: length 3, data after '=', length 5, '*' outside the
  // alphabet, three pads, and length 7 once the space is skipped.
  for (const char* bad : {"TWF", "TW=u", "TWFu=", "TW*u", "T===", "TWFu TWE"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(base64_decode(bad).has_value());
  }
}

}  // namespace
}  // namespace afipsim
