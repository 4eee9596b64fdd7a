#include "vision/cast/hsv8.h"

#include <cmath>

namespace vision {

const HsvTables& hsv_tables() {
  static const HsvTables tables = [] {
    HsvTables t;
    for (int i = 1; i < 256; ++i) {
      t.saturation[i] = static_cast<int>(std::nearbyint((255 << HsvTables::kShift) / (1.0 * i)));
      t.hue[i] = static_cast<int>(std::nearbyint((180 << HsvTables::kShift) / (6.0 * i)));
    }
    return t;
  }();
  return tables;
}

}  // namespace vision
