// SPDX-License-Identifier: Apache-2.0
#include "request_log.h"

#include <stdexcept>

#include "text_codec.h"

namespace afipsim {

std::string request_log_line(const LoggedRequest& r) {
  // Each value becomes a quoted, escaped JSON string, so every field and every header name and
  // value is a string in the record.
  auto str = [](const std::string& s) {
    std::string quoted(1, '"');
    quoted += json_escape(s);
    quoted += '"';
    return quoted;
  };
  std::string line = "{\"time\":" + str(r.time) + ",\"method\":" + str(r.method) + ",\"path\":" + str(r.path) +
                     ",\"query\":" + str(r.query) + ",\"service\":" + str(r.service) + ",\"answer\":" + str(r.answer) +
                     ",\"connection\":" + str(r.connection) + ",\"headers\":{";
  // Headers go out in the vector's order, with a comma before every entry but the first; no
  // headers give {}.
  for (size_t i = 0; i < r.headers.size(); ++i) {
    if (i) line += ',';
    line += str(r.headers[i].first) + ":" + str(r.headers[i].second);
  }
  line += "},\"body\":" + str(r.body) + "}";
  return line;
}

RequestLog::RequestLog(const std::string& path) {
  if (path.empty()) return;
  // Appending keeps the lines of earlier runs, and binary mode writes each line end unchanged.
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) throw std::runtime_error("cannot open the request log " + path);
}

RequestLog::~RequestLog() {
  if (file_) std::fclose(file_);
}

void RequestLog::write(const LoggedRequest& r) {
  if (!file_) return;
  const std::string line = request_log_line(r) + "\n";
  // The line is built before locking, so the lock covers only the write and the flush.
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace afipsim
