#pragma once
// The engine run of one test with the real run loop, a recording channel, input object, frame readers and plain
// writers on the fake platform, a scripted clock and scripted recognisers and controllers in the
// place of the engine vision, the phase controller, the dialog detector and the line reader.
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "engine/control/hook_timer.h"
#include "engine/frame/engine_frame_work.h"
#include "engine/run/console.h"
#include "engine/run/engine_config.h"
#include "engine/run/engine_run.h"
#include "engine_test_support.h"
#include "reports/writer_factories.h"
#include "support/fake_desktop.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"
#include "support/fake_screen_grabber.h"
#include "support/recording_channel.h"
#include "support/side_task_host_double.h"
#include "support/test_env.h"

namespace engine::frame_test {

using core::Json;
namespace fs = std::filesystem;

using namespace engine::test;

inline constexpr platform::Box kBox{0, 0, 1920, 1080};

class RecordingHookTimer final : public HookTimer {
 public:
  void on_phase(std::string_view, double) override {}
  void clear_track() override {}
  std::string_view step(const vision::Detection&, double, double) override { return "release"; }
  const Json& details() const override { return details_; }
  std::optional<double> click_at() const override { return std::nullopt; }
  Json explain(const vision::Detection&, double, double, std::string_view action) const override {
    return Json{{"reason", reason}, {"action", std::string(action)}};
  }
  void observe_timing(const Json& record) override { timings.push_back(record); }
  void cast_sent(double now, std::string_view phase) override { casts.emplace_back(now, std::string(phase)); }

  std::string reason = "waiting_for_peak_window";
  std::vector<Json> timings;
  std::vector<std::pair<double, std::string>> casts;

 private:
  Json details_ = Json::object();
};

// The engine vision: `next` gives each frame's detection; a detection that is not "unknown"
// becomes the anchor, which a capture may use for 0.25 s.
class ScriptedVision final : public FrameVision {
 public:
  explicit ScriptedVision(ScriptClock& clock) : clock_(clock) {}
  void reset() override {
    ++resets;
    anchor_.reset();
    cast_until_ = 0.0;
  }
  vision::Detection find(const cv::Mat& frame) override {
    EXPECT_EQ(frame.rows, 1080);
    EXPECT_EQ(frame.cols, 1920);
    find_times.push_back(clock_.now());
    clock_.advance(cost);
    vision::Detection d = next ? next(find_times.size() - 1, clock_.now()) : vision::Detection();
    if (d.phase != "unknown") {
      anchor_ = d;
      anchor_at_ = find_times.back();
    }
    return d;
  }
  std::optional<vision::Detection> capture_anchor(double now) const override {
    if (on_capture) on_capture();
    const bool recent = anchor_ && now - anchor_at_ <= 0.25;
    captures.push_back(recent);
    return recent ? anchor_ : std::nullopt;
  }
  double cast_acquire_until() const override { return cast_until_; }
  void note_hook_sent(double now) override { hook_notes.push_back(now); }
  void note_cast_sent(double now, std::string_view phase) override {
    cast_notes.push_back(now);
    if (phase == "cast") cast_until_ = now + 15.0;
  }
  const vision::Detection* anchor() const override { return anchor_ ? &*anchor_ : nullptr; }
  const Json& last_diagnostic() const override { return diagnostic_; }
  const Json& reel_diagnostic() const override { return diagnostic_; }

  std::function<vision::Detection(std::size_t index, double now)> next;
  std::function<void()> on_capture;
  double cost = 0.002;
  int resets = 0;
  std::vector<double> find_times;
  mutable std::vector<bool> captures;  // whether each capture had a tracking anchor
  std::vector<double> hook_notes;
  std::vector<double> cast_notes;

 private:
  ScriptClock& clock_;
  std::optional<vision::Detection> anchor_;
  double anchor_at_ = -100.0;
  double cast_until_ = 0.0;
  Json diagnostic_ = Json{{"search", "scripted"}};
};

// The phase controller: `decide` gives each frame's action ("release" without one).
class ScriptedController final : public PhaseControl {
 public:
  void reset() override {
    ++resets;
    phase_ = Phase::unknown;
  }
  Action step(const vision::Detection& d, double now, double frame_age) override {
    steps.push_back(now);
    phase_ = phase_from_text(d.phase);
    return decide ? decide(d, now, frame_age) : Action::release;
  }
  Phase phase() const override { return phase_; }
  std::optional<double> hook_at() const override { return hook_at_value; }
  const Json& last_hook_details() const override { return details; }
  HookTimer& hook_experiment() override { return timer; }
  void cast_click_undelivered(std::string_view phase) override { undelivered.emplace_back(phase); }
  reports::ControlView view() const override {
    reports::ControlView v;
    v.cfg = &cfg;
    v.cast_ready_clicked = cast_ready_clicked;
    v.last_cast = last_cast;
    return v;
  }

