#include "rules/game_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>

#include "core/json.h"
#include "rules/bite_waves.h"
#include "rules/reel_game.h"
#include "scene/scene_geometry.h"

namespace simgame {

std::string_view stage_name(Stage stage) {
  switch (stage) {
    case Stage::ready:
      return "ready";
    case Stage::water:
      return "water";
    case Stage::cast_power:
      return "cast_power";
    case Stage::waiting:
      return "waiting";
    case Stage::bite:
      return "bite";
    case Stage::reel:
      return "reel";
    case Stage::result:
      return "result";
  }
  return "unknown";
}

namespace {

double tenths(double v) { return std::round(v * 10.0) / 10.0; }

bool inside(const cv::Rect& r, cv::Point2d p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

struct GameRules::State {
  State(const RulesSettings& s, Events e, double now)
      : settings(s), events(std::move(e)), rng(s.seed), now(now), entered(now) {}

  RulesSettings settings;
  Events events;
  std::mt19937_64 rng;
  double now;  // the game's time: the last advance
  Stage stage = Stage::ready;
  double entered;  // when the current stage began
  bool held = false;
  int cycles = 0;
  GameView view;

  // Water: the stage that follows and why.
  Stage after_water = Stage::ready;
  std::string water_reason;

  // Waiting and bite.
  std::optional<BiteWaves> waves;
  double waiting_start = 0.0;
  std::optional<double> locked_meters;
  int bites = 0;       // bites so far
  bool deaf = false;   // presses are lost (see RulesSettings::deaf_bites)

  // Reel.
  std::optional<ReelGame> reel;
  int hooked = 0;                     // fish hooked so far
  std::optional<double> forced_loss;  // when this fish gets away whatever the player does

  void emit(const std::string& name, core::Json fields) {
    if (events) events(name, fields);
  }

  void enter(Stage next, const std::string& reason, double at) {
    stage = next;
    entered = at;
    emit("state", {{"state", std::string(stage_name(next))}, {"reason", reason}});
    if (next == Stage::waiting) {
      waiting_start = at;
      locked_meters.reset();
      waves.emplace(settings, at, rng);
    } else if (next == Stage::bite) {
      ++bites;
      deaf = std::find(settings.deaf_bites.begin(), settings.deaf_bites.end(), bites) != settings.deaf_bites.end();
    } else if (next == Stage::reel) {
      reel.emplace(settings, at, rng);
      ++hooked;
      forced_loss.reset();
      if (settings.lose_every > 0 && hooked % settings.lose_every == 0) forced_loss = at + settings.forced_loss_after;
    }
  }

  // Plain water for the transition time, then `next`.
  void through_water(Stage next, const std::string& reason, double at) {
    after_water = next;
    water_reason = reason;
    enter(Stage::water, reason, at);
  }

  void end_cycle(const std::string& outcome) {
    ++cycles;
    emit("cycle_end", {{"outcome", outcome}, {"cycles", cycles}});
  }

  void lose(const std::string& outcome, const std::string& reason, double at) {
    end_cycle(outcome);
    through_water(Stage::ready, reason, at);
  }

  int ring_radius(double t) const {
    const double r = settings.ring_start_radius + settings.ring_speed * (t - entered);
    return static_cast<int>(std::lround(r));
  }
  bool ring_green(int radius) const { return std::abs(radius - settings.target_radius) <= settings.cast_tolerance; }
  double ring_end_time() const {
    const double run = settings.ring_end_radius - settings.ring_start_radius;
    return entered + std::max(0.0, run) / std::max(1e-9, settings.ring_speed);
  }

  void cast(int radius, const std::string& bad_reason, double at) {
    const bool green = bad_reason.empty() && ring_green(radius);
    emit("cast", {{"good", green}, {"radius", radius}, {"green", green}});
    if (green) {
      through_water(Stage::waiting, "good_cast", at);
    } else {
      lose("bad_cast", bad_reason.empty() ? "bad_cast" : bad_reason, at);
    }
  }

  double line_meters(double t) const {
    if (locked_meters) return *locked_meters;
    return std::clamp(settings.line_speed * (t - waiting_start), 0.0, settings.line_maximum);
  }

  // Runs the stages' own timeouts up to `to`, each at its own time.
  void run_to(double to) {
    for (;;) {
      switch (stage) {
        case Stage::water: {
          const double end = entered + settings.transition_seconds;
          if (end > to) return;
          enter(after_water, water_reason, end);
          continue;
        }
        case Stage::cast_power: {
          const double end = ring_end_time();
          if (end > to) return;
          cast(settings.ring_end_radius, "no_press", end);
          continue;
        }
        case Stage::waiting: {
          const double bite = waves->bite_time();
          if (bite > to) return;
          enter(Stage::bite, "bite", bite);
          continue;
        }
        case Stage::bite: {
          const double passed = waves->passed_time();
          if (passed > to) return;
          lose("missed_bite", "waves_passed", passed);
          continue;
        }
        case Stage::reel: {
          const double until = forced_loss ? std::min(to, *forced_loss) : to;
          const ReelGame::End end = reel->advance(until, held, rng);
          if (end == ReelGame::End::none) {
            if (!forced_loss || *forced_loss > to) return;
            emit("reel_end", {{"caught", false}, {"progress", 0.0}, {"forced", true}});
            lose("lost", "forced_loss", *forced_loss);
            continue;
          }
          const bool caught = end == ReelGame::End::caught;
          emit("reel_end", {{"caught", caught}, {"progress", caught ? 1.0 : 0.0}});
          if (caught) {
            through_water(Stage::result, "caught", reel->time());
          } else {
            lose("lost", "lost", reel->time());
          }
          continue;
        }
        case Stage::ready:
        case Stage::result:
          return;
      }
    }
  }

  void advance(double to) {
    if (to < now) to = now;  // never backwards
    run_to(to);
    now = to;
  }

  void press(cv::Point2d where) {
    const double t = now;
    if (deaf && (stage == Stage::bite || stage == Stage::ready)) {
      emit("press_ignored", {{"bite", bites}, {"stage", std::string(stage_name(stage))}});
      if (stage == Stage::ready) deaf = false;
      return;
    }
    switch (stage) {
      case Stage::ready:
        through_water(Stage::cast_power, "start", t);
        break;
      case Stage::cast_power:
        cast(ring_radius(t), "", t);
        break;
      case Stage::waiting:
        emit("hook", {{"hooked", false}, {"apex_offset", nullptr}});
        lose("missed_bite", "missed_bite", t);
        break;
      case Stage::bite: {
        const double offset = waves->nearest_apex_offset(t);
        const bool hooked = std::fabs(offset) <= settings.hook_tolerance;
        emit("hook", {{"hooked", hooked}, {"apex_offset", tenths(offset)}, {"speed", waves->speed()}});
        if (hooked) {
          through_water(Stage::reel, "hooked", t);
        } else {
          lose("missed_bite", "missed_bite", t);
        }
        break;
      }
      case Stage::result: {
        const char* button = inside(scene::kKeepButton, where)      ? "keep"
                             : inside(scene::kReleaseButton, where) ? "release"
                                                                    : nullptr;
        if (!button) break;
        emit("choice", {{"button", button}});
        end_cycle("caught");
        through_water(Stage::ready, "choice", t);
        break;
      }
      case Stage::water:
      case Stage::reel:
        break;
    }
  }

  void lock() {
    if ((stage != Stage::waiting && stage != Stage::bite) || locked_meters) return;
    locked_meters = line_meters(now);
    emit("line_lock", {{"meters", tenths(*locked_meters)}});
  }

  void update_view() {
    view.stage = stage;
    view.inventory_full = false;
    switch (stage) {
      case Stage::cast_power: {
        view.rings = scene::AimRings{};
        view.rings.target_radius = settings.target_radius;
        const int radius = ring_radius(now);
        view.rings.ring_radius = std::max(0, radius);
        view.rings.ring_colour = ring_green(radius) ? scene::RingColour::green : scene::RingColour::orange;
        break;
      }
      case Stage::waiting:
      case Stage::bite: {
        waves->fill(view.bite_line, now);
        char text[64];
        std::snprintf(text, sizeof text, "%.1fm/%.1fm", tenths(line_meters(now)), tenths(settings.line_maximum));
        view.readout.text = text;
        view.readout.locked = locked_meters.has_value();
        view.readout.label = true;
        break;
      }
      case Stage::reel:
        view.reel = reel->hud();
        break;
      case Stage::result:
        view.inventory_full = settings.inventory_full;
        break;
      case Stage::ready:
      case Stage::water:
        break;
    }
  }
};

GameRules::GameRules(const RulesSettings& settings, Events events, double now)
    : s_(std::make_unique<State>(settings, std::move(events), now)) {
  s_->update_view();
}

GameRules::~GameRules() = default;

void GameRules::advance(double now) {
  s_->advance(now);
  s_->update_view();
}

void GameRules::left_button(bool down, cv::Point2d where, double now) {
  s_->advance(now);
  s_->held = down;
  if (down) s_->press(where);
  s_->update_view();
}

void GameRules::lock_key(double now) {
  s_->advance(now);
  s_->lock();
  s_->update_view();
}

Stage GameRules::stage() const { return s_->stage; }
const GameView& GameRules::view() const { return s_->view; }
int GameRules::cycles() const { return s_->cycles; }

}  // namespace simgame
