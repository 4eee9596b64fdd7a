#include "vision/engine/vision.h"

#include <algorithm>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "core/log.h"
#include "vision/assets.h"
#include "vision/cast/aim_rings.h"
#include "vision/config_values.h"
#include "vision/reel/anchor_recovery.h"
#include "vision/reel/reel_hud_location.h"
#include "vision/waves/bite_wave.h"

namespace vision {
namespace {

constexpr double kCaptureAnchorSeconds = 0.25;
constexpr double kReelAcquireSeconds = 5.0;
constexpr double kCastAcquireSeconds = 15.0;
constexpr double kDaylightRingThreshold = 0.8;

HudTextSearch::TemplateMap load_templates() {
  HudTextSearch::TemplateMap loaded;
  for (const auto& name : Vision::template_names())
    loaded.emplace_back(name, read_grey_asset(asset_path(name + ".png")));
  return loaded;
}

VisionServices with_defaults(VisionServices services) {
  if (!services.clock) services.clock = &core::SteadyClock::instance();
  if (!services.preview)
    services.preview = [](const ReelTracker& tracker, const cv::Mat& image, int x, int y, double now) {
      return tracker.preview(image, x, y, now);
    };
  if (!services.recover_recent)
    services.recover_recent = [](const cv::Mat& image, int x, int y, double now, double last_seen,
                                 const ReelDetector& detector) {
      return recover_recent_anchor(image, x, y, now, last_seen, detector);
    };
  if (!services.locate_hud)
    services.locate_hud = [](const cv::Mat& image, int x, int y, const ReelDetector& detector) {
      return locate_reel_hud(image, x, y, detector);
    };
  if (!services.rings) services.rings = [](const cv::Mat& image) { return aim_rings(image); };
  if (!services.log) services.log = &core::Logger::root();
  return services;
}

}  // namespace

const std::vector<std::string>& Vision::template_names() {
  static const std::vector<std::string> names{"hook", "reel", "cast", "cast_power", "cast_power_day"};
  return names;
}

Vision::Vision(core::Json config, VisionServices services)
    : cfg(std::move(config)),
      templates(load_templates()),
      text_search(templates),
      services_(with_defaults(std::move(services))) {
  if (!services_.match)
    services_.match = [this](const cv::Mat& image, SearchBox box, const std::vector<std::string>& names, bool coarse) {
      return match(image, box, names, coarse);
    };
  if (!services_.cast_ready)
    services_.cast_ready = [this](const cv::Mat& image) { return cast_ready_vision.find(image); };
  half_templates_.reserve(templates.size());
  full_templates_.reserve(templates.size());
  for (const auto& [name, picture] : templates) {
    full_templates_.emplace_back(picture);
    cv::Mat half;
    cv::resize(picture, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    half_templates_.emplace_back(half);
  }
  // The whole-frame search runs on the half-size reference frame: its template spectra are made
  // now rather than in the first search's time.
  for (const PreparedTemplate& half : half_templates_) half.prepare_for({kHalfFrameWidth, kHalfFrameHeight});
  reset();
}

Vision::~Vision() = default;

void Vision::reset() {
  reel_tracker.reset();
  reel_acquire_until = 0.0;
  cast_acquire_until = 0.0;
  cast_ring_anchor.reset();
  last.reset();
  anchor.reset();
  anchor_at = -100.0;
  next_search = 0.0;
  next_local_search = 0.0;
  last_diagnostic = core::Json::object();
  next_reel_geometry_search = 0.0;
}

void Vision::note_hook_sent(double now) {
  reel_acquire_until = now + kReelAcquireSeconds;
  next_search = 0.0;
  next_local_search = 0.0;
}

void Vision::note_cast_sent(double now, std::string_view phase) {
  if (phase != "cast") return;
  cast_acquire_until = now + kCastAcquireSeconds;
  cast_ring_anchor.reset();
  next_search = 0.0;
  next_local_search = 0.0;
}

std::optional<Detection> Vision::capture_anchor(double now) const {
  if (last && now - anchor_at <= kCaptureAnchorSeconds) return anchor;
  return std::nullopt;
}

bool Vision::accepted(const Detection& d) const {
  if (d.phase == "unknown") return false;
  double threshold = required_number(cfg, d.phase == "reel" ? "reel_match_threshold" : "match_threshold");
  if (d.template_name == "cast_power_day") threshold = std::max(threshold, kDaylightRingThreshold);
  if (anchor && d.phase == anchor->phase && (d.phase == "hook" || d.phase == "reel"))
    threshold = std::min(threshold, required_number(cfg, "tracking_match_threshold"));
  return d.score >= threshold;
}

std::optional<Detection> Vision::ready_cast(const cv::Mat& image, double now) {
  std::optional<core::Json> info = services_.cast_ready(image);
  if (!info) return std::nullopt;
  const core::Json& position = info->at("prompt_position");
  const int x = position.at(0).get<int>();
  const int y = position.at(1).get<int>();
  const double score = info->at("options_score").get<double>();
  Detection found("cast", score, x, y, std::move(*info), "cast");
  verify(found, now);
  last_diagnostic["search_scope"] = "fishing_setup";
  last_diagnostic["position"] = core::Json::array({x, y});
  return found;
}

core::Json Vision::wave(const cv::Mat& image, int x, int y) const { return read_bite_wave(image, x, y, cfg); }

const cv::Mat& Vision::template_of(std::string_view name) const {
  for (const auto& [key, picture] : templates)
    if (key == name) return picture;
  throw std::out_of_range("no phase template named '" + std::string(name) + "'");
}

void Vision::verify(const Detection& d, double now) {
  last = d;
  anchor = d;
  anchor_at = now;
}

}  // namespace vision
