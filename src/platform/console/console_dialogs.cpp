// SPDX-License-Identifier: Apache-2.0
#include "platform/console/console_dialogs.h"

#include <string>

#include "util/codepage.h"

namespace vezorad::platform {
namespace {

std::string Trim(std::string_view t) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t begin = 0, end = t.size();
  while (begin < end && blank(t[begin])) ++begin;
  while (end > begin && blank(t[end - 1])) --end;
  return std::string(t.substr(begin, end - begin));
}

std::string Upper(std::string t) {
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return t;
}

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool DateExists(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= last;
}

// "d/m/yyyy" with one or two digits for day and month and four for the year.
std::optional<FormDate> ParseDate(std::string_view t) {
  const auto first = t.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = t.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string_view d = t.substr(0, first);
  const std::string_view m = t.substr(first + 1, second - first - 1);
  const std::string_view y = t.substr(second + 1);
  if (!AllDigits(d) || d.size() > 2 || !AllDigits(m) || m.size() > 2 || !AllDigits(y) ||
      y.size() != 4) {
    return std::nullopt;
  }
  FormDate date{std::stoi(std::string(y)), std::stoi(std::string(m)), std::stoi(std::string(d))};
  if (!DateExists(date.year, date.month, date.day)) return std::nullopt;
  return date;
}

// CR LF (and a lone LF) become the console's line break.
std::string ConsoleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return Cp1252ToUtf8(out);
}

}  // namespace

std::string_view BoxKindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::kPlain:
      return "plain";
    case BoxKind::kWarning:
      return "warning";
    case BoxKind::kQuestion:
      return "question";
    case BoxKind::kStop:
      return "stop";
  }
  return "plain";
}

std::optional<std::string> ConsoleDialogs::ReadLine() {
  std::string line;
  if (!std::getline(in_, line)) return std::nullopt;
  return line;
}

void WriteBoxRecord(std::ostream& out, BoxKind kind, std::string_view title,
                    std::string_view text) {
  out << '[' << BoxKindName(kind) << "] " << Cp1252ToUtf8(title) << '\n';
  std::string body = ConsoleText(text);
  if (body.empty() || body.back() != '\n') body += '\n';
  out << body << '\n' << std::flush;
}

bool ConsoleDialogs::ShowBox(BoxKind kind, std::string_view title, std::string_view text) {
  WriteBoxRecord(out_, kind, title, text);
  if (kind != BoxKind::kQuestion) return false;
  out_ << "[S/N]: " << std::flush;
  const std::optional<std::string> line = ReadLine();
  if (!line) {
    out_ << '\n' << std::flush;
    return false;
  }
  const std::string answer = Upper(Trim(*line));
  return answer == "S" || answer == "SI" || answer == "Y" || answer == "YES";
}

std::optional<CuitForm> ConsoleDialogs::ShowCuitForm(std::string_view title, FormDate today) {
  out_ << "[form] " << Cp1252ToUtf8(title) << '\n';
  CuitForm form;
  for (;;) {
    out_ << "CUIT: " << std::flush;
    const std::optional<std::string> line = ReadLine();
    if (!line) {
      out_ << '\n' << std::flush;
      return std::nullopt;
    }
    const std::string digits = Trim(*line);
    if (AllDigits(digits) && digits.size() <= 11) {
      form.cuit = std::stoull(digits);
      break;
    }
  }
  for (;;) {
    out_ << "FECHA (dd/mm/aaaa): " << std::flush;
    const std::optional<std::string> line = ReadLine();
    if (!line) {
      out_ << '\n' << std::flush;
      return std::nullopt;
    }
    const std::string text = Trim(*line);
    if (text.empty()) {
      form.date = today;
      break;
    }
    if (const std::optional<FormDate> date = ParseDate(text)) {
      form.date = *date;
      break;
    }
  }
  out_ << '\n' << std::flush;
  return form;
}

}  // namespace vezorad::platform
