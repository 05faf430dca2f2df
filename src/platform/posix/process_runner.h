// Child processes through posix_spawnp, never a shell.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

// Runs argv[0] found on PATH with stdin from /dev/null, stdout drained and
// dropped, stderr captured; `extra_env` is added to (or overrides in) the
// child's environment only. Exit status; -1 when it cannot be started;
// 128 + signal when a signal ended it.
// Texts are the program's 1252: arguments and extra environment values go to
// the child as UTF-8, and the captured standard error comes back as 1252.
// The child receives no descriptor but its standard three, starts with an
// empty signal mask and default signal handlers, and waits without limit.
ProcessResult RunChildProcess(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& extra_env);

}  // namespace vezorad::platform
