// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

#include "util/codepage.h"

namespace vezorad::platform {
namespace {

// Passed to every conversion call in this file, in both directions.
constexpr UINT kCodePage = 1252;

}  // namespace

std::wstring Cp1252ToWide(std::string_view text) {
  // Empty input returns empty before any Windows call; a length above INT_MAX cannot be passed as
  // the int count, so it also yields empty rather than a truncated conversion.
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int size = static_cast<int>(text.size());
  // Every 1252 byte is one UTF-16 unit.
  std::wstring wide(text.size(), L'\0');
  const int n = ::MultiByteToWideChar(kCodePage, 0, text.data(), size, wide.data(), size);
  // A failed conversion returns 0 and leaves an empty string; otherwise the buffer is cut to the
  // count actually written.
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return wide;
}

std::string WideToCp1252(std::wstring_view text) {
  // A character outside the basic plane (a surrogate pair) is one character
  // 1252 lacks: one '?', as for every other one.
  auto pair_at = [&text](std::size_t i) {
    // True at i when a high surrogate (D800 to DBFF) is followed by a low one (DC00 to DFFF); a
    // lone surrogate fails this test and stays in the text.
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF &&
           text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
  };
  std::wstring single;
  // A copy is built only when the text holds a pair: the first pair found starts one pass over the
  // whole text, after which the view points at the copy, which lives to the end of the function.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!pair_at(i)) continue;
    single.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
      single += pair_at(k) ? L'?' : text[k];
      // Skips the low half, so L"x\U0001F600y" (x, D83D, DE00, y) becomes L"x?y".
      if (pair_at(k)) ++k;
    }
    text = single;
    break;
  }
  if (text.empty() || text.size() > INT_MAX) return std::string();
  const int size = static_cast<int>(text.size());
  // At most one byte per UTF-16 unit.
  std::string narrow(text.size(), '\0');
  const int n = ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size,
                                      narrow.data(), size, "?", nullptr);
  narrow.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return narrow;
}

std::string ForeignTextToCp1252(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return std::string(bytes);
  const int size = static_cast<int>(bytes.size());
  // With no output buffer and MB_ERR_INVALID_CHARS the call only measures, returning 0 on any
  // invalid sequence, so such bytes are returned unchanged.
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0) <= 0) {
    return std::string(bytes);
  }
  return Utf8ToCp1252(bytes);
}

std::wstring SystemPath(std::string_view path) {
  std::wstring wide = Cp1252ToWide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

}  // namespace vezorad::platform
