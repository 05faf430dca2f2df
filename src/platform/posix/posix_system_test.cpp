// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/posix_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ctime>
#include <string>
#include <system_error>

namespace vezorad::platform {
namespace {

// Removes a test's files and folders with everything in them, as `rm -rf`
// does; what cannot be removed stays, and the clean-up never fails a test.
void RemoveTree(const std::string& path) {
  // The error_code overload of remove_all reports failures into `ignored` instead of throwing
  // them.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// The release with four numbers shows that a fourth is ignored. "3.10" and "7" show that missing
// parts read 0, and "" and "abc" show that a release without leading digits reads all zeros. The
// version text passes through unchanged in every case.
TEST(ParseKernelRelease, TakesMajorMinorPatch) {
  struct Case {
    const char* release;
    long major, minor, build;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0},
      {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
      {"4.19.0", 4, 19, 0},
      {"3.10", 3, 10, 0},
      {"2.6.32-754.el6.x86_64", 2, 6, 32},
      {"7", 7, 0, 0},
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    const OsVersion v = ParseKernelRelease(c.release, "#1 SMP Debian");
    EXPECT_EQ(v.major, c.major);
    EXPECT_EQ(v.minor, c.minor);
    EXPECT_EQ(v.build, c.build);
    EXPECT_EQ(v.platform, 0);
    EXPECT_EQ(v.service_pack, "#1 SMP Debian");
  }
}

// A trailing '/' on the runtime folder is dropped before the name is added, and a relative folder
// counts as none.
TEST(LockFilePath, PlacesThePrefixedNameInTheRuntimeFolder) {
  // The fallback folder uses the effective uid, so the expected path is built from geteuid too.
  const std::string kPrivate = "/tmp/vezorad-" + std::to_string(::geteuid()) + "/vezorad-_a_b";
  struct Case {
    const char* runtime;
    const char* name;
    const char* path;
  } cases[] = {
      {"/run/user/1000", "_opt_vezorad_vezorad", "/run/user/1000/vezorad-_opt_vezorad_vezorad"},
      {"/run/user/1000/", "_a_b", "/run/user/1000/vezorad-_a_b"},
      // Without a runtime folder: the user's own folder in /tmp, never /tmp
      // itself, where any other user could hold the lock.
      {"", "_a_b", kPrivate.c_str()},
      {"relative/dir", "_a_b", kPrivate.c_str()},
      // A name can never reach outside the folder.
      {"/run/user/1", "../../etc/x", "/run/user/1/vezorad-.._.._etc_x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.runtime) + " | " + c.name);
    EXPECT_EQ(LockFilePath(c.runtime, c.name), c.path);
  }
}

TEST(LockFolder, TheRuntimeFolderOrTheUsersOwnFolderInTmp) {
  EXPECT_EQ(LockFolder("/run/user/1000", 1000), "/run/user/1000");
  EXPECT_EQ(LockFolder("/run/user/1000/", 1000), "/run/user/1000");
  // The root keeps its only '/', since dropping a slash needs more than one character.
  EXPECT_EQ(LockFolder("/", 7), "/");
  EXPECT_EQ(LockFolder("", 1000), "/tmp/vezorad-1000");
  // A relative runtime folder falls back to /tmp just like an empty one, here for uid 0.
  EXPECT_EQ(LockFolder("run/user", 0), "/tmp/vezorad-0");
}

// The fallback folder of the instance locks is used only when nobody else
// can place or hold a lock in it.
TEST(OpenPrivateFolder, MadeForTheUserAloneAndRefusedOtherwise) {
  // mkdtemp makes a fresh folder with a unique name, so runs never meet each other's folders.
  char pattern[] = "/tmp/vezorad-private-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string base = pattern;
  const std::string made = base + "/made";
  int fd = OpenPrivateFolder(made);
  ASSERT_GE(fd, 0);
  ::close(fd);
  struct stat info {};
  ASSERT_EQ(::lstat(made.c_str(), &info), 0);
  // The exact mode shows that 0700 was applied. lstat looks at the entry itself, not at a link's
  // target.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_EQ(info.st_uid, ::geteuid());
  // Kept and used again by the next run.
  fd = OpenPrivateFolder(made);
  EXPECT_GE(fd, 0);
  if (fd >= 0) ::close(fd);

  // Each plant stages one kind of entry at its own name inside `base`.
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> plant;  // false: cannot be staged here
  } cases[] = {
      {"group-writable", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 0770) == 0; }},
      {"world-writable", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0 && ::chmod(p.c_str(), 01777) == 0; }},
      {"a link to a private folder",
       [&](const std::string& p) { return ::symlink(made.c_str(), p.c_str()) == 0; }},
      {"a file", [](const std::string& p) { return ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)) == 0; }},
      {"another user's", [](const std::string& p) {
         // Giving a folder to another uid needs root, so without root this case is skipped rather
         // than failed.
         return ::geteuid() == 0 && ::mkdir(p.c_str(), 0700) == 0 && ::chown(p.c_str(), 12345, 12345) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = base + "/" + c.name;
    // The group- and world-writable folders fail the write-bit check, and the link fails
    // O_NOFOLLOW. The file fails O_DIRECTORY after mkdir reports EEXIST, and the other user's
    // folder fails the owner check.
    if (!c.plant(path)) {
      std::printf("[  SKIPPED ] %s: cannot be staged without root\n", c.name);
      continue;
    }
    fd = OpenPrivateFolder(path);
    EXPECT_LT(fd, 0);
    if (fd >= 0) ::close(fd);
  }
  RemoveTree(base);
}

