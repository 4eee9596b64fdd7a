#include "app/worker_input_release.h"

#include "app/worker_keys.h"
#include "core/log.h"
#include "platform/input_injector.h"

namespace app {

void release_worker_input(platform::InputInjector& injector) {
  injector.mouse_button(platform::MouseButton::left, false);
  for (int vk : kWorkerKeys) platform::send_scan(injector, platform::map_virtual_key(vk), false);
  core::Logger::root().warning("Worker ended without releasing its input: left button and its keys released");
}

void release_worker_input_on_display() {
  const std::unique_ptr<platform::InputInjector> injector = platform::make_input_injector();
  release_worker_input(*injector);
}

}  // namespace app
