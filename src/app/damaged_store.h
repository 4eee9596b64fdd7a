#pragma once
// Reading the user's JSON stores without ever losing one silently: a store file that exists but
// cannot be used is renamed aside in its folder before anything can be written over it, logged
// once and recorded for the window to report.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"

namespace app {

enum class StoreDamage { unreadable, cannot_unprotect, not_json, not_object };

// "unreadable", "cannot be unprotected", "not JSON", "not an object".
std::string_view damage_text(StoreDamage damage);

struct KeptStore {
  std::string store;           // the store's file name, e.g. "statistics.json"
  StoreDamage damage;
  std::filesystem::path kept;  // where its bytes are now
};

enum class StoreForm { plain_json, protected_json };

// The JSON object held by the store file `path` (unprotected first for protected_json), or none.
// A missing file (or anything there that is not a file) gives none and keeps nothing. A file that
// cannot be read, unprotected or parsed as UTF-8 JSON, or whose JSON is not an object, is kept aside
// by keep_damaged and gives none. What the members hold is the caller's business.
std::optional<core::Json> read_store(const std::filesystem::path& path, StoreForm form);

// Renames the damaged store `path` to "<name>.damaged-<UTC time stamp YYYYMMDDTHHMMSSZ>" in its
// folder (a taken name gets "-2", "-3", ...), keeps the 5 newest such copies of the store and
// removes older ones, logs one WARNING on the root logger naming the store, the damage and the kept
// name, and records the kept copy for take_kept_stores. When the rename fails, only a WARNING is
// logged.
void keep_damaged(const std::filesystem::path& path, StoreDamage damage);

// The stores kept aside since the last call, oldest first (any thread).
std::vector<KeptStore> take_kept_stores();

}  // namespace app
