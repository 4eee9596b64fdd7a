// qf-probe scene on saved frames: a copy with a constant added scores 0.0, another place (saved at
// another client size) at least 20, and an unreadable file is reported on its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "scene_change_frames.h"
#include "support/test_env.h"

namespace probe {
int scene_command(const std::vector<std::string>& args);
}

namespace {

TEST(SceneProbe, PrintsEachFramesDifferenceAgainstTheReference) {
  test_support::TempFolder folder("qf-probe-scene");
  const std::string reference = (folder.path() / "spot.png").string();
  const std::string brighter = (folder.path() / "brighter.png").string();
  const std::string other = (folder.path() / "other.png").string();
  const cv::Mat spot = scene_frames::fishing_spot();
  ASSERT_TRUE(cv::imwrite(reference, spot));
  ASSERT_TRUE(cv::imwrite(brighter, spot + cv::Scalar::all(6)));
  ASSERT_TRUE(cv::imwrite(other, scene_frames::as_client(scene_frames::other_place(), {1280, 720})));

  ::testing::internal::CaptureStdout();
  const int status = probe::scene_command({reference, brighter, other, reference + ".missing"});
  std::istringstream lines(::testing::internal::GetCapturedStdout());
  EXPECT_EQ(status, 1);
  std::vector<core::Json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(core::loads(line));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]["file"], brighter);
  EXPECT_EQ(core::dumps(rows[0]["difference"]), "0.0");
  EXPECT_GE(rows[1]["difference"].get<double>(), 20.0);
  EXPECT_TRUE(rows[2].contains("error"));
}

}  // namespace
