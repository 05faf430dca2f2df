// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/process_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// This binary is also its own child: started with "--runner-helper" it runs
// the actions that follow, in order, and exits. Actions:
//   err TEXT        write TEXT to standard error
//   out N           write N bytes to standard output
//   errbytes N      write N bytes ('e') to standard error
//   stdin           write "stdin:<bytes read>" to standard error
//   env NAME        write "NAME=<value>" or "NAME unset" to standard error
//   args            write every argument after "args" joined by '|', then stop
//   fds             write the open descriptor numbers, joined by ',', to stderr
//   exit N          exit with status N
//   signal N        raise signal N
//   sleep N         sleep N seconds
//   tty             write "tty" when /dev/tty opens, else "no tty", and
//                   "leader" when the child leads its own session
namespace {

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) _exit(99);
    done += static_cast<std::size_t>(n);
  }
}

std::string OpenDescriptors() {
  std::string list;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "opendir failed";
  int own = ::dirfd(dir);
  std::vector<int> fds;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  ::closedir(dir);
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) list += (list.empty() ? "" : ",") + std::to_string(fd);
  return list;
}

int RunHelper(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) {
    std::string action = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (action == "err") {
      WriteAll(2, next());
    } else if (action == "out") {
      WriteAll(1, std::string(std::stoul(next()), 'o'));
    } else if (action == "errbytes") {
      WriteAll(2, std::string(std::stoul(next()), 'e'));
    } else if (action == "stdin") {
      std::size_t total = 0;
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(0, buffer, sizeof buffer)) > 0) total += static_cast<std::size_t>(n);
      WriteAll(2, "stdin:" + std::to_string(total) + (n < 0 ? " error" : ""));
    } else if (action == "env") {
      std::string name = next();
      const char* value = std::getenv(name.c_str());
      WriteAll(2, value ? name + "=" + value : name + " unset");
    } else if (action == "args") {
      std::string joined;
      for (int k = i + 1; k < argc; ++k) joined += (k > i + 1 ? "|" : "") + std::string(argv[k]);
      WriteAll(2, joined);
      return 0;
    } else if (action == "fds") {
      WriteAll(2, OpenDescriptors());
    } else if (action == "exit") {
      return std::atoi(next().c_str());
    } else if (action == "sleep") {
      ::sleep(static_cast<unsigned>(std::atoi(next().c_str())));
    } else if (action == "tty") {
      const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY);
      WriteAll(2, fd >= 0 ? "tty" : "no tty");
      if (fd >= 0) ::close(fd);
      if (::getsid(0) == ::getpid()) WriteAll(2, " leader");
    } else if (action == "signal") {
      int sig = std::atoi(next().c_str());
      ::signal(sig, SIG_DFL);
      ::raise(sig);
      return 98;
    } else {
      WriteAll(2, "unknown action " + action);
      return 97;
    }
  }
  return 0;
}

std::string SelfPath() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

using Env = std::vector<std::pair<std::string, std::string>>;

vezorad::platform::ProcessResult Helper(std::vector<std::string> actions, const Env& env = {}) {
  std::vector<std::string> argv{SelfPath(), "--runner-helper"};
  argv.insert(argv.end(), actions.begin(), actions.end());
  return vezorad::platform::RunChildProcess(argv, env);
}

using vezorad::platform::RunChildProcess;

TEST(ProcessRunnerTest, ExitStatusAndStandardErrorAreReturned) {
  struct Case {
    std::vector<std::string> actions;
    int status;
    std::string stderr_text;
  } cases[] = {
      {{"exit", "0"}, 0, ""},
      {{"err", "boom", "exit", "1"}, 1, "boom"},
      {{"err", "line one\nline two\n", "exit", "3"}, 3, "line one\nline two\n"},
      {{"exit", "255"}, 255, ""},
      {{"out", "100", "err", "each stream apart"}, 0, "each stream apart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.actions));
    auto r = Helper(c.actions);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.stderr_text, c.stderr_text);
  }
}

TEST(ProcessRunnerTest, SignalEndsWith128PlusItsNumber) {
  struct Case {
    int sig;
    int status;
  } cases[] = {{SIGKILL, 137}, {SIGTERM, 143}, {SIGSEGV, 139}, {SIGPIPE, 141}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sig);
    auto r = Helper({"err", "before", "signal", std::to_string(c.sig)});
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.stderr_text, "before");
  }
}

TEST(ProcessRunnerTest, ProgramThatCannotBeStartedGivesMinusOne) {
  const std::vector<std::vector<std::string>> cases = {
      {"vezorad-no-such-program-4711"},
      {"/nonexistent/folder/openssl", "pkcs12"},
      {"/dev/null"},  // exists, not executable
      {""},
      {},
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(::testing::PrintToString(argv));
    auto r = RunChildProcess(argv, {});
    EXPECT_EQ(r.exit_status, -1);
    EXPECT_EQ(r.stderr_text, "");
  }
}

