#pragma once
// The engine's eye for the fishing minigame: one object per engine run, asked once per captured
// reference frame for the Detection that says what the game shows ("cast", "cast_power", "hook",
// "reel" or "unknown") and where its anchor lies. It owns the five phase templates, the reel
// tracker, the HUD word search and the fishing-setup prompt finder, and carries the tracking state
// from frame to frame: the last verified detection and the anchor, the cast and reel acquisition
// windows and the timers of the wider searches.
//
// Used on the engine's thread only; nothing here locks.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/json.h"
#include "vision/cast/cast_ready_vision.h"
#include "vision/detection.h"
#include "vision/engine/search_box.h"
#include "vision/hud_search.h"
#include "vision/reel/reel_detector.h"
#include "vision/reel/reel_tracker.h"
#include "vision/matching/template_correlation.h"

namespace core {
class Clock;
class Logger;
}  // namespace core

namespace vision {

class FrameSearch;

// What the vision reads the time from and the readers it calls whose state or cost lies outside
// it. Every empty member takes the production default; tests put fakes in.
struct VisionServices {
  // Monotonic seconds; default: the steady clock.
  core::Clock* clock = nullptr;
  // A reel reading on a trial copy of `tracker`; default: tracker.preview(image, x, y, now).
  std::function<ReelPreview(const ReelTracker& tracker, const cv::Mat& image, int x, int y, double now)> preview;
  // The geometric searches for a lost reel anchor; default: recover_recent_anchor and
  // locate_reel_hud.
  std::function<AnchorSearch(const cv::Mat& image, int x, int y, double now, double last_seen,
                             const ReelDetector& detector)>
      recover_recent;
  std::function<AnchorSearch(const cv::Mat& image, int x, int y, const ReelDetector& detector)> locate_hud;
  // The candidates of the phase templates in a box; default: Vision::match.
  std::function<std::vector<Detection>(const cv::Mat& image, SearchBox box, const std::vector<std::string>& names,
                                       bool coarse)>
      match;
  // The aiming rings; default: aim_rings(image) with the process-wide ring centre.
  std::function<std::optional<core::Json>(const cv::Mat& image)> rings;
  // The fishing-setup prompt's result map, a function of the image alone; default:
  // Vision::cast_ready_vision.find.
  std::function<std::optional<core::Json>(const cv::Mat& image)> cast_ready;
  // Where the vision's warnings go; default: the root logger.
  core::Logger* log = nullptr;
};

class Vision {
 public:
  // Names of the phase templates, in the order every search tries them.
  static const std::vector<std::string>& template_names();

  // Loads the templates ROOT/assets/<name>.png (grey), builds the reel tracker, the HUD word search
  // and the prompt finder, then resets. A file that cannot be read throws the file system's error,
  // one that does not decode core::CodedError with "Cannot read <path>". `config` is the engine
  // configuration, kept as `cfg`.
  explicit Vision(core::Json config, VisionServices services = {});
  Vision(const Vision&) = delete;
  Vision& operator=(const Vision&) = delete;
  ~Vision();

  // Back to the initial tracking state; templates and the owned readers stay.
  void reset();

  // A hook click sequence went out at `now`: the reel acquisition window opens for 5 s and both
  // wider searches are due.
  void note_hook_sent(double now);
  // A cast click went out at `now` on a detection of `phase`: only for "cast" the cast acquisition
  // window opens for 15 s, the ring anchor is forgotten and both wider searches are due.
  void note_cast_sent(double now, std::string_view phase);

  // The anchor around which the next frame may be captured: `anchor` while the previous frame
  // ended verified and the anchor is at most 0.25 s old at `now`; none otherwise.
  std::optional<Detection> capture_anchor(double now) const;

  // Whether `d` scores well enough: never for "unknown"; `reel_match_threshold` for "reel",
  // `match_threshold` otherwise; at least 0.8 for the daylight ring template; at most
  // `tracking_match_threshold` for a hook or reel candidate of the anchor's own phase.
  bool accepted(const Detection& d) const;

  // The fishing-setup prompt as a verified "cast" detection at the prompt position (merging
  // "search_scope" "fishing_setup" and "position" into last_diagnostic), or none with nothing
  // changed.
  std::optional<Detection> ready_cast(const cv::Mat& image, double now);

  // The wave info map of the bite line above the hook anchor (x, y), or an empty map.
  core::Json wave(const cv::Mat& image, int x, int y) const;

  // The candidates of the phase templates `names` in `box` of the 8-bit BGR frame: one per
  // template that fits, at its best match whatever its score, in the order of `names`, then the
  // HUD word hits of at least 0.55. `coarse` searches at half size first and refines each
  // template's maximum at full size. A box that is empty after clipping to the frame gives none.
  std::vector<Detection> match(const cv::Mat& image, SearchBox box, const std::vector<std::string>& names,
                               bool coarse = false) const;

  // The frame search: exactly one Detection for the 8-bit BGR reference frame. Reads the clock.
  Detection find(const cv::Mat& image);

  // The template of that name (std::out_of_range for an unknown one).
  const cv::Mat& template_of(std::string_view name) const;

  const core::Json cfg;
  const HudTextSearch::TemplateMap templates;  // name -> 8-bit grey picture, in search order
  ReelTracker reel_tracker;
  const HudTextSearch text_search;
  const CastReadyVision cast_ready_vision;

  double reel_acquire_until = 0.0;
  double cast_acquire_until = 0.0;
  std::optional<std::pair<int, int>> cast_ring_anchor;
  std::optional<Detection> last;
  std::optional<Detection> anchor;
  double anchor_at = -100.0;
  double next_search = 0.0;
  double next_local_search = 0.0;
  double next_reel_geometry_search = 0.0;
  core::Json last_diagnostic = core::Json::object();

 private:
  friend class FrameSearch;

  // last = anchor = d, anchor_at = now.
  void verify(const Detection& d, double now);

  VisionServices services_;
  std::vector<PreparedTemplate> half_templates_;  // the templates at half size, in table order
  std::vector<PreparedTemplate> full_templates_;  // the templates themselves, in table order
};

}  // namespace vision
