#include "run_figures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/crypto.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "game_log.h"
#include "platform/paths.h"
#include "press_latency.h"
#include "support/sealed_reader.h"

namespace e2e {
namespace {

constexpr const char* kEngineLog = "fishing_experimental.log";
constexpr const char* kDevelopmentKey = "dev-keys/diagnostics_x25519.key";

std::string figure(const char* name, const std::optional<double>& value, int decimals) {
  char text[64];
  if (value) std::snprintf(text, sizeof text, " %s=%.*f", name, decimals, *value);
  else std::snprintf(text, sizeof text, " %s=-", name);
  return text;
}

// The PERF records of the engine log, as (fps, capture p50, vision p50, total p95). A result
// dialog answered or refused ("RESULT_CLICK") lies in the period of the next record: the engine
// reads no frame while the dialog holds it, so no record closes inside the hold.
void read_perf(const std::filesystem::path& log, RunFigures& f) {
  std::ifstream in(log);
  std::vector<double> fps, capture, vision, total, without_dialog;
  bool dialog = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("RESULT_CLICK") != std::string::npos) dialog = true;
    const std::size_t at = line.find("PERF frames=");
    if (at == std::string::npos) continue;
    long long frames = 0;
    double values[4];
    if (std::sscanf(line.c_str() + at, "PERF frames=%lld fps=%lf capture_ms_p50=%lf vision_ms_p50=%lf total_ms_p95=%lf",
                    &frames, &values[0], &values[1], &values[2], &values[3]) != 5) {
      continue;
    }
    if (!fps.empty() && !dialog) without_dialog.push_back(values[0]);
    dialog = false;
    fps.push_back(values[0]);
    capture.push_back(values[1]);
    vision.push_back(values[2]);
    total.push_back(values[3]);
  }
  f.perf_records = static_cast<int>(fps.size());
  f.reader_fps = median_or_none(fps);
  if (!fps.empty()) f.reader_fps_max = *std::max_element(fps.begin(), fps.end());
  f.records_without_dialog = static_cast<int>(without_dialog.size());
  f.reader_fps_without_dialog = median_or_none(without_dialog);
  f.capture_ms_p50 = median_or_none(capture);
  f.vision_ms_p50 = median_or_none(vision);
  f.total_ms_p95 = median_or_none(total);
}

}  // namespace

std::optional<double> median_or_none(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  return core::median_mean(values);
}

std::string RunFigures::text() const {
  std::string out = "cycles=" + std::to_string(cycles) + " caught=" + std::to_string(caught);
  char rate[32];
  std::snprintf(rate, sizeof rate, " rate=%.0f%%", catch_rate() * 100.0);
  out += rate;
  out += " perf_records=" + std::to_string(perf_records);
  out += figure("reader_fps", reader_fps, 1);
  out += figure("reader_fps_max", reader_fps_max, 1);
  out += " records_without_dialog=" + std::to_string(records_without_dialog);
  out += figure("reader_fps_without_dialog", reader_fps_without_dialog, 1);
  out += figure("capture_ms_p50", capture_ms_p50, 2);
  out += figure("vision_ms_p50", vision_ms_p50, 2);
  out += figure("total_ms_p95", total_ms_p95, 2);
  out += " hook_clicks=" + std::to_string(hook_clicks);
  out += figure("click_late_ms_p95", click_late_ms_p95, 2);
  out += figure("apex_offset_median", apex_offset_median, 1);
  out += figure("apex_offset_ms_median", apex_offset_ms_median, 1);
  out += " presses_timed=" + std::to_string(presses_timed);
  out += figure("press_ms", press_ms, 1);
  out += figure("grab_age_ms", grab_age_ms, 1);
  out += figure("on_screen_ms", on_screen_ms, 1);
  out += figure("processing_ms", processing_ms, 1);
  out += figure("delivery_ms", delivery_ms, 2);
  out += figure("game_wait_ms", game_wait_ms, 2);
  out += figure("send_after_decision_ms", send_after_decision_ms, 2);
  out += figure("timer_age_ms", timer_age_ms, 1);
  out += figure("projection_miss", projection_miss, 1);
  return out;
}

