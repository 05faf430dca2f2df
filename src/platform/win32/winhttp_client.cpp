// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/winhttp_client.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>
// clang-format on

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/error_numbers.h"
#include "platform/win32/interrupts.h"
#include "platform/win32/wide_text.h"
#include "util/answer_body.h"
#include "util/body_charset.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A WinHTTP handle closed with its owner unless already closed.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void Close() {
    if (h_ != nullptr) ::WinHttpCloseHandle(h_);
    h_ = nullptr;
  }
  // The handle was closed elsewhere (the certificate check's abort).
  void Forget() { h_ = nullptr; }

 private:
  HINTERNET h_ = nullptr;
};

struct StoreDeleter {
  void operator()(void* store) const { ::CertCloseStore(static_cast<HCERTSTORE>(store), 0); }
};
using Store = std::unique_ptr<void, StoreDeleter>;

// WSAETIMEDOUT: some WinHTTP implementations (wine's) hand the socket's own
// time-out through instead of their own.
constexpr DWORD kSocketTimeout = 10060;

[[noreturn]] void Fail(DWORD error, const std::string& detail = std::string()) {
  if (error == kSocketTimeout) error = ERROR_WINHTTP_TIMEOUT;
  // Until the body starts to go out the server cannot have the request; the
  // exchange marks the failures after that point itself.
  throw SendFailure(static_cast<int>(error), SendFailureText(error, detail),
                    /*may_have_arrived=*/false);
}

// Windows' words for the WinHTTP errors an exchange ends with, for systems
// whose winhttp.dll carries no message table (wine).
const char* KnownWinHttpWords(unsigned long error) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT: return "The operation timed out";
    case ERROR_WINHTTP_INVALID_URL: return "The URL is invalid";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "The URL does not use a recognized protocol";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "The server name or address could not be resolved";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "The operation was canceled";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "A connection with the server could not be established";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "The connection with the server was terminated abnormally";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "The server returned an invalid or unrecognized response";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      return "An error occurred in the secure channel support";
    case ERROR_WINHTTP_SECURE_FAILURE: return "A security error occurred";
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      return "The host name in the certificate is invalid or does not match";
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: return "The date in the certificate is invalid or has expired";
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      return "A certificate chain was processed, but terminated in a root certificate which is not trusted";
    default: return nullptr;
  }
}

// The bytes of a file named in 1252; nullopt-like failure through `error`.
bool ReadWholeFile(const std::string& path, std::string* out, DWORD* error) {
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = ::GetLastError();
    return false;
  }
  char buffer[16384];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) {
      *error = ::GetLastError();
      ::CloseHandle(file);
      return false;
    }
    if (read == 0) break;
    out->append(buffer, read);
  }
  ::CloseHandle(file);
  return true;
}

// The certificates of a PEM file in a memory store. A file that cannot be
// read or holds no certificate fails the exchange before anything is sent.
Store LoadCaStore(const std::string& path) {
  std::string pem;
  DWORD error = 0;
  if (!ReadWholeFile(path, &pem, &error)) {
    Fail(ERROR_WINHTTP_SECURE_FAILURE, "CA file " + path + ": " + SystemErrorText(error));
  }
  Store store(::CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!store) Fail(::GetLastError());
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  int added = 0;
  std::size_t pos = pem.find(kBegin);
  while (pos != std::string::npos) {
    const std::size_t end = pem.find(kEnd, pos);
    if (end == std::string::npos) break;
    const std::string block = pem.substr(pos, end + kEnd.size() - pos);
    DWORD size = 0;
    if (::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                               CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr) &&
        size > 0) {
      std::vector<BYTE> der(size);
      if (::CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                                 CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr) &&
          ::CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, der.data(), size,
                                             CERT_STORE_ADD_USE_EXISTING, nullptr)) {
        ++added;
      }
    }
    pos = pem.find(kBegin, end);
  }
  if (added == 0) {
    Fail(ERROR_WINHTTP_SECURE_FAILURE, "CA file " + path + ": no certificate");
  }
  return store;
}

