#include "play/render_still.h"

#include <cstdio>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "picture/game_picture.h"
#include "picture/view_elements.h"

namespace simgame {

int render_still(const SimOptions& o) {
  GamePicture picture({{o.width, o.height}, o.noise, o.distractors, o.rules.seed});
  cv::Mat bgrx, bgr;
  GameView view = sample_view(*o.render, o.rules.inventory_full);
  add_sample_chore(view, o.render_chore);
  picture.paint(view, bgrx);
  cv::cvtColor(bgrx, bgr, cv::COLOR_BGRA2BGR);
  bool written = false;
  try {
    written = cv::imwrite(o.out, bgr);
  } catch (const cv::Exception&) {
    written = false;
  }
  if (written) return 0;
  std::fprintf(stderr, "ng_sim_gameprocess: cannot write %s\n", o.out.c_str());
  return 1;
}

}  // namespace simgame
