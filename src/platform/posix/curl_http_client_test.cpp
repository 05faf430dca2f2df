// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/curl_http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "util/tag_split.h"

namespace vezorad::platform {
namespace {

namespace fs = std::filesystem;

// Every wait in these tests is bounded: servers give up after this long.
constexpr int kServerWaitMs = 10000;

// Shared by most posts here. The first name keeps a trailing colon, yet the wire test expects
// exactly one "SOAPAction: None" line, and the HTTPS test checks that no header named with the
// colon arrives, so the client must send the name without it.
const std::vector<HttpHeader> kSoapHeaders = {
    {"SOAPAction:", "None"},
    {"Content-Type", "text/xml;charset=UTF-8"},
    {"Connection", "Keep-Alive"},
};

// 1024-bit Diffie-Hellman group, the size some tax-agency hosts still offer.
constexpr const char* kDh1024Pem =
    "-----BEGIN DH PARAMETERS-----\n"
    "MIGHAoGBAMzAjC4igv0ddiIEJ+sXgkWB6Dc8/wELOhGsP7nnQlPXzf80TSNNX80B\n"
    "x1kdrBuoHCR1pt/LYAKh4fQJcyqgXo8iGgXO67kvMIWXOCULf7xE7dLb8jxYbFdo\n"
    "dEjA+mmljX8cRJQ0emJooTuTpNSJLq1dVHFqK0NJ0f10yhMQjVqHAgEC\n"
    "-----END DH PARAMETERS-----\n";

// ------------------------------------------------------------ sockets

int ListeningSocket() {
  // Loopback only. SOCK_CLOEXEC keeps the descriptor from being inherited by the shell commands
  // that Pki runs through std::system.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers in parallel tests never collide; PortOf
  // reads back the port it chose.
  addr.sin_port = 0;
  // The backlog of 8 lets the kernel complete connections that nobody has accepted yet; the
  // never-answering-server test relies on that.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    // Returns -1 on any failure. RawHttpServer then records port 0 and its Serve returns at once.
    return -1;
  }
  return fd;
}

// Asks the kernel which port bind actually gave the socket.
int PortOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

std::string LocalUrl(const char* scheme, int port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/ws";
}

// A plain HTTP server for one request: records the request bytes exactly as
// they came off the wire and answers with the canned response bytes.
class RawHttpServer {
 public:
  // The serving thread starts in the constructor, so the port is ready as soon as the object
  // exists.
  explicit RawHttpServer(std::string response) : response_(std::move(response)) {
    fd_ = ListeningSocket();
    port_ = fd_ >= 0 ? PortOf(fd_) : 0;
    thread_ = std::thread([this] { Serve(); });
  }
  // The thread is joined before the socket is closed, so Serve never polls a closed descriptor.
  ~RawHttpServer() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }
  // The request as received; waits (bounded) for the server to finish.
  const std::string& Request() {
    // The join makes request_ complete and stops it changing. Serve's polls are bounded, so this
    // never waits longer than the server's own timeouts.
    if (thread_.joinable()) thread_.join();
    return request_;
  }

