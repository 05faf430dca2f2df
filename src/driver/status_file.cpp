// SPDX-License-Identifier: Apache-2.0
#include "driver/status_file.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "auth/ticket_document.h"
#include "util/codepage.h"
#include "util/unwritable.h"

namespace vezorad {
namespace {

using nlohmann::ordered_json;

// The return after the switch maps any value outside the four listed kinds to "plain".
std::string_view KindName(platform::BoxKind kind) {
  switch (kind) {
    case platform::BoxKind::kPlain: return "plain";
    case platform::BoxKind::kWarning: return "warning";
    case platform::BoxKind::kQuestion: return "question";
    case platform::BoxKind::kStop: return "stop";
  }
  return "plain";
}

// Every text of the program is 1252; JSON takes UTF-8.
std::string Utf8(std::string_view text) { return Cp1252ToUtf8(text); }

// "yyyy-mm-ddThh:mm:ss.mmm+hh:mm", the local time with its offset.
std::string IsoTime(const platform::LocalTime& t) {
  // The sign is split from the size: -10800 seconds gives 180 minutes, shown as "-03:00". Leftover
  // seconds under a minute are dropped.
  const int offset = t.utc_offset_seconds;
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

// Empty text becomes JSON null rather than "", for box answers and the ticket fields.
ordered_json TextOrNull(std::string_view text) {
  if (text.empty()) return nullptr;
  return Utf8(text);
}

}  // namespace

bool RecordingDialogs::ShowBox(platform::BoxKind kind, std::string_view title,
                               std::string_view text) {
  // The box is recorded before it is shown, so the record keeps call order. Its answer stays ""
  // (later null) unless it is a question.
  outcome_.boxes.push_back(OutcomeBox{std::string(KindName(kind)), std::string(title),
                                       std::string(text), ""});
  const bool answer = target_.ShowBox(kind, title, text);
  if (kind == platform::BoxKind::kQuestion) outcome_.boxes.back().answer = answer ? "yes" : "no";
  return answer;
}

// A form is recorded with empty text. Its answer is "cancelled", or the CUIT, a space and the date
// as eight digits yyyymmdd; month 3, day 5 appear as "0305".
std::optional<platform::CuitForm> RecordingDialogs::ShowCuitForm(std::string_view title,
                                                                 platform::FormDate today) {
  outcome_.boxes.push_back(OutcomeBox{"form", std::string(title), "", ""});
  const std::optional<platform::CuitForm> form = target_.ShowCuitForm(title, today);
  if (!form) {
    outcome_.boxes.back().answer = "cancelled";
  } else {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", form->date.year, form->date.month,
                  form->date.day);
    outcome_.boxes.back().answer = std::to_string(form->cuit) + " " + date;
  }
  return form;
}

std::string StatusFilePath(const RunSettings& settings) {
  const std::string& given = settings.install.STATUS_FILE;
  // An empty STATUS_FILE means no status file; callers test for the empty path.
  if (given.empty()) return {};
  // A path is absolute if it starts with "/" or "\" or has ":" second, as in "C:x". Otherwise it
  // is appended to CPATHOUT with no separator added.
  const bool absolute = given[0] == '/' || given[0] == '\\' || (given.size() > 1 && given[1] == ':');
  return absolute ? given : settings.CPATHOUT + given;
}

std::string StatusDocument(const RunSettings& settings, const RunOutcome& outcome,
                           const StatusTimes& times, std::string_view build_stamp,
                           std::string_view ticket_expiry, int exit_status) {
  const FailureClass failure = outcome.Final();
  ordered_json doc;
  doc["program"] = "vezorad";
  // Keeps the text after the last space, so "VEZORAD 1.2" gives "1.2". With no space, npos + 1
  // wraps to 0 and the whole string is kept.
  doc["version"] = Utf8(settings.CVERSION.substr(settings.CVERSION.find_last_of(' ') + 1));
  doc["build"] = Utf8(build_stamp);
  doc["started"] = IsoTime(times.started);
  doc["ended"] = IsoTime(times.ended);
  doc["transaction"] = Utf8(outcome.transaction);
  ordered_json values = ordered_json::array();
  for (const std::string& value : outcome.values) values.push_back(Utf8(value));
  doc["values"] = values;
  // Only "P" counts as production; any other value, empty included, is testing.
  doc["environment"] = settings.CTIPOSERVIDOR == "P" ? "production" : "testing";
  doc["certificate"] = Utf8(settings.CCERTIFICADO);
  // Only whether a password was given is written, never its value.
  doc["password_given"] = !settings.CCERTIFICADOPASSWORD.empty();
  doc["silent"] = settings.LSILENCIOSO;
  doc["input_folder"] = Utf8(settings.CPATHIN);
  doc["output_folder"] = Utf8(settings.CPATHOUT);
  doc["represented_cuit"] = Utf8(settings.CCUITPROPIO);
  doc["contract"] = Utf8(settings.install.WSFECRED_CONTRACT);
  doc["outcome"] = failure == FailureClass::kNone ? "success" : "failure";
  // class and class_code both come from Final(); exit_status is the caller's value and is written
  // separately.
  doc["class"] = std::string(FailureClassName(failure));
  doc["class_code"] = ExitStatusOf(failure);
  doc["exit_status"] = exit_status;
  ordered_json lines = ordered_json::array();
  for (const std::string& line : outcome.error_lines) lines.push_back(Utf8(line));
  doc["error_file"] = Utf8(settings.CFILEERROR);
  doc["error_lines"] = lines;
  ordered_json boxes = ordered_json::array();
  for (const OutcomeBox& box : outcome.boxes) {
    ordered_json entry;
    entry["kind"] = box.kind;
    entry["title"] = Utf8(box.title);
    entry["text"] = Utf8(box.text);
    entry["answer"] = TextOrNull(box.answer);
    boxes.push_back(entry);
  }
  doc["boxes"] = boxes;
  ordered_json results = ordered_json::array();
  for (const auto& [path, count] : outcome.result_lines) {
    ordered_json entry;
    entry["file"] = Utf8(path);
    entry["lines"] = count;
    results.push_back(entry);
  }
  doc["results"] = results;
  ordered_json copies = ordered_json::array();
  for (const std::string& path : outcome.copies) copies.push_back(Utf8(path));
  doc["copies"] = copies;
  doc["ticket_file"] = TextOrNull(settings.CTICKETFILE);
  doc["ticket_expiry"] = TextOrNull(ticket_expiry);
  // Compact output, without ASCII escaping; invalid UTF-8 is replaced rather than throwing. A
  // final newline is added.
  return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

void WriteStatusFile(platform::Services& os, const RunSettings& settings,
                     const RunOutcome& outcome, const StatusTimes& times,
                     std::string_view build_stamp, int exit_status) {
  const std::string path = StatusFilePath(settings);
  // Nothing is written without a path or before the settings were read.
  if (path.empty() || !outcome.settings_read) return;
  std::string expiry;
  if (!settings.CTICKETFILE.empty()) {
    // An unreadable ticket file passes empty text to RawExpirationTime.
    expiry = RawExpirationTime(os.files.Read(settings.CTICKETFILE).value_or(""));
  }
  const std::string document =
      StatusDocument(settings, outcome, times, build_stamp, expiry, exit_status);
  // A failed replace only writes one line to standard error; nothing is returned, so the run's
  // outcome is unchanged.
  if (os.files.ReplaceAtomically(path, document, false)) return;
  os.system.WriteStandardError(UnwritableLine(path, os.files.LastFailure()) + "\n");
}

}  // namespace vezorad
