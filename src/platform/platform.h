// SPDX-License-Identifier: Apache-2.0
// The one interface between vezorad and the operating system.
//
// Every text that crosses this interface is single-byte Windows-1252, the
// program's internal code page; implementations convert to and from UTF-8 at
// the system boundary (paths, console, dialogs, HTTP bodies). Nothing outside
// src/platform/ includes a system header or knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vezorad::platform {

// ---------------------------------------------------------------- dialogs

enum class BoxKind { kPlain, kWarning, kQuestion, kStop };

// A calendar day as entered in the MG input form.
struct FormDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// What the MG input form returns when confirmed with Ok.
struct CuitForm {
  std::uint64_t cuit = 0;  // the digits entered, 0 when left at its start value
  FormDate date;           // the date chosen (today when left unchanged)
};

// Modal message boxes and the MG input form. Title and text are 1252; CR LF in
// a text breaks a line and nothing else is interpreted.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Shows one box and waits for it to be answered. Returns true only for a
  // question answered Yes; every other box returns false.
  virtual bool ShowBox(BoxKind kind, std::string_view title, std::string_view text) = 0;
  // Shows the input form titled `title` (labels "CUIT" and "FECHA", buttons
  // "Ok" and "Cancel"); `today` is the date picker's start value. Returns
  // nothing when the form is cancelled or closed.
  virtual std::optional<CuitForm> ShowCuitForm(std::string_view title, FormDate today) = 0;
};

// ---------------------------------------------------------------- HTTP

struct HttpHeader {
  std::string name;   // a trailing ':' is not sent on the wire
  std::string value;
};

struct HttpResponse {
  long status = 0;    // HTTP status, never examined by the program itself
  std::string body;   // decoded by its declared charset and converted to 1252
};

// A send that cannot complete (refused, unresolved, TLS refused, time-out).
// It travels to the one top-level handler as the unexpected-failure report.
// `may_have_arrived` is false only when the client knows that no byte of the
// request reached the server (no connection, no TLS session, nothing sent);
// a failure after the request went out (a time-out waiting for the answer, a
// connection dropped before the answer was whole) leaves it true, as does
// any failure the client cannot place.
class SendFailure : public std::runtime_error {
 public:
  SendFailure(int code, std::string text, bool may_have_arrived = true)
      : std::runtime_error(text),
        code_(code),
        text_(std::move(text)),
        may_have_arrived_(may_have_arrived) {}
  int code() const { return code_; }
  const std::string& text() const { return text_; }
  bool may_have_arrived() const { return may_have_arrived_; }

 private:
  int code_;
  std::string text_;
  bool may_have_arrived_;
};

// A send abandoned because the run was asked to stop (System::InterruptSignal
// became non-zero while it was under way). It is no failure of the service:
// the run ends as a stopped one, with the interruption's own line.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(int signal)
      : std::runtime_error("interrupted by signal " + std::to_string(signal)), signal_(signal) {}
  int signal() const { return signal_; }

 private:
  int signal_;
};

// An answer body that grew past the bound set with HttpClient::LimitAnswer:
// the transfer was abandoned at once, before the rest arrived. `code` is the
// client's own code for an aborted transfer.
class AnswerTooLarge : public SendFailure {
 public:
  AnswerTooLarge(int code, std::uint64_t limit_bytes)
      : SendFailure(code, "answer larger than " + std::to_string(limit_bytes) + " bytes"),
        limit_bytes_(limit_bytes) {}
  std::uint64_t limit_bytes() const { return limit_bytes_; }

 private:
  std::uint64_t limit_bytes_;
};

// Settings of the HTTP clients, the same on every system.
struct HttpConfig {
  std::string ca_file;          // PEM bundle; empty: the system's store
  long connect_timeout = 30;    // seconds
  long timeout = 300;           // seconds for a whole exchange
  std::string tls_ciphers;      // OpenSSL cipher list; empty: the default, with
                                // the one-time DEFAULT@SECLEVEL=1 retry on "dh
                                // key too small". Not used on Windows, where
                                // the system's own choice (Schannel) applies.
};