 private:
  // Serves exactly one connection: it reads until the header end plus any Content-Length has
  // arrived, writes the whole canned answer, then closes.
  void Serve() {
    if (fd_ < 0) return;
    pollfd listen_poll{fd_, POLLIN, 0};
    // Gives up after kServerWaitMs when no client connects, so a test whose client never calls
    // ends with an empty request instead of hanging.
    if (::poll(&listen_poll, 1, kServerWaitMs) != 1) return;
    int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    // npos means the blank line ending the headers hasn't arrived yet, so the loop keeps reading
    // without a target size.
    std::size_t wanted = std::string::npos;
    char buffer[65536];
    while (wanted == std::string::npos || request_.size() < wanted) {
      pollfd conn_poll{conn, POLLIN, 0};
      if (::poll(&conn_poll, 1, kServerWaitMs) != 1) break;
      ssize_t n = ::read(conn, buffer, sizeof buffer);
      // Zero or a negative count means the peer closed or reading failed. Reading stops, but the
      // canned answer is still sent.
      if (n <= 0) break;
      request_.append(buffer, static_cast<std::size_t>(n));
      // The search runs again over the whole buffer after every read, because the blank line may
      // straddle two reads.
      std::size_t end = request_.find("\r\n\r\n");
      if (wanted == std::string::npos && end != std::string::npos) {
        std::size_t length = 0;
        std::size_t at = request_.find("Content-Length: ");
        // Only a Content-Length inside the headers counts, so the same text in a body is ignored.
        // The match is case-sensitive and needs one space after the colon.
        if (at != std::string::npos && at < end) {
          // The offset 16 skips the text "Content-Length: ", and stoul stops at the carriage
          // return that follows the digits.
          length = std::stoul(request_.substr(at + 16));
        }
        // For example, if the headers end at offset 200 and Content-Length is 5, then wanted is
        // 200 + 4 + 5 = 209 bytes in all.
        wanted = end + 4 + length;
      }
    }
    std::size_t sent = 0;
    // Loops because write may take only part of a large answer.
    while (sent < response_.size()) {
      ssize_t n = ::write(conn, response_.data() + sent, response_.size() - sent);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(conn, SHUT_WR);
    ::close(conn);
  }

  std::string response_;
  std::string request_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Always adds Content-Length and "Connection: close". An empty content_type leaves out the
// Content-Type header, which is how the charset tests send no declared type. A body of "<ok/>"
// gives "Content-Length: 5".
std::string RawResponse(std::string_view status_line, std::string_view content_type,
                        std::string_view body) {
  std::string out = std::string(status_line) + "\r\n";
  if (!content_type.empty()) out += "Content-Type: " + std::string(content_type) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  out += body;
  return out;
}

// ------------------------------------------------------------ certificates

// A throw-away PKI in a temporary folder, made with the openssl tool: a
// trusted CA, a server certificate for 127.0.0.1 and localhost, one for
// another host name, and one issued by a CA nobody trusts.
class Pki {
 public:
  Pki() {
    // mkdtemp needs a writable array ending in six X characters, which it replaces in place with
    // the name it creates.
    char pattern[] = "/tmp/vezorad-http-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    // On failure dir_ stays empty and ok_ false, so HttpsTest::SetUp fails every HTTPS test.
    if (made == nullptr) return;
    dir_ = made;
    const std::string d = dir_;
    const std::string quiet = " >/dev/null 2>&1";
    // A self-signed root, with no passphrase on the key (-nodes). Its two-day life is enough for
    // one run.
    const std::string req = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 ";
    // The && chain stops at the first command that fails. The CA keys and server.csr must exist
    // before Issue signs with them. All three server certificates share server.key, which is why
    // every TlsServer loads that one key.
    ok_ = Run(req + "-keyout " + d + "/ca.key -out " + d + "/ca.crt -subj /CN=vezorad-test-ca" + quiet) &&
          Run(req + "-keyout " + d + "/rogue.key -out " + d + "/rogue.crt -subj /CN=rogue-ca" + quiet) &&
          Run("openssl req -newkey rsa:2048 -nodes -keyout " + d + "/server.key -out " + d +
              "/server.csr -subj /CN=localhost" + quiet) &&
          Issue("good.crt", "ca", "DNS:localhost,IP:127.0.0.1") &&
          Issue("other-host.crt", "ca", "DNS:other.invalid") &&
          Issue("untrusted.crt", "rogue", "DNS:localhost,IP:127.0.0.1");
  }
  // Removes the whole folder, keys included.
  ~Pki() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool ok() const { return ok_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  // std::system returns 0 only when the shell command exited with status 0, so any openssl error
  // makes the PKI not ok.
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
  bool Issue(const std::string& name, const std::string& ca, const std::string& names) {
    const std::string ext = Path(name + ".ext");
    // The doubled backslash reaches the shell as \n, which printf turns into the newline that ends
    // the extension line.
    if (!Run("printf 'subjectAltName=" + names + "\\n' > " + ext)) return false;
    return Run("openssl x509 -req -days 2 -in " + Path("server.csr") + " -CA " + Path(ca + ".crt") +
               " -CAkey " + Path(ca + ".key") + " -CAcreateserial -out " + Path(name) +
               " -extfile " + ext + " >/dev/null 2>&1");
  }

  std::string dir_;
  bool ok_ = false;
};

// What an HTTPS server saw of one request.
struct SeenRequest {
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Distinct values mark distinct TCP connections, which Connections counts.
  int remote_port = -1;  // the client's end of the connection it came on
};

// An HTTPS server on 127.0.0.1 answering POST /ws from a handler, recording
// every request it gets. Runs on its own thread until destroyed.
class TlsServer {
 public:
  using Answer = std::function<void(httplib::Response&)>;

  // `requests_per_connection`: how many requests one connection serves
  // before the server closes it.
  TlsServer(const std::string& cert, const std::string& key, Answer answer,
            std::size_t requests_per_connection = 100)
      : server_(cert.c_str(), key.c_str()), answer_(std::move(answer)) {
    // After this many requests on one connection the server closes it. The closed-connection pool
    // test passes 1.
    server_.set_keep_alive_max_count(requests_per_connection);
    Start();
  }
  // Builds the TLS context from a callback instead of files, as DhOnlySetup needs. No keep-alive
  // count is set here, so the library default applies.
  TlsServer(const std::function<bool(SSL_CTX&)>& setup, Answer answer)
      : server_(setup), answer_(std::move(answer)) {
    Start();
  }
  ~TlsServer() {
    // stop makes listen_after_bind return on the server thread, so the join that follows ends.
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  bool ready() const { return ready_; }
  int port() const { return port_; }
  // Returns a copy taken under the lock, because the handler appends from server threads.
  std::vector<SeenRequest> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  void Start() {
    // is_valid is false when the certificate or key failed to load. The server then never starts
    // and ready() stays false.
    if (!server_.is_valid()) return;
    // An idle connection is closed by the server after one second. The pool tests run their
    // exchanges back to back, well inside that.
    server_.set_keep_alive_timeout(1);
    server_.Post("/ws", [this](const httplib::Request& req, httplib::Response& res) {
      SeenRequest seen;
      // Headers are copied in the order httplib stores them, and HeaderValue returns the first one
      // with a matching name.
      for (const auto& [name, value] : req.headers) seen.headers.emplace_back(name, value);
      seen.body = req.body;
      seen.remote_port = req.remote_port;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(std::move(seen));
      }
      answer_(res);
    });
    // Takes any free port on loopback; a failure gives a value of zero or less, and ready() then
    // stays false.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Polls at most 500 × 10 ms = 5 s for the listener thread to come up. Tests ASSERT on ready()
    // rather than racing the first connect.
    for (int i = 0; i < 500 && !server_.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ready_ = server_.is_running();
  }

  httplib::SSLServer server_;
  Answer answer_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::thread thread_;
  int port_ = 0;
  bool ready_ = false;
};

// Server context offering only DHE with the 1024-bit group over TLS 1.2.
std::function<bool(SSL_CTX&)> DhOnlySetup(const Pki& pki) {
  // Captures pki by reference, so the Pki must outlive every call of the returned setup. The
  // suite's pki_ lives until TearDownTestSuite.
  return [&pki](SSL_CTX& ctx) {
    // The cipher list set next applies only up to TLS 1.2, so capping the version makes it the
    // only key exchange on offer.
    if (SSL_CTX_set_max_proto_version(&ctx, TLS1_2_VERSION) != 1) return false;
    // The server itself must accept the small group it offers.
    if (SSL_CTX_set_cipher_list(&ctx, "DHE-RSA-AES128-GCM-SHA256:@SECLEVEL=1") != 1) return false;
    if (SSL_CTX_use_certificate_chain_file(&ctx, pki.Path("good.crt").c_str()) != 1) return false;
    if (SSL_CTX_use_PrivateKey_file(&ctx, pki.Path("server.key").c_str(), SSL_FILETYPE_PEM) != 1) {
      return false;
    }
    // A length of -1 makes the BIO read the NUL-terminated string.
    BIO* bio = BIO_new_mem_buf(kDh1024Pem, -1);
    EVP_PKEY* dh = PEM_read_bio_Parameters(bio, nullptr);
    // The BIO is freed at once; the parsed key does not need it.
    BIO_free(bio);
    if (dh == nullptr) return false;
    // set0 takes ownership only on success; on failure the key is still ours and must be freed.
    if (SSL_CTX_set0_tmp_dh_pkey(&ctx, dh) != 1) {
      EVP_PKEY_free(dh);
      return false;
    }
    return true;
  };
}

// The match is exact and case-sensitive. "<absent>" tells a missing header apart from one sent
// with an empty value.
std::string HeaderValue(const SeenRequest& seen, const std::string& name) {
  for (const auto& [n, v] : seen.headers) {
    if (n == name) return v;
  }
  return "<absent>";
}

// Trusts only the throw-away CA, so a connection succeeds only against certificates it issued.
HttpConfig TestConfig(const Pki& pki) {
  HttpConfig config;
  config.ca_file = pki.Path("ca.crt");
  config.connect_timeout = 5;
  config.timeout = 20;
  return config;
}

// Runs one post that must fail; the failure it raised, or a code of -1 when
// none came.
SendFailure PostExpectingFailure(const HttpConfig& config, const std::string& url) {
  auto client = MakeCurlHttpClient(config);
  // -2 keeps "no client" apart from -1 "the post succeeded". Either way the test fails on the code
  // it checks.
  if (!client) return SendFailure(-2, "no client");
  try {
    // The response is thrown away; only the exception matters.
    client->Post(url, kSoapHeaders, "<x/>");
  } catch (const SendFailure& failure) {
    return failure;
  }
  return SendFailure(-1, "no failure");
}

// ============================================================ the wire

class HttpWireTest : public ::testing::Test {
 protected:
  // One config shared by the plain-HTTP tests. A test that needs another timeout copies it and
  // changes the copy.
  HttpConfig config_{"", 5, 20, ""};
};

// Checks the exact bytes on the wire: libcurl's Host and Accept come first, then the caller's
// headers in the given order, an empty-valued header as "X-Empty:", no Expect, and Content-Length
// counted after conversion.
TEST_F(HttpWireTest, HeadersGoOutInOrderAndBodyAsUtf8) {
  RawHttpServer server(RawResponse("HTTP/1.1 200 OK", "text/xml;charset=utf-8", "<ok/>"));
  auto client = MakeCurlHttpClient(config_);
  ASSERT_NE(client, nullptr);
  std::vector<HttpHeader> headers = kSoapHeaders;
  headers.push_back({"X-Empty", ""});
  // "Peña €" in 1252: n-tilde 0xF1, euro sign 0x80.
  HttpResponse response = client->Post(LocalUrl("http", server.port()), headers,
                                       "<x>Pe\xF1" "a \x80</x>");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<ok/>");

  // Each of the two 1252 bytes grows when converted: 0xF1 becomes two bytes and 0x80 three. The
  // 13-byte body therefore goes out as 16 bytes, and that 16 is the Content-Length expected.
  const std::string wire_body = "<x>Pe\xC3\xB1" "a \xE2\x82\xAC</x>";
  const std::string expected =
      "POST /ws HTTP/1.1\r\n"
      "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
      "Accept: */*\r\n"
      "SOAPAction: None\r\n"
      "Content-Type: text/xml;charset=UTF-8\r\n"
      "Connection: Keep-Alive\r\n"
      "X-Empty:\r\n"
      "Content-Length: " + std::to_string(wire_body.size()) + "\r\n"
      "\r\n" + wire_body;
  // Request() joins the server thread first, so the whole request has been recorded.
  EXPECT_EQ(server.Request(), expected);
}

// RawHttpServer never sends a 100 Continue, so the body must follow the head at once with no
// Expect header.
TEST_F(HttpWireTest, LargeBodyIsSentWithoutWaitingForContinue) {
  RawHttpServer server(RawResponse("HTTP/1.1 200 OK", "text/xml", "<ok/>"));
  auto client = MakeCurlHttpClient(config_);
  ASSERT_NE(client, nullptr);
  // 1536 × 1024 = 1572864 bytes, the Content-Length looked for below.
  const std::string body(1536 * 1024, 'a');
  HttpResponse response = client->Post(LocalUrl("http", server.port()), kSoapHeaders, body);
  EXPECT_EQ(response.body, "<ok/>");
  const std::string& request = server.Request();
  const std::size_t end = request.find("\r\n\r\n");
  ASSERT_NE(end, std::string::npos);
  // The head keeps its last CRLF, so the search below matches Content-Length even when it is the
  // final header.
  const std::string head = request.substr(0, end + 2);
  EXPECT_EQ(head.find("Expect"), std::string::npos) << head;
  EXPECT_NE(head.find("\r\nContent-Length: 1572864\r\n"), std::string::npos) << head;
  EXPECT_EQ(request.substr(end + 4), body);
}

struct AnswerCase {
  const char* name;
  const char* status_line;
  const char* content_type;  // "" sends no Content-Type header
  // Kept as std::string so bytes such as 0x80 and cut sequences need no terminator handling.
  std::string body;          // bytes on the wire
  long status;
  std::string expected;      // 1252 text handed back
};

// Per the cases: UTF-8 is assumed unless a known charset is named; characters 1252 cannot hold
// become '?', as does a cut UTF-8 sequence; a byte order mark is dropped; and Latin-1 bytes
// 0x80–0x9F, control codes there, become '?'.
TEST_F(HttpWireTest, AnswersAreDecodedByTheirDeclaredCharset) {
  const std::vector<AnswerCase> cases = {
      {"utf-8 declared", "HTTP/1.1 200 OK", "text/xml;charset=utf-8",
       "<a>Pe\xC3\xB1" "a \xE2\x82\xAC</a>", 200, "<a>Pe\xF1" "a \x80</a>"},
      {"no charset means utf-8", "HTTP/1.1 200 OK", "text/xml", "<a>\xC3\xB1</a>", 200,
       "<a>\xF1</a>"},
      {"no content type means utf-8", "HTTP/1.1 200 OK", "", "\xC3\xA9t\xC3\xA9", 200,
       "\xE9t\xE9"},
      {"cyrillic letter becomes ?", "HTTP/1.1 200 OK", "text/xml; charset=UTF-8",
       "<a>\xD0\x96x</a>", 200, "<a>?x</a>"},
      {"chinese letter becomes ?", "HTTP/1.1 200 OK", "text/xml;charset=utf-8",
       "\xE4\xB8\xAD", 200, "?"},
      {"byte order mark dropped", "HTTP/1.1 200 OK", "text/xml;charset=utf-8",
       "\xEF\xBB\xBF<a/>", 200, "<a/>"},
      {"cut utf-8 sequence becomes ?", "HTTP/1.1 200 OK", "text/xml;charset=utf-8", "a\xC3", 200,
       "a?"},
      {"latin-1 quoted, parameter name in capitals", "HTTP/1.1 200 OK",
       "text/xml; Charset=\"ISO-8859-1\"", "\xF1\xE9", 200, "\xF1\xE9"},
      {"latin-1 control range becomes ?", "HTTP/1.1 200 OK", "text/xml;charset=iso-8859-1",
       std::string("a\x80" "b"), 200, "a?b"},
      {"windows-1252 kept", "HTTP/1.1 200 OK", "text/xml;charset=windows-1252", "\x80\xF1", 200,
       "\x80\xF1"},
      {"unknown charset read as utf-8", "HTTP/1.1 200 OK", "text/xml;charset=x-unknown",
       "\xC3\xB1", 200, "\xF1"},
      {"soap fault with status 500", "HTTP/1.1 500 Internal Server Error",
       "text/xml;charset=utf-8", "<soap:Fault><faultstring>f</faultstring></soap:Fault>", 500,
       "<soap:Fault><faultstring>f</faultstring></soap:Fault>"},
      {"empty answer", "HTTP/1.1 200 OK", "text/xml;charset=utf-8", "", 200, ""},
      {"empty answer with error status", "HTTP/1.1 503 Service Unavailable", "", "", 503, ""},
      {"plain-text answer of an HTTP/1.0 gateway", "HTTP/1.0 200 OK", "",
       "The requested URL was rejected.", 200, "The requested URL was rejected."},
  };
  // Each case gets a fresh server, because RawHttpServer answers only one request.
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(RawResponse(c.status_line, c.content_type, c.body));
    auto client = MakeCurlHttpClient(config_);
    ASSERT_NE(client, nullptr);
    HttpResponse response = client->Post(LocalUrl("http", server.port()), kSoapHeaders, "<x/>");
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.expected);
  }
}

TEST_F(HttpWireTest, RedirectIsReturnedNotFollowed) {
  // The Location points at port 1, where nothing listens. Getting back 302 and "moved" shows the
  // client returned the redirect instead of following it.
  RawHttpServer server("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\n"
                       "Content-Length: 5\r\nConnection: close\r\n\r\nmoved");
  auto client = MakeCurlHttpClient(config_);
  ASSERT_NE(client, nullptr);
  HttpResponse response = client->Post(LocalUrl("http", server.port()), kSoapHeaders, "<x/>");
  EXPECT_EQ(response.status, 302);
  EXPECT_EQ(response.body, "moved");
}

// Writes each piece as a hex size line, the bytes and a CRLF; the last piece may be shorter, and a
// zero-size chunk ends the body. For example, 1001 bytes in pieces of 100 give ten "64" chunks and
// one "1" chunk.
std::string ChunkedResponse(std::string_view body, std::size_t chunk) {
  std::string out =
      "HTTP/1.1 200 OK\r\nContent-Type: text/xml;charset=utf-8\r\n"
      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::string_view part = body.substr(at, chunk);
    char size[32];
    // %zx prints the size_t length in lowercase hex, the form chunk sizes take.
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size;
    out.append(part);
    out += "\r\n";
  }
  return out + "0\r\n\r\n";
}

// The bound counts the bytes as they arrive, before conversion, whether the
// length is announced or not; an announced length past it is refused before
// any of the body is taken, a body of exactly the bound is taken whole.
TEST_F(HttpWireTest, AnAnswerPastTheBoundIsAbandoned) {
  const std::string fits(1000, 'a');
  const std::string past(1001, 'a');
  // 600 two-byte characters: 1200 bytes on the wire, 600 once converted.
  std::string accented;
  // 1200 bytes on the wire exceed the bound of 1000 even though the 600 converted bytes would fit;
  // the "counted before conversion" case depends on this.
  for (int i = 0; i < 600; ++i) accented += "\xC3\xB1";
  struct Case {
    const char* name;
    std::string response;
    std::uint64_t bound;
    bool refused;
  } cases[] = {
      {"announced, at the bound", RawResponse("HTTP/1.1 200 OK", "text/xml", fits), 1000, false},
      {"announced, past the bound", RawResponse("HTTP/1.1 200 OK", "text/xml", past), 1000, true},
      {"chunked, at the bound", ChunkedResponse(fits, 100), 1000, false},
      {"chunked, past the bound", ChunkedResponse(past, 100), 1000, true},
      {"chunked, one piece past", ChunkedResponse(past, 2000), 1000, true},
      {"counted before conversion", ChunkedResponse(accented, 64), 1000, true},
      {"no bound", ChunkedResponse(past, 100), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(c.response);
    auto client = MakeCurlHttpClient(config_);
    ASSERT_NE(client, nullptr);
    // A bound of 0 means no bound, as the "no bound" case shows.
    client->LimitAnswer(c.bound);
    try {
      const HttpResponse response =
          client->Post(LocalUrl("http", server.port()), kSoapHeaders, "<x/>");
      EXPECT_FALSE(c.refused) << response.body.size();
      // Only refused cases throw, so this runs only for accepted ones. Of those, only the
      // unbounded chunked case carries the 1001-byte body; every other accepted case carries 1000.
      EXPECT_EQ(response.body, c.response.find("Transfer") != std::string::npos &&
                                       c.bound == 0
                                   ? past
                                   : fits);
    } catch (const AnswerTooLarge& failure) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(failure.limit_bytes(), c.bound);
      EXPECT_EQ(failure.code(), 23);  // CURLE_WRITE_ERROR: abandoned by the program
    }
  }
}

// A body of unknown length gathered in parts arrives whole and in order.
TEST_F(HttpWireTest, AChunkedBodyOfManyPartsArrivesWhole) {
  std::string body;
  // Builds "0,1,2,…" until the text passes 3 × 2^20 + 12345 = 3158073 bytes. The 7000-byte pieces,
  // about 450 of them, end in the middle of numbers.
  for (int i = 0; body.size() < (3u << 20) + 12345; ++i) body += std::to_string(i) + ",";
  RawHttpServer server(ChunkedResponse(body, 7000));
  auto client = MakeCurlHttpClient(config_);
  ASSERT_NE(client, nullptr);
  // A bound equal to the body size is accepted, because a body of exactly the bound is taken
  // whole.
  client->LimitAnswer(body.size());
  EXPECT_EQ(client->Post(LocalUrl("http", server.port()), kSoapHeaders, "<x/>").body, body);
}

// Asked to, the client splits the answer between tags as it arrives, and
// calls its hold once, past the mark, before it takes the rest: the body
// comes whole either way, announced or chunked, cut anywhere.
TEST_F(HttpWireTest, AnAnswerIsSplitAndHeldAsItArrives) {
  std::string body;
  for (int i = 0; body.size() < (3u << 20); ++i) body += "<r><n>" + std::to_string(i) + "</n></r>";
  // The client's splitting done piece by piece as the answer arrives must equal SplitTags run over
  // the whole body at once.
  const std::string split = SplitTags(body);
  struct Case {
    const char* name;
    std::string response;
  } cases[] = {
      {"announced", RawResponse("HTTP/1.1 200 OK", "text/xml", body)},
      {"chunked, cut inside tags", ChunkedResponse(body, 7001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server(c.response);
    auto client = MakeCurlHttpClient(config_);
    ASSERT_NE(client, nullptr);
    client->SplitAnswerTags(true);
    int holds = 0;
    // The mark is 64 << 10 = 65536 bytes. A body of over 3 MiB passes it, and the hold must run
    // exactly once, not once per piece.
    client->HoldAnswer(64 << 10, [&] { ++holds; });
    const HttpResponse response = client->Post(LocalUrl("http", server.port()), kSoapHeaders, "<x/>");
    EXPECT_EQ(holds, 1);
    // The size is compared first and the bodies through EXPECT_TRUE, so a failure does not print
    // megabytes of text.
    EXPECT_EQ(response.body.size(), split.size());
    EXPECT_TRUE(response.body == split);
  }
}

TEST_F(HttpWireTest, RefusedConnectionRaisesSendFailure) {
  // Binding and then closing yields a port that is surely free, so the connect is refused.
  int fd = ListeningSocket();
  ASSERT_GE(fd, 0);
  const int port = PortOf(fd);
  ::close(fd);  // nothing listens there any more
  SendFailure failure = PostExpectingFailure(config_, LocalUrl("https", port));
  // 7 is libcurl's "couldn't connect" code.
  EXPECT_EQ(failure.code(), 7);
  // Failure text has the form "<libcurl's text> (<code>): <detail>"; only the prefix is compared
  // because the detail varies.
  const std::string prefix =
      "Couldn't connect to server (7): Failed to connect to 127.0.0.1 port " +
      std::to_string(port);
  EXPECT_EQ(failure.text().substr(0, prefix.size()), prefix) << failure.text();
}

TEST_F(HttpWireTest, ServerThatNeverAnswersIsEndedByTheTimeout) {
  // The kernel completes the connection from the backlog; nobody ever
  // accepts it, so the handshake never gets an answer.
  int fd = ListeningSocket();
  ASSERT_GE(fd, 0);
  HttpConfig config = config_;
  config.timeout = 1;
  // HTTPS makes the client wait for a TLS answer that never comes, because nothing accepts the
  // connection. Only the one-unit timeout ends the wait, with code 28.
  SendFailure failure = PostExpectingFailure(config, LocalUrl("https", PortOf(fd)));
  ::close(fd);
  EXPECT_EQ(failure.code(), 28);
  EXPECT_EQ(failure.text().rfind("Timeout was reached (28): ", 0), 0u) << failure.text();
}

// ============================================================ HTTPS

class HttpsTest : public ::testing::Test {
 protected:
  // One PKI is made for the whole suite and shared by every HTTPS test.
  static void SetUpTestSuite() { pki_ = new Pki(); }
  static void TearDownTestSuite() {
    delete pki_;
    pki_ = nullptr;
  }
  // ASSERT in SetUp fails each test on its own when openssl could not build the PKI.
  void SetUp() override { ASSERT_TRUE(pki_->ok()) << "the openssl tool could not make the PKI"; }

  static Pki* pki_;
};
Pki* HttpsTest::pki_ = nullptr;

TEST_F(HttpsTest, ExchangeWithTrustedServer) {
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"), [](httplib::Response& res) {
    // "Peña" and a Cyrillic letter, in UTF-8.
    res.set_content("<r>Pe\xC3\xB1" "a \xD0\x96</r>", "text/xml;charset=utf-8");
  });
  ASSERT_TRUE(server.ready());
  auto client = MakeCurlHttpClient(TestConfig(*pki_));
  ASSERT_NE(client, nullptr);
  HttpResponse response =
      client->Post(LocalUrl("https", server.port()), kSoapHeaders, "<in0>\xE1\x80</in0>");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<r>Pe\xF1" "a ?</r>");

  std::vector<SeenRequest> seen = server.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(HeaderValue(seen[0], "SOAPAction"), "None");
  // The colon in kSoapHeaders must not reach the header name.
  EXPECT_EQ(HeaderValue(seen[0], "SOAPAction:"), "<absent>");
  EXPECT_EQ(HeaderValue(seen[0], "Content-Type"), "text/xml;charset=UTF-8");
  EXPECT_EQ(HeaderValue(seen[0], "Connection"), "Keep-Alive");
  EXPECT_EQ(HeaderValue(seen[0], "Expect"), "<absent>");
  EXPECT_EQ(seen[0].body, "<in0>\xC3\xA1\xE2\x82\xAC</in0>");
}

TEST_F(HttpsTest, SoapFaultWithStatus500ComesBackAsTheBody) {
  const std::string fault =
      "<soapenv:Envelope><soapenv:Body><soapenv:Fault><faultcode>ns1:cms.bad</faultcode>"
      "<faultstring>Firma inv\xC3\xA1lida</faultstring></soapenv:Fault></soapenv:Body>"
      "</soapenv:Envelope>";
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"),
                   [&fault](httplib::Response& res) {
                     res.status = 500;
                     res.set_content(fault, "text/xml;charset=utf-8");
                   });
  ASSERT_TRUE(server.ready());
  auto client = MakeCurlHttpClient(TestConfig(*pki_));
  ASSERT_NE(client, nullptr);
  HttpResponse response = client->Post(LocalUrl("https", server.port()), kSoapHeaders, "<x/>");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(response.body,
            "<soapenv:Envelope><soapenv:Body><soapenv:Fault><faultcode>ns1:cms.bad</faultcode>"
            "<faultstring>Firma inv\xE1lida</faultstring></soapenv:Fault></soapenv:Body>"
            "</soapenv:Envelope>");
}

