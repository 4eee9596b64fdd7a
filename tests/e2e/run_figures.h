#pragma once
// The figures of an end-to-end run: the catch rate as the game judged it, the engine's own
// performance records (its log's PERF lines, medians over the run) and the click lateness of its
// hook clicks (from the sealed diagnostics, opened with the build's development key).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace e2e {

class GameLog;

struct RunFigures {
  int cycles = 0;
  int caught = 0;
  int perf_records = 0;
  std::optional<double> reader_fps;      // medians of the PERF records
  std::optional<double> reader_fps_max;  // the best five-second record: a stretch without dialogs or waits
  // Over the records after the first (which holds the start) whose period shows no result dialog:
  // the engine holds its reads while a dialog is up, so those periods cannot count every frame.
  int records_without_dialog = 0;
  std::optional<double> reader_fps_without_dialog;
  std::optional<double> capture_ms_p50;
  std::optional<double> vision_ms_p50;
  std::optional<double> total_ms_p95;
  int hook_clicks = 0;
  std::optional<double> click_late_ms_p95;   // over the run's hook clicks
  std::optional<double> apex_offset_median;  // columns right of the needle at the game's press
  std::optional<double> apex_offset_ms_median;  // the same over the wave's speed: ms until the apex
  // Medians over the hook presses of the press latency (press_latency.h), in milliseconds, and of
  // the age the hook timer projected the wave over at each press.
  int presses_timed = 0;
  std::optional<double> press_ms;
  std::optional<double> grab_age_ms;
  std::optional<double> on_screen_ms;
  std::optional<double> processing_ms;
  std::optional<double> delivery_ms;
  std::optional<double> game_wait_ms;
  std::optional<double> send_after_decision_ms;
  std::optional<double> timer_age_ms;
  std::optional<double> projection_miss;  // columns, median of PressLatency::projection_miss

  double catch_rate() const { return cycles > 0 ? static_cast<double>(caught) / cycles : 0.0; }
  // One line: "cycles=10 caught=10 rate=100% fps=40.3 capture_ms_p50=1.17 ...".
  std::string text() const;
};

// The median of the values, or none when there are none.
std::optional<double> median_or_none(const std::vector<double>& values);

// The plain content of a sealed file, opened with the development key beside the program. Throws
// std::runtime_error when it does not open.
std::string open_sealed(const std::filesystem::path& file);

// Every record of the run's sealed diagnostics ("diagnostics.jsonl" of every session folder under
// the data folder's reports), opened with the development key beside the program. Throws
// std::runtime_error when a file does not open.
std::vector<core::Json> sealed_diagnostics(const std::filesystem::path& data_folder);
// The sealed files of the run (every ".qvr" under the data folder's reports).
std::vector<std::filesystem::path> sealed_files(const std::filesystem::path& data_folder);

RunFigures run_figures(const GameLog& game, const std::filesystem::path& data_folder);

}  // namespace e2e
