// An active engine iteration through the real run loop: scripted recognisers and controllers, the
// fake platform, a scripted clock, the side-task host double, a recording channel, input object, frame
// readers and plain writers.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame_work_harness.h"

namespace engine::frame_test {
namespace {

constexpr double kMaxAge = 0.1;

vision::Detection hook_frame() { return vision::Detection("hook", 0.9, 800, 600, Json{{"wave_stamp", 7}}); }
vision::Detection reel_frame() { return vision::Detection("reel", 0.8, 900, 500, Json{{"progress", 0.4}}); }

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The dialog is on screen from `from` to `to` seconds after the start.
std::function<void(ScriptedChoice&)> dialog_between(double from, double to, vision::FishChoice shown = dialog()) {
  return [from, to, shown](ScriptedChoice& c) {
    c.shows = [from, to, shown](double now) -> std::optional<vision::FishChoice> {
      if (now >= kStart + from && now <= kStart + to) return shown;
      return std::nullopt;
    };
  };
}

class FrameWorkTest : public ::testing::Test, public FrameHarness {
 protected:
  void show_dialog(double from, double to, vision::FishChoice shown = dialog()) {
    on_choice = dialog_between(from, to, shown);
  }
  std::vector<std::string> statuses() const {
    std::vector<std::string> texts;
    for (const Json& e : events_named("status")) texts.push_back(e["text"]);
    return texts;
  }
};

TEST_F(FrameWorkTest, TwoFreshProbesGiveOneClickOneResultAndTheStatusText) {
  show_dialog(0.0, 0.3);
  run(1.5);

  ASSERT_GE(choice->probes.size(), 3u);
  EXPECT_NEAR(choice->probes[1] - choice->probes[0], 0.25 + 0.001, 0.02);  // 0.25 s after the end of a probe
  EXPECT_EQ(host.calls, (std::vector<std::string>{"read_result"}));
  EXPECT_EQ(count_input("left down"), 1);
  const std::vector<std::string> inputs = injector.events();
  ASSERT_GE(inputs.size(), 2u);
  EXPECT_EQ(inputs[0], "cursor 850,820");  // 850.5 to even
  EXPECT_EQ(inputs[1], "left down");

  const std::vector<Json> results = events_named("result");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(core::dumps(results[0]),
            "{\"event\": \"result\", \"action\": \"keep\", \"catch_id\": \"" + host.session() + ":1\"}");
  EXPECT_TRUE(contains(statuses(), "Забираю рыбу — нажата кнопка результата"));
  EXPECT_EQ(log_messages("RESULT_CLICK"),
            (std::vector<std::string>{"RESULT_CLICK action=keep point=(850.5, 820.0) score=0.910"}));
  ASSERT_EQ(report("result_button_clicked").size(), 1u);
  EXPECT_EQ(report("result_button_clicked")[0]["action"], "keep");
  const std::vector<Json> inputs_recorded = diagnostics("result_input");
  ASSERT_EQ(inputs_recorded.size(), 1u);
  EXPECT_EQ(inputs_recorded[0]["point"], Json::array({850.5, 820.0}));
  EXPECT_EQ(inputs_recorded[0]["sent"], true);
  EXPECT_EQ(inputs_recorded[0]["score"], 0.91);

  // Nothing is captured until 0.35 s after the last fresh sighting (the second probe).
  ASSERT_FALSE(vision->find_times.empty());
  EXPECT_GE(vision->find_times.front(), choice->probes[1] + 0.001 + 0.35);
  EXPECT_LT(vision->find_times.front(), choice->probes[1] + 0.001 + 0.35 + 0.02);
  // The result click's short press is let up by the first control step after the hold.
  EXPECT_EQ(inputs.back(), "left up");
}

TEST_F(FrameWorkTest, ADialogThatStaysIsClickedOnceAndHoldsEveryCapture) {
  on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return reel_frame(); }; };
  show_dialog(1.0, 2.0);
  run(3.0);

