#include "util/result_line.h"

namespace vezorad {

void AppendResultField(const RunContext& run, std::string& line, std::string_view value) {
  if (!run.settings.install.CSV_QUOTES || value.find_first_of(",\"\r\n") == std::string_view::npos) {
    line.append(value);
    return;
  }
  line.push_back('"');
  for (char c : value) {
    if (c == '"') line.push_back('"');
    line.push_back(c);
  }
  line.push_back('"');
}

}  // namespace vezorad
