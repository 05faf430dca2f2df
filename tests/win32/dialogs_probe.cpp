// SPDX-License-Identifier: Apache-2.0
// dialogs_probe: shows one box or the MG form through Win32Dialogs, exactly
// as the program does, and prints the answer on standard output as UTF-8.
// scripts/test-windows-dialogs.sh drives it under wine and a virtual display.
//
//   dialogs_probe box plain|warning|question|stop TITLE TEXT
//   dialogs_probe form YYYY-MM-DD
//
// Prints "answer=yes" or "answer=no" for a question, "answer=none" for other
// boxes, "cuit=<digits> date=<yyyymmdd>" or "cancelled" for the form. A
// "\r\n" (backslash, r, backslash, n) in TEXT stands for CR LF, so a line
// break survives the command line. Arguments become 1252 as the program's
// own texts are.
//
// With VEZORAD_DIALOGS_TRACE naming a file, a second thread waits for the
// dialog to be on screen and writes there what its window holds, read back
// from the window itself as any other program could: the title, whether it
// is kept above other windows and has an owner, then each visible control in
// order (icon, label, entry with its limit and whether it takes digits only,
// date, button with its mnemonic '&' removed), then the line "end".
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_dialogs.h"
#include "wide_to_utf8.h"

namespace {

using vezorad::platform::BoxKind;
using vezorad::platform::FormDate;

void Print(const std::string& line) {
  const std::string out = line + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()),
              &written, nullptr);
}

// ------------------------------------------------------------ trace

std::wstring WindowText(HWND window) {
  wchar_t buffer[8192] = {};
  ::GetWindowTextW(window, buffer, 8192);
  return buffer;
}

std::wstring ClassOf(HWND window) {
  wchar_t buffer[256] = {};
  ::GetClassNameW(window, buffer, 256);
  return buffer;
}

// CR, LF and backslash written as \r, \n and \\, so a text is one line.
std::string Escaped(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    if (c == L'\r') {
      out += L"\\r";
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\\') {
      out += L"\\\\";
    } else {
      out += c;
    }
  }
  return Utf8(out);
}

// A button's text as shown: a single '&' marks the mnemonic and is not drawn.
std::wstring Shown(const std::wstring& label) {
  std::wstring out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == L'&' && i + 1 < label.size()) ++i;
    out += label[i];
  }
  return out;
}

std::string IconName(HICON icon) {
  if (icon == nullptr) return "none";
  struct Known {
    LPCWSTR id;
    const char* name;
  };
  const Known known[] = {{IDI_WARNING, "warning"},
                         {IDI_QUESTION, "question"},
                         {IDI_HAND, "stop"},
                         {IDI_ASTERISK, "information"}};
  for (const Known& k : known) {
    if (::LoadIconW(nullptr, k.id) == icon) return k.name;
  }
  return "other";
}

std::string Control(HWND control) {
  const std::wstring cls = ClassOf(control);
  const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
  if (_wcsicmp(cls.c_str(), L"Static") == 0) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      return "icon=" + IconName(reinterpret_cast<HICON>(::SendMessageW(control, STM_GETICON, 0, 0)));
    }
    return "label=" + Escaped(WindowText(control));
  }
  if (_wcsicmp(cls.c_str(), L"Button") == 0) return "button=" + Escaped(Shown(WindowText(control)));
  if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
    const auto limit = ::SendMessageW(control, EM_GETLIMITTEXT, 0, 0);
    return "entry=" + Escaped(WindowText(control)) + " max=" + std::to_string(limit) +
           ((style & ES_NUMBER) != 0 ? " digits" : "");
  }
  if (_wcsicmp(cls.c_str(), DATETIMEPICK_CLASSW) == 0) {
    SYSTEMTIME date{};
    if (::SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date)) != GDT_VALID)
      return "date=none";
    char text[32];
    std::snprintf(text, sizeof text, "date=%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay);
    return text;
  }
  return "control=" + Utf8(cls);
}

