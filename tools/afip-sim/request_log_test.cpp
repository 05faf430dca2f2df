// SPDX-License-Identifier: Apache-2.0
#include "request_log.h"

#include <gtest/gtest.h>

namespace afipsim {
namespace {

// Pins the exact bytes: the field order, the headers as an object in the given order, and the
// body's escaping.
TEST(RequestLog, WritesOneJsonObjectPerRequest) {
  LoggedRequest r;
  r.time = "2024-05-21 08:02:11";
  r.method = "POST";
  r.path = "/ws/services/LoginCms";
  r.query = "WSDL";
  r.service = "wsaa";
  r.answer = "fault=masked";
  r.connection = "127.0.0.1:50312";
  r.headers = {{"SOAPAction", "None"}, {"Content-Type", "text/xml;charset=UTF-8"}};
  // The body's quotes, carriage return and line feed must appear escaped in the line rather than
  // raw, so the record stays on one line.
  r.body = "<a>\"x\"\r\n</a>";
  EXPECT_EQ(
      "{\"time\":\"2024-05-21 08:02:11\",\"method\":\"POST\",\"path\":\"/ws/services/LoginCms\",\"query\":\"WSDL\","
      "\"service\":\"wsaa\",\"answer\":\"fault=masked\",\"connection\":\"127.0.0.1:50312\",\"headers\":"
      "{\"SOAPAction\":\"None\",\"Content-Type\":\"text/xml;charset=UTF-8\"},\"body\":\"<a>\\\"x\\\"\\r\\n</a>\"}",
      request_log_line(r));
}

}  // namespace
}  // namespace afipsim
