#include "platform/curl/trust_store.h"

#include <cstdlib>
#include <system_error>

#include "platform/https_client.h"

namespace platform::curl_backend {
namespace {

struct Sources {
  std::string ca_file;  // empty: none
  std::string ca_dir;   // empty: none
  std::string extra_ca_file;
};

// OpenSSL's default trust locations, as the environment may name them; a location that does not
// exist is left out.
Sources default_sources(const std::filesystem::path& extra_ca_file) {
  auto pick = [](const char* env_name, const char* fallback) -> std::string {
    const char* from_env = env_name ? std::getenv(env_name) : nullptr;
    return (from_env && *from_env) ? from_env : (fallback ? fallback : "");
  };
  Sources sources;
  std::error_code ignored;
  sources.ca_file = pick(X509_get_default_cert_file_env(), X509_get_default_cert_file());
  if (sources.ca_file.empty() || !std::filesystem::is_regular_file(sources.ca_file, ignored)) sources.ca_file.clear();
  sources.ca_dir = pick(X509_get_default_cert_dir_env(), X509_get_default_cert_dir());
  if (sources.ca_dir.empty() || !std::filesystem::is_directory(sources.ca_dir, ignored)) sources.ca_dir.clear();
  sources.extra_ca_file = extra_ca_file.string();
  return sources;
}

// A file's name with its size and modification time, so that a replaced file is noticed.
std::string stamp(const std::string& path) {
  if (path.empty()) return "\n";
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  const auto changed = std::filesystem::last_write_time(path, error);
  return path + '\0' + std::to_string(error ? 0 : size) + '\0' +
         std::to_string(error ? 0 : changed.time_since_epoch().count()) + '\n';
}

[[noreturn]] void unreadable() { throw HttpsError(HttpsCause::kOther, "HTTPS trust store could not be loaded"); }

SharedStore build(const Sources& sources) {
  SharedStore store(X509_STORE_new(), StoreDeleter());
  if (!store) unreadable();
  if (!sources.ca_file.empty() && X509_STORE_load_file(store.get(), sources.ca_file.c_str()) != 1) unreadable();
  // The folder is read lazily, one hashed name at a time, as chains are checked.
  if (!sources.ca_dir.empty() && X509_STORE_load_path(store.get(), sources.ca_dir.c_str()) != 1) unreadable();
  if (!sources.extra_ca_file.empty() && X509_STORE_load_file(store.get(), sources.extra_ca_file.c_str()) != 1)
    unreadable();
  // As libcurl sets its own store: chains are built from trusted issuers first, and a trusted
  // intermediate ends a chain.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
  return store;
}

}  // namespace

SharedStore TrustStoreCache::current() {
  // The environment is read at every request, so a changed SSL_CERT_FILE applies at once.
  const Sources sources = default_sources(extra_ca_file_);
  const std::string key = stamp(sources.ca_file) + sources.ca_dir + '\n' + stamp(sources.extra_ca_file);
  std::lock_guard guard(lock_);
  if (!store_ || key != key_) {
    store_ = build(sources);
    key_ = key;
  }
  return store_;
}

}  // namespace platform::curl_backend
