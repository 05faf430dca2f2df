// SPDX-License-Identifier: Apache-2.0
// The child the Windows process runner is tested with. Writes, as UTF-8
// lines on standard error (the runner drops standard output):
//   - every argument after the program name, one per line, as the C runtime
//     read it, when CommandLineToArgvW reads the same; otherwise the line
//     "MISMATCH" and exit code 99;
// and acts on the environment variables it is given:
//   ECHO_EXIT=N     exit code N (default 0)
//   ECHO_ENV=NAME   one more line "NAME=<value>" or "NAME unset"
//   ECHO_STDIN=1    one more line "stdin:<bytes read>"
//   ECHO_FLOOD=N    N bytes to standard output and N to standard error
//                   first, so that a runner reading one pipe only blocks
//   ECHO_SPAWN=1    starts a copy of itself (ECHO_SPAWN and ECHO_SPAWNED
//                   cleared) that inherits its standard handles and
//                   sleeps ECHO_SLEEP seconds, and writes "spawned <pid>"
//   ECHO_SLEEP=N    sleeps N seconds before exiting (after the lines)
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "wide_to_utf8.h"

namespace {

void Write(DWORD which, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(::GetStdHandle(which), bytes.data() + done,
                     static_cast<DWORD>(bytes.size() - done), &n, nullptr)) {
      ::ExitProcess(98);
    }
    done += n;
  }
}

std::wstring Env(const wchar_t* name, bool* set = nullptr) {
  wchar_t buffer[32768];
  const DWORD n = ::GetEnvironmentVariableW(name, buffer, 32768);
  if (set != nullptr) *set = n > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  return std::wstring(buffer, n < 32768 ? n : 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring flood = Env(L"ECHO_FLOOD");
  if (!flood.empty()) {
    const std::string bytes(std::wcstoul(flood.c_str(), nullptr, 10), 'x');
    Write(STD_OUTPUT_HANDLE, bytes);
    Write(STD_ERROR_HANDLE, bytes);
    Write(STD_ERROR_HANDLE, "\n");
  }

  int shell_count = 0;
  wchar_t** shell_args = ::CommandLineToArgvW(::GetCommandLineW(), &shell_count);
  bool same = shell_args != nullptr && shell_count == argc;
  for (int i = 1; same && i < argc; ++i) same = std::wstring(shell_args[i]) == argv[i];
  if (shell_args != nullptr) ::LocalFree(shell_args);
  if (!same) {
    Write(STD_ERROR_HANDLE, "MISMATCH\n");
    return 99;
  }
  for (int i = 1; i < argc; ++i) Write(STD_ERROR_HANDLE, Utf8(argv[i]) + "\n");

  const std::wstring env_name = Env(L"ECHO_ENV");
  if (!env_name.empty()) {
    bool set = false;
    const std::wstring value = Env(env_name.c_str(), &set);
    Write(STD_ERROR_HANDLE,
          set ? Utf8(env_name) + "=" + Utf8(value) + "\n" : Utf8(env_name) + " unset\n");
  }
  if (Env(L"ECHO_STDIN") == L"1") {
    char buffer[4096];
    DWORD n = 0;
    unsigned long total = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) &&
           n > 0) {
      total += n;
    }
    Write(STD_ERROR_HANDLE, "stdin:" + std::to_string(total) + "\n");
  }
  if (Env(L"ECHO_SPAWN") == L"1") {
    ::SetEnvironmentVariableW(L"ECHO_SPAWN", nullptr);
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self, length) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                         &process)) {
      Write(STD_ERROR_HANDLE, "spawned " + std::to_string(process.dwProcessId) + "\n");
      ::CloseHandle(process.hThread);
      ::CloseHandle(process.hProcess);
    }
    return static_cast<int>(std::wcstol(Env(L"ECHO_EXIT").c_str(), nullptr, 10));
  }
  const std::wstring sleep = Env(L"ECHO_SLEEP");
  if (!sleep.empty()) ::Sleep(static_cast<DWORD>(std::wcstoul(sleep.c_str(), nullptr, 10)) * 1000);
  return static_cast<int>(std::wcstol(Env(L"ECHO_EXIT").c_str(), nullptr, 10));
}
