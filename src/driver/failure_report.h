// SPDX-License-Identifier: Apache-2.0
// The one report of an unexpected failure (a send that cannot complete, or
// any failure that no routine handles): an entry appended to "ErrorLog.htm"
// in the working folder and a stop box titled "Program Error", shown in
// silent mode too. The run then ends with exit status 0 like every other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vezorad {

constexpr const char* kErrorLogFile = "ErrorLog.htm";

// The failure text of the box and the log: four lines joined by CR LF,
// "Subsystem: ", "Code: ", "Description: " and "Operation: " each followed
// by its value.
std::string UnexpectedFailureText(std::string_view subsystem, long code,
                                  std::string_view description, std::string_view operation);

// Appends the log entry (program, date, time, computer, user, the failure
// text and the call chain, innermost routine first, everything
// HTML-escaped), writing the page head first when the log is new, then shows
// the stop box. When the log cannot be written, the line "NO SE PUDO GRABAR
// ErrorLog.htm - " and the system's reason goes to standard error. `chain` is outermost first.
void ReportUnexpectedFailure(platform::Services& os, std::string_view failure_text,
                             const std::vector<std::string>& chain);

// The error-file line of an unexpected failure: "ERROR INESPERADO - ", the
// description with each CR and LF turned into a blank (one line whatever it
// holds), then " - " and the host when one is known.
std::string UnexpectedFailureLine(std::string_view description, std::string_view host);

// The host part of an address, with its port when it has one:
// "https://127.0.0.1:8443/ws" gives "127.0.0.1:8443"; empty for the empty
// text. An address without "://" is taken from its start.
std::string UrlHost(std::string_view url);

// &, <, >, " and ' as HTML character references; CR LF as <br>.
std::string HtmlEscape(std::string_view text);

}  // namespace vezorad
