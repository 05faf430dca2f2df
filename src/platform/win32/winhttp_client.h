// SPDX-License-Identifier: Apache-2.0
// The HTTP client object on WinHTTP: one synchronous POST or GET per client, through
// the system's proxy settings, with the server's certificate verified against
// the Windows certificate store or, when a CA file is named, against that
// file's certificates before any byte of the request body leaves.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vezorad::platform {

// Nullptr never: the WinHTTP handles are opened by Post, whose failures are
// SendFailures.
std::unique_ptr<HttpClient> MakeWinHttpClient(const HttpConfig& config);

// Helpers, exposed for tests.

// WinHTTP's own words for one of its errors (12xxx, from winhttp.dll's
// message table, else the same words kept here for the errors an exchange
// ends with), else the system's; "Error N" when none has one.
std::string WinHttpErrorText(unsigned long error);
// The text of the SendFailure for a Windows error: "<words> (<number>)",
// followed by ": <detail>" when there is one.
std::string SendFailureText(unsigned long error, const std::string& detail);

}  // namespace vezorad::platform
