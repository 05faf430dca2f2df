// SPDX-License-Identifier: Apache-2.0
#include "util/unwritable.h"

#include <algorithm>

#include "util/files.h"
#include "util/values.h"

namespace vezorad {

std::string UnwritableLine(std::string_view path, std::string_view reason) {
  std::string line(kUnwritable);
  line.append(path).append(" - ").append(reason);
  return line;
}

void ReportUnwritable(RunContext& run, const std::string& path) {
  // Read before the error line is written: that write may fail too and
  // replace the reason.
  const std::string line = UnwritableLine(path, run.os.files.LastFailure());
  RaiseFailure(run, FailureClass::kUnwritable);
  // The line first: a box may wait for someone who never comes.
  WRITEFILE(run, run.settings.CFILEERROR, line);
  if (!run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, line);
}

void DropUnwritableResult(RunContext& run, const std::string& path) {
  if (IsUnwritableResult(run, path)) return;
  run.unwritable_results.push_back(path);
  if (run.outcome != nullptr) run.outcome->result_lines.erase(path);
  // The reason is kept by the file system until the next failed write; a
  // removal does not change it.
  run.os.files.Remove(path);
  ReportUnwritable(run, path);
}

bool IsUnwritableResult(const RunContext& run, const std::string& path) {
  const auto& marked = run.unwritable_results;
  return std::find(marked.begin(), marked.end(), path) != marked.end();
}

void ReportLostErrorLines(RunContext& run, std::string_view bytes) {
  const std::string report = UnwritableLine(run.settings.CFILEERROR, run.os.files.LastFailure());
  RaiseFailure(run, FailureClass::kUnwritable);
  // Each line ends in LF, as the console writes lines.
  std::string text = STRTRAN(bytes, "\r\n", "\n");
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  text.append(report).push_back('\n');
  run.os.system.WriteStandardError(text);
  if (!run.settings.LSILENCIOSO) PlainBox(run, run.settings.CVERSION, report);
}

}  // namespace vezorad
