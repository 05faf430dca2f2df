// SPDX-License-Identifier: Apache-2.0
#include "driver/failure_report.h"

#include <cstdio>
#include <string>

#include "util/unwritable.h"

namespace vezorad {
namespace {

// Zero-pads to two digits: 4 gives "04"; a wider value is printed whole.
std::string Two(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

std::string Four(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d", n);
  return buffer;
}

// Written only before the first entry of a new log. No closing tags follow, so each later entry is
// simply appended after the previous one.
constexpr std::string_view kPageHead =
    "<html><head><meta charset=\"windows-1252\"><title>vezorad ErrorLog</title></head><body>\r\n";

}  // namespace

std::string UnexpectedFailureText(std::string_view subsystem, long code,
                                  std::string_view description, std::string_view operation) {
  return "Subsystem: " + std::string(subsystem) + "\r\nCode: " + std::to_string(code) +
         "\r\nDescription: " + std::string(description) + "\r\nOperation: " +
         std::string(operation);
}

std::string UnexpectedFailureLine(std::string_view description, std::string_view host) {
  std::string line = "ERROR INESPERADO - ";
  // Each CR and each LF becomes its own blank, so "a\r\nb" gives "a  b" with two blanks.
  for (const char c : description) line += c == '\r' || c == '\n' ? ' ' : c;
  // An empty host adds nothing, not even the separator.
  if (!host.empty()) line += " - " + std::string(host);
  return line;
}

std::string UrlHost(std::string_view url) {
  // The scheme is dropped only when "://" is present; without it the host is read from the start,
  // so "h:1/path" gives "h:1".
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  const std::size_t end = url.find_first_of("/?#");
  if (end != std::string_view::npos) url = url.substr(0, end);
  return std::string(url);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\r':
        // A CR LF pair is consumed as one break, and a lone CR or LF gives one break each, so
        // "one\r\ntwo" holds a single <br>.
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          out += "<br>\r\n";
          ++i;
        } else {
          out += "<br>\r\n";
        }
        break;
      case '\n':
        out += "<br>\r\n";
        break;
      // Every other byte, including those above 127, passes through unchanged.
      default:
        out += c;
    }
  }
  return out;
}

void ReportUnexpectedFailure(platform::Services& os, std::string_view failure_text,
                             const std::vector<std::string>& chain) {
  const platform::LocalTime now = os.system.Now();
  std::string entry;
  // Checked before appending so the page head goes into the same append as the first entry.
  if (!os.files.Exists(kErrorLogFile)) entry += kPageHead;
  entry += "<hr>\r\n<p>\r\n";
  entry += "<b>Program:</b> " + HtmlEscape(os.system.ProgramPath()) + "<br>\r\n";
  entry += "<b>Date:</b> " + Two(now.day) + "/" + Two(now.month) + "/" + Four(now.year) +
           "<br>\r\n";
  entry += "<b>Time:</b> " + Two(now.hour) + ":" + Two(now.minute) + ":" + Two(now.second) +
           "<br>\r\n";
  entry += "<b>Computer:</b> " + HtmlEscape(os.system.HostName()) + "<br>\r\n";
  entry += "<b>User:</b> " + HtmlEscape(os.system.UserName()) + "<br>\r\n";
  entry += "<b>Failure:</b><br>\r\n" + HtmlEscape(failure_text) + "<br>\r\n";
  entry += "<b>Call chain:</b><br>\r\n";
  // `chain` arrives outermost first; walking it backwards lists the innermost routine first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) entry += HtmlEscape(*it) + "<br>\r\n";
  entry += "</p>\r\n";
  // A log that cannot be written (a link planted at its name is refused, a
  // full disk) is said where a caller can read it.
  if (!os.files.Append(kErrorLogFile, entry)) {
    os.system.WriteStandardError(std::string(kUnwritable) + kErrorLogFile + " - " +
                                 os.files.LastFailure() + "\n");
  }
  // Shown whether or not the append succeeded, with the unescaped failure text.
  os.dialogs.ShowBox(platform::BoxKind::kStop, "Program Error", failure_text);
}

}  // namespace vezorad
