#include "scene/fish_icons.h"

#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "scene/inventory.h"

namespace scene {
namespace {

struct FishLook {
  cv::Size body;      // half axes of the body ellipse
  int tail;           // length of the tail triangle
  double tilt;        // degrees
  cv::Scalar colour;  // B, G, R, moderate so that a brighter screen stays close
};

// Shapes and palettes far from one another and from the cell colour.
const std::array<FishLook, 5> kLooks{{
    {{15, 6}, 7, 0.0, {170, 120, 60}},     // herring: long, slim, blue
    {{12, 9}, 6, 0.0, {50, 70, 170}},      // rudd: deep body, red
    {{13, 8}, 7, -20.0, {150, 150, 150}},  // roach: silver, nose up
    {{14, 5}, 6, 25.0, {70, 140, 100}},    // gudgeon: slim, olive, nose down
    {{12, 8}, 8, 160.0, {170, 170, 130}},  // roach2: pale, facing the other way
}};

const FishLook& look_of(int kind) {
  if (kind < 0 || kind >= static_cast<int>(kLooks.size())) throw std::out_of_range("no fish icon of that kind");
  return kLooks[static_cast<std::size_t>(kind)];
}

// The silhouette (body and tail) as a 0/255 mask, the eye as a second mask.
void silhouette(int kind, cv::Mat& body, cv::Mat& eye) {
  const FishLook& look = look_of(kind);
  body = cv::Mat::zeros(kFishIconSide, kFishIconSide, CV_8UC1);
  eye = cv::Mat::zeros(body.size(), CV_8UC1);
  const cv::Point2f centre(kFishIconSide / 2.0f, kFishIconSide / 2.0f);
  // Drawn facing right before the tilt: body centred a little right, tail to the left.
  const int shift = look.tail / 2;
  cv::ellipse(body, cv::Point(18 + shift, 18), look.body, 0, 0, 360, cv::Scalar(255), cv::FILLED);
  const int root = 18 + shift - look.body.width + 2;
  const std::vector<cv::Point> tail{
      {root, 18}, {root - look.tail, 18 - look.body.height}, {root - look.tail, 18 + look.body.height}};
  cv::fillConvexPoly(body, tail, cv::Scalar(255));
  cv::circle(eye, cv::Point(18 + shift + look.body.width - 5, 17), 2, cv::Scalar(255), cv::FILLED);
  const cv::Mat turn = cv::getRotationMatrix2D(centre, look.tilt, 1.0);
  cv::warpAffine(body, body, turn, body.size(), cv::INTER_NEAREST);
  cv::warpAffine(eye, eye, turn, eye.size(), cv::INTER_NEAREST);
}

}  // namespace

FishIcon fish_icon(int kind) {
  cv::Mat body, eye;
  silhouette(kind, body, eye);
  FishIcon icon;
  icon.picture = cv::Mat(body.size(), CV_8UC3, kCellColour);
  draw_fish_icon(icon.picture, kind, {0, 0});
  // Only the inside counts: the rim and the eye blur into their neighbours when a client of
  // another size is scaled back to the reference frame.
  cv::Mat eye_zone;
  cv::dilate(eye, eye_zone, cv::Mat(), cv::Point(-1, -1), 2);
  cv::erode(body, icon.mask, cv::Mat(), cv::Point(-1, -1), 2);
  icon.mask.setTo(0, eye_zone);
  return icon;
}

void draw_fish_icon(cv::Mat& frame, int kind, cv::Point top_left) {
  cv::Mat body, eye;
  silhouette(kind, body, eye);
  const cv::Rect place(top_left, body.size());
  cv::Mat target = frame(place);
  target.setTo(look_of(kind).colour, body);
  target.setTo(cv::Scalar(20, 20, 20), eye);
}

}  // namespace scene
