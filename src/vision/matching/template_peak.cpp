#include "vision/matching/template_peak.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

namespace vision {
namespace {

// Box sums are taken of the pixels minus this, so that the single-precision sums stay small.
constexpr int kCentre = 128;
// Slack on every comparison of a bound with a score: far above the rounding of the bounds.
constexpr double kSlack = 1e-4;
// Candidates left after the first few, above which they are bounded on the finer grids first.
constexpr std::size_t kRefineAbove = 64;

struct SizeKey {
  int w, h;
  auto operator<=>(const SizeKey&) const = default;
};

// Block shapes of the bounding grids, coarse to fine (smaller along the template's right and
// bottom edges). Wide, flat blocks keep most of a button's energy in its block means, since its
// edges and lettering run along rows: for the dialog buttons 44 x 4 blocks leave almost no
// placement of an empty strip above 0.8, where square 16 x 16 blocks leave thousands.
constexpr SizeKey kBlockShapes[] = {{44, 4}, {16, 4}};

long long box_sum(const cv::Mat& sum, int x, int y, int w, int h) {
  const int* top = sum.ptr<int>(y);
  const int* bottom = sum.ptr<int>(y + h);
  return static_cast<long long>(bottom[x + w]) - bottom[x] - top[x + w] + top[x];
}

// out[i] = sum over k of weights[k] * rows[k][i] for i < count. Sixteen outputs at a time stay in
// registers across all rows.
void weighted_rows(const std::vector<const float*>& rows, const std::vector<float>& weights, float* out, int count) {
  const std::size_t k_count = rows.size();
  int i = 0;
#if CV_SIMD128
  for (; i + 16 <= count; i += 16) {
    cv::v_float32x4 a0 = cv::v_setzero_f32(), a1 = a0, a2 = a0, a3 = a0;
    for (std::size_t k = 0; k < k_count; ++k) {
      const float* r = rows[k] + i;
      const cv::v_float32x4 w = cv::v_setall_f32(weights[k]);
      a0 = cv::v_muladd(cv::v_load(r), w, a0);
      a1 = cv::v_muladd(cv::v_load(r + 4), w, a1);
      a2 = cv::v_muladd(cv::v_load(r + 8), w, a2);
      a3 = cv::v_muladd(cv::v_load(r + 12), w, a3);
    }
    cv::v_store(out + i, a0);
    cv::v_store(out + i + 4, a1);
    cv::v_store(out + i + 8, a2);
    cv::v_store(out + i + 12, a3);
  }
#endif
  for (; i < count; ++i) {
    float total = 0.0f;
    for (std::size_t k = 0; k < k_count; ++k) total += weights[k] * rows[k][i];
    out[i] = total;
  }
}

// acc[i] += row[i]^2 for i < count.
void add_squares(float* acc, const float* row, int count) {
  int i = 0;
#if CV_SIMD128
  for (; i + 4 <= count; i += 4) {
    const cv::v_float32x4 v = cv::v_load(row + i);
    cv::v_store(acc + i, cv::v_muladd(v, v, cv::v_load(acc + i)));
  }
#endif
  for (; i < count; ++i) acc[i] += row[i] * row[i];
}

// acc[i] += weight * row[i] for i < count.
void add_scaled_row(float* acc, const float* row, float weight, int count) {
  int i = 0;
#if CV_SIMD128
  const cv::v_float32x4 w = cv::v_setall_f32(weight);
  for (; i + 4 <= count; i += 4) cv::v_store(acc + i, cv::v_muladd(cv::v_load(row + i), w, cv::v_load(acc + i)));
#endif
  for (; i < count; ++i) acc[i] += weight * row[i];
}

// out[i] = 1 / sqrt(spread[i]) and detail[i] = sqrt(within[i]) * out[i]; both 0 where spread is 0.
void normalise(const float* spread, const float* within, float* out, float* detail, int count) {
  int i = 0;
#if CV_SIMD128
  const cv::v_float32x4 zero = cv::v_setzero_f32(), one = cv::v_setall_f32(1.0f);
  for (; i + 4 <= count; i += 4) {
    const cv::v_float32x4 s = cv::v_load(spread + i);
    const cv::v_float32x4 flat = s <= zero;
    const cv::v_float32x4 inv = cv::v_select(flat, zero, one / cv::v_sqrt(cv::v_select(flat, one, s)));
    cv::v_store(out + i, inv);
    cv::v_store(detail + i, cv::v_sqrt(cv::v_load(within + i)) * inv);
  }
#endif
  for (; i < count; ++i) {
    out[i] = spread[i] <= 0.0f ? 0.0f : 1.0f / std::sqrt(spread[i]);
    detail[i] = std::sqrt(within[i]) * out[i];
  }
}

// Sum of a[i] * b[i] for i < count, 16-bit values.
int dot16(const short* a, const short* b, int count) {
  int i = 0;
  int total = 0;
#if CV_SIMD128
  cv::v_int32x4 acc = cv::v_setzero_s32();
  for (; i + 8 <= count; i += 8) acc += cv::v_dotprod(cv::v_load(a + i), cv::v_load(b + i));
  total = cv::v_reduce_sum(acc);
#endif
  for (; i < count; ++i) total += a[i] * b[i];
  return total;
}

}  // namespace

// A partition of the template into blocks of one nominal shape (smaller along its right and bottom
// edges), with the template's block means and the norm of what they leave out.
struct PeakTemplate::Grid {
  struct Block {
    int dx, dy;
    int size;      // index into sizes
    float weight;  // the zero-mean template's block sum over the block's area
    double inverse_area;
  };
  // The offsets of the blocks of one size: every (dx, dy) pair of the two lists is a block.
  struct Lattice {
    std::vector<int> dxs, dys;
    float inverse_area = 0.0f;
  };
  SizeKey shape{};
  std::vector<SizeKey> sizes;
  std::vector<Lattice> lattices;  // by size index
  std::vector<Block> blocks;
  double residual = 0.0;  // norm of the zero-mean template minus its block means
  double rounding = 0.0;  // bound on the single-precision rounding of a window's weighted block sums
  // The single-precision energy of a window's block means, a sum of positive terms, is scaled by
  // this so that it is never overestimated (and the within-block energy never underestimated).
  double means_shrink = 1.0;

