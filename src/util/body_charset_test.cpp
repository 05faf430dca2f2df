// SPDX-License-Identifier: Apache-2.0
#include "util/body_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace vezorad {
namespace {

TEST(BodyCharsetOf, TheDeclaredCharsetChoosesTheDecodingAndAnyOtherIsUtf8) {
  const struct Case {
    const char* content_type;
    BodyCharset charset;
  } cases[] = {
      {"text/xml; charset=windows-1252", BodyCharset::kCp1252},
      {"text/xml;charset=\"CP1252\"", BodyCharset::kCp1252},
      {"text/xml; charset = x-cp1252 ; action=x", BodyCharset::kCp1252},
      {"text/xml; charset=ISO-8859-1", BodyCharset::kLatin1},
      {"text/xml; Charset=latin1", BodyCharset::kLatin1},
      {"text/xml; type=a; charset=l1", BodyCharset::kLatin1},
      {"text/xml; charset=utf-8", BodyCharset::kUtf8},
      {"text/xml; charset=koi8-r", BodyCharset::kUtf8},
      {"text/xml", BodyCharset::kUtf8},
      {"", BodyCharset::kUtf8},
      {"text/xml; charset=\"iso-8859-1", BodyCharset::kUtf8},
      {"text/xml; notcharset=windows-1252", BodyCharset::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_type);
    EXPECT_EQ(BodyCharsetOf(c.content_type), c.charset);
  }
}

}  // namespace
}  // namespace vezorad
