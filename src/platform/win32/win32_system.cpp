// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/win32_system.h"

#include <windows.h>
// windows.h renames WriteConsole after its A or W form; here it is the
// System method.
#undef WriteConsole

#include <algorithm>
#include <cstdint>

#include "platform/win32/interrupts.h"
#include "platform/win32/process_runner.h"
#include "platform/win32/wide_text.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

// GetConsoleMode succeeds only on a console handle, so a file or pipe answers false here. That is
// how WriteTo and ConsoleIsInteractive tell the two apart; null and invalid handles are rejected
// before the call.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Both ends must be consoles, so a run with either one redirected (the test's piped child, for
// one) neither clears the screen nor waits for a key.
bool ConsoleIsInteractive() {
  return IsConsole(::GetStdHandle(STD_INPUT_HANDLE)) &&
         IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE));
}

// A console gets UTF-16 (its code page does not matter); a file or pipe gets
// the UTF-8 bytes a Linux program would write.
void WriteTo(DWORD which, std::string_view text) {
  const HANDLE handle = ::GetStdHandle(which);
  // A missing handle or empty text writes nothing at all.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  if (IsConsole(handle)) {
    const std::wstring wide = Cp1252ToWide(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD written = 0;
      // Writes at most 16384 UTF-16 units per call and advances by what was actually written; a
      // failed or zero-length write stops, and the rest of the text is not written.
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
      if (!::WriteConsoleW(handle, rest.data(), want, &written, nullptr) || written == 0) return;
      rest.remove_prefix(written);
    }
    return;
  }
  const std::string bytes = Cp1252ToUtf8(text);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    DWORD written = 0;
    // Pieces of at most 1 << 20 = 1048576 bytes, advanced by the count WriteFile reports, with the
    // same stop on a failed or empty write.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 20));
    if (!::WriteFile(handle, rest.data(), want, &written, nullptr) || written == 0) return;
    rest.remove_prefix(written);
  }
}

std::int64_t Ticks(const FILETIME& t) {
  // Joins the two 32-bit halves into one count of 100 ns units; high 1 and low 0 gives 4294967296.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}

// A text a "W" call fills, asked for with a growing buffer: `call(buffer,
// size)` returns the length written, or the size needed when larger.
template <typename Call>
std::string GrowingText(Call call) {
  // Starts at 256 units and tries at most 8 sizes. A result of 0 is taken as empty, since failure
  // and an empty value look alike. A cut result grows the buffer to max(n + 1, twice the size).
  // Example: a 5000-letter variable first answers 5001, the buffer becomes 5002, and the second
  // call returns 5000, which fits.
  std::wstring buffer(256, L'\0');
  for (int attempt = 0; attempt < 8; ++attempt) {
    const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) {
      buffer.resize(n);
      return WideToCp1252(buffer);
    }
    buffer.assign(std::max<std::size_t>(n + 1, buffer.size() * 2), L'\0');
  }
  return std::string();
}

// The system clock, to the microsecond where the system offers it (Windows 8
// and later), else to its tick (about 16 ms) on Windows 7.
void ReadClock(FILETIME* now) {
  using PreciseCall = void(WINAPI*)(FILETIME*);
  // Looked up once per process; the static's initialisation is thread-safe under C++ rules. A
  // kernel32 without the export leaves nullptr, and the coarser call is used.
  static const PreciseCall precise = [] {
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<PreciseCall>(reinterpret_cast<void*>(
                                   ::GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime")));
  }();
  if (precise != nullptr) {
    precise(now);
  } else {
    ::GetSystemTimeAsFileTime(now);
  }
}

}  // namespace

int ZoneOffsetSeconds(long long utc_ticks, long long local_ticks) {
  const long long difference = local_ticks - utc_ticks;  // 100 ns units
  // One minute in 100 ns units.
  constexpr long long kMinute = 600000000;
  // Rounds half a minute away from zero, the same way on both signs. Example: local behind by 2 h
  // 29 s gives 72290000000 ticks; adding 300000000 and dividing gives 120 minutes, so the result
  // is -7200.
  const long long minutes =
      difference >= 0 ? (difference + kMinute / 2) / kMinute : -((-difference + kMinute / 2) / kMinute);
  return static_cast<int>(minutes * 60);
}

Win32System::~Win32System() {
  // The lock file is closed before the mutex. The mutex is owned, from creation or from a
  // successful wait, so it is released before its handle closes.
  if (folder_lock_ != nullptr) ::CloseHandle(folder_lock_);
  if (mutex_ != nullptr) {
    ::ReleaseMutex(mutex_);
    ::CloseHandle(mutex_);
  }
}

std::string Win32System::ProgramPath() {
  return GrowingText([](wchar_t* buffer, DWORD size) -> DWORD {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, size);
    // A cut name fills the buffer exactly: ask for a larger one.
    return n >= size ? size : n;
  });
}

bool Win32System::AcquireInstanceLock(const std::string& name, long wait_seconds) {
  // A second call on the same object succeeds without touching the system again.
  if (mutex_ != nullptr) return true;
  const std::wstring wide = Cp1252ToWide(name);
  const HANDLE mutex = ::CreateMutexW(nullptr, TRUE, wide.c_str());
  if (mutex == nullptr) return false;
  // When the mutex already exists, the TRUE passed for initial ownership has no effect, so
  // ownership must be won by waiting. A wait of 0 only tests the mutex.
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    // Another handle exists; the mutex may be free or held.
    const DWORD wait = wait_seconds > 0 ? static_cast<DWORD>(wait_seconds) * 1000 : 0;
    const DWORD rc = ::WaitForSingleObject(mutex, wait);
    // Only a signalled or abandoned mutex counts as acquired. On any other result the handle is
    // closed, so this process keeps no reference to the name.
    if (rc != WAIT_OBJECT_0 && rc != WAIT_ABANDONED) {
      ::CloseHandle(mutex);
      return false;
    }
  }
  mutex_ = mutex;
  return true;
}

