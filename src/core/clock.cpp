#include "core/clock.h"

#include <chrono>
#include <thread>

namespace core {

double SteadyClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

SteadyClock& SteadyClock::instance() {
  static SteadyClock clock;
  return clock;
}

double SystemWallClock::epoch_seconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

SystemWallClock& SystemWallClock::instance() {
  static SystemWallClock clock;
  return clock;
}

}  // namespace core