  EXPECT_EQ(count_input("left down"), 1);
  EXPECT_EQ(events_named("result").size(), 1u);
  EXPECT_EQ(diagnostics("result_input").size(), 1u);
  // Probes every 0.25 s while the dialog stays; each fresh sighting resets controller and vision.
  const auto seen = std::count_if(choice->probes.begin(), choice->probes.end(),
                                  [](double t) { return t >= kStart + 1.0 && t <= kStart + 2.0; });
  EXPECT_GE(seen, 4);
  EXPECT_GE(ctrl->resets, 1 + seen);
  double first_sighting = 0.0;
  double last_sighting = 0.0;
  for (double t : choice->probes) {
    if (t >= kStart + 1.0 && first_sighting == 0.0) first_sighting = t;
    if (t <= kStart + 2.0) last_sighting = t;
  }
  for (double t : vision->find_times) EXPECT_TRUE(t < first_sighting || t >= last_sighting + 0.35) << t - kStart;

  // Tracking captures before the dialog; the first capture after the hold is of the whole client.
  const std::size_t before = std::count_if(vision->find_times.begin(), vision->find_times.end(),
                                           [first_sighting](double t) { return t < first_sighting; });
  ASSERT_GT(vision->captures.size(), before + 1);
  EXPECT_TRUE(vision->captures[before - 1]);
  EXPECT_FALSE(vision->captures[before]);
  EXPECT_TRUE(vision->captures[before + 1]);
}

// A click that does not go out: after a changed client box the dialog is asked again with the catch
// already read; with the gate shut it is not.
TEST(FrameWorkRefusal, ARefusedClickIsAskedAgainOnlyAfterTheClientBoxChanged) {
  struct Case {
    const char* name;
    bool change_box;
    std::vector<bool> sent;
  };
  for (const Case& c : {Case{"box", true, {false, true}}, Case{"gate", false, {false}}}) {
    SCOPED_TRACE(c.name);
    FrameHarness h;
    h.on_choice = dialog_between(0.0, 1.5);
    h.host.on_read_result = [&h, &c] {
      if (c.change_box) {
        h.desktop.set_box(kGame, platform::Box{0, 0, 1600, 900});
      } else {
        h.channel.gate().clear();
      }
    };
    h.run(2.5);

    EXPECT_EQ(h.host.calls, (std::vector<std::string>{"read_result"}));
    const std::vector<Json> records = h.diagnostics("result_input");
    ASSERT_EQ(records.size(), c.sent.size());
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i]["sent"], c.sent[i]);
    EXPECT_EQ(h.log_messages("RESULT_CLICK cancelled"),
              (std::vector<std::string>{"RESULT_CLICK cancelled action=keep"}));
    const std::vector<Json> results = h.events_named("result");
    ASSERT_EQ(results.size(), c.change_box ? 1u : 0u);
    if (c.change_box) {
      EXPECT_EQ(results[0]["catch_id"], h.host.session() + ":1");
      EXPECT_TRUE(contains(h.injector.events(), "cursor 709,683")) << "the click is mapped into the new box";
    }
  }
}

TEST_F(FrameWorkTest, AFullInventoryIsReleasedAfterTheHostWasToldBeforeTheCatchRead) {
  show_dialog(0.0, 0.3, dialog(850.5, 820.0, true));
  run(1.5, "keep");

  EXPECT_EQ(host.calls, (std::vector<std::string>{"inventory_full", "read_result"}));
  EXPECT_TRUE(contains(injector.events(), "cursor 1090,820"));  // the release button
  const std::vector<Json> full = diagnostics("inventory_full");
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0]["bag"], false);
  ASSERT_EQ(events_named("result").size(), 1u);
  EXPECT_EQ(events_named("result")[0]["action"], "release");
  EXPECT_TRUE(contains(statuses(), "Отпускаю рыбу — нажата кнопка результата"));
  const std::vector<Json> bag = events_named("bag_full");
  ASSERT_EQ(bag.size(), 1u);
  EXPECT_EQ(core::dumps(bag[0]), "{\"event\": \"bag_full\", \"moved\": 0, \"reason\": \"inventory_full\"}");
}

