#include "report_matching.h"

#include <algorithm>
#include <map>

namespace e2e {

std::vector<double> slot_empty_unexplained(const SlotLog& game, const std::vector<SlotMoment>& reports) {
  std::map<int, double> last_report;  // per slot: what came up to this time is spent
  std::vector<double> unexplained;
  for (const SlotMoment& report : reports) {
    const auto spent = last_report.find(report.slot);
    const auto since_last_report = [&](const SlotMoment& moment) {
      return moment.slot == report.slot && moment.time <= report.time &&
             (spent == last_report.end() || moment.time > spent->second);
    };
    bool explained = std::any_of(game.empty_presses.begin(), game.empty_presses.end(), since_last_report);
    if (!explained) {
      std::vector<double> presses;
      for (const SlotMoment& press : game.presses)
        if (since_last_report(press)) presses.push_back(press.time);
      explained = presses.size() >= 2 && std::any_of(game.lows.begin(), game.lows.end(), [&](const SlotMoment& low) {
                    return since_last_report(low) && low.time > presses.back();
                  });
    }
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
