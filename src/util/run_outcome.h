// SPDX-License-Identifier: Apache-2.0
// What a run ended with: the class of its failure (the exit status with
// EXIT_STATUS=SI), and what the run's status file reports: every error-file
// line, every box, every result file written and its line count, the
// request and answer copies.
//
// Every routine that reports a failure raises its class (RaiseFailure) before
// it writes its error-file line; the first class raised in a run is the
// run's, since what follows a failure is its consequence. An error-file line
// written with no class raised makes the run a failure of the class kOther.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vezorad {

// The classes of failure, each with its exit status (EXIT_STATUS=SI).
enum class FailureClass {
  kNone = 0,            // success
  kSettings = 1,        // settings, command line, folders, unsupported system
  kCertificate = 2,     // the certificate file, its extraction, the access ticket
  kTransport = 3,       // no exchange: connection, name, TLS, time-out, HTTP client
  kService = 4,         // the service's errors and observations, unreadable answers
  kUnwritable = 5,      // a result, error, copy or earlier file could not be written or deleted
  kAlreadyRunning = 6,  // another copy of the program was running
  kWriteUnknown = 7,    // a write whose outcome at the service is unknown
  kOther = 8,           // an unexpected failure of the program, or an unclassed error line
};

// The exit status of a class (its number).
int ExitStatusOf(FailureClass failure);
// The name of a class in the status file: "ok", "settings", "certificate",
// "transport", "service", "unwritable", "already_running", "write_unknown",
// "other".
std::string_view FailureClassName(FailureClass failure);

struct OutcomeBox {
  std::string kind;   // "plain", "warning", "question", "stop", "form"
  std::string title;  // 1252
  std::string text;   // 1252
  // "yes"/"no" for a question; for a form, "cancelled" or "cuit yyyymmdd";
  // empty for the other boxes.
  std::string answer;
};

struct RunOutcome {
  // Set once the command line has been read into the run settings (the
  // output folder is known): only then does the run have a status file.
  bool settings_read = false;
  std::string transaction;           // position 8, trimmed and upper-cased
  std::vector<std::string> values;   // what the transaction's query receives
  FailureClass failure = FailureClass::kNone;
  std::vector<std::string> error_lines;  // in the order written, 1252
  std::vector<OutcomeBox> boxes;
  // Files of the output folder's results ("*.csv"), path -> lines appended.
  std::map<std::string, long> result_lines;
  std::vector<std::string> copies;  // request and answer copies written

  // The first class raised is kept.
  void Raise(FailureClass raised) {
    if (failure == FailureClass::kNone) failure = raised;
  }
  // The class of the run at its end: kOther when an error-file line was
  // written but no class raised.
  FailureClass Final() const {
    if (failure == FailureClass::kNone && !error_lines.empty()) return FailureClass::kOther;
    return failure;
  }
};

}  // namespace vezorad
