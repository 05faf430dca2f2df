// SPDX-License-Identifier: Apache-2.0
// Windows as the program's host: Win32System, Win32FileSystem, the wide
// command line converted to 1252, message boxes and the MG form.
//
// The program is built for the Windows subsystem, so an accounting program
// that starts it once per transaction never gets a console window. It then
// has standard handles only when its caller gives them (redirection, pipes,
// a scheduler that captures output). Started from a console window without
// them, it attaches to that console so that the console records and
// "Program Already Running" still show; a console that shows them gets
// UTF-8, the bytes the console dialogs write. Standard output and error are
// binary, so a caller that captures them gets the bytes a Linux caller gets
// (lines end in LF, as in WriteStandardError's lines); standard input stays
// text, so answers typed or piped with CR LF read as lines.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/win32/interrupts.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_system.h"

namespace vezorad::platform {
namespace {

bool HasHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return HasHandle(which) && ::GetConsoleMode(::GetStdHandle(which), &mode);
}

// Points a missing standard handle, and its C stream, at the console this
// process has just attached to.
void UseConsoleFor(DWORD which, const wchar_t* device, const char* crt_device,
                   const char* crt_mode, FILE* stream) {
  if (HasHandle(which)) return;
  const bool input = which == STD_INPUT_HANDLE;
  const HANDLE handle = ::CreateFileW(device, input ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  ::SetStdHandle(which, handle);
  if (std::freopen(crt_device, crt_mode, stream) != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
}

class Win32Host final : public Host {
 public:
  Win32Host() {
    // The run can be asked to stop from the moment it exists.
    WatchInterruptions();
    if (!HasHandle(STD_ERROR_HANDLE) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
      UseConsoleFor(STD_INPUT_HANDLE, L"CONIN$", "CONIN$", "r", stdin);
      UseConsoleFor(STD_OUTPUT_HANDLE, L"CONOUT$", "CONOUT$", "w", stdout);
      UseConsoleFor(STD_ERROR_HANDLE, L"CONOUT$", "CONOUT$", "w", stderr);
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    if (IsConsole(STD_ERROR_HANDLE)) {
      console_code_page_ = ::GetConsoleOutputCP();
      ::SetConsoleOutputCP(CP_UTF8);
    }
  }
  ~Win32Host() override {
    if (console_code_page_ != 0) ::SetConsoleOutputCP(console_code_page_);
  }
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  System& system() override { return system_; }
  FileSystem& files() override { return files_; }
  void SetHttpConfig(const HttpConfig& config) override { system_.SetHttpConfig(config); }

  // The wide command line, split as every C runtime splits it: main's own
  // arguments come in the machine's ANSI page, which need not be 1252.
  std::vector<std::string> Arguments(int, char**) override {
    std::vector<std::string> words;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return words;
    for (int i = 1; i < count; ++i) words.push_back(WideToCp1252(wide[i]));
    ::LocalFree(wide);
    return words;
  }

  // A window station that users see: a service's (session 0) is not one,
  // and a box there would wait for an answer nobody can give.
  bool DesktopDialogsAvailable() override {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = ::GetProcessWindowStation();
    if (station == nullptr) return false;
    if (!::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
  }

  std::unique_ptr<Dialogs> MakeDesktopDialogs(Dialogs&) override {
    return std::make_unique<Win32Dialogs>();
  }

  long MinimumMajorVersion() const override { return Win32System::kMinimumMajorVersion; }

 private:
  Win32System system_;
  Win32FileSystem files_;
  UINT console_code_page_ = 0;
};

}  // namespace

std::unique_ptr<Host> MakeHost() { return std::make_unique<Win32Host>(); }

}  // namespace vezorad::platform
