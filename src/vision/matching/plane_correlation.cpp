#include "vision/matching/plane_correlation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include <immintrin.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/matching/row_fft.h"
#include "vision/matching/window_deviations.h"

namespace vision {

using spectral::kBatchRows;
using spectral::RowFft;

namespace {

int power_of_two_at_least(int n) {
  int p = 16;
  while (p < n) p *= 2;
  return p;
}

int round_up_to_batch(int n) { return (n + kBatchRows - 1) / kBatchRows * kBatchRows; }

// Transform length for images `length` wide (or high, with the templates' widths or heights in
// `templates`): a power of two that holds them, or the one just below when every template is
// long enough to be split at it (see the file comment): the far piece then covers
// length - half columns (rows) and the near one at least as many.
int transform_length(int length, const std::vector<int>& templates) {
  const int whole = power_of_two_at_least(length);
  const int half = whole / 2;
  if (whole == length || half < 16) return whole;
  for (const int t : templates)
    if (t < 2 * (length - half)) return whole;
  return half;
}

std::vector<int> widths(const std::vector<cv::Size>& sizes) {
  std::vector<int> out;
  for (const cv::Size s : sizes) out.push_back(s.width);
  return out;
}

std::vector<int> heights(const std::vector<cv::Size>& sizes) {
  std::vector<int> out;
  for (const cv::Size s : sizes) out.push_back(s.height);
  return out;
}

}  // namespace

// The transforms and the spectrum layout shared by the image and the templates.
//
// A real plane of `rows` rows (each at most `width` values, zero beyond) is transformed along its
// rows first (RowSpectra): bins = width / 2 + 1 frequencies k per row. The real parts of bin k
// down the rows make a real signal, and so do its imaginary parts; both are transformed again,
// eight bins at a time. The plane's spectrum S(m, k) = R(m, k) + i I(m, k), R and I the spectra
// of the two signals of bin k, is kept with
// S(height - m, k) (from the conjugates of R and I) for m <= height / 2, in strips of eight
// columns (Spectrum), so that the products read each strip straight through.
struct PlaneLayout {
  cv::Size image;
  int width = 0;          // transform width
  int height = 0;         // transform height
  int bins = 0;           // width / 2 + 1
  int lanes = 0;          // bins rounded up to a batch
  int columns_split = 1;  // image parts across: 2 when the width is split
  int rows_split = 1;     // and down: 2 when the height is split
  const RowFft* along_rows = nullptr;
  const RowFft* down_columns = nullptr;

