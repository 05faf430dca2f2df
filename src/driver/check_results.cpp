// SPDX-License-Identifier: Apache-2.0
#include "driver/check_results.h"

#include <nlohmann/json.hpp>

#include "util/codepage.h"

namespace vezorad {
namespace {

// Replaces each CR, LF and tab one for one with a blank, so the length stays the same and a result
// can never spill onto a second line. For example, "a\r\nb" becomes "a  b" with two blanks.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return out;
}

}  // namespace

// The switch covers every enumerator. The return after it only serves a value outside them, which
// then prints as ERROR.
std::string_view CheckLevelText(CheckLevel level) {
  switch (level) {
    case CheckLevel::kOk:
      return "OK";
    case CheckLevel::kWarning:
      return "AVISO";
    case CheckLevel::kError:
      return "ERROR";
  }
  return "ERROR";
}

CheckLevel WorstLevel(const CheckList& checks) {
  CheckLevel worst = CheckLevel::kOk;
  for (const CheckResult& check : checks) {
    // Compares by the enumerators' order (kOk < kWarning < kError), so OK, ERROR, AVISO gives
    // ERROR, and an empty list keeps kOk.
    if (static_cast<int>(check.level) > static_cast<int>(worst)) worst = check.level;
  }
  return worst;
}

std::string CheckListText(const CheckList& checks) {
  std::string out;
  for (const CheckResult& check : checks) {
    std::string level(CheckLevelText(check.level));
    // Pads "OK" to "OK   " so the names line up; "AVISO" and "ERROR" already have five characters.
    level.resize(5, ' ');
    out.append(level).append(" ").append(OneLine(check.name)).append(": ");
    out.append(OneLine(check.value));
    if (!check.remedy.empty()) out.append(" -> REMEDIO: ").append(OneLine(check.remedy));
    out.push_back('\n');
  }
  return out;
}

std::string CheckListJson(const CheckList& checks, std::string_view program) {
  using nlohmann::ordered_json;
  ordered_json doc;
  doc["program"] = Cp1252ToUtf8(program);
  doc["result"] = std::string(CheckLevelText(WorstLevel(checks)));
  ordered_json list = ordered_json::array();
  for (const CheckResult& check : checks) {
    ordered_json item;
    item["name"] = Cp1252ToUtf8(check.name);
    item["level"] = std::string(CheckLevelText(check.level));
    item["value"] = Cp1252ToUtf8(check.value);
    item["remedy"] = Cp1252ToUtf8(check.remedy);
    list.push_back(std::move(item));
  }
  doc["checks"] = std::move(list);
  // Indent -1 keeps the document on one line, and the replace handler puts U+FFFD where a text is
  // not valid UTF-8 instead of throwing.
  return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace vezorad
