// SPDX-License-Identifier: Apache-2.0
#pragma once
// The simulator's command line.
//
//   afip-sim --pki DIR [--port N] [--bind ADDR] [--data-seed N]
//            [--data-size small|N] [--log FILE.jsonl] [--control FILE]
//            [--fault MODE] [--no-replay-check] [--replay-lapse MINUTES]
//            [--cuit CUIT] [--ticket-hours H] [--contract v1|v2]
//            [--page-size N] [--endless-pages] [--pending-notes]
//            [--apply-then-drop OPERATION]...
//
// Defaults: port 0 (a free port is chosen), bind 127.0.0.1, seed 1, size
// small (10 vouchers), no log, no control file, no fault, replay check on
// with a lapse of 10 minutes (fractions allowed: 0.05 is 3 s), CUIT
// 20000000001, tickets valid 12 hours (fractions allowed: 0.01 is 36 s),
// contract v1, pages of 100 entries (v2 only; 1 to 1,000,000), pages that
// end where the list ends (--endless-pages: every page says another follows),
// the data set's notes as they are (--pending-notes: debit notes waiting for
// the receiver), every answer delivered (--apply-then-drop OPERATION, which
// may be repeated: each request of that WSFECRED operation is served, then
// the connection is dropped before its answer's body).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract.h"
#include "fault_plan.h"

namespace afipsim {

struct SimOptions {
  std::string pki_dir;
  int port = 0;
  std::string bind = "127.0.0.1";
  uint64_t seed = 1;
  size_t size = 10;
  std::string log_file;
  std::string control_file;
  FaultAction fault;  // applies to every request when not none
  bool replay_check = true;
  double replay_lapse_minutes = 10;
  std::string cuit = "20000000001";
  double ticket_hours = 12;
  Contract contract = Contract::v1;
  size_t page_size = 100;
  bool endless_pages = false;
  bool pending_notes = false;
  std::vector<std::string> apply_then_drop;  // WSFECRED operations, e.g. "aceptarFECred"
};

// Parses the arguments after the program name. On failure returns nullopt
// and sets error to a one-line message; "--help" returns nullopt with error
// empty.
std::optional<SimOptions> parse_options(const std::vector<std::string>& args, std::string& error);

// The usage text printed for --help and after a command-line error.
const char* usage_text();

}  // namespace afipsim
