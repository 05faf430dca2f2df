// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/error_numbers.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

std::string SystemPath(const std::string& path) { return Cp1252ToUtf8(path); }

// Writes every byte, resuming after short writes and signals.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Closes and reports whether the close (the last chance to see a delayed
// write error) succeeded too.
bool CloseChecked(int fd, bool ok) {
  const bool closed = ::close(fd) == 0;
  return ok && closed;
}

std::string FolderOf(const std::string& system_path) {
  const auto slash = system_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return system_path.substr(0, slash);
}

// Flushes a folder's entries, so that a rename survives a power cut.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool PosixFileSystem::Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(SystemPath(path).c_str(), &info) == 0;
}

int PosixFileSystem::Remove(const std::string& path) {
  if (::unlink(SystemPath(path).c_str()) == 0) return 0;
  return TableErrorNumber(errno);
}

bool PosixFileSystem::Append(const std::string& path, std::string_view bytes) {
  const std::string system_path = SystemPath(path);
  bool created = false;
  // A link planted in the file's place is refused, never followed: the lines
  // would land in whatever file it names. When the file is missing it is
  // created; when another process creates it first (copies started together
  // share the error log), this one appends to that file instead of failing.
  int fd = -1;
  for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
    fd = ::open(system_path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) break;
    fd = ::open(system_path.c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Failed();
  struct stat before {};
  if (::fstat(fd, &before) != 0) return Failed(fd);
  // close is the last chance to see a delayed write error (network file
  // systems report a full disk there).
  if (WriteAll(fd, bytes)) {
    if (::close(fd) == 0) return true;
    fd = -1;
  }
  const int error = errno;
  // Whatever part reached the file is taken back: a file holds whole lines.
  if (created) {
    ::unlink(system_path.c_str());
  } else if (fd >= 0 && ::ftruncate(fd, before.st_size) != 0) {
    // Nothing more can be done here; the caller reports the failure.
  }
  if (fd >= 0) ::close(fd);
  errno = error;
  return Failed();
}

std::optional<std::string> PosixFileSystem::Read(const std::string& path) {
  const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Failed();
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Failed(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

std::optional<std::string> PosixFileSystem::ReadAtMost(const std::string& path,
                                                       std::uint64_t max_bytes) {
  const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 ||
      (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > max_bytes)) {
    ::close(fd);
    return std::nullopt;
  }
  // The size can change while it is read, and some files report none: the
  // bound is kept on what is read, never more than one byte past it.
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::uint64_t room = max_bytes + 1 - content.size();
    const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, room)));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
    if (content.size() > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return content;
}

bool PosixFileSystem::Write(const std::string& path, std::string_view bytes, bool owner_only) {
  const std::string system_path = SystemPath(path);
  const mode_t mode = owner_only ? 0600 : 0644;
  int fd = ::open(system_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 && errno == ELOOP) {
    // A link stands in the file's place: the link goes, and the file is made
    // anew under its name; what the link named is never opened. A link
    // planted again meanwhile makes the create fail.
    struct stat info {};
    if (::lstat(system_path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
        ::unlink(system_path.c_str()) != 0) {
      errno = ELOOP;
      return Failed();
    }
    fd = ::open(system_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  }
  if (fd < 0) return Failed();
  if (owner_only && ::fchmod(fd, 0600) != 0) return Failed(fd);
  if (!WriteAll(fd, bytes)) return Failed(fd);
  if (::close(fd) != 0) return Failed();
  return true;
}

bool PosixFileSystem::ReplaceAtomically(const std::string& path, std::string_view bytes,
                                        bool owner_only) {
  const std::string target = SystemPath(path);
  std::string temporary;
  int fd = -1;
  // A fresh name, never an existing entry: O_EXCL refuses links and files
  // that someone placed there.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                owner_only ? 0600 : 0644);
    if (fd < 0 && errno != EEXIST) return Failed();
  }
  if (fd < 0) return Failed();
  // The first failure's errno is the reason; errno is only read right after
  // a call that failed (a successful call may leave an older value there).
  int error = 0;
  bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) error = errno;
  ok = CloseChecked(fd, ok);
  if (!ok && error == 0) error = errno;
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    if (error == 0) error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return Failed();
  }
  SyncFolder(FolderOf(target));
  return true;
}

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::string target = SystemPath(to);
  if (::rename(SystemPath(from).c_str(), target.c_str()) != 0) return Failed();
  SyncFolder(FolderOf(target));
  return true;
}

std::optional<std::int64_t> PosixFileSystem::ModifiedTime(const std::string& path) {
  struct stat info {};
  if (::stat(SystemPath(path).c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool PosixFileSystem::IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(SystemPath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string PosixFileSystem::LastFailure() {
  if (last_error_ == 0) return std::string();
  return Utf8ToCp1252(std::strerror(last_error_));
}

bool PosixFileSystem::Failed(int fd) {
  last_error_ = errno != 0 ? errno : EIO;
  if (fd >= 0) ::close(fd);
  return false;
}

bool PosixFileSystem::IsWritableFolder(const std::string& folder) {
  // access(2) answers for this process's real user and group, which are its
  // effective ones too: the program is never installed set-user-ID.
  const std::string path = folder.empty() ? std::string(".") : SystemPath(folder);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> PosixFileSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  const std::string system_folder = folder.empty() ? std::string(".") : SystemPath(folder);
  DIR* dir = ::opendir(system_folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(Utf8ToCp1252(name));
  }
  ::closedir(dir);
  return names;
}

}  // namespace vezorad::platform
