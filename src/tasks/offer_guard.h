#pragma once
// Offer declining: another player's offer shows as a prompt with a Y key cap and, to its right on
// the same row, an N key cap. OfferDetector finds such a pair in one picture; OfferGuard polls the
// lower middle of the game window, and once a pair is seen on two polls in a row it taps N and
// reports "offer_declined".
//
// Runs on the engine thread inside the side-task host's step; keeps no lock. The guard looks at no
// engine phase.
#include <filesystem>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "app/worker_keys.h"
#include "core/json_fwd.h"
#include "platform/desktop.h"
#include "tasks/chore_interfaces.h"
#include "tasks/region_grab.h"
#include "vision/assets.h"

namespace core {
class RunChannel;
}

namespace platform {
class ScreenGrabber;
}

namespace engine {
class WindowsInput;
}

namespace tasks {

// The searched rectangle of the reference frame: columns 300..1619, rows 560..1039.
inline const cv::Rect kOfferRegion{300, 560, 1320, 480};
inline constexpr int kOfferVkN = app::kOfferDeclineKey;
inline constexpr int kKeyCapSide = 32;  // template size and scored window
inline constexpr double kOfferPollInterval = 0.5;
inline constexpr double kOfferConfirmDelay = 0.15;
inline constexpr double kOfferTapSpacing = 2.0;

// A found offer: the N cap's centre in the reference frame and the two letter scores (3 decimals).
struct FoundOffer {
  cv::Point2d point;
  double n_score = 0.0;
  double y_score = 0.0;
  // {"point": [x, y], "n_score": ..., "y_score": ...}
  core::Json to_json() const;
};

// Centres of the key caps in an 8-bit grey picture, shifted by (x0, y0), in the labelling's order:
// components of pixels brighter than 200 (8-connected) whose box is 22..36 wide and high, at most 5
// apart in width and height, and filled at least 70 %.
std::vector<cv::Point2d> key_caps(const cv::Mat& gray, double x0 = 0.0, double y0 = 0.0);

// Whether caps at these centres form a pair, `left` as the Y cap and `right` as the N cap: right
// 360..620 pixels right of left and at most 4 pixels above or below it.
bool caps_pair(const cv::Point2d& left, const cv::Point2d& right);

class OfferDetector {
 public:
  // Reads offer_key_n.png, then offer_key_y.png, from `assets` as 8-bit grey pictures; a file that
  // cannot be read or decoded throws core::CodedError with the text "offer_key_n.png missing"
  // (or "offer_key_y.png missing").
  explicit OfferDetector(const std::filesystem::path& assets = vision::assets_dir());
  OfferDetector(cv::Mat n, cv::Mat y);

  // The normalised correlation of the 32x32 window of `gray` around `centre` (rounded, halves to
  // even) with `templ`; 0.0 when the window leaves the picture or the template is not 32x32.
  static double letter(const cv::Mat& gray, cv::Point2d centre, const cv::Mat& templ);

  // The offer in a 1920x1080 B,G,R reference frame (only kOfferRegion is looked at).
  std::optional<FoundOffer> find(const cv::Mat& frame) const;
  // The same on the grey picture of kOfferRegion alone (1320x480).
  std::optional<FoundOffer> find_in_region(const cv::Mat& region_gray) const;

  const cv::Mat& n() const { return n_; }
  const cv::Mat& y() const { return y_; }

 private:
  cv::Mat n_;
  cv::Mat y_;
};

class OfferGuard final : public OfferChore {
 public:
  // A disabled guard reads no template. `channel` may be null.
  OfferGuard(bool enabled, core::RunChannel* channel, const std::filesystem::path& assets = vision::assets_dir());

  // One poll when due: true when N was tapped in this call.
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now) override;

 private:
  bool enabled_;
  core::RunChannel* channel_;
  std::optional<OfferDetector> detector_;
  double next_ = 0.0;
  bool seen_ = false;  // a sighting waits for its confirming poll
  double pressed_at_ = -1000000000.0;
  RegionGrab grabber_;
};

}  // namespace tasks
