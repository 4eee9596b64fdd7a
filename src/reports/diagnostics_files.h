#pragma once
// The cycle diagnostics' writer body: the readme, diagnostics.jsonl, timeline.csv,
// diagnostic_summary.md and the JPEG snapshots, written through OutputPath values so that plain and
// sealed folders share this code.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/json_fwd.h"
#include "core/log.h"
#include "core/threads.h"
#include "reports/output_path.h"
#include "reports/writer_thread.h"

namespace reports {

inline constexpr const char* README_NAME = "КАК_ЧИТАТЬ_ЛОГИ.txt";
inline constexpr int JPEG_QUALITY = 78;

const std::string& readme_text();
const std::vector<std::string_view>& timeline_columns();
// The 27 cells of a written record's timeline row.
std::vector<core::Json> timeline_cells(const core::Json& record);
// "00000012_hook.jpg": the sequence padded to 8 digits, the label with every character outside
// A-Z a-z 0-9 _ - replaced by "_".
std::string snapshot_file_name(long long sequence, std::string_view label);

struct DiagnosticsWriter {
  WriterThread& writer;
  const OutputPath& folder;
  const OutputPath& images;
  const std::string& version;
  std::int64_t max_image_bytes;
  core::BoundedSemaphore& pending_images;
  const core::Clock& clock;
  core::Logger& log;

  // Runs until the end marker; a failure outside a snapshot is recorded in `writer`, logged as
  // "Full-cycle diagnostics writer failed" with its trace, and ends the body.
  void run();
};

}  // namespace reports
