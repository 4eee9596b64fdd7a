#include "app/plain_value.h"

#include <opencv2/core.hpp>

#include "core/errors.h"
#include "core/json.h"

namespace app {
namespace {

core::Json channel_value(const cv::Mat& m, int row, int col, int channel) {
  const int index = col * m.channels() + channel;
  switch (m.depth()) {
    case CV_8U:
      return m.ptr<std::uint8_t>(row)[index];
    case CV_8S:
      return m.ptr<std::int8_t>(row)[index];
    case CV_16U:
      return m.ptr<std::uint16_t>(row)[index];
    case CV_16S:
      return m.ptr<std::int16_t>(row)[index];
    case CV_32S:
      return m.ptr<std::int32_t>(row)[index];
    case CV_32F:
      return static_cast<double>(m.ptr<float>(row)[index]);
    case CV_64F:
      return m.ptr<double>(row)[index];
    case CV_16F:
      return static_cast<double>(static_cast<float>(m.ptr<cv::float16_t>(row)[index]));
    default:
      throw core::CodedError("type_error", "Object of type Mat is not JSON serializable");
  }
}

core::Json element(const cv::Mat& m, int row, int col) {
  if (m.channels() == 1) return channel_value(m, row, col, 0);
  core::Json values = core::Json::array();
  for (int c = 0; c < m.channels(); ++c) values.push_back(channel_value(m, row, col, c));
  return values;
}

}  // namespace

core::Json plain(const cv::Mat& value) {
  if (value.dims > 2) throw core::CodedError("type_error", "Object of type Mat is not JSON serializable");
  if (value.total() == 1 && value.channels() == 1) return element(value, 0, 0);
  core::Json list = core::Json::array();
  if (value.rows == 1 || value.cols == 1) {
    for (int r = 0; r < value.rows; ++r)
      for (int c = 0; c < value.cols; ++c) list.push_back(element(value, r, c));
    return list;
  }
  for (int r = 0; r < value.rows; ++r) {
    core::Json row = core::Json::array();
    for (int c = 0; c < value.cols; ++c) row.push_back(element(value, r, c));
    list.push_back(std::move(row));
  }
  return list;
}

}  // namespace app