TEST_F(FrameWorkTest, AStaleProbeNeitherHoldsNorClicksAndIsReportedNowAndThen) {
  show_dialog(0.0, 100.0);
  on_choice = [inner = on_choice](ScriptedChoice& c) {
    inner(c);
    c.cost = 0.15;
  };
  run(12.0);

  EXPECT_EQ(count_input("left down"), 0);
  EXPECT_TRUE(diagnostics("result_input").empty());
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(ctrl->resets, 1);  // the game came to the front; no dialog reset
  EXPECT_GT(vision->find_times.size(), choice->probes.size());
  ASSERT_GE(choice->probes.size(), 20u);
  const std::vector<std::string> warnings = log_messages("result dialog seen on a slow probe");
  ASSERT_EQ(warnings.size(), choice->probes.size() / 20);
  EXPECT_EQ(warnings[0], "result dialog seen on a slow probe, not answered: slow_probes=20 probe_ms=150.0");
  const std::vector<Json> probes = diagnostics("result_probe");
  ASSERT_FALSE(probes.empty());
  EXPECT_EQ(probes[0]["matched"], true);
  EXPECT_EQ(probes[0]["fresh"], false);
  EXPECT_EQ(probes[0]["point"], nullptr);
}

TEST_F(FrameWorkTest, FocusLostDuringTheCaptureDropsTheFrameAndReleases) {
  on_controller = [](ScriptedController& c) {
    c.decide = [](const vision::Detection&, double, double) { return Action::hold; };
  };
  on_vision = [this](ScriptedVision& v) {
    v.next = [](std::size_t, double) { return hook_frame(); };
    v.on_capture = [this, &v] {
      if (v.find_times.size() == 2) desktop.set_foreground(kOther);
    };
  };
  run(5.0);

  const std::vector<Json> dropped = diagnostics("frame_discarded");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0]["reason"], "focus_changed_during_capture");
  EXPECT_EQ(vision->find_times.size(), 2u);
  EXPECT_EQ(injector.events(), (std::vector<std::string>{"left down", "left up"}));
  const std::vector<Json> states = events_named("state");
  EXPECT_EQ(states.back()["state"], "paused");
}

TEST_F(FrameWorkTest, AHookClickGoesOutAtItsMomentAndTheReelConfirmsIt) {
  on_controller = [](ScriptedController& c) {
    c.decide = [&c](const vision::Detection& d, double now, double) {
      if (d.phase != "hook" || !c.timer.timings.empty()) return Action::release;
      c.hook_at_value = now + 0.03;
      return Action::hook_plan;
    };
  };
  on_vision = [](ScriptedVision& v) {
    v.next = [](std::size_t i, double) { return i < 3 ? hook_frame() : reel_frame(); };
  };
  run(2.0);

  EXPECT_EQ(count_input("left down"), 1);
  ASSERT_EQ(ctrl->timer.timings.size(), 1u);
  EXPECT_EQ(core::dumps(ctrl->timer.timings[0]),
            "{\"click_late_ms\": 0.0, \"wheel_pulses\": 0, \"click_pulses\": 1, \"click_hold_ms\": 80.0}");
  // The wait polls at most every 2 ms and ends exactly at the planned moment.
  std::vector<double> polls;
  for (double s : clock.sleeps)
    if (s <= 0.002) polls.push_back(s);
  EXPECT_GE(polls.size(), 15u);
  EXPECT_EQ(vision->hook_notes.size(), 1u);
  EXPECT_EQ(events_named("attempt").size(), 1u);
  const std::vector<Json> hooks = diagnostics("hook_input");
  ASSERT_EQ(hooks.size(), 1u);
  EXPECT_EQ(hooks[0]["attempt_id"], 1);
  // The press's own chain: grab, decision, and the send at the planned moment.
  const double captured = hooks[0]["capture_monotonic"], grabbed = hooks[0]["grabbed_monotonic"];
  const double decided = hooks[0]["decision_monotonic"], sent = hooks[0]["sent_monotonic"];
  EXPECT_LE(captured, grabbed);
  EXPECT_LT(grabbed, decided);
  EXPECT_DOUBLE_EQ(sent, decided + 0.03);
  EXPECT_EQ(core::dumps(hooks[0]["details"]),
            "{\"strategy\": \"peak\", \"click_late_ms\": 0.0, \"wheel_pulses\": 0, \"click_pulses\": 1, "
            "\"click_hold_ms\": 80.0}");
  const std::string detail = core::dumps(hooks[0]["details"], core::DumpOptions::raw_utf8());
  EXPECT_EQ(log_messages("hook_peak_click"),
            (std::vector<std::string>{"hook_peak_click score=0.900 info={\"wave_stamp\": 7} timing=" + detail}));
  EXPECT_TRUE(contains(out.lines, "[07:08:09] Вершина крупной волны → ЛКМ: " + detail));

  // Two reel frames with readings confirm the attempt, once.
  const std::vector<Json> outcomes = events_named("outcome");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0]["outcome"], "reel_observed");
  EXPECT_EQ(log_messages("HOOK_OBSERVATION"), (std::vector<std::string>{"HOOK_OBSERVATION reel_observed"}));
  EXPECT_TRUE(
      contains(out.lines, "[07:08:09] После подсечки обнаружен переход к вытягиванию; улов ещё не подтверждён."));
  EXPECT_EQ(diagnostics("hook_outcome").size(), 1u);
}

