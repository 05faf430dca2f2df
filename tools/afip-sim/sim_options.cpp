// SPDX-License-Identifier: Apache-2.0
#include "sim_options.h"

#include <cstdlib>

namespace afipsim {
namespace {

// Accepts only ASCII digits, with no sign, spaces or other characters, so "-1" and "ten" fail and
// "0070" gives 70. The cap of 18 characters keeps the value below 10^18, so v * 10 + digit can
// never overflow uint64_t. Empty text fails.
bool parse_u64(const std::string& s, uint64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  out = v;
  return true;
}

}  // namespace

const char* usage_text() {
  return "usage: afip-sim --pki DIR [--port N] [--bind ADDR] [--data-seed N] [--data-size small|N]\n"
         "                [--log FILE.jsonl] [--control FILE] [--fault MODE] [--no-replay-check]\n"
         "                [--replay-lapse MINUTES] [--cuit CUIT] [--ticket-hours H]\n"
         "                [--contract v1|v2] [--page-size N] [--endless-pages]\n"
         "                [--pending-notes] [--apply-then-drop OPERATION]...\n"
         "fault modes: none, empty, html, 500, masked, slow:N, close, truncate, apply-then-drop, file=PATH\n";
}

// Reads the arguments left to right, and stops at the first error with error set. A repeated
// option overwrites the earlier value, except --apply-then-drop, which appends. The --pki check
// runs only after the loop, so --pki may appear anywhere on the line.
std::optional<SimOptions> parse_options(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  error.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument by advancing i, so the loop's ++i then lands on the following
    // option. If the option is the last argument, this sets error and fails.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      // Returns at once with error still cleared, so any arguments after --help are never
      // examined, even invalid ones.
      return std::nullopt;
    } else if (a == "--no-replay-check") {
      o.replay_check = false;
    } else if (a == "--endless-pages") {
      o.endless_pages = true;
    } else if (a == "--pending-notes") {
      o.pending_notes = true;
    } else if (a == "--apply-then-drop") {
      if (!value(v)) return std::nullopt;
      // Only ASCII letters pass. For example, "aceptarFECredRequest/" is rejected because of the
      // '/'.
      if (v.empty() || v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
        // The comma operator first stores the message in error and then yields nullopt as the
        // return value.
        return error = "bad operation '" + v + "' (a WSFECRED operation such as aceptarFECred)", std::nullopt;
      }
      o.apply_then_drop.push_back(v);
    } else if (a == "--contract") {
      if (!value(v)) return std::nullopt;
      if (v == "v1") o.contract = Contract::v1;
      else if (v == "v2") o.contract = Contract::v2;
      else return error = "bad contract '" + v + "' (v1 or v2)", std::nullopt;
    } else if (a == "--page-size") {
      uint64_t n = 0;
      if (!value(v)) return std::nullopt;
      // "0" fails the n < 1 test, and "-5" already fails inside parse_u64. The upper bound 1000000
      // is inclusive.
      if (!parse_u64(v, n) || n < 1 || n > 1000000) {
        return error = "bad page size '" + v + "' (1 to 1000000 entries)", std::nullopt;
      }
      o.page_size = static_cast<size_t>(n);
    } else if (a == "--pki") {
      if (!value(o.pki_dir)) return std::nullopt;
    } else if (a == "--bind") {
      if (!value(o.bind)) return std::nullopt;
    } else if (a == "--log") {
      if (!value(o.log_file)) return std::nullopt;
    } else if (a == "--control") {
      if (!value(o.control_file)) return std::nullopt;
    } else if (a == "--port") {
      uint64_t p = 0;
      if (!value(v)) return std::nullopt;
      // Port 0 is accepted; it is the default, meaning a free port is chosen.
      if (!parse_u64(v, p) || p > 65535) return error = "bad port '" + v + "'", std::nullopt;
      o.port = static_cast<int>(p);
    } else if (a == "--data-seed") {
      if (!value(v)) return std::nullopt;
      if (!parse_u64(v, o.seed)) return error = "bad seed '" + v + "'", std::nullopt;
    } else if (a == "--data-size") {
      uint64_t n = 0;
      if (!value(v)) return std::nullopt;
      // "small" maps to 10, the same value as the default.
      if (v == "small") o.size = 10;
      else if (parse_u64(v, n) && n <= 100000000) o.size = static_cast<size_t>(n);
      else return error = "bad data size '" + v + "' (small or a number of vouchers)", std::nullopt;
    } else if (a == "--fault") {
      if (!value(v)) return std::nullopt;
      const auto f = parse_fault_mode(v, error);
      if (!f) return std::nullopt;
      o.fault = *f;
      // Whatever target parse_fault_mode produced is overwritten with Target::any, so a
      // command-line fault hits every request.
      o.fault.target = Target::any;
    } else if (a == "--cuit") {
      if (!value(o.cuit)) return std::nullopt;
      uint64_t n = 0;
      // parse_u64 serves here only as an all-digits check, and n is discarded. A 10-digit value
      // such as "2000000000" fails the length test.
      if (o.cuit.size() != 11 || !parse_u64(o.cuit, n)) return error = "bad CUIT '" + o.cuit + "'", std::nullopt;
    } else if (a == "--replay-lapse") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      const double m = std::strtod(v.c_str(), &end);
      // The test *end != '\0' rejects trailing text such as "2m". The test !(m > 0) rejects zero,
      // negatives and NaN. The top bound is 24 * 60 = 1440 minutes, one day. For example, 0.05
      // minutes is 3 s.
      if (v.empty() || *end != '\0' || !(m > 0) || m > 24 * 60) {
        return error = "bad replay lapse '" + v + "' (minutes, more than 0)", std::nullopt;
      }
      o.replay_lapse_minutes = m;
    } else if (a == "--ticket-hours") {
      if (!value(v)) return std::nullopt;
      char* end = nullptr;
      const double h = std::strtod(v.c_str(), &end);
      // Uses the same rules as the replay lapse, with a top bound of 24 * 365 = 8760 hours.
      if (v.empty() || *end != '\0' || !(h > 0) || h > 24 * 365) {
        return error = "bad ticket lifetime '" + v + "'", std::nullopt;
      }
      o.ticket_hours = h;
    } else {
      error = "unknown option '" + a + "'";
      return std::nullopt;
    }
  }
  if (o.pki_dir.empty()) {
    error = "--pki DIR is required (make one with make-pki.sh DIR)";
    return std::nullopt;
  }
  return o;
}

}  // namespace afipsim