// The outcome of the check of the server's chain against the CA file.
struct ChainCheck {
  HCERTSTORE ca_store = nullptr;  // nullptr: the Windows store decides alone
  std::wstring host;              // the name the certificate must carry
  bool done = false;              // the check ran
  DWORD error = 0;                // 0 trusted; else a CERT_E_ / TRUST_E_ value
  bool closed = false;            // the request handle was closed to abort
};

// 0 when the server's certificate chains to one of the CA file's
// certificates and passes the TLS server checks (name, validity, usage,
// signatures); else the reason. The chain may run on to a root the CA file
// does not hold: a CA file's intermediate is a trust anchor, as with the
// Linux client.
DWORD VerifyAgainstCaFile(HINTERNET request, const ChainCheck& check) {
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof server;
  if (!::WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) ||
      server == nullptr) {
    return static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
  }
  Store pool(::CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (pool) {
    ::CertAddStoreToCollection(pool.get(), check.ca_store, 0, 0);
    // The intermediates the server sent travel with its certificate.
    if (server->hCertStore != nullptr) ::CertAddStoreToCollection(pool.get(), server->hCertStore, 0, 0);
  }
  char server_auth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {server_auth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  DWORD result = static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
  if (::CertGetCertificateChain(nullptr, server, nullptr, pool.get(), &para, 0, nullptr, &chain) &&
      chain != nullptr && chain->cChain > 0) {
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    bool anchored = false;
    for (DWORD i = 0; i < simple->cElement && !anchored; ++i) {
      PCCERT_CONTEXT found =
          ::CertFindCertificateInStore(check.ca_store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                       simple->rgpElement[i]->pCertContext, nullptr);
      if (found != nullptr) {
        anchored = true;
        ::CertFreeCertificateContext(found);
      }
    }
    if (anchored) {
      // Trust comes from the anchor found above; everything else the TLS
      // server policy checks still applies.
      SSL_EXTRA_CERT_CHAIN_POLICY_PARA extra{};
      extra.cbSize = sizeof extra;
      extra.dwAuthType = AUTHTYPE_SERVER;
      extra.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      extra.pwszServerName = const_cast<wchar_t*>(check.host.c_str());
      CERT_CHAIN_POLICY_PARA policy{};
      policy.cbSize = sizeof policy;
      policy.pvExtraPolicyPara = &extra;
      CERT_CHAIN_POLICY_STATUS status{};
      status.cbSize = sizeof status;
      if (::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
        result = status.dwError;
      }
    }
  }
  if (chain != nullptr) ::CertFreeCertificateChain(chain);
  ::CertFreeCertificateContext(server);
  return result;
}

// What WinHTTP's own certificate check found wrong, in words.
std::string SecureFailureDetail(DWORD flags) {
  struct Reason {
    DWORD flag;
    const char* text;
  };
  static constexpr Reason kReasons[] = {
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED, "revocation could not be checked"},
      {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT, "invalid certificate"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED, "certificate revoked"},
      {WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA, "certificate authority not trusted"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID, "certificate name does not match the host"},
      {WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID, "certificate out of its validity"},
      {WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR, "secure channel error"},
  };
  std::string out;
  for (const Reason& r : kReasons) {
    if ((flags & r.flag) == 0) continue;
    if (!out.empty()) out += ", ";
    out += r.text;
  }
  return out;
}

// The state of one exchange, handed to the status callback.
struct Exchange {
  ChainCheck check;
  DWORD secure_failure_flags = 0;  // WinHTTP's reasons for refusing the server
};

