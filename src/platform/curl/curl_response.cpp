#include "platform/curl/curl_response.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/threads.h"

namespace platform::curl_backend {
namespace {

// Body bytes held between reads; the connection is paused while the buffer is this full.
constexpr std::size_t kBufferLimit = 256 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// A "Content-Length" value of ASCII digits (blanks around them allowed), or nothing for any other
// text and for a value too large to count.
std::optional<curl_off_t> length_value(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  curl_off_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value > (std::numeric_limits<curl_off_t>::max() - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool has_line_break_or_nul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The failure of a transfer by libcurl's result code. curl's own error text is never used: it
// can hold the URL.
HttpsError failure_of(CURLcode code, long os_errno) {
  const std::string message = "HTTPS transfer failed (transport code " + std::to_string(static_cast<int>(code)) + ")";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpsError(HttpsCause::kTimeout, message);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpsError(HttpsCause::kCertificate, message);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpsError(HttpsCause::kRefused, message);
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return HttpsError(HttpsCause::kDropped, message, static_cast<int>(os_errno));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return HttpsError(HttpsCause::kMalformed, message);
    case CURLE_COULDNT_CONNECT:
      if (os_errno != 0) return HttpsError(HttpsCause::kOs, message, static_cast<int>(os_errno));
      break;
    default:
      break;
  }
  return HttpsError(HttpsCause::kOther, message, static_cast<int>(os_errno));
}

template <class T>
void set(CURL* easy, CURLoption option, T value) {
  if (curl_easy_setopt(easy, option, value) != CURLE_OK)
    throw HttpsError(HttpsCause::kOther, "HTTPS client set-up failed (option " + std::to_string(option) + ")");
}

}  // namespace

void curl_global_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlResponse::CurlResponse(const HttpsRequest& request, TrustAndShare trust)
    : share_(std::move(trust.share)),
      request_url_(request.url),
      request_body_(request.body),
      trust_(std::move(trust.trust)),
      timeout_(request.timeout_seconds),
      abort_(request.abort) {
  curl_global_once();
  multi_.reset(curl_multi_init());
  easy_.reset(curl_easy_init());
  if (!multi_ || !easy_) throw HttpsError(HttpsCause::kOther, "HTTPS client set-up failed");
  configure(request);
  if (curl_multi_add_handle(multi_.get(), easy_.get()) != CURLM_OK)
    throw HttpsError(HttpsCause::kOther, "HTTPS client set-up failed");
  attached_ = true;
  // A set abort event ends the wait in curl_multi_poll at once.
  if (abort_) abort_waker_ = abort_->add_waker([multi = multi_.get()] { curl_multi_wakeup(multi); });
}

CurlResponse::~CurlResponse() { close(); }

void CurlResponse::configure(const HttpsRequest& request) {
  CURL* easy = easy_.get();
  if (request.method != "GET" && request.method != "POST")
    throw HttpsError(HttpsCause::kRefused, "HTTPS request refused: unsupported method");
  set(easy, CURLOPT_URL, request_url_.c_str());
  // Only https, also after a redirect: nothing is ever sent in clear.
  set(easy, CURLOPT_PROTOCOLS_STR, "https");
  set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Redirects are followed by the client, one exchange per address (see curl_https_client.cpp).
  set(easy, CURLOPT_FOLLOWLOCATION, 0L);
  set(easy, CURLOPT_NOSIGNAL, 1L);
  set(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  set(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // curl loads no certificates itself: the connection takes the client's shared store.
  set(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  set(easy, CURLOPT_SSL_CTX_FUNCTION, &CurlResponse::on_ssl_context);
  set(easy, CURLOPT_SSL_CTX_DATA, static_cast<void*>(this));
  if (share_ && share_->handle() != nullptr) set(easy, CURLOPT_SHARE, share_->handle());
  const auto timeout_ms = static_cast<long>(std::max(1.0, request.timeout_seconds * 1000.0));
  set(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  set(easy, CURLOPT_BUFFERSIZE, 64L * 1024L);
  // The body's length is read here, not by curl: curl fails the whole exchange on a length that
  // is no number, while the caller is the one to judge that answer (see end_of_header_block).
  set(easy, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);

  curl_slist* list = nullptr;
  bool has_expect = false;
  for (const auto& [name, value] : request.headers) {
    if (name.empty() || has_line_break_or_nul(name) || has_line_break_or_nul(value) ||
        name.find(':') != std::string::npos)
      throw HttpsError(HttpsCause::kRefused, "HTTPS request refused: malformed header");
    has_expect = has_expect || equal_ignoring_case(name, "Expect");
    // "Name;" sends a header with an empty value; "Name:" would remove it.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) {
      curl_slist_free_all(list);
      throw HttpsError(HttpsCause::kOther, "HTTPS client set-up failed");
    }
    list = grown;
  }
  // No "Expect: 100-continue" round trip before a POST body.
  if (!has_expect) list = curl_slist_append(list, "Expect:");
  header_list_.reset(list);
  set(easy, CURLOPT_HTTPHEADER, header_list_.get());

  if (request.method == "POST") {
    set(easy, CURLOPT_POST, 1L);
    set(easy, CURLOPT_POSTFIELDS, request_body_.data());
    set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body_.size()));
  }

  set(easy, CURLOPT_WRITEFUNCTION, &CurlResponse::on_body);
  set(easy, CURLOPT_WRITEDATA, static_cast<void*>(this));
  set(easy, CURLOPT_HEADERFUNCTION, &CurlResponse::on_header);
  set(easy, CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(easy, CURLOPT_NOPROGRESS, 0L);
  set(easy, CURLOPT_XFERINFOFUNCTION, &CurlResponse::on_progress);
  set(easy, CURLOPT_XFERINFODATA, static_cast<void*>(this));
}

size_t CurlResponse::on_body(char* data, size_t size, size_t count, void* self) {
  auto* response = static_cast<CurlResponse*>(self);
  const size_t length = size * count;
  if (response->body_complete()) return length;  // bytes past the declared length are not body
  if (response->pending() >= kBufferLimit) {
    response->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // curl keeps this chunk and hands it over again after unpausing
  }
  if (response->buffer_offset_ == response->buffer_.size()) {
    response->buffer_.clear();
    response->buffer_offset_ = 0;
  }
  std::size_t taken = length;
  if (response->declared_length_)
    taken = static_cast<std::size_t>(
        std::min<curl_off_t>(static_cast<curl_off_t>(length), *response->declared_length_ - response->body_taken_));
  response->buffer_.append(data, taken);
  response->body_taken_ += static_cast<curl_off_t>(taken);
  response->touch();
  return length;
}

size_t CurlResponse::on_header(char* data, size_t size, size_t count, void* self) {
  auto* response = static_cast<CurlResponse*>(self);
  const size_t length = size * count;
  const std::string_view line(data, length);
  response->touch();
  if (line.substr(0, 5) == "HTTP/") {
    response->headers_.clear();
  } else if (trim(line).empty()) {
    response->end_of_header_block();
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    response->headers_.emplace_back(std::string(trim(line.substr(0, colon))),
                                    std::string(trim(line.substr(colon + 1))));
  }
  return length;
}

void CurlResponse::end_of_header_block() {
  long code = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code);
  if (code >= 100 && code < 200) return;  // an interim answer; the real one follows
  status_ = static_cast<int>(code);
  // The declared length ends the body, as curl would end it: not for a chunked body and not for
  // the statuses that never carry one. A length that is no number frames nothing (the body then
  // ends with the connection); the answer still reaches the caller, header and all.
  const bool bodyless = status_ == 204 || status_ == 304;
  if (!bodyless && header("Transfer-Encoding").empty()) declared_length_ = length_value(header("Content-Length"));
  headers_done_ = true;
}

int CurlResponse::on_progress(void* self, curl_off_t, curl_off_t dl_now, curl_off_t, curl_off_t ul_now) {
  auto* response = static_cast<CurlResponse*>(self);
  if (dl_now != response->last_received_ || ul_now != response->last_sent_) {
    response->last_received_ = dl_now;
    response->last_sent_ = ul_now;
    response->touch();
  }
  return 0;
}

CURLcode CurlResponse::on_ssl_context(CURL*, void* ssl_ctx, void* self) {
  auto* response = static_cast<CurlResponse*>(self);
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), response->trust_.get());
  return CURLE_OK;
}

template <class Ready>
void CurlResponse::pump(Ready ready) {
  touch();
  while (!ready() && !finished_) {
    if (abort_ && abort_->is_set()) throw HttpsError(HttpsCause::kAborted, "HTTPS request aborted");
    if (paused_ && pending() == 0) {
      paused_ = false;
      curl_easy_pause(easy_.get(), CURLPAUSE_CONT);  // may hand the held chunk over at once
      continue;
    }
    int running = 0;
    if (curl_multi_perform(multi_.get(), &running) != CURLM_OK)
      throw HttpsError(HttpsCause::kOther, "HTTPS transfer failed");
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = message->data.result;
      }
    }
    if (ready() || finished_) break;
    const std::chrono::duration<double> left = timeout_ - (Clock::now() - last_activity_);
    if (left.count() < 0) throw HttpsError(HttpsCause::kTimeout, "HTTPS transfer timed out");
    // curl shortens the wait to its own next deadline; an abort wakes it (see the constructor).
    const double wait_ms = std::min(std::ceil(left.count() * 1000.0), 3600.0 * 1000.0);
    if (curl_multi_poll(multi_.get(), nullptr, 0, std::max(1, static_cast<int>(wait_ms)), nullptr) != CURLM_OK)
      throw HttpsError(HttpsCause::kOther, "HTTPS transfer failed");
  }
}

