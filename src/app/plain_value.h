#pragma once
// The JSON form of image-processing values that have none of their own, for event values.
#include "core/json_fwd.h"

namespace cv {
class Mat;
}

namespace app {

// A matrix with one element gives that element as a bare value (an integer for integer element
// types, a real for floating-point ones); a matrix with one row or one column gives the list of
// its elements; any other two-dimensional matrix gives the list of its rows. An element with
// several channels is the list of its channel values. A matrix of more than two dimensions has
// no such form: core::CodedError "type_error" with the text
// "Object of type Mat is not JSON serializable".
core::Json plain(const cv::Mat& value);

}  // namespace app
