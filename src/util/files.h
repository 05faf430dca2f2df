// Line files, deletion with reporting, error texts and folder parts of paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/run_context.h"

namespace vezorad {

// Appends `line` and CR LF to `path`, creating the file when missing; never
// empties an existing file. Always returns true; nothing is reported.
bool WRITEFILE(RunContext& run, const std::string& path, std::string_view line);
// Appends each element up to the first absent one, each followed by CR LF.
bool WRITEFILE(RunContext& run, const std::string& path,
               const std::vector<std::optional<std::string>>& lines);

// Deletes `path`. True when no file of that name exists afterwards; on false
// it has shown its warning box and appended its line to CFILEERROR.
bool BORRA(RunContext& run, const std::string& path);

// Upper-cased text of an error number of the table; "ERROR INDETERMINADO"
// for any other number.
std::string ERRORTXT(long number);

// Leading part of a path up to and including its last '\', '/' or ':'.
std::string VERPATH(std::string_view path);

}  // namespace vezorad