void CurlResponse::throw_transfer_failure() const {
  long os_errno = 0;
  curl_easy_getinfo(easy_.get(), CURLINFO_OS_ERRNO, &os_errno);
  throw failure_of(result_, os_errno);
}

void CurlResponse::wait_for_headers() {
  pump([this] { return headers_done_; });
  if (finished_ && result_ != CURLE_OK && !headers_done_) throw_transfer_failure();
  if (!headers_done_) throw HttpsError(HttpsCause::kMalformed, "HTTPS response without headers");
}

std::string CurlResponse::header(std::string_view name, std::string_view fallback) const {
  for (auto it = headers_.rbegin(); it != headers_.rend(); ++it)
    if (equal_ignoring_case(it->first, name)) return it->second;
  return std::string(fallback);
}

std::string CurlResponse::read(std::size_t max_bytes) {
  if (closed_ || max_bytes == 0) return {};
  pump([this] { return pending() > 0 || body_complete(); });
  if (pending() == 0) {
    if (result_ != CURLE_OK) throw_transfer_failure();
    if (finished_ && !body_complete() && declared_length_)
      throw HttpsError(HttpsCause::kDropped, "HTTPS body ended before its declared length");
    return {};
  }
  const std::size_t n = std::min(max_bytes, pending());
  std::string out = buffer_.substr(buffer_offset_, n);
  buffer_offset_ += n;
  return out;
}

void CurlResponse::close() {
  if (closed_) return;
  closed_ = true;
  if (abort_waker_ != 0) abort_->remove_waker(abort_waker_);
  abort_waker_ = 0;
  if (attached_) curl_multi_remove_handle(multi_.get(), easy_.get());
  attached_ = false;
  easy_.reset();
  multi_.reset();
  header_list_.reset();
  buffer_.clear();
  buffer_.shrink_to_fit();
}

}  // namespace platform::curl_backend