  Json cfg = Json{{"max_frame_age_seconds", 0.1}, {"auto_cast", true}};
  // What view() shows of the cast state.
  bool cast_ready_clicked = false;
  double last_cast = -100.0;
  std::function<Action(const vision::Detection&, double now, double frame_age)> decide;
  std::optional<double> hook_at_value;
  Json details = Json{{"strategy", "peak"}, {"click_late_ms", -1.0}};
  RecordingHookTimer timer;
  int resets = 0;
  std::vector<double> steps;
  std::vector<std::string> undelivered;

 private:
  Phase phase_ = Phase::unknown;
};

class ScriptedChoice final : public ChoiceDetector {
 public:
  explicit ScriptedChoice(ScriptClock& clock) : clock_(clock) {}
  std::optional<vision::FishChoice> find(const cv::Mat& region) override {
    EXPECT_EQ(region.rows, 130);
    EXPECT_EQ(region.cols, 600);
    probes.push_back(clock_.now());
    clock_.advance(cost);
    return shows ? shows(clock_.now()) : std::nullopt;
  }
  std::function<std::optional<vision::FishChoice>(double now)> shows;
  double cost = 0.001;
  std::vector<double> probes;

 private:
  ScriptClock& clock_;
};

class ScriptedLineReader final : public LineReader {
 public:
  explicit ScriptedLineReader(ScriptClock& clock) : clock_(clock) {}
  std::optional<Json> read(const cv::Mat&, const vision::Detection&) override {
    reads.push_back(clock_.now());
    return reading;
  }
  const Json* last_diagnostic() const override { return &diagnostic_; }
  std::optional<Json> reading;
  std::vector<double> reads;

 private:
  ScriptClock& clock_;
  Json diagnostic_ = Json{{"reader", "scripted"}};
};

// The run owns what the makers give; these hand it a view of the harness's own objects, which
// outlive the run so that tests can read them afterwards.
class VisionRef final : public FrameVision {
 public:
  explicit VisionRef(FrameVision& v) : v_(v) {}
  void reset() override { v_.reset(); }
  vision::Detection find(const cv::Mat& frame) override { return v_.find(frame); }
  std::optional<vision::Detection> capture_anchor(double now) const override { return v_.capture_anchor(now); }
  double cast_acquire_until() const override { return v_.cast_acquire_until(); }
  void note_hook_sent(double now) override { v_.note_hook_sent(now); }
  void note_cast_sent(double now, std::string_view phase) override { v_.note_cast_sent(now, phase); }
  const vision::Detection* anchor() const override { return v_.anchor(); }
  const Json& last_diagnostic() const override { return v_.last_diagnostic(); }
  const Json& reel_diagnostic() const override { return v_.reel_diagnostic(); }

 private:
  FrameVision& v_;
};

class ControlRef final : public PhaseControl {
 public:
  explicit ControlRef(PhaseControl& c) : c_(c) {}
  void reset() override { c_.reset(); }
  Action step(const vision::Detection& d, double now, double frame_age) override { return c_.step(d, now, frame_age); }
  Phase phase() const override { return c_.phase(); }
  std::optional<double> hook_at() const override { return c_.hook_at(); }
  const Json& last_hook_details() const override { return c_.last_hook_details(); }
  HookTimer& hook_experiment() override { return c_.hook_experiment(); }
  void cast_click_undelivered(std::string_view phase) override { c_.cast_click_undelivered(phase); }
  reports::ControlView view() const override { return c_.view(); }

 private:
  PhaseControl& c_;
};

class ChoiceRef final : public ChoiceDetector {
 public:
  explicit ChoiceRef(ChoiceDetector& c) : c_(c) {}
  std::optional<vision::FishChoice> find(const cv::Mat& region) override { return c_.find(region); }

 private:
  ChoiceDetector& c_;
};

class LineRef final : public LineReader {
 public:
  explicit LineRef(LineReader& r) : r_(r) {}
  std::optional<Json> read(const cv::Mat& frame, const vision::Detection& d) override { return r_.read(frame, d); }
  const Json* last_diagnostic() const override { return r_.last_diagnostic(); }

