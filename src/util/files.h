// SPDX-License-Identifier: Apache-2.0
// Line files, deletion with reporting, error texts and folder parts of paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/run_context.h"

namespace vezorad {

// Number of elements before the first absent one (all when none is absent).
std::size_t ALENG(const std::vector<std::optional<std::string>>& list);

// Appends `line` and CR LF to `path`, creating the file when missing; never
// empties an existing file. All or nothing: false when the bytes could not
// all be written, and then the file is as it was before the call. A failure
// to write any file but the error file is the caller's to report
// (util/unwritable.h); a line the error file (CFILEERROR) refuses goes to
// standard error instead, with the reason, and a box unless silent
// (ReportLostErrorLines).
bool WRITEFILE(RunContext& run, const std::string& path, std::string_view line);
// Appends each element up to the first absent one, each followed by CR LF, in
// one write, as above. The file is created when missing, even when nothing
// is written.
bool WRITEFILE(RunContext& run, const std::string& path,
               const std::vector<std::optional<std::string>>& lines);

// Deletes `path`. True when no file of that name exists afterwards (nothing
// is shown or written when none existed). On a failed deletion it shows a
// warning box titled "DOVAVI/ZOVAVUD", appends its line to CFILEERROR (even
// when `path` is that file), leaves the file as it was and returns false.
// Its boxes appear in silent mode too.
bool BORRA(RunContext& run, const std::string& path);

// Upper-cased text of an error number of the table; "ERROR INDETERMINADO"
// for any other number.
std::string ERRORTXT(long number);

// Leading part of a path up to and including its last '\', '/' or ':'.
std::string VERPATH(std::string_view path);

}  // namespace vezorad
