#pragma once
// What the connections of one client share besides the trust store: TLS sessions, so that a new
// connection to a server already met resumes its session (no certificate chain to check again)
// instead of a full handshake, and resolved host names. Each exchange still opens its own
// connection. A session is only ever resumed under the trust store that checked the server when
// it began: a new store comes with a new share.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/curl/trust_store.h"

namespace platform::curl_backend {

class SessionShare {
 public:
  SessionShare();
  ~SessionShare();
  SessionShare(const SessionShare&) = delete;
  SessionShare& operator=(const SessionShare&) = delete;

  // For CURLOPT_SHARE; nullptr when curl could not make one (connections then share nothing).
  CURLSH* handle() const { return handle_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  CURLSH* handle_ = nullptr;
  std::mutex locks_[CURL_LOCK_DATA_LAST];
};

// The trust store a request is checked against, with the share that belongs to it.
struct TrustAndShare {
  SharedStore trust;
  std::shared_ptr<SessionShare> share;
};

// Gives each request the current trust store and the share made for that store.
class TrustAndShareCache {
 public:
  explicit TrustAndShareCache(std::filesystem::path extra_ca_file) : trust_(std::move(extra_ca_file)) {}
  // Throws HttpsError when a named CA file cannot be read.
  TrustAndShare current();

 private:
  TrustStoreCache trust_;
  std::mutex lock_;
  TrustAndShare current_;
};

}  // namespace platform::curl_backend
