#pragma once
// Test helpers of the platform tests: a temporary folder removed afterwards, and environment
// variables set or unset for one scope.
#include "support/test_env.h"

namespace platform_test {

using test_support::ScopedEnv;
using test_support::TempFolder;

// A private runtime folder (as $XDG_RUNTIME_DIR) and a data folder for named mutexes and events.
struct NamedObjectFolders {
  TempFolder runtime;
  TempFolder data;
  ScopedEnv runtime_env{"XDG_RUNTIME_DIR", runtime.path().string()};
};

}  // namespace platform_test
