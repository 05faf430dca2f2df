// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/win32_system.h"

#include <windows.h>
#undef WriteConsole

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/process_runner.h"
#include "platform/win32/wide_text.h"

// This program is also its own child: started with "--helper" and an
// action it does that and exits. Actions:
//   lock NAME WAIT            exit 0 when AcquireInstanceLock(NAME, WAIT)
//                             succeeds, else 1
//   lock-after NAME WAIT EV   first AcquireInstanceLock(NAME, 0) must be
//                             refused (else exit 3); then signal the event
//                             EV and exit as "lock"
//   lock-and-vanish NAME      take the lock and end without releasing it
//   write TEXT                WriteStandardError(TEXT)
//   wait-key                  ClearConsole, WaitForKey, exit 0
namespace {

int RunHelper(int argc, char** argv) {
  vezorad::platform::Win32System system;
  const std::string action = argc > 2 ? argv[2] : "";
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  if (action == "lock") {
    return system.AcquireInstanceLock(arg(3), std::stol(arg(4))) ? 0 : 1;
  }
  if (action == "lock-after") {
    if (system.AcquireInstanceLock(arg(3), 0)) return 3;
    const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE,
                                      vezorad::platform::Cp1252ToWide(arg(5)).c_str());
    if (ready == nullptr || !::SetEvent(ready)) return 4;
    ::CloseHandle(ready);
    return system.AcquireInstanceLock(arg(3), std::stol(arg(4))) ? 0 : 1;
  }
  if (action == "lock-and-vanish") {
    if (!system.AcquireInstanceLock(arg(3), 0)) return 1;
    ::ExitProcess(0);  // no destructor: the mutex is abandoned
  }
  if (action == "folder-lock") {
    return system.AcquireFolderLock(arg(3), std::stol(arg(4))) ? 0 : 1;
  }
  if (action == "write") {
    system.WriteStandardError(arg(3));
    return 0;
  }
  if (action == "wait-key") {
    system.ClearConsole();
    system.WaitForKey();
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--helper") == 0) return RunHelper(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

namespace vezorad::platform {
namespace {

// Runs this program in helper mode.
ProcessResult Helper(std::vector<std::string> args) {
  Win32System system;
  args.insert(args.begin(), {system.ProgramPath(), "--helper"});
  return RunChildProcess(args, {});
}

// A lock name no other test (or earlier run) uses.
std::string UniqueName(const std::string& what) {
  static int count = 0;
  return "vezorad-test-" + what + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(++count);
}

TEST(Win32SystemTest, ProgramPathIsThisProgramsFullPath) {
  Win32System system;
  const std::string path = system.ProgramPath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\");
  EXPECT_EQ(path.substr(path.size() - 24), "\\win32_platform_test.exe");
  EXPECT_NE(::GetFileAttributesW(Cp1252ToWide(path).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(InstanceLockTest, ASecondProcessIsRefusedWhileTheFirstHoldsIt) {
  const std::string name = UniqueName("refused");
  const std::string other = UniqueName("other");
  Win32System first;
  ASSERT_TRUE(first.AcquireInstanceLock(name, 0));
  EXPECT_TRUE(first.AcquireInstanceLock(name, 0));  // held already
  EXPECT_EQ(Helper({"lock", name, "0"}).exit_status, 1);
  // Another name (another program path) is not held back.
  EXPECT_EQ(Helper({"lock", other, "0"}).exit_status, 0);
}

// The output folder's lock: one process per folder, whatever its program
// path; a folder of that name is refused; a folder where nothing can be made
// is no reason to refuse.
TEST(FolderLockTest, ASecondProcessOnTheSameFolderIsRefusedUntilTheFirstEnds) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::string folder = WideToCp1252(temp) + UniqueName("folder") + "\\";
  ASSERT_TRUE(::CreateDirectoryW(Cp1252ToWide(folder).c_str(), nullptr));
  {
    Win32System first;
    ASSERT_TRUE(first.AcquireFolderLock(folder, 0));
    EXPECT_TRUE(first.AcquireFolderLock(folder, 0));  // held already
    EXPECT_EQ(Helper({"folder-lock", folder, "0"}).exit_status, 1);
    EXPECT_EQ(Helper({"folder-lock", folder + "missing\\", "0"}).exit_status, 0);
  }
  EXPECT_EQ(Helper({"folder-lock", folder, "0"}).exit_status, 0);
  const std::wstring lock = Cp1252ToWide(folder + "vezorad.lock");
  ASSERT_TRUE(::DeleteFileW(lock.c_str()));
  ASSERT_TRUE(::CreateDirectoryW(lock.c_str(), nullptr));
  Win32System system;
  EXPECT_FALSE(system.AcquireFolderLock(folder, 0));
  ::RemoveDirectoryW(lock.c_str());
  ::RemoveDirectoryW(Cp1252ToWide(folder).c_str());
}

TEST(InstanceLockTest, TheLockIsFreeAgainWhenItsHolderEnds) {
  const std::string name = UniqueName("ended");
  EXPECT_EQ(Helper({"lock", name, "0"}).exit_status, 0);
  EXPECT_EQ(Helper({"lock", name, "0"}).exit_status, 0);
  Win32System system;
  EXPECT_TRUE(system.AcquireInstanceLock(name, 0));
}

// A waiting copy that found the lock held gets it once the holder ends.
TEST(InstanceLockTest, AWaitingProcessGetsTheLockWhenTheHolderEnds) {
  const std::string name = UniqueName("wait");
  const std::string event_name = UniqueName("ready");
  const HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, Cp1252ToWide(event_name).c_str());
  ASSERT_NE(ready, nullptr);
  auto holder = std::make_unique<Win32System>();
  ASSERT_TRUE(holder->AcquireInstanceLock(name, 0));
  ProcessResult waiting;
  std::thread child([&] { waiting = Helper({"lock-after", name, "120", event_name}); });
  // The child has been refused once and is about to wait (or waits).
  const DWORD signalled = ::WaitForSingleObject(ready, 120000);
  holder.reset();  // the first copy ends
  child.join();
  ::CloseHandle(ready);
  EXPECT_EQ(signalled, WAIT_OBJECT_0);
  EXPECT_EQ(waiting.exit_status, 0);
}

// A copy that ended without releasing the lock (a crash) does not hold
// back the next one, even while other handles keep the mutex in existence.
TEST(InstanceLockTest, AnAbandonedLockCountsAsAcquired) {
  const std::string name = UniqueName("abandoned");
  const HANDLE keep = ::CreateMutexW(nullptr, FALSE, Cp1252ToWide(name).c_str());
  ASSERT_NE(keep, nullptr);
  EXPECT_EQ(Helper({"lock-and-vanish", name}).exit_status, 0);
  Win32System system;
  EXPECT_TRUE(system.AcquireInstanceLock(name, 0));
  ::CloseHandle(keep);
}

TEST(Win32SystemTest, OtherCopiesCannotBeToldAndMayRun) {
  Win32System system;
  ASSERT_TRUE(system.AcquireInstanceLock(UniqueName("alone"), 0));
  EXPECT_TRUE(system.OtherCopyMayRun());
}

TEST(Win32SystemTest, VersionIsTheRealWindowsVersion) {
  Win32System system;
  const OsVersion v = system.Version();
  EXPECT_GE(v.major, Win32System::kMinimumMajorVersion);
  EXPECT_EQ(v.platform, VER_PLATFORM_WIN32_NT);
  EXPECT_GT(v.build, 0);
}

TEST(Win32SystemTest, EnvironmentValuesArriveIn1252) {
  Win32System system;
  ::SetEnvironmentVariableW(L"VEZORAD_TEST_VALUE", L"a\u00F1o \u20AC");
  EXPECT_EQ(system.GetEnv("VEZORAD_TEST_VALUE"), "a\xF1o \x80");
  const std::wstring long_value(5000, L'v');
  ::SetEnvironmentVariableW(L"VEZORAD_TEST_VALUE", long_value.c_str());
  EXPECT_EQ(system.GetEnv("VEZORAD_TEST_VALUE"), std::string(5000, 'v'));
  ::SetEnvironmentVariableW(L"VEZORAD_TEST_VALUE", nullptr);
  EXPECT_EQ(system.GetEnv("VEZORAD_TEST_VALUE"), "");
}

TEST(Win32SystemTest, ZoneOffsetIsTheDifferenceRoundedToTheMinute) {
  constexpr long long kSecond = 10000000;
  const struct {
    long long local_minus_utc;
    int offset;
  } cases[] = {
      {0, 0},
      {-3 * 3600 * kSecond, -10800},
      {(5 * 3600 + 1800) * kSecond, 19800},
      {(3600 - 1) * kSecond, 3600},
      {-(2 * 3600 + 29) * kSecond, -7200},
  };
  const long long utc = 132000000000000000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.local_minus_utc);
    EXPECT_EQ(ZoneOffsetSeconds(utc, utc + c.local_minus_utc), c.offset);
  }
}

// The offset is the zone's bias with daylight saving time as in force now.
TEST(Win32SystemTest, NowCarriesTheZonesOffset) {
  Win32System system;
  TIME_ZONE_INFORMATION zone{};
  const DWORD which = ::GetTimeZoneInformation(&zone);
  const LocalTime now = system.Now();
  long bias = zone.Bias;
  if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  EXPECT_EQ(now.utc_offset_seconds, -bias * 60);
  EXPECT_GE(now.year, 2024);
  EXPECT_LE(now.millisecond, 999);
}

TEST(Win32SystemTest, HostAndUserNames) {
  Win32System system;
  EXPECT_NE(system.HostName(), "");
  EXPECT_EQ(system.UserName(), system.GetEnv("USERNAME"));
}

// To a pipe, standard error gets UTF-8 bytes as on Linux: the 1252 text
// "\xC3\xB1" would read back as one letter if it went out unconverted.
TEST(Win32SystemTest, StandardErrorToAPipeIsUtf8) {
  const ProcessResult result = Helper({"write", "\xC3\xB1 \xF1 \x80\n"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stderr_text, "\xC3\xB1 \xF1 \x80\n");
}

TEST(Win32SystemTest, NoKeyIsAwaitedWithoutAConsole) {
  const ProcessResult result = Helper({"wait-key"});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.stderr_text, "");
}

}  // namespace
}  // namespace vezorad::platform
