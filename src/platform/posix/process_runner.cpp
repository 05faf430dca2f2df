// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

#include "util/codepage.h"

extern char** environ;

namespace vezorad::platform {

namespace {

// A descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Both ends close-on-exec: the child receives only what the file actions give it.
bool MakePipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  return true;
}

// The parent's environment with `extra` added or overriding by name. The
// strings are kept in `storage`; the returned pointers point into it.
std::vector<char*> BuildEnvironment(
    const std::vector<std::pair<std::string, std::string>>& extra,
    std::vector<std::string>& storage) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    bool overridden = false;
    for (const auto& [key, value] : extra) {
      if (name == key) overridden = true;
    }
    if (!overridden) storage.emplace_back(text);
  }
  for (const auto& [key, value] : extra) storage.push_back(key + "=" + Cp1252ToUtf8(value));
  std::vector<char*> pointers;
  pointers.reserve(storage.size() + 1);
  for (std::string& s : storage) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

using Clock = std::chrono::steady_clock;

// Reads both pipes until each reaches end of file; standard error is kept,
// standard output up to kMaxProcessOutput bytes (the rest read and dropped). Reading both at once means a child that
// fills one pipe can never block the other. Returns false when `deadline`
// (when given) passes first.
bool DrainPipes(Fd& out, Fd& err, std::string& out_text, std::string& err_text,
                const std::optional<Clock::time_point>& deadline) {
  char buffer[65536];
  while (out.get() >= 0 || err.get() >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    if (out.get() >= 0) fds[count++] = {out.get(), POLLIN, 0};
    if (err.get() >= 0) fds[count++] = {err.get(), POLLIN, 0};
    int wait_ms = -1;
    if (deadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait_ms = static_cast<int>(std::min<long long>(left, 60000));
    }
    int ready = ::poll(fds, count, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      bool is_err = fds[i].fd == err.get();
      if (n <= 0) {
        if (is_err) err.Close(); else out.Close();
        continue;
      }
      if (is_err) {
        err_text.append(buffer, static_cast<std::size_t>(n));
      } else if (out_text.size() < kMaxProcessOutput) {
        out_text.append(buffer, std::min(static_cast<std::size_t>(n),
                                         kMaxProcessOutput - out_text.size()));
      }
    }
  }
  return true;
}

int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return StatusOf(status);
}

// Waits for the child until `deadline`; nothing when it is still running
// then. The pipes may reach their end before the child does (it closed
// them, or handed them on), so the wait itself is bounded too.
std::optional<int> WaitForChildUntil(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return StatusOf(status);
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) return std::nullopt;
    ::usleep(10000);
  }
}

}  // namespace

ProcessResult RunChildProcess(const std::vector<std::string>& argv,
                              const std::vector<std::pair<std::string, std::string>>& extra_env,
                              long timeout_seconds) {
  ProcessResult result;
  if (argv.empty() || argv[0].empty()) return result;

  std::vector<std::string> args;
  args.reserve(argv.size());
  for (const std::string& a : argv) args.push_back(Cp1252ToUtf8(a));
  std::vector<char*> arg_pointers;
  for (std::string& a : args) arg_pointers.push_back(a.data());
  arg_pointers.push_back(nullptr);

  std::vector<std::string> env_storage;
  std::vector<char*> env_pointers = BuildEnvironment(extra_env, env_storage);

  Fd out_read, out_write, err_read, err_write;
  if (!MakePipe(out_read, out_write) || !MakePipe(err_read, err_write)) return result;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return result;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return result;
  }
  // dup2 clears close-on-exec on the three standard descriptors only.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), STDERR_FILENO);
  // Whatever else the process holds open (a descriptor some library made
  // without close-on-exec included) stays out of the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // The child starts with an empty signal mask and default handlers, whatever
  // the parent has blocked or ignored.
  sigset_t empty_mask, defaults;
  sigemptyset(&empty_mask);
  sigfillset(&defaults);
  posix_spawnattr_setsigmask(&attributes, &empty_mask);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A session of its own: no controlling terminal to prompt on, and one
  // process group to end with everything the child started.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  int spawn_error = ::posix_spawnp(&pid, arg_pointers[0], &actions, &attributes,
                                   arg_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent keeps only the read ends, so end of file arrives when the
  // child (and whatever inherited its descriptors) has finished writing.
  out_write.Close();
  err_write.Close();
  if (spawn_error != 0) return result;

  std::optional<Clock::time_point> deadline;
  if (timeout_seconds > 0) deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  std::string out_bytes, err_bytes;
  std::optional<int> status;
  if (DrainPipes(out_read, err_read, out_bytes, err_bytes, deadline)) {
    status = deadline ? WaitForChildUntil(pid, *deadline) : WaitForChild(pid);
  }
  if (!status) {
    // The time is up: the child's process group (the child, and whatever it
    // started that did not leave the group) ends at once.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    out_read.Close();
    err_read.Close();
    status = WaitForChild(pid);
    result.timed_out = true;
  }
  result.exit_status = *status;
  result.stderr_text = Utf8ToCp1252(err_bytes);
  result.stdout_text = Utf8ToCp1252(out_bytes);
  return result;
}

}  // namespace vezorad::platform
