// SPDX-License-Identifier: Apache-2.0
// The run's status file (installation setting STATUS_FILE): one JSON document
// (UTF-8) written whole and atomically at the end of every run that read its
// command line into its settings, failing runs included when the file can be
// written. It names the program's version, the transaction and its values
// (the certificate's password never: only whether one was given), the
// contract, the outcome and its class (the exit status with EXIT_STATUS=SI),
// every error-file line, every box, each result file written with its line
// count, the request and answer copies, the cached ticket's expiry, and the
// run's start and end times. The schema is the integrator's manual's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "util/run_outcome.h"
#include "util/run_settings.h"

namespace vezorad {

// Records every box and form in `outcome`, then hands it on to `target`.
class RecordingDialogs final : public platform::Dialogs {
 public:
  RecordingDialogs(platform::Dialogs& target, RunOutcome& outcome)
      : target_(target), outcome_(outcome) {}
  bool ShowBox(platform::BoxKind kind, std::string_view title, std::string_view text) override;
  std::optional<platform::CuitForm> ShowCuitForm(std::string_view title,
                                                 platform::FormDate today) override;

 private:
  platform::Dialogs& target_;
  RunOutcome& outcome_;
};

// The status file's path: STATUS_FILE as given when absolute (it starts with
// '/' or '\', or a drive letter and ':'), else the output folder followed by
// it. Empty when the setting is empty.
std::string StatusFilePath(const RunSettings& settings);

// What the document tells besides the settings and the outcome.
struct StatusTimes {
  platform::LocalTime started;
  platform::LocalTime ended;
};

// The document (UTF-8 JSON text, one line, LF at the end). `ticket_expiry`
// is the cached ticket's expirationTime as it stands (empty: none);
// `exit_status` is the status the process ends with.
std::string StatusDocument(const RunSettings& settings, const RunOutcome& outcome,
                           const StatusTimes& times, std::string_view build_stamp,
                           std::string_view ticket_expiry, int exit_status);

// Writes the document to StatusFilePath, replacing the file atomically, when
// the setting names one and the run read its command line
// (outcome.settings_read). A file that cannot be written is reported on
// standard error ("NO SE PUDO GRABAR " path " - " reason); nothing else.
void WriteStatusFile(platform::Services& os, const RunSettings& settings,
                     const RunOutcome& outcome, const StatusTimes& times,
                     std::string_view build_stamp, int exit_status);

}  // namespace vezorad
