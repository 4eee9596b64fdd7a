// The resumable verified download of an offered update file.
#include <cerrno>
#include <limits>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "core/clock.h"
#include "core/threads.h"
#include "platform/files.h"
#include "update/audit_log.h"
#include "update/request_failures.h"
#include "update/transport.h"
#include "update/update_error.h"

namespace update {
namespace {

constexpr int kDownloadTries = 5;
constexpr double kProgressSpacing = 0.2;

std::mutex& download_lock() {
  static std::mutex lock;
  return lock;
}

bool never_retried(const std::string& code) {
  return code == "update_cancelled" || code == "invalid_update" || code == "invalid_update_range" ||
         code == "invalid_update_response" || code == "invalid_update_size" || code == "disk_full";
}

// The partial file's size as the file system reports it (0 for anything but a regular file), or 0
// when it is missing.
std::int64_t size_on_disk(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) {
    if (error.value() == ENOENT) return 0;
    throw std::system_error(error, "stat " + path.filename().string());
  }
  return std::filesystem::is_regular_file(status) ? static_cast<std::int64_t>(std::filesystem::file_size(path)) : 0;
}

bool present(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// "Content-Length": ASCII digits with blanks around them. A value too large for 64 bits cannot
// match any offered length and is reported as such (nullopt).
std::optional<std::int64_t> content_length(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) throw std::invalid_argument("Content-Length is not an integer");
  std::int64_t value = 0;
  bool overflow = false;
  for (char c : text) {
    if (c < '0' || c > '9') throw std::invalid_argument("Content-Length is not an integer");
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) overflow = true;
    if (!overflow) value = value * 10 + (c - '0');
  }
  return overflow ? std::nullopt : std::optional<std::int64_t>(value);
}

// Whether "bytes <first>-<last>/<complete>" names exactly these three numbers.
bool content_range_matches(const std::string& text, std::int64_t first, std::int64_t last, std::int64_t complete) {
  static const std::regex pattern(R"(bytes ([0-9]+)-([0-9]+)/([0-9]+))");
  std::smatch match;
  if (!std::regex_match(text, match, pattern)) return false;
  auto equals = [](const std::string& digits, std::int64_t expected) {
    const std::size_t start = digits.find_first_not_of('0');
    const std::string significant = start == std::string::npos ? "0" : digits.substr(start);
    return significant == std::to_string(expected);
  };
  return equals(match[1], first) && equals(match[2], last) && equals(match[3], complete);
}

// The failures one try records and may repeat: its own update failures and request failures.
bool is_transfer_failure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const UpdateError&) {
    return true;
  } catch (...) {}
  return is_request_failure(error);
}

}  // namespace

struct Transport::Offer {
  std::string url;
  std::int64_t size = 0;
  std::string sha256;
};

std::filesystem::path Transport::download(const core::Json& payload, const std::filesystem::path& directory,
                                          const ProgressCallback& progress) {
  std::unique_lock lock(download_lock(), std::try_to_lock);
  if (!lock.owns_lock()) throw UpdateError("update_busy");
  try {
    const Offer offer{payload.at("url").get<std::string>(), payload.at("size").get<std::int64_t>(),
                      payload.at("sha256").get<std::string>()};
    return download_locked(
        offer, directory, progress ? progress : [](const Progress&) {});
  } catch (...) {
    record_error("download", std::current_exception());
    throw;
  }
}

std::filesystem::path Transport::download_locked(const Offer& offer, const std::filesystem::path& directory,
                                                 const ProgressCallback& progress) {
  std::filesystem::create_directories(directory);
  const auto target = directory / (offer.sha256 + ".exe");
  const auto partial = directory / (offer.sha256 + ".part");
  if (verified(target, offer.size, offer.sha256)) {
    progress({"download", offer.size, offer.size, 0});
    audit("cache_verified", {{"bytes", offer.size}});
    return target;
  }
  for (int attempt = 0;; ++attempt) {
    if (cancel_->is_set()) throw UpdateError("update_cancelled");
    try {
      if (auto done = try_once(offer, attempt, target, partial, progress)) return *done;
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      if (!is_transfer_failure(error)) throw;
      const std::string code = record_error("transfer", error);
      if (never_retried(code) || !is_retried_status_failure(error) || attempt == kDownloadTries - 1) throw;
      progress({"retry", size_on_disk(partial), offer.size, attempt + 2});
      pause(attempt);
    }
  }
}

std::optional<std::filesystem::path> Transport::try_once(const Offer& offer, int attempt,
                                                         const std::filesystem::path& target,
                                                         const std::filesystem::path& partial,
                                                         const ProgressCallback& progress) {
  std::int64_t offset = present(partial) ? size_on_disk(partial) : 0;
  if (offset > offer.size) {
    std::filesystem::remove(partial);
    offset = 0;
  } else if (offset == offer.size) {
    if (verified(partial, offer.size, offer.sha256)) {
      commit(partial, target);
      return target;
    }
    std::filesystem::remove(partial);
    offset = 0;
  }
  HeaderList extra;
  if (offset > 0) extra.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
  audit("request", {{"attempt", attempt + 1}, {"offset", offset}, {"total", offer.size}});

  auto response = open(request(offer.url, extra), kDownloadTimeout);
  if (response->url().rfind("https://", 0) != 0) throw UpdateError("invalid_update");
  bool append = false;
  if (response->status() == 206) {
    if (!content_range_matches(response->header("Content-Range", ""), offset, offer.size - 1, offer.size))
      throw UpdateError("invalid_update_range");
    append = true;
  } else if (response->status() == 200) {
    offset = 0;
  } else {
    throw UpdateError("invalid_update_response");
  }
  constexpr std::string_view kAbsent = "\n";  // no header value holds a line break
  if (const std::string length = response->header("Content-Length", kAbsent); length != kAbsent) {
    const auto declared = content_length(length);
    if (!declared || *declared != offer.size - offset) throw UpdateError("invalid_update_size");
  }

  std::int64_t received = offset;
  double last_report = 0.0;
  platform::OutputFile file(partial,
                            append ? platform::OutputFile::Mode::append : platform::OutputFile::Mode::truncate);
  for (;;) {
    if (cancel_->is_set()) throw UpdateError("update_cancelled");
    // Reads until a whole block is together or the body ends.
    std::string block;
    while (block.size() < kReadBlock) {
      const std::string piece = read_some(*response, kReadBlock - block.size());
      if (piece.empty()) break;
      block += piece;
    }
    if (block.empty()) break;
    received += static_cast<std::int64_t>(block.size());
    if (received > offer.size) throw UpdateError("invalid_update_size");
    file.write_all(block);
    const double now = clock_->now();
    if (now - last_report > kProgressSpacing) {
      last_report = now;
      progress({"download", received, offer.size, 0});
    }
  }
  file.sync();
  file.close();
  response->close();
  if (received != offer.size) throw UpdateError("download_interrupted");
  progress({"verify", received, offer.size, 0});
  if (!verified(partial, offer.size, offer.sha256)) {
    std::filesystem::remove(partial);
    throw UpdateError("download_integrity");
  }
  commit(partial, target);
  audit("download_verified", {{"bytes", received}});
  return target;
}

void Transport::commit(const std::filesystem::path& partial, const std::filesystem::path& target) {
  retry_file([&] { std::filesystem::rename(partial, target); }, "commit", [this](double s) { clock_->sleep(s); });
}

}  // namespace update
