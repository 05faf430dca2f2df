// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/curl_http_client.h"

#include <curl/curl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/interrupts.h"
#include "util/answer_body.h"
#include "util/body_charset.h"
#include "util/codepage.h"

namespace vezorad::platform {
namespace {

// Cipher list of the one retry after a refused small Diffie-Hellman key.
constexpr const char* kLegacyDhCiphers = "DEFAULT@SECLEVEL=1";
// OpenSSL's reason when the server's DH group is below the security level.
constexpr std::string_view kDhKeyTooSmall = "dh key too small";

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Called by libcurl at least once a second while an exchange is under way:
// a run asked to stop abandons its exchange at once instead of waiting for
// the answer or the time-out.
int AbandonWhenInterrupted(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return InterruptSignal() != 0 ? 1 : 0;
}

// Asks for a large answer buffer to be backed by huge pages where the
// system gives them on request (transparent huge pages in "madvise" mode):
// one fault per 2 MiB instead of one per 4 KiB as the answer fills it (a
// long answer took about 30% less CPU with it). Only a hint: refused or not
// offered, the buffer is the same.
void AdviseHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (start + bytes) & ~(kHugePage - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// Where the body goes: an AnswerBody, converted to 1252 (and split between
// tags when the client is asked to) piece by piece as it arrives. The
// charset and the announced length are known at the first piece: curl has
// read the headers by then. With a bound, the bytes received are counted
// and the transfer stops at the first piece that passes it (or at once when
// the announced length does).
struct BodyTarget {
  CURL* curl = nullptr;
  std::uint64_t limit = 0;      // 0: none
  bool split_tags = false;
  std::uint64_t hold_after = 0;
  const std::function<void()>* hold = nullptr;  // called once past hold_after
  bool held = false;
  std::uint64_t received = 0;
  bool too_large = false;
  std::optional<AnswerBody> body;  // from the first piece on

  // False when the announced length is already past the bound.
  bool Start() {
    curl_off_t length = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
      length = 0;
    }
    if (limit != 0 && static_cast<std::uint64_t>(length) > limit) return false;
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    body.emplace(BodyCharsetOf(type != nullptr ? type : ""), split_tags,
                 static_cast<std::uint64_t>(length), limit, &AdviseHugePages);
    return true;
  }

  // False when the body has grown past the bound; nothing of that piece is kept.
  bool Add(std::string_view bytes) {
    if (!body && !Start()) return Refuse();
    received += bytes.size();
    if (limit != 0 && received > limit) return Refuse();
    body->Add(bytes);
    if (!held && hold != nullptr && *hold && received > hold_after) {
      held = true;
      (*hold)();
    }
    return true;
  }

  bool Refuse() {
    too_large = true;
    body.reset();
    return false;
  }

  std::string Finish() { return body ? body->Finish() : std::string(); }
};

size_t CollectBody(char* data, size_t size, size_t count, void* target) {
  // A short count makes curl abandon the transfer (CURLE_WRITE_ERROR).
  if (!static_cast<BodyTarget*>(target)->Add(std::string_view(data, size * count))) return 0;
  return size * count;
}

// One header line as curl takes it. A name given with a trailing colon goes
// out without it; an empty value needs curl's "Name;" form to be sent at all.
std::string HeaderLine(const HttpHeader& header) {
  std::string_view name = header.name;
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  std::string line = Cp1252ToUtf8(name);
  if (header.value.empty()) return line + ";";
  return line + ": " + Cp1252ToUtf8(header.value);
}

struct Attempt {
  CURLcode code = CURLE_OK;
  std::string error;         // curl's error buffer
  long status = 0;
  std::string body;          // converted to 1252 as it arrived
  long request_size = 0;     // bytes of the request sent (headers included)
  bool too_large = false;    // abandoned at the bound
};

}  // namespace

// The idle handles of a pool. Shared by the pool and its clients, so a
// client released after the pool still has somewhere to go (nowhere: the
// pool is gone and its handle is closed).
struct CurlConnectionPool::Shelf {
  std::mutex mutex;
  bool open = true;
  std::vector<Handle> idle;
};

namespace {

class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient(HttpConfig config, Handle handle,
                 std::shared_ptr<CurlConnectionPool::Shelf> shelf = nullptr)
      : config_(std::move(config)), handle_(std::move(handle)), shelf_(std::move(shelf)) {}
  ~CurlHttpClient() override {
    if (!shelf_) return;
    std::lock_guard<std::mutex> lock(shelf_->mutex);
    if (shelf_->open) shelf_->idle.push_back(std::move(handle_));
  }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpResponse Post(const std::string& url, const std::vector<HttpHeader>& headers,
                    const std::string& body) override {
    return Exchange(false, url, headers, body);
  }

  HttpResponse Get(const std::string& url) override { return Exchange(true, url, {}, {}); }

  void LimitAnswer(std::uint64_t max_bytes) override { limit_ = max_bytes; }
  void SplitAnswerTags(bool split) override { split_tags_ = split; }
  void HoldAnswer(std::uint64_t after_bytes, std::function<void()> hold) override {
    hold_after_ = after_bytes;
    hold_ = std::move(hold);
  }

