// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/win32_file_system.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/error_numbers.h"
#include "platform/win32/wide_text.h"

namespace vezorad::platform {
namespace {

// The most one WriteFile is asked to write (its count is a DWORD).
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  // Closes and reports whether CloseHandle succeeded.
  bool Close() {
    if (!valid()) return true;
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// Writes every byte in pieces; false (GetLastError set) at the first piece
// that cannot be written whole.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kWritePiece));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), want, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// The owner-only security descriptor: a protected DACL with one
// full-access entry for the token's user and one for SYSTEM.
class OwnerOnlySecurity {
 public:
  // False (GetLastError set) when the user's SID cannot be had.
  bool Build() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool got = size > 0 && ::GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    const DWORD error = ::GetLastError();
    ::CloseHandle(token);
    if (!got) {
      ::SetLastError(error);
      return false;
    }
    PSID user_sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    DWORD system_size = SECURITY_MAX_SID_SIZE;
    system_.resize(system_size);
    if (!::CreateWellKnownSid(WinLocalSystemSid, nullptr, system_.data(), &system_size)) {
      return false;
    }
    const DWORD acl_size = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                           ::GetLengthSid(user_sid) + ::GetLengthSid(system_.data());
    acl_.resize(acl_size);
    ACL* acl = this->acl();
    return ::InitializeAcl(acl, acl_size, ACL_REVISION) &&
           ::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, user_sid) &&
           ::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system_.data()) &&
           ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
           ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
  ACL* acl() { return reinterpret_cast<ACL*>(acl_.data()); }
  SECURITY_ATTRIBUTES* attributes() {
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return &attributes_;
  }

