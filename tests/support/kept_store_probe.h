#pragma once
// Watches what the store readers do with a damaged file: the copies kept aside in the store's
// folder, the WARNING records on the root logger and the kept stores recorded for the window.
// Header only; the test links qf_app.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/damaged_store.h"
#include "core/log.h"
#include "platform/files.h"

namespace test_support {

class KeptStoreProbe {
 public:
  KeptStoreProbe() {
    app::take_kept_stores();
    core::Logger::root().add_sink(sink_);
  }
  ~KeptStoreProbe() {
    core::Logger::root().clear_sinks();
    app::take_kept_stores();
  }
  KeptStoreProbe(const KeptStoreProbe&) = delete;
  KeptStoreProbe& operator=(const KeptStoreProbe&) = delete;

  // Forgets what was logged and recorded so far.
  void reset() {
    logged_ = sink_->records().size();
    app::take_kept_stores();
  }

  // WARNING messages since the last reset.
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    const std::vector<core::LogRecord> records = sink_->records();
    for (std::size_t i = logged_; i < records.size(); ++i) {
      if (records[i].level == core::LogLevel::warning) out.push_back(records[i].message());
    }
    return out;
  }

  // The copies of `store` kept aside in `folder`, sorted by name.
  static std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& folder, const std::string& store) {
    std::vector<std::filesystem::path> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().filename().string().rfind(store + ".damaged-", 0) == 0) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // After a read of the damaged `bytes` at `path`: exactly one copy kept, named
  // "<store>.damaged-<UTC stamp>" and holding those bytes; the store file is gone; one WARNING names
  // the store, the damage and the copy; one kept store is recorded. Then resets. Returns the copy.
  std::filesystem::path expect_kept_once(const std::filesystem::path& path, const std::string& bytes,
                                         app::StoreDamage damage) {
    const std::string store = path.filename().string();
    const std::vector<std::filesystem::path> copies = kept_copies(path.parent_path(), store);
    EXPECT_EQ(copies.size(), 1u);
    if (copies.size() != 1) return {};
    const std::filesystem::path& kept = copies[0];
    EXPECT_TRUE(std::regex_match(kept.filename().string(),
                                 std::regex(std::regex_replace(store, std::regex(R"(\.)"), R"(\.)") +
                                            R"(\.damaged-\d{8}T\d{6}Z)")))
        << kept;
    EXPECT_EQ(platform::read_file(kept), bytes);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(warnings(), std::vector<std::string>{"store " + store + " is damaged (" +
                                                   std::string(app::damage_text(damage)) + "); kept aside as " +
                                                   kept.filename().string()});
    const std::vector<app::KeptStore> recorded = app::take_kept_stores();
    EXPECT_EQ(recorded.size(), 1u);
    if (recorded.size() == 1) {
      EXPECT_EQ(recorded[0].store, store);
      EXPECT_EQ(recorded[0].damage, damage);
      EXPECT_EQ(recorded[0].kept, kept);
    }
    logged_ = sink_->records().size();
    return kept;
  }

  // Nothing of `store` kept, logged or recorded since the last reset.
  void expect_nothing_kept(const std::filesystem::path& folder, const std::string& store) {
    EXPECT_TRUE(kept_copies(folder, store).empty());
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(app::take_kept_stores().empty());
  }

 private:
  std::shared_ptr<core::MemorySink> sink_ = std::make_shared<core::MemorySink>();
  std::size_t logged_ = 0;
};

}  // namespace test_support
