// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/error_numbers.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace vezorad::platform {

int TableErrorNumber(unsigned long error) { return static_cast<int>(error); }

std::string MessageTableText(void* module, unsigned long error) {
  wchar_t* buffer = nullptr;
  // A null module reads the system's own table instead of a loaded module's.
  const DWORD source = module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  // ALLOCATE_BUFFER makes the system allocate the text and write its address into `buffer`, hence
  // the cast of its address; MAX_WIDTH_MASK drops the text's own line breaks.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS |
          FORMAT_MESSAGE_MAX_WIDTH_MASK,
      module, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // `n` counts the characters written, without the closing NUL; a failed lookup gives 0 and so an
  // empty text.
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  for (wchar_t& c : text) {
    // A text such as "No text.\r\n" becomes "No text." and is then trimmed to "No text".
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  }
  while (!text.empty() && (text.back() == L' ' || text.back() == L'.')) text.pop_back();
  return WideToCp1252(text);
}

std::string SystemErrorText(unsigned long error) {
  std::string text = MessageTableText(nullptr, error);
  // The number itself is named when no table has words, so the result is never empty.
  if (text.empty()) return "Error " + std::to_string(error);
  return text;
}

}  // namespace vezorad::platform
