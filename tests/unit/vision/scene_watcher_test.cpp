// The scene watcher with a scripted grabber: the test hands out one picture per grab (the fake
// clock moves 1 s with each) and waits until the watcher has dealt with it, so the engine-side
// calls and the watcher's rounds interleave exactly as written.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/clock.h"
#include "core/log.h"
#include "core/threads.h"
#include "platform/platform_error.h"
#include "scene_change_frames.h"
#include "support/scripted_screen_grabber.h"
#include "vision/scene_guard.h"
#include "vision/scene_watcher.h"

namespace vision {
namespace {

const platform::Box kBox{100, 50, 960, 540};
const platform::Box kMovedBox{110, 50, 960, 540};

struct Pictures {
  cv::Mat spot = scene_frames::as_client(scene_frames::fishing_spot(), {960, 540});
  cv::Mat other = scene_frames::as_client(scene_frames::other_place(), {960, 540});
  static const Pictures& get() {
    static const Pictures pictures;
    return pictures;
  }
};

// A watcher of the scripted screen, with everything it reports recorded.
class Harness {
 public:
  explicit Harness(bool enabled = true, std::function<void(double)> on_change = {})
      : extra_on_change_(std::move(on_change)) {
    log_.add_sink(sink_);
    watcher_ = std::make_unique<SceneWatcher>(
        enabled, [this](double score) { record_change(score); },
        SceneWatcher::Services{.clock = clock,
                               .log = log_,
                               .make_grabber = [this] { return make_grabber(); },
                               .on_failure = [this] { record_failure(); },
                               .period = 0.001});
  }
  ~Harness() {
    script.close();
    watcher_.reset();
  }

  // One engine step, then one capture of `picture` dealt with in full.
  void step(const cv::Mat& picture, const platform::Box& box = kBox, bool busy = false) {
    update(box, busy);
    ASSERT_TRUE(script.feed(picture));
  }
  void update(const platform::Box& box = kBox, bool busy = false) { watcher_->update(box, clock.now(), busy); }
  // Stops and joins the watcher's thread, if any.
  void finish() {
    script.close();
    watcher_.reset();
  }

  std::vector<double> changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
  }
  int failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
  }
  int grabbers_made() const {
    std::lock_guard lock(mutex_);
    return grabbers_made_;
  }
  std::vector<core::LogRecord> records() const { return sink_->records(); }

  core::FakeClock clock{1000.0};
  test_support::ScriptedScreenGrabber script{&clock, 1.0};
  std::function<std::unique_ptr<platform::ScreenGrabber>()> grabber_maker = [this] { return script.open(); };
  core::Event failed;

 private:
  std::unique_ptr<platform::ScreenGrabber> make_grabber() {
    {
      std::lock_guard lock(mutex_);
      ++grabbers_made_;
    }
    return grabber_maker();
  }
  void record_change(double score) {
    {
      std::lock_guard lock(mutex_);
      changes_.push_back(score);
    }
    if (extra_on_change_) extra_on_change_(score);
  }
  void record_failure() {
    {
      std::lock_guard lock(mutex_);
      ++failures_;
    }
    failed.set();
  }

  std::function<void(double)> extra_on_change_;
  core::Logger log_{"engine"};
  std::shared_ptr<core::MemorySink> sink_ = std::make_shared<core::MemorySink>();
  mutable std::mutex mutex_;
  std::vector<double> changes_;
  int failures_ = 0;
  int grabbers_made_ = 0;
  std::unique_ptr<SceneWatcher> watcher_;
};

TEST(SceneWatcher, DisabledWatcherNeverStartsAThreadOrGrabs) {
  Harness h(false);
  for (int i = 0; i < 5; ++i) h.update(i % 2 ? kBox : kMovedBox, i == 3);
  h.finish();
  EXPECT_EQ(h.grabbers_made(), 0);
  EXPECT_EQ(h.script.grabs(), 0);
}

TEST(SceneWatcher, ALastingChangeReachesOnChangeOnceRoundedToOneDecimal) {
  const Pictures& p = Pictures::get();
  Harness h;
  h.step(p.spot);
  for (int i = 0; i < 3; ++i) h.step(p.other);
  EXPECT_TRUE(h.changes().empty()) << "three changed captures are not yet three seconds";
  h.step(p.other);
  h.step(p.other);
  h.finish();

  // The watcher compares the client scaled to the reference frame.
  const double expected = reported_score(difference(thumbnail(scene_frames::as_client(p.spot, {1920, 1080})),
                                                    thumbnail(scene_frames::as_client(p.other, {1920, 1080}))));
  ASSERT_EQ(h.changes().size(), 1u);
  EXPECT_EQ(h.changes()[0], expected);
  EXPECT_GE(expected, 20.0);
  EXPECT_EQ(h.grabbers_made(), 1) << "one thread for every update";
}

