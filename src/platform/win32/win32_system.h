// SPDX-License-Identifier: Apache-2.0
// Windows behind platform::System: program path, instance lock (a named
// mutex), version, environment, clock, names, child processes and the
// console of the debug display. Texts leave and enter in the program's code
// page (1252); the conversion to and from UTF-16 happens here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/winhttp_client.h"

namespace vezorad::platform {

class Win32System final : public System {
 public:
  // The lowest major version this build runs on (Windows 7 and later report
  // 6 or 10); the start-up's version check compares with it.
  static constexpr long kMinimumMajorVersion = 6;

  Win32System() = default;
  // Releases the instance lock when this process holds it.
  ~Win32System() override;
  Win32System(const Win32System&) = delete;
  Win32System& operator=(const Win32System&) = delete;

  // Settings of every HTTP client created afterwards.
  void SetHttpConfig(const HttpConfig& config);

  // GetModuleFileNameW of the program file; empty when it cannot be had.
  std::string ProgramPath() override;
  // A named mutex of exactly that name in the session's namespace
  // (CreateMutexW). When another process holds it, waits up to
  // `wait_seconds` for it; a mutex left by a process that ended without
  // releasing it (abandoned) counts as acquired. Held until the process
  // ends: the system releases it on a crash too. A second call after success
  // answers true at once.
  bool AcquireInstanceLock(const std::string& name, long wait_seconds) override;
  // Always true: Windows offers no documented way to list the named mutexes
  // of the session, so whether a copy under another program path runs
  // cannot be told (the caller then leaves young leftovers alone).
  bool OtherCopyMayRun() override;
  // RtlGetVersion, which reports the real version whatever the program's
  // manifest declares: Windows 10 and 11 give 10, 0, build; platform 2; the
  // service-pack text ("Service Pack 1", or empty).
  OsVersion Version() override;
  // The console control event noted by WatchInterruptions (interrupts.h).
  int InterruptSignal() override;
  // GetEnvironmentVariableW.
  std::string GetEnv(const std::string& name) override;
  // The local time of the time-zone settings with the offset in force at
  // that instant (daylight saving time included).
  LocalTime Now() override;
  // GetComputerNameW (the NetBIOS name).
  std::string HostName() override;
  // GetUserNameW.
  std::string UserName() override;
  ProcessResult RunProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& extra_env,
                           long timeout_seconds) override;
  // A WinHTTP client (MakeWinHttpClient) with the settings last given. Each
  // client opens its own session, so no connection outlives its exchange.
  std::unique_ptr<HttpClient> CreateHttpClient() override;
  // To a console: WriteConsoleW, so every 1252 letter shows whatever the
  // console's code page. To a file or pipe: UTF-8 bytes, as on Linux.
  void WriteConsole(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;
  // Both act only when standard input and output are consoles.
  void ClearConsole() override;
  void WaitForKey() override;
  // The file `folder` + "vezorad.lock" opened (created when missing) with no
  // sharing at all, so no other process can open it while this one lives;
  // polled every 100 ms for up to `wait_seconds` while another holds it.
  // Opened as itself when it is a reparse point (symbolic link, junction),
  // and then refused, as is a folder of that name.
  bool AcquireFolderLock(const std::string& folder, long wait_seconds) override;

 private:
  void* mutex_ = nullptr;  // the instance lock's HANDLE while held
  void* folder_lock_ = nullptr;  // the output folder's lock file while held
  HttpConfig http_config_;
};

// Helpers, exposed for tests.

// The offset east of UTC, in seconds, between a UTC and a local time given
// as FILETIME counts (100-nanosecond units), rounded to the minute.
int ZoneOffsetSeconds(long long utc_ticks, long long local_ticks);

}  // namespace vezorad::platform
