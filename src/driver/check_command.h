// SPDX-License-Identifier: Apache-2.0
// `vezorad --check [--json] [parameter list]`: a diagnosis of the
// installation, for a person or a monitoring job, before or after trouble.
//
// It reads the parameter list a transaction would get (positions 1, the
// environment, to 7, the password; position 8 and after are ignored; no list:
// the working folder and the defaults) and examines, in this order, the
// settings file and every setting in force with its origin, the signing tool,
// the certificate and its derived pair, the CA file, WSAA and WSFECRED of the
// environment, the cached ticket, the input and output folders and the
// contract setting. It never asks WSAA for a ticket, takes no lock, shows no
// box, and creates, writes or deletes no file: the tool prints what it reads
// to its standard output, and the folders are asked whether they could be
// written (FileSystem::IsWritableFolder). The password is never printed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/check_results.h"
#include "platform/platform.h"
#include "util/run_settings.h"

namespace vezorad {

struct CheckRequest {
  bool json = false;                // "--json" followed "--check"
  std::vector<std::string> words;   // the parameter list's words
};

// A check request: the first word "--check", then optionally "--json", then
// the words of the parameter list (none, or any number). Nothing when the
// first word is anything else (letter case as written).
std::optional<CheckRequest> CheckRequestOf(const std::vector<std::string>& words);

// Every check's result, in order. `install` is what the run read.
CheckList RunChecks(platform::Services& os, const InstallationSettings& install,
                    const std::vector<std::string>& list_words);

// Runs the checks and writes them to standard output, one line each or, with
// --json, as one JSON document naming `program` ("vezorad <version>").
// Returns the exit status: 0 when no result is ERROR, else 1.
int RunCheckCommand(platform::Services& os, const InstallationSettings& install,
                    const CheckRequest& request, std::string_view program);

}  // namespace vezorad