 private:
  LineReader& r_;
};

// The dialog with its buttons at `keep` and 240 px right of it.
inline vision::FishChoice dialog(double keep_x = 850.5, double keep_y = 820.0, bool inventory_full = false) {
  vision::FishChoice c;
  c.keep = {0.93, keep_x, keep_y};
  c.release = {0.91, keep_x + 240.0, keep_y};
  c.score = 0.91;
  c.inventory_full = inventory_full;
  return c;
}

struct FrameHarness {
  FrameHarness() {
    fs::create_directories(root);
    add_game_and_editor(desktop, processes, kBox);
    host.set_emitter([this](const std::string& event, const Json& values) { channel.emit(event, values); });
    log.add_sink(memory);
    reports::WriterEnv env;
    env.log = &log;
    writers = reports::plain_writer_factories(env);

    parts.wall = &wall;
    parts.vision = [this](const Json&) {
      vision_owned = std::make_unique<ScriptedVision>(clock);
      vision = vision_owned.get();
      if (on_vision) on_vision(*vision);
      return std::make_unique<VisionRef>(*vision);
    };
    parts.controller = [this](const Json&) {
      ctrl_owned = std::make_unique<ScriptedController>();
      ctrl = ctrl_owned.get();
      if (on_controller) on_controller(*ctrl);
      return std::make_unique<ControlRef>(*ctrl);
    };
    parts.choice_vision = [this] {
      choice_owned = std::make_unique<ScriptedChoice>(clock);
      choice = choice_owned.get();
      if (on_choice) on_choice(*choice);
      return std::make_unique<ChoiceRef>(*choice);
    };
    parts.line_vision = [this] {
      line_owned = std::make_unique<ScriptedLineReader>(clock);
      line_reader = line_owned.get();
      if (on_line) on_line(*line_reader);
      return std::make_unique<LineRef>(*line_reader);
    };
  }

  // Runs until the script stops it (a stop command at `stop_at` seconds after the start).
  void run(double stop_at, const std::string& action = "keep", double line_length = 0.0) {
    clock.at(stop_at, [this] { channel.expire("test_end"); });
    RunPlatform platform{clock,
                         log,
                         out,
                         wall,
                         UserAccess{desktop, injector, keys},
                         KernelAccess{processes},
                         WindowsInput::Options{false},
                         [this]() -> std::unique_ptr<platform::ScreenGrabber> {
                           if (open_screen) return open_screen();
                           return std::make_unique<test_support::FakeScreenGrabber>();
                         }};
    RunServices services{platform, writers, data.path(), root, host, make_frame_work(parts)};
    engine::run(RunArguments{action, line_length}, channel, config, services);
  }

  std::vector<Json> events_named(const std::string& name) const {
    std::vector<Json> out_events;
    for (const Json& e : channel.events())
      if (e["event"] == name) out_events.push_back(e);
    return out_events;
  }
  std::vector<Json> diagnostics(const std::string& event) const {
    std::vector<Json> out_records;
    for (const auto& session : fs::directory_iterator(root))
      for (const Json& record : json_lines(session.path() / "diagnostics.jsonl"))
        if (record["event"] == event) out_records.push_back(record);
    return out_records;
  }
  std::vector<Json> report(const std::string& event) const {
    std::vector<Json> out_records;
    for (const auto& session : fs::directory_iterator(root))
      for (const Json& record : json_lines(session.path() / "events.jsonl"))
        if (record["event"] == event) out_records.push_back(record);
    return out_records;
  }
  std::vector<std::string> log_messages(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& m : memory->messages())
      if (m.rfind(prefix, 0) == 0) found.push_back(m);
    return found;
  }
  int count_input(const std::string& event) const {
    int n = 0;
    for (const std::string& e : injector.events()) n += e == event ? 1 : 0;
    return n;
  }

  test_support::RecordingChannel channel;
  test_support::ScopedEnv utc{"TZ", "UTC"};
  test_support::TempFolder data{"qf-frame-work"};
  fs::path root = data.path() / "root";
  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  ScriptClock clock;
  LinesConsole out;
  core::Logger log{"root"};
  std::shared_ptr<core::MemorySink> memory = std::make_shared<core::MemorySink>();
  core::FakeWallClock wall{1714547289.5};  // 07:08:09 UTC
  reports::WriterFactories writers;
  test_support::SideTaskHostDouble host;
  FrameParts parts;
  Json config = Json{{"target_fps", 60}};

  std::function<std::unique_ptr<platform::ScreenGrabber>()> open_screen;  // default: a black screen
  std::function<void(ScriptedVision&)> on_vision;
  std::function<void(ScriptedController&)> on_controller;
  std::function<void(ScriptedChoice&)> on_choice;
  std::function<void(ScriptedLineReader&)> on_line;
  std::unique_ptr<ScriptedVision> vision_owned;
  std::unique_ptr<ScriptedController> ctrl_owned;
  std::unique_ptr<ScriptedChoice> choice_owned;
  std::unique_ptr<ScriptedLineReader> line_owned;
  ScriptedVision* vision = nullptr;
  ScriptedController* ctrl = nullptr;
  ScriptedChoice* choice = nullptr;
  ScriptedLineReader* line_reader = nullptr;
};

}  // namespace engine::frame_test
