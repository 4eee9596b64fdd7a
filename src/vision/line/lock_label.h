#pragma once
// The lock state of the line from its label: up to three passes over the grey label crop (whole
// grey picture, horizontal letter edges, the left 18 edge columns at the best whole fit), each
// scoring the "locked" and the "unlocked" template; the first pass that accepts decides.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace vision {

// Template scores of one pass, "locked" first.
struct LockScores {
  double locked = 0.0;
  double unlocked = 0.0;
};

struct LockPassRule {
  double threshold;
  double margin;
  const char* method;
};

// Grey pass, letter-edge pass, prefix pass.
inline constexpr std::array<LockPassRule, 3> kLockPasses{
    {{0.78, 0.04, "original_label"}, {0.78, 0.08, "letter_edges"}, {0.72, 0.15, "letter_edges"}}};
inline constexpr int kPrefixColumns = 18;
inline constexpr double kPrefixWholeMin = 0.65;  // below it a template's prefix score is -1.0
inline constexpr double kPrefixRejected = -1.0;

struct LockChoice {
  std::string status;  // "locked" or "unlocked"
  double score = 0.0;
};

// The higher-scoring name (equal scores: "locked"), when its score reaches the pass's threshold and
// leads the other by at least its margin.
std::optional<LockChoice> judge_lock_pass(const LockScores& scores, const LockPassRule& rule);

struct LockDecision {
  std::optional<LockChoice> choice;
  const char* method = nullptr;    // of the accepting pass
  std::vector<LockScores> scores;  // of every pass that ran, in pass order
};

// Runs the passes in order, asking `score_pass`(0, 1, 2) for a pass's scores only when every
// earlier pass rejected.
LockDecision decide_lock(const std::function<LockScores(int pass)>& score_pass);

class LockLabelMatcher {
 public:
  // 8-bit grey templates, each at least 18 columns wide.
  LockLabelMatcher(cv::Mat locked, cv::Mat unlocked);

  // `label`: the 8-bit grey label crop. OpenCV's errors (a template larger than the crop) reach
  // the caller.
  LockDecision decide(const cv::Mat& label) const;

  const cv::Mat& locked_template() const { return templates_[0].grey; }
  const cv::Mat& unlocked_template() const { return templates_[1].grey; }

 private:
  struct Template {
    cv::Mat grey;
    cv::Mat edges;   // E(template)
    cv::Mat prefix;  // its first 18 columns
  };
  std::array<Template, 2> templates_;
};

// E(image): the horizontal first derivative (3 x 3 Sobel, default border) of the image as 32-bit
// float.
cv::Mat letter_edges(const cv::Mat& grey);

}  // namespace vision
