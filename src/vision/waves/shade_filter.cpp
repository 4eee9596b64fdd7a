#include "vision/waves/shade_filter.h"

#include <cmath>

namespace vision {

ShadeClass classify_shade(std::optional<double> ratio, double minimum_difference) {
  if (!ratio || !std::isfinite(*ratio) || *ratio <= 0.0) return {"unknown", false};
  const double r = *ratio;
  if (r < 0.45 || r > 1.8) return {"unknown", false};
  if (std::fabs(r - 1.0) < minimum_difference) return {"same", false};
  if (r < 1.0) return {"darker", true};
  return {"brighter", true};
}

}  // namespace vision