struct Search {
  DWORD thread;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (::GetWindowThreadProcessId(window, nullptr) == search->thread && ::IsWindowVisible(window) &&
      ::GetWindow(window, GW_CHILD) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Waits up to two minutes (a fresh wine prefix is slow to show its first
// window) for a visible window of `thread` with controls and
// writes what it holds to `path`.
void TraceDialogOf(DWORD thread, std::wstring path, std::atomic<bool>* done) {
  Search search{thread, nullptr};
  for (int i = 0; i < 1200 && !done->load() && search.found == nullptr; ++i) {
    ::Sleep(100);
    ::EnumWindows(&FindDialog, reinterpret_cast<LPARAM>(&search));
  }
  if (search.found == nullptr) return;
  const HWND dialog = search.found;
  std::string out = "title=" + Escaped(WindowText(dialog)) + "\n";
  const bool topmost = (::GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  out += std::string("topmost=") + (topmost ? "yes" : "no") + "\n";
  out += std::string("owner=") + (::GetWindow(dialog, GW_OWNER) == nullptr ? "none" : "some") + "\n";
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::IsWindowVisible(child)) out += Control(child) + "\n";
  }
  out += "end\n";
  const std::wstring partial = path + L".part";
  if (FILE* file = _wfopen(partial.c_str(), L"wb")) {
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
    ::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

// ------------------------------------------------------------ arguments

std::optional<BoxKind> ParseKind(const std::wstring& word) {
  if (word == L"plain") return BoxKind::kPlain;
  if (word == L"warning") return BoxKind::kWarning;
  if (word == L"question") return BoxKind::kQuestion;
  if (word == L"stop") return BoxKind::kStop;
  return std::nullopt;
}

std::optional<FormDate> ParseDate(const std::wstring& text) {
  FormDate date;
  wchar_t tail = 0;
  if (std::swscanf(text.c_str(), L"%4d-%2d-%2d%lc", &date.year, &date.month, &date.day, &tail) != 3)
    return std::nullopt;
  return date;
}

std::wstring LineBreaks(std::wstring text) {
  for (std::size_t at = 0; (at = text.find(L"\\r\\n", at)) != std::wstring::npos; at += 2)
    text.replace(at, 4, L"\r\n");
  return text;
}

int Usage() {
  std::fputs(
      "usage: dialogs_probe box plain|warning|question|stop TITLE TEXT\n"
      "       dialogs_probe form YYYY-MM-DD\n",
      stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring what = argv[1];
  std::optional<BoxKind> kind;
  std::optional<FormDate> today;
  if (what == L"box" && argc == 5) {
    kind = ParseKind(argv[2]);
    if (!kind) return Usage();
  } else if (what == L"form" && argc == 3) {
    today = ParseDate(argv[2]);
    if (!today) return Usage();
  } else {
    return Usage();
  }

  std::atomic<bool> done{false};
  std::thread tracer;
  wchar_t trace_path[MAX_PATH] = {};
  if (::GetEnvironmentVariableW(L"VEZORAD_DIALOGS_TRACE", trace_path, MAX_PATH) > 0) {
    tracer = std::thread(TraceDialogOf, ::GetCurrentThreadId(), std::wstring(trace_path), &done);
  }

  vezorad::platform::Win32Dialogs dialogs;
  if (kind) {
    const bool yes = dialogs.ShowBox(*kind, vezorad::platform::WideToCp1252(argv[3]),
                                     vezorad::platform::WideToCp1252(LineBreaks(argv[4])));
    Print(std::string("answer=") +
          (*kind == BoxKind::kQuestion ? (yes ? "yes" : "no") : "none"));
  } else {
    const auto form =
        dialogs.ShowCuitForm("CUIT sin separadores", *today);
    if (form) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", form->date.year, form->date.month,
                    form->date.day);
      Print("cuit=" + std::to_string(form->cuit) + " date=" + date);
    } else {
      Print("cancelled");
    }
  }
  done = true;
  if (tracer.joinable()) tracer.join();
  return 0;
}
