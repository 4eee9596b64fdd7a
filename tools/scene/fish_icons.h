#pragma once
// The five fish pictures of the inventory: one painter serves the asset generator (templates and
// masks) and the inventory element (icons in the cells), so both always agree.
#include <array>
#include <string_view>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace scene {

// Keys in the order the inventory vision loads its templates; "roach2" is a second roach picture.
inline constexpr std::array<std::string_view, 5> kFishIconKeys{"herring", "rudd", "roach", "gudgeon", "roach2"};
inline constexpr int kFishIconSide = 36;

struct FishIcon {
  cv::Mat picture;  // kFishIconSide square, B,G,R; the cell colour outside the silhouette
  cv::Mat mask;     // one channel, 255 on the pixels that the template compares, 0 elsewhere
};

// The icon of kFishIconKeys[kind]; throws std::out_of_range for another kind.
FishIcon fish_icon(int kind);

// Draws the silhouette of kFishIconKeys[kind] with its top-left corner at `top_left`.
void draw_fish_icon(cv::Mat& frame, int kind, cv::Point top_left);

}  // namespace scene
