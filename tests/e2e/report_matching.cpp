#include "report_matching.h"

#include <algorithm>
#include <map>

namespace e2e {

std::vector<double> slot_empty_unexplained(const std::vector<SlotMoment>& empty_presses,
                                           const std::vector<SlotMoment>& reports) {
  std::map<int, double> last_report;  // per slot: presses up to this time are spent
  std::vector<double> unexplained;
  for (const SlotMoment& report : reports) {
    const auto spent = last_report.find(report.slot);
    const bool explained = std::any_of(empty_presses.begin(), empty_presses.end(), [&](const SlotMoment& press) {
      return press.slot == report.slot && press.time <= report.time &&
             (spent == last_report.end() || press.time > spent->second);
    });
    if (!explained) unexplained.push_back(report.time);
    last_report[report.slot] = report.time;
  }
  return unexplained;
}

std::vector<double> loss_alerts_unexplained(const std::vector<double>& messages, const std::vector<double>& alerts,
                                            double window) {
  std::vector<bool> answered(messages.size(), false);
  std::vector<double> unexplained;
  for (const double alert : alerts) {
    const auto after = std::upper_bound(messages.begin(), messages.end(), alert);
    if (after == messages.begin()) {
      unexplained.push_back(alert);
      continue;
    }
    const std::size_t last = static_cast<std::size_t>(after - messages.begin()) - 1;
    if (answered[last] || alert - messages[last] > window) {
      unexplained.push_back(alert);
      continue;
    }
    answered[last] = true;
  }
  return unexplained;
}

}  // namespace e2e
