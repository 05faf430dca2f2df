// SPDX-License-Identifier: Apache-2.0
// Windows-1252 <-> UTF-8, the one conversion between the program's texts and
// the outside world.
#pragma once

#include <string>
#include <string_view>

namespace vezorad {

// Every byte becomes its character; the five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same value, so
// Utf8ToCp1252(Cp1252ToUtf8(t)) == t for every t.
std::string Cp1252ToUtf8(std::string_view text);
// A character that 1252 lacks becomes '?', and so does each malformed
// sequence (stray or missing continuation bytes, overlong forms, surrogates,
// code points past U+10FFFF); reading resumes at the byte that broke it.
std::string Utf8ToCp1252(std::string_view text);
// ISO-8859-1 (Latin-1) bytes to 1252: the C1 range has no 1252 equivalent
// where 1252 defines printable characters, so those become '?'.
std::string Latin1ToCp1252(std::string_view text);
// The 1252 byte of one Unicode code point, '?' when 1252 has none (the five
// undefined bytes stand for the C1 controls of the same value, as above).
char CodePointToCp1252(char32_t code_point);

}  // namespace vezorad
