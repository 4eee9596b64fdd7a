#include <cstdio>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "probe/probe.h"
#include "vision/assets.h"

namespace probe {

cv::Mat reference_frame(const cv::Mat& picture) {
  if (picture.cols == 1920 && picture.rows == 1080) return picture;
  cv::Mat frame;
  cv::resize(picture, frame, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
  return frame;
}

int for_each_frame(const std::vector<std::string>& files, const std::string& key,
                   const std::function<core::Json(const cv::Mat&)>& analyse) {
  int status = 0;
  for (const auto& file : files) {
    core::Json line = core::Json::object();
    line["file"] = file;
    try {
      line[key] = analyse(vision::read_colour_asset(file));
    } catch (const std::exception& e) {
      line["error"] = e.what();
      status = 1;
    }
    std::printf("%s\n", core::dumps(line, core::DumpOptions::raw_utf8()).c_str());
  }
  std::fflush(stdout);
  return status;
}

}  // namespace probe
