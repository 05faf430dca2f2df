// SPDX-License-Identifier: Apache-2.0
// Lists that never look complete before they are.
//
// A list result (every file a list or table transaction writes row by row)
// is written, while its transaction runs, under a temporary name beside it:
// the result's name followed by ".tmp", digits, "-" and digits, the form of
// every temporary a replacement leaves (auth/leftovers.h removes what a
// killed run left of it at the next start). When the run ends, with success
// or with a reported failure, each is renamed to its result name; a run
// ended by force (a kill, a power cut) leaves no file under a result name
// that holds part of a list.
#pragma once

#include <string>

#include "util/run_context.h"

namespace vezorad {

// The path rows of the result `path` are written to: `path` itself unless
// run.stage_lists is on; then its temporary, named at the first call for
// `path` in this run and the same at every later one.
std::string StagedPath(RunContext& run, const std::string& path);

// Forgets the temporary of `path` (a result dropped as unwritable), removing
// the file; nothing when `path` has none.
void DropStagedList(RunContext& run, const std::string& path);

// Renames every temporary of this run to its result name, in order, and
// forgets them. A temporary that was never written (a list without rows) is
// skipped; a rename that fails is reported as an unwritable result (the
// temporary is removed). Never throws.
void PublishStagedLists(RunContext& run);

}  // namespace vezorad
