// SPDX-License-Identifier: Apache-2.0
#include "queries/list_walk.h"

namespace vezorad {

FieldDump::FieldDump(RunContext& run, bool enabled)
    : enabled_(enabled), sink_(run, std::string(kFieldDumpFile), SinkFile::kDebugDump) {
  // The dump is removed even when disabled, so a dump left by an earlier debug run never survives
  // into a later run.
  run.os.files.Remove(std::string(kFieldDumpFile));
}

void FieldDump::Add(std::string_view upper_name, const TXmlNode& node) {
  if (!enabled_) return;
  std::string line(upper_name);
  line.append(" -----> ");
  // A node without text gets "NIL" rather than an empty tail.
  if (node.HasData()) {
    line.append(node.cData());
  } else {
    line.append("NIL");
  }
  sink_.Add(std::move(line));
}

}  // namespace vezorad
