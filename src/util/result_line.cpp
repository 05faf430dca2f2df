// SPDX-License-Identifier: Apache-2.0
#include "util/result_line.h"

#include "util/values.h"

namespace vezorad {

void AppendResultField(const RunContext& run, std::string& line, std::string_view value) {
  // One record, one line: control characters become spaces first, so a
  // quoted field never holds a line break either.
  if (!run.settings.install.CSV_QUOTES || value.find_first_of(",\"") == std::string_view::npos) {
    AppendLineValue(line, value);
    return;
  }
  line.push_back('"');
  for (char c : LineValue(value)) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace vezorad
