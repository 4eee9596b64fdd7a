#pragma once
// A bot client that keeps its settings in memory and records every change and the close.
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "telegram/bot_client.h"

namespace test_support {

class FakeBotClient final : public telegram::BotClient {
 public:
  explicit FakeBotClient(core::Json initial) : settings(std::move(initial)) {}
  core::Json config() const override { return settings; }
  void configure(const core::Json& next) override {
    if (refuse) throw core::CodedError("invalid_settings");
    configured.push_back(next);
    settings = next;
  }
  void close() override { ++closes; }

  core::Json settings;
  std::vector<core::Json> configured;
  bool refuse = false;
  int closes = 0;
};

}  // namespace test_support