std::vector<std::filesystem::path> sealed_files(const std::filesystem::path& data_folder) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path reports = data_folder / "reports";
  if (!std::filesystem::exists(reports)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(reports)) {
    if (entry.is_regular_file() && entry.path().extension() == ".qvr") files.push_back(entry.path());
  }
  return files;
}

std::string open_sealed(const std::filesystem::path& file) {
  std::string key_text = testsupport::read_all(platform::program_root() / kDevelopmentKey);
  while (!key_text.empty() && (key_text.back() == '\n' || key_text.back() == '\r')) key_text.pop_back();
  return testsupport::SealedReader(core::crypto::unb64(key_text)).open(file).content();
}

std::vector<core::Json> sealed_diagnostics(const std::filesystem::path& data_folder) {
  std::vector<core::Json> records;
  for (const std::filesystem::path& file : sealed_files(data_folder)) {
    if (file.filename() != "diagnostics.jsonl.qvr") continue;
    std::istringstream lines(open_sealed(file));
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) records.push_back(core::loads(line));
    }
  }
  return records;
}

namespace {

std::optional<double> detail_number(const core::Json& record, const char* key) {
  const core::Json* details = core::json_find(record, "details");
  const core::Json* value = details ? core::json_find(*details, key) : nullptr;
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

// The median of one part of every press, in milliseconds.
std::optional<double> median_ms(const std::vector<PressLatency>& presses, double PressLatency::*part) {
  std::vector<double> values;
  for (const PressLatency& p : presses) values.push_back(p.*part * 1000.0);
  return median_or_none(values);
}

void read_press_latency(const GameLog& game, const std::vector<core::Json>& diagnostics, RunFigures& f) {
  const std::vector<PressLatency> presses = press_latencies(game.events(), diagnostics);
  f.presses_timed = static_cast<int>(presses.size());
  f.press_ms = median_ms(presses, &PressLatency::total);
  f.grab_age_ms = median_ms(presses, &PressLatency::grab_age);
  f.on_screen_ms = median_ms(presses, &PressLatency::on_screen);
  f.processing_ms = median_ms(presses, &PressLatency::processing);
  f.delivery_ms = median_ms(presses, &PressLatency::delivery);
  f.game_wait_ms = median_ms(presses, &PressLatency::game_wait);
  f.send_after_decision_ms = median_ms(presses, &PressLatency::decision_to_send);
  std::vector<double> misses;
  for (const PressLatency& p : presses)
    if (p.projection_miss) misses.push_back(*p.projection_miss);
  f.projection_miss = median_or_none(misses);
}

}  // namespace

RunFigures run_figures(const GameLog& game, const std::filesystem::path& data_folder) {
  RunFigures f;
  f.cycles = game.cycles();
  f.caught = game.caught();
  read_perf(data_folder / kEngineLog, f);
  const std::vector<core::Json> diagnostics = sealed_diagnostics(data_folder);
  std::vector<double> late, timer_age;
  for (const core::Json& record : diagnostics) {
    if (record.value("event", "") != "hook_input" || record.value("sent", false) != true) continue;
    if (const std::optional<double> ms = detail_number(record, "click_late_ms")) late.push_back(*ms);
    if (const std::optional<double> ms = detail_number(record, "frame_age_ms")) timer_age.push_back(*ms);
  }
  f.hook_clicks = static_cast<int>(late.size());
  if (!late.empty()) f.click_late_ms_p95 = core::percentile_linear(late, 95);
  f.timer_age_ms = median_or_none(timer_age);
  std::vector<double> apex, apex_ms;
  for (const core::Json& hook : game.named("hook")) {
    const core::Json* offset = core::json_find(hook, "apex_offset");
    if (!offset || !offset->is_number()) continue;
    apex.push_back(offset->get<double>());
    const double speed = hook.value("speed", 0.0);
    if (speed > 0.0) apex_ms.push_back(offset->get<double>() / speed * 1000.0);
  }
  f.apex_offset_median = median_or_none(apex);
  f.apex_offset_ms_median = median_or_none(apex_ms);
  read_press_latency(game, diagnostics, f);
  return f;
}

}  // namespace e2e
