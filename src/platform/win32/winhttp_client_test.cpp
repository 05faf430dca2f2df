// SPDX-License-Identifier: Apache-2.0
// The WinHTTP client against the local simulator (tools/afip-sim) on
// 127.0.0.1, started by scripts/test-windows-http.sh, which hands over:
//   VEZORAD_TEST_SIM_PORT      the simulator's HTTPS port
//   VEZORAD_TEST_SIM_DIR       its folder (PKI, control file, request log) as
//                              the Linux path the simulator knows
//   VEZORAD_TEST_REFUSED_PORT  a local port nothing listens on
// The folder is reached from Windows as drive Z: (wine's mapping of /).
#include "platform/win32/winhttp_client.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/error_numbers.h"
#include "util/codepage.h"
#include "util/tag_split.h"

namespace vezorad::platform {
namespace {

constexpr int kSecureFailure = 12175;   // ERROR_WINHTTP_SECURE_FAILURE
constexpr int kCannotConnect = 12029;   // ERROR_WINHTTP_CANNOT_CONNECT
constexpr int kTimeout = 12002;         // ERROR_WINHTTP_TIMEOUT
constexpr int kSecureChannelError = 12157;  // ERROR_WINHTTP_SECURE_CHANNEL_ERROR
constexpr unsigned long kUntrustedRoot = 0x800B0109;  // CERT_E_UNTRUSTEDROOT

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A Linux path as this program reaches it.
std::string WinePath(const std::string& linux_path) {
  std::string out = "Z:" + linux_path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AppendFile(const std::string& path, const std::string& text, bool truncate = false) {
  std::ofstream out(path, std::ios::binary | (truncate ? std::ios::trunc : std::ios::app));
  out << text;
}

class WinHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = Env("VEZORAD_TEST_SIM_PORT");
    sim_dir_ = Env("VEZORAD_TEST_SIM_DIR");
    refused_port_ = Env("VEZORAD_TEST_REFUSED_PORT");
    ASSERT_FALSE(port_.empty() || sim_dir_.empty() || refused_port_.empty())
        << "run through scripts/test-windows-http.sh, which starts the simulator";
    AppendFile(WinePath(sim_dir_ + "/control"), "", /*truncate=*/true);
  }

  // By the name "localhost", which the simulator's certificate carries as
  // a DNS name beside its address: wine's check of the name matches DNS
  // names only, not addresses.
  std::string Url(const std::string& port) const {
    return "https://localhost:" + port + "/wsfecred/FECredService";
  }
  std::string SimFile(const std::string& name) const { return WinePath(sim_dir_ + "/" + name); }
  // Lines of the simulator's request log: one per request received whole.
  std::vector<std::string> LoggedRequests() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(SimFile("requests.jsonl")));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  // The simulator's next answer (to any service).
  void ScriptAnswer(const std::string& line) const { AppendFile(SimFile("control"), line + "\n"); }

  HttpConfig Trusting() const {
    HttpConfig config;
    config.ca_file = SimFile("ca.pem");
    config.connect_timeout = 10;
    config.timeout = 30;
    return config;
  }

  std::string port_, sim_dir_, refused_port_;
};

const std::vector<HttpHeader> kHeaders = {
    {"Content-Type:", "text/xml; charset=utf-8"},
    {"SOAPAction", "\"http://ar.gob.afip.wsfecred/consultarComprobantes\""},
};

// The body goes out as UTF-8 with the headers given; the answer is read by
// its declared charset into 1252, whatever that charset is.
TEST_F(WinHttpClientTest, TrustedServerAnswerIsDecodedByItsCharset) {
  struct Case {
    const char* name;
    const char* content_type;  // as the simulator's control line takes it
    std::string answer_bytes;
    std::string expected_body;
  };
  const Case cases[] = {
      {"utf-8", "text/xml;charset=utf-8", "Cesi\xC3\xB3n \xE2\x82\xAC 5", "Cesi\xF3n \x80 5"},
      {"latin-1", "text/xml;charset=ISO-8859-1", "Cesi\xF3n \x80", "Cesi\xF3n ?"},
      {"windows-1252 quoted", "text/xml;charset=\"windows-1252\"", "\x80 Cesi\xF3n", "\x80 Cesi\xF3n"},
      {"none declared: UTF-8, mark dropped", "none", "\xEF\xBB\xBF" "a\xC3\xB1", "a\xF1"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = "answer-" + std::to_string(n++) + ".bin";
    AppendFile(SimFile(file), c.answer_bytes, /*truncate=*/true);
    ScriptAnswer("target=any file=" + sim_dir_ + "/" + file + " content-type=" + c.content_type);
    const std::size_t before = LoggedRequests().size();

    auto client = MakeWinHttpClient(Trusting());
    const HttpResponse response = client->Post(Url(port_), kHeaders, "<a>Cesi\xF3n</a>");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, c.expected_body);

    const std::vector<std::string> log = LoggedRequests();
    ASSERT_EQ(log.size(), before + 1);
    const std::string& line = log.back();
    EXPECT_NE(line.find("\"body\":\"<a>Cesi\xC3\xB3n</a>\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"SOAPAction\":\"\\\"http://ar.gob.afip.wsfecred/consultarComprobantes\\\"\""),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("\"Content-Type\":\"text/xml; charset=utf-8\""), std::string::npos) << line;
  }
}

