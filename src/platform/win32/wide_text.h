// SPDX-License-Identifier: Apache-2.0
// The program's code page (Windows-1252) to and from UTF-16, the code page
// of every "W" call of Windows. Code page 1252 is named explicitly, never the
// machine's ANSI page, so a machine set to another page (Cyrillic, Greek,
// Japanese) still reads and writes the same letters.
#pragma once

#include <string>
#include <string_view>

namespace vezorad::platform {

// Every byte becomes its 1252 character; the five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the controls of the same value.
std::wstring Cp1252ToWide(std::string_view text);
// A character 1252 lacks becomes '?': never a look-alike ("best fit"), so
// that no letter is silently changed into another one.
std::string WideToCp1252(std::wstring_view text);
// UTF-8 bytes from another program to 1252; bytes that are not valid UTF-8
// are taken as 1252 already.
std::string ForeignTextToCp1252(std::string_view bytes);
// A path for the "W" calls: 1252 to UTF-16 with each '/' turned into '\',
// so both separators are accepted.
std::wstring SystemPath(std::string_view path);

}  // namespace vezorad::platform
