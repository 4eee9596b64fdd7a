#pragma once
// Fixed values of the fishing engine that more than one of its parts reads.
#include "core/version.h"

namespace engine {

// Engine version text: the session records of the run report and the diagnostics, and the
// SESSION log record.
inline constexpr const char* VERSION = core::kVersion;
// How long the left button is held for a hook click and for a cast click.
inline constexpr double HOOK_CLICK_SECONDS = 0.08;
inline constexpr double CAST_CLICK_SECONDS = 0.08;

// The session-wide name that lets one engine run at a time.
inline constexpr const char* kInstanceMutexName = "Local\\QVFishingScreenBotTk2026";
// The engine log in the data folder.
inline constexpr const char* kEngineLogName = "fishing_experimental.log";

}  // namespace engine
