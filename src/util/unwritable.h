// SPDX-License-Identifier: Apache-2.0
// Files that could not be written, and how that is reported.
//
// A result that cannot be written is a failure of the run, never a quiet
// loss: the caller sees the line kUnwritable + path + " - " + the system's
// reason in the error file or, when the error file itself cannot take a
// line, on standard error; and a box unless silent. A result file is never
// left holding part of its lines.
#pragma once

#include <string>
#include <string_view>

#include "util/run_context.h"

namespace vezorad {

inline constexpr std::string_view kUnwritable = "NO SE PUDO GRABAR ";

// kUnwritable + path + " - " + reason.
std::string UnwritableLine(std::string_view path, std::string_view reason);

// Reports that `path` could not be written, with the reason the file system
// gave for its last failed write (call it right after the failure): the
// line UnwritableLine in the error file (through WRITEFILE, so on standard
// error when the error file cannot take it), then, unless silent, the same
// text in a plain box titled CVERSION. The file itself is left as it is.
void ReportUnwritable(RunContext& run, const std::string& path);

// A result file whose write has just failed: removes what earlier writes
// left of it, so that no caller takes part of a result for the whole, marks
// it unwritable for the rest of the run (IsUnwritableResult: later writes
// are dropped, so no later batch recreates a file holding a tail) and
// reports it (ReportUnwritable). A path already marked is neither removed
// nor reported again.
void DropUnwritableResult(RunContext& run, const std::string& path);

// True when DropUnwritableResult has marked `path` in this run.
bool IsUnwritableResult(const RunContext& run, const std::string& path);

// Called by WRITEFILE when the error file refused `bytes` (whole lines, each
// ending in CR LF): standard error receives each of those lines, then the
// line UnwritableLine for the error file itself with the file system's
// reason, each ending in LF as the console writes lines; unless silent, a
// plain box titled CVERSION shows that last line. The error file is not
// tried again, so a report can never loop.
void ReportLostErrorLines(RunContext& run, std::string_view bytes);

}  // namespace vezorad
