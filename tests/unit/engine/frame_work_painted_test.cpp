// The real engine objects (vision, phase controller with the peak hook timer, wave clock, dialog
// detector and keep-or-release controller) through the real run on painted frames of a whole
// fishing cycle under the scripted clock: the cast prompt, the aiming rings, bite waves running
// towards the needle, the reeling minigame after the hook click, then the catch-result dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "frame_work_harness.h"
#include "scene/aim_rings.h"
#include "unit/vision/engine_vision_test_support.h"
#include "vision/cast/aim_rings.h"
#include "vision/engine/vision.h"

namespace engine::frame_test {
namespace {

namespace evt = engine_vision_test;

constexpr double kWaveSpeed = 300.0;  // px/s, leftwards
constexpr double kReelSeconds = 0.5;
constexpr double kDialogSeconds = 0.8;

// The game's screen at any moment of the cycle, painted once per game frame (60 a second): the
// fishing-setup prompt with the white aim dot until the first press, the aiming rings closing in
// from 0.3 s after it until the second press, the bite line from 0.3 s after that until the hook
// click, the reeling minigame 0.1 s after it, then the catch-result dialog and open water.
class PaintedGame final : public platform::ScreenGrabber {
 public:
  // `presses`: seconds after the start at which the screen first saw each of the two cast presses.
  PaintedGame(ScriptClock& clock, const test_support::FakeInputInjector& injector,
              const std::optional<double>& hooked_at, std::vector<double>& presses)
      : presses(presses), clock_(clock), injector_(injector), hooked_at_(hooked_at) {}

  void grab_into(const platform::Box& region, cv::Mat& out) override {
    const double t = clock_.now() - kStart;
    note_presses(t);
    const cv::Mat& picture = at(t);
    out.create(region.height, region.width, CV_8UC4);
    out.setTo(cv::Scalar::all(0));
    const cv::Rect wanted(region.left, region.top, region.width, region.height);
    const cv::Rect inside = wanted & cv::Rect(0, 0, picture.cols, picture.rows);
    if (inside.area() > 0) cv::cvtColor(picture(inside), out(inside - wanted.tl()), cv::COLOR_BGR2BGRA);
  }

  std::vector<double>& presses;

 private:
  void note_presses(double t) {
    long downs = 0;
    for (const std::string& e : injector_.events()) downs += e == "left down" ? 1 : 0;
    while (static_cast<long>(presses.size()) < std::min(downs, 2L)) presses.push_back(t);
  }

  // The stage and its time since it began.
  std::pair<std::string, double> stage(double t) const {
    if (presses.empty()) return {"ready", t};
    if (t < presses[0] + 0.3) return {"water", 0.0};
    if (presses.size() < 2) return {"power", t - presses[0] - 0.3};
    if (t < presses[1] + 0.3) return {"water", 0.0};
    if (!hooked_at_ || t < *hooked_at_ - kStart + 0.1) return {"hook", t - presses[1] - 0.3};
    const double since = t - (*hooked_at_ - kStart + 0.1);
    if (since < kReelSeconds) return {"reel", 0.0};
    if (since < kReelSeconds + kDialogSeconds) return {"dialog", 0.0};
    return {"water", 0.0};
  }

  const cv::Mat& at(double t) {
    const auto [s, since] = stage(t);
    const bool moving = s == "hook" || s == "power";
    const long frame = moving ? std::lround(std::floor(since * 60.0)) : 0;
    if (cached_key_ == std::make_pair(s, frame)) return cached;
    cached_key_ = {s, frame};
    const evt::Look look{2.0, 8, 11};
    if (s == "ready") {
      cached = evt::compose(
          [](cv::Mat& f) {
            scene::draw_cast_ready(f, {0, 0});
            scene::draw_aim_dot(f, scene::AimDot::white);
          },
          look);
    } else if (s == "power") {
      scene::AimRings rings;
      rings.ring_radius = std::max(40, static_cast<int>(std::lround(75.0 - 80.0 * frame / 60.0)));
      cached = evt::compose([&](cv::Mat& f) { scene::draw_aim_rings(f, rings); }, look);
    } else if (s == "hook") {
      scene::BiteLine line;
      line.waves = {scene::hump_wave(280, 40, 28, 180)};
      const scene::BiteLine now = scene::after_seconds(line, frame / 60.0, kWaveSpeed);
      cached = evt::compose(
          [&](cv::Mat& f) {
            scene::draw_word(f, {"hook", evt::anchor_of("hook")});
            scene::draw_bite_line(f, evt::anchor_of("hook"), now);
          },
          look);
    } else if (s == "reel") {
      cached = evt::reel_frame(evt::anchor_of("reel"), look);
    } else if (s == "dialog") {
      cached = evt::compose([](cv::Mat& f) { scene::draw_choice_dialog(f, {0, 0}, {0, 0}, false); }, look);
    } else {
      cached = evt::water_frame(look);
    }
    return cached;
  }