  int spectrum_rows() const { return height / 2 + 1; }
};

namespace {

// Eight columns k at a time (one row per strip of eight), then row by row m: S(m, k),
// S(height - m, k), real and imaginary parts, eight floats each; zero past bins.
struct Spectrum {
  cv::Mat strips;
};

constexpr int kStripRow = 4 * kBatchRows;  // floats of one row m in a strip

// The kernels below run only where RowFft does, that is with AVX2 and FMA.
#define QF_VECTOR_KERNEL __attribute__((target("avx2,fma")))

// One strip of a spectrum from the transforms down the columns of the real parts (rr, ri) and
// of the imaginary parts (ir, ii) of its eight bins' row spectra, eight floats a row m:
// S(m) = R + i I and S(height - m) = conj R + i conj I.
QF_VECTOR_KERNEL void strip_from_columns(const float* __restrict rr, const float* __restrict ri,
                                         const float* __restrict ir, const float* __restrict ii, int rows,
                                         float* __restrict strip) {
  for (int m = 0; m < rows; ++m) {
    const int at = m * kBatchRows;
    const __m256 a = _mm256_loadu_ps(rr + at), b = _mm256_loadu_ps(ri + at);
    const __m256 c = _mm256_loadu_ps(ir + at), d = _mm256_loadu_ps(ii + at);
    float* out = strip + m * kStripRow;
    _mm256_storeu_ps(out, _mm256_sub_ps(a, d));
    _mm256_storeu_ps(out + 8, _mm256_add_ps(b, c));
    _mm256_storeu_ps(out + 16, _mm256_add_ps(a, d));
    _mm256_storeu_ps(out + 24, _mm256_sub_ps(c, b));
  }
}

// One strip of the products of one template, rows m <= height / 2: Z(m) and W = Z(height - m),
// the sums over the pieces of the image's spectrum times the template's conjugate, as the spectra
// of real signals down the columns: U = Z + conj W (twice the real part of the inverse) and
// V = (Z - conj W) / i (twice its imaginary part), eight floats a row. x and t: the strip of each
// piece's spectrum.
QF_VECTOR_KERNEL void product_strip(const float* const* x, const float* const* t, int parts, int rows,
                                    float* __restrict ur, float* __restrict ui, float* __restrict vr,
                                    float* __restrict vi) {
  for (int m = 0; m < rows; ++m) {
    const std::size_t at = static_cast<std::size_t>(m) * kStripRow;
    __m256 zr = _mm256_setzero_ps(), zi = zr, wr = zr, wi = zr;
    for (int p = 0; p < parts; ++p) {
      const float* xp = x[p] + at;
      const float* tp = t[p] + at;
      const __m256 ar = _mm256_loadu_ps(xp), ai = _mm256_loadu_ps(xp + 8);
      const __m256 br = _mm256_loadu_ps(tp), bi = _mm256_loadu_ps(tp + 8);
      zr = _mm256_fmadd_ps(ar, br, _mm256_fmadd_ps(ai, bi, zr));
      zi = _mm256_fmadd_ps(ai, br, _mm256_fnmadd_ps(ar, bi, zi));
      const __m256 cr = _mm256_loadu_ps(xp + 16), ci = _mm256_loadu_ps(xp + 24);
      const __m256 dr = _mm256_loadu_ps(tp + 16), di = _mm256_loadu_ps(tp + 24);
      wr = _mm256_fmadd_ps(cr, dr, _mm256_fmadd_ps(ci, di, wr));
      wi = _mm256_fmadd_ps(ci, dr, _mm256_fnmadd_ps(cr, di, wi));
    }
    _mm256_storeu_ps(ur + 8 * m, _mm256_add_ps(zr, wr));
    _mm256_storeu_ps(ui + 8 * m, _mm256_sub_ps(zi, wi));
    _mm256_storeu_ps(vr + 8 * m, _mm256_add_ps(zi, wi));
    _mm256_storeu_ps(vi + 8 * m, _mm256_sub_ps(wr, zr));
  }
}

// scores = numerator * inverse * factor with the library's guards (a ratio just beyond +-1 from
// rounding is clamped to +-1, one further beyond is zeroed); returns the highest score.
QF_VECTOR_KERNEL float score_row(const float* __restrict numerator, const float* __restrict inverse, float factor,
                                 float* __restrict scores, int count) {
  const __m256 f = _mm256_set1_ps(factor), one = _mm256_set1_ps(1.0f);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  __m256 top = _mm256_set1_ps(-FLT_MAX), beyond = _mm256_setzero_ps();
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256 score = _mm256_mul_ps(_mm256_mul_ps(_mm256_loadu_ps(numerator + x), _mm256_loadu_ps(inverse + x)), f);
    _mm256_storeu_ps(scores + x, score);
    top = _mm256_max_ps(top, score);
    beyond = _mm256_or_ps(beyond, _mm256_cmp_ps(_mm256_and_ps(score, magnitude), one, _CMP_GE_OQ));
  }
  alignas(32) float lanes[8];
  _mm256_store_ps(lanes, top);
  float best = -FLT_MAX;
  for (const float lane : lanes) best = std::max(best, lane);
  bool clamp = _mm256_movemask_ps(beyond) != 0;
  for (; x < count; ++x) {
    scores[x] = numerator[x] * inverse[x] * factor;
    best = std::max(best, scores[x]);
    clamp = clamp || std::fabs(scores[x]) >= 1.0f;
  }
  if (!clamp) return best;
  best = -FLT_MAX;
  for (x = 0; x < count; ++x) {
    const float size = std::fabs(scores[x]);
    if (size >= 1.0f) scores[x] = size < 1.125f ? std::copysign(1.0f, scores[x]) : 0.0f;
    best = std::max(best, scores[x]);
  }
  return best;
}

// Below this many transform points a call runs on its own thread: waking the pool's threads
// would cost more than they save.
constexpr int kParallelMinPoints = 1 << 16;

// Per-thread scratch of `count` floats, grown as needed and never shrunk, so that planes of
// different sizes used one after the other do not make each other reallocate.
float* scratch(std::vector<float>& buffer, std::size_t count) {
  if (buffer.size() < count) buffer.resize(count);
  return buffer.data();
}

// A plane's transforms along its rows: frequency k of row y at re/im[k * stride + y].
struct RowSpectra {
  std::vector<float> re, im;
  int stride = 0;
  int count = 0;  // rows
};

void transform_rows(const PlaneLayout& g, const float* const* rows, int count, int cols, RowSpectra& out) {
  out.count = count;
  out.stride = round_up_to_batch(count);
  out.re.resize(static_cast<std::size_t>(g.bins) * out.stride);
  out.im.resize(out.re.size());
  for (int y = 0; y < count; y += kBatchRows)
    g.along_rows->forward(rows + y, std::min(kBatchRows, count - y), cols, out.re.data() + y, out.im.data() + y,
                          out.stride);
}

void make_strips(const PlaneLayout& g, Spectrum& out) {
  out.strips.create(g.lanes / kBatchRows, g.spectrum_rows() * kStripRow, CV_32F);
}

// Strip s of the plane's spectrum: the transforms down the columns of its eight bins' real and
// imaginary parts (bins past the last come out zero), made in a small buffer while it is in the
// cache.
void transform_strip(const PlaneLayout& g, const RowSpectra& rows, int first_row, int s, Spectrum& out) {
  thread_local std::vector<float> buffer;
  const std::size_t part = static_cast<std::size_t>(g.spectrum_rows()) * kBatchRows;
  float* rr = scratch(buffer, 4 * part);
  float* ri = rr + part;
  float* ir = ri + part;
  float* ii = ir + part;
  const int k = s * kBatchRows;
  const int n = std::min(kBatchRows, g.bins - k);
  const float* signals[kBatchRows];
  const int count = std::min(g.height, rows.count - first_row);
  for (int l = 0; l < n; ++l) signals[l] = rows.re.data() + static_cast<std::size_t>(k + l) * rows.stride + first_row;
  g.down_columns->forward(signals, n, count, rr, ri, kBatchRows);
  for (int l = 0; l < n; ++l) signals[l] = rows.im.data() + static_cast<std::size_t>(k + l) * rows.stride + first_row;
  g.down_columns->forward(signals, n, count, ir, ii, kBatchRows);
  strip_from_columns(rr, ri, ir, ii, g.spectrum_rows(), out.strips.ptr<float>(s));
}

// The spectrum of the zero-mean template's `piece`, placed at `at`.
Spectrum piece_spectrum(const PlaneLayout& g, const cv::Mat& zero_mean, cv::Rect piece, cv::Point at) {
  cv::Mat plane = cv::Mat::zeros(at.y + piece.height, g.width, CV_32F);
  zero_mean(piece).copyTo(plane(cv::Rect(at, piece.size())));
  std::vector<const float*> rows(plane.rows);
  for (int y = 0; y < plane.rows; ++y) rows[y] = plane.ptr<float>(y);
  RowSpectra row_spectra;
  transform_rows(g, rows.data(), plane.rows, g.width, row_spectra);
  Spectrum out;
  make_strips(g, out);
  for (int s = 0; s < g.lanes / kBatchRows; ++s) transform_strip(g, row_spectra, 0, s, out);
  return out;
}

}  // namespace

