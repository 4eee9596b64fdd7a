#pragma once
// Reading text out of small images. Include this header only where images are recognised: it
// brings in OpenCV's matrix type.
#include <opencv2/core/mat.hpp>
#include <string>

namespace platform {

class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;

  // Whether the engine and its languages could be loaded; recognize() returns "" when not.
  virtual bool available() const = 0;

  // The text in an 8-bit image, either one grey channel or three channels in B,G,R order, as UTF-8
  // ("" when nothing is found). One recognizer serves one thread at a time.
  virtual std::string recognize(const cv::Mat& bgr_or_grey) = 0;
};

}  // namespace platform