// The hook timer judges each new wave picture as older than its frame age by half the gap since
// the grab before (when it came on the screen is not seen) and, after a press, by how late that
// press went out after its moment.
TEST_F(FrameWorkTest, TheHookAgeAddsWhatTheFrameAgeDoesNotSee) {
  std::vector<double> ages;
  on_controller = [&ages](ScriptedController& c) {
    c.decide = [&c, &ages](const vision::Detection&, double now, double age) {
      ages.push_back(age);
      if (ages.size() != 3) return Action::release;
      c.hook_at_value = now + 0.03;
      return Action::hook_plan;
    };
  };
  on_vision = [](ScriptedVision& v) {
    v.next = [](std::size_t i, double) { return vision::Detection("hook", 0.9, 800, 600, Json{{"wave_stamp", i}}); };
  };
  clock.oversleep = 0.0004;  // the press goes out a little after its moment
  run(0.5);

  const std::vector<double>& grabs = vision->find_times;  // the fake grab takes no time
  ASSERT_EQ(ages.size(), grabs.size());
  ASSERT_GE(ages.size(), 6u);
  const std::vector<Json> hooks = diagnostics("hook_input");
  ASSERT_EQ(hooks.size(), 1u);
  const double late = hooks[0]["sent_monotonic"].get<double>() - (ctrl->steps[2] + 0.03);
  EXPECT_GT(late, 0.0);
  EXPECT_NEAR(ages[0], ctrl->steps[0] - grabs[0], 1e-9);
  for (std::size_t i = 1; i < ages.size(); ++i) {
    const double on_screen = std::min(grabs[i] - grabs[i - 1], 1.0 / 30.0) / 2.0;
    EXPECT_NEAR(ages[i], ctrl->steps[i] - grabs[i] + on_screen + (i > 2 ? late : 0.0), 1e-9) << i;
  }
}

TEST_F(FrameWorkTest, AHookWaitIsCancelledWithinOnePollOfAFocusChange) {
  double focus_lost_at = 0.0;
  on_controller = [this, &focus_lost_at](ScriptedController& c) {
    c.decide = [this, &c, &focus_lost_at](const vision::Detection&, double now, double) {
      if (c.hook_at_value) return Action::release;
      c.hook_at_value = now + 0.1;
      focus_lost_at = now + 0.0503;
      clock.at(focus_lost_at - kStart, [this] { desktop.set_foreground(kOther); });
      return Action::hook_plan;
    };
  };
  on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return hook_frame(); }; };
  run(3.0);

  EXPECT_EQ(count_input("left down"), 0);
  EXPECT_TRUE(events_named("attempt").empty());
  EXPECT_EQ(log_messages("hook_peak_click"), (std::vector<std::string>{"hook_peak_click cancelled"}));
  const std::vector<Json> hooks = diagnostics("hook_input");
  ASSERT_EQ(hooks.size(), 1u);
  EXPECT_EQ(core::dumps(hooks[0]), core::dumps(Json{{"time_utc", hooks[0]["time_utc"]},
                                                    {"sequence", hooks[0]["sequence"]},
                                                    {"event", "hook_input"},
                                                    {"sent", false},
                                                    {"reason", "input_guard_or_send_rejected"}}));
  // The last poll of the wait ends no later than 2 ms after the focus went.
  double wait_end = 0.0;
  for (const auto& [at, seconds] : clock.sleep_log)
    if (seconds <= 0.002 && at >= focus_lost_at - 0.1) wait_end = std::max(wait_end, at + seconds);
  EXPECT_GE(wait_end, focus_lost_at);
  EXPECT_LE(wait_end, focus_lost_at + 0.002 + 1e-9);
}

