#pragma once
// The run report's writer body: events.jsonl, attempts.csv and summary.md of one session folder,
// written through an OutputPath so that plain and sealed folders share this code.
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "reports/output_path.h"
#include "reports/writer_thread.h"

namespace reports {

// The 22 columns of attempts.csv.
const std::vector<std::string_view>& attempt_columns();

// Takes events from `writer` until the end marker (or abandonment) and writes the three files.
// Throws on the first failure; the caller records it.
void write_report_files(WriterThread& writer, const OutputPath& folder, const std::string& version,
                        const core::Clock& clock);

}  // namespace reports
