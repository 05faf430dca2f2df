// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a simulated service answers to one request, before the transport
// (and any fault mode) turns it into bytes on the wire.
#include <functional>
#include <string>

namespace afipsim {

inline constexpr const char* kXmlContentType = "text/xml;charset=utf-8";

struct HttpAnswer {
  int status = 200;
  // Empty means: send no Content-Type header at all.
  std::string content_type = kXmlContentType;
  // The whole body, or its first part when `more` is set.
  std::string body;
  // For large answers: appends the next part of the body to its argument and
  // returns true, or returns false when the body is complete. Parts are
  // produced on demand so a large answer is never held whole in memory.
  std::function<bool(std::string&)> more;

  // The whole body, drawing every part (for small answers and tests).
  std::string full_body() const {
    std::string all = body;
    if (more) {
      std::string part;
      while (more(part)) {
        all += part;
        part.clear();
      }
    }
    return all;
  }
};

}  // namespace afipsim
