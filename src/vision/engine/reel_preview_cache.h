#pragma once
// The reel previews of one frame search: one reading per anchor position, kept in the order they
// were made. The first preview of a search is always made; a new position after that only while
// the clock has not passed the search's deadline.
#include <deque>
#include <functional>
#include <optional>

#include <opencv2/core/types.hpp>

#include "vision/reel/reel_tracker.h"

namespace core {
class Clock;
}

namespace vision {

class ReelPreviewCache {
 public:
  // `deadline` in the clock's seconds.
  ReelPreviewCache(const core::Clock& clock, double deadline) : clock_(clock), deadline_(deadline) {}
  ReelPreviewCache(const ReelPreviewCache&) = delete;
  ReelPreviewCache& operator=(const ReelPreviewCache&) = delete;

  // The preview at `at`: the cached one, else `make()` stored under `at`; null, with nothing
  // stored, when the cache already holds a preview and the clock is past the deadline. Entries
  // stay where they are for the cache's life.
  ReelPreview* get(cv::Point at, const std::function<ReelPreview()>& make);

  // The cached preview at `at`, or null.
  ReelPreview* find(cv::Point at);

  // The cached preview nearest to `to` by |dx| + |dy| (the first cached on ties), or the first
  // cached one when `to` is none; null when nothing is cached.
  ReelPreview* nearest(const std::optional<cv::Point>& to);

  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    cv::Point at;
    ReelPreview preview;
  };
  const core::Clock& clock_;
  double deadline_;
  std::deque<Entry> entries_;  // few entries; a deque keeps their addresses as it grows
};

}  // namespace vision
