#pragma once
// The aiming rings around the aim point: a thin light target ring and a green or orange ring.
// Their common centre is cached from call to call and searched again on a 5 x 5 grid (then 3 x 3
// around the best point) at most every 0.4 s while nothing is seen at the cached centre.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"
#include "vision/cast/ring_cover.h"

namespace core {
class Clock;
}

namespace vision {

inline constexpr double AIM_CENTER_X = 960.0;  // nominal ring centre in the reference frame
inline constexpr double AIM_CENTER_Y = 520.0;
inline constexpr int RING_COVER_TARGET = 80;      // smallest cover of a visible target ring
inline constexpr int RING_COVER_COLOR = 90;       // smallest cover of an accepted coloured ring
inline constexpr int TARGET_RADII[2] = {34, 50};  // target ring radii, end excluded
inline constexpr double SEARCH_EVERY = 0.4;       // seconds between the starts of two searches

enum class RingColor { none, green, orange };

// "green", "orange" or "" for none.
std::string_view ring_color_name(RingColor color);

// What the rings look like around one centre.
struct RingMeasurement {
  int score = 0;  // the larger cover; only compares measurements made at different centres
  double center_x = 0.0;
  double center_y = 0.0;
  int target_radius = TARGET_RADII[0];  // first radius of the largest target cover
  int target_cover = 0;
  RingColor ring_color = RingColor::none;
  std::optional<int> ring_radius;  // first radius of the largest cover of that colour
  int ring_cover = 0;

  // Target cover at least RING_COVER_TARGET or coloured cover at least RING_COVER_COLOR.
  bool found() const;
};

// The measurement from the cover profiles taken at (cx, cy): the target band is radii 34..49, the
// coloured band radii 20..139; green is taken first and orange only with a strictly larger cover.
RingMeasurement measurement_from_covers(const RingCovers& covers, double cx, double cy);

// measurement_from_covers(ring_cover(..., cx, cy), cx, cy).
RingMeasurement measure_rings(RingPixels& pixels, double cx, double cy);
RingMeasurement measure_rings(const cv::Mat& image, double cx, double cy);

// The cached ring centre and the earliest time of the next centre search. Production code uses one
// process-wide instance (see aim_rings(image)); tests pass their own.
struct RingCentreState {
  double x = AIM_CENTER_X;
  double y = AIM_CENTER_Y;
  double next_search = 0.0;  // monotonic seconds
};

struct RingCentre {
  double x = 0.0;
  double y = 0.0;
};

// Measures at every centre given, returning the measurements in the same order. The search hands
// over the cached centre alone, then the 25 grid points, then the 9 fine points, so that one
// batch may be measured in parallel.
using RingMeasure = std::function<std::vector<RingMeasurement>(const std::vector<RingCentre>&)>;

// The best measurement found from the cached centre, searching when it sees nothing and the clock
// has reached `next_search`; none when nothing is found. Moves the cached centre to a found
// measurement's centre, and `next_search` to 0.4 s after the start of a search. In the order
// measured, a measurement replaces the best only with a strictly greater score, even when that
// makes a found best give way to one that is not found.
std::optional<RingMeasurement> search_rings(RingCentreState& state, const core::Clock& clock,
                                            const RingMeasure& measure);

// The result map of a found measurement: "green_ring", "green_sectors", "circle_center",
// "circle_radius", "target_radius", "target_visible", "target_cover", "ring_color",
// "ring_cover", "acquisition": "aim_point_rings".
core::Json rings_result(const RingMeasurement& best);

// The rings of a 1920 x 1080 B, G, R frame with the process-wide centre state and the steady
// clock; none for another frame size (state untouched) or when nothing is found. The state is
// neither locked nor reset: call this from one thread only (the engine's).
std::optional<core::Json> aim_rings(const cv::Mat& image);

// The same with the caller's state and clock.
std::optional<core::Json> aim_rings(const cv::Mat& image, RingCentreState& state, const core::Clock& clock);

}  // namespace vision
