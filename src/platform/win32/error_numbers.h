// SPDX-License-Identifier: Apache-2.0
// Windows' error numbers and their texts. The program's error-text table
// numbers its errors as Windows does (2 file not found, 3 path not found,
// 5 access denied, 32 sharing violation, ...), so a number from
// GetLastError is reported as it is.
#pragma once

#include <string>

namespace vezorad::platform {

// Table number of a Windows error (GetLastError): the number itself; 0 stays
// 0 (no error).
int TableErrorNumber(unsigned long error);
// The system's own words for a Windows error (FormatMessageW), in 1252 on one
// line: line breaks become spaces, and the trailing line break and full stop
// are removed ("Access denied"). "Error N" when the system has no text.
std::string SystemErrorText(unsigned long error);
// The words for `error` in the message table of a loaded module (an
// HMODULE, e.g. winhttp.dll's), or of the system when `module` is null, on
// one line as SystemErrorText gives them; empty when the table has none.
std::string MessageTableText(void* module, unsigned long error);

}  // namespace vezorad::platform
