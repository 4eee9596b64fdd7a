#include "vision/hud_search.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/matching/parallel_tasks.h"

namespace vision {
namespace {

constexpr double kCoarsePeakMin = 0.38;

cv::Mat half_size(const cv::Mat& edges) {
  cv::Mat half;
  cv::resize(edges, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  return half;
}

int reflect_101(int i, int n) {
  if (n == 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * n - 2 - i;
  return i;
}

int peak_budget(const std::string& name) { return name == "hook" || name == "reel" ? 3 : 1; }

// A band holds at least this many templates' heights of placements, so that the rows a band
// shares with the next (one template height) stay a small part of its preparation.
constexpr int kBandTemplateHeights = 4;
// Band boundaries fall on whole blocks of the row correlation's output rows.
constexpr int kBandRowMultiple = 16;

// Whether the library's loops run here on more than one thread: not with one thread, nor inside
// another of its parallel loops, where it runs a loop's whole range in one call on the calling
// thread. (Should it run both halves of the probe in one call all the same, the search merely
// takes one band.)
bool loops_run_side_by_side() {
  if (cv::getNumThreads() < 2) return false;
  std::atomic<bool> split{false};
  cv::parallel_for_(cv::Range(0, 2), [&](const cv::Range& range) {
    if (range.size() < 2) split = true;
  });
  return split;
}

// The first placement row of each band over `placements` rows, then `placements`: one band per
// library thread where its loops run side by side, fewer where bands would be shorter than
// kBandTemplateHeights template heights; one band where they run in turn (the bands' shared rows
// would then only add work).
std::vector<int> band_starts(int placements, int template_rows) {
  const int most = std::max(1, placements / (kBandTemplateHeights * template_rows));
  const int bands = most > 1 && loops_run_side_by_side() ? std::min(cv::getNumThreads(), most) : 1;
  std::vector<int> starts{0};
  for (int b = 1; b < bands; ++b) {
    const int even = static_cast<int>(static_cast<long>(placements) * b / bands);
    starts.push_back(std::max(starts.back() + 1, (even + kBandRowMultiple / 2) / kBandRowMultiple * kBandRowMultiple));
  }
  starts.push_back(placements);
  return starts;
}

}  // namespace

// For an 8-bit image of even size every half-size value is the mean of a 2 x 2 block of integer
// Sobel responses, which float holds exactly, so one pass gives the two steps' result to the bit.
cv::Mat half_text_edges(const cv::Mat& gray) {
  cv::Mat half;
  half_text_edges(gray, half);
  return half;
}

void half_text_edges(const cv::Mat& gray, cv::Mat& half) {
  if (gray.depth() != CV_8U || gray.rows % 2 != 0 || gray.cols % 2 != 0) {
    half = half_size(text_edges(gray));
    return;
  }
  // For the rows 2h and 2h + 1 the two Sobel smoothings (1, 2, 1) add up to one vertical filter
  // (1, 3, 3, 1) over rows 2h - 1 .. 2h + 2 (reflected at the image's edges); the horizontal
  // differences of the pair of columns 2k, 2k + 1 then add up to w(2k + 2) + w(2k + 1) - w(2k)
  // - w(2k - 1), with columns reflected the same way.
  const int cols = gray.cols;
  half.create(gray.rows / 2, cols / 2, CV_32F);
  std::vector<int> padded(static_cast<std::size_t>(cols) + 2), step(static_cast<std::size_t>(cols));
  int* w = padded.data() + 1;  // w[-1] and w[cols] hold the reflected columns
  for (int hy = 0; hy < half.rows; ++hy) {
    const int y = 2 * hy;
    const uchar* r0 = gray.ptr<uchar>(reflect_101(y - 1, gray.rows));
    const uchar* r1 = gray.ptr<uchar>(y);
    const uchar* r2 = gray.ptr<uchar>(y + 1);
    const uchar* r3 = gray.ptr<uchar>(reflect_101(y + 2, gray.rows));
    for (int x = 0; x < cols; ++x) w[x] = r0[x] + 3 * (r1[x] + r2[x]) + r3[x];
    w[-1] = w[reflect_101(-1, cols)];
    w[cols] = w[reflect_101(cols, cols)];
    for (int x = 0; x < cols; ++x) step[x] = w[x + 1] - w[x - 1];
    float* out = half.ptr<float>(hy);
    for (int hx = 0; hx < half.cols; ++hx) out[hx] = static_cast<float>(step[2 * hx] + step[2 * hx + 1]) * 0.25f;
  }
}

namespace {

// text_edges(gray) inside `window` only: the window grown by one pixel where the image goes on
// gives the true neighbours, and where it does not the isolated border is the image's own.
cv::Mat edges_in(const cv::Mat& gray, cv::Rect window) {
  const cv::Rect grown =
      cv::Rect(window.x - 1, window.y - 1, window.width + 2, window.height + 2) & cv::Rect(0, 0, gray.cols, gray.rows);
  return text_edges(gray(grown))(cv::Rect(window.tl() - grown.tl(), window.size())).clone();
}

}  // namespace

cv::Mat text_edges(const cv::Mat& gray) {
  cv::Mat edges;
  text_edges(gray, edges);
  return edges;
}

void text_edges(const cv::Mat& gray, cv::Mat& edges) {
  CV_Assert(gray.channels() == 1);
  // Sobel of an 8-bit image with float output equals Sobel of its float copy: every sum is an
  // integer small enough to be exact in float, so the conversion step is skipped.
  cv::Mat source = gray;
  if (gray.depth() != CV_8U && gray.depth() != CV_32F) gray.convertTo(source, CV_32F);
  cv::Sobel(source, edges, CV_32F, 1, 0, 3, 1.0, 0.0, cv::BORDER_DEFAULT | cv::BORDER_ISOLATED);
}

HudTextSearch::HudTextSearch(const TemplateMap& templates) {
  entries_.reserve(templates.size());
  for (const auto& [name, picture] : templates) {
    const cv::Mat edges = text_edges(picture);
    entries_.push_back(Entry{name, PreparedTemplate(edges), PreparedTemplate(half_size(edges))});
  }
  // The whole-frame search of every run works on the half-size reference frame: make those
  // template spectra now rather than in the first frame's time.
  for (const auto& e : entries_) e.small.prepare_for({kHalfFrameWidth, kHalfFrameHeight});
}

HudTextSearch::TemplateMap HudTextSearch::templates() const {
  TemplateMap out;
  for (const auto& e : entries_) out.emplace_back(e.name, e.edges.image());
  return out;
}

HudTextSearch::TemplateMap HudTextSearch::small() const {
  TemplateMap out;
  for (const auto& e : entries_) out.emplace_back(e.name, e.small.image());
  return out;
}

const HudTextSearch::Entry& HudTextSearch::entry(const std::string& name) const {
  for (const auto& e : entries_)
    if (e.name == name) return e;
  throw std::out_of_range("no HUD template named '" + name + "'");
}

std::vector<HudHit> HudTextSearch::match(const cv::Mat& gray, const std::vector<std::string>& names,
                                         bool coarse) const {
  CV_Assert(gray.type() == CV_8UC1);
  // Look every name up first: an unknown one fails the call before any work.
  std::vector<const Entry*> wanted;
  for (const auto& name : names) {
    const Entry& e = entry(name);
    const bool fits = gray.rows >= e.edges.rows() && gray.cols >= e.edges.cols();
    wanted.push_back(fits ? &e : nullptr);
  }
  if (std::none_of(wanted.begin(), wanted.end(), [](const Entry* e) { return e != nullptr; })) return {};
  if (!coarse) return full_scale(gray, wanted);

  // The names are independent: each one's score map is computed and read (peaks, refinements)
  // side by side with the others; the hits are then gathered in the order of the names.
  // The half-size edge image is scratch kept per thread: a whole-frame search repeated on every
  // frame writes into memory it already has.
  thread_local cv::Mat half_edges;
  half_text_edges(gray, half_edges);
  const CorrelationImage searched(half_edges);
  for (const Entry* e : wanted) {
    if (e && searched.uses_spectrum(e->small.image().size())) {
      searched.prepare();
      break;
    }
  }
  // Score maps are scratch, kept per calling thread so that each frame's maps reuse the memory.
  // (A reference, so that the worker threads below write to this thread's maps.)
  thread_local std::vector<cv::Mat> kept_maps;
  std::vector<cv::Mat>& maps = kept_maps;
  maps.resize(wanted.size());
  std::vector<std::vector<HudHit>> hits_by_name(wanted.size());
  run_side_by_side(static_cast<int>(wanted.size()), [&](int i) {
    if (!wanted[i]) return;
    searched.match(wanted[i]->small, maps[i]);
    refine_peaks(gray, *wanted[i], maps[i], hits_by_name[i]);
  });
  std::vector<HudHit> hits;
  for (auto& name_hits : hits_by_name) hits.insert(hits.end(), name_hits.begin(), name_hits.end());
  return hits;
}

// The score maps of a small image are cheap next to their share of the image's preparation, but
// those of a local box cost most of the search, and with few names the library's threads would
// wait on the one that computes the last map. So the placements' top rows are split into bands,
// one per thread, each band's image rows (its placements' rows and the template's height below
// them) prepared and matched on their own. Every score is made from the edge rows under its
// placement alone, so whichever band computes it, it is the same up to the rounding of the
// window sums (far below the tolerance of the scores).
std::vector<HudHit> HudTextSearch::full_scale(const cv::Mat& gray, const std::vector<const Entry*>& wanted) const {
  int shortest = gray.rows, tallest = 0;
  for (const Entry* e : wanted) {
    if (!e) continue;
    shortest = std::min(shortest, e->edges.rows());
    tallest = std::max(tallest, e->edges.rows());
  }
  // The edge image is scratch kept per thread, as the score maps below.
  thread_local cv::Mat edges;
  text_edges(gray, edges);
  const std::vector<int> starts = band_starts(gray.rows - shortest + 1, tallest);
  const int bands = static_cast<int>(starts.size()) - 1;
  std::vector<std::unique_ptr<CorrelationImage>> searched;
  for (int b = 0; b < bands; ++b) {
    const int end = std::min(gray.rows, starts[b + 1] + tallest - 1);
    searched.push_back(std::make_unique<CorrelationImage>(edges.rowRange(starts[b], end)));
  }
  const auto prepare = [&](int b) {
    for (const Entry* e : wanted) {
      if (e && searched[b]->uses_spectrum(e->edges.image().size())) {
        searched[b]->prepare();
        return;
      }
    }
  };
  if (bands == 1) {
    prepare(0);  // (its two halves side by side on the library's threads)
  } else {
    run_side_by_side(bands, prepare);
  }

  // One task per name and band; a template shorter than the tallest scores a few placements
  // twice, each band keeps only its own.
  const int count = static_cast<int>(wanted.size());
  thread_local std::vector<cv::Mat> kept_maps;
  std::vector<cv::Mat>& maps = kept_maps;
  maps.resize(static_cast<std::size_t>(count) * bands);
  std::vector<HudHit> best(maps.size());
  std::vector<char> searched_here(maps.size(), 0);  // (not vector<bool>: written from several threads)
  run_side_by_side(count * bands, [&](int task) {
    const int b = task / count, i = task % count;
    const Entry* e = wanted[i];
    if (!e || starts[b] > gray.rows - e->edges.rows()) return;  // no placement of it in this band
    cv::Mat& scores = maps[task];
    searched[b]->match(e->edges, scores);
    double score = 0.0;
    cv::Point at;
    cv::minMaxLoc(scores.rowRange(0, std::min(scores.rows, starts[b + 1] - starts[b])), nullptr, &score, nullptr, &at);
    best[task] = {e->name, score, at.x, at.y + starts[b]};
    searched_here[task] = 1;
  });
  // Each name's first best placement in scan order: a later band's only where strictly higher.
  std::vector<HudHit> hits;
  for (int i = 0; i < count; ++i) {
    if (!wanted[i]) continue;
    const HudHit* found = nullptr;
    for (int b = 0; b < bands; ++b) {
      const std::size_t task = static_cast<std::size_t>(b) * count + i;
      if (searched_here[task] && (!found || best[task].score > found->score)) found = &best[task];
    }
    hits.push_back(*found);
  }
  return hits;
}

void HudTextSearch::refine_peaks(const cv::Mat& gray, const Entry& e, cv::Mat& scores,
                                 std::vector<HudHit>& hits) const {
  const int th = e.edges.rows(), tw = e.edges.cols();
  for (int peak = 0; peak < peak_budget(e.name); ++peak) {
    double coarse_score = 0.0;
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &coarse_score, nullptr, &at);
    if (coarse_score < kCoarsePeakMin) break;

    // Up to 12 x 12 full-scale placements around the doubled coarse position.
    const int xa = std::max(0, 2 * at.x - 5), ya = std::max(0, 2 * at.y - 5);
    const int xb = std::min(gray.cols, 2 * at.x + tw + 6);
    const int yb = std::min(gray.rows, 2 * at.y + th + 6);
    CV_Assert(xb - xa >= tw && yb - ya >= th);
    cv::Mat refined;
    cv::matchTemplate(edges_in(gray, cv::Rect(xa, ya, xb - xa, yb - ya)), e.edges.image(), refined,
                      cv::TM_CCOEFF_NORMED);
    double best = 0.0;
    cv::Point p;
    cv::minMaxLoc(refined, nullptr, &best, nullptr, &p);
    hits.push_back({e.name, best, xa + p.x, ya + p.y});

    // Later peaks of this name come from outside the neighbourhood of this one.
    const int r0 = std::max(0, at.y - th / 4), r1 = std::min(scores.rows, at.y + th / 4 + 1);
    const int c0 = std::max(0, at.x - tw / 4), c1 = std::min(scores.cols, at.x + tw / 4 + 1);
    scores(cv::Range(r0, r1), cv::Range(c0, c1)).setTo(cv::Scalar(-1.0));
  }
}

}  // namespace vision
