// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/posix_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <algorithm>

#include "platform/posix/interrupts.h"
#include "platform/posix/process_runner.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

// Both standard input and standard output must be terminals. A redirected stream on either side
// makes the console non-interactive, so the clearing and the key wait below do nothing.
bool ConsoleIsInteractive() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

// Writes all of `bytes` and resumes after a partial write. Any error other than EINTR drops the
// rest without reporting it.
void WriteTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A short write advances only by what was accepted: 3 of 10 bytes written leaves 7 for the
    // next call.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteOut(std::string_view bytes) { WriteTo(STDOUT_FILENO, bytes); }

// Leading decimal digits of `text` from `pos`; advances past them.
long TakeNumber(std::string_view text, std::size_t& pos) {
  long value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Digits past the cap are still consumed, so `pos` always ends after the whole run of digits.
    // The value stops growing once it reaches 100000000, which keeps it well within a long.
    if (value < 100000000) value = value * 10 + (text[pos] - '0');
    ++pos;
  }
  return value;
}

// The whole text of a file; nothing when it cannot be read.
std::optional<std::string> ReadWhole(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[8192];
  // Reads until read returns 0 instead of trusting a file size, since files under /proc such as
  // /proc/locks report none.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried. Any other error discards what was read so far and closes the
    // descriptor.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

FileIdentity IdentityOf(const struct stat& info) {
  // Splits st_dev into the major and minor numbers that the lock table prints as separate fields.
  return FileIdentity{major(info.st_dev), minor(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
}

// Reads "maj:min:inode" (device numbers in hexadecimal).
std::optional<FileIdentity> ParseLockedFile(std::string_view word) {
  // For example, "fe:00:10953970" gives major 0xfe, minor 0 and inode 10953970. "fe:00" has no
  // second ':' and is refused.
  const std::size_t first = word.find(':');
  const std::size_t second = first == std::string_view::npos ? first : word.find(':', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const std::string major_text(word.substr(0, first));
  const std::string minor_text(word.substr(first + 1, second - first - 1));
  const std::string inode_text(word.substr(second + 1));
  if (major_text.empty() || minor_text.empty() || inode_text.empty()) return std::nullopt;
  char* end = nullptr;
  FileIdentity id;
  id.major = std::strtoul(major_text.c_str(), &end, 16);
  // strtoul stops at the first character it cannot read, so requiring `end` to reach the
  // terminator rejects texts such as "10953970x". The inode, unlike the device numbers, is read in
  // decimal.
  if (*end != '\0') return std::nullopt;
  id.minor = std::strtoul(minor_text.c_str(), &end, 16);
  if (*end != '\0') return std::nullopt;
  id.inode = std::strtoull(inode_text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return id;
}

}  // namespace

bool LockTableHolds(std::string_view proc_locks, const FileIdentity& file) {
  std::size_t start = 0;
  while (start < proc_locks.size()) {
    // A last line without a trailing newline is still examined, because `end` falls back to the
    // size of the text.
    std::size_t end = proc_locks.find('\n', start);
    if (end == std::string_view::npos) end = proc_locks.size();
    const std::string_view line = proc_locks.substr(start, end - start);
    start = end + 1;
    // Words: "1:" "FLOCK" "ADVISORY" "WRITE" pid "maj:min:inode" ...; a lock
    // waited for carries "->" as its second word.
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && line[pos] == ' ') ++pos;
      // find returns npos when no space follows, and min turns that into the end of the line.
      const std::size_t word_end = std::min(line.find(' ', pos), line.size());
      if (word_end > pos) words.push_back(line.substr(pos, word_end - pos));
      pos = word_end;
    }
    // The "->" of a waiting lock shifts its fields one place to the right, so its sixth word is
    // not the file. A line with fewer than six words cannot name a file.
    if (words.size() < 6 || words[1] == "->") continue;
    const std::optional<FileIdentity> id = ParseLockedFile(words[5]);
    // All three numbers must match. A line that names another file, or whose identity fails to
    // parse, is passed over and the scan goes on.
    if (id && id->major == file.major && id->minor == file.minor && id->inode == file.inode) {
      return true;
    }
  }
  return false;
}

OsVersion ParseKernelRelease(std::string_view release, std::string version_text) {
  OsVersion v;
  std::size_t pos = 0;
  v.major = TakeNumber(release, pos);
  if (pos < release.size() && release[pos] == '.') {
    ++pos;
    v.minor = TakeNumber(release, pos);
    if (pos < release.size() && release[pos] == '.') {
      ++pos;
      v.build = TakeNumber(release, pos);
    }
  }
  v.platform = 0;
  // The kernel's version string goes into service_pack as it is, unparsed.
  v.service_pack = std::move(version_text);
  return v;
}

namespace {

// The session's runtime folder is used only when it is an absolute path.
bool RuntimeFolderGiven(const std::string& runtime_dir) {
  // A relative or empty $XDG_RUNTIME_DIR is treated as absent.
  return !runtime_dir.empty() && runtime_dir.front() == '/';
}

}  // namespace

std::string LockFolder(const std::string& runtime_dir, unsigned long uid) {
  if (RuntimeFolderGiven(runtime_dir)) {
    // Exactly one trailing '/' is dropped, except from "/" itself, which stays "/" so that it
    // still names the root.
    return runtime_dir.size() > 1 && runtime_dir.back() == '/'
               ? runtime_dir.substr(0, runtime_dir.size() - 1)
               : runtime_dir;
  }
  return "/tmp/vezorad-" + std::to_string(uid);
}

std::string LockFilePath(const std::string& runtime_dir, const std::string& name) {
  std::string file = "vezorad-" + name;
  // Replacing '/' keeps the name a single path component, so "../../etc/x" becomes ".._.._etc_x"
  // inside the lock folder.
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  // A file name has at most 255 bytes: a longer one (a program deep in long
  // folders) keeps its end and gains a digest of the whole name instead, so
  // that it can still be created and still differs from other paths.
  if (file.size() > 255) {
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (const char c : name) {
      digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    file = "vezorad-" + std::string(hex) + "-" + file.substr(file.size() - 200);
  }
  const std::string folder = LockFolder(runtime_dir, ::geteuid());
  // Leaves out the separator when the folder is the root, which avoids "//".
  return folder + (folder == "/" ? "" : "/") + file;
}

int OpenPrivateFolder(const std::string& folder) {
  // An existing entry at the name is accepted here and judged by the checks below. The 0700 mode
  // applies only to a folder made by this call.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  // O_NOFOLLOW makes a link at the name fail to open, and O_DIRECTORY refuses anything that is not
  // a folder.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fd;
  struct stat info {};
  // The checks run on the opened descriptor, so they judge the very folder that will be used. The
  // caller owns the returned descriptor and must close it.
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

namespace {

// Opens the folder of the instance locks. The session's runtime folder is
// the user's own by the system's making; the shared fallback is used only
// when it is the user's private folder: anyone could have made it first.
int OpenLockFolder(const std::string& folder, bool runtime_given) {
  // The runtime folder is opened without the ownership checks, and a link there is followed. The
  // returned descriptor is the caller's to close.
  if (!runtime_given) return OpenPrivateFolder(folder);
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Takes an exclusive flock on `fd`, polling every 100 ms for up to
// `wait_seconds` while another process holds it.
bool LockWithWait(int fd, long wait_seconds) {
  constexpr long kPollMilliseconds = 100;
  // A wait of 5 seconds gives 50 polls, about 5 s in all. A wait of 0 or less gives a single try.
  long polls_left = wait_seconds > 0 ? wait_seconds * (1000 / kPollMilliseconds) : 0;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    // A signal during flock retries at once without using up a poll.
    if (errno == EINTR) continue;
    // Because of the post-decrement, 10 polls left means ten sleeps before the eleventh failed try
    // returns false. Any error other than the lock being held returns false at once.
    if (errno != EWOULDBLOCK || polls_left-- <= 0) return false;
    ::usleep(kPollMilliseconds * 1000);
  }
}

}  // namespace

PosixSystem::~PosixSystem() {
  // Closing these descriptors releases their flocks.
  if (lock_fd_ >= 0) ::close(lock_fd_);
  if (folder_lock_fd_ >= 0) ::close(folder_lock_fd_);
}

std::string PosixSystem::ProgramPath() {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink does not terminate the text. A result that fills the whole buffer may have been cut
  // off, so it is treated as unreadable.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::string();
  buffer.resize(static_cast<std::size_t>(n));
  return Utf8ToCp1252(buffer);
}

bool PosixSystem::AcquireInstanceLock(const std::string& name, long wait_seconds) {
  // Once a lock is held, further calls return true without looking at `name`, even when it differs
  // from the first one.
  if (lock_fd_ >= 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runtime_dir = runtime ? runtime : "";
  // The name arrives in the program's code page and is made UTF-8 before it becomes part of a file
  // name.
  const std::string path = LockFilePath(runtime_dir, Cp1252ToUtf8(name));
  // The folder keeps its trailing '/', so the rest of `path` is the bare file name handed to
  // openat.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const int folder_fd = OpenLockFolder(folder, RuntimeFolderGiven(runtime_dir));
  if (folder_fd < 0) return false;
  // Opening relative to the checked folder descriptor puts the file in that folder even if the
  // folder's name is replaced in between. A read-only descriptor is enough for flock.
  const int fd = ::openat(folder_fd, path.substr(folder.size()).c_str(),
                          O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  ::close(folder_fd);
  if (fd < 0) return false;
  // On failure lock_fd_ stays -1, so a later call starts again from the beginning.
  if (!LockWithWait(fd, wait_seconds)) {
    ::close(fd);
    return false;
  }
  lock_fd_ = fd;
  return true;
}

bool PosixSystem::AcquireFolderLock(const std::string& folder, long wait_seconds) {
  if (folder_lock_fd_ >= 0) return true;
  // kFolderLockFile is appended as it is, so `folder` must already end with its separator.
  const std::string path = Cp1252ToUtf8(folder) + kFolderLockFile;
  // O_NONBLOCK: a FIFO planted at the name must not stop the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    // errno is saved before lstat can overwrite it.
    const int error = errno;
    struct stat info {};
    const bool there = ::lstat(path.c_str(), &info) == 0;
    // Where no file can be made, no result can be written either: the run
    // goes on and meets that at its usual step.
    return !there && (error == ENOENT || error == ENOTDIR || error == EACCES || error == EROFS);
  }
  struct stat info {};
  // The type and owner are checked before locking, and the order of the || conditions skips
  // LockWithWait whenever a check fails.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      !LockWithWait(fd, wait_seconds)) {
    ::close(fd);
    return false;
  }
  folder_lock_fd_ = fd;
  return true;
}

bool PosixSystem::OtherCopyMayRun() {
  struct stat own {};
  // Without a lock of its own, or when that lock cannot be examined, nothing can be told, so the
  // answer is true.
  if (lock_fd_ < 0 || ::fstat(lock_fd_, &own) != 0) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty name yields the path of "vezorad-" inside the lock folder. Only the folder part of
  // that path is kept.
  const std::string any_lock = LockFilePath(runtime ? runtime : "", "");
  const std::string folder = any_lock.substr(0, any_lock.rfind('/') + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return true;
  std::vector<FileIdentity> others;
  while (const dirent* entry = ::readdir(dir)) {
    // Every entry with the "vezorad-" prefix counts, including lock files of other names such as
    // "vezorad-x".
    if (std::string_view(entry->d_name).substr(0, 8) != "vezorad-") continue;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW together with S_ISREG skips links and folders that carry the prefix.
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    // This process's own lock file is left out, matched by device and inode.
    if (info.st_dev == own.st_dev && info.st_ino == own.st_ino) continue;
    others.push_back(IdentityOf(info));
  }
  ::closedir(dir);
  // Without another lock file no other copy can hold a lock.
  if (others.empty()) return false;
  const std::optional<std::string> table = ReadWhole("/proc/locks");
  // The table must list this process's own lock first. If the table cannot be read or lacks that
  // lock, its numbers cannot be matched with stat's, and the answer is true.
  if (!table || !LockTableHolds(*table, IdentityOf(own))) return true;
  for (const FileIdentity& other : others) {
    if (LockTableHolds(*table, other)) return true;
  }
  return false;
}

OsVersion PosixSystem::Version() {
  struct utsname names {};
  // A failed uname gives a default OsVersion.
  if (::uname(&names) != 0) return OsVersion{};
  return ParseKernelRelease(names.release, Utf8ToCp1252(names.version));
}

std::string PosixSystem::GetEnv(const std::string& name) {
  // An unset variable and an empty one both give an empty text.
  const char* value = std::getenv(Cp1252ToUtf8(name).c_str());
  return value ? Utf8ToCp1252(value) : std::string();
}

LocalTime PosixSystem::Now() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local {};
  const time_t seconds = ts.tv_sec;
  ::localtime_r(&seconds, &local);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second, tm_sec 60, is reported as 59.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  // The milliseconds come from the same clock reading as the seconds, so they lie in 0 to 999 and
  // belong to the second shown.
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  // tm_gmtoff counts seconds east of UTC, for example 19800 for +05:30.
  t.utc_offset_seconds = static_cast<int>(local.tm_gmtoff);
  return t;
}

std::string PosixSystem::HostName() {
  char buffer[256] = {};
  // Passing one byte less than the zeroed buffer leaves a terminating zero even when the name is
  // cut off.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  return Utf8ToCp1252(buffer);
}

std::string PosixSystem::UserName() {
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::string buffer(16384, '\0');
  // A missing passwd entry or a failed lookup falls back to $USER, and then to an empty text.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name) {
    return Utf8ToCp1252(found->pw_name);
  }
  const char* user = std::getenv("USER");
  return user ? Utf8ToCp1252(user) : std::string();
}

ProcessResult PosixSystem::RunProcess(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& extra_env, long timeout_seconds) {
  return RunChildProcess(argv, extra_env, timeout_seconds);
}

void PosixSystem::SetHttpConfig(const HttpConfig& config) {
  // Connections made with other settings are not for the new clients.
  http_pool_ = std::make_unique<CurlConnectionPool>(config);
}

// http_pool_ is never empty: it starts with default settings, and SetHttpConfig only replaces it.
std::unique_ptr<HttpClient> PosixSystem::CreateHttpClient() { return http_pool_->CreateClient(); }

void PosixSystem::WriteConsole(std::string_view text) { WriteOut(Cp1252ToUtf8(text)); }

// The qualified name calls the free function of interrupts.h. Unqualified, it would name this
// member and call itself.
int PosixSystem::InterruptSignal() { return ::vezorad::platform::InterruptSignal(); }

void PosixSystem::PrepareHelperThread() { KeepInterruptionsFromThisThread(); }

void PosixSystem::WriteStandardError(std::string_view text) {
  WriteTo(STDERR_FILENO, Cp1252ToUtf8(text));
}

void PosixSystem::ClearConsole() {
  if (!ConsoleIsInteractive()) return;
  // Sends the ANSI sequences that move the cursor to the top-left corner and then erase the whole
  // screen.
  WriteOut("\x1b[H\x1b[2J");
}

void PosixSystem::WaitForKey() {
  if (!ConsoleIsInteractive()) return;
  struct termios saved {};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios raw = saved;
  // Turns off line editing and echo. With VMIN 1 and VTIME 0, read returns after a single byte
  // without waiting for Enter.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // The read is retried after a signal only while no stop has been asked for. The saved terminal
  // settings are restored once the loop ends.
  char key = 0;
  // A run asked to stop waits for no key.
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR &&
         ::vezorad::platform::InterruptSignal() == 0) {
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace vezorad::platform
