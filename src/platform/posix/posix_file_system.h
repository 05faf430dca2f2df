// SPDX-License-Identifier: Apache-2.0
// The file system of Linux behind platform::FileSystem. Paths arrive in the
// program's code page (1252) and go to the kernel as UTF-8, so a folder named
// with "ñ" works; contents are the raw bytes the program holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

class PosixFileSystem final : public FileSystem {
 public:
  // Any entry under the path, a dangling symbolic link included.
  bool Exists(const std::string& path) override;
  // unlink(2): a folder is never removed (it reports 5, as a folder given to
  // a file deletion does on every system). Errors go through
  // TableErrorNumber.
  int Remove(const std::string& path) override;
  // O_APPEND, created 0644 less umask when missing; every byte written, or
  // false with the file truncated back to its old size
  // (removed when this call created it). A symbolic link in the file's place
  // is refused (O_NOFOLLOW: "Too many levels of symbolic links"), its target
  // untouched.
  bool Append(const std::string& path, std::string_view bytes) override;
  std::optional<std::string> Read(const std::string& path) override;
  // Truncates or creates; with `owner_only` the file is 0600 before any byte
  // of the new content reaches it. A symbolic link in the file's place is
  // removed and a new file made under the name; its target is never opened.
  bool Write(const std::string& path, std::string_view bytes, bool owner_only) override;
  // Writes a new file beside the target (same folder, so the same file
  // system), flushes it to disk and renames it over the target. On any
  // failure the target is left as it was and the temporary file is removed.
  bool ReplaceAtomically(const std::string& path, std::string_view bytes,
                         bool owner_only) override;
  // rename(2), then the folder's entries flushed to disk.
  bool Rename(const std::string& from, const std::string& to) override;
  // stat(2)'s modification time, following a symbolic link.
  std::optional<std::int64_t> ModifiedTime(const std::string& path) override;
  bool IsRegularFile(const std::string& path) override;
  // readdir(3); names arrive in the program's code page.
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // strerror(3) of the errno the failed call met.
  std::string LastFailure() override;
  char Separator() const override { return '/'; }
  // A regular file larger than the bound is refused from its size alone;
  // anything else is read up to one byte past the bound.
  std::optional<std::string> ReadAtMost(const std::string& path, std::uint64_t max_bytes) override;
  bool IsWritableFolder(const std::string& folder) override;

 private:
  // Records errno as the last failure, closes `fd` when one is given
  // (keeping errno) and returns false.
  bool Failed(int fd = -1);

  int last_error_ = 0;
};

}  // namespace vezorad::platform
