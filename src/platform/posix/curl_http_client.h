// The HTTP client object on libcurl.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vezorad::platform {

struct HttpConfig {
  std::string ca_file;          // PEM bundle; empty: the system's store
  long connect_timeout = 30;    // seconds
  long timeout = 300;           // seconds for a whole exchange
  std::string tls_ciphers;      // empty: libcurl's default, with the one-time
                                // DEFAULT@SECLEVEL=1 retry on "dh key too small"
};

// Nullptr when libcurl cannot give a handle.
std::unique_ptr<HttpClient> MakeCurlHttpClient(const HttpConfig& config);

}  // namespace vezorad::platform
