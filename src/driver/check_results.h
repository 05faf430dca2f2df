// SPDX-License-Identifier: Apache-2.0
// The findings of `vezorad --check`: one result per thing examined, with its
// level, the value found and, when it is not OK, what to do about it; and
// the two ways they are printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

enum class CheckLevel {
  kOk,       // "OK"
  kWarning,  // "AVISO": works today, needs attention
  kError,    // "ERROR": a transaction would fail for this
};

struct CheckResult {
  std::string name;    // what was examined, e.g. "CERTIFICADO VIGENCIA"
  CheckLevel level = CheckLevel::kOk;
  std::string value;   // what was found (1252); never a secret
  std::string remedy;  // what to do; empty for OK
};

using CheckList = std::vector<CheckResult>;

// "OK", "AVISO" or "ERROR".
std::string_view CheckLevelText(CheckLevel level);

// The worst level of the list; OK for an empty one.
CheckLevel WorstLevel(const CheckList& checks);

// One line per result, ending in LF: the level padded to five characters, a
// blank, the name, ": ", the value and, when there is a remedy,
// " -> REMEDIO: " and the remedy. Line breaks inside a text become blanks,
// so a result is always one line.
std::string CheckListText(const CheckList& checks);

// The same as one JSON document (UTF-8, one line, LF at the end):
// {"program": <program>, "result": <worst level>, "checks": [{"name",
// "level", "value", "remedy"}...]}, texts converted from 1252.
std::string CheckListJson(const CheckList& checks, std::string_view program);

}  // namespace vezorad
