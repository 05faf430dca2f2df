// SPDX-License-Identifier: Apache-2.0
// A strict, recording stand-in for the operating system, for unit tests.
// Files live in memory; boxes are answered from a script and recorded; HTTP
// answers are canned and every post is kept; processes are recorded and
// answered by a test-supplied handler; the clock is fixed until moved.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vezorad::platform {

struct RecordedBox {
  BoxKind kind;
  std::string title;
  std::string text;
  bool answer;  // what ShowBox returned
};

struct RecordedPost {
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
};

struct RecordedProcess {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> extra_env;
  long timeout_seconds = 0;
};

class FakeDialogs : public Dialogs {
 public:
  bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) override;
  std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) override;

  std::vector<RecordedBox> boxes;
  std::deque<bool> question_answers;        // answers for questions, in order;
                                            // when exhausted a question answers No
  std::optional<CuitForm> form_answer;      // what the form returns
  std::vector<std::string> form_titles;
};

class FakeFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  int Remove(const std::string& path) override;
  bool Append(const std::string& path, std::string_view bytes) override;
  std::optional<std::string> Read(const std::string& path) override;
  bool Write(const std::string& path, std::string_view bytes, bool owner_only) override;
  bool ReplaceAtomically(const std::string& path, std::string_view bytes, bool owner_only) override;
  std::optional<std::int64_t> ModifiedTime(const std::string& path) override;
  // Moves the content (and its stamps) to `to`; fails with failure_reason
  // when `from` is missing or `to` is unwritable.
  bool Rename(const std::string& from, const std::string& to) override;
  // True for a file of `files` that `special` does not name.
  bool IsRegularFile(const std::string& path) override;
  // The files whose path is the folder text followed by a name without a
  // separator ("" is the working folder; "out" and "out/" are the same).
  std::vector<std::string> ListFolder(const std::string& folder) override;
  std::string LastFailure() override { return last_failure; }
  char Separator() const override { return separator; }
  std::optional<std::string> ReadAtMost(const std::string& path, std::uint64_t max_bytes) override;
  // True when the folder exists (the working folder always does; a folder
  // with or without its trailing separator) and `unwritable_folders` does
  // not name it (without its separator). Records nothing and changes nothing.
  bool IsWritableFolder(const std::string& folder) override;
  std::map<std::string, bool> unwritable_folders;

  std::map<std::string, std::string> files;   // path -> content
  std::map<std::string, bool> owner_only;     // path -> created owner-only
  std::map<std::string, int> remove_errors;   // path -> error number Remove returns
  std::map<std::string, bool> undeletable;    // path -> Remove reports 0 but keeps it
  std::map<std::string, bool> unwritable;     // path -> Append/Write/Replace fail
  // path -> Read fails (nothing, with this reason as LastFailure)
  std::map<std::string, std::string> unreadable;
  // path -> how many more Append/Write/Replace calls succeed; once none is
  // left, the path becomes unwritable (a disk that fills up mid-run).
  std::map<std::string, int> writes_left;
  // What a failed Append/Write/Replace gives as its reason (LastFailure is
  // empty until one has failed).
  std::string failure_reason = "No space left on device";
  std::string last_failure;
  char separator = '/';  // as on Linux unless a test sets Windows' '\\'
  std::vector<std::string> folders;           // extra entries Exists() reports
  // Paths of `files` that stand for something other than a regular file (a
  // FIFO, a device): IsRegularFile is false for them, and a Read of one is
  // recorded in `special_reads` (where the real system could wait for ever).
  std::map<std::string, bool> special;
  std::vector<std::string> special_reads;
  // path -> modification time; every write stamps the file with the next
  // tick of `write_clock`, so a file written later is newer. A test may set
  // a time itself. A file without a stamp reports 0.
  std::map<std::string, std::int64_t> modified;
  std::int64_t write_clock = 0;

  // Content of a file, or "<absent>" when it does not exist.
  std::string Content(const std::string& path) const;

 private:
  // True (and the failure recorded) when a write to `path` must fail.
  bool RefuseWrite(const std::string& path);
};

class FakeHttpClient;

