#include "vision/assets.h"

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace vision {
namespace {

cv::Mat decode_asset(const std::filesystem::path& path, int flags) {
  const std::string bytes = platform::read_file(path);
  cv::Mat image;
  if (!bytes.empty()) {
    const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data()));
    image = cv::imdecode(raw, flags);
  }
  if (image.empty()) throw core::CodedError("asset_unreadable", "Cannot read " + path.string());
  return image;
}

}  // namespace

std::filesystem::path assets_dir() { return platform::program_root() / "assets"; }

std::filesystem::path asset_path(std::string_view name) { return assets_dir() / name; }

cv::Mat read_grey_asset(const std::filesystem::path& path) { return decode_asset(path, cv::IMREAD_GRAYSCALE); }

cv::Mat read_colour_asset(const std::filesystem::path& path) { return decode_asset(path, cv::IMREAD_COLOR); }

}  // namespace vision
