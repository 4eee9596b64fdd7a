#include "vision/engine/reel_preview_cache.h"

#include <cstdlib>

#include "core/clock.h"

namespace vision {

ReelPreview* ReelPreviewCache::get(cv::Point at, const std::function<ReelPreview()>& make) {
  if (ReelPreview* cached = find(at)) return cached;
  if (!entries_.empty() && clock_.now() > deadline_) return nullptr;
  entries_.push_back(Entry{at, make()});
  return &entries_.back().preview;
}

ReelPreview* ReelPreviewCache::find(cv::Point at) {
  for (auto& entry : entries_)
    if (entry.at == at) return &entry.preview;
  return nullptr;
}

ReelPreview* ReelPreviewCache::nearest(const std::optional<cv::Point>& to) {
  if (entries_.empty()) return nullptr;
  if (!to) return &entries_.front().preview;
  Entry* best = nullptr;
  long best_distance = 0;
  for (auto& entry : entries_) {
    const long distance =
        std::labs(static_cast<long>(entry.at.x) - to->x) + std::labs(static_cast<long>(entry.at.y) - to->y);
    if (!best || distance < best_distance) {
      best = &entry;
      best_distance = distance;
    }
  }
  return &best->preview;
}

}  // namespace vision
