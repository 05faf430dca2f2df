// SPDX-License-Identifier: Apache-2.0
// Linux behind platform::System: program path, instance lock, kernel
// version, environment, clock, names, child processes, HTTP clients and the
// console of the debug display. Texts leave and enter in the program's code
// page (1252); the conversion to and from UTF-8 happens here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/curl_http_client.h"

namespace vezorad::platform {

class PosixSystem final : public System {
 public:
  // The lowest kernel major number this build runs on; the start-up's
  // version check compares with it.
  static constexpr long kMinimumMajorVersion = 3;

  PosixSystem() = default;
  ~PosixSystem() override;
  PosixSystem(const PosixSystem&) = delete;
  PosixSystem& operator=(const PosixSystem&) = delete;

  // Settings of every HTTP client created afterwards.
  void SetHttpConfig(const HttpConfig& config);

  // /proc/self/exe; empty when it cannot be read.
  std::string ProgramPath() override;
  // "/etc/vezorad/vezorad.ini", the settings of a packaged installation.
  std::string SystemSettingsPath() override { return "/etc/vezorad/vezorad.ini"; }
  // An exclusive, non-blocking flock on "vezorad-" + name in
  // $XDG_RUNTIME_DIR (else the folder /tmp/vezorad-<uid>, made 0700 and
  // used only when it is a real folder of this user's that no one else can
  // write: false otherwise), opened without following a link and
  // close-on-exec, so children never hold it. Any '/' in the name becomes
  // '_'; a file name over 255 bytes keeps its last 200 behind a digest of the
  // whole name. Held until the process ends (the kernel releases it on a
  // crash).
  // Polls the lock every 100 ms while waiting.
  bool AcquireInstanceLock(const std::string& name, long wait_seconds) override;
  // Looks at the other lock files ("vezorad-*") of the lock folder without
  // taking any of them, so that a copy starting at that moment is never
  // refused: the kernel's table of held locks (/proc/locks) names each held
  // file by device and inode. False when there is no other lock file. The
  // table is trusted only when it lists the lock this process holds: a file
  // system that reports other numbers there, an unreadable table or folder,
  // or no lock held by this process, all answer true.
  bool OtherCopyMayRun() override;
  // An exclusive flock, polled like the instance lock, on the file
  // `folder` + "vezorad.lock" (the folder text as given, like every output
  // file's name), created 0600 and opened without following a link and
  // without waiting on a FIFO. Refused unless it is a regular file owned by
  // this user.
  bool AcquireFolderLock(const std::string& folder, long wait_seconds) override;
  // uname(2): release "6.1.0-18-amd64" gives 6, 1, 0; platform 0; the
  // service-pack text is the kernel's version string.
  OsVersion Version() override;
  // The signal noted by the handlers of WatchInterruptions (interrupts.h).
  int InterruptSignal() override;
  void PrepareHelperThread() override;
  std::string GetEnv(const std::string& name) override;
  LocalTime Now() override;
  std::string HostName() override;
  std::string UserName() override;
  ProcessResult RunProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& extra_env,
                           long timeout_seconds) override;
  // A client of the process's connection pool (CurlConnectionPool): each
  // exchange of the run to a host goes out on the connection the previous
  // exchange to that host left open.
  std::unique_ptr<HttpClient> CreateHttpClient() override;
  // Standard output, as UTF-8, flushed at once.
  void WriteConsole(std::string_view text) override;
  void WriteStandardError(std::string_view text) override;
  // Both act only when standard input and output are terminals.
  void ClearConsole() override;
  void WaitForKey() override;

 private:
  std::unique_ptr<CurlConnectionPool> http_pool_ =
      std::make_unique<CurlConnectionPool>(HttpConfig{});
  int lock_fd_ = -1;
  int folder_lock_fd_ = -1;
};

// The name of the output folder's lock file.
inline constexpr const char* kFolderLockFile = "vezorad.lock";

// Helpers, exposed for tests.

// A file as the kernel's lock table names it.
struct FileIdentity {
  unsigned long major = 0;
  unsigned long minor = 0;
  unsigned long long inode = 0;
};
// True when the text of /proc/locks shows a lock held (not one waited for)
// on `file`.
bool LockTableHolds(std::string_view proc_locks, const FileIdentity& file);
OsVersion ParseKernelRelease(std::string_view release, std::string version_text);
// The folder of the instance locks: `runtime_dir` when it is absolute (a
// trailing '/' dropped), else "/tmp/vezorad-" + the user's number.
std::string LockFolder(const std::string& runtime_dir, unsigned long uid);
// Opens a folder only this user can write: made 0700 when missing; -1 unless
// it is a folder (a link is not followed) owned by the effective user
// without write access for group or others.
int OpenPrivateFolder(const std::string& folder);
// Full system path of the lock file for `name` under `runtime_dir` (empty or
// relative: LockFolder's fallback for this process's effective user).
std::string LockFilePath(const std::string& runtime_dir, const std::string& name);

}  // namespace vezorad::platform