TEST_F(FrameWorkTest, ACastClickThatDoesNotGoOutIsAskedForAgain) {
  on_controller = [](ScriptedController& c) {
    c.decide = [](const vision::Detection&, double, double) { return Action::cast_click; };
  };
  on_vision = [](ScriptedVision& v) {
    v.next = [](std::size_t, double) {
      return vision::Detection("cast_power", 0.87, 700, 400, Json{{"aim_color", "green"}});
    };
  };
  clock.at(0.5, [this] { channel.gate().clear(); });
  run(1.0);

  ASSERT_FALSE(ctrl->timer.casts.empty());
  EXPECT_EQ(ctrl->timer.casts[0].second, "cast_power");
  EXPECT_EQ(vision->cast_notes.size(), ctrl->timer.casts.size());
  const std::vector<Json> casts = diagnostics("cast_input");
  ASSERT_GT(casts.size(), ctrl->timer.casts.size());
  EXPECT_EQ(casts.front()["sent"], true);
  EXPECT_EQ(casts.front()["green"], (Json{{"aim_color", "green"}}));
  EXPECT_EQ(casts.front()["aim_color"], "green");
  EXPECT_EQ(casts.front()["cast_ready"], nullptr);
  EXPECT_EQ(casts.back()["sent"], false);
  EXPECT_EQ(ctrl->undelivered.size(), casts.size() - ctrl->timer.casts.size());
  EXPECT_EQ(ctrl->undelivered.front(), "cast_power");
  const std::vector<std::string> logged = log_messages("cast_click");
  ASSERT_EQ(logged.size(), ctrl->timer.casts.size());
  EXPECT_EQ(logged[0], "cast_click score=0.870 info={\"aim_color\": \"green\"} timing={}");
}

// The ready picture held on screen while the controller keeps releasing (a cast flag that nothing
// clears): once the guard's bound has passed the run says so once and starts the cycle afresh.
// Casts that go out, another phase in between, or casting by hand keep the guard quiet.
TEST(FrameWorkCastStall, AReadyPictureWithoutACastIsReportedOnceAndStartsTheCycleAfresh) {
  struct Case {
    const char* title;
    bool auto_cast;
    double cast_every;     // seconds between the controller's cast clicks; 0: never
    double other_from;     // another phase from here ...
    double other_until;    // ... to here (seconds after the start)
    int stalls;            // stall reports by 8 s
  };
  const Case cases[] = {
      {"held ready picture", true, 0.0, 0.0, 0.0, 1},
      {"casting by hand", false, 0.0, 0.0, 0.0, 0},
      {"casts that go out", true, 3.0, 0.0, 0.0, 0},
      {"the hook phase in between", true, 0.0, 4.0, 5.5, 0},
  };
  const Json ready{{"cast_ready", true}, {"aim_color", "white"}};
  for (const Case& c : cases) {
    FrameHarness h;
    h.config["auto_cast"] = c.auto_cast;
    h.on_vision = [&](ScriptedVision& v) {
      v.next = [&](std::size_t, double now) {
        const double t = now - kStart;
        if (t >= c.other_from && t < c.other_until) return hook_frame();
        return vision::Detection("cast", 0.9, 960, 540, ready);
      };
    };
    h.on_controller = [&](ScriptedController& ctrl) {
      ctrl.cast_ready_clicked = true;  // the latch that holds the cast back
      ctrl.last_cast = kStart;
      ctrl.decide = [&, last = -100.0](const vision::Detection& d, double now, double) mutable {
        if (c.cast_every == 0.0 || d.phase != "cast" || now - last < c.cast_every) return Action::release;
        last = now;
        return Action::cast_click;
      };
    };
    h.run(8.0);

    const std::vector<std::string> stalls = h.log_messages("CAST_STALL");
    ASSERT_EQ(static_cast<int>(stalls.size()), c.stalls) << c.title;
    EXPECT_EQ(h.ctrl->resets, 1 + c.stalls) << c.title << ": once at the run's start, once per stall";
    EXPECT_EQ(h.vision->resets, c.stalls) << c.title;
    if (c.stalls == 0) continue;
    EXPECT_EQ(stalls[0],
              "CAST_STALL ready to cast for 5.6 s without a cast: phase=cast cast_ready_clicked=true "
              "cast_power_clicked=false last_cast_age=5.6; the cycle starts afresh");
  }
}

