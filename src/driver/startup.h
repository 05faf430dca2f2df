// SPDX-License-Identifier: Apache-2.0
// The start-up of a run: one pass from the instance lock to the dispatch of
// the one transaction, under the top-level handler of unexpected failures.
#pragma once

#include <string>
#include <vector>

#include "driver/dispatch.h"
#include "platform/platform.h"
#include "util/run_outcome.h"
#include "util/run_settings.h"

namespace vezorad {

struct StartupOptions {
  std::string build_stamp;      // "yyyymmdd-hh:mm:ss", fixed at build time
  long minimum_os_major = 3;    // the version check refuses a lower major number
  // True when every box is written to standard error as a record (the
  // console and unattended user interfaces): a refused second copy then
  // leaves its line there through its box, and is not written twice.
  bool boxes_on_standard_error = false;
};

// The start-up sequence. Ends early, having shown its box or written its
// line where a step says so: a second copy (the stop box "Program Already
// Running" once the instance lock is still held after the installation's
// LOCK_WAIT seconds, preceded by that line on standard error unless the boxes
// go there already; the same, after the same wait, when the output folder's
// lock is held by a copy started from another path, just before the
// clean-up), an unsupported system, a debug
// confirmation answered No, the help and version requests, a file of the
// previous run that cannot be deleted, an input or output folder that does
// not exist (stop box "NO EXISTE LA CARPETA " and the folder; the same line in
// the error file when the output folder exists), a missing certificate, a
// missing or malformed represented CUIT (only when the code selects a query),
// an MG form cancelled or given CUIT 0, a code that selects no query (the
// line "TRANSACCION DESCONOCIDA: " and position 8 as given, nothing after the
// blank when it was empty). Otherwise calls the query of the code.
// `settings` must carry the installation settings in `install`.
// Before all that, a command line of the one word --help/-h or --version/-V
// is answered on standard output (driver/gnu_options.h) and nothing else is
// done. Every failure raises its class in `outcome` (none: nothing recorded),
// which also learns the transaction and its values once the command line is
// in the settings.
void MAIN(platform::Services& os, RunSettings& settings, const std::vector<std::string>& words,
          const DispatchTable& table, const StartupOptions& options,
          RunOutcome* outcome = nullptr);

// A command line that asks for the diagnosis (`--check`, driver/check_command.h)
// is answered by it alone, with its own exit status, before anything else.
// Otherwise, MAIN under the one top-level handler: a platform::SendFailure or any other
// exception becomes the unexpected-failure report. Once the run's error file
// is named, the report is preceded by its line "ERROR INESPERADO - " with the
// failure's description and, for a send, " - " and the host it was meant for.
// Returns the exit status: 0, or with the installation's EXIT_STATUS the
// number of the run's class of failure (util/run_outcome.h). Boxes are
// recorded for the run's status file, which is written last
// (driver/status_file.h) when the installation names one.
int RunProgram(platform::Services& os, const InstallationSettings& install,
               const std::vector<std::string>& words, const DispatchTable& table,
               const StartupOptions& options);

}  // namespace vezorad