// Asked to, the client splits the answer between tags as it arrives and
// calls its hold once, past the mark, before it reads the rest: the body
// comes whole, a tag pair or a character cut between two reads included.
TEST_F(WinHttpClientTest, AnAnswerIsSplitAndHeldAsItArrives) {
  std::string answer;
  for (int i = 0; answer.size() < (300u << 10); ++i) {
    answer += "<r><n>" + std::to_string(i) + "</n><d>Cesi\xC3\xB3n</d></r>";
  }
  AppendFile(SimFile("long.bin"), answer, /*truncate=*/true);
  ScriptAnswer("target=any file=" + sim_dir_ + "/long.bin content-type=text/xml;charset=utf-8");
  auto client = MakeWinHttpClient(Trusting());
  client->SplitAnswerTags(true);
  int holds = 0;
  client->HoldAnswer(64 << 10, [&] { ++holds; });
  const HttpResponse response = client->Post(Url(port_), kHeaders, "<a/>");
  EXPECT_EQ(holds, 1);
  const std::string expected = SplitTags(Utf8ToCp1252(answer));
  EXPECT_EQ(response.body.size(), expected.size());
  EXPECT_TRUE(response.body == expected);
}

// Every exchange that cannot complete is a SendFailure carrying the Windows
// error's number and words; a server the CA file does not vouch for is
// refused before the request reaches it, so the simulator never receives it.
TEST_F(WinHttpClientTest, FailedExchangesAreSendFailures) {
  struct Case {
    const char* name;
    std::string ca_file;
    long timeout;
    bool refused_port;
    const char* answer;      // the simulator's scripted answer, or nullptr
    int code;
    int wine_code;           // the same refusal as wine reports it, else 0
    std::string detail;      // after "<words> (<number>): "; "*": any
    bool request_arrives;
  };
  const std::string missing = SimFile("no-such-ca.pem");
  const Case cases[] = {
      {"CA file that did not sign the server's certificate", SimFile("unknown-ca.pem"), 30, false,
       nullptr, kSecureFailure, 0, SystemErrorText(kUntrustedRoot), false},
      {"CA file that cannot be read", missing, 30, false, nullptr, kSecureFailure, 0,
       "CA file " + missing + ": " + SystemErrorText(ERROR_FILE_NOT_FOUND), false},
      // Wine's WinHTTP ends a handshake whose certificate it refuses as a
      // secure channel error.
      {"no CA file: the Windows store does not know the test CA", "", 30, false, nullptr,
       kSecureFailure, kSecureChannelError, "*", false},
      {"refused port", SimFile("ca.pem"), 30, true, nullptr, kCannotConnect, 0, "", false},
      {"answer later than TIMEOUT", SimFile("ca.pem"), 1, false, "target=any fault=slow:5", kTimeout,
       0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppendFile(SimFile("control"), "", /*truncate=*/true);
    if (c.answer != nullptr) ScriptAnswer(c.answer);
    const std::size_t before = LoggedRequests().size();
    HttpConfig config = Trusting();
    config.ca_file = c.ca_file;
    config.timeout = c.timeout;
    auto client = MakeWinHttpClient(config);
    try {
      client->Post(Url(c.refused_port ? refused_port_ : port_), kHeaders, "<a>secreto</a>");
      ADD_FAILURE() << "no SendFailure";
    } catch (const SendFailure& failure) {
      const int code = c.wine_code != 0 && failure.code() == c.wine_code ? c.wine_code : c.code;
      EXPECT_EQ(failure.code(), code);
      const std::string head = SendFailureText(static_cast<unsigned long>(code), "");
      if (c.detail == "*") {
        EXPECT_EQ(failure.text().substr(0, head.size()), head);
      } else {
        EXPECT_EQ(failure.text(), SendFailureText(static_cast<unsigned long>(code), c.detail));
      }
      EXPECT_STREQ(failure.what(), failure.text().c_str());
    }
    const std::vector<std::string> log = LoggedRequests();
    EXPECT_EQ(log.size(), before + (c.request_arrives ? 1 : 0));
    for (std::size_t i = before; i < log.size(); ++i) {
      EXPECT_NE(log[i].find("\"answer\":\"fault=slow:5\""), std::string::npos) << log[i];
    }
  }
}

// The words of a failure: WinHTTP's for its own errors, the system's for the
// others, the number in brackets, then what the exchange adds.
TEST(SendFailureTextTest, WordsNumberAndDetail) {
  EXPECT_EQ(SendFailureText(12029, ""), WinHttpErrorText(12029) + " (12029)");
  EXPECT_EQ(SendFailureText(12175, "x y"), WinHttpErrorText(12175) + " (12175): x y");
  EXPECT_EQ(WinHttpErrorText(ERROR_FILE_NOT_FOUND), SystemErrorText(ERROR_FILE_NOT_FOUND));
  for (unsigned long error : {12002ul, 12029ul, 12157ul, 12175ul}) {
    const std::string words = WinHttpErrorText(error);
    EXPECT_NE(words, "Error " + std::to_string(error));
    EXPECT_NE(words.back(), '.');
    EXPECT_EQ(words.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace vezorad::platform