class FakeSystem : public System {
 public:
  std::string ProgramPath() override { return program_path; }
  std::string SystemSettingsPath() override { return system_settings_path; }
  bool AcquireInstanceLock(const std::string& name, long wait_seconds) override;
  bool OtherCopyMayRun() override { return other_copy_running; }
  OsVersion Version() override { return version; }
  void PrepareHelperThread() override { ++helper_threads_prepared; }
  int InterruptSignal() override {
    return interrupt_after_checks >= 0 && checks_before_interrupt++ >= interrupt_after_checks
               ? interrupt_signal
               : 0;
  }
  std::string GetEnv(const std::string& name) override;
  LocalTime Now() override { return now; }
  std::string HostName() override { return "testhost"; }
  std::string UserName() override { return "tester"; }
  ProcessResult RunProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& extra_env,
                           long timeout_seconds) override;
  std::unique_ptr<HttpClient> CreateHttpClient() override;
  void WriteConsole(std::string_view text) override { console += text; }
  void WriteStandardError(std::string_view text) override { standard_error += text; }
  void ClearConsole() override { ++console_clears; }
  void WaitForKey() override { ++key_waits; }
  bool AcquireFolderLock(const std::string& folder, long wait_seconds) override;

  std::string program_path = "/opt/vezorad/vezorad";
  std::string system_settings_path = "/etc/vezorad/vezorad.ini";
  std::vector<std::string> locks_taken;
  std::vector<long> lock_waits;      // wait_seconds of each AcquireInstanceLock
  bool lock_available = true;
  bool other_copy_running = false;   // what OtherCopyMayRun reports
  std::vector<std::string> folder_locks_taken;  // folder of each AcquireFolderLock
  std::vector<long> folder_lock_waits;          // and its wait_seconds
  bool folder_lock_available = true;
  OsVersion version{6, 1, 7601, 2, "Service Pack 1"};
  std::map<std::string, std::string> env;
  // InterruptSignal answers 0 for the first `interrupt_after_checks` calls
  // and `interrupt_signal` from then on; -1: never.
  int interrupt_after_checks = -1;
  int interrupt_signal = 15;
  int checks_before_interrupt = 0;
  LocalTime now{2026, 12, 13, 12, 0, 0, 0, -3 * 3600};

  // Processes: each run is recorded; `process_handler` (when set) decides the
  // result and may write files; otherwise the run returns exit status 0.
  std::vector<RecordedProcess> processes;
  std::function<ProcessResult(const RecordedProcess&)> process_handler;

  // HTTP may be used from a helper thread while the run's thread goes on:
  // CreateHttpClient and every call of a client hold `http_mutex`, handlers
  // included, so the HTTP members below change under it. A test reads them
  // once the run is over (every helper thread has ended).
  std::mutex http_mutex;
  // HTTP: `http_available` false makes CreateHttpClient fail. Each post takes
  // the next canned response (or throws `send_failure` when set); when none
  // is left it asks `http_handler` (when set: it may answer or throw), else
  // answers status 200 with an empty body. `clients_created` counts the
  // client objects made.
  bool http_available = true;
  std::deque<HttpResponse> http_responses;
  std::optional<SendFailure> send_failure;
  std::function<HttpResponse(const RecordedPost&)> http_handler;
  std::vector<RecordedPost> posts;
  int clients_created = 0;
  // Helper threads started by the run (each calls PrepareHelperThread once);
  // read once the run is over.
  int helper_threads_prepared = 0;
  // GETs: each is recorded (`url` only) and takes the next of
  // `get_responses` (or throws `get_failure` when set); when none is left it
  // answers status 200 with an empty body.
  std::vector<RecordedPost> gets;
  std::deque<HttpResponse> get_responses;
  std::optional<SendFailure> get_failure;
  // The bound of each post (0: none), in order; a canned or handled answer
  // whose body is longer than its bound throws AnswerTooLarge (code 23), as
  // the real clients abandon it.
  std::vector<std::uint64_t> answer_limits;
  // Posts whose answer passed the client's hold mark (HoldAnswer): counted
  // when the hold is called and again when it returns. Atomic: a test may
  // watch a held send while it waits.
  std::atomic<int> answers_held{0};
  std::atomic<int> answers_released{0};

  std::string console;
  std::string standard_error;
  int console_clears = 0;
  int key_waits = 0;
};

// A fake platform with every service wired, and a RunSettings to go with it.
struct FakePlatform {
  FakeSystem system;
  FakeFileSystem files;
  FakeDialogs dialogs;
  Services services{system, files, dialogs};
};

}  // namespace vezorad::platform