  ScriptClock& clock_;
  const test_support::FakeInputInjector& injector_;
  const std::optional<double>& hooked_at_;
  // The last picture painted (every picture is shown over consecutive grabs only).
  std::pair<std::string, long> cached_key_;
  cv::Mat cached;
};

TEST(FrameWorkPainted, AFishingCycleFromTheBiteToTheResult) {
  FrameHarness h;
  std::optional<double> clicked_at;
  std::vector<double> presses;
  vision::RingCentreState rings;
  std::vector<std::string> sequence;  // the run's actions as events, in order
  h.channel.on_event = [&](const std::string& event, const Json&) {
    if (event == "attempt" && !clicked_at) clicked_at = h.clock.now();
    if (event == "attempt" || event == "outcome" || event == "result") sequence.push_back(event);
    if (event == "result") h.clock.at(h.clock.now() - kStart + 0.2, [&h] { h.channel.expire("cycle_done"); });
  };
  h.open_screen = [&] { return std::make_unique<PaintedGame>(h.clock, h.injector, clicked_at, presses); };
  h.parts.vision = [&h, &rings](const Json& cfg) {
    vision::VisionServices services;
    services.clock = &h.clock;
    services.rings = [&h, &rings](const cv::Mat& image) { return vision::aim_rings(image, rings, h.clock); };
    return make_engine_vision(cfg, std::move(services));
  };
  h.parts.controller = {};
  h.parts.choice_vision = {};
  h.parts.line_vision = {};
  h.run(6.0);  // ends 0.2 s after the result click

  // The cast: the prompt's click, then the power click on the closing rings.
  const std::vector<Json> casts = h.diagnostics("cast_input");
  ASSERT_EQ(casts.size(), 2u);
  EXPECT_EQ(casts[0]["phase"], "cast");
  EXPECT_EQ(casts[0]["sent"], true);
  EXPECT_EQ(casts[1]["phase"], "cast_power");
  EXPECT_EQ(casts[1]["sent"], true);
  EXPECT_EQ(h.log_messages("cast_click").size(), 2u);

  EXPECT_EQ(sequence, (std::vector<std::string>{"attempt", "outcome", "result"}));
  ASSERT_TRUE(clicked_at);
  // The waves reach the needle about 0.4 s after the bite line appears; the click comes on the way.
  ASSERT_EQ(presses.size(), 2u);
  const double bite_line_from = presses[1] + 0.3;
  EXPECT_GT(*clicked_at - kStart - bite_line_from, 0.2);
  EXPECT_LT(*clicked_at - kStart - bite_line_from, 0.8);
  ASSERT_EQ(h.events_named("outcome").size(), 1u);
  EXPECT_EQ(h.events_named("outcome")[0]["outcome"], "reel_observed");
  ASSERT_EQ(h.events_named("result").size(), 1u);
  EXPECT_EQ(h.events_named("result")[0]["action"], "keep");
  std::vector<std::string> phases;
  for (const Json& e : h.events_named("phase"))
    if (phases.empty() || phases.back() != e["phase"]) phases.push_back(e["phase"]);
  for (const char* phase : {"cast", "cast_power", "hook", "reel"})
    EXPECT_NE(std::find(phases.begin(), phases.end(), phase), phases.end()) << phase;
  const std::vector<Json> hooks = h.diagnostics("hook_input");
  ASSERT_EQ(hooks.size(), 1u);
  EXPECT_EQ(hooks[0]["sent"], true);
  EXPECT_EQ(hooks[0]["details"]["click_late_ms"], 0.0);
}

}  // namespace
}  // namespace engine::frame_test