TEST_F(HttpsTest, EmptyAnswerComesBackEmpty) {
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"),
                   [](httplib::Response& res) { res.set_content("", "text/xml;charset=utf-8"); });
  ASSERT_TRUE(server.ready());
  auto client = MakeCurlHttpClient(TestConfig(*pki_));
  ASSERT_NE(client, nullptr);
  HttpResponse response = client->Post(LocalUrl("https", server.port()), kSoapHeaders, "<x/>");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "");
  // Exactly one request: an empty answer is not retried.
  EXPECT_EQ(server.Seen().size(), 1u);
}

struct RefusalCase {
  const char* name;
  const char* server_cert;
  // Clearing ca_file sends the client to the system's store, which does not hold the throw-away
  // CA.
  bool use_test_ca;  // false: the system's store
};

TEST_F(HttpsTest, ServersThatCannotBeVerifiedAreRefused) {
  const std::vector<RefusalCase> cases = {
      {"certificate from an unknown CA", "untrusted.crt", true},
      {"certificate for another host name", "other-host.crt", true},
      {"test CA absent from the system store", "good.crt", false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    TlsServer server(pki_->Path(c.server_cert), pki_->Path("server.key"),
                     [](httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    ASSERT_TRUE(server.ready());
    HttpConfig config = TestConfig(*pki_);
    if (!c.use_test_ca) config.ca_file.clear();
    SendFailure failure = PostExpectingFailure(config, LocalUrl("https", server.port()));
    // 60 is libcurl's code for a peer that failed verification.
    EXPECT_EQ(failure.code(), 60) << failure.text();
    EXPECT_EQ(failure.text().rfind("SSL peer certificate or SSH remote key was not OK (60): ", 0),
              0u)
        << failure.text();
    // Verification fails during the handshake, before any request is sent, so the server records
    // nothing.
    EXPECT_TRUE(server.Seen().empty());
  }
}

struct DhCase {
  const char* name;
  const char* tls_ciphers;
  bool reached;
};

// Per the cases: with no cipher list set, the client reaches a server that offers only the small
// group through one retry; a configured list is used as given, so "DEFAULT" fails while
// "DEFAULT@SECLEVEL=1" works.
TEST_F(HttpsTest, ServerWithOnlyA1024BitDhGroup) {
  const std::vector<DhCase> cases = {
      {"default settings reach it through the one retry", "", true},
      {"a configured cipher list that allows it is used", "DEFAULT@SECLEVEL=1", true},
      {"a configured cipher list replaces the retry", "DEFAULT", false},
  };
  for (const DhCase& c : cases) {
    SCOPED_TRACE(c.name);
    TlsServer server(DhOnlySetup(*pki_), [](httplib::Response& res) {
      res.set_content("<loginCmsReturn>ok</loginCmsReturn>", "text/xml;charset=utf-8");
    });
    ASSERT_TRUE(server.ready());
    HttpConfig config = TestConfig(*pki_);
    config.tls_ciphers = c.tls_ciphers;
    if (c.reached) {
      auto client = MakeCurlHttpClient(config);
      ASSERT_NE(client, nullptr);
      HttpResponse response =
          client->Post(LocalUrl("https", server.port()), kSoapHeaders, "<in0>abc</in0>");
      EXPECT_EQ(response.status, 200);
      EXPECT_EQ(response.body, "<loginCmsReturn>ok</loginCmsReturn>");
      std::vector<SeenRequest> seen = server.Seen();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].body, "<in0>abc</in0>");
    } else {
      SendFailure failure = PostExpectingFailure(config, LocalUrl("https", server.port()));
      // 35 is libcurl's TLS connect error; "dh key too small" is the OpenSSL reason carried in the
      // detail.
      EXPECT_EQ(failure.code(), 35) << failure.text();
      EXPECT_EQ(failure.text().rfind("SSL connect error (35): ", 0), 0u) << failure.text();
      EXPECT_NE(failure.text().find("dh key too small"), std::string::npos) << failure.text();
      EXPECT_TRUE(server.Seen().empty());
    }
  }
}

// ============================================================ connection pool

// The distinct client ports the requests came from: one per connection.
std::set<int> Connections(const std::vector<SeenRequest>& seen) {
  // A set drops repeated ports, so its size is the number of connections used.
  std::set<int> ports;
  for (const SeenRequest& request : seen) ports.insert(request.remote_port);
  return ports;
}

// Each exchange: one client, one post, the client released.
void Exchange(CurlConnectionPool& pool, int port) {
  // The client is released when this function returns, which gives its handle back to the pool for
  // the next exchange.
  std::unique_ptr<HttpClient> client = pool.CreateClient();
  ASSERT_NE(client, nullptr);
  HttpResponse response = client->Post(LocalUrl("https", port), kSoapHeaders, "<page/>");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<ok>page</ok>");
}

// A fixed answer that Exchange checks for.
TlsServer::Answer Echo() {
  return [](httplib::Response& res) { res.set_content("<ok>page</ok>", "text/xml"); };
}

TEST_F(HttpsTest, ThePoolsClientsGoOutOnOneConnection) {
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"), Echo());
  ASSERT_TRUE(server.ready());
  CurlConnectionPool pool(TestConfig(*pki_));
  // The exchanges run one after another, each client released before the next is made, so all five
  // reuse one handle and its connection.
  for (int page = 0; page < 5; ++page) Exchange(pool, server.port());
  EXPECT_EQ(server.Seen().size(), 5u);
  EXPECT_EQ(Connections(server.Seen()).size(), 1u);
  // The one handle is back on the shelf once every client has been released.
  EXPECT_EQ(pool.IdleHandles(), 1u);
}

// The contrast: each client here has its own handle, and its connection closes with it, so three
// posts use three connections.
TEST_F(HttpsTest, ClientsOfTheirOwnEachOpenAConnection) {
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"), Echo());
  ASSERT_TRUE(server.ready());
  for (int page = 0; page < 3; ++page) {
    auto client = MakeCurlHttpClient(TestConfig(*pki_));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Post(LocalUrl("https", server.port()), kSoapHeaders, "page").body,
              "<ok>page</ok>");
  }
  EXPECT_EQ(Connections(server.Seen()).size(), 3u);
}

