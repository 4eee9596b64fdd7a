#pragma once
// One HTTPS exchange driven by libcurl's multi interface on the caller's thread. The caller pulls
// the body: bytes are taken from the connection only while a small buffer has room, so memory
// stays about one buffer whatever the body's length. A wait sleeps until the connection has bytes,
// the time-out without progress runs out or the abort event is set (its waker ends the wait).
#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/curl/session_share.h"
#include "platform/https_client.h"

namespace platform::curl_backend {

class CurlResponse final : public HttpsResponse {
 public:
  // `trust.trust`: the certificates the peer's chain is checked against; `trust.share`: the TLS
  // sessions and host names the connection may reuse.
  CurlResponse(const HttpsRequest& request, TrustAndShare trust);
  ~CurlResponse() override;
  CurlResponse(const CurlResponse&) = delete;
  CurlResponse& operator=(const CurlResponse&) = delete;

  // Runs the exchange until the final response's headers have arrived. Throws HttpsError.
  void wait_for_headers();

  int status() const override { return status_; }
  std::string url() const override { return request_url_; }
  std::string header(std::string_view name, std::string_view fallback = {}) const override;
  std::string read(std::size_t max_bytes) override;
  void close() override;

 private:
  using Clock = std::chrono::steady_clock;

  static size_t on_body(char* data, size_t size, size_t count, void* self);
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static int on_progress(void* self, curl_off_t dl_total, curl_off_t dl_now, curl_off_t ul_total, curl_off_t ul_now);
  static CURLcode on_ssl_context(CURL* easy, void* ssl_ctx, void* self);

  void configure(const HttpsRequest& request);
  void end_of_header_block();
  // Drives the transfer until `ready()` holds or the transfer has ended.
  template <class Ready>
  void pump(Ready ready);
  [[noreturn]] void throw_transfer_failure() const;
  std::size_t pending() const { return buffer_.size() - buffer_offset_; }
  bool body_complete() const { return declared_length_ && body_taken_ >= *declared_length_; }
  void touch() { last_activity_ = Clock::now(); }

  struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
  };
  struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
  };
  struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };

  std::shared_ptr<SessionShare> share_;  // outlives the handles that use it
  std::unique_ptr<CURLM, MultiDeleter> multi_;
  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::unique_ptr<curl_slist, ListDeleter> header_list_;
  bool attached_ = false;

  std::string request_url_;
  std::string request_body_;  // must outlive the transfer
  SharedStore trust_;
  std::chrono::duration<double> timeout_{15.0};
  core::Event* abort_ = nullptr;
  int abort_waker_ = 0;  // registered with `abort_` while the multi handle lives

  std::vector<std::pair<std::string, std::string>> headers_;  // of the current header block
  bool headers_done_ = false;
  int status_ = 0;

  std::optional<curl_off_t> declared_length_;  // from "Content-Length", when it frames the body
  curl_off_t body_taken_ = 0;                 // body bytes put into the buffer so far

  std::string buffer_;
  std::size_t buffer_offset_ = 0;
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  bool closed_ = false;

  Clock::time_point last_activity_;
  curl_off_t last_received_ = 0;
  curl_off_t last_sent_ = 0;
};

// curl's process-wide set-up, done once before the first handle is made.
void curl_global_once();

}  // namespace platform::curl_backend