 private:
  std::vector<BYTE> user_;
  std::vector<BYTE> system_;
  std::vector<BYTE> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

#ifndef ERROR_STOPPED_ON_SYMLINK
#define ERROR_STOPPED_ON_SYMLINK 681L
#endif

// True when a reparse point (a symbolic link, a junction) stands at the name.
bool IsReparsePoint(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// True when the opened entry itself is a reparse point (opened with
// FILE_FLAG_OPEN_REPARSE_POINT, the link and not its target).
bool HandleIsReparsePoint(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool Win32FileSystem::Exists(const std::string& path) {
  return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Win32FileSystem::Remove(const std::string& path) {
  if (::DeleteFileW(SystemPath(path).c_str())) return 0;
  return TableErrorNumber(::GetLastError());
}

bool Win32FileSystem::Append(const std::string& path, std::string_view bytes) {
  const std::wstring system_path = SystemPath(path);
  bool created = false;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of
  // the file, whoever else appends at the same time.
  // A link planted in the file's place is opened as itself and refused, never
  // followed: the lines would land in whatever file it names.
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  // When the file is missing it is created; when another process creates it
  // first (copies started together share the error log), this one appends to
  // that file instead of failing.
  Handle file;
  for (int attempt = 0; attempt < 3 && !file.valid(); ++attempt) {
    file.Reset(::CreateFileW(system_path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll,
                             nullptr, OPEN_EXISTING, kFlags, nullptr));
    if (file.valid() || ::GetLastError() != ERROR_FILE_NOT_FOUND) break;
    file.Reset(::CreateFileW(system_path.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll,
                             nullptr, CREATE_NEW, kFlags, nullptr));
    created = file.valid();
    if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (!file.valid()) return Failed();
  if (HandleIsReparsePoint(file.get())) {
    file.Close();
    ::SetLastError(ERROR_STOPPED_ON_SYMLINK);
    return Failed();
  }
  LARGE_INTEGER before{};
  if (!::GetFileSizeEx(file.get(), &before)) return Failed();
  if (WriteAll(file.get(), bytes)) {
    if (file.Close()) return true;
  }
  const DWORD error = ::GetLastError();
  file.Close();
  // Whatever part reached the file is taken back: a file holds whole lines.
  if (created) {
    ::DeleteFileW(system_path.c_str());
  } else {
    Handle cut(::CreateFileW(system_path.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (cut.valid() && ::SetFilePointerEx(cut.get(), before, nullptr, FILE_BEGIN)) {
      ::SetEndOfFile(cut.get());
    }
  }
  ::SetLastError(error);
  return Failed();
}

std::optional<std::string> Win32FileSystem::Read(const std::string& path) {
  Handle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    Failed();
    return std::nullopt;
  }
  std::string content;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      Failed();
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer.data(), n);
  }
  return content;
}

std::optional<std::string> Win32FileSystem::ReadAtMost(const std::string& path,
                                                       std::uint64_t max_bytes) {
  Handle file(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size{};
  if (::GetFileType(file.get()) == FILE_TYPE_DISK && ::GetFileSizeEx(file.get(), &size) &&
      static_cast<std::uint64_t>(size.QuadPart) > max_bytes) {
    return std::nullopt;
  }
  // The size can change while it is read: the bound is kept on what is read,
  // never more than one byte past it.
  std::string content;
  std::vector<char> buffer(65536);
  for (;;) {
    const std::uint64_t room = max_bytes + 1 - content.size();
    const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), room));
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer.data(), want, &n, nullptr)) return std::nullopt;
    if (n == 0) break;
    content.append(buffer.data(), n);
    if (content.size() > max_bytes) return std::nullopt;
  }
  return content;
}

bool Win32FileSystem::Write(const std::string& path, std::string_view bytes, bool owner_only) {
  const std::wstring system_path = SystemPath(path);
  OwnerOnlySecurity security;
  if (owner_only) {
    if (!security.Build()) return Failed();
    // A fresh file, owned by this user: an existing one may belong to
    // someone else, whom ownership would still let change its permissions.
    if (!::DeleteFileW(system_path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      return Failed();
    }
  }
  // A link standing in the file's place goes (DeleteFileW removes the link,
  // not what it names) and a new file is made under the name; a link planted
  // again meanwhile makes the create fail.
  bool fresh = owner_only;
  if (!owner_only && IsReparsePoint(system_path)) {
    if (!::DeleteFileW(system_path.c_str()) && !::RemoveDirectoryW(system_path.c_str())) {
      return Failed();
    }
    fresh = true;
  }
  Handle file(::CreateFileW(system_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            owner_only ? security.attributes() : nullptr,
                            fresh ? CREATE_NEW : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return Failed();
  if (HandleIsReparsePoint(file.get())) {
    file.Close();
    ::SetLastError(ERROR_STOPPED_ON_SYMLINK);
    return Failed();
  }
  if (!WriteAll(file.get(), bytes)) return Failed();
  if (!file.Close()) return Failed();
  return true;
}

bool Win32FileSystem::ReplaceAtomically(const std::string& path, std::string_view bytes,
                                         bool owner_only) {
  OwnerOnlySecurity security;
  if (owner_only && !security.Build()) return Failed();
  const std::wstring target = SystemPath(path);
  std::wstring temporary;
  Handle file;
  // A fresh name, never an existing entry: CREATE_NEW refuses files that
  // someone placed there.
  for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
    temporary = target + L".tmp" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(attempt);
    file.Reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0,
                             owner_only ? security.attributes() : nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && ::GetLastError() != ERROR_FILE_EXISTS &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failed();
    }
  }
  if (!file.valid()) return Failed();
  bool ok = WriteAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
  DWORD error = ok ? 0 : ::GetLastError();
  if (!file.Close() && ok) {
    ok = false;
    error = ::GetLastError();
  }
  if (ok && !::MoveFileExW(temporary.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = ::GetLastError();
  }
  if (!ok) {
    ::DeleteFileW(temporary.c_str());
    ::SetLastError(error);
    return Failed();
  }
  return true;
}

std::optional<std::int64_t> Win32FileSystem::ModifiedTime(const std::string& path) {
  // No access asked: the time can be had even of a file opened exclusively.
  Handle file(::CreateFileW(SystemPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  FILETIME written{};
  if (!::GetFileTime(file.get(), nullptr, nullptr, &written)) return std::nullopt;
  // 100-nanosecond units since 1601-01-01 UTC.
  constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                written.dwLowDateTime);
  return (ticks - kFrom1601To1970) * 100;
}

bool Win32FileSystem::IsRegularFile(const std::string& path) {
  const std::wstring system_path = SystemPath(path);
  // A pipe or a device by its namespace: opening one to look at it would
  // already connect to it.
  if (system_path.rfind(L"\\\\.\\", 0) == 0) return false;
  // No access asked: only the kind of the object is looked at.
  Handle file(::CreateFileW(system_path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return false;
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return false;  // NUL, CON, a pipe
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return false;
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool Win32FileSystem::IsWritableFolder(const std::string& folder) {
  const std::wstring path = folder.empty() ? std::wstring(L".") : SystemPath(folder);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  // The folder's access list asked for the right to add a file, for this
  // process's own token: what a CreateFileW there would be granted.
  const SECURITY_INFORMATION parts =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  ::GetFileSecurityW(path.c_str(), parts, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<unsigned char> descriptor(needed);
  if (!::GetFileSecurityW(path.c_str(), parts, descriptor.data(), needed, &needed)) return false;
  HANDLE process_token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token)) {
    return false;
  }
  HANDLE token = nullptr;
  const BOOL duplicated = ::DuplicateToken(process_token, SecurityImpersonation, &token);
  ::CloseHandle(process_token);
  if (!duplicated) return false;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD desired = FILE_ADD_FILE;
  ::MapGenericMask(&desired, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const BOOL checked = ::AccessCheck(descriptor.data(), token, desired, &mapping, &privileges,
                                     &privileges_size, &granted, &allowed);
  ::CloseHandle(token);
  return checked && allowed;
}

std::vector<std::string> Win32FileSystem::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = folder.empty() ? std::wstring(L".") : SystemPath(folder);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW(pattern.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(WideToCp1252(name));
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return names;
}

std::string Win32FileSystem::LastFailure() {
  if (last_error_ == 0) return std::string();
  return SystemErrorText(last_error_);
}

bool Win32FileSystem::Rename(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Failed();
  }
  return true;
}

bool Win32FileSystem::Failed() {
  const DWORD error = ::GetLastError();
  last_error_ = error != 0 ? error : ERROR_GEN_FAILURE;
  return false;
}

}  // namespace vezorad::platform