TEST(ProcessRunnerTest, ProgramIsFoundOnThePath) {
  auto r = RunChildProcess({"sh", "-c", "echo found >&2; exit 4"}, {});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(r.stderr_text, "found\n");
}

TEST(ProcessRunnerTest, ArgumentsReachTheChildLiterallyWithoutAShell) {
  const std::vector<std::string> args = {
      "plain", "two words", "; touch /tmp/vezorad-runner-injected", "$(id)", "`id`",
      "a\"b'c", "*", "", "env:VEZORAD_CERT_PASSWORD"};
  std::vector<std::string> actions{"args"};
  actions.insert(actions.end(), args.begin(), args.end());
  auto r = Helper(actions);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stderr_text,
            "plain|two words|; touch /tmp/vezorad-runner-injected|$(id)|`id`|a\"b'c|*||"
            "env:VEZORAD_CERT_PASSWORD");
  EXPECT_NE(::access("/tmp/vezorad-runner-injected", F_OK), 0);
}

TEST(ProcessRunnerTest, StandardInputIsEmpty) {
  auto r = Helper({"stdin"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stderr_text, "stdin:0");
}

TEST(ProcessRunnerTest, ExtraEnvironmentReachesTheChildOnly) {
  ASSERT_EQ(::setenv("VEZORAD_RUNNER_INHERITED", "from parent", 1), 0);
  ASSERT_EQ(::setenv("VEZORAD_RUNNER_OVERRIDDEN", "old", 1), 0);
  ::unsetenv("VEZORAD_RUNNER_SECRET");
  auto r = Helper({"env", "VEZORAD_RUNNER_SECRET", "err", "\n", "env", "VEZORAD_RUNNER_INHERITED",
                   "err", "\n", "env", "VEZORAD_RUNNER_OVERRIDDEN", "err", "\n", "env",
                   "VEZORAD_RUNNER_ABSENT"},
                  {{"VEZORAD_RUNNER_SECRET", "s3cret=x"}, {"VEZORAD_RUNNER_OVERRIDDEN", "new"}});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stderr_text,
            "VEZORAD_RUNNER_SECRET=s3cret=x\n"
            "VEZORAD_RUNNER_INHERITED=from parent\n"
            "VEZORAD_RUNNER_OVERRIDDEN=new\n"
            "VEZORAD_RUNNER_ABSENT unset");
  EXPECT_EQ(std::getenv("VEZORAD_RUNNER_SECRET"), nullptr);
  EXPECT_STREQ(std::getenv("VEZORAD_RUNNER_OVERRIDDEN"), "old");
  ::unsetenv("VEZORAD_RUNNER_INHERITED");
  ::unsetenv("VEZORAD_RUNNER_OVERRIDDEN");
}

TEST(ProcessRunnerTest, TextsCrossAsUtf8AndComeBackAs1252) {
  // "año" in 1252 is 61 F1 6F; the child sees its UTF-8 form.
  auto r = Helper({"args", "a\xF1o"});
  EXPECT_EQ(r.stderr_text, "a\xF1o");
  auto raw = Helper({"env", "VEZORAD_RUNNER_TEXT"}, {{"VEZORAD_RUNNER_TEXT", "\xF1"}});
  EXPECT_EQ(raw.stderr_text, "VEZORAD_RUNNER_TEXT=\xF1");
  // Bytes the child writes as UTF-8 arrive converted, so compare with a
  // child that reports the byte length of what it received.
  auto sh = RunChildProcess({"sh", "-c", "printf %s \"$1\" | wc -c >&2", "sh", "\xF1"}, {});
  EXPECT_EQ(sh.stderr_text, "2\n");
}

