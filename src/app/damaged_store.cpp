#include "app/damaged_store.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>

#include "app/profile_store.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "platform/files.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kKeptMark = ".damaged-";
constexpr std::size_t kStampSize = 16;  // YYYYMMDDTHHMMSSZ
constexpr std::size_t kKeptPerStore = 5;

std::mutex kept_lock;
std::vector<KeptStore>& kept_list() {
  static std::vector<KeptStore> list;
  return list;
}

std::string utc_stamp() {
  const auto now = static_cast<std::time_t>(core::SystemWallClock::instance().epoch_seconds());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc));
}

using KeptOrder = std::pair<std::string, long>;

// Order of a kept copy's name after "<store>.damaged-": the stamp, then the "-N" of a taken stamp
// (none counts as 1); nullopt for a name this program did not make.
std::optional<KeptOrder> kept_order(std::string_view rest) {
  if (rest.size() < kStampSize || rest[kStampSize - 1] != 'Z') return std::nullopt;
  if (rest.size() == kStampSize) return KeptOrder{std::string(rest), 1L};
  if (rest[kStampSize] != '-' || rest.size() > kStampSize + 9) return std::nullopt;
  long n = 0;
  for (const char c : rest.substr(kStampSize + 1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return KeptOrder{std::string(rest.substr(0, kStampSize)), n};
}

// The kept copies named "<prefix><stamp>[-N]" in `folder`, oldest first.
std::vector<std::pair<KeptOrder, fs::path>> kept_copies(const fs::path& folder, const std::string& prefix) {
  std::vector<std::pair<KeptOrder, fs::path>> copies;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (auto order = kept_order(std::string_view(name).substr(prefix.size()))) copies.emplace_back(*order, it->path());
  }
  std::sort(copies.begin(), copies.end());
  return copies;
}

// Renames the store to a free name that sorts after every earlier copy: the stamp, with "-N" after
// the highest N already taken under the same stamp.
fs::path rename_to_new_copy(const fs::path& path, const std::string& prefix) {
  const fs::path folder = path.parent_path();
  const std::string stamp = utc_stamp();
  long next = 1;
  for (const auto& [order, copy] : kept_copies(folder, prefix)) {
    if (order.first == stamp) next = std::max(next, order.second + 1);
  }
  for (;; ++next) {
    const fs::path kept = folder / (prefix + stamp + (next == 1 ? std::string() : "-" + std::to_string(next)));
    if (platform::rename_if_free(path, kept)) return kept;
  }
}

// Removes all but the newest kKeptPerStore copies.
void prune_kept(const fs::path& folder, const std::string& prefix) {
  const auto copies = kept_copies(folder, prefix);
  std::error_code error;
  for (std::size_t i = 0; i + kKeptPerStore < copies.size(); ++i) fs::remove(copies[i].second, error);
}

}  // namespace

std::string_view damage_text(StoreDamage damage) {
  switch (damage) {
    case StoreDamage::unreadable: return "unreadable";
    case StoreDamage::cannot_unprotect: return "cannot be unprotected";
    case StoreDamage::not_json: return "not JSON";
    case StoreDamage::not_object: return "not an object";
  }
  return "unreadable";
}

std::optional<core::Json> read_store(const fs::path& path, StoreForm form) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(path, error))) return std::nullopt;
  std::string bytes;
  try {
    bytes = platform::read_file(path);
  } catch (const std::system_error& failure) {
    if (failure.code().value() != ENOENT) keep_damaged(path, StoreDamage::unreadable);
    return std::nullopt;
  }
  if (form == StoreForm::protected_json) {
    try {
      bytes = transform(bytes, true);
    } catch (const std::exception&) {
      keep_damaged(path, StoreDamage::cannot_unprotect);
      return std::nullopt;
    }
  }
  core::Json value;
  try {
    value = core::loads(bytes);
  } catch (const core::CodedError&) {
    keep_damaged(path, StoreDamage::not_json);
    return std::nullopt;
  }
  if (!value.is_object()) {
    keep_damaged(path, StoreDamage::not_object);
    return std::nullopt;
  }
  return value;
}

void keep_damaged(const fs::path& path, StoreDamage damage) {
  const std::string store = path.filename().string();
  const std::string prefix = store + std::string(kKeptMark);
  core::Logger& log = core::Logger::root();
  fs::path kept;
  try {
    kept = rename_to_new_copy(path, prefix);
  } catch (const std::system_error& failure) {
    log.warning("store %s is damaged (%s) and could not be kept aside: %s",
                {store, std::string(damage_text(damage)), std::string(failure.what())});
    return;
  }
  prune_kept(path.parent_path(), prefix);
  log.warning("store %s is damaged (%s); kept aside as %s",
              {store, std::string(damage_text(damage)), kept.filename().string()});
  const std::lock_guard guard(kept_lock);
  kept_list().push_back(KeptStore{store, damage, std::move(kept)});
}

std::vector<KeptStore> take_kept_stores() {
  const std::lock_guard guard(kept_lock);
  return std::exchange(kept_list(), {});
}

}  // namespace app