TEST(LockFilePath, AVeryLongNameStillMakesAValidAndDistinctFileName) {
  const std::string tail(200, 'z');
  // Each name is 501 bytes, so with "vezorad-" the file name is 509 bytes, over the 255 limit.
  // Both names share the same 200-byte tail and differ only before it.
  const std::string a = "_" + std::string(300, 'a') + tail;
  const std::string b = "_" + std::string(300, 'b') + tail;
  const std::string path_a = LockFilePath("/run/x", a);
  const std::string path_b = LockFilePath("/run/x", b);
  // 15 bytes of folder and prefix, 16 hex digits, one '-' and the 200 kept bytes make 232 bytes in
  // all.
  EXPECT_EQ(path_a.size(), std::string("/run/x/vezorad-").size() + 16 + 1 + 200);
  EXPECT_EQ(path_a.substr(0, 15), "/run/x/vezorad-");
  EXPECT_EQ(path_a.substr(path_a.size() - 201), "-" + tail);
  // Only the digest can tell the two paths apart, since their kept tails are equal.
  EXPECT_NE(path_a, path_b);
  EXPECT_EQ(LockFilePath("/run/x", a), path_a);  // the same name, the same file
  // At the limit the name is kept as it is.
  const std::string longest(255 - 8, 'n');
  EXPECT_EQ(LockFilePath("/run/x", longest), "/run/x/vezorad-" + longest);
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh folder as $XDG_RUNTIME_DIR, so its lock files meet no others. The
    // earlier value is kept for TearDown.
    char pattern[] = "/tmp/vezorad-lock-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  // The variable is unset when there was none before, so later tests see the environment they
  // started with.
  void TearDown() override {
    if (had_old_) {
      ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    RemoveTree(dir_);
  }

  // Runs AcquireInstanceLock(name, 0) in a new process; its exit status tells
  // whether that process got the lock (0) or not (1).
  static bool OtherProcessGets(const std::string& name) {
    // The child opens the lock file anew, which makes a separate open file description. Its flock
    // therefore conflicts with a lock held in the parent, even though fork copied the parent's
    // descriptors.
    const pid_t pid = ::fork();
    if (pid == 0) {
      // _exit ends the child without running the exit handlers or destructors it copied from the
      // parent.
      PosixSystem other;
      ::_exit(other.AcquireInstanceLock(name, 0) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal counts as not having got the lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string dir_;
  std::string old_;
  bool had_old_ = false;
};

TEST_F(InstanceLockTest, ASecondProcessIsRefusedWhileTheFirstHoldsIt) {
  {
    PosixSystem first;
    ASSERT_TRUE(first.AcquireInstanceLock("_opt_x_vezorad", 0));
    // Refused because `first`, in this process, holds the lock on the same file.
    EXPECT_FALSE(OtherProcessGets("_opt_x_vezorad"));
    EXPECT_TRUE(OtherProcessGets("_opt_y_vezorad"));  // another program path
    // The lock file is "vezorad-" plus the name, directly inside the runtime folder.
    struct stat info {};
    EXPECT_EQ(::lstat((dir_ + "/vezorad-_opt_x_vezorad").c_str(), &info), 0);
  }
  // Released with its holder.
  EXPECT_TRUE(OtherProcessGets("_opt_x_vezorad"));
}

// The child takes the lock and reports 'y' or 'n' through `ready`. It then blocks on `release`
// until the parent closes its write end.
TEST_F(InstanceLockTest, ThisProcessIsRefusedWhileAnotherProcessHoldsIt) {
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // Each side closes the pipe ends it does not use. The child's read on `release` can see end of
  // file only once no write end stays open.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    PosixSystem holder;
    const char got = holder.AcquireInstanceLock("_srv_vezorad", 0) ? 'y' : 'n';
    (void)!::write(ready[1], &got, 1);
    char c;
    (void)!::read(release[0], &c, 1);  // until the test closes its end
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char got = 0;
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  // The parent's own attempt means something only after the child reports that it holds the lock.
  ASSERT_EQ(got, 'y');
  {
    PosixSystem self;
    // Refused at once, with no wait.
    EXPECT_FALSE(self.AcquireInstanceLock("_srv_vezorad", 0));
  }
  ::close(release[1]);
  // Closing the last write end ends the child's read, and its exit releases the lock. waitpid
  // makes sure this has happened before the next attempt.
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(ready[0]);
  PosixSystem after;
  EXPECT_TRUE(after.AcquireInstanceLock("_srv_vezorad", 0));
}

TEST_F(InstanceLockTest, ALinkPlacedAtTheLockNameIsNotFollowed) {
  const std::string target = dir_ + "/target";
  // The link points to a target that does not exist. With O_CREAT and O_NOFOLLOW the open fails
  // instead of creating that target.
  ASSERT_EQ(::symlink(target.c_str(), (dir_ + "/vezorad-_linked").c_str()), 0);
  PosixSystem system;
  EXPECT_FALSE(system.AcquireInstanceLock("_linked", 0));
  struct stat info {};
  EXPECT_NE(::lstat(target.c_str(), &info), 0) << "the link's target was created";
}

// Holds the lock of `name` in another process until Release(); or, given
// the reading end `linger_after` of a pipe, until a byte arrives there and
// about a second after that.
class LockHolder {
 public:
  // If either pipe cannot be made, pid_ stays -1, held() is false and Release does nothing.
  explicit LockHolder(const std::string& name, int linger_after = -1) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
      PosixSystem holder;
      const char got = holder.AcquireInstanceLock(name, 0) ? 'y' : 'n';
      (void)!::write(ready[1], &got, 1);
      char c;
      // In linger mode `release_` is ignored: the child ends about a second after a byte, or end
      // of file, arrives on `linger_after`.
      if (linger_after >= 0) {
        (void)!::read(linger_after, &c, 1);
        ::usleep(1000 * 1000);
        ::_exit(0);
      }
      (void)!::read(release_[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char got = 0;
    // Blocks until the child has tried the lock, so held() is settled when the constructor
    // returns.
    held_ = ::read(ready[0], &got, 1) == 1 && got == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { Release(); }
  bool held() const { return held_; }
  // Closing the write end lets a waiting child end, and waitpid then reaps it. Later calls, and
  // the destructor's call, do nothing.
  void Release() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(InstanceLockTest, OtherCopiesAreSeenByTheirHeldLocksOnly) {
  PosixSystem self;
  // There is no lock of its own yet, so the answer is true.
  EXPECT_TRUE(self.OtherCopyMayRun()) << "without a lock of its own nothing can be told";
  ASSERT_TRUE(self.AcquireInstanceLock("_opt_a_vezorad", 0));
  EXPECT_FALSE(self.OtherCopyMayRun()) << "no other lock file";
  {
    LockHolder other("_opt_b_vezorad");
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(self.OtherCopyMayRun()) << "another program path runs";
    other.Release();
    EXPECT_FALSE(self.OtherCopyMayRun()) << "its lock file stays, free";
  }
  // Entries that are not lock files, or not files, are no copies.
  ASSERT_EQ(::mkdir((dir_ + "/vezorad-folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("/nowhere", (dir_ + "/vezorad-link").c_str()), 0);
  LockHolder unrelated("x");  // "vezorad-x": a lock file, held
  ASSERT_TRUE(unrelated.held());
  // The folder and the link carry the prefix but are skipped. Only the held "vezorad-x" makes the
  // answer true.
  EXPECT_TRUE(self.OtherCopyMayRun());
  unrelated.Release();
  // Once it is released, each remaining entry is either a free lock file or not a regular file.
  EXPECT_FALSE(self.OtherCopyMayRun());
}

TEST_F(InstanceLockTest, AWaitingStartGetsTheLockOnceTheHolderEnds) {
  // The holder keeps the lock until told, then about a second more, then
  // ends: a start that does not wait is refused while it holds the lock, one
  // that waits up to 5 seconds gets it.
  int told[2];
  // The read end goes to the holder's child. The parent closes its own copy after the fork, so
  // only the child reads from it.
  ASSERT_EQ(::pipe(told), 0);
  LockHolder holder("_opt_w_vezorad", told[0]);
  ::close(told[0]);
  ASSERT_TRUE(holder.held());
  PosixSystem refused;
  // With a wait of 0, the single try fails while the holder still has the lock.
  EXPECT_FALSE(refused.AcquireInstanceLock("_opt_w_vezorad", 0));
  ASSERT_EQ(::write(told[1], "x", 1), 1);  // the holder now ends after about a second
  ::close(told[1]);
  PosixSystem waiting;
  // 5 seconds is 50 polls, well past the holder's one-second linger.
  EXPECT_TRUE(waiting.AcquireInstanceLock("_opt_w_vezorad", 5));
  // The holder's child has already ended, so Release here only reaps it.
  holder.Release();
}

TEST_F(InstanceLockTest, AWaitEndsRefusedWhileTheHolderStays) {
  LockHolder holder("_opt_s_vezorad");
  ASSERT_TRUE(holder.held());
  PosixSystem waiting;
  // A one-second wait makes ten more tries after the first, all refused, and then returns false.
  EXPECT_FALSE(waiting.AcquireInstanceLock("_opt_s_vezorad", 1));
  holder.Release();
  // The same object takes the lock afterwards, since its failed attempt left lock_fd_ at -1.
  EXPECT_TRUE(waiting.AcquireInstanceLock("_opt_s_vezorad", 0));
}

TEST(LockTable, HeldLocksAreFoundByDeviceAndInode) {
  // The device fe:00 as the table writes it in hexadecimal, with inode 10953970.
  const FileIdentity file{0xfe, 0x00, 10953970};
  // Matches come from a later line, from a line without a final newline, and from POSIX or OFDLCK
  // entries with any pid, since only the sixth word is compared.
  struct Case {
    std::string table;
    bool held;
  } cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 23166 fe:00:10953970 0 EOF\n", true},
      {"1: FLOCK  ADVISORY  WRITE 1 fe:01:1 0 EOF\n2: FLOCK  ADVISORY  READ 23166 fe:00:10953970 0 EOF\n",
       true},
      {"1: POSIX  ADVISORY  WRITE 23166 fe:00:10953970 0 EOF", true},
      {"1: OFDLCK ADVISORY  WRITE -1 fe:00:10953970 0 EOF\n", true},
  };
  // Each near miss differs in one way: an empty table, a waiter's "->", an inode, minor or major
  // off by one, a longer inode, an identity with two parts or a trailing letter, or a line too
  // short to have a sixth word.
  const Case near_misses[] = {
      {"", false},
      {"1: -> FLOCK  ADVISORY  WRITE 23167 fe:00:10953970 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 23166 fe:00:10953971 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 23166 fe:01:10953970 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 23166 fd:00:10953970 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 23166 fe:00:109539700 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 23166 fe:00 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 23166 fe:00:10953970x 0 EOF\n", false},
      {"fe:00:10953970\n", false},
  };
  auto check = [&](const Case& c) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(LockTableHolds(c.table, file), c.held);
  };
  for (const Case& c : cases) check(c);
  for (const Case& c : near_misses) check(c);
}

TEST(PosixSystem, EnvironmentValuesArriveInTheProgramCodePage) {
  ::setenv("VEZORAD_TEST_VALUE", "a\xC3\xB1o \xE2\x82\xAC \xE4\xB8\xAD", 1);
  ::unsetenv("VEZORAD_TEST_UNSET");
  PosixSystem system;
  // Characters that have a code-page-1252 form arrive as their single byte, and one without such a
  // form becomes '?'.
  EXPECT_EQ(system.GetEnv("VEZORAD_TEST_VALUE"), "a\xF1o \x80 ?");
  EXPECT_EQ(system.GetEnv("VEZORAD_TEST_UNSET"), "");
  ::unsetenv("VEZORAD_TEST_VALUE");
}

TEST(PosixSystem, ClockCarriesTheZoneOffset) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // POSIX TZ offsets count hours west of UTC. "<-03>3" is therefore 3 hours behind UTC, and
  // "<+0530>-5:30" is five and a half hours ahead.
  struct Case {
    const char* tz;
    int offset;
  } cases[] = {{"<-03>3", -3 * 3600}, {"UTC0", 0}, {"<+0530>-5:30", 5 * 3600 + 1800}};
  PosixSystem system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    // tzset has already applied the new TZ, so Now and localtime_r both use it.
    const std::time_t before = std::time(nullptr);
    const LocalTime t = system.Now();
    EXPECT_EQ(t.utc_offset_seconds, c.offset);
    struct tm local {};
    ::localtime_r(&before, &local);
    // The year is compared with a clock reading taken just before Now.
    EXPECT_EQ(t.year, local.tm_year + 1900);
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LE(t.millisecond, 999);
  }
  // The earlier TZ is restored, or removed when there was none.
  if (old) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST(PosixSystem, ProgramPathIsThisTestBinary) {
  PosixSystem system;
  const std::string path = system.ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // The path is absolute and ends in the test binary's name, platform_test.
  EXPECT_EQ(path.substr(path.rfind('/')), "/platform_test");
}

TEST(PosixSystem, VersionReportsTheRunningKernel) {
  PosixSystem system;
  const OsVersion v = system.Version();
  // At least 3, the build's kMinimumMajorVersion.
  EXPECT_GE(v.major, 3);
  EXPECT_EQ(v.platform, 0);
  EXPECT_FALSE(v.service_pack.empty());
}


// The output folder's lock: one run per folder whatever the program path,
// taken only on a plain file of this user's at the folder's own name.
class FolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vezorad-folder-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // The trailing '/' is part of the folder text, since the lock file name is appended to it
    // directly.
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override { RemoveTree(dir_); }

  // Runs AcquireFolderLock(folder, 0) in a new process.
  static bool OtherProcessGets(const std::string& folder) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // As in InstanceLockTest, the child's fresh open conflicts with a lock the parent holds.
      PosixSystem other;
      ::_exit(other.AcquireFolderLock(folder, 0) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string dir_;
};

TEST_F(FolderLockTest, ASecondProcessOnTheSameFolderIsRefusedUntilTheFirstEnds) {
  {
    PosixSystem first;
    ASSERT_TRUE(first.AcquireFolderLock(dir_, 0));
    // Refused while `first` holds the lock of the same folder.
    EXPECT_FALSE(OtherProcessGets(dir_));
    ASSERT_EQ(::mkdir((dir_ + "other").c_str(), 0700), 0);
    EXPECT_TRUE(OtherProcessGets(dir_ + "other/"));  // another folder
    struct stat info {};
    // The lock file must be a regular file with mode 0600, owned by this user.
    ASSERT_EQ(::lstat((dir_ + "vezorad.lock").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
  }
  // Destroying `first` closed its descriptor and freed the lock.
  EXPECT_TRUE(OtherProcessGets(dir_));
}

// The two links fail O_NOFOLLOW, and the folder fails the open with O_CREAT. The FIFO opens
// without blocking but is not a regular file, and the other user's file fails the owner check.
TEST_F(FolderLockTest, WhatIsNotThisUsersPlainFileIsRefusedAndLeftAlone) {
  const std::string lock = dir_ + "vezorad.lock";
  const std::string target = dir_ + "target";
  struct Case {
    const char* name;
    std::function<bool()> plant;  // false: cannot be staged here
  } cases[] = {
      {"a link to a file", [&] {
         std::FILE* f = std::fopen(target.c_str(), "w");
         if (f) std::fclose(f);
         return ::symlink(target.c_str(), lock.c_str()) == 0;
       }},
      {"a dangling link", [&] { return ::symlink((dir_ + "nowhere").c_str(), lock.c_str()) == 0; }},
      {"a FIFO", [&] { return ::mkfifo(lock.c_str(), 0600) == 0; }},
      {"a folder", [&] { return ::mkdir(lock.c_str(), 0700) == 0; }},
      {"another user's file", [&] {
         // Giving the file to another uid needs root, so without root this case is skipped.
         return ::geteuid() == 0 && ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0644)) == 0 &&
                ::chown(lock.c_str(), 12345, 12345) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with nothing at either name. remove_all on a link removes the link, not
    // what it points to.
    RemoveTree(lock);
    RemoveTree(target);
    if (!c.plant()) {
      std::printf("[  SKIPPED ] %s: cannot be staged without root\n", c.name);
      continue;
    }
    struct stat before {};
    // The inode and mode are recorded so the test can show that the refusal left the entry
    // unchanged.
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
    PosixSystem system;
    EXPECT_FALSE(system.AcquireFolderLock(dir_, 0));
    struct stat after {};
    ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // No link may be followed to create its target. "nowhere" is the dangling link's target.
    EXPECT_NE(::access((dir_ + "nowhere").c_str(), F_OK), 0);
  }
}

TEST_F(FolderLockTest, AFolderWhereNothingCanBeMadeIsNoReasonToRefuse) {
  PosixSystem system;
  // The missing folder makes the open fail with ENOENT, and nothing exists at the name, so the run
  // is not refused.
  EXPECT_TRUE(system.AcquireFolderLock(dir_ + "missing/", 0));
  // Nothing is created along the way, not even the folder.
  EXPECT_NE(::access((dir_ + "missing").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace vezorad::platform