bool Win32System::OtherCopyMayRun() { return true; }

bool Win32System::AcquireFolderLock(const std::string& folder, long wait_seconds) {
  if (folder_lock_ != nullptr) return true;
  // The folder is joined without a separator, so it must end with one; the test passes a trailing
  // backslash.
  const std::wstring path = Cp1252ToWide(folder + "vezorad.lock");
  constexpr long kPollMilliseconds = 100;
  // Ten polls per second: 3 seconds gives 30 retries. With 0, the first sharing violation answers
  // false at once.
  long polls_left = wait_seconds > 0 ? wait_seconds * (1000 / kPollMilliseconds) : 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (;;) {
    // Share mode 0 makes the open exclusive. OPEN_ALWAYS creates a missing file. The reparse flag
    // opens a link itself rather than its target.
    file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      if (polls_left-- <= 0) return false;
      ::Sleep(kPollMilliseconds);
      continue;
    }
    // Where no file can be made, no result can be written either: the run
    // goes on and meets that at its usual step. Something at the name that
    // cannot be opened is refused.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    // These errors answer true without holding anything. folder_lock_ stays null, so a later call
    // tries again; any other error is refused.
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ||
           error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // A reparse point or directory that did open is closed again and refused.
  if (!::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    ::CloseHandle(file);
    return false;
  }
  folder_lock_ = file;
  return true;
}

OsVersion Win32System::Version() {
  using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto call = ntdll == nullptr ? nullptr
                                     : reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(
                                           ::GetProcAddress(ntdll, "RtlGetVersion")));
  // RtlGetVersion returns 0 on success. A missing export or any failure gives a default OsVersion.
  if (call == nullptr || call(reinterpret_cast<OSVERSIONINFOW*>(&info)) != 0) return OsVersion{};
  OsVersion v;
  v.major = static_cast<long>(info.dwMajorVersion);
  v.minor = static_cast<long>(info.dwMinorVersion);
  v.build = static_cast<long>(info.dwBuildNumber);
  v.platform = static_cast<long>(info.dwPlatformId);
  v.service_pack = WideToCp1252(info.szCSDVersion);
  return v;
}

int Win32System::InterruptSignal() { return ::vezorad::platform::InterruptSignal(); }

std::string Win32System::GetEnv(const std::string& name) {
  const std::wstring wide = Cp1252ToWide(name);
  return GrowingText([&wide](wchar_t* buffer, DWORD size) -> DWORD {
    return ::GetEnvironmentVariableW(wide.c_str(), buffer, size);
  });
}

LocalTime Win32System::Now() {
  // One instant, taken once, gives both the local time and its offset.
  FILETIME utc_ticks{};
  // Taken once, and both values below derive from this one reading.
  ReadClock(&utc_ticks);
  SYSTEMTIME utc{}, local{};
  ::FileTimeToSystemTime(&utc_ticks, &utc);
  FILETIME local_ticks = utc_ticks;
  // The zone settings in force (nullptr), daylight saving time included.
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !::SystemTimeToFileTime(&local, &local_ticks)) {
    // If either conversion fails, UTC is shown as local time, and the offset comes out 0.
    local = utc;
    local_ticks = utc_ticks;
  }
  LocalTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  t.millisecond = local.wMilliseconds;
  t.utc_offset_seconds = ZoneOffsetSeconds(Ticks(utc_ticks), Ticks(local_ticks));
  return t;
}

std::string Win32System::HostName() {
  wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  // On success, size counts the letters without the terminating NUL.
  if (!::GetComputerNameW(buffer, &size)) return std::string();
  return WideToCp1252(std::wstring_view(buffer, size));
}

std::string Win32System::UserName() {
  wchar_t buffer[257] = {};  // UNLEN + 1
  DWORD size = 257;
  // Here size includes the NUL; the zero test keeps size - 1 from wrapping.
  if (!::GetUserNameW(buffer, &size) || size == 0) return std::string();
  return WideToCp1252(std::wstring_view(buffer, size - 1));  // size counts the NUL
}

ProcessResult Win32System::RunProcess(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& extra_env, long timeout_seconds) {
  return RunChildProcess(argv, extra_env, timeout_seconds);
}

void Win32System::SetHttpConfig(const HttpConfig& config) { http_config_ = config; }

std::unique_ptr<HttpClient> Win32System::CreateHttpClient() {
  return MakeWinHttpClient(http_config_);
}

void Win32System::WriteConsole(std::string_view text) { WriteTo(STD_OUTPUT_HANDLE, text); }

void Win32System::WriteStandardError(std::string_view text) { WriteTo(STD_ERROR_HANDLE, text); }

void Win32System::ClearConsole() {
  if (!ConsoleIsInteractive()) return;
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(out, &info)) return;
  // Covers the whole screen buffer, not just the visible window. A 120 × 9001 buffer is 1080120
  // cells.
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  const COORD home{0, 0};
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
  ::FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
  ::SetConsoleCursorPosition(out, home);
}

void Win32System::WaitForKey() {
  if (!ConsoleIsInteractive()) return;
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  ::FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!::ReadConsoleInputW(in, &record, 1, &read)) return;
    // Key releases, mouse, focus and resize records are read and skipped. A failed read ends the
    // wait.
    if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace vezorad::platform
