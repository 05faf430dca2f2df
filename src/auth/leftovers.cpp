// SPDX-License-Identifier: Apache-2.0
#include "auth/leftovers.h"

#include <optional>
#include <string>
#include <vector>

#include "util/clock.h"

namespace vezorad {

namespace {

// Names relative to the working folder; a file with the same name in "out/" is not a candidate.
constexpr const char* kWorkingFolderLeftovers[] = {"pedido_ticket.xml", "firmado.tmp",
                                                   "tempcrt.pem"};
constexpr std::string_view kReplacedExtensions[] = {".tkt", ".crt", ".key"};
// Every list result is named "tamugfc_<what>.csv".
constexpr std::string_view kListPrefix = "tamugfc_";
constexpr std::string_view kListExtension = ".csv";

// False on empty text, so "tmp42-" and "tmp-1" fail because one side of the dash is empty.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Works from the last ".tmp". For "x.tkt.tmp0-0", the part after it is "0-0" and the part before
// is "x.tkt", whose 5 characters exceed the 4 of ".tkt", so the result is true. ".tkt.tmp1-0"
// leaves ".tkt", 4 characters and not more than 4, so the result is false.
bool IsLeftoverTemporaryName(std::string_view name) {
  const std::size_t marker = name.rfind(".tmp");
  if (marker == std::string_view::npos) return false;
  const std::string_view numbers = name.substr(marker + 4);
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) ||
      !AllDigits(numbers.substr(dash + 1))) {
    return false;
  }
  const std::string_view replaced = name.substr(0, marker);
  // The strict ">" needs at least one character between "tamugfc_" and ".csv", so
  // "tamugfc_.csv.tmp1-0" is rejected.
  if (replaced.size() > kListPrefix.size() + kListExtension.size() &&
      replaced.substr(0, kListPrefix.size()) == kListPrefix &&
      replaced.substr(replaced.size() - kListExtension.size()) == kListExtension) {
    return true;
  }
  for (std::string_view extension : kReplacedExtensions) {
    if (replaced.size() > extension.size() &&
        replaced.substr(replaced.size() - extension.size()) == extension) {
      return true;
    }
  }
  return false;
}

int RemoveLeftovers(RunContext& run) {
  platform::FileSystem& files = run.os.files;
  const bool alone = !run.os.system.OtherCopyMayRun();
  // Now and the age limit are both in nanoseconds, the unit ModifiedTime is compared in below.
  const std::int64_t now_ns =
      static_cast<std::int64_t>(InstantOf(run.os.system.Now()).time_since_epoch().count()) *
      1000000;
  const std::int64_t stale_ns = kLeftoverAgeSeconds * 1000000000;

  std::vector<std::string> candidates(std::begin(kWorkingFolderLeftovers),
                                      std::end(kWorkingFolderLeftovers));
  // A folder used for both input and output is listed only once, so none of its files becomes a
  // candidate twice.
  std::vector<std::string> folders{run.settings.CPATHIN};
  if (run.settings.CPATHOUT != run.settings.CPATHIN) folders.push_back(run.settings.CPATHOUT);
  for (const std::string& folder : folders) {
    for (const std::string& name : files.ListFolder(folder)) {
      if (IsLeftoverTemporaryName(name)) candidates.push_back(folder + name);
    }
  }

  int removed = 0;
  for (const std::string& path : candidates) {
    const std::optional<std::int64_t> modified = files.ModifiedTime(path);
    // A candidate that does not exist (no modification time) is skipped and not counted.
    if (!modified) continue;
    // Only when another copy may run does age matter; a file exactly kLeftoverAgeSeconds old is
    // kept, and a future date gives a negative age, so that file is kept too.
    if (!alone && now_ns - *modified <= stale_ns) continue;
    // Only a removal returning 0 is counted; a failed one is left silently.
    if (files.Remove(path) == 0) ++removed;
  }
  return removed;
}

}  // namespace vezorad