// What one call keeps between its parallel steps: the image's spectra and integral images, and
// per template the inverse down the columns (row s: signal s over every transform row).
struct PlaneCorrelation::CallBuffers {
  RowSpectra rows[2];  // per part across
  Spectrum parts[4];   // across, then down
  cv::Mat sum, sqsum;
  std::vector<cv::Mat> columns;
};

struct PlaneCorrelation::Templ {
  cv::Size size;
  double norm = 0.0;  // sqrt of the sum of squared deviations from the mean
  bool flat = false;
  std::vector<Spectrum> pieces;  // one per image part, in the parts' order
};

namespace {

// One step of the last stage: eight rows of placements of one template.
struct RowBatch {
  int templ = 0;
  int y = 0;
  PlaneCorrelation::Peak best;
  float top = -FLT_MAX;
};

}  // namespace

bool PlaneCorrelation::supports(cv::Size image, const std::vector<cv::Size>& templates) {
  if (image.width < 1 || image.height < 1) return false;
  for (const cv::Size t : templates)
    if (t.width < 1 || t.height < 1 || t.width > image.width || t.height > image.height) return false;
  return RowFft::available(transform_length(image.width, widths(templates))) &&
         RowFft::available(transform_length(image.height, heights(templates)));
}

PlaneCorrelation::PlaneCorrelation(cv::Size image, const std::vector<cv::Mat>& templates) {
  std::vector<cv::Size> sizes;
  for (const cv::Mat& t : templates) sizes.push_back(t.size());
  CV_Assert(supports(image, sizes));
  auto layout = std::make_unique<PlaneLayout>();
  layout->image = image;
  layout->width = transform_length(image.width, widths(sizes));
  layout->height = transform_length(image.height, heights(sizes));
  layout->bins = layout->width / 2 + 1;
  layout->lanes = round_up_to_batch(layout->bins);
  layout->columns_split = layout->width < image.width ? 2 : 1;
  layout->rows_split = layout->height < image.height ? 2 : 1;
  layout->along_rows = &RowFft::of_width(layout->width);
  layout->down_columns = &RowFft::of_width(layout->height);
  const PlaneLayout& g = *layout;
  for (const cv::Mat& source : templates) {
    CV_Assert(source.channels() == 1);
    Templ t;
    t.size = source.size();
    cv::Mat image_f;
    source.convertTo(image_f, CV_32F);
    cv::Scalar mean, sdv;
    cv::meanStdDev(image_f, mean, sdv);
    const double variance = sdv[0] * sdv[0];
    t.flat = variance < DBL_EPSILON;
    t.norm = std::sqrt(variance) / std::sqrt(1.0 / (static_cast<double>(t.size.area())));
    cv::Mat zero_mean;
    cv::subtract(image_f, cv::Scalar(mean[0]), zero_mean);
    // Placements x < out_w: the near piece's columns c < k reach x + c <= width - 1 of the near
    // part; the far piece's reach the far part, which starts image.width - width on. Alike down.
    const int out_w = image.width - t.size.width + 1, out_h = image.height - t.size.height + 1;
    const int kx = g.columns_split == 2 ? g.width - out_w + 1 : t.size.width;
    const int ky = g.rows_split == 2 ? g.height - out_h + 1 : t.size.height;
    for (int px = 0; px < g.columns_split; ++px) {
      for (int py = 0; py < g.rows_split; ++py) {
        const cv::Rect piece(px == 0 ? 0 : kx, py == 0 ? 0 : ky, px == 0 ? kx : t.size.width - kx,
                             py == 0 ? ky : t.size.height - ky);
        const cv::Point at(px == 0 ? 0 : kx - (image.width - g.width), py == 0 ? 0 : ky - (image.height - g.height));
        t.pieces.push_back(piece_spectrum(g, zero_mean, piece, at));
      }
    }
    templates_.push_back(std::move(t));
  }
  layout_ = std::move(layout);
}