TEST_F(HttpsTest, EachHostKeepsItsConnectionBetweenExchangesToTheOther) {
  TlsServer login(pki_->Path("good.crt"), pki_->Path("server.key"), Echo());
  TlsServer service(pki_->Path("good.crt"), pki_->Path("server.key"), Echo());
  ASSERT_TRUE(login.ready());
  ASSERT_TRUE(service.ready());
  CurlConnectionPool pool(TestConfig(*pki_));
  // Alternating hosts on one reused handle: the handle keeps a connection to each host, so neither
  // is reopened.
  for (int round = 0; round < 3; ++round) {
    Exchange(pool, login.port());
    Exchange(pool, service.port());
  }
  EXPECT_EQ(login.Seen().size(), 3u);
  EXPECT_EQ(service.Seen().size(), 3u);
  EXPECT_EQ(Connections(login.Seen()).size(), 1u);
  EXPECT_EQ(Connections(service.Seen()).size(), 1u);
}

TEST_F(HttpsTest, AConnectionTheServerClosedIsOpenedAgain) {
  // The server closes every connection after one request; the pooled handle must open a new
  // connection each time instead of failing.
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"), Echo(),
                   /*requests_per_connection=*/1);
  ASSERT_TRUE(server.ready());
  CurlConnectionPool pool(TestConfig(*pki_));
  for (int page = 0; page < 3; ++page) Exchange(pool, server.port());
  EXPECT_EQ(server.Seen().size(), 3u);
  EXPECT_EQ(Connections(server.Seen()).size(), 3u);
}

