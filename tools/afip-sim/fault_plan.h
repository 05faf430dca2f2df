// SPDX-License-Identifier: Apache-2.0
#pragma once
// Fault modes: what the simulator does instead of (or on top of) a normal
// answer, chosen for the whole run (--fault MODE) or per request from a
// control file.
//
// Modes:
//   none        the normal answer
//   empty       status 200, text/xml, empty body
//   html        an HTML error page (status 503 unless status= says otherwise)
//   500         the service's own SOAP fault, status 500
//   masked      what some AFIP gateways send instead of a fault: status 200,
//               no Content-Type, a short plain-text line such as
//               "BL1234567890123 2026-10-02 15:08:21 500", no line end
//   slow:N      the normal answer after N seconds
//   close       the normal answer's headers (with its full Content-Length)
//               and half its body, then the connection is closed
//   truncate    a complete HTTP answer whose body is the first half of the
//               normal answer (well-formed HTTP, cut XML)
//   apply-then-drop
//               the request is served normally (a write changes the
//               account), then the status line and headers of its answer are
//               sent and the connection is closed before any byte of the body:
//               the client cannot know whether the write took place
//   endless     the normal answer's status and type, then a chunked body that
//               never ends (the start of the normal answer, then 64 KiB parts
//               of filler for as long as the client reads)
//   file=PATH   the bytes of PATH (read at answer time) as the body;
//               status=NNN and content-type=TYPE (or content-type=none for no
//               header) adjust it; defaults 200 and text/xml;charset=utf-8
//
// Control file: one line per upcoming request, words separated by blanks:
//   [target=wsaa|wsfecred|any] fault=MODE | file=PATH [status=NNN] [content-type=TYPE]
// A line applies to the next request to its target (default wsfecred, the
// service tests usually script) and is removed when used; lines for another
// target stay queued. Blank lines and lines starting with '#' are skipped.
// The file is re-read at every request, so tests can append at any time.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "http_answer.h"

namespace afipsim {

enum class Service { wsaa, wsfecred };
enum class FaultKind { none, empty, html, soap500, masked, slow, close, truncate, file, apply_then_drop, endless };
enum class Target { any, wsaa, wsfecred };

struct FaultAction {
  FaultKind kind = FaultKind::none;
  Target target = Target::wsfecred;
  int slow_seconds = 0;
  std::string file;
  std::optional<int> status;
  std::optional<std::string> content_type;  // "" means no header
  // Short description for the request log, e.g. "fault=slow:5".
  std::string describe() const;
};

// Parses a mode word as given to --fault ("empty", "slow:3", ...); file=
// is accepted too. nullopt (and a message in error) when unknown.
std::optional<FaultAction> parse_fault_mode(std::string_view mode, std::string& error);
// Parses one control-file line; nullopt (and a message) when malformed.
std::optional<FaultAction> parse_control_line(std::string_view line, std::string& error);

// The masked fault: what AFIP's gateway sends today in place of a fault of
// the service behind it. Status 200, no Content-Type, and 39 bytes without a
// line end: "BL" and 13 digits, the time in the services' zone, "500"
// ("BL1234567890123 2026-10-02 15:08:21 500").
HttpAnswer masked_answer(int64_t now_ms);

class ControlFile {
 public:
  explicit ControlFile(std::string path) : path_(std::move(path)) {}
  // Takes (and removes from the file) the first line that applies to the
  // service. Malformed lines are removed and reported on stderr. Thread-safe.
  std::optional<FaultAction> take(Service service);

 private:
  std::string path_;
  std::mutex mutex_;
};

}  // namespace afipsim
