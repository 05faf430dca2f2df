// SPDX-License-Identifier: Apache-2.0
// gtk_dialogs_probe: shows one box or the CUIT form through the dialog loader,
// exactly as the program does, and prints the answer on standard output. The
// desktop tests drive it under a virtual display; it is not installed.
//
//   gtk_dialogs_probe [--wait-before-show] [--report-locale] box plain|warning|question|stop TITLE TEXT
//   gtk_dialogs_probe [--wait-before-show] [--report-locale] form YYYY-MM-DD
//
// Prints "answer=yes" or "answer=no" for a question, "answer=none" for other
// boxes, "cuit=<digits> date=<yyyymmdd>" or "cancelled" for the form. When the
// loader falls back, the fallback prints "fallback <kind> <title>" first.
// --wait-before-show makes the loader, prints "ready", and waits for a line on
// standard input before the dialog, so a test can inspect the idle process.
// --report-locale prints "locale=<name>" after the answer: the process's
// LC_ALL locale, which showing a dialog must leave as it was.
// Arguments arrive as UTF-8 and go to the loader in the program's code page.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "platform/gtk/gtk_dialogs_loader.h"
#include "util/codepage.h"

namespace {

using vezorad::platform::BoxKind;
using vezorad::platform::CuitForm;
using vezorad::platform::Dialogs;
using vezorad::platform::FormDate;

const char* KindName(BoxKind kind) {
  switch (kind) {
    case BoxKind::kPlain: return "plain";
    case BoxKind::kWarning: return "warning";
    case BoxKind::kQuestion: return "question";
    case BoxKind::kStop: return "stop";
  }
  return "?";
}

// Stands for the console: says that it was reached and answers No / nothing.
class ReportingFallback final : public Dialogs {
 public:
  bool ShowBox(BoxKind kind, std::string_view title, std::string_view) override {
    std::cout << "fallback " << KindName(kind) << ' ' << vezorad::Cp1252ToUtf8(title) << '\n';
    return false;
  }
  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate) override {
    std::cout << "fallback form " << vezorad::Cp1252ToUtf8(title) << '\n';
    return std::nullopt;
  }
};

std::string ProgramPath() {
  char buffer[4096];
  const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (size <= 0) return {};
  return vezorad::Utf8ToCp1252(std::string(buffer, static_cast<std::size_t>(size)));
}

std::optional<BoxKind> ParseKind(const std::string& word) {
  if (word == "plain") return BoxKind::kPlain;
  if (word == "warning") return BoxKind::kWarning;
  if (word == "question") return BoxKind::kQuestion;
  if (word == "stop") return BoxKind::kStop;
  return std::nullopt;
}

std::optional<FormDate> ParseDate(const std::string& text) {
  FormDate date;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &date.year, &date.month, &date.day, &tail) != 3)
    return std::nullopt;
  return date;
}

int Usage() {
  std::cerr << "usage: gtk_dialogs_probe [--wait-before-show] [--report-locale] "
               "box plain|warning|question|stop TITLE TEXT\n"
               "       gtk_dialogs_probe [--wait-before-show] [--report-locale] form YYYY-MM-DD\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int next = 1;
  bool wait = false;
  bool report_locale = false;
  for (; next < argc && std::string(argv[next]).rfind("--", 0) == 0; ++next) {
    const std::string option = argv[next];
    if (option == "--wait-before-show") {
      wait = true;
    } else if (option == "--report-locale") {
      report_locale = true;
    } else {
      return Usage();
    }
  }
  if (next >= argc) return Usage();
  const std::string what = argv[next++];
  std::optional<BoxKind> kind;
  std::optional<FormDate> today;
  if (what == "box" && argc - next == 3) {
    kind = ParseKind(argv[next]);
    if (!kind) return Usage();
  } else if (what == "form" && argc - next == 1) {
    today = ParseDate(argv[next]);
    if (!today) return Usage();
  } else {
    return Usage();
  }

  ReportingFallback fallback;
  auto dialogs = vezorad::platform::MakeGtkDialogs(ProgramPath(), fallback);
  if (wait) {
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }

  if (kind) {
    const bool yes = dialogs->ShowBox(*kind, vezorad::Utf8ToCp1252(argv[next + 1]),
                                      vezorad::Utf8ToCp1252(argv[next + 2]));
    std::cout << "answer=" << (*kind == BoxKind::kQuestion ? (yes ? "yes" : "no") : "none")
              << std::endl;
    if (report_locale) std::cout << "locale=" << std::setlocale(LC_ALL, nullptr) << std::endl;
    return 0;
  }
  const auto form = dialogs->ShowCuitForm("CUIT sin separadores", *today);
  if (form) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", form->date.year, form->date.month,
                  form->date.day);
    std::cout << "cuit=" << form->cuit << " date=" << date << std::endl;
  } else {
    std::cout << "cancelled" << std::endl;
  }
  if (report_locale) std::cout << "locale=" << std::setlocale(LC_ALL, nullptr) << std::endl;
  return 0;
}
