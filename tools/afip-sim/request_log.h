// SPDX-License-Identifier: Apache-2.0
#pragma once
// The JSON-lines record of every request the simulator receives, for tests:
// one object per line, written and flushed before the answer goes out:
//   {"time":"2024-05-21 08:02:11","method":"POST","path":"/wsfecred/FECredService",
//    "query":"","service":"wsfecred","answer":"normal","connection":"127.0.0.1:50312",
//    "headers":{"SOAPAction":"...",...},"body":"..."}
// "service" is wsaa, wsfecred or unknown; "answer" is "normal" or the fault
// mode used; "connection" the client's address and port, the same for every
// request a client sends over one connection. Header names keep the case
// the client sent.
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace afipsim {

struct LoggedRequest {
  std::string time, method, path, query, service, answer, connection, body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The JSON line (without line end) for one request.
std::string request_log_line(const LoggedRequest& r);

class RequestLog {
 public:
  // An empty path means no log. Throws std::runtime_error when the file
  // cannot be opened for appending.
  explicit RequestLog(const std::string& path);
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;
  void write(const LoggedRequest& r);  // thread-safe

 private:
  std::FILE* file_ = nullptr;
  std::mutex mutex_;
};

}  // namespace afipsim