TEST_F(FrameWorkTest, ALineLockRequestWithTheGateShutIsCancelledAndAskedAgain) {
  on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return hook_frame(); }; };
  on_line = [](ScriptedLineReader& r) { r.reading = Json{{"current", 3.0}, {"maximum", 50.0}, {"locked", false}}; };
  clock.at(0.01, [this] { channel.gate().clear(); });
  run(1.0, "keep", 3.0);

  const std::vector<Json> taps = diagnostics("line_r_input");
  ASSERT_GE(taps.size(), 2u);  // sent_at went back to none, so the controller asks again
  for (const Json& tap : taps) EXPECT_EQ(tap["sent"], false);
  EXPECT_EQ(taps[0]["target"], 3.0);
  const std::vector<std::string> logged = log_messages("LINE_LOCK_R");
  ASSERT_EQ(logged.size(), taps.size());
  EXPECT_EQ(logged[0],
            "LINE_LOCK_R sent=false target=3.0 observation={\"current\": 3.0, \"maximum\": 50.0, \"locked\": false}");
  EXPECT_TRUE(contains(out.lines, "R отменена: остановка или смена фокуса"));
  EXPECT_TRUE(injector.key_records().empty());
  const std::vector<Json> lines = events_named("line");
  EXPECT_EQ(lines.size(), line_reader->reads.size());
  EXPECT_EQ(lines[0]["target"], 3.0);
}

TEST(FrameWorkLine, TheLineIsReadMoreOftenNearTheTargetAndRarelyWhenLocked) {
  struct Case {
    double current;
    bool locked;
    double interval;
  };
  for (const Case& c : {Case{1.0, false, 0.25}, Case{2.8, false, 0.08}, Case{3.0, true, 1.0}}) {
    SCOPED_TRACE(c.interval);
    FrameHarness h;
    h.on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return hook_frame(); }; };
    h.on_line = [&c](ScriptedLineReader& r) {
      r.reading = Json{{"current", c.current}, {"maximum", 50.0}, {"locked", c.locked}};
    };
    h.run(3.0, "keep", 3.0);
    ASSERT_GE(h.line_reader->reads.size(), 3u);
    for (std::size_t i = 1; i < h.line_reader->reads.size(); ++i) {
      const double gap = h.line_reader->reads[i] - h.line_reader->reads[i - 1];
      EXPECT_GE(gap, c.interval);
      EXPECT_LT(gap, c.interval + 0.025);
    }
  }
}

TEST_F(FrameWorkTest, WithoutALineLockTheLineIsNeverRead) {
  on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return hook_frame(); }; };
  run(1.0, "keep", 0.0);
  EXPECT_EQ(line_reader, nullptr);
  EXPECT_TRUE(events_named("line").empty());
}

