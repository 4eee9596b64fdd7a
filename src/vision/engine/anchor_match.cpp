#include "vision/engine/anchor_match.h"

#include <algorithm>
#include <cfloat>
#include <functional>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/engine/vision.h"
#include "vision/matching/parallel_tasks.h"

namespace vision {
namespace {

// Refinement reach around the doubled coarse position: 6 px before, 7 px after.
constexpr int kRefineBefore = 6;
constexpr int kRefineAfter = 7;

// The frequency-domain scores differ from cv::matchTemplate's by 2e-4 at most on the frames
// searched (where windows are nearly flat; far less elsewhere): every placement within 1e-3 of
// the highest of them is scored again. Beyond 64 such placements the map is too flat to pick
// from cheaply, and the whole image is scored directly.
constexpr float kRescoreReach = 1e-3f;
constexpr std::size_t kMostRescored = 64;
// Placements scored around each candidate, either way.
constexpr int kRescoreRadius = 2;

bool fits(const cv::Mat& image, cv::Size templ) { return image.rows >= templ.height && image.cols >= templ.width; }

cv::Point best_position(const cv::Mat& scores, double* best = nullptr) {
  cv::Point at;
  cv::minMaxLoc(scores, nullptr, best, nullptr, &at);
  return at;
}

std::size_t table_index(const HudTextSearch::TemplateMap& table, const std::string& name) {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].first == name) return i;
  throw std::out_of_range("no phase template named '" + name + "'");
}

// Runs the two tasks on the library's threads at once; the first failure is rethrown after both.
void side_by_side(const std::function<void()>& first, const std::function<void()>& second) {
  run_side_by_side(2, [&](int task) { (task == 0 ? first : second)(); });
}

}  // namespace

std::string phase_of_template(std::string_view name) {
  return name == "cast_power_day" ? std::string("cast_power") : std::string(name);
}

std::vector<Detection> hud_text_candidates(const std::vector<HudHit>& hits, int x1, int y1) {
  std::vector<Detection> found;
  for (const HudHit& hit : hits) {
    if (hit.score < kHudTextMinScore) continue;
    found.emplace_back(phase_of_template(hit.name), hit.score, hit.x + x1, hit.y + y1, core::Json::object(), hit.name);
  }
  return found;
}

cv::Rect refinement_window(cv::Point coarse, cv::Size templ, cv::Size crop) {
  const int ox = std::max(0, 2 * coarse.x - kRefineBefore);
  const int oy = std::max(0, 2 * coarse.y - kRefineBefore);
  const int x_end = std::min(crop.width, 2 * coarse.x + templ.width + kRefineAfter);
  const int y_end = std::min(crop.height, 2 * coarse.y + templ.height + kRefineAfter);
  return {ox, oy, x_end - ox, y_end - oy};
}

namespace {

// Runs `each(searched, i)` for every template that fits the 8-bit grey image `small`, side by
// side on the library's threads, over one shared preparation of the image; the first failure is
// rethrown after all.
void for_each_fitting(const cv::Mat& small, const std::vector<const PreparedTemplate*>& templates,
                      const std::function<void(const CorrelationImage&, std::size_t)>& each) {
  CV_Assert(small.type() == CV_8UC1);
  std::vector<const PreparedTemplate*> wanted(templates.size());
  for (std::size_t i = 0; i < templates.size(); ++i)
    if (templates[i] && fits(small, templates[i]->image().size())) wanted[i] = templates[i];
  if (std::none_of(wanted.begin(), wanted.end(), [](const auto* t) { return t != nullptr; })) return;

  cv::Mat image;
  small.convertTo(image, CV_32F);
  const CorrelationImage searched(image);
  for (const auto* t : wanted)
    if (t && searched.uses_spectrum(t->image().size())) {
      searched.prepare();
      break;
    }
  run_side_by_side(static_cast<int>(wanted.size()), [&](int i) {
    if (wanted[i]) each(searched, i);
  });
}

}  // namespace

std::vector<cv::Mat> shared_score_maps(const cv::Mat& small, const std::vector<const PreparedTemplate*>& templates) {
  std::vector<cv::Mat> maps(templates.size());
  for_each_fitting(small, templates,
                   [&](const CorrelationImage& searched, std::size_t i) { searched.match(*templates[i], maps[i]); });
  return maps;
}

std::vector<std::optional<cv::Point>> shared_best_positions(const cv::Mat& small,
                                                            const std::vector<const PreparedTemplate*>& templates) {
  std::vector<std::optional<cv::Point>> found(templates.size());
  for_each_fitting(small, templates, [&](const CorrelationImage& searched, std::size_t i) {
    found[i] = searched.best(*templates[i]).second;
  });
  return found;
}

namespace {

// Whether any of the templates that fit an image of `image` size is matched in the frequency domain.
bool any_uses_spectrum(cv::Size image, const std::vector<const cv::Mat*>& templates) {
  return std::any_of(templates.begin(), templates.end(), [&](const cv::Mat* t) {
    return t && t->rows <= image.height && t->cols <= image.width && CorrelationImage::uses_spectrum(image, t->size());
  });
}

}  // namespace

