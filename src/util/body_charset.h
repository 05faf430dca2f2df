// SPDX-License-Identifier: Apache-2.0
// The character set of an HTTP answer's body, from its Content-Type, as
// both HTTP clients (curl on Linux, WinHTTP on Windows) decode it.
#pragma once

#include <string_view>

namespace vezorad {

// How the body's bytes become 1252.
enum class BodyCharset { kUtf8, kLatin1, kCp1252 };

// The charset parameter of a Content-Type value (any letter case, quoted or
// not): windows-1252 and ISO-8859-1 by their usual names; UTF-8 when none
// is declared or the one declared is not known (the client then drops a
// leading byte-order mark).
BodyCharset BodyCharsetOf(std::string_view content_type);

}  // namespace vezorad