TEST_F(FrameWorkTest, AYoungRepeatedWavePictureIsReleasedWithoutAskingTheController) {
  on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return hook_frame(); }; };
  run(0.5);

  // The first picture is new; its repeats are released until the picture is older than 0.1 s,
  // from then on every frame goes to the controller again.
  ASSERT_GE(ctrl->steps.size(), 3u);
  const double first_capture = vision->find_times.front();
  EXPECT_EQ(ctrl->steps[0], vision->find_times[0] + vision->cost);
  EXPECT_GT(ctrl->steps[1] - first_capture, kMaxAge);
  EXPECT_LT(ctrl->steps[1] - first_capture, kMaxAge + 0.025);
  for (std::size_t i = 2; i < ctrl->steps.size(); ++i) EXPECT_LT(ctrl->steps[i] - ctrl->steps[i - 1], 0.025);
}

// After a cast click the button stays down for its 0.08 s unless a "hold" takes it over, and a reel
// frame decided "release" lets it up at once.
TEST(FrameWorkButton, TimedReleaseHoldAndReelRelease) {
  struct Case {
    const char* name;
    const char* phase_after;
    Action after;
    int frames_down;  // later frames captured with the button still down (about 19 ms apart)
  };
  for (const Case& c :
       {Case{"release waits", "cast", Action::release, 5}, Case{"hold keeps", "cast", Action::hold, 100},
        Case{"reel lets up", "reel", Action::release, 1}}) {
    SCOPED_TRACE(c.name);
    FrameHarness h;
    std::vector<bool> held;
    h.on_controller = [&c](ScriptedController& ctrl) {
      ctrl.decide = [&c, &ctrl](const vision::Detection&, double, double) {
        return ctrl.steps.size() == 1 ? Action::cast_click : c.after;
      };
    };
    h.on_vision = [&c, &h, &held](ScriptedVision& v) {
      v.next = [&c, &h, &held](std::size_t i, double) {
        if (i > 0) held.push_back(h.injector.events().back() == "left down");
        return vision::Detection(i == 0 ? "cast" : c.phase_after, 0.9, 700, 400, Json{{"x", 1}});
      };
    };
    h.run(0.5);
    int down = 0;
    while (down < static_cast<int>(held.size()) && held[down]) ++down;
    EXPECT_EQ(std::min(down, 100), std::min(c.frames_down, static_cast<int>(held.size()))) << held.size();
  }
}

TEST_F(FrameWorkTest, AStaleFrameReleasesAndSaysHowOldItWas) {
  on_controller = [](ScriptedController& c) {
    c.decide = [](const vision::Detection&, double, double) { return Action::hold; };
  };
  on_vision = [](ScriptedVision& v) {
    v.cost = 0.25;
    v.next = [](std::size_t, double) { return reel_frame(); };
  };
  run(1.0);

  const std::vector<Json> phases = events_named("phase");
  ASSERT_FALSE(phases.empty());
  EXPECT_EQ(core::dumps(phases[0]), "{\"event\": \"phase\", \"phase\": \"reel\", \"stale\": true, \"progress\": 0.4}");
  EXPECT_TRUE(contains(statuses(), "ВКЛ: Кадр устарел (250 мс) — ЛКМ отпущена | Z: выключить    F8: выход"));
  // Each stale frame lets the button up before the hold takes it down again.
  EXPECT_EQ(count_input("left down"), count_input("left up"));
}

TEST_F(FrameWorkTest, PerformanceIsLoggedAndReportedEveryFiveSeconds) {
  on_vision = [](ScriptedVision& v) { v.next = [](std::size_t, double) { return hook_frame(); }; };
  run(6.0);

  const std::vector<std::string> perf = log_messages("PERF frames=");
  ASSERT_EQ(perf.size(), 1u);
  const std::vector<Json> reported = report("performance");
  ASSERT_EQ(reported.size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : reported[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"time_utc", "event", "reader_fps", "capture_ms_p50", "vision_ms_p50",
                                            "total_ms_p95", "wave_updates", "wave_repeats", "max_unchanged_ms",
                                            "dropped_ui_snapshots"}));
  // One repeated wave stamp all along: one update, then repeats.
  EXPECT_EQ(reported[0]["wave_updates"], 1);
  EXPECT_GT(reported[0]["wave_repeats"], 200);
  EXPECT_NEAR(reported[0]["vision_ms_p50"].get<double>(), 2.0, 1e-6);
}

}  // namespace
}  // namespace engine::frame_test