  Grid(const cv::Mat& deviations, SizeKey block) : shape(block) {
    double means_energy = 0.0, total_energy = 0.0, weight_mass = 0.0;
    for (int dy = 0; dy < deviations.rows; dy += shape.h) {
      for (int dx = 0; dx < deviations.cols; dx += shape.w) {
        const SizeKey size{std::min(shape.w, deviations.cols - dx), std::min(shape.h, deviations.rows - dy)};
        const auto found = std::find(sizes.begin(), sizes.end(), size);
        const int index = static_cast<int>(found - sizes.begin());
        if (found == sizes.end()) {
          sizes.push_back(size);
          lattices.push_back({{}, {}, static_cast<float>(1.0 / (static_cast<double>(size.w) * size.h))});
        }
        Lattice& lattice = lattices[index];
        if (std::find(lattice.dxs.begin(), lattice.dxs.end(), dx) == lattice.dxs.end()) lattice.dxs.push_back(dx);
        if (std::find(lattice.dys.begin(), lattice.dys.end(), dy) == lattice.dys.end()) lattice.dys.push_back(dy);
        const double block_sum = cv::sum(deviations(cv::Rect(dx, dy, size.w, size.h)))[0];
        const double area = static_cast<double>(size.w) * size.h;
        blocks.push_back({dx, dy, index, static_cast<float>(block_sum / area), 1.0 / area});
        means_energy += block_sum * block_sum / area;
        weight_mass += std::abs(block_sum);
      }
    }
    total_energy = deviations.dot(deviations);
    residual = std::sqrt(std::max(0.0, total_energy - means_energy));
    // Each term |weight * box| is at most |block sum| * kCentre; single precision loses at most
    // one unit in 2^23 of the running total per step. A generous multiple of that.
    rounding = 8.0 * static_cast<double>(blocks.size()) * std::ldexp(1.0, -23) * kCentre * weight_mass + 1.0;
    // The weights themselves are rounded to single precision.
    rounding += std::ldexp(1.0, -22) * kCentre * weight_mass;
    std::size_t terms = 0;
    for (const Lattice& lattice : lattices) terms = std::max(terms, lattice.dxs.size() + lattice.dys.size());
    means_shrink = 1.0 - static_cast<double>(terms + 4) * std::ldexp(1.0, -22);
  }
};

// Box-sum images of the centred pixels by block size, and per template size and block grid the
// two maps every template of that size shares: 1 / |window deviations| and the bound's
// within-block part, sqrt(within-block energy) / |window deviations|.
struct PeakImage::Cache {
  std::map<SizeKey, cv::Mat> boxes;
  struct Spread {
    cv::Mat inverse_norm;  // CV_32F
    cv::Mat detail;        // CV_32F
  };
  std::map<std::tuple<int, int, int, int>, Spread> spreads;
  std::map<SizeKey, cv::Mat> squares;
};

PeakImage::PeakImage(const cv::Mat& gray) : gray_(gray), cache_(std::make_unique<Cache>()) {
  CV_Assert(gray.type() == CV_8UC1);
  cv::integral(gray, sum_, CV_32S);
  gray.convertTo(gray16_, CV_16S);
}

const cv::Mat& PeakImage::window_squares(int w, int h) const {
  auto [it, inserted] = cache_->squares.try_emplace(SizeKey{w, h});
  if (!inserted) return it->second;
  // Column sums over h rows slid down the image, then window sums along each row.
  const int rows = gray_.rows - h + 1, cols = gray_.cols - w + 1;
  cv::Mat& out = it->second;
  out.create(rows, cols, CV_64F);
  std::vector<int> columns(gray_.cols, 0);  // at most h * 255^2 each
  const auto add_row = [&](int y, bool add) {
    const unsigned char* p = gray_.ptr<unsigned char>(y);
    int x = 0;
#if CV_SIMD128
    for (; x + 8 <= gray_.cols; x += 8) {
      const cv::v_int16x8 v = cv::v_reinterpret_as_s16(cv::v_load_expand(p + x));
      cv::v_int32x4 low, high;
      cv::v_mul_expand(v, v, low, high);
      const cv::v_int32x4 c0 = cv::v_load(columns.data() + x), c1 = cv::v_load(columns.data() + x + 4);
      cv::v_store(columns.data() + x, add ? c0 + low : c0 - low);
      cv::v_store(columns.data() + x + 4, add ? c1 + high : c1 - high);
    }
#endif
    for (; x < gray_.cols; ++x) columns[x] += (add ? 1 : -1) * p[x] * p[x];
  };
  for (int y = 0; y < h - 1; ++y) add_row(y, true);
  std::vector<long long> prefix(gray_.cols + 1, 0);
  for (int y = 0; y < rows; ++y) {
    add_row(y + h - 1, true);
    for (int x = 0; x < gray_.cols; ++x) prefix[x + 1] = prefix[x] + columns[x];
    double* row = out.ptr<double>(y);
    for (int x = 0; x < cols; ++x) row[x] = static_cast<double>(prefix[x + w] - prefix[x]);
    add_row(y, false);
  }
  return out;
}

PeakImage::~PeakImage() = default;

namespace {

// Box sums of (pixel - kCentre) over every w x h window of the image behind `sum`.
cv::Mat centred_boxes(const cv::Mat& sum, SizeKey size) {
  const int rows = sum.rows - size.h, cols = sum.cols - size.w;
  cv::Mat boxes(rows, cols, CV_32F);
  const int offset = kCentre * size.w * size.h;
  for (int y = 0; y < rows; ++y) {
    const int* top = sum.ptr<int>(y);
    const int* bottom = sum.ptr<int>(y + size.h);
    float* out = boxes.ptr<float>(y);
    int x = 0;
#if CV_SIMD128
    const cv::v_int32x4 centre = cv::v_setall_s32(offset);
    for (; x + 4 <= cols; x += 4) {
      const cv::v_int32x4 box =
          cv::v_load(bottom + x + size.w) - cv::v_load(bottom + x) - cv::v_load(top + x + size.w) + cv::v_load(top + x);
      cv::v_store(out + x, cv::v_cvt_f32(box - centre));
    }
#endif
    for (; x < cols; ++x)
      out[x] = static_cast<float>(bottom[x + size.w] - bottom[x] - top[x + size.w] + top[x] - offset);
  }
  return boxes;
}

}  // namespace

PeakTemplate::PeakTemplate(const cv::Mat& templ) {
  CV_Assert(templ.type() == CV_8UC1 && !templ.empty());
  templ_ = templ.clone();
  templ_.convertTo(templ16_, CV_16S);
  const double n = static_cast<double>(templ_.total());
  sum_ = static_cast<long long>(cv::sum(templ_)[0]);
  sqsum_ = static_cast<long long>(templ_.dot(templ_));
  norm_ = std::sqrt(std::max(0.0, static_cast<double>(sqsum_) - static_cast<double>(sum_) * sum_ / n));
  cv::Mat deviations;
  templ_.convertTo(deviations, CV_64F, 1.0, -static_cast<double>(sum_) / n);
  for (const SizeKey shape : kBlockShapes) grids_.emplace_back(deviations, shape);
}

PeakTemplate::~PeakTemplate() = default;
PeakTemplate::PeakTemplate(PeakTemplate&&) noexcept = default;
PeakTemplate& PeakTemplate::operator=(PeakTemplate&&) noexcept = default;

double PeakTemplate::score_at(const PeakImage& image, int x, int y) const {
  const long long n = static_cast<long long>(templ_.total());
  long long cross = 0;
  for (int r = 0; r < templ_.rows; ++r)
    cross += dot16(templ16_.ptr<short>(r), image.gray16_.ptr<short>(y + r) + x, templ_.cols);
  const long long s = box_sum(image.sum_, x, y, templ_.cols, templ_.rows);
  const auto q = static_cast<long long>(image.window_squares(templ_.cols, templ_.rows).ptr<double>(y)[x]);
  const long long window_spread = n * q - s * s;
  const long long templ_spread = n * sqsum_ - sum_ * sum_;
  if (window_spread <= 0 || templ_spread <= 0) return 0.0;
  const long long numerator = n * cross - sum_ * s;
  return static_cast<double>(numerator) /
         std::sqrt(static_cast<double>(templ_spread) * static_cast<double>(window_spread));
}

std::optional<TemplatePeak> PeakTemplate::best(PeakImage& image, double min_score) const {
  const cv::Mat& gray = image.gray_;
  const int tw = templ_.cols, th = templ_.rows;
  if (tw > gray.cols || th > gray.rows) return std::nullopt;
  const int out_cols = gray.cols - tw + 1, out_rows = gray.rows - th + 1;
  const double n = static_cast<double>(templ_.total());
  if (static_cast<long long>(templ_.total()) * sqsum_ - sum_ * sum_ == 0) {
    // A flat template scores 1 everywhere, as the library defines it.
    if (1.0 < min_score) return std::nullopt;
    return TemplatePeak{0, 0, 1.0};
  }

  PeakImage::Cache& cache = *image.cache_;
  const double inverse_n = 1.0 / n;
  const cv::Mat& squares = image.window_squares(tw, th);
  // The box-sum images of every grid's block sizes, by grid and size index; those of the finer
  // grids are made when a candidate first needs them.
  std::vector<std::vector<const cv::Mat*>> boxes(grids_.size());
  const auto need_boxes = [&](std::size_t g) {
    if (!boxes[g].empty()) return;
    for (const SizeKey size : grids_[g].sizes) {
      auto [it, inserted] = cache.boxes.try_emplace(size);
      if (inserted) it->second = centred_boxes(image.sum_, size);
      boxes[g].push_back(&it->second);
    }
  };
  need_boxes(0);
  // Where each block of the coarse grid reads its box sums for placements in row y.
  std::vector<const float*> rows_of_blocks;
  const auto block_rows = [&](const Grid& grid, int y) -> const std::vector<const float*>& {
    rows_of_blocks.clear();
    for (const Grid::Block& b : grid.blocks) rows_of_blocks.push_back(boxes[0][b.size]->ptr<float>(y + b.dy) + b.dx);
    return rows_of_blocks;
  };

  // Coarse bounds of every placement.
  const Grid& coarse = grids_.front();
  auto [spread_it, new_spread] = cache.spreads.try_emplace(std::tuple{tw, th, coarse.shape.w, coarse.shape.h});
  PeakImage::Cache::Spread& spread = spread_it->second;
  if (new_spread) {
    spread.inverse_norm.create(out_rows, out_cols, CV_32F);
    spread.detail.create(out_rows, out_cols, CV_32F);
    std::vector<float> means(out_cols), spread_row(out_cols), within_row(out_cols), columns(gray.cols);
    for (int y = 0; y < out_rows; ++y) {
      // The blocks of one size stand on a lattice of rows and columns: square and add the box
      // sums down the lattice rows once, then along its columns.
      std::fill(means.begin(), means.end(), 0.0f);
      for (std::size_t c = 0; c < coarse.sizes.size(); ++c) {
        const Grid::Lattice& lattice = coarse.lattices[c];
        const cv::Mat& box = *boxes[0][c];
        std::fill(columns.begin(), columns.end(), 0.0f);
        for (const int dy : lattice.dys) add_squares(columns.data(), box.ptr<float>(y + dy), box.cols);
        for (const int dx : lattice.dxs)
          add_scaled_row(means.data(), columns.data() + dx, lattice.inverse_area, out_cols);
      }
      for (int x = 0; x < out_cols; ++x) {
        const long long s = box_sum(image.sum_, x, y, tw, th);
        const double q = squares.ptr<double>(y)[x];
        const double spread_n = n * q - static_cast<double>(s) * s;           // exact: integers below 2^53
        const double energy = q - 2.0 * kCentre * s + n * kCentre * kCentre;  // of the centred window
        spread_row[x] = spread_n <= 0.0 ? 0.0f : static_cast<float>(spread_n * inverse_n);
        within_row[x] = static_cast<float>(std::max(0.0, energy - means[x] * coarse.means_shrink));
      }
      normalise(spread_row.data(), within_row.data(), spread.inverse_norm.ptr<float>(y), spread.detail.ptr<float>(y),
                out_cols);
    }
  }

  struct Candidate {
    float bound;
    int index;
  };
  std::vector<Candidate> candidates;
  {
    const float floor = static_cast<float>(min_score - kSlack);
    const float residual = static_cast<float>(coarse.residual / norm_);
    const float rounding = static_cast<float>(coarse.rounding / norm_);
    std::vector<float> numerator(out_cols), weights;
    for (const Grid::Block& b : coarse.blocks) weights.push_back(b.weight);
    for (int y = 0; y < out_rows; ++y) {
      weighted_rows(block_rows(coarse, y), weights, numerator.data(), out_cols);
      const float* inverse_norm = spread.inverse_norm.ptr<float>(y);
      const float* detail = spread.detail.ptr<float>(y);
      const float inverse_templ_norm = static_cast<float>(1.0 / norm_);
      const auto bound_at = [&](int x) {
        return (numerator[x] * inverse_templ_norm + rounding) * inverse_norm[x] + residual * detail[x];
      };
      int x = 0;
#if CV_SIMD128
      const cv::v_float32x4 v_floor = cv::v_setall_f32(floor), v_inverse = cv::v_setall_f32(inverse_templ_norm);
      const cv::v_float32x4 v_rounding = cv::v_setall_f32(rounding), v_residual = cv::v_setall_f32(residual);
      for (; x + 4 <= out_cols; x += 4) {
        const cv::v_float32x4 bound =
            cv::v_muladd(cv::v_muladd(cv::v_load(numerator.data() + x), v_inverse, v_rounding),
                         cv::v_load(inverse_norm + x), v_residual * cv::v_load(detail + x));
        if (!cv::v_check_any(bound >= v_floor)) continue;
        for (int i = x; i < x + 4; ++i)
          if (const float b = bound_at(i); b >= floor) candidates.push_back({b, y * out_cols + i});
      }
#endif
      for (; x < out_cols; ++x)
        if (const float b = bound_at(x); b >= floor) candidates.push_back({b, y * out_cols + x});
    }
  }

  // Finer bounds, then exact scores, best coarse bounds first while one can still win: the first
  // few usually settle a high best score, after which most candidates drop out unscored.
  const auto fine_bound = [&](std::size_t g, int x, int y) {
    const Grid& grid = grids_[g];
    need_boxes(g);
    double numerator = 0.0, means = 0.0;
    for (const Grid::Block& b : grid.blocks) {
      const float box = boxes[g][b.size]->ptr<float>(y + b.dy)[x + b.dx];
      numerator += static_cast<double>(b.weight) * box;
      means += static_cast<double>(box) * box * b.inverse_area;
    }
    const long long s = box_sum(image.sum_, x, y, tw, th);
    const double q = squares.ptr<double>(y)[x];
    const double spread_n = n * q - static_cast<double>(s) * s;
    if (spread_n <= 0.0) return 0.0;
    const double energy = q - 2.0 * kCentre * s + n * kCentre * kCentre;
    const double within = std::max(0.0, energy - means);
    return (numerator + grid.rounding + grid.residual * std::sqrt(within)) / (norm_ * std::sqrt(spread_n / n));
  };
  std::optional<TemplatePeak> best;
  int best_index = 0;
  const auto floor = [&] { return (best ? std::max(min_score, best->score) : min_score) - kSlack; };
  // The finer grids pay off only over many candidates: their box images cost more than a few
  // exact scores.
  bool refine = false;
  const auto consider = [&](const Candidate& c) {
    const int x = c.index % out_cols, y = c.index / out_cols;
    for (std::size_t g = 1; refine && g < grids_.size(); ++g)
      if (fine_bound(g, x, y) < floor()) return;
    const double score = score_at(image, x, y);
    if (score < min_score) return;
    if (!best || score > best->score || (score == best->score && c.index < best_index)) {
      best = TemplatePeak{x, y, score};
      best_index = c.index;
    }
  };
  const auto higher = [](const Candidate& a, const Candidate& b) {
    return a.bound > b.bound || (a.bound == b.bound && a.index < b.index);
  };
  // The few highest bounds first: with a clear match they settle a best score that leaves hardly
  // any other candidate; the rest are then taken in bound order until none can win.
  constexpr std::ptrdiff_t kFirst = 16;
  const std::ptrdiff_t first = std::min<std::ptrdiff_t>(kFirst, static_cast<std::ptrdiff_t>(candidates.size()));
  std::partial_sort(candidates.begin(), candidates.begin() + first, candidates.end(), higher);
  for (std::ptrdiff_t i = 0; i < first && candidates[i].bound >= floor(); ++i) consider(candidates[i]);
  candidates.erase(candidates.begin(), candidates.begin() + first);
  const double settled = floor();
  std::erase_if(candidates, [settled](const Candidate& c) { return c.bound < settled; });
  refine = candidates.size() > kRefineAbove;
  std::sort(candidates.begin(), candidates.end(), higher);
  for (const Candidate& c : candidates) {
    if (c.bound < floor()) break;
    consider(c);
  }
  return best;
}

}  // namespace vision
