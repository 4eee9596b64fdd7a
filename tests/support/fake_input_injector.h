#pragma once
// Input injector fake: records every event as a short text ("key 0x13 flags=0x0008",
// "left down", "wheel 0xffffff88", "cursor 102,51") and the key records themselves; the results
// of keys and cursor placement can be made to fail. Thread-safe.
#include <mutex>
#include <string>
#include <vector>

#include "platform/input_injector.h"

namespace test_support {

class FakeInputInjector final : public platform::InputInjector {
 public:
  std::vector<std::string> events() const;
  std::vector<platform::KeyRecord> key_records() const;
  void clear();
  void set_key_result(bool accepted);
  void set_cursor_result(bool accepted);

  bool send_key(const platform::KeyRecord& record) override;
  bool mouse_button(platform::MouseButton button, bool down) override;
  bool wheel(std::int32_t delta) override;
  bool set_cursor_pos(int x, int y) override;

 private:
  void add(std::string event);
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<platform::KeyRecord> records_;
  bool key_result_ = true;
  bool cursor_result_ = true;
};

}  // namespace test_support
