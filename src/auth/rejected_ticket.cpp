// SPDX-License-Identifier: Apache-2.0
#include "auth/rejected_ticket.h"

#include <optional>
#include <string>

#include "auth/ticket_document.h"
#include "soap/exchange.h"
#include "util/call_chain.h"

namespace vezorad {

namespace {

// Limits the fault search to the start of an answer.
constexpr std::size_t kFaultWindow = 64 * 1024;

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// "  [WSCOMMON_002] ..." is lowered to code "002", which is known, so the result is true.
// "[wscommon_010] Firma invalida" is true because "firma" follows the "]". "[wscommon_]" (empty
// code) and "[wscommon_1a]" (non-digit code) are false.
bool IsRejectedTicketFault(std::string_view fault_text) {
  static constexpr std::string_view kPrefix = "[wscommon_";
  const std::size_t first = fault_text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::string lower = LowerAscii(fault_text.substr(first));
  if (lower.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const std::size_t close = lower.find(']', kPrefix.size());
  if (close == std::string::npos || close == kPrefix.size()) return false;
  const std::string code = lower.substr(kPrefix.size(), close - kPrefix.size());
  if (code.find_first_not_of("0123456789") != std::string::npos) return false;
  for (const char* known : {"001", "002", "003", "004", "007"}) {
    if (code == known) return true;
  }
  // The words are searched only after the closing "]", so the code part itself cannot match
  // "token".
  const std::string words = lower.substr(close + 1);
  for (const char* word : {"token", "firma", "sign"}) {
    if (words.find(word) != std::string::npos) return true;
  }
  return false;
}

bool DropRejectedTicket(RunContext& run, std::string_view answer) {
  RoutineScope scope("DropRejectedTicket");
  const std::string& path = run.settings.CTICKETFILE;
  // With no ticket file set there is nothing to move aside.
  if (path.empty()) return false;
  const std::optional<std::string_view> fault =
      ElementText(answer.substr(0, kFaultWindow), "faultstring");
  if (!fault || !IsRejectedTicketFault(*fault)) return false;
  return SetTicketAside(run, path);
}

bool SetTicketAside(RunContext& run, const std::string& path) {
  platform::FileSystem& files = run.os.files;
  // Reading is bounded by kTicketFileLimit; when the file cannot be read, nothing is copied or
  // removed.
  const std::optional<std::string> ticket = files.ReadAtMost(path, kTicketFileLimit);
  if (!ticket) return false;
  // The copy keeps the refused ticket for whoever looks into the refusal; the
  // ticket goes even when no copy can be written, so it is never sent again.
  files.ReplaceAtomically(path + ".rejected", *ticket, /*owner_only=*/true);
  // The result depends only on the removal, not on whether the ".rejected" copy was written.
  return files.Remove(path) == 0;
}

}  // namespace vezorad