// One HTTP client object: created per exchange, used for one POST or GET.
// CreateHttpClient and the client's calls are safe on any thread: a client
// may be created and used on a helper thread while the run's thread goes on
// with everything else.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Synchronous POST of `body` (1252, sent as UTF-8) with the headers in the
  // given order. Returns the answer whatever its status; throws SendFailure
  // when no answer can be had, and Interrupted when the run was asked to stop
  // while the exchange was under way (where the system can abandon it).
  virtual HttpResponse Post(const std::string& url, const std::vector<HttpHeader>& headers,
                            const std::string& body) = 0;
  // Synchronous GET of `url` with the same trust, time-outs and proxy as a
  // POST. Returns the answer whatever its status; throws SendFailure when no
  // answer can be had.
  virtual HttpResponse Get(const std::string& url) = 0;
  // Bounds the answer body of every later Post: when the body, counted as it
  // arrives (before any conversion), grows past `max_bytes` bytes, or its
  // announced length does, the transfer is abandoned at once and Post throws
  // AnswerTooLarge. 0 (the start) sets no bound.
  virtual void LimitAnswer(std::uint64_t max_bytes) = 0;
  // With `split` set, the answer body of every later Post comes back with a
  // CR LF between every '>' and the '<' right after it (what SplitTags makes
  // of the whole body), split as it arrives. false (the start): as sent.
  virtual void SplitAnswerTags(bool split) = 0;
  // Once the body of a later Post has passed `after_bytes` bytes received
  // (counted as LimitAnswer counts them), `hold` is called, once per Post,
  // on the Post's thread, before any more of the body is read: while it
  // blocks, the rest of the answer waits with the network (the system's
  // buffers, then the sender), not in memory. An empty `hold` (the start):
  // none.
  virtual void HoldAnswer(std::uint64_t after_bytes, std::function<void()> hold) = 0;
};

// ---------------------------------------------------------------- processes

// The most of a child's standard output a ProcessResult keeps; the rest is
// read and dropped, so a child that writes without end never blocks.
inline constexpr std::size_t kMaxProcessOutput = 1 << 20;

struct ProcessResult {
  int exit_status = -1;      // -1 when the program could not be started;
                             // 128 + signal number when a signal ended it
  std::string stderr_text;   // what the child wrote to its standard error
  bool timed_out = false;    // the caller's time-out passed and the child
                             // (with every process it started) was ended
  std::string stdout_text{}; // what it wrote to its standard output (1252),
                             // its first kMaxProcessOutput bytes
};

// ---------------------------------------------------------------- system

struct OsVersion {
  long major = 0;
  long minor = 0;
  long build = 0;
  long platform = 0;
  std::string service_pack;
};

// Local date and time to the millisecond, with the zone offset in force.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int utc_offset_seconds = 0;  // east of UTC positive (UTC-3 is -10800)
};

// File-system primitives. Paths are 1252 and go to the system as UTF-8;
// contents are written and read as raw bytes. Relative paths are relative to
// the working folder.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True when any entry (file or folder) exists under the path.
  virtual bool Exists(const std::string& path) = 0;
  // Deletes a file. Returns 0 on success, else the error number of the
  // error-text table (ENOENT 2, EACCES/EPERM/EISDIR/ENOTEMPTY 5, ...).
  virtual int Remove(const std::string& path) = 0;
  // Appends bytes, creating the file (mode 0644 less umask) when missing.
  // All or nothing: returns false when not every byte could be written, and
  // then leaves the file as it was before the call (a file the call created
  // is removed again).
  virtual bool Append(const std::string& path, std::string_view bytes) = 0;
  // Reads a whole file; nothing when it cannot be read (LastFailure then
  // gives the system's reason).
  virtual std::optional<std::string> Read(const std::string& path) = 0;
  // Creates or truncates a file and writes the bytes. `owner_only` creates it
  // with mode 0600 (and sets that mode on an existing file).
  virtual bool Write(const std::string& path, std::string_view bytes, bool owner_only) = 0;
  // Replaces a file atomically (temporary file in the same folder, then
  // rename), so a reader sees either the old or the new content, never part.
  // The temporary file is named `path` + ".tmp" + digits + "-" + digits; only
  // a process killed between its creation and the rename leaves it behind.
  virtual bool ReplaceAtomically(const std::string& path, std::string_view bytes,
                                 bool owner_only) = 0;
  // Renames a file over `to` (replacing a file of that name) within one
  // folder. False on failure (LastFailure gives the reason); then neither
  // name has changed.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Names of the entries of a folder ("." and ".." left out), in no order.
  // `folder` is a folder text as the program holds it: empty for the working
  // folder, with or without a trailing separator. Empty when the folder
  // cannot be read.
  virtual std::vector<std::string> ListFolder(const std::string& folder) = 0;
  // Last modification time of a file, in nanoseconds since 1970-01-01 UTC;
  // nothing when the file does not exist or cannot be examined.
  virtual std::optional<std::int64_t> ModifiedTime(const std::string& path) = 0;
  // True when the path (a final symbolic link followed) names a regular
  // file: not a folder, a FIFO, a socket or a device, which a reader could
  // wait on for ever. Never opens the file for reading, so it cannot block.
  virtual bool IsRegularFile(const std::string& path) = 0;
  // The system's own words (1252, one line) for why the last Read, Append,
  // Write, ReplaceAtomically or Rename of this object that returned false
  // (or nothing) failed, e.g. "No
  // space left on device"; empty when none has failed.
  virtual std::string LastFailure() = 0;
  // The separator of this system's paths, appended to folder texts that end
  // in none: '/' on Linux, '\' on Windows.
  virtual char Separator() const = 0;
  // Reads a whole file of at most `max_bytes` bytes; nothing when it cannot
  // be read or holds more (a larger file is never read beyond the bound).
  virtual std::optional<std::string> ReadAtMost(const std::string& path,
                                                std::uint64_t max_bytes) = 0;
  // True when `folder` (a folder text as the program holds it: empty for the
  // working folder, with or without a trailing separator) is a folder in
  // which this process may create files, as the system's permissions tell
  // it. Asks without creating, opening or changing anything in the folder.
  virtual bool IsWritableFolder(const std::string& folder) = 0;
};

