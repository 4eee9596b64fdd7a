#include "platform/curl/session_share.h"

#include "platform/curl/curl_response.h"

namespace platform::curl_backend {

SessionShare::SessionShare() {
  curl_global_once();
  handle_ = curl_share_init();
  if (handle_ == nullptr) return;
  const bool ready = curl_share_setopt(handle_, CURLSHOPT_LOCKFUNC, &SessionShare::lock) == CURLSHE_OK &&
                     curl_share_setopt(handle_, CURLSHOPT_UNLOCKFUNC, &SessionShare::unlock) == CURLSHE_OK &&
                     curl_share_setopt(handle_, CURLSHOPT_USERDATA, static_cast<void*>(this)) == CURLSHE_OK &&
                     curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK &&
                     curl_share_setopt(handle_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
  if (!ready) {
    curl_share_cleanup(handle_);
    handle_ = nullptr;
  }
}

SessionShare::~SessionShare() {
  if (handle_ != nullptr) curl_share_cleanup(handle_);
}

void SessionShare::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<SessionShare*>(self)->locks_[data].lock();
}

void SessionShare::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<SessionShare*>(self)->locks_[data].unlock();
}

TrustAndShare TrustAndShareCache::current() {
  SharedStore trust = trust_.current();
  std::lock_guard guard(lock_);
  if (current_.trust != trust) current_ = {std::move(trust), std::make_shared<SessionShare>()};
  return current_;
}

}  // namespace platform::curl_backend
