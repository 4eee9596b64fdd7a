// Asset loading: files are read whole and decoded in memory; unreadable and undecodable files
// fail with the file system's error or "Cannot read " and the full path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "vision/assets.h"
#include "vision/fish_choice_vision.h"

namespace vision {
namespace {

namespace fs = std::filesystem;

// A private program folder for the test's lifetime.
class ProgramRoot {
 public:
  ProgramRoot() : root_(fs::temp_directory_path() / ("qf_assets_" + std::to_string(::getpid()))) {
    fs::create_directories(root_ / "assets");
    platform::set_program_root_override(root_);
  }
  ~ProgramRoot() {
    platform::set_program_root_override({});
    fs::remove_all(root_);
  }
  fs::path asset(const std::string& name) const { return root_ / "assets" / name; }

 private:
  fs::path root_;
};

void write_png(const fs::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  ASSERT_TRUE(cv::imencode(".png", image, bytes));
  platform::write_atomic(path, std::string(bytes.begin(), bytes.end()));
}

std::string message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(AssetLoading, AssetsLieInTheProgramFolder) {
  EXPECT_EQ(assets_dir(), platform::program_root() / "assets");
  EXPECT_EQ(asset_path("hook.png"), platform::program_root() / "assets" / "hook.png");
  const ProgramRoot root;
  EXPECT_EQ(asset_path("x.png"), root.asset("x.png"));
}

TEST(AssetLoading, DecodesGreyOrColourAsAsked) {
  const ProgramRoot root;
  write_png(root.asset("colour.png"), cv::Mat(4, 6, CV_8UC3, cv::Scalar(10, 200, 30)));
  write_png(root.asset("grey.png"), cv::Mat(4, 6, CV_8UC1, cv::Scalar(77)));
  const cv::Mat grey = read_grey_asset(root.asset("colour.png"));
  EXPECT_EQ(grey.type(), CV_8UC1);
  EXPECT_EQ(grey.size(), cv::Size(6, 4));
  const cv::Mat colour = read_colour_asset(root.asset("grey.png"));
  EXPECT_EQ(colour.type(), CV_8UC3);
  EXPECT_EQ(colour.at<cv::Vec3b>(0, 0), cv::Vec3b(77, 77, 77));
}

TEST(AssetLoading, UnreadableAndUndecodableFilesFailNamingThePath) {
  const ProgramRoot root;
  EXPECT_THROW(read_grey_asset(root.asset("missing.png")), std::system_error);
  EXPECT_NE(message_of([&] { read_grey_asset(root.asset("missing.png")); }).find(root.asset("missing.png").string()),
            std::string::npos);
  platform::write_atomic(root.asset("garbage.png"), "not a picture");
  platform::write_atomic(root.asset("empty.png"), "");
  for (const char* name : {"garbage.png", "empty.png"}) {
    EXPECT_THROW(read_colour_asset(root.asset(name)), core::CodedError);
    EXPECT_EQ(message_of([&] { read_colour_asset(root.asset(name)); }), "Cannot read " + root.asset(name).string());
  }
}

TEST(AssetLoading, FishChoiceVisionFailsWithoutItsTemplates) {
  const ProgramRoot root;
  EXPECT_THROW(FishChoiceVision(), std::system_error);
  platform::write_atomic(root.asset("choice_keep.png"), "broken");
  EXPECT_EQ(message_of([] { FishChoiceVision(); }), "Cannot read " + root.asset("choice_keep.png").string());
  write_png(root.asset("choice_keep.png"), cv::Mat(20, 40, CV_8UC1, cv::Scalar(9)));
  EXPECT_THROW(FishChoiceVision(), std::system_error);  // release still missing
  write_png(root.asset("choice_release.png"), cv::Mat(20, 40, CV_8UC3, cv::Scalar(1, 2, 3)));
  const FishChoiceVision loaded;
  EXPECT_EQ(loaded.release_template().type(), CV_8UC1);
}

}  // namespace
}  // namespace vision
