#include "support/side_task_host_double.h"

namespace test_support {

void SideTaskHostDouble::observe_event(const std::string& event, const core::Json& values) {
  observed.emplace_back(event, values);
}

bool SideTaskHostDouble::tick(platform::ScreenGrabber&, const platform::Box&, engine::WindowsInput&, double,
                              std::string_view) {
  ++ticks;
  return false;
}

core::Json SideTaskHostDouble::read_result(platform::ScreenGrabber&, const platform::Box&) {
  calls.emplace_back("read_result");
  ++counter_;
  if (on_read_result) on_read_result();
  return core::Json{{"catch_id", session_ + ":" + std::to_string(counter_)}};
}

void SideTaskHostDouble::inventory_full() {
  calls.emplace_back("inventory_full");
  if (emit_) emit_("bag_full", core::Json{{"moved", 0}, {"reason", "inventory_full"}});
}

}  // namespace test_support
