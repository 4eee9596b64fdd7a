#pragma once
// Decides when the engine clicks the keep or the release button of the catch dialog: after two
// agreeing fresh sightings (at most 0.6 s apart, at most 5 px apart on each axis), once per
// appearance of the dialog. The dialog counts as gone after 0.75 s without it.
#include <optional>
#include <string>
#include <string_view>

namespace vision {
struct FishChoice;
}

namespace engine {

class FishChoiceController {
 public:
  struct Point {
    double x = 0.0;
    double y = 0.0;
  };

  // `mode` is "keep" or "release"; anything else throws std::invalid_argument
  // "fish choice must be keep or release".
  explicit FishChoiceController(std::string_view mode);

  void reset();

  // `observation`: the dialog probe's result (null: no dialog); `now`: the probe time; `fresh`:
  // the probe's picture is young enough to act on. The point to click now, or none.
  std::optional<Point> step(const vision::FishChoice* observation, double now, bool fresh);

  // The engine's click on the dialog was not sent: the next two agreeing fresh sightings of this
  // same appearance ask again.
  void rearm();

  const std::string& mode() const { return mode_; }
  std::optional<double> previous_at() const { return previous_at_; }
  std::optional<Point> previous_point() const { return previous_point_; }
  bool clicked() const { return clicked_; }
  std::optional<double> missing_since() const { return missing_since_; }
  std::optional<double> last_seen() const { return last_seen_; }

 private:
  void forget_sighting() {
    previous_at_.reset();
    previous_point_.reset();
  }

  std::string mode_;
  bool keep_ = true;
  std::optional<double> previous_at_;
  std::optional<Point> previous_point_;
  bool clicked_ = false;
  std::optional<double> missing_since_;
  std::optional<double> last_seen_;
};

}  // namespace engine
