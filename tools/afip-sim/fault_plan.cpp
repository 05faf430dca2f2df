// SPDX-License-Identifier: Apache-2.0
#include "fault_plan.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim_time.h"

namespace afipsim {
namespace {

// Splits by stream extraction, so runs of blanks or tabs never yield empty words.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Only ASCII digits are accepted, and at most six of them, so the value stays below 1000000 and
// cannot overflow int; signs and empty input are refused, and out is left unchanged on failure.
bool parse_int(std::string_view s, int& out) {
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Target any matches both services; each other target matches only its own service.
bool applies(Target t, Service s) {
  return t == Target::any || (t == Target::wsaa && s == Service::wsaa) ||
         (t == Target::wsfecred && s == Service::wsfecred);
}

// A line of only spaces, tabs or CR, or one whose first non-blank character is '#', is skipped by
// take and written back unchanged.
bool is_skipped(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::string FaultAction::describe() const {
  switch (kind) {
    case FaultKind::none: return "normal";
    case FaultKind::empty: return "fault=empty";
    case FaultKind::html: return "fault=html";
    case FaultKind::soap500: return "fault=500";
    case FaultKind::masked: return "fault=masked";
    case FaultKind::slow: return "fault=slow:" + std::to_string(slow_seconds);
    case FaultKind::close: return "fault=close";
    case FaultKind::truncate: return "fault=truncate";
    case FaultKind::file: return "file=" + file;
    case FaultKind::apply_then_drop: return "fault=apply-then-drop";
    case FaultKind::endless: return "fault=endless";
  }
  // Reached only if kind holds a value outside the enumerators.
  return "normal";
}

// Mode names are case-sensitive; slow: needs one to six digits after the colon, and file= needs a
// non-empty path.
std::optional<FaultAction> parse_fault_mode(std::string_view mode, std::string& error) {
  FaultAction a;
  if (mode == "none" || mode == "normal") a.kind = FaultKind::none;
  else if (mode == "empty") a.kind = FaultKind::empty;
  else if (mode == "html") a.kind = FaultKind::html;
  else if (mode == "500") a.kind = FaultKind::soap500;
  else if (mode == "masked") a.kind = FaultKind::masked;
  else if (mode == "close") a.kind = FaultKind::close;
  else if (mode == "truncate") a.kind = FaultKind::truncate;
  else if (mode == "apply-then-drop") a.kind = FaultKind::apply_then_drop;
  else if (mode == "endless") a.kind = FaultKind::endless;
  else if (mode.substr(0, 5) == "slow:" && parse_int(mode.substr(5), a.slow_seconds)) a.kind = FaultKind::slow;
  else if (mode.substr(0, 5) == "file=" && mode.size() > 5) {
    a.kind = FaultKind::file;
    a.file = std::string(mode.substr(5));
  } else {
    // The message lists every accepted mode.
    error = "unknown fault mode '" + std::string(mode) +
            "' (none, empty, html, 500, masked, slow:N, close, truncate, apply-then-drop, endless, file=PATH)";
    return std::nullopt;
  }
  return a;
}

// target defaults to wsfecred. Words may come in any order, and target, status and content-type
// may repeat with the last one kept, but only one fault= or file= word is allowed.
std::optional<FaultAction> parse_control_line(std::string_view line, std::string& error) {
  std::optional<FaultAction> action;
  Target target = Target::wsfecred;
  std::optional<int> status;
  std::optional<std::string> content_type;
  for (const std::string& w : words(line)) {
    if (w.rfind("target=", 0) == 0) {
      const std::string t = w.substr(7);
      if (t == "wsaa") target = Target::wsaa;
      else if (t == "wsfecred") target = Target::wsfecred;
      else if (t == "any") target = Target::any;
      else return error = "unknown target '" + t + "'", std::nullopt;
    } else if (w.rfind("fault=", 0) == 0 || w.rfind("file=", 0) == 0) {
      if (action) return error = "two answers on one line", std::nullopt;
      // The fault= prefix is stripped, while a file= word is passed whole because parse_fault_mode
      // recognizes the file= prefix itself.
      action = parse_fault_mode(w.rfind("fault=", 0) == 0 ? std::string_view(w).substr(6) : std::string_view(w), error);
      if (!action) return std::nullopt;
    } else if (w.rfind("status=", 0) == 0) {
      int s = 0;
      // Status must be an HTTP code from 100 to 599.
      if (!parse_int(w.substr(7), s) || s < 100 || s > 599) return error = "bad status '" + w + "'", std::nullopt;
      status = s;
    } else if (w.rfind("content-type=", 0) == 0) {
      const std::string t = w.substr(13);
      // content-type=none becomes an empty string, which means no header is sent.
      content_type = t == "none" ? std::string() : t;
    } else {
      return error = "unknown word '" + w + "'", std::nullopt;
    }
  }
  // A line with only modifiers is refused.
  if (!action) return error = "no fault= or file= on the line", std::nullopt;
  action->target = target;
  action->status = status;
  action->content_type = content_type;
  return action;
}

// The mutex is held across the read and the rewrite, so two concurrent requests cannot take the
// same line.
std::optional<FaultAction> ControlFile::take(Service service) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A missing or unreadable file means there is no scripted answer.
  std::ifstream in(path_, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  in.close();
  std::optional<FaultAction> found;
  std::vector<std::string> keep;
  bool changed = false;
  for (const std::string& l : lines) {
    // Once a line is found, every later line is kept as it is, even a malformed one; it is
    // reported only when a later call reaches it.
    if (found || is_skipped(l)) {
      keep.push_back(l);
      continue;
    }
    std::string error;
    const auto a = parse_control_line(l, error);
    if (!a) {
      std::fprintf(stderr, "afip-sim: control file: %s: dropped line '%s'\n", error.c_str(), l.c_str());
      // changed forces a rewrite, so the malformed line disappears from the file.
      changed = true;
      continue;
    }
    if (applies(a->target, service)) {
      found = a;
      changed = true;
      continue;
    }
    keep.push_back(l);
  }
  // The file is rewritten only when a line was removed, through a side file that is renamed over
  // the original in one step. Each kept line gets '\n', so a last line without one gains it.
  if (changed) {
    const std::string tmp = path_ + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      for (const std::string& l : keep) out << l << '\n';
    }
    std::rename(tmp.c_str(), path_.c_str());
  }
  return found;
}

HttpAnswer masked_answer(int64_t now_ms) {
  HttpAnswer a;
  // An empty content type means no Content-Type header is sent.
  a.content_type.clear();
  char id[32];
  // now_ms modulo 10^13, zero-padded to 13 digits, e.g. 1716299920118 gives BL1716299920118.
  std::snprintf(id, sizeof id, "BL%013lld", static_cast<long long>(now_ms % 10000000000000LL));
  a.body = std::string(id) + " " + format_log_time(now_ms / 1000) + " 500";
  return a;
}

}  // namespace afipsim
