// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/win32_file_system.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/racing_appends_test_support.h"
#include "platform/win32/error_numbers.h"
#include "platform/win32/wide_text.h"

namespace vezorad::platform {
namespace {

// Deletes a folder and everything in it.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(folder.c_str());
}

// The entries of a DACL as text, for failure messages.
std::string DescribeAces(PACL dacl) {
  std::string text;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace)) break;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    wchar_t* sid_text = nullptr;
    ::ConvertSidToStringSidW(const_cast<DWORD*>(&allowed->SidStart), &sid_text);
    text += " [type " + std::to_string(header->AceType) + " flags " +
            std::to_string(header->AceFlags) + " mask " + std::to_string(allowed->Mask) + " " +
            (sid_text ? WideToCp1252(sid_text) : std::string("?")) + "]";
    if (sid_text) ::LocalFree(sid_text);
  }
  return text;
}

// Wine keeps no security descriptor of a file: it derives the DACL from the
// Unix mode when asked, so the protected flag cannot be read back there.
bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether a write by one handle into a range another handle has locked is
// refused, as Windows does (wine does not).
bool WritesHonourLocks(const std::wstring& probe) {
  const HANDLE a = ::CreateFileW(probe.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE b = ::CreateFileW(probe.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED at{};
  ::LockFileEx(a, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 16, 0, &at);
  DWORD written = 0;
  const bool refused = !::WriteFile(b, "probe", 5, &written, nullptr);
  ::CloseHandle(b);
  ::CloseHandle(a);
  ::DeleteFileW(probe.c_str());
  return refused;
}

// The security identifier of the user running the test.
std::vector<BYTE> TokenUser() {
  HANDLE token = nullptr;
  ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  ::GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  ::GetTokenInformation(token, ::TokenUser, user.data(), size, &size);
  ::CloseHandle(token);
  return user;
}

class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    static int count = 0;
    folder_ = std::wstring(temp) + L"vezorad-fs-" + std::to_wstring(::GetCurrentProcessId()) +
              L"-" + std::to_wstring(++count);
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
  }
  void TearDown() override { RemoveTree(folder_); }

  // A path in the program's code page.
  std::string Path(const std::string& name) const {
    return WideToCp1252(folder_) + "\\" + name;
  }
  static void Put(const std::string& path, const std::string& content) {
    const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  static std::string Get(const std::string& path) {
    Win32FileSystem files;
    return files.Read(path).value_or("<unreadable>");
  }
  // Names of the entries of the test folder, sorted.
  std::vector<std::string> Entries() const {
    Win32FileSystem files;
    std::vector<std::string> names = files.ListFolder(WideToCp1252(folder_));
    std::sort(names.begin(), names.end());
    return names;
  }
  // Fails unless the file's DACL is protected and grants full access to the
  // test's user and to SYSTEM, and to nobody else.
  static void ExpectOwnerOnly(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(SystemPath(path).c_str(), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                      nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    if (!RunningUnderWine()) {
      EXPECT_TRUE(control & SE_DACL_PROTECTED) << path;
    }
    ASSERT_NE(dacl, nullptr);
    const std::vector<BYTE> user = TokenUser();
    PSID user_sid = reinterpret_cast<TOKEN_USER*>(const_cast<BYTE*>(user.data()))->User.Sid;
    BYTE system_sid[SECURITY_MAX_SID_SIZE];
    DWORD system_size = sizeof system_sid;
    ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system_sid, &system_size);
    ASSERT_EQ(dacl->AceCount, 2) << path << DescribeAces(dacl);
    bool saw_user = false, saw_system = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      ASSERT_TRUE(::GetAce(dacl, i, &ace));
      const auto* header = static_cast<ACE_HEADER*>(ace);
      ASSERT_EQ(header->AceType, ACCESS_ALLOWED_ACE_TYPE);
      EXPECT_EQ(header->AceFlags & INHERITED_ACE, 0);
      const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      EXPECT_EQ(allowed->Mask, static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
      PSID sid = const_cast<DWORD*>(&allowed->SidStart);
      if (::EqualSid(sid, user_sid)) saw_user = true;
      if (::EqualSid(sid, system_sid)) saw_system = true;
    }
    EXPECT_TRUE(saw_user);
    EXPECT_TRUE(saw_system);
    ::LocalFree(descriptor);
  }

  std::wstring folder_;
  Win32FileSystem files_;
};

TEST_F(Win32FileSystemTest, ReadAtMostStopsAtTheBound) {
  Put(Path("ten.bin"), "0123456789");
  struct Case {
    std::string path;
    std::uint64_t bound;
    std::optional<std::string> read;
  } cases[] = {
      {Path("ten.bin"), 10, "0123456789"},
      {Path("ten.bin"), 100, "0123456789"},
      {Path("ten.bin"), 9, std::nullopt},
      {Path("ten.bin"), 0, std::nullopt},
      {Path("absent.bin"), 100, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
    EXPECT_EQ(files_.ReadAtMost(c.path, c.bound), c.read);
  }
}

TEST_F(Win32FileSystemTest, ReplaceAtomicallyReplacesAndLeavesNothingBehind) {
  const std::string target = Path("ticket.tkt");
  Put(target, "old content");
  ASSERT_TRUE(files_.ReplaceAtomically(target, "new content", false));
  EXPECT_EQ(Get(target), "new content");
  ASSERT_TRUE(files_.ReplaceAtomically(target, std::string(3000000, 'z'), false));
  EXPECT_TRUE(Get(target) == std::string(3000000, 'z'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"ticket.tkt"});
  EXPECT_EQ(files_.LastFailure(), "");
}

// A name that a stale temporary file already holds is skipped, and the
// stale file is left alone.
TEST_F(Win32FileSystemTest, ReplaceAtomicallyNeverReusesAnExistingTemporaryName) {
  const std::string target = Path("a.crt");
  const std::string stale = target + ".tmp" + std::to_string(::GetCurrentProcessId()) + "-0";
  Put(stale, "someone else's");
  ASSERT_TRUE(files_.ReplaceAtomically(target, "mine", false));
  EXPECT_EQ(Get(target), "mine");
  EXPECT_EQ(Get(stale), "someone else's");
}

TEST_F(Win32FileSystemTest, ReplaceAtomicallyFailingLeavesTheTargetAsItWas) {
  // The target is a folder: the move over it is refused.
  const std::string target = Path("folder.tkt");
  ASSERT_TRUE(::CreateDirectoryW(SystemPath(target).c_str(), nullptr));
  EXPECT_FALSE(files_.ReplaceAtomically(target, "x", false));
  EXPECT_NE(files_.LastFailure(), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder.tkt"});

  Win32FileSystem fresh;
  EXPECT_FALSE(fresh.ReplaceAtomically(Path("no folder\\x.tkt"), "x", false));
  EXPECT_EQ(fresh.LastFailure(), SystemErrorText(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32FileSystemTest, OwnerOnlyFilesGrantTheUserAndSystemOnly) {
  const std::string replaced = Path("secret.key");
  Put(replaced, "old");
  ASSERT_TRUE(files_.ReplaceAtomically(replaced, "key", true));
  ExpectOwnerOnly(replaced);
  EXPECT_EQ(Get(replaced), "key");

  const std::string created = Path("tempcrt.pem");
  ASSERT_TRUE(files_.Write(created, "pem", true));
  ExpectOwnerOnly(created);

  // An existing file with the folder's permissions is replaced by one with
  // the owner-only ones.
  const std::string existing = Path("existing.pem");
  Put(existing, "before");
  ASSERT_TRUE(files_.Write(existing, "after", true));
  ExpectOwnerOnly(existing);
  EXPECT_EQ(Get(existing), "after");
}

TEST_F(Win32FileSystemTest, AppendCreatesAndExtends) {
  const std::string path = Path("out.txt");
  ASSERT_TRUE(files_.Append(path, "one\r\n"));
  ASSERT_TRUE(files_.Append(path, "two\r\n"));
  ASSERT_TRUE(files_.Append(path, ""));
  EXPECT_EQ(Get(path), "one\r\ntwo\r\n");
}

// Copies started together append to one log that does not exist yet (the
// error log, the box log): each creates it or appends to the one another
// copy has just created, and no line is lost to the race.
//
// Under wine, appends from threads of one process at the same moment can
// overwrite each other (seen: 7 lines of 8, every append reported done);
// Windows appends through an append-only handle at the end, whoever else
// appends. What is ours, that no append fails when another copy created
// the file first, is checked under wine too.
TEST_F(Win32FileSystemTest, AppendsRacingToCreateTheFileAllLand) {
  const std::string path = Path("racing.log");
  ExpectRacingAppendsAllLand<Win32FileSystem>(
      path, 50, [&] { ::DeleteFileW(Cp1252ToWide(path).c_str()); }, [&] { return Get(path); },
      /*count_lines=*/!RunningUnderWine());
}

// A write that stops half-way (a range locked by another handle refuses
// the second piece) is taken back: the file keeps its old size.
TEST_F(Win32FileSystemTest, AppendIsAllOrNothing) {
  // A file the failing call would create is not left behind: here the
  // folder is missing, so nothing is created at all.
  EXPECT_FALSE(files_.Append(Path("missing\\x.txt"), "x"));
  EXPECT_EQ(files_.LastFailure(), SystemErrorText(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(Entries().empty());

  if (!WritesHonourLocks(folder_ + L"\\probe")) {
    GTEST_SKIP() << "this system lets writes into a locked range through (wine): "
                    "a write that stops half-way cannot be provoked";
  }
  const std::string path = Path("lines.txt");
  Put(path, "kept\r\n");
  const HANDLE other = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // Locked from 1.5 MiB on: the first 1 MiB piece of the append succeeds,
  // the second is refused.
  OVERLAPPED at{};
  at.Offset = 3 << 19;
  ASSERT_TRUE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1024, 0,
                           &at));
  EXPECT_FALSE(files_.Append(path, std::string(2 << 20, 'a')));
  EXPECT_EQ(files_.LastFailure(), SystemErrorText(ERROR_LOCK_VIOLATION));
  ::UnlockFileEx(other, 0, 1024, 0, &at);
  ::CloseHandle(other);
  const std::string after = Get(path);
  EXPECT_EQ(after.size(), 6u);
  EXPECT_EQ(after.substr(0, 6), "kept\r\n");
}

TEST_F(Win32FileSystemTest, RemoveReportsWindowsOwnNumbers) {
  const std::string file = Path("gone.txt");
  Put(file, "x");
  EXPECT_EQ(files_.Remove(file), 0);
  EXPECT_FALSE(files_.Exists(file));
  EXPECT_EQ(files_.Remove(file), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(files_.Remove(Path("no folder\\x.txt")), ERROR_PATH_NOT_FOUND);
  const std::string folder = Path("sub");
  ASSERT_TRUE(::CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
  EXPECT_EQ(files_.Remove(folder), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(files_.Exists(folder));
  // A file held open without delete sharing.
  const std::string held = Path("held.txt");
  Put(held, "x");
  const HANDLE open = ::CreateFileW(SystemPath(held).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(files_.Remove(held), ERROR_SHARING_VIOLATION);
  ::CloseHandle(open);
}

// 1252 names become the right UTF-16 names on disk and come back the same;
// both separators are accepted.
TEST_F(Win32FileSystemTest, NamesIn1252RoundTrip) {
  const std::string folder = Path("\xF1 \xE1 \x80");
  ASSERT_TRUE(::CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
  const std::string file = folder + "/a\xF1o.txt";
  ASSERT_TRUE(files_.Write(file, "contenido", false));
  EXPECT_TRUE(::GetFileAttributesW((folder_ + L"\\\u00F1 \u00E1 \u20AC\\a\u00F1o.txt").c_str()) !=
              INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Get(folder + "\\a\xF1o.txt"), "contenido");
  EXPECT_EQ(files_.ListFolder(folder + "\\"), std::vector<std::string>{"a\xF1o.txt"});
  EXPECT_EQ(files_.ListFolder(folder + "/"), std::vector<std::string>{"a\xF1o.txt"});
  EXPECT_EQ(files_.ListFolder(folder), std::vector<std::string>{"a\xF1o.txt"});
  EXPECT_EQ(Entries(), std::vector<std::string>{"\xF1 \xE1 \x80"});
}

TEST_F(Win32FileSystemTest, ListFolderOfTheWorkingFolderAndOfAMissingOne) {
  Put(Path("x.txt"), "");
  wchar_t old_folder[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, old_folder);
  ASSERT_TRUE(::SetCurrentDirectoryW(folder_.c_str()));
  const std::vector<std::string> names = files_.ListFolder("");
  ::SetCurrentDirectoryW(old_folder);
  EXPECT_EQ(names, std::vector<std::string>{"x.txt"});
  EXPECT_TRUE(files_.ListFolder(Path("missing")).empty());
}

TEST_F(Win32FileSystemTest, ModifiedTimeIsNanosecondsSince1970) {
  const std::string path = Path("dated.txt");
  Put(path, "x");
  // 2021-03-04 05:06:07.1234567 UTC.
  SYSTEMTIME when{2021, 3, 4, 4, 5, 6, 7, 123};
  FILETIME ticks{};
  ASSERT_TRUE(::SystemTimeToFileTime(&when, &ticks));
  ULARGE_INTEGER value{};
  value.LowPart = ticks.dwLowDateTime;
  value.HighPart = ticks.dwHighDateTime;
  value.QuadPart += 4567;
  ticks.dwLowDateTime = value.LowPart;
  ticks.dwHighDateTime = value.HighPart;
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &ticks));
  ::CloseHandle(file);
  EXPECT_EQ(files_.ModifiedTime(path), std::optional<std::int64_t>(1614834367123456700));
  EXPECT_EQ(files_.ModifiedTime(Path("missing.txt")), std::nullopt);
}

TEST_F(Win32FileSystemTest, ReadAndExists) {
  const std::string path = Path("r.bin");
  const std::string bytes("a\0b\r\n\xFF", 6);
  Put(path, bytes);
  EXPECT_TRUE(files_.Exists(path));
  EXPECT_EQ(files_.Read(path), std::optional<std::string>(bytes));
  EXPECT_EQ(files_.Read(Path("none")), std::nullopt);
  EXPECT_FALSE(files_.Exists(Path("none")));
  EXPECT_TRUE(files_.Exists(WideToCp1252(folder_)));
}

}  // namespace
}  // namespace vezorad::platform
