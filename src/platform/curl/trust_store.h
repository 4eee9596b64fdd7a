#pragma once
// The certificates a client checks its peers against, loaded once and shared by all of its
// connections: parsing a system CA bundle costs far more than a TLS handshake.
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace platform::curl_backend {

struct StoreDeleter {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using SharedStore = std::shared_ptr<X509_STORE>;

// OpenSSL's default CA file and folder as the environment names them (SSL_CERT_FILE,
// SSL_CERT_DIR), plus an optional extra CA file. The store is built again when one of those
// names, or a named file's size or modification time, has changed since the last request.
class TrustStoreCache {
 public:
  explicit TrustStoreCache(std::filesystem::path extra_ca_file) : extra_ca_file_(std::move(extra_ca_file)) {}
  // The store for a request made now. Throws HttpsError when a named CA file cannot be read.
  SharedStore current();

 private:
  std::filesystem::path extra_ca_file_;
  std::mutex lock_;
  std::string key_;  // what `store_` was built from
  SharedStore store_;
};

}  // namespace platform::curl_backend