ScoredPlacement best_among(const cv::Mat& image, const cv::Mat& templ, const std::vector<cv::Point>& candidates) {
  const cv::Rect placements(0, 0, image.cols - templ.cols + 1, image.rows - templ.rows + 1);
  std::vector<cv::Rect> windows;  // of placements
  for (const cv::Point& candidate : candidates) {
    if (std::any_of(windows.begin(), windows.end(), [&](const cv::Rect& w) { return w.contains(candidate); })) continue;
    const cv::Point reach(kRescoreRadius, kRescoreRadius);
    windows.push_back(cv::Rect(candidate - reach, candidate + reach + cv::Point(1, 1)) & placements);
  }
  if (windows.empty()) windows.push_back(placements);
  ScoredPlacement found{-DBL_MAX, {}};
  for (const cv::Rect& w : windows) {
    cv::Mat scores;
    cv::matchTemplate(image(cv::Rect(w.x, w.y, w.width + templ.cols - 1, w.height + templ.rows - 1)), templ, scores,
                      cv::TM_CCOEFF_NORMED);
    double score = 0.0;
    const cv::Point at = best_position(scores, &score) + w.tl();
    const bool earlier = at.y < found.at.y || (at.y == found.at.y && at.x < found.at.x);
    if (score > found.score || (score == found.score && earlier)) found = {score, at};
  }
  return found;
}

std::vector<std::optional<ScoredPlacement>> shared_best_matches(const cv::Mat& image,
                                                                const std::vector<const cv::Mat*>& templates,
                                                                const std::vector<const PreparedTemplate*>& prepared) {
  CV_Assert(templates.size() == prepared.size());
  std::vector<std::optional<ScoredPlacement>> found(templates.size());
  // Where no template's search pays for a transform, each is matched directly, without
  // preparing the image or handing work to another thread.
  if (!any_uses_spectrum(image.size(), templates)) {
    for (std::size_t i = 0; i < templates.size(); ++i)
      if (templates[i] && fits(image, templates[i]->size())) found[i] = best_among(image, *templates[i], {});
    return found;
  }
  for_each_fitting(image, prepared, [&](const CorrelationImage& searched, std::size_t i) {
    std::vector<cv::Point> candidates;
    if (searched.uses_spectrum(prepared[i]->image().size()))
      candidates = searched.near_best(*prepared[i], kRescoreReach, kMostRescored);
    found[i] = best_among(image, *templates[i], candidates);
  });
  return found;
}

std::vector<Detection> Vision::match(const cv::Mat& image, SearchBox box, const std::vector<std::string>& names,
                                     bool coarse) const {
  box = {std::max(0, box.x1), std::max(0, box.y1), std::min(image.cols, box.x2), std::min(image.rows, box.y2)};
  std::vector<Detection> found;
  if (box.empty()) return found;
  // Every name must exist before any work, as the word search demands of its names too.
  std::vector<std::size_t> indices;
  indices.reserve(names.size());
  for (const auto& name : names) indices.push_back(table_index(templates, name));

  cv::Mat crop;
  cv::cvtColor(image(cv::Rect(box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1)), crop, cv::COLOR_BGR2GRAY);

  const auto add = [&](std::size_t n, const ScoredPlacement& best) {
    const std::string& name = templates[indices[n]].first;
    found.emplace_back(phase_of_template(name), best.score, box.x1 + best.at.x, box.y1 + best.at.y,
                       core::Json::object(), name);
  };
  // The templates and the word search are independent and of about equal cost: they run side by
  // side (each works through its own maps in turn), unless the crop is small enough for the
  // templates to be matched directly, which takes less than handing work to another thread.
  std::vector<HudHit> hits;
  const auto words = [&] { hits = text_search.match(crop, names, coarse); };
  if (coarse) {
    // Each template's maximum at half size, refined at full size in a window around it.
    const auto templates_task = [&] {
      cv::Mat small;
      cv::resize(crop, small, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
      std::vector<const PreparedTemplate*> halves;
      for (std::size_t i : indices)
        halves.push_back(fits(crop, templates[i].second.size()) ? &half_templates_[i] : nullptr);
      const auto coarse_best = shared_best_positions(small, halves);
      for (std::size_t n = 0; n < indices.size(); ++n) {
        const cv::Mat& templ = templates[indices[n]].second;
        if (!fits(crop, templ.size())) continue;
        const cv::Rect window = refinement_window(coarse_best[n].value_or(cv::Point()), templ.size(), crop.size());
        const ScoredPlacement best = best_among(crop(window), templ, {});
        add(n, {best.score, best.at + window.tl()});
      }
    };
    side_by_side(templates_task, words);
  } else {
    // Each template's best placement over the whole crop.
    std::vector<const cv::Mat*> pictures;
    std::vector<const PreparedTemplate*> prepared;
    for (std::size_t i : indices) {
      pictures.push_back(&templates[i].second);
      prepared.push_back(&full_templates_[i]);
    }
    std::vector<std::optional<ScoredPlacement>> best;
    const auto templates_task = [&] { best = shared_best_matches(crop, pictures, prepared); };
    if (any_uses_spectrum(crop.size(), pictures)) {
      side_by_side(templates_task, words);
    } else {
      words();
      templates_task();
    }
    for (std::size_t n = 0; n < indices.size(); ++n)
      if (best[n]) add(n, *best[n]);
  }
  for (Detection& d : hud_text_candidates(hits, box.x1, box.y1)) found.push_back(std::move(d));
  return found;
}

}  // namespace vision