TEST_F(HttpsTest, ClientsInUseTogetherHaveHandlesOfTheirOwn) {
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"), Echo());
  ASSERT_TRUE(server.ready());
  CurlConnectionPool pool(TestConfig(*pki_));
  {
    // Both clients are alive at once, so the pool must give each its own handle and none stays
    // idle.
    auto first = pool.CreateClient();
    auto second = pool.CreateClient();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Post(LocalUrl("https", server.port()), kSoapHeaders, "a").body,
              "<ok>page</ok>");
    EXPECT_EQ(second->Post(LocalUrl("https", server.port()), kSoapHeaders, "b").body,
              "<ok>page</ok>");
    EXPECT_EQ(pool.IdleHandles(), 0u);
  }
  EXPECT_EQ(Connections(server.Seen()).size(), 2u);
  // Both handles return when the clients go out of scope.
  EXPECT_EQ(pool.IdleHandles(), 2u);
}

TEST_F(HttpsTest, AServerThatCannotBeVerifiedIsRefusedOnEveryExchange) {
  // A refused handshake leaves no connection behind for the next client.
  TlsServer server(pki_->Path("untrusted.crt"), pki_->Path("server.key"), Echo());
  ASSERT_TRUE(server.ready());
  CurlConnectionPool pool(TestConfig(*pki_));
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto client = pool.CreateClient();
    ASSERT_NE(client, nullptr);
    try {
      client->Post(LocalUrl("https", server.port()), kSoapHeaders, "page");
      // Reached only when the post returns normally.
      ADD_FAILURE() << "no failure";
    } catch (const SendFailure& failure) {
      EXPECT_EQ(failure.code(), 60) << failure.text();
    }
  }
  EXPECT_TRUE(server.Seen().empty());
}

TEST_F(HttpsTest, AClientMayOutliveItsPool) {
  TlsServer server(pki_->Path("good.crt"), pki_->Path("server.key"), Echo());
  ASSERT_TRUE(server.ready());
  std::unique_ptr<HttpClient> client;
  {
    // The pool is destroyed while a client it made is still held. The client keeps its handle and
    // closes it when reset.
    CurlConnectionPool pool(TestConfig(*pki_));
    Exchange(pool, server.port());
    client = pool.CreateClient();
  }
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->Post(LocalUrl("https", server.port()), kSoapHeaders, "page").body,
            "<ok>page</ok>");
  client.reset();
  // One request from the Exchange and one from the client that outlived the pool.
  EXPECT_EQ(server.Seen().size(), 2u);
}

}  // namespace
}  // namespace vezorad::platform
