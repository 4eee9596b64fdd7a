#include "vision/hook/wave_motion.h"

#include <cmath>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pynum.h"

namespace vision {
namespace {

// Population standard deviation of single-precision samples, accumulated in double precision.
double spread(const float* values, std::size_t n) {
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += values[i];
  const double mean = sum / static_cast<double>(n);
  double squares = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = values[i] - mean;
    squares += d * d;
  }
  return std::sqrt(squares / static_cast<double>(n));
}

}  // namespace

WaveMotion::WaveMotion() { reset(); }

void WaveMotion::reset() {
  head_ = 0;
  count_ = 0;
  speeds_.clear();
  speeds_.reserve(kSpeedWindow + 1);
  velocity_.reset();
  quality_ = 0.0;
  shift_.reset();
}

const WaveMotion::Observation* WaveMotion::previous() const { return count_ == 0 ? nullptr : &history_at(count_ - 1); }

const WaveMotion::Observation& WaveMotion::history_at(std::size_t i) const {
  return ring_[(head_ + i) % kHistoryLength];
}

void WaveMotion::push_history(double at, const Profile& profile) {
  std::size_t slot;
  if (count_ < kHistoryLength) {
    slot = (head_ + count_) % kHistoryLength;
    ++count_;
  } else {  // full: the newest entry takes the oldest one's slot
    slot = head_;
    head_ = (head_ + 1) % kHistoryLength;
  }
  ring_[slot].at = at;
  ring_[slot].profile = profile;
}

std::optional<double> WaveMotion::observe(const core::Json* profile, double captured_at) {
  if (profile == nullptr || !profile->is_array() || profile->size() != kProfileLength) {
    reset();
    return std::nullopt;
  }
  Profile values;
  for (std::size_t i = 0; i < kProfileLength; ++i) {
    const core::Json& v = (*profile)[i];
    values[i] = v.is_number() ? static_cast<float>(v.get<double>()) : std::numeric_limits<float>::quiet_NaN();
  }
  return observe(std::span<const float>(values), captured_at);
}

std::optional<double> WaveMotion::observe(std::span<const float> profile, double captured_at) {
  shift_.reset();
  quality_ = 0.0;
  if (profile.size() != kProfileLength) {
    reset();
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kProfileLength; ++i) {
    if (!std::isfinite(profile[i])) {
      reset();
      return std::nullopt;
    }
    current_[i] = profile[i];
  }

  // The youngest remembered profile aged 0.075..0.18 s, else the latest one whatever its age.
  const Observation* reference = nullptr;
  for (std::size_t i = count_; i-- > 0;) {
    const double age = captured_at - history_at(i).at;
    if (age >= kReferenceAgeMin && age <= kReferenceAgeMax) {
      reference = &history_at(i);
      break;
    }
  }
  if (reference == nullptr) reference = previous();
  const bool have_reference = reference != nullptr;
  double reference_at = 0.0;
  if (have_reference) {  // copied: the new entry may take the reference's slot
    reference_at = reference->at;
    reference_ = reference->profile;
  }
  push_history(captured_at, current_);
  if (!have_reference) return std::nullopt;

  const double time_step = captured_at - reference_at;
  if (time_step < kTimeStepMin || time_step > kTimeStepMax) {
    head_ = (head_ + count_ - 1) % kHistoryLength;  // history restarts with this observation
    count_ = 1;
    return refuse();
  }
  return measure(time_step);
}

std::optional<double> WaveMotion::refuse() {
  speeds_.clear();
  velocity_.reset();
  return std::nullopt;
}

std::optional<double> WaveMotion::measure(double time_step) {
  const float* tmpl = current_.data() + kTemplateStart;
  if (spread(tmpl, kTemplateLength) < kLeastSpread || spread(reference_.data(), kProfileLength) < kLeastSpread)
    return refuse();

  const cv::Mat reference(1, static_cast<int>(kProfileLength), CV_32F, reference_.data());
  const cv::Mat templ(1, kTemplateLength, CV_32F, const_cast<float*>(tmpl));
  cv::Mat scores;
  cv::matchTemplate(reference, templ, scores, cv::TM_CCOEFF_NORMED);
  const float* row = scores.ptr<float>(0);
  const int last = scores.cols - 1;  // 80
  int index = 0;
  for (int i = 1; i <= last; ++i)
    if (row[i] > row[index]) index = i;

  const double score = row[index];
  double shift = static_cast<double>(kTemplateStart - index);
  if (index > 0 && index < last) shift -= parabola_offset(row[index - 1], score, row[index + 1]);
  quality_ = score;

  const double speed = shift / time_step;
  if (!(score >= kLeastScore) || index == 0 || index == last || !accepts_speed(speed)) return refuse();

  shift_ = shift;
  if (speeds_.size() == kSpeedWindow) speeds_.erase(speeds_.begin());
  speeds_.push_back(speed);
  velocity_ = core::median_mean(speeds_);
  return velocity_;
}

double WaveMotion::parabola_offset(double a, double b, double c) {
  const double denominator = a - 2.0 * b + c;
  if (!(std::fabs(denominator) > 1e-7)) return 0.0;
  return core::clamp_low_wins(0.5 * (a - c) / denominator, -0.5, 0.5);
}

bool WaveMotion::accepts_speed(double pixels_per_second) {
  return pixels_per_second >= kSpeedMin && pixels_per_second <= kSpeedMax;
}

}  // namespace vision
