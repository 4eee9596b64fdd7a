#pragma once
// Monotonic time in seconds. Every component that reads time or waits takes a Clock&.
#include <atomic>

namespace core {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() const = 0;          // monotonic seconds
  virtual void sleep(double seconds) = 0;  // no-op for seconds <= 0
};

class SteadyClock final : public Clock {
 public:
  double now() const override;
  void sleep(double seconds) override;
  static SteadyClock& instance();
};

// Test clock: time moves only through sleep() and advance().
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double start = 1000.0) : now_(start) {}
  double now() const override { return now_.load(); }
  void sleep(double seconds) override {
    if (seconds > 0) advance(seconds);
  }
  void advance(double seconds) {
    double current = now_.load();
    while (!now_.compare_exchange_weak(current, current + seconds)) {}
  }
  void set(double t) { now_.store(t); }

 private:
  std::atomic<double> now_;
};

// Wall-clock seconds since the Unix epoch (for dates and stamps, never for intervals).
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual double epoch_seconds() const = 0;
};

class SystemWallClock final : public WallClock {
 public:
  double epoch_seconds() const override;
  static SystemWallClock& instance();
};

class FakeWallClock final : public WallClock {
 public:
  explicit FakeWallClock(double t) : t_(t) {}
  double epoch_seconds() const override { return t_.load(); }
  void set(double t) { t_.store(t); }
  void advance(double s) { t_.store(t_.load() + s); }

 private:
  std::atomic<double> t_;
};

}  // namespace core