 private:
  HttpResponse Exchange(bool get, const std::string& url, const std::vector<HttpHeader>& headers,
                        const std::string& body) {
    if (const int signal = InterruptSignal()) throw Interrupted(signal);
    const std::string wire_url = Cp1252ToUtf8(url);
    const std::string wire_body = Cp1252ToUtf8(body);
    HeaderList list;
    for (const HttpHeader& header : headers) Append(list, HeaderLine(header));
    // Without this curl would announce large bodies and wait for a 100 reply.
    if (!get) Append(list, "Expect:");

    const std::string& ciphers = config_.tls_ciphers;
    Attempt attempt = Run(handle_.get(), get, wire_url, list.get(), wire_body, ciphers);
    if (attempt.code != CURLE_OK && ciphers.empty() &&
        attempt.error.find(kDhKeyTooSmall) != std::string::npos) {
      // The server offers only a Diffie-Hellman group that OpenSSL's default
      // security level refuses. Try once more on a handle of its own, so the
      // lowered level applies to that one connection and nothing else.
      Handle retry(curl_easy_init());
      if (retry) {
        attempt = Run(retry.get(), get, wire_url, list.get(), wire_body, kLegacyDhCiphers);
      }
    }
    if (attempt.code == CURLE_ABORTED_BY_CALLBACK && InterruptSignal() != 0) {
      throw Interrupted(InterruptSignal());
    }
    if (attempt.too_large) throw AnswerTooLarge(static_cast<int>(attempt.code), limit_);
    if (attempt.code != CURLE_OK) {
      std::string text = curl_easy_strerror(attempt.code);
      text += " (" + std::to_string(static_cast<int>(attempt.code)) + ")";
      if (!attempt.error.empty()) text += ": " + attempt.error;
      // Nothing of the request went out (no connection, no TLS session):
      // the server cannot have it.
      throw SendFailure(static_cast<int>(attempt.code), Utf8ToCp1252(text),
                        /*may_have_arrived=*/attempt.request_size > 0);
    }
    return HttpResponse{attempt.status, std::move(attempt.body)};
  }

  static void Append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw SendFailure(CURLE_OUT_OF_MEMORY, "out of memory");
    list.release();
    list.reset(grown);
  }

  Attempt Run(CURL* curl, bool get, const std::string& url, curl_slist* headers,
              const std::string& body, const std::string& ciphers) {
    Attempt attempt;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (get) {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.ca_file.empty()) {
      curl_easy_setopt(curl, CURLOPT_CAINFO, config_.ca_file.c_str());
    }
    if (!ciphers.empty()) curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, ciphers.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, config_.connect_timeout);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, config_.timeout);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbandonWhenInterrupted);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CollectBody);
    BodyTarget target;
    target.curl = curl;
    target.limit = limit_;
    target.split_tags = split_tags_;
    target.hold_after = hold_after_;
    target.hold = &hold_;
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);

    attempt.code = curl_easy_perform(curl);
    attempt.error = error;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &attempt.request_size);
    attempt.too_large = target.too_large;
    if (attempt.code == CURLE_OK) {
      attempt.body = target.Finish();
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &attempt.status);
    }
    // The buffer dies with this frame; curl must not keep pointing at it.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    return attempt;
  }

  HttpConfig config_;
  std::uint64_t limit_ = 0;
  bool split_tags_ = false;
  std::uint64_t hold_after_ = 0;
  std::function<void()> hold_;
  Handle handle_;
  std::shared_ptr<CurlConnectionPool::Shelf> shelf_;  // where the handle goes back
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient(const HttpConfig& config) {
  InitCurlOnce();
  Handle handle(curl_easy_init());
  if (!handle) return nullptr;
  return std::make_unique<CurlHttpClient>(config, std::move(handle));
}

CurlConnectionPool::CurlConnectionPool(HttpConfig config)
    : config_(std::move(config)), shelf_(std::make_shared<Shelf>()) {}

CurlConnectionPool::~CurlConnectionPool() {
  std::vector<Handle> closing;
  {
    std::lock_guard<std::mutex> lock(shelf_->mutex);
    shelf_->open = false;
    closing.swap(shelf_->idle);
  }
}

std::unique_ptr<HttpClient> CurlConnectionPool::CreateClient() {
  InitCurlOnce();
  Handle handle;
  {
    std::lock_guard<std::mutex> lock(shelf_->mutex);
    if (!shelf_->idle.empty()) {
      handle = std::move(shelf_->idle.back());
      shelf_->idle.pop_back();
    }
  }
  if (!handle) handle.reset(curl_easy_init());
  if (!handle) return nullptr;
  return std::make_unique<CurlHttpClient>(config_, std::move(handle), shelf_);
}

std::size_t CurlConnectionPool::IdleHandles() const {
  std::lock_guard<std::mutex> lock(shelf_->mutex);
  return shelf_->idle.size();
}

}  // namespace vezorad::platform
