#pragma once
// The only part of the update client that talks to the network: requests with the fixed update
// headers, the manifest request with its retries, and the resumable verified download.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "platform/https_client.h"
#include "update/update_errors.h"

namespace core {
class Clock;
class Event;
}  // namespace core

namespace update {

// Opens a request: the platform HTTPS client, or a stand-in in tests.
using Opener = std::function<std::unique_ptr<platform::HttpsResponse>(const platform::HttpsRequest&)>;

// One progress report of a download.
struct Progress {
  std::string stage;          // "download", "verify" or "retry"
  std::int64_t received = 0;  // bytes of the file on disk
  std::int64_t total = 0;     // the offered size
  int attempt = 0;            // "retry" only: the coming try, 2 to 5
};
using ProgressCallback = std::function<void(const Progress&)>;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

inline constexpr double kManifestTimeout = 20.0;
inline constexpr double kDownloadTimeout = 90.0;
inline constexpr std::size_t kReadBlock = 262144;

class Transport {
 public:
  // Absent collaborators take their defaults: the platform HTTPS client, a new event, a wait on
  // that event, the steady clock.
  explicit Transport(Opener opener = {}, std::shared_ptr<core::Event> cancel = {}, Sleep sleep = {},
                     core::Clock* clock = nullptr);

  // Raises "update_cancelled" when the cancel event is set, else waits min(2^attempt, 8) s.
  void pause(int attempt);
  // A GET request with "User-Agent" and "Accept-Encoding", then `extra` (same name: replaced).
  platform::HttpsRequest request(const std::string& url, const HeaderList& extra = {}) const;
  // The decoded manifest, or nothing when the service has no update (204).
  std::optional<core::Json> manifest(const std::string& url);
  // Downloads the offered file into `directory` and returns the path of the verified file.
  std::filesystem::path download(const core::Json& payload, const std::filesystem::path& directory,
                                 const ProgressCallback& progress = {});

  core::Event& cancel() { return *cancel_; }

 private:
  struct Offer;
  std::unique_ptr<platform::HttpsResponse> open(platform::HttpsRequest request, double timeout_seconds);
  // Up to `max_bytes` of the body; a wait ended by the cancel event raises "update_cancelled".
  static std::string read_some(platform::HttpsResponse& response, std::size_t max_bytes);
  std::filesystem::path download_locked(const Offer& offer, const std::filesystem::path& directory,
                                        const ProgressCallback& progress);
  std::optional<std::filesystem::path> try_once(const Offer& offer, int attempt, const std::filesystem::path& target,
                                                const std::filesystem::path& partial, const ProgressCallback& progress);
  void commit(const std::filesystem::path& partial, const std::filesystem::path& target);

  Opener opener_;
  std::shared_ptr<core::Event> cancel_;
  Sleep sleep_;
  core::Clock* clock_;
};

// Whether `path` is a regular file of `size` bytes that begins like a program and has the SHA-256
// `sha256` (lower-case hex). A file that cannot be opened or read is a failure, not "false".
bool verified(const std::filesystem::path& path, std::int64_t size, const std::string& sha256);

}  // namespace update
