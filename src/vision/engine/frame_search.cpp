#include "vision/engine/frame_search.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pynum.h"
#include "vision/cast/aim_marker.h"
#include "vision/config_values.h"
#include "vision/engine/candidate_order.h"
#include "vision/engine/vision.h"
#include "vision/reel/anchor_recovery.h"

namespace vision {
namespace {

constexpr double kReelPixelsMaxAge = 0.25;       // a reel anchor re-verified from its pixels alone
constexpr double kLeastBarScore = 18.0;          // of a reading that verifies a reel position
constexpr double kReelSightingKeepsOpen = 0.75;  // reel acquisition window after a sighting
constexpr double kRingAnchorLeft = 148.0;        // cast-power anchor from the ring centre
constexpr double kRingAnchorDown = 147.0;
constexpr double kRingSightingKeepsOpen = 3.0;  // cast acquisition window after rings
constexpr double kLocalPauseAcquiring = 0.05;
constexpr double kLocalPause = 0.1;
constexpr double kWholeFramePauseReel = 1.0;
constexpr double kWholeFramePauseMax = 0.1;
constexpr double kWeakCastScore = 0.5;  // also the least score of a ring detection
constexpr double kNoGreenSearchWithin = 0.1;
constexpr double kRecentReelAge = 0.5;
constexpr double kReacquireScore = 0.45;
constexpr double kWeakReelScore = 0.15;
constexpr int kWeakReelReach = 28;
constexpr double kGeometryPause = 0.035;
constexpr double kLostSearchWithin = 0.05;

// A reel reading that shows the fish icon and a bar scoring at least 18.
bool icon_and_bar(const core::Json& reading) {
  return core::json_truthy_or(reading, "fish_icon", false) &&
         core::json_num(reading, "bar_score", 0.0) >= kLeastBarScore;
}

core::Json position_of(int x, int y) { return core::Json::array({x, y}); }

core::Json no_ring(const char* acquisition) {
  return core::Json{{"green_ring", false}, {"green_sectors", 0}, {"acquisition", acquisition}};
}

const core::Json& empty_reading() {
  static const core::Json empty = core::Json::object();
  return empty;
}

}  // namespace

FrameSearch::FrameSearch(Vision& vision, const cv::Mat& image)
    : v_(vision),
      image_(image),
      now_(vision.services_.clock->now()),
      h_(image.rows),
      w_(image.cols),
      previews_(*vision.services_.clock, vision.services_.clock->now() + PREVIEW_BUDGET_SECONDS) {}

Detection FrameSearch::run() {
  core::Json& diagnostic = v_.last_diagnostic;
  diagnostic = core::Json::object();
  diagnostic["search_scope"] = "not_scanned";
  diagnostic["position"] = nullptr;
  diagnostic["full_capture_requested"] = !v_.capture_anchor(now_).has_value();
  if (v_.anchor && now_ - v_.anchor_at <= required_number(v_.cfg, "ui_recovery_seconds")) anchor_ = &*v_.anchor;
  reel_context_ = v_.anchor && v_.anchor->phase == "reel" && now_ - v_.anchor_at <= RECOVERY_SECONDS;

  if (auto found = verified_reel_pixels()) return std::move(*found);
  if (auto found = cast_anchor_rings()) return std::move(*found);
  if (auto found = setup_prompt()) return std::move(*found);
  track();
  widen();
  const std::optional<std::size_t> selected = select();
  if (!selected) make_fallback();
  const bool auto_cast = required_truth(v_.cfg, "auto_cast");
  if (auto_cast && (!selected || candidates_[*selected].phase == "cast"))
    if (auto prompt = ready_cast()) return std::move(*prompt);
  if (selected) return accept(*selected);
  if (auto found = cast_fallbacks()) return std::move(*found);
  if (auto found = reel_after_hook()) return std::move(*found);
  if (auto found = recovered_reel()) return std::move(*found);
  return no_verified_hud();
}

bool FrameSearch::anchor_is(const char* phase) const { return anchor_ && anchor_->phase == phase; }

double FrameSearch::anchor_age() const { return now_ - v_.anchor_at; }

ReelPreview* FrameSearch::reel_preview(int x, int y) {
  return previews_.get({x, y}, [&] { return v_.services_.preview(v_.reel_tracker, image_, x, y, now_); });
}

core::Json FrameSearch::preview_geometry(int x, int y) {
  const ReelPreview* preview = reel_preview(x, y);
  return preview ? preview->reading : empty_reading();
}

Detection FrameSearch::verify_reel(Detection found, ReelPreview& preview) {
  v_.reel_tracker = std::move(preview.trial);
  v_.verify(found, now_);
  v_.reel_acquire_until = std::max(v_.reel_acquire_until, now_ + kReelSightingKeepsOpen);
  return found;
}

void FrameSearch::merge_position(const Detection& d, const char* scope) {
  if (scope) v_.last_diagnostic["search_scope"] = scope;
  v_.last_diagnostic["position"] = position_of(d.x, d.y);
}

void FrameSearch::keep_ring_anchor(const core::Json& rings) {
  const core::Json& centre = rings.at("circle_center");
  v_.cast_ring_anchor =
      std::make_pair(static_cast<int>(core::round_half_even(centre.at(0).get<double>() - kRingAnchorLeft)),
                     static_cast<int>(core::round_half_even(centre.at(1).get<double>() + kRingAnchorDown)));
  v_.cast_acquire_until = std::max(v_.cast_acquire_until, now_ + kRingSightingKeepsOpen);
}

// Step 2: a fresh reel anchor whose pixels still show the HUD needs no template search.
std::optional<Detection> FrameSearch::verified_reel_pixels() {
  if (!anchor_is("reel") || anchor_age() > kReelPixelsMaxAge) return std::nullopt;
  ReelPreview* preview = reel_preview(anchor_->x, anchor_->y);
  const core::Json& reading = preview ? preview->reading : empty_reading();
  if (!icon_and_bar(reading) || !color_consistent_or_missing(reading)) return std::nullopt;
  Detection found("reel", anchor_->score, anchor_->x, anchor_->y, reading, "reel");
  found = verify_reel(std::move(found), *preview);
  merge_position(found, "verified_reel_pixels");
  return found;
}

// Step 3: while casting, the aiming rings give the cast-power anchor.
std::optional<Detection> FrameSearch::cast_anchor_rings() {
  if (!required_truth(v_.cfg, "auto_cast")) return std::nullopt;
  if (!anchor_is("cast") && !anchor_is("cast_power")) return std::nullopt;
  std::optional<core::Json> rings = v_.services_.rings(image_);
  const bool context = now_ < v_.cast_acquire_until || anchor_is("cast_power");
  if (!rings || !(core::json_is_true(*rings, "target_visible") || context)) return std::nullopt;
  keep_ring_anchor(*rings);
  const auto [x, y] = *v_.cast_ring_anchor;
  Detection found("cast_power", 1.0, x, y, std::move(*rings), "cast_power");
  v_.verify(found, now_);
  merge_position(found, "aim_point_rings");
  return found;
}

// Step 4: an anchor found from the fishing-setup prompt is looked for by the prompt again.
std::optional<Detection> FrameSearch::setup_prompt() {
  if (!required_truth(v_.cfg, "auto_cast") || !anchor_is("cast")) return std::nullopt;
  if (core::json_str(anchor_->info, "acquisition") != "fishing_setup_and_aim_dot") return std::nullopt;
  return ready_cast();
}

std::optional<Detection> FrameSearch::ready_cast() {
  if (no_setup_prompt_) return std::nullopt;
  std::optional<Detection> found = v_.ready_cast(image_, now_);
  no_setup_prompt_ = !found;
  return found;
}

// Step 5: the previous detection's own template in a small box around it.
void FrameSearch::track() {
  const Detection* prev = v_.last ? &*v_.last : anchor_;
  if (!prev) return;
  const std::string name = prev->template_name.empty() ? prev->phase : prev->template_name;
  const cv::Mat& templ = v_.template_of(name);
  const bool reel = prev->phase == "reel";
  const SearchBox box = tracking_box(prev->x, prev->y, templ.rows, templ.cols, reel, w_, h_);
  candidates_ = v_.services_.match(image_, box, {name}, false);
  v_.last_diagnostic["search_scope"] = "tracked_text";
  v_.last_diagnostic["search_box"] = box.to_json();
  if (reel) nearby_reel_candidates_ = candidates_;
}

// Step 6: near the anchor, then the whole frame, each on its own timer.
void FrameSearch::widen() {
  const std::optional<std::size_t> best = strongest(candidates_);
  if (best && v_.accepted(candidates_[*best])) return;
  if (anchor_ && now_ >= v_.next_local_search) {
    const SearchBox box = local_box(anchor_->x, anchor_->y, reel_context_, anchor_->phase == "cast", w_, h_);
    candidates_ = reel_context_ ? v_.services_.match(image_, box, {"reel"}, false)
                                : v_.services_.match(image_, box, Vision::template_names(), false);
    v_.last_diagnostic["search_scope"] = "near_previous_hud";
    v_.last_diagnostic["search_box"] = box.to_json();
    v_.next_local_search = now_ + (now_ < v_.reel_acquire_until ? kLocalPauseAcquiring : kLocalPause);
  }
  if ((!v_.last || !anchor_) && now_ >= v_.next_search) {
    const SearchBox box{0, 0, w_, h_};
    candidates_ = v_.services_.match(image_, box, Vision::template_names(), true);
    v_.last_diagnostic["search_scope"] = "whole_frame";
    v_.last_diagnostic["search_box"] = box.to_json();
    v_.next_search =
        now_ + (reel_context_ ? kWholeFramePauseReel
                              : std::min(kWholeFramePauseMax, required_number(v_.cfg, "search_interval_seconds")));
  }
}

// Step 7: the strongest accepted candidate whose content checks out.
std::optional<std::size_t> FrameSearch::select() {
  for (std::size_t i = 0; i < candidates_.size(); ++i)
    if (v_.accepted(candidates_[i])) eligible_.push_back(i);
  for (std::size_t i : by_descending_score(candidates_, eligible_)) {
    Detection& c = candidates_[i];
    ReelPreview* preview = nullptr;
    if (c.phase == "hook") {
      c.info = v_.wave(image_, c.x, c.y);
    } else if (c.phase == "reel") {
      preview = reel_preview(c.x, c.y);
      c.info = preview ? preview->reading : empty_reading();
    }
    if ((c.phase == "hook" || c.phase == "reel") && !has_reading(c.info)) continue;
    if (preview) v_.reel_tracker = std::move(preview->trial);
    return i;
  }
  return std::nullopt;
}

// Step 8: what an unsuccessful frame reports: the strongest candidate's phase and score.
void FrameSearch::make_fallback() {
  const std::optional<std::size_t> best = strongest(candidates_);
  const Detection none;
  const Detection& top = best ? candidates_[*best] : none;
  fallback_ =
      Detection("unknown", top.score, 0, 0,
                core::Json{{"candidate", top.phase}, {"reason", eligible_.empty() ? "text_score" : "geometry"}});
}

// Step 10.
Detection FrameSearch::accept(std::size_t selected) {
  Detection d = std::move(candidates_[selected]);
  if (d.phase == "cast_power") {
    std::optional<core::Json> rings = v_.services_.rings(image_);
    d.info = rings ? std::move(*rings) : no_ring("cast_text_no_ring");
  } else if (d.phase == "cast") {
    d.info = aim_marker(image_);
  }
  v_.verify(d, now_);
  merge_position(d);
  v_.last_diagnostic["reason"] = "hud_geometry_verified";
  if (d.phase == "reel") v_.reel_acquire_until = std::max(v_.reel_acquire_until, now_ + kReelSightingKeepsOpen);
  if (d.phase == "hook" || d.phase == "reel") {
    v_.cast_acquire_until = 0.0;
    v_.cast_ring_anchor.reset();
  }
  return d;
}

// Step 11: the cast and cast-power phases survive frames without an accepted candidate.
std::optional<Detection> FrameSearch::cast_fallbacks() {
  const bool cast_context = now_ < v_.cast_acquire_until;
  const bool weak_cast = std::any_of(candidates_.begin(), candidates_.end(), [](const Detection& c) {
    return c.phase == "cast_power" && c.score >= kWeakCastScore;
  });
  if (!cast_context && !weak_cast) return std::nullopt;
  std::optional<core::Json> ring = v_.services_.rings(image_);
  if (ring && core::json_is_true(*ring, "green_ring")) {
    keep_ring_anchor(*ring);
    const auto [x, y] = *v_.cast_ring_anchor;
    Detection found("cast_power", std::max(kWeakCastScore, fallback_.score), x, y, std::move(*ring), "cast_power");
    v_.verify(found, now_);
    return found;
  }
  if (cast_context && v_.cast_ring_anchor) {
    const auto [x, y] = *v_.cast_ring_anchor;
    v_.last.reset();
    v_.next_search = std::min(v_.next_search, now_ + kNoGreenSearchWithin);
    return Detection("cast_power", fallback_.score, x, y, no_ring("cast_context_no_green"), "cast_power");
  }
  return std::nullopt;
}

// Step 12: right after a hook click, weaker reel candidates whose pixels show the HUD.
std::optional<Detection> FrameSearch::reel_after_hook() {
  const bool recent_reel = now_ < v_.reel_acquire_until && anchor_is("reel") && anchor_age() <= kRecentReelAge;
  std::vector<Detection> reel_candidates;
  const auto consider = [&](const std::vector<Detection>& list) {
    for (const Detection& c : list) {
      if (c.phase != "reel") continue;
      const bool near_recent = recent_reel && c.score >= kWeakReelScore &&
                               std::abs(c.x - anchor_->x) <= kWeakReelReach &&
                               std::abs(c.y - anchor_->y) <= kWeakReelReach;
      if (c.score >= kReacquireScore || near_recent) reel_candidates.push_back(c);
    }
  };
  consider(candidates_);
  consider(nearby_reel_candidates_);
  std::vector<std::size_t> all(reel_candidates.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  for (std::size_t i : by_descending_score(reel_candidates, std::move(all))) {
    Detection& c = reel_candidates[i];
    ReelPreview* preview = reel_preview(c.x, c.y);
    if (!preview || !icon_and_bar(preview->reading)) continue;
    c.info = preview->reading;
    c.info["acquisition"] = "geometry_after_hook";
    return verify_reel(std::move(c), *preview);
  }
  return std::nullopt;
}

// Step 13: a reel anchor lost within the last 1.5 s is searched for from the HUD's geometry.
std::optional<Detection> FrameSearch::recovered_reel() {
  if (!anchor_is("reel") || anchor_age() < 0.0 || anchor_age() > RECOVERY_SECONDS ||
      now_ < v_.next_reel_geometry_search)
    return std::nullopt;
  const ReelDetector detector = [this](const cv::Mat&, int x, int y) { return preview_geometry(x, y); };
  const int ax = anchor_->x, ay = anchor_->y;
  AnchorSearch search = v_.services_.recover_recent(image_, ax, ay, now_, v_.anchor_at, detector);
  if (!search.found) search = v_.services_.locate_hud(image_, ax, ay, detector);
  v_.last_diagnostic["geometry_recovery"] = search.detail;
  v_.next_reel_geometry_search = now_ + kGeometryPause;
  if (!search.found) return std::nullopt;

  const int x = search.found->at("x").get<int>();
  const int y = search.found->at("y").get<int>();
  ReelPreview* preview = previews_.find({x, y});
  if (!preview) {
    // The searches only return points the detector read, so the cache holds every one of them.
    v_.services_.log->warning("reel recovery at (%d, %d) has no cached preview; not taken",
                              {static_cast<long long>(x), static_cast<long long>(y)});
    return std::nullopt;
  }
  Detection found = verify_reel(Detection("reel", 0.0, x, y, search.found->at("info"), "reel"), *preview);
  merge_position(found, "recent_reel_geometry");
  v_.last_diagnostic["reason"] = "hud_geometry_verified";
  return found;
}

// Step 14.
Detection FrameSearch::no_verified_hud() {
  std::optional<cv::Point> near;
  if (anchor_) near = cv::Point(anchor_->x, anchor_->y);
  if (ReelPreview* preview = previews_.nearest(near)) v_.reel_tracker = std::move(preview->trial);
  v_.last.reset();
  v_.next_search = std::min(v_.next_search, now_ + kLostSearchWithin);
  v_.last_diagnostic["reason"] = "no_verified_hud";
  v_.last_diagnostic["next_capture"] = "whole_frame";
  return Detection("unknown", fallback_.score, 0, 0, fallback_.info);
}

Detection Vision::find(const cv::Mat& image) { return FrameSearch(*this, image).run(); }

}  // namespace vision
