#pragma once
// The format texts of the engine log records that carry tuning values. The engine logs with them
// and the sealed install's log filter matches them exactly, so both name them from here.
namespace reports {

// The run's first record: the engine version and the whole run configuration.
inline constexpr const char* kSessionFormat = "SESSION version=%s config=%s";
// A hook click with its score, detection info and timing.
inline constexpr const char* kHookClickFormat = "hook_peak_click score=%.3f info=%s timing=%s";
// Another click (its action name first) with its score, detection info and timing.
inline constexpr const char* kActionClickFormat = "%s score=%.3f info=%s timing=%s";

}  // namespace reports
