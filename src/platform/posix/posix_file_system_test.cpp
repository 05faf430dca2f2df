// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/racing_appends_test_support.h"

namespace vezorad::platform {
namespace {

// Removes a test's files and folders with everything in them, as `rm -rf`
// does; what cannot be removed stays, and the clean-up never fails a test.
void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vezorad-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    RemoveTree(dir_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static mode_t Mode(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  PosixFileSystem fs_;
};

TEST_F(PosixFileSystemTest, RemoveReportsTableNumbers) {
  Put(Path("plain.txt"), "x");
  Put(Path("file"), "x");
  ASSERT_EQ(::mkdir(Path("full").c_str(), 0700), 0);
  Put(Path("full/inside.txt"), "x");
  ASSERT_EQ(::mkdir(Path("empty").c_str(), 0700), 0);

  struct Case {
    std::string name;
    int number;
    bool remains;
  } cases[] = {
      {"plain.txt", 0, false},
      {"missing.txt", 2, false},
      {"nofolder/missing.txt", 2, false},
      {"file/below.txt", 3, false},
      {"full", 5, true},   // a folder of that name, with a file inside
      {"empty", 5, true},  // a folder is never deleted as a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs_.Remove(Path(c.name)), c.number);
    EXPECT_EQ(fs_.Exists(Path(c.name)), c.remains);
  }
  EXPECT_EQ(Get(Path("full/inside.txt")), "x");
}

TEST_F(PosixFileSystemTest, RemoveInAReadOnlyFolderIsAccessDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  Put(Path("kept.txt"), "old");
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  EXPECT_EQ(fs_.Remove(Path("kept.txt")), 5);
  ASSERT_EQ(::chmod(dir_.c_str(), 0700), 0);
  EXPECT_EQ(Get(Path("kept.txt")), "old");
}

// A folder is writable when it is a folder this process may create files
// in; asking changes nothing in it.
TEST_F(PosixFileSystemTest, IsWritableFolderAsksWithoutTouching) {
  ASSERT_EQ(::mkdir(Path("out").c_str(), 0700), 0);
  Put(Path("file.txt"), "x");
  ASSERT_EQ(::symlink("out", Path("link").c_str()), 0);
  struct Case {
    std::string folder;
    bool writable;
  } cases[] = {
      {Path("out"), true},          {Path("out") + "/", true}, {Path("link") + "/", true},
      {Path("missing") + "/", false}, {Path("file.txt"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(fs_.IsWritableFolder(c.folder), c.writable);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"file.txt", "link", "out"}));
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_EQ(::chmod(Path("out").c_str(), 0500), 0);
  EXPECT_FALSE(fs_.IsWritableFolder(Path("out") + "/"));
  ASSERT_EQ(::chmod(Path("out").c_str(), 0700), 0);
}

TEST_F(PosixFileSystemTest, ExistsSeesFilesFoldersAndDanglingLinks) {
  Put(Path("f"), "");
  ASSERT_EQ(::mkdir(Path("d").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
  EXPECT_TRUE(fs_.Exists(Path("f")));
  EXPECT_TRUE(fs_.Exists(Path("d")));
  EXPECT_TRUE(fs_.Exists(Path("dangling")));
  EXPECT_FALSE(fs_.Exists(Path("nowhere")));
}

// Only a regular file (a final link followed) is one; a FIFO is told
// without being opened, so the call returns although nobody writes to it.
TEST_F(PosixFileSystemTest, IsRegularFileOnlyForRegularFiles) {
  Put(Path("f"), "x");
  ASSERT_EQ(::mkdir(Path("d").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(Path("f").c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(::symlink(Path("fifo").c_str(), Path("fifo-link").c_str()), 0);
  struct Case {
    std::string path;
    bool regular;
  } cases[] = {{Path("f"), true},          {Path("link"), true},  {Path("d"), false},
               {Path("fifo"), false},      {Path("fifo-link"), false},
               {Path("missing"), false},   {"/dev/null", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs_.IsRegularFile(c.path), c.regular);
  }
}

TEST_F(PosixFileSystemTest, AppendCreatesThenAppendsRawBytes) {
  ASSERT_TRUE(fs_.Append(Path("log.txt"), "one\r\n"));
  ASSERT_TRUE(fs_.Append(Path("log.txt"), std::string("\xF1\x00z\r\n", 5)));
  EXPECT_EQ(Get(Path("log.txt")), std::string("one\r\n\xF1\x00z\r\n", 10));
  EXPECT_FALSE(fs_.Append(Path("nofolder/log.txt"), "x"));
}

// Copies started together append to one log that does not exist yet (the
// error log, the box log): each creates it or appends to the one another
// copy has just created, and no line is lost to the race.
TEST_F(PosixFileSystemTest, AppendsRacingToCreateTheFileAllLand) {
  const std::string path = Path("racing.log");
  ExpectRacingAppendsAllLand<PosixFileSystem>(
      path, 100, [&] { ::unlink(path.c_str()); }, [&] { return Get(path); }, true);
}

// An append the file-size limit cuts short (the first write takes what fits,
// the next fails with EFBIG) leaves the file as it was: an existing file at
// its old size and bytes, a file the call created gone. Run in a child, whose
// limit dies with it.
TEST_F(PosixFileSystemTest, AppendIsAllOrNothingWhenAWriteIsCutShort) {
  const std::string old_content = std::string(100, 'o');
  struct Case {
    const char* label;
    bool existing;
    std::size_t bytes;
    bool written;
    std::string content;  // afterwards; "<absent>" for no file
    std::string failure;  // LastFailure afterwards
  } cases[] = {
      {"existing file, cut short", true, 5000, false, old_content, "File too large"},
      {"created file, cut short", false, 5000, false, "<absent>", "File too large"},
      {"existing file, fits", true, 500, true, old_content + std::string(500, 'n'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = Path("result.csv");
    ::unlink(path.c_str());
    if (c.existing) Put(path, old_content);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      std::signal(SIGXFSZ, SIG_IGN);
      const struct rlimit limit {1000, 1000};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      PosixFileSystem fs;
      const bool ok = fs.Append(path, std::string(c.bytes, 'n'));
      const std::string failure = fs.LastFailure();
      if (::write(pipe_fds[1], failure.data(), failure.size()) < 0) ::_exit(4);
      ::_exit(ok ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string failure;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) failure.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.written ? 0 : 1);
    EXPECT_EQ(fs_.Exists(path) ? Get(path) : std::string("<absent>"), c.content);
    EXPECT_EQ(failure, c.failure);
  }
}

// The system's words for the last failed write, as the error file shows them.
TEST_F(PosixFileSystemTest, LastFailureGivesTheSystemsReasonForTheLastFailedWrite) {
  EXPECT_EQ(fs_.LastFailure(), "");
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  const struct {
    const char* label;
    std::function<bool()> write;
    std::string failure;
  } cases[] = {
      {"append, no folder", [&] { return fs_.Append(Path("nofolder/x.csv"), "x"); },
       "No such file or directory"},
      {"append to a folder", [&] { return fs_.Append(Path("folder"), "x"); }, "Is a directory"},
      {"write, no folder", [&] { return fs_.Write(Path("nofolder/x"), "x", false); },
       "No such file or directory"},
      {"replace a folder", [&] { return fs_.ReplaceAtomically(Path("folder"), "x", true); },
       "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(c.write());
    EXPECT_EQ(fs_.LastFailure(), c.failure);
  }
  // A later success leaves the reason of the last failure.
  ASSERT_TRUE(fs_.Append(Path("fine.txt"), "x"));
  EXPECT_EQ(fs_.LastFailure(), "Is a directory");
}

TEST_F(PosixFileSystemTest, ReadGivesTheBytesOrNothing) {
  Put(Path("r.bin"), std::string("a\x1A\x00b", 4));
  EXPECT_EQ(fs_.Read(Path("r.bin")), std::string("a\x1A\x00b", 4));
  EXPECT_EQ(fs_.Read(Path("absent.bin")), std::nullopt);
}

TEST_F(PosixFileSystemTest, ReadAtMostStopsAtTheBound) {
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
      // No size to judge by: read up to the bound and one byte past it.
      {"/dev/zero", 1000, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
    EXPECT_EQ(fs_.ReadAtMost(c.path, c.bound), c.read);
  }
}

// Whatever the program writes goes to the name it gives, never through a
// symbolic link planted there: a whole-file write replaces the link, an
// append refuses it with the system's reason; the link's target stays as it
// was, and so does a dangling link's missing target.
TEST_F(PosixFileSystemTest, NoWriteFollowsALinkInTheFilesPlace) {
  const std::string target = Path("target.txt");
  const std::string missing = Path("never-created.txt");
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> write;
    bool succeeds;
  } cases[] = {
      {"write", [&](const std::string& p) { return fs_.Write(p, "new", false); }, true},
      {"write owner only", [&](const std::string& p) { return fs_.Write(p, "new", true); }, true},
      {"replace", [&](const std::string& p) { return fs_.ReplaceAtomically(p, "new", false); },
       true},
      {"append", [&](const std::string& p) { return fs_.Append(p, "new"); }, false},
  };
  for (const Case& c : cases) {
    for (const std::string& points_to : {target, missing}) {
      SCOPED_TRACE(std::string(c.name) + " -> " + points_to);
      Put(target, "precious");
      const std::string link = Path("planted.lnk");
      ::unlink(link.c_str());
      ASSERT_EQ(::symlink(points_to.c_str(), link.c_str()), 0);
      EXPECT_EQ(c.write(link), c.succeeds);
      EXPECT_EQ(Get(target), "precious");
      EXPECT_FALSE(fs_.Exists(missing));
      struct stat info {};
      ASSERT_EQ(::lstat(link.c_str(), &info), 0);
      if (c.succeeds) {
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(Get(link), "new");
      } else {
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(fs_.LastFailure(), "Too many levels of symbolic links");
      }
    }
  }
}

TEST_F(PosixFileSystemTest, PathsInTheProgramCodePageReachTheDiskAsUtf8) {
  // "año" in 1252 is 61 F1 6F; on disk the folder is named in UTF-8.
  ASSERT_EQ(::mkdir(Path("a\xC3\xB1o").c_str(), 0700), 0);
  ASSERT_TRUE(fs_.Write(Path("a\xF1o/t.txt"), "hola", false));
  EXPECT_EQ(Get(Path("a\xC3\xB1o/t.txt")), "hola");
  EXPECT_TRUE(fs_.Exists(Path("a\xF1o/t.txt")));
  EXPECT_EQ(fs_.Remove(Path("a\xF1o/t.txt")), 0);
  EXPECT_FALSE(fs_.Exists(Path("a\xF1o/t.txt")));
}

TEST_F(PosixFileSystemTest, WriteModes) {
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(fs_.Write(Path("open.txt"), "a", false));
  ASSERT_TRUE(fs_.Write(Path("secret.key"), "k", true));
  Put(Path("was_open.key"), "old content that is longer");
  ::chmod(Path("was_open.key").c_str(), 0644);
  ASSERT_TRUE(fs_.Write(Path("was_open.key"), "new", true));
  ::umask(mask);

  EXPECT_EQ(Mode(Path("open.txt")), 0644u);
  EXPECT_EQ(Mode(Path("secret.key")), 0600u);
  EXPECT_EQ(Mode(Path("was_open.key")), 0600u);
  EXPECT_EQ(Get(Path("was_open.key")), "new");
  EXPECT_FALSE(fs_.Write(Path("nofolder/x"), "x", false));
}

TEST_F(PosixFileSystemTest, ReplaceAtomicallyLeavesOnlyTheNewFile) {
  Put(Path("ticket.tkt"), "old ticket, longer than the new one");
  ::chmod(Path("ticket.tkt").c_str(), 0644);
  ASSERT_TRUE(fs_.ReplaceAtomically(Path("ticket.tkt"), "new", true));
  EXPECT_EQ(Get(Path("ticket.tkt")), "new");
  EXPECT_EQ(Mode(Path("ticket.tkt")), 0600u);
  ASSERT_TRUE(fs_.ReplaceAtomically(Path("fresh.txt"), "f", false));
  EXPECT_EQ(Get(Path("fresh.txt")), "f");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.txt", "ticket.tkt"}));
}

TEST_F(PosixFileSystemTest, ReplaceAtomicallyFailureKeepsTheTargetAndLeavesNoTemporary) {
  ASSERT_EQ(::mkdir(Path("folder").c_str(), 0700), 0);
  Put(Path("folder/inside"), "x");
  EXPECT_FALSE(fs_.ReplaceAtomically(Path("folder"), "data", false));
  EXPECT_FALSE(fs_.ReplaceAtomically(Path("nofolder/t.tkt"), "data", true));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder"}));
  EXPECT_EQ(Get(Path("folder/inside")), "x");
}

TEST_F(PosixFileSystemTest, ListFolderNamesEveryEntryInTheProgramCodePage) {
  Put(Path("a.txt"), "a");
  Put(Path("a\xC3\xB1o.tkt.tmp1-0"), "b");
  ASSERT_EQ(::mkdir(Path("sub").c_str(), 0700), 0);
  Put(Path("sub/inner"), "c");
  for (const std::string& folder : {dir_, dir_ + "/"}) {
    SCOPED_TRACE(folder);
    std::vector<std::string> names = fs_.ListFolder(folder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "a\xF1o.tkt.tmp1-0", "sub"}));
  }
  EXPECT_TRUE(fs_.ListFolder(Path("missing")).empty());
  EXPECT_TRUE(fs_.ListFolder(Path("a.txt")).empty());
}

TEST_F(PosixFileSystemTest, ListFolderOfTheEmptyTextIsTheWorkingFolder) {
  Put(Path("here"), "x");
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const std::vector<std::string> names = fs_.ListFolder("");
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(names, std::vector<std::string>{"here"});
}

}  // namespace
}  // namespace vezorad::platform
