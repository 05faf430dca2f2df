// SPDX-License-Identifier: Apache-2.0
// The file system of Windows behind platform::FileSystem. Paths arrive in
// the program's code page (1252), become UTF-16 for the "W" calls, and may
// use '\' or '/' as separator; contents are the raw bytes the program holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

class Win32FileSystem final : public FileSystem {
 public:
  // Any entry under the path (GetFileAttributesW).
  bool Exists(const std::string& path) override;
  // DeleteFileW; a folder is never removed (5, access denied). The error is
  // Windows' own number, which is the error-text table's.
  int Remove(const std::string& path) override;
  // Opened for appending only (each write lands at the end of the file),
  // created with the folder's inherited permissions when missing. Every byte
  // written, or false with the file cut back to its old size (SetEndOfFile),
  // or removed when this call created it. A reparse point (symbolic link,
  // junction) at the name is refused, its target untouched.
  bool Append(const std::string& path, std::string_view bytes) override;
  std::optional<std::string> Read(const std::string& path) override;
  // Creates or truncates. With `owner_only` an existing file is deleted
  // first and a new one, owned by this user, is created with the owner-only
  // permissions below, so no byte of the new content is ever readable by
  // anyone else; false when the old file cannot be deleted. A reparse point
  // at the name is deleted (the link, never its target) and a new file made.
  bool Write(const std::string& path, std::string_view bytes, bool owner_only) override;
  // Writes a new file beside the target (created only when that name is
  // free), flushes it to disk (FlushFileBuffers) and moves it over the
  // target with MoveFileExW (replace existing, write through). On any failure
  // the target is left as it was and the temporary file is removed.
  bool ReplaceAtomically(const std::string& path, std::string_view bytes,
                         bool owner_only) override;
  // Last write time of the file (a link is followed).
  std::optional<std::int64_t> ModifiedTime(const std::string& path) override;
  // MoveFileExW, replacing an existing target, written through to disk.
  bool Rename(const std::string& from, const std::string& to) override;
  bool IsRegularFile(const std::string& path) override;
  // FindFirstFileW / FindNextFileW; names arrive in the program's code page.
  std::vector<std::string> ListFolder(const std::string& folder) override;
  // The system's text of the error the failed call met.
  std::string LastFailure() override;
  char Separator() const override { return '\\'; }
  // A disk file larger than the bound is refused from its size alone;
  // anything else is read up to one byte past the bound.
  std::optional<std::string> ReadAtMost(const std::string& path, std::uint64_t max_bytes) override;
  bool IsWritableFolder(const std::string& folder) override;

 private:
  // Records GetLastError as the last failure and returns false.
  bool Failed();

  unsigned long last_error_ = 0;
};

// Owner-only permissions, the Windows form of mode 0600: a protected DACL
// (nothing inherited from the folder) granting full access to the user of
// the process token and to SYSTEM, and to nobody else. Administrators keep
// what the system gives them over every file (taking ownership), as root
// does on Linux.

}  // namespace vezorad::platform