PlaneCorrelation::~PlaneCorrelation() = default;

cv::Size PlaneCorrelation::image_size() const { return layout_->image; }

std::vector<PlaneCorrelation::Peak> PlaneCorrelation::peaks(const cv::Mat& image) const {
  const PlaneLayout& g = *layout_;
  CV_Assert(image.type() == CV_32FC1 && image.size() == g.image);
  std::unique_ptr<CallBuffers> taken;
  {
    std::lock_guard<std::mutex> lock(buffers_mutex_);
    if (!free_buffers_.empty()) {
      taken = std::move(free_buffers_.back());
      free_buffers_.pop_back();
    }
  }
  if (!taken) taken = std::make_unique<CallBuffers>();
  CallBuffers& call = *taken;
  const bool parallel = g.width * g.height >= kParallelMinPoints;
  const auto run = [parallel](int steps, const std::function<void(const cv::Range&)>& body) {
    if (parallel) {
      cv::parallel_for_(cv::Range(0, steps), body);
    } else {
      body(cv::Range(0, steps));
    }
  };
  const int across = g.columns_split;
  const int parts = across * g.rows_split;
  const int count = static_cast<int>(templates_.size());

  // 1. The image's parts are transformed along their rows side by side, then down the columns
  // strip by strip.
  const int strips = g.lanes / kBatchRows;
  run(across, [&](const cv::Range& steps) {
    for (int step = steps.start; step < steps.end; ++step) {
      const int start = step == 0 ? 0 : g.image.width - g.width;
      const int cols = std::min(g.width, g.image.width - start);
      std::vector<const float*> rows(image.rows);
      for (int y = 0; y < image.rows; ++y) rows[y] = image.ptr<float>(y) + start;
      transform_rows(g, rows.data(), image.rows, cols, call.rows[step]);
    }
  });
  for (int p = 0; p < parts; ++p) make_strips(g, call.parts[p]);
  // The first step makes the integral images (the longest step goes first).
  run(parts * strips + 1, [&](const cv::Range& range) {
    for (int task = range.start; task < range.end; ++task) {
      if (task == 0) {
        cv::integral(image, call.sum, call.sqsum, CV_64F, CV_64F);
        continue;
      }
      const int step = task - 1;
      const int p = step / strips;
      const int first_row = p % g.rows_split == 0 ? 0 : g.image.height - g.height;
      transform_strip(g, call.rows[p / g.rows_split], first_row, step % strips, call.parts[p]);
    }
  });

  // 2. Per eight columns of the spectra, every template's products and their inverse down the
  // columns, while the strip is in the cache.
  call.columns.resize(count);
  for (cv::Mat& c : call.columns) c.create(2 * g.bins, g.height, CV_32F);
  run(strips, [&](const cv::Range& range) {
    thread_local std::vector<float> strip_buffer;
    const int rows = g.spectrum_rows();
    const std::size_t strip_floats = static_cast<std::size_t>(rows) * kBatchRows;
    float* ur = scratch(strip_buffer, 4 * strip_floats);
    float* ui = ur + strip_floats;
    float* vr = ui + strip_floats;
    float* vi = vr + strip_floats;
    const float* x[4];
    const float* t[4];
    float* outs[kBatchRows];
    for (int s = range.start; s < range.end; ++s) {
      const int k = s * kBatchRows;
      const int n = std::min(kBatchRows, g.bins - k);
      for (int p = 0; p < parts; ++p) x[p] = call.parts[p].strips.ptr<float>(s);
      for (int i = 0; i < count; ++i) {
        const Templ& templ = templates_[i];
        if (templ.flat) continue;
        for (int p = 0; p < parts; ++p) t[p] = templ.pieces[p].strips.ptr<float>(s);
        product_strip(x, t, parts, rows, ur, ui, vr, vi);
        for (int l = 0; l < n; ++l) outs[l] = call.columns[i].ptr<float>(k + l);
        g.down_columns->inverse(ur, ui, kBatchRows, outs, n);
        for (int l = 0; l < n; ++l) outs[l] = call.columns[i].ptr<float>(g.bins + k + l);
        g.down_columns->inverse(vr, vi, kBatchRows, outs, n);
      }
    }
  });

  // 3. Along the rows, only those that hold placements (row y's spectrum is column y of the first
  // bins signals, real parts, and of the next bins, imaginary parts), then the scores.
  std::vector<RowBatch> batches;
  for (int i = 0; i < count; ++i) {
    if (templates_[i].flat) continue;
    const int out_h = g.image.height - templates_[i].size.height + 1;
    for (int y = 0; y < out_h; y += kBatchRows) batches.push_back(RowBatch{i, y, {}, -FLT_MAX});
  }
  run(static_cast<int>(batches.size()), [&](const cv::Range& range) {
    thread_local std::vector<float> numerator_buffer, inverse_buffer, score_buffer;
    float* numerators = scratch(numerator_buffer, static_cast<std::size_t>(kBatchRows) * g.width);
    float* inverse = scratch(inverse_buffer, g.image.width);
    float* scores = scratch(score_buffer, g.image.width);
    float* outs[kBatchRows];
    for (int b = range.start; b < range.end; ++b) {
      RowBatch& batch = batches[b];
      const Templ& t = templates_[batch.templ];
      const cv::Size out(g.image.width - t.size.width + 1, g.image.height - t.size.height + 1);
      const int n = std::min(kBatchRows, out.height - batch.y);
      for (int l = 0; l < n; ++l) outs[l] = numerators + static_cast<std::size_t>(l) * g.width;
      const cv::Mat& columns = call.columns[batch.templ];
      g.along_rows->inverse(columns.ptr<float>(0) + batch.y, columns.ptr<float>(g.bins) + batch.y, g.height, outs, n);
      // Both transforms are unnormalised and U, V hold twice the parts.
      const float factor = static_cast<float>(1.0 / (2.0 * g.width * g.height * t.norm));
      const double inv_area = 1.0 / static_cast<double>(t.size.area());
      for (int l = 0; l < n; ++l) {
        const int y = batch.y + l;
        inverse_deviations_row(call.sum.ptr<double>(y), call.sum.ptr<double>(y + t.size.height),
                               call.sqsum.ptr<double>(y), call.sqsum.ptr<double>(y + t.size.height), t.size.width,
                               inv_area, inverse, out.width);
        const float top = score_row(outs[l], inverse, factor, scores, out.width);
        if (!(top > batch.top)) continue;
        batch.top = top;
        batch.best.at = {static_cast<int>(std::find(scores, scores + out.width, top) - scores), y};
      }
    }
  });

  // The first highest score of each template in row-major order: batches are in row order.
  std::vector<Peak> found(count);
  std::vector<float> tops(count, -FLT_MAX);
  for (int i = 0; i < count; ++i)
    if (templates_[i].flat) found[i] = {1.0, {0, 0}};
  for (const RowBatch& batch : batches) {
    if (!(batch.top > tops[batch.templ])) continue;
    tops[batch.templ] = batch.top;
    found[batch.templ] = {batch.top, batch.best.at};
  }
  std::lock_guard<std::mutex> lock(buffers_mutex_);
  free_buffers_.push_back(std::move(taken));
  return found;
}

}  // namespace vision
