// SPDX-License-Identifier: Apache-2.0
// Child processes through posix_spawnp, never a shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

// Runs argv[0] found on PATH with stdin from /dev/null, stdout captured (its
// first kMaxProcessOutput bytes; the rest drained and dropped), stderr
// captured; `extra_env` is added to (or overrides in) the
// child's environment only. Exit status; -1 when it cannot be started;
// 128 + signal when a signal ended it.
// Texts are the program's 1252: arguments and extra environment values go to
// the child as UTF-8, and the captured standard error comes back as 1252.
// The child receives no descriptor but its standard three, starts with an
// empty signal mask and default signal handlers, and runs in a session (and
// process group) of its own, so it has no controlling terminal on which it
// could ask for anything. With `timeout_seconds` above 0 the call waits at
// most that long: then the child's whole process group is killed (SIGKILL),
// the result has `timed_out` set and its status is 128 + 9; otherwise it
// waits without limit.
ProcessResult RunChildProcess(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& extra_env,
                              long timeout_seconds = 0);

}  // namespace vezorad::platform
