// Windows-1252 <-> UTF-8, the one conversion between the program's texts and
// the outside world.
#pragma once

#include <string>
#include <string_view>

namespace vezorad {

std::string Cp1252ToUtf8(std::string_view text);
// A character that 1252 lacks (or a malformed sequence) becomes '?'.
std::string Utf8ToCp1252(std::string_view text);
// ISO-8859-1 (Latin-1) bytes to 1252: the C1 range has no 1252 equivalent
// where 1252 defines printable characters, so those become '?'.
std::string Latin1ToCp1252(std::string_view text);

}  // namespace vezorad
