#pragma once
// Saves the first frame shown in each state as <folder>/<state>.png (B,G,R at the client size).
// The PNG encoding runs on a thread of its own, so that a screenshot never holds a game frame up.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <opencv2/core/mat.hpp>

#include "rules/game_view.h"

namespace simgame {

class ScreenshotWriter {
 public:
  // Creates the folder when it is missing; throws std::runtime_error when it cannot.
  explicit ScreenshotWriter(std::string folder);
  // Writes what is still queued, then ends the thread.
  ~ScreenshotWriter();
  ScreenshotWriter(const ScreenshotWriter&) = delete;
  ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

  // Queues `bgrx` (copied) when it is the first frame shown in `stage`.
  void shown(Stage stage, const cv::Mat& bgrx);

 private:
  void work();

  std::string folder_;
  std::set<Stage> taken_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, cv::Mat>> pending_;  // path, B,G,R picture
  bool stop_ = false;
  std::thread thread_;  // last: starts once everything above exists
};

}  // namespace simgame