// Runs on the calling thread (the request is synchronous). At
// SENDING_REQUEST the TLS handshake is done and nothing of the request has
// gone out: a server the CA file does not vouch for has the request closed
// there, so the exchange ends before any byte of it is sent.
void CALLBACK OnExchangeStatus(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID info,
                               DWORD length) {
  if (context == 0) return;
  auto* exchange = reinterpret_cast<Exchange*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_SENDING_REQUEST) {
    ChainCheck& check = exchange->check;
    if (check.ca_store == nullptr || check.done) return;
    check.done = true;
    check.error = VerifyAgainstCaFile(request, check);
    if (check.error != 0) {
      check.closed = true;
      ::WinHttpCloseHandle(request);
    }
  } else if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && info != nullptr &&
             length >= sizeof(DWORD)) {
    exchange->secure_failure_flags |= *static_cast<DWORD*>(info);
  }
}

// The proxy of the user's settings for `url` when WinHTTP cannot find it by
// itself (systems before Windows 8.1): Internet Options' manual proxy, or the
// automatic configuration (detection or script) asked for that address.
void ApplyUserProxy(HINTERNET session, HINTERNET request, const std::wstring& url) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&ie)) return;
  bool applied = false;
  if (ie.fAutoDetect || ie.lpszAutoConfigUrl != nullptr) {
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (ie.lpszAutoConfigUrl != nullptr) {
      options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
      options.lpszAutoConfigUrl = ie.lpszAutoConfigUrl;
    } else {
      options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
      options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO found{};
    if (::WinHttpGetProxyForUrl(session, url.c_str(), &options, &found)) {
      ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &found, sizeof found);
      applied = true;
      if (found.lpszProxy != nullptr) ::GlobalFree(found.lpszProxy);
      if (found.lpszProxyBypass != nullptr) ::GlobalFree(found.lpszProxyBypass);
    }
  }
  if (!applied && ie.lpszProxy != nullptr) {
    WINHTTP_PROXY_INFO manual{};
    manual.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    manual.lpszProxy = ie.lpszProxy;
    manual.lpszProxyBypass = ie.lpszProxyBypass;
    ::WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &manual, sizeof manual);
  }
  if (ie.lpszAutoConfigUrl != nullptr) ::GlobalFree(ie.lpszAutoConfigUrl);
  if (ie.lpszProxy != nullptr) ::GlobalFree(ie.lpszProxy);
  if (ie.lpszProxyBypass != nullptr) ::GlobalFree(ie.lpszProxyBypass);
}

