#pragma once
// A bot client that keeps its settings in memory and records every change, the close, and every
// answer and notice handed to it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "telegram/bot_client.h"

namespace test_support {

class FakeBotClient final : public telegram::BotClient {
 public:
  struct Reply {
    std::string text;
    std::optional<long long> generation;
  };
  struct Notice {
    std::string kind;
    std::string text;
  };

  explicit FakeBotClient(core::Json initial) : settings(std::move(initial)) {}
  core::Json config() const override { return settings; }
  void configure(const core::Json& next) override {
    if (refuse) throw core::CodedError("invalid_settings");
    configured.push_back(next);
    settings = next;
  }
  void close() override { ++closes; }

  long long generation() const override { return current_generation; }
  std::string status() const override { return current_status; }
  std::string username() const override { return current_username; }
  bool reply(const std::string& text, std::optional<long long> run) override {
    replies.push_back({text, run});
    return accepts;
  }
  bool notify(std::string_view kind, const std::string& text) override {
    notices.push_back({std::string(kind), text});
    return accepts;
  }

  core::Json settings;
  std::vector<core::Json> configured;
  bool refuse = false;
  int closes = 0;
  long long current_generation = 1;
  std::string current_status = "off";
  std::string current_username;
  bool accepts = true;
  std::vector<Reply> replies;
  std::vector<Notice> notices;
};

}  // namespace test_support
