#include "queries/list_walk.h"

namespace vezorad {

FieldDump::FieldDump(RunContext& run, bool enabled)
    : enabled_(enabled), sink_(run, std::string(kFieldDumpFile)) {
  run.os.files.Remove(std::string(kFieldDumpFile));
}

void FieldDump::Add(std::string_view upper_name, const TXmlNode& node) {
  if (!enabled_) return;
  std::string line(upper_name);
  line.append(" -----> ");
  if (node.HasData()) {
    line.append(node.cData());
  } else {
    line.append("NIL");
  }
  sink_.Add(std::move(line));
}

void UpperInto(std::string_view name, std::string& out) {
  out.assign(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

}  // namespace vezorad
