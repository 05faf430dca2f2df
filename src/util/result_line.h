// SPDX-License-Identifier: Apache-2.0
// How the values of a result file become one line: each value passes the
// per-field steps of ResultField, then the fields are joined by single
// commas (no header line; WRITEFILE ends the line with CR LF).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "util/run_context.h"

namespace vezorad {

// Appends `value` to `line` as one field of a result line (no separator):
// the one place every field passes through on its way to a result file.
// Every control character of the value (CR, LF, tab, NUL, ...) becomes a
// space (LineValue), so one record is always one line. Then, with the
// installation's CSV_QUOTES, a value holding a comma or a double quote is
// enclosed in double quotes with each inner double quote doubled (RFC 4180);
// otherwise, and for every other value, it goes as it stands.
void AppendResultField(const RunContext& run, std::string& line, std::string_view value);

// One result line: the fields in order, each through AppendResultField,
// separated by single commas.
template <typename Fields>
std::string ResultLine(const RunContext& run, const Fields& fields) {
  std::string line;
  bool first = true;
  for (const auto& field : fields) {
    if (!first) line.push_back(',');
    first = false;
    AppendResultField(run, line, std::string_view(field));
  }
  return line;
}
inline std::string ResultLine(const RunContext& run,
                              std::initializer_list<std::string_view> fields) {
  return ResultLine<std::initializer_list<std::string_view>>(run, fields);
}

}  // namespace vezorad
