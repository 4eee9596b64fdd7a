#pragma once
// The streams both writers keep open: a JSON-lines log and a CSV table, and the publishing of a
// rewritten summary. Internal to the reports module.
#include <memory>
#include <string_view>
#include <vector>

#include "reports/output_path.h"

namespace reports {

// A JSON-lines file: UTF-8 text, line-buffered (CR LF line ends in a plain folder).
std::unique_ptr<OutputStream> open_lines(const OutputPath& folder, std::string_view name);
// A CSV table: UTF-8 with a byte-order mark, no line-end translation, line-buffered; its header
// row is written at once.
std::unique_ptr<OutputStream> open_table(const OutputPath& folder, std::string_view name,
                                         const std::vector<std::string_view>& columns);
// Closes a stream on a failure path; its own errors are dropped.
void close_quietly(std::unique_ptr<OutputStream>& stream);
// Writes `text` whole to `temporary` and renames it over `target`, so `target` is always complete.
void publish(const OutputPath& temporary, const OutputPath& target, std::string_view text);

}  // namespace reports
