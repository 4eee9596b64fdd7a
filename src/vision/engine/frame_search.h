#pragma once
// One call of Vision::find: the per-frame state machine over the vision's tracking state. Made
// anew for every frame and dropped at its end; see Vision::find.
#include <cstddef>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/json.h"
#include "vision/detection.h"
#include "vision/engine/reel_preview_cache.h"

namespace vision {

class Vision;

class FrameSearch {
 public:
  FrameSearch(Vision& vision, const cv::Mat& image);
  FrameSearch(const FrameSearch&) = delete;
  FrameSearch& operator=(const FrameSearch&) = delete;

  Detection run();

 private:
  // The steps of the search, in their order; a step that gives a detection ends the call with it.
  std::optional<Detection> verified_reel_pixels();
  std::optional<Detection> cast_anchor_rings();
  std::optional<Detection> setup_prompt();
  void track();
  void widen();
  std::optional<std::size_t> select();
  void make_fallback();
  Detection accept(std::size_t selected);
  std::optional<Detection> cast_fallbacks();
  std::optional<Detection> reel_after_hook();
  std::optional<Detection> recovered_reel();
  Detection no_verified_hud();
  // Vision::ready_cast, asked at most once per call while it finds nothing: the prompt finder
  // depends on the image alone, so its first none holds for the rest of the call.
  std::optional<Detection> ready_cast();

  // The reel reading (and its trial tracker) at a position, through the call's cache and budget;
  // null past the budget, which counts as an empty reading.
  ReelPreview* reel_preview(int x, int y);
  // The reading of reel_preview, as the geometric recoveries call it.
  core::Json preview_geometry(int x, int y);
  // Commits a trial tracker and verifies `found` as a reel sighting.
  Detection verify_reel(Detection found, ReelPreview& preview);
  // "position" [x, y] (and "search_scope" when given) into the search description.
  void merge_position(const Detection& d, const char* scope = nullptr);
  // Ring anchor from the rings' circle centre; opens the cast window for another 3 s.
  void keep_ring_anchor(const core::Json& rings);
  bool anchor_is(const char* phase) const;
  double anchor_age() const;

  Vision& v_;
  const cv::Mat& image_;
  const double now_;
  const int h_;
  const int w_;
  std::vector<Detection> candidates_;
  std::vector<Detection> nearby_reel_candidates_;
  ReelPreviewCache previews_;
  // The vision's anchor while it is recent enough to search from. Points into the vision; every
  // step that changes the vision's anchor ends the call.
  const Detection* anchor_ = nullptr;
  bool reel_context_ = false;
  std::vector<std::size_t> eligible_;
  Detection fallback_;
  bool no_setup_prompt_ = false;  // ready_cast found nothing on this image
};

}  // namespace vision