TEST(SceneWatcher, AMovedWindowMakesTheNextCaptureTheReference) {
  const Pictures& p = Pictures::get();
  Harness h;
  h.step(p.spot);
  h.step(p.other);  // pending change
  for (int i = 0; i < 5; ++i) h.step(p.other, kMovedBox);
  EXPECT_TRUE(h.changes().empty());
}

TEST(SceneWatcher, BusyOnEveryStepNeverReportsAChange) {
  const Pictures& p = Pictures::get();
  Harness h;
  h.step(p.spot, kBox, true);
  for (int i = 0; i < 6; ++i) h.step(p.other, kBox, true);
  // Busy no more: the last capture of the suspension is the reference.
  for (int i = 0; i < 8; ++i) h.step(p.other);
  EXPECT_TRUE(h.changes().empty());
}

TEST(SceneWatcher, ReportedScoresAreRoundedToOneDecimalTiesToEven) {
  const std::vector<std::pair<double, double>> cases{{24.96, 25.0}, {20.04, 20.0}, {20.05, 20.1}, {20.25, 20.2}};
  for (const auto& [score, reported] : cases) EXPECT_EQ(reported_score(score), reported) << score;
}

struct FailureCase {
  std::string name;
  std::string described;  // the start of the logged description
  std::function<void(Harness&)> fail;
};

TEST(SceneWatcher, AFailureIsLoggedAndReportedOnceAndEndsOnlyTheThread) {
  const Pictures& p = Pictures::get();
  const std::vector<FailureCase> cases{
      {"a refused capture", "PlatformError: cannot read the screen",
       [](Harness& h) {
         h.update();
         h.script.push_failure(
             std::make_exception_ptr(platform::PlatformError("screen_grab", "cannot read the screen")));
       }},
      {"a capture of the wrong size", "CodedError: screen grab of 960x540 gave 20x10 with 4 channels",
       [](Harness& h) {
         h.update();
         h.script.push(cv::Mat(10, 20, CV_8UC4, cv::Scalar::all(0)));
       }},
      {"an image operation", "Exception: OpenCV(",
       [](Harness& h) {
         h.update();
         h.script.push_failure(
             std::make_exception_ptr(cv::Exception(cv::Error::StsNoMem, "out of memory", "resize", "resize.cpp", 1)));
       }},
      {"no grabber", "PlatformError: no display",
       [](Harness& h) {
         h.grabber_maker = []() -> std::unique_ptr<platform::ScreenGrabber> {
           throw platform::PlatformError("display", "no display");
         };
         h.update();
       }},
      {"a throwing on_change", "RuntimeError: handler broke",
       [&p](Harness& h) {
         h.step(p.spot);
         for (int i = 0; i < 3; ++i) h.step(p.other);
         h.update();
         h.script.push(p.other);
       }},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(true, [](double) { throw std::runtime_error("handler broke"); });
    c.fail(h);
    ASSERT_TRUE(h.failed.wait(10.0));
    EXPECT_EQ(h.script.grabbers_open(), 0) << "the thread's grabber is closed";
    // The engine side goes on, and no second thread starts.
    h.update(kMovedBox, true);
    h.update(kBox);
    h.finish();
    EXPECT_EQ(h.failures(), 1);
    EXPECT_EQ(h.grabbers_made(), 1);
    const std::vector<core::LogRecord> records = h.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, core::LogLevel::error);
    EXPECT_EQ(records[0].format, "SCENE_WATCH_FAILED %s");
    EXPECT_EQ(records[0].message().rfind("SCENE_WATCH_FAILED " + c.described, 0), 0u) << records[0].message();
    EXPECT_EQ(records[0].trace.rfind(c.described, 0), 0u) << records[0].trace;
  }
}

TEST(SceneWatcher, AFailingFailureReportIsLoggedAndSwallowed) {
  core::FakeClock clock;
  core::Logger log("engine");
  auto sink = std::make_shared<core::MemorySink>();
  log.add_sink(sink);
  core::Event reported;
  {
    SceneWatcher watcher(true, [](double) {},
                         {.clock = clock,
                          .log = log,
                          .make_grabber = []() -> std::unique_ptr<platform::ScreenGrabber> {
                            throw platform::PlatformError("display", "no display");
                          },
                          .on_failure =
                              [&] {
                                reported.set();
                                throw std::runtime_error("host gone");
                              },
                          .period = 0.001});
    watcher.update(kBox, clock.now());
    ASSERT_TRUE(reported.wait(10.0));
  }
  const std::vector<std::string> messages = sink->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1], "SCENE_WATCH_FAILED RuntimeError: host gone");
}

}  // namespace
}  // namespace vision