std::wstring QueryHeader(HINTERNET request, DWORD which) {
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::wstring();
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return std::wstring();
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Header text is ASCII on the wire; WinHTTP takes it as UTF-16.
std::string NarrowAscii(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// One header line as WinHTTP takes it: a name given with a trailing colon
// goes out without it (the colon is the separator).
std::wstring HeaderLine(const HttpHeader& header) {
  std::string_view name = header.name;
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  return Cp1252ToWide(std::string(name) + ": " + header.value);
}

class WinHttpClient : public HttpClient {
 public:
  explicit WinHttpClient(HttpConfig config) : config_(std::move(config)) {}

  HttpResponse Post(const std::string& url, const std::vector<HttpHeader>& headers,
                    const std::string& body) override {
    return Send(L"POST", url, headers, body);
  }

  HttpResponse Get(const std::string& url) override { return Send(L"GET", url, {}, {}); }

 private:
  // One request with `verb`; the body (empty for a GET) goes out after the
  // server has been checked.
  HttpResponse Send(const wchar_t* verb, const std::string& url,
                    const std::vector<HttpHeader>& headers, const std::string& body) {
    if (const int signal = InterruptSignal()) throw Interrupted(signal);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(config_.timeout, 1L));
    Exchange exchange;
    Store ca_store;
    if (!config_.ca_file.empty()) {
      ca_store = LoadCaStore(config_.ca_file);
      exchange.check.ca_store = ca_store.get();
    }

    const std::wstring wide_url = Cp1252ToWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wide_url.c_str(), static_cast<DWORD>(wide_url.size()), 0, &parts)) {
      Fail(::GetLastError(), url);
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    exchange.check.host = host;

    // The system's proxy settings: Windows 8.1 and later find them by
    // themselves; older systems refuse that access type, and the user's
    // settings are then applied to the request.
    bool user_proxy = false;
    HINTERNET opened = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (opened == nullptr) {
      opened = ::WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0);
      user_proxy = true;
    }
    Handle session(opened);
    if (!session) Fail(::GetLastError());
    Handle connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) Fail(::GetLastError());
    Handle request(::WinHttpOpenRequest(connection.get(), verb, path.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) Fail(::GetLastError());
    if (user_proxy) ApplyUserProxy(session.get(), request.get(), wide_url);

    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD no_cookies = WINHTTP_DISABLE_COOKIES;
    ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_cookies, sizeof no_cookies);
    if (ca_store) {
      // The Windows store does not know the CA file's authorities: its
      // verdict on them is replaced by the check in OnExchangeStatus, which runs
      // before the request is sent. Every other check of the store stays.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) {
        Fail(::GetLastError());
      }
    }
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&exchange);
    if (!::WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
      Fail(::GetLastError());
    }
    if (::WinHttpSetStatusCallback(request.get(), &OnExchangeStatus,
                                   WINHTTP_CALLBACK_FLAG_SEND_REQUEST | WINHTTP_CALLBACK_FLAG_SECURE_FAILURE,
                                   0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      Fail(::GetLastError());
    }
    for (const HttpHeader& header : headers) {
      const std::wstring line = HeaderLine(header);
      if (!::WinHttpAddRequestHeaders(request.get(), line.c_str(), static_cast<DWORD>(line.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD)) {
        Fail(::GetLastError(), NarrowAscii(line));
      }
    }

    // The body goes out only after the request (and with it the check of
    // the server) has gone through: WinHTTP is told its length, not its bytes.
    const std::string wire_body = Cp1252ToUtf8(body);
    SetTimeouts(request.get(), deadline);
    const BOOL sent = ::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                           WINHTTP_NO_REQUEST_DATA, 0,
                                           static_cast<DWORD>(wire_body.size()), context);
    const DWORD send_error = sent ? 0 : ::GetLastError();
    if (exchange.check.closed) request.Forget();
    if (exchange.check.error != 0) {
      Fail(ERROR_WINHTTP_SECURE_FAILURE, SystemErrorText(exchange.check.error));
    }
    if (!sent) {
      if (send_error == ERROR_WINHTTP_SECURE_FAILURE) {
        Fail(send_error, SecureFailureDetail(exchange.secure_failure_flags));
      }
      Fail(send_error);
    }
    if (ca_store && !exchange.check.done) {
      // The check never ran: the body must not go to an unchecked server.
      Fail(ERROR_WINHTTP_SECURE_FAILURE, SystemErrorText(static_cast<DWORD>(CERT_E_UNTRUSTEDROOT)));
    }

    try {
      return SendBodyAndReceive(request.get(), wire_body, deadline);
    } catch (const SendFailure& failure) {
      // The body has begun to go out: the server may hold the request.
      throw SendFailure(failure.code(), failure.text(), /*may_have_arrived=*/true);
    }
  }

 private:
  // Writes the body, then waits for and reads the whole answer.
  HttpResponse SendBodyAndReceive(HINTERNET request_handle, const std::string& wire_body,
                                  Clock::time_point deadline) const {
    HINTERNET request = request_handle;
    std::string_view rest = wire_body;
    while (!rest.empty()) {
      SetTimeouts(request, deadline);
      DWORD written = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 20));
      if (!::WinHttpWriteData(request, rest.data(), want, &written)) Fail(::GetLastError());
      if (written == 0) Fail(ERROR_WINHTTP_CONNECTION_ERROR);
      rest.remove_prefix(written);
    }
    SetTimeouts(request, deadline);
    if (!::WinHttpReceiveResponse(request, nullptr)) Fail(::GetLastError());

    HttpResponse response;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      response.status = static_cast<long>(status);
    }
    const std::wstring length_text = QueryHeader(request, WINHTTP_QUERY_CONTENT_LENGTH);
    unsigned long long announced = 0;
    if (!length_text.empty()) {
      announced = std::wcstoull(length_text.c_str(), nullptr, 10);
      // An announced length past the bound is refused before any of the body.
      if (limit_ != 0 && announced > limit_) throw AnswerTooLarge(ERROR_FILE_TOO_LARGE, limit_);
    }
    AnswerBody body(BodyCharsetOf(NarrowAscii(QueryHeader(request, WINHTTP_QUERY_CONTENT_TYPE))),
                    split_tags_, announced, limit_);
    std::vector<char> buffer(64 * 1024);
    std::uint64_t received = 0;
    bool held = false;
    for (;;) {
      SetTimeouts(request, deadline);
      DWORD read = 0;
      if (!::WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
        Fail(::GetLastError());
      }
      if (read == 0) break;
      // Counted as received, before conversion: the transfer is abandoned at
      // the first piece past the bound (the handles close as Post unwinds).
      received += read;
      if (limit_ != 0 && received > limit_) throw AnswerTooLarge(ERROR_FILE_TOO_LARGE, limit_);
      body.Add(std::string_view(buffer.data(), read));
      if (hold_ && !held && received > hold_after_) {
        held = true;
        hold_();
      }
    }
    // A connection closed before the announced length arrived is a cut
    // transfer, never an answer: some WinHTTP versions report that end as a
    // plain end of data.
    if (received < announced) Fail(ERROR_WINHTTP_CONNECTION_ERROR);
    response.body = body.Finish();
    return response;
  }
  void LimitAnswer(std::uint64_t max_bytes) override { limit_ = max_bytes; }
  void SplitAnswerTags(bool split) override { split_tags_ = split; }
  void HoldAnswer(std::uint64_t after_bytes, std::function<void()> hold) override {
    hold_after_ = after_bytes;
    hold_ = std::move(hold);
  }

  // Each blocking step waits at most what is left of the exchange's time, and
  // connecting at most CONNECT_TIMEOUT too; nothing left is a time-out.
  // A run asked to stop abandons the exchange here, between its steps (a
  // step waiting for the server is not cut short).
  void SetTimeouts(HINTERNET request, Clock::time_point deadline) const {
    if (const int signal = InterruptSignal()) throw Interrupted(signal);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) Fail(ERROR_WINHTTP_TIMEOUT);
    const int wait = static_cast<int>(std::min<long long>(left, 0x7fffffff));
    const long long connect_ms = std::max(config_.connect_timeout, 1L) * 1000LL;
    const int connect = static_cast<int>(std::min<long long>(connect_ms, wait));
    if (!::WinHttpSetTimeouts(request, connect, connect, wait, wait)) Fail(::GetLastError());
    DWORD response_wait = static_cast<DWORD>(wait);
    ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_wait,
                       sizeof response_wait);
  }

  HttpConfig config_;
  std::uint64_t limit_ = 0;  // 0: answers unbounded
  bool split_tags_ = false;
  std::uint64_t hold_after_ = 0;
  std::function<void()> hold_;
};

}  // namespace

std::string WinHttpErrorText(unsigned long error) {
  if (error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST) {
    const HMODULE module = ::GetModuleHandleW(L"winhttp.dll");
    const std::string text = module == nullptr ? std::string() : MessageTableText(module, error);
    if (!text.empty()) return text;
    if (const char* words = KnownWinHttpWords(error)) return words;
  }
  return SystemErrorText(error);
}

std::string SendFailureText(unsigned long error, const std::string& detail) {
  std::string text = WinHttpErrorText(error) + " (" + std::to_string(error) + ")";
  if (!detail.empty()) text += ": " + detail;
  return text;
}

std::unique_ptr<HttpClient> MakeWinHttpClient(const HttpConfig& config) {
  return std::make_unique<WinHttpClient>(config);
}

}  // namespace vezorad::platform
