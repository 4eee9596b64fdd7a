#include "telegram/bot_runtime.h"

#include "core/clock.h"
#include "core/threads.h"

namespace telegram {

BotRuntime BotRuntime::real() {
  return BotRuntime{&core::SteadyClock::instance(), &core::SystemWallClock::instance(),
                    [](core::Event& event, double seconds) { return event.wait(seconds); }};
}

}  // namespace telegram
