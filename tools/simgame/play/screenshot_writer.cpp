#include "play/screenshot_writer.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace simgame {

ScreenshotWriter::ScreenshotWriter(std::string folder) : folder_(std::move(folder)) {
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (!std::filesystem::is_directory(folder_)) throw std::runtime_error("cannot make the folder " + folder_);
  thread_ = std::thread([this] { work(); });
}

ScreenshotWriter::~ScreenshotWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void ScreenshotWriter::shown(Stage stage, const cv::Mat& bgrx) {
  if (!taken_.insert(stage).second) return;
  cv::Mat bgr;
  cv::cvtColor(bgrx, bgr, cv::COLOR_BGRA2BGR);
  const std::string path = (std::filesystem::path(folder_) / (std::string(stage_name(stage)) + ".png")).string();
  {
    std::lock_guard lock(mutex_);
    pending_.emplace_back(path, std::move(bgr));
  }
  wake_.notify_one();
}

void ScreenshotWriter::work() {
  for (;;) {
    std::pair<std::string, cv::Mat> next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
      if (pending_.empty()) return;  // stopped with nothing left
      next = std::move(pending_.front());
      pending_.pop_front();
    }
    bool written = false;
    try {
      written = cv::imwrite(next.first, next.second);
    } catch (const cv::Exception&) {
      written = false;
    }
    if (!written) std::fprintf(stderr, "ng_sim_gameprocess: cannot write %s\n", next.first.c_str());
  }
}

}  // namespace simgame
