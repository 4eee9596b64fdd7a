#include "fake_input_injector.h"

#include <cstdio>

namespace test_support {

std::vector<std::string> FakeInputInjector::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<platform::KeyRecord> FakeInputInjector::key_records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void FakeInputInjector::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  records_.clear();
}

void FakeInputInjector::set_key_result(bool accepted) {
  std::lock_guard lock(mutex_);
  key_result_ = accepted;
}

void FakeInputInjector::set_cursor_result(bool accepted) {
  std::lock_guard lock(mutex_);
  cursor_result_ = accepted;
}

void FakeInputInjector::add(std::string event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
}

bool FakeInputInjector::send_key(const platform::KeyRecord& record) {
  char text[64];
  std::snprintf(text, sizeof text, "key 0x%02x flags=0x%04x", static_cast<unsigned>(record.scan),
                static_cast<unsigned>(record.flags));
  std::lock_guard lock(mutex_);
  records_.push_back(record);
  if (!key_result_) return false;
  events_.push_back(text);
  return true;
}

bool FakeInputInjector::mouse_button(platform::MouseButton button, bool down) {
  const char* name = button == platform::MouseButton::left    ? "left"
                     : button == platform::MouseButton::right ? "right"
                                                              : "middle";
  add(std::string(name) + (down ? " down" : " up"));
  return true;
}

bool FakeInputInjector::wheel(std::int32_t delta) {
  char text[32];
  std::snprintf(text, sizeof text, "wheel 0x%08x", static_cast<std::uint32_t>(delta));
  add(text);
  return true;
}

bool FakeInputInjector::set_cursor_pos(int x, int y) {
  std::lock_guard lock(mutex_);
  if (!cursor_result_) return false;
  events_.push_back("cursor " + std::to_string(x) + "," + std::to_string(y));
  return true;
}

}  // namespace test_support
