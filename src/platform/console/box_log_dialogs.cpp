// SPDX-License-Identifier: Apache-2.0
#include "platform/console/box_log_dialogs.h"

#include <cstdio>

#include "platform/console/console_dialogs.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

std::string TwoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

std::string EightDigitDate(const FormDate& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d", d.year);
  return buffer + TwoDigits(d.month) + TwoDigits(d.day);
}

}  // namespace

std::string JsonString(std::string_view text_1252) {
  const std::string utf8 = Cp1252ToUtf8(text_1252);
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

bool BoxLogDialogs::ShowBox(BoxKind kind, std::string_view title, std::string_view text) {
  const bool answer = inner_.ShowBox(kind, title, text);
  std::string line = "{\"kind\":\"" + std::string(BoxKindName(kind)) +
                     "\",\"title\":" + JsonString(title) + ",\"text\":" + JsonString(text) +
                     ",\"answer\":";
  if (kind == BoxKind::kQuestion) {
    line += answer ? "true" : "false";
  } else {
    line += "null";
  }
  line += "}\n";
  files_.Append(path_, line);
  return answer;
}

std::optional<CuitForm> BoxLogDialogs::ShowCuitForm(std::string_view title, FormDate today) {
  const std::optional<CuitForm> form = inner_.ShowCuitForm(title, today);
  std::string line = "{\"kind\":\"form\",\"title\":" + JsonString(title);
  if (form) {
    line += ",\"cuit\":\"" + std::to_string(form->cuit) + "\",\"date\":\"" +
            EightDigitDate(form->date) + "\"}\n";
  } else {
    line += ",\"answer\":null}\n";
  }
  files_.Append(path_, line);
  return form;
}

}  // namespace vezorad::platform
