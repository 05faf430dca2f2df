// SPDX-License-Identifier: Apache-2.0
#include "util/staged_lists.h"

#include <chrono>
#include <exception>
#include <utility>

#include "util/clock.h"
#include "util/unwritable.h"

namespace vezorad {

std::string StagedPath(RunContext& run, const std::string& path) {
  if (!run.stage_lists) return path;
  for (const auto& [result, temporary] : run.staged_lists) {
    if (result == path) return temporary;
  }
  // The clock's milliseconds tell this run's temporaries from an older run's
  // that a folder shared with another installation may still hold.
  const auto ms = InstantOf(run.os.system.Now()).time_since_epoch().count();
  std::string temporary = path + ".tmp" + std::to_string(ms < 0 ? -ms : ms) + "-" +
                          std::to_string(run.staged_lists.size());
  run.staged_lists.emplace_back(path, temporary);
  return temporary;
}

void DropStagedList(RunContext& run, const std::string& path) {
  for (auto it = run.staged_lists.begin(); it != run.staged_lists.end(); ++it) {
    if (it->first != path) continue;
    run.os.files.Remove(it->second);
    run.staged_lists.erase(it);
    return;
  }
}

void PublishStagedLists(RunContext& run) {
  std::vector<std::pair<std::string, std::string>> staged;
  staged.swap(run.staged_lists);
  for (const auto& [result, temporary] : staged) {
    try {
      if (!run.os.files.Exists(temporary)) continue;
      if (run.os.files.Rename(temporary, result)) continue;
      ReportUnwritable(run, result);
      run.os.files.Remove(temporary);
    } catch (const std::exception&) {
      // The next list still gets its name; a report that cannot be made
      // leaves this one under its temporary, which the next start removes.
    }
  }
}

}  // namespace vezorad
