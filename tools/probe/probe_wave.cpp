// qf-probe wave X Y <png...>: the bite-wave reading at the hook anchor (X, Y) of each frame.
#include <stdexcept>
#include <string>

#include "core/json.h"
#include "probe/probe.h"
#include "vision/waves/bite_wave.h"

namespace probe {

int wave_command(const std::vector<std::string>& args) {
  if (args.size() < 3) throw std::invalid_argument("usage: qf-probe wave X Y <png...>");
  const int x = std::stoi(args[0]);
  const int y = std::stoi(args[1]);
  const vision::WaveSettings settings;  // the engine configuration's values
  return for_each_frame({args.begin() + 2, args.end()}, "wave", [&](const cv::Mat& picture) {
    return vision::read_bite_wave(reference_frame(picture), x, y, settings);
  });
}

}  // namespace probe