class System {
 public:
  virtual ~System() = default;
  // Full path of the running program file.
  virtual std::string ProgramPath() = 0;
  // Full path of the settings file the whole machine shares, read when
  // none stands beside the program file: "/etc/vezorad/vezorad.ini" on
  // Linux. Empty where the system keeps settings only beside the program
  // (Windows), which is what a system that does not override it gets.
  virtual std::string SystemSettingsPath() { return std::string(); }
  // Takes the system-wide instance lock of that name for the life of the
  // process. When another process holds it, waits up to `wait_seconds`
  // (0: not at all) for it to be released. False when it is still held at
  // the end of the wait or it cannot be created.
  virtual bool AcquireInstanceLock(const std::string& name, long wait_seconds) = 0;
  // True when a copy of the program other than this process may be running
  // on this machine: an instance lock of any name other than the one this
  // process holds is held, or that cannot be told. False only when every
  // other instance lock is known to be free.
  virtual bool OtherCopyMayRun() = 0;
  virtual OsVersion Version() = 0;
  // The signal that asked the run to stop (SIGTERM, SIGHUP or SIGINT on
  // Linux; a console's Ctrl+C, Ctrl+Break or close on Windows, given the
  // numbers 2, 21 and 1), 0 while none has. The handler only notes it: the
  // run looks at it between pages and at its end, and an HTTP exchange under
  // way is abandoned with Interrupted where the system allows.
  virtual int InterruptSignal() { return 0; }
  // Called first thing on a helper thread the run starts for itself (the
  // next page of a list asked for while this one is written): the stop
  // signals are kept from it, so that they reach the run's own thread, and
  // the helper learns of them only through InterruptSignal. Nothing to do
  // where the system delivers them on a thread of its own (Windows).
  virtual void PrepareHelperThread() {}
  // Value of an environment variable; empty when unset.
  virtual std::string GetEnv(const std::string& name) = 0;
  virtual LocalTime Now() = 0;
  virtual std::string HostName() = 0;
  virtual std::string UserName() = 0;
  // Runs a program found by name on the search path, never through a shell:
  // standard input empty (the null device), standard output and standard
  // error captured (the output up to kMaxProcessOutput bytes); `extra_env` is added to the child's environment
  // only. The child has no terminal or console of this process to prompt on
  // (a session of its own; no console window). Waits for the end, at most
  // `timeout_seconds` when it is above 0: then the child and every process
  // it started are ended and the result has `timed_out` set.
  virtual ProcessResult RunProcess(const std::vector<std::string>& argv,
                                   const std::vector<std::pair<std::string, std::string>>& extra_env,
                                   long timeout_seconds) = 0;
  // Creates an HTTP client object; nullptr when none can be had.
  virtual std::unique_ptr<HttpClient> CreateHttpClient() = 0;
  // Console of the debug display: writes text to standard output.
  virtual void WriteConsole(std::string_view text) = 0;
  // Writes text (1252) to standard error, whatever the user interface, so
  // that a caller capturing it sees why a run did nothing.
  virtual void WriteStandardError(std::string_view text) = 0;
  // Clears the screen and waits for a key press, only where standard input
  // and output are terminals; otherwise returns at once.
  virtual void ClearConsole() = 0;
  virtual void WaitForKey() = 0;
  // Takes the lock of an output folder (a folder text as the program holds
  // it: empty for the working folder) for the life of the process: a lock
  // file of the program's own in that folder, never followed through a link.
  // When another process holds it, waits up to `wait_seconds` (0: not at
  // all) for it to be released. False when it is still held at the end of
  // the wait, or the lock file is not one this user can rely on (a link, not
  // a plain file, another user's). True, with no lock taken, when the folder
  // lets no file be created (missing, read-only, not writable): nothing can
  // be written there then either.
  virtual bool AcquireFolderLock(const std::string& folder, long wait_seconds) = 0;
};

// The services handed to every routine through the run context.
struct Services {
  System& system;
  FileSystem& files;
  Dialogs& dialogs;
};

}  // namespace vezorad::platform
