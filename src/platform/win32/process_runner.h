// SPDX-License-Identifier: Apache-2.0
// Child processes through CreateProcessW, never a shell.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

// Runs argv[0] with standard input from NUL, standard output captured (its
// first kMaxProcessOutput bytes; the rest drained and dropped), standard
// error captured; no console window is created.
// `extra_env` is added to (or overrides, names compared without regard to
// case) a copy of this process's environment given to the child only.
// A name without a folder is searched on PATH only (not in the working or
// the program's folder), ".exe" added when it has no extension; a name
// with a folder is taken as it is. Exit code of the child; -1 when it
// cannot be started.
// Texts are the program's 1252: arguments and environment go to the child
// as UTF-16; its standard error is read as UTF-8 (bytes that are not valid
// UTF-8 are taken as 1252). The child inherits no handle but its three
// standard ones and no console of this process (a hidden one of its own).
// It runs in a job object with every process it starts: with
// `timeout_seconds` above 0 the call waits at most that long, then ends the
// whole job, sets `timed_out` and gives the status 128 + 9 (as a kill does
// on Linux); otherwise it waits without limit.
ProcessResult RunChildProcess(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& extra_env,
                              long timeout_seconds = 0);

// Helpers, exposed for tests.

// One argument quoted so that CommandLineToArgvW and the C runtime read it
// back unchanged: left bare when it is not empty and has no space, tab,
// line break or quote; otherwise in quotes, each quote preceded by a
// backslash, and the backslashes before a quote or the closing quote
// doubled.
std::wstring QuoteArgument(std::wstring_view argument);
// The command line of an argument vector: the quoted arguments joined by
// one space.
std::wstring BuildCommandLine(const std::vector<std::wstring>& argv);
// An environment block for CreateProcessW (CREATE_UNICODE_ENVIRONMENT) from
// `current` (entries "NAME=value", as GetEnvironmentStringsW gives them)
// with `extra` added or overriding by name without regard to case; sorted by
// name without regard to case, as Windows requires, each entry ended by a
// NUL and the block by a second NUL.
std::wstring BuildEnvironmentBlock(const std::vector<std::wstring>& current,
                                   const std::vector<std::pair<std::wstring, std::wstring>>& extra);

}  // namespace vezorad::platform
