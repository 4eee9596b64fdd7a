#pragma once
// The simulated game's rules: a state machine over monotonic time that takes the player's input
// (left button, R key) and tells what the screen shows. No X11 here: the window (play mode) feeds
// it real input and paints its view; tests drive it directly.
#include <functional>
#include <memory>
#include <string>

#include <opencv2/core/types.hpp>

#include "core/json_fwd.h"
#include "rules/game_view.h"

namespace simgame {

class GameRules {
 public:
  // Receives every game event as (name, fields): "state" {"state", "reason"}, "cast" {"good",
  // "radius", "green"}, "hook" {"hooked", "apex_offset"}, "line_lock" {"meters"}, "reel_end"
  // {"caught", "progress"}, "choice" {"button"}, "cycle_end" {"outcome", "cycles"} where outcome
  // is "caught", "bad_cast", "missed_bite" or "lost" and cycles counts the ended cycles.
  using Events = std::function<void(const std::string& name, const core::Json& fields)>;

  // Starts in "ready" at time `now`.
  GameRules(const RulesSettings& settings, Events events, double now);
  ~GameRules();
  GameRules(const GameRules&) = delete;
  GameRules& operator=(const GameRules&) = delete;

  // Advances the game to `now` (never backwards); input calls advance first themselves.
  void advance(double now);
  // The left button went down or up at `now`, at `where` in reference coordinates.
  void left_button(bool down, cv::Point2d where, double now);
  // The R key was pressed at `now`.
  void lock_key(double now);

  Stage stage() const;
  // The screen at the time of the last advance.
  const GameView& view() const;
  int cycles() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace simgame