TEST(ProcessRunnerTest, LargeOutputOnBothStreamsDoesNotBlock) {
  // Far beyond a pipe's buffer on each stream, written one after the other
  // and then interleaved.
  auto r = Helper({"out", "3000000", "errbytes", "500000", "out", "2000000", "errbytes", "70000"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stderr_text, std::string(570000, 'e'));
  // The output is kept up to its bound; the rest was read and dropped.
  EXPECT_EQ(r.stdout_text, std::string(vezorad::platform::kMaxProcessOutput, 'o'));
}

TEST(ProcessRunnerTest, StandardOutputIsKeptApartFromStandardError) {
  struct Case {
    std::vector<std::string> argv;
    std::string stdout_text;
    std::string stderr_text;
  } cases[] = {
      {{"sh", "-c", "printf 'OpenSSL 3\\n'; printf 'warn' >&2"}, "OpenSSL 3\n", "warn"},
      {{"sh", "-c", "printf 'only out'"}, "only out", ""},
      {{"sh", "-c", "printf 'only err' >&2"}, "", "only err"},
      {{SelfPath(), "--runner-helper", "out", "5", "err", "e"}, "ooooo", "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    auto r = RunChildProcess(c.argv, {});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.stdout_text, c.stdout_text);
    EXPECT_EQ(r.stderr_text, c.stderr_text);
  }
}

TEST(ProcessRunnerTest, ChildHoldsOnlyTheStandardDescriptors) {
  // A descriptor the parent opened without close-on-exec stays out too.
  int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  auto r = Helper({"fds"});
  ::close(leaky);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stderr_text, "0,1,2");
}

TEST(ProcessRunnerTest, RepeatedRunsLeaveNoDescriptorBehind) {
  std::string before;
  {
    DIR* dir = ::opendir("/proc/self/fd");
    ASSERT_NE(dir, nullptr);
    int count = 0;
    while (::readdir(dir)) ++count;
    ::closedir(dir);
    before = std::to_string(count);
  }
  for (int i = 0; i < 50; ++i) Helper({"err", "x", "exit", "2"});
  RunChildProcess({"vezorad-no-such-program-4711"}, {});
  DIR* dir = ::opendir("/proc/self/fd");
  ASSERT_NE(dir, nullptr);
  int count = 0;
  while (::readdir(dir)) ++count;
  ::closedir(dir);
  EXPECT_EQ(std::to_string(count), before);
}

// The child runs in a session of its own: whatever terminal the test runs
// under, the child has none on which it could ask for a pass phrase.
TEST(ProcessRunnerTest, ChildHasNoControllingTerminal) {
  auto r = Helper({"tty"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.stderr_text, "no tty leader");
}

// True when process `pid` is gone or only waits to be reaped.
bool ProcessEnded(const std::string& pid) {
  FILE* stat = std::fopen(("/proc/" + pid + "/stat").c_str(), "r");
  if (stat == nullptr) return true;
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, stat) != nullptr;
  std::fclose(stat);
  const char* state = read ? std::strrchr(line, ')') : nullptr;
  return state != nullptr && state[1] == ' ' && state[2] == 'Z';
}

// A child that outlives the time-out is killed with everything it started,
// also a grandchild that holds the pipes open; what it wrote before is kept.
TEST(ProcessRunnerTest, TimeOutEndsTheChildAndItsProcessGroup) {
  char pid_file[] = "/tmp/vezorad-runner-pid-XXXXXX";
  const int pid_fd = ::mkstemp(pid_file);
  ASSERT_GE(pid_fd, 0);
  ::close(pid_fd);
  const std::string record = std::string("echo $! > ") + pid_file + "; ";
  struct Case {
    const char* what;
    std::vector<std::string> argv;
  } cases[] = {
      {"sleeping child", {SelfPath(), "--runner-helper", "err", "started", "sleep", "30"}},
      {"grandchild holding the pipes",
       {"sh", "-c", "sleep 30 & " + record + "printf started >&2; wait"}},
      {"child that closed its pipes",
       {"sh", "-c", "sleep 30 </dev/null >/dev/null 2>&1 & " + record +
                        "printf started >&2; exec 1>&- 2>&-; wait"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(pid_file);
    const auto start = std::chrono::steady_clock::now();
    auto r = RunChildProcess(c.argv, {}, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_status, 128 + SIGKILL);
    EXPECT_EQ(r.stderr_text, "started");
    // Ended by the time-out, not by the child's own 30 seconds.
    EXPECT_LT(took, std::chrono::seconds(20));
    FILE* f = std::fopen(pid_file, "r");
    if (f == nullptr) continue;  // the case started no grandchild
    char pid[32] = {};
    ASSERT_NE(std::fgets(pid, sizeof pid, f), nullptr);
    std::fclose(f);
    std::string grandchild(pid);
    grandchild.erase(grandchild.find_last_not_of("\n") + 1);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      ended = ProcessEnded(grandchild);
      if (!ended) ::usleep(10000);
    }
    EXPECT_TRUE(ended) << "grandchild " << grandchild << " still runs";
    if (!ended) ::kill(std::atoi(grandchild.c_str()), SIGKILL);
  }
  std::remove(pid_file);
}

// Within the time-out nothing changes: status and standard error as without.
TEST(ProcessRunnerTest, ChildEndingWithinTheTimeOutIsNotMarked) {
  auto r = RunChildProcess({SelfPath(), "--runner-helper", "err", "done", "exit", "3"}, {}, 30);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.stderr_text, "done");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--runner-helper") == 0) return RunHelper(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
