// SPDX-License-Identifier: Apache-2.0
// The cause of a ticket problem, as the error file's ticket line gives it
// after "PROBLEMAS CON EL TICKET DE ACCESO - ": always one line, so that a
// caller reading the file line by line never mistakes a part of it for
// another entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vezorad {

// The first words of the error-file line every ticket problem writes.
inline constexpr std::string_view kTicketProblemLine = "PROBLEMAS CON EL TICKET DE ACCESO";

// The error-file line of a ticket problem: kTicketProblemLine, then " - " and
// the cause when there is one.
std::string TicketProblemLine(std::string_view cause);

// `text` on one line: CR, LF, tab and every other control character (NUL
// included) become blanks, runs of blanks become one, leading and trailing
// blanks go.
std::string OneLine(std::string_view text);

// Numeric character references ("&#xE1;", "&#225;") and the five predefined
// entities replaced by their characters in the program's code page; a
// character the code page lacks becomes '?'. Anything else stays as written.
std::string ResolveCharacterReferences(std::string_view text);

// WSAA's refusal in `answer`: its fault code, " - " and its fault text, on
// one line with references resolved (only the text when the code is missing
// or empty, only the code when the text is empty). Nothing when the answer
// carries no fault text element, or when its code and text are both empty.
std::optional<std::string> WsaaFaultCause(std::string_view answer);

// A failure of the openssl tool, after `action` (the box's first words, e.g.
// "ERROR OPENSSL.EXE AL CREAR CRT Y KEY"): when the tool could not be
// started, ": NO SE ENCUENTRA EL PROGRAMA " and `program`, the name or path
// it was started by (the OPENSSL setting, "openssl" by default); otherwise " (CODIGO n)"
// and, when the tool wrote any, ": " and its standard error on one line.
// When the tool was ended by its time-out: ": " and ToolTimeOutText, then
// what it wrote before on one line after ": ".
std::string ToolFailureCause(std::string_view action, const platform::ProcessResult& result,
                             std::string_view program, long timeout_seconds = 0);

// "NO TERMINO DENTRO DEL TIMEOUT DE <n> SEGUNDOS": why a tool that the
// TIMEOUT setting ended gave no result.
std::string ToolTimeOutText(long timeout_seconds);

// The text of the warning box of a tool's failure, after `action` (with its
// trailing blank): CR LF, the exit status in 5 characters, a blank and its
// error text (or ToolTimeOutText when the time-out ended it), CR LF and
// the tool's standard error.
std::string ToolFailureBoxText(std::string_view action, const platform::ProcessResult& result,
                               long timeout_seconds);

}  // namespace vezorad
