#include "vision/line/lock_label.h"

#include <opencv2/imgproc.hpp>

namespace vision {
namespace {

struct Peak {
  double value = 0.0;
  cv::Point at;
};

Peak best_match(const cv::Mat& image, const cv::Mat& templ) {
  cv::Mat result;
  cv::matchTemplate(image, templ, result, cv::TM_CCOEFF_NORMED);
  Peak peak;
  cv::minMaxLoc(result, nullptr, &peak.value, nullptr, &peak.at);
  return peak;
}

}  // namespace

std::optional<LockChoice> judge_lock_pass(const LockScores& scores, const LockPassRule& rule) {
  const bool locked = scores.locked >= scores.unlocked;
  const double score = locked ? scores.locked : scores.unlocked;
  const double other = locked ? scores.unlocked : scores.locked;
  if (score >= rule.threshold && score - other >= rule.margin) return LockChoice{locked ? "locked" : "unlocked", score};
  return std::nullopt;
}

LockDecision decide_lock(const std::function<LockScores(int pass)>& score_pass) {
  LockDecision decision;
  for (int pass = 0; pass < static_cast<int>(kLockPasses.size()); ++pass) {
    decision.scores.push_back(score_pass(pass));
    decision.choice = judge_lock_pass(decision.scores.back(), kLockPasses[pass]);
    if (decision.choice) {
      decision.method = kLockPasses[pass].method;
      break;
    }
  }
  return decision;
}

cv::Mat letter_edges(const cv::Mat& grey) {
  cv::Mat wide, edges;
  grey.convertTo(wide, CV_32F);
  cv::Sobel(wide, edges, CV_32F, 1, 0, 3);
  return edges;
}

LockLabelMatcher::LockLabelMatcher(cv::Mat locked, cv::Mat unlocked) {
  cv::Mat* greys[2] = {&locked, &unlocked};
  for (int i = 0; i < 2; ++i) {
    CV_Assert(greys[i]->type() == CV_8UC1 && greys[i]->cols >= kPrefixColumns);
    templates_[i].grey = *greys[i];
    templates_[i].edges = letter_edges(*greys[i]);
    templates_[i].prefix = templates_[i].edges.colRange(0, kPrefixColumns);
  }
}

LockDecision LockLabelMatcher::decide(const cv::Mat& label) const {
  cv::Mat label_edges;
  std::array<Peak, 2> whole{};  // the edge pass's best fits, reused by the prefix pass
  auto score_pass = [&](int pass) -> LockScores {
    std::array<double, 2> s{};
    for (int i = 0; i < 2; ++i) {
      const Template& t = templates_[i];
      if (pass == 0) {
        s[i] = best_match(label, t.grey).value;
      } else if (pass == 1) {
        if (label_edges.empty()) label_edges = letter_edges(label);
        whole[i] = best_match(label_edges, t.edges);
        s[i] = whole[i].value;
      } else if (whole[i].value >= kPrefixWholeMin) {
        const cv::Mat patch = label_edges(cv::Rect(whole[i].at.x, whole[i].at.y, kPrefixColumns, t.edges.rows));
        s[i] = best_match(patch, t.prefix).value;
      } else {
        s[i] = kPrefixRejected;
      }
    }
    return {s[0], s[1]};
  };
  return decide_lock(score_pass);
}

}  // namespace vision
