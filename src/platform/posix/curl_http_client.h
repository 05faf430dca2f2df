// SPDX-License-Identifier: Apache-2.0
// The HTTP client object on libcurl.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vezorad::platform {

// A client on a libcurl handle of its own: its connection closes with it.
// Nullptr when libcurl cannot give a handle.
std::unique_ptr<HttpClient> MakeCurlHttpClient(const HttpConfig& config);

// Connections kept open from one exchange of a run to the next. Every client
// the pool makes is still one client object for one exchange, but it works
// on a libcurl handle that it borrows from the pool and gives back when it
// is released: the next client takes the same handle, and with it the
// connection the last exchange to the same host left open (keep-alive), so
// the pages of a long list go out on one connection and one TLS handshake.
// libcurl reuses a connection only for the same host, port and TLS settings
// (certificate check, CA file, cipher list), and opens a new one when the
// server has closed it. Clients in use at the same time each get a handle of
// their own. A client may outlive the pool: its handle is then closed with it.
class CurlConnectionPool {
 public:
  explicit CurlConnectionPool(HttpConfig config);
  ~CurlConnectionPool();
  CurlConnectionPool(const CurlConnectionPool&) = delete;
  CurlConnectionPool& operator=(const CurlConnectionPool&) = delete;

  // Nullptr when libcurl cannot give a handle.
  std::unique_ptr<HttpClient> CreateClient();
  // Handles waiting for the next client (each with its open connections).
  std::size_t IdleHandles() const;

  struct Shelf;

 private:
  HttpConfig config_;
  std::shared_ptr<Shelf> shelf_;
};

}  // namespace vezorad::platform
