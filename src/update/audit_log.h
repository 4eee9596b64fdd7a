#pragma once
// The update audit log: update.log in the data folder, one record per line, "<local time stamp>
// <JSON object>" with "event" first and then the caller's values in order. The file rolls over
// to update.log.1 and update.log.2 before it would reach 1 MiB.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace update {

using AuditValues = std::vector<std::pair<std::string, core::Json>>;

inline constexpr std::uintmax_t kAuditMaxBytes = 1048576;

// Writes one record. A data folder or log file that cannot be made or written loses the record
// without a failure; every other failure reaches the caller. Serialised process-wide.
void audit(std::string_view event, const AuditValues& values);

}  // namespace update
