#pragma once
// The fishing game with its chores: the rules of game_rules.h plus hunger and thirst, offers, the
// trap minigame, catch titles, loss messages and the bag, each on only when its settings say so.
// With every chore off it is the fishing game alone, event for event. Input goes where the game
// sends it: the open inventory screen takes the mouse, then the open equipment menu, then the
// trap strip takes a left press,
// then a stowed rod refuses to cast, and only then does the fishing game see it.
#include <memory>

#include <opencv2/core/types.hpp>

#include "rules/chore_events.h"
#include "rules/chore_settings.h"
#include "rules/game_view.h"

namespace simgame {

class ChoreGame {
 public:
  ChoreGame(const RulesSettings& rules, const ChoreSettings& chores, GameEvents events, double now);
  ~ChoreGame();
  ChoreGame(const ChoreGame&) = delete;
  ChoreGame& operator=(const ChoreGame&) = delete;

  void advance(double now);
  void left_button(bool down, cv::Point2d where, bool ctrl, double now);
  // A key by its character: 'r' locks the line; '1', '2', 'y', 'n', 'i', 'x', '5', 'g' and Escape
  // (kEscape) go to the chores that are on. Other keys do nothing.
  static constexpr char kEscape = '\x1b';
  void key(char key, double now);
  // The pointer moved to `where` (the equipment menu's tooltip follows it).
  void pointer(cv::Point2d where, double now);
  // Wheel steps at `where` (positive: towards the user).
  void wheel(int steps, cv::Point2d where, double now);

  Stage stage() const;
  const GameView& view() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace simgame
