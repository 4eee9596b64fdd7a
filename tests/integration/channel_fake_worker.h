#pragma once
// The worker side of the channel tests: the real program entry with a scripted fake engine,
// and a few misbehaving workers chosen through QF_CHANNEL_TEST_MODE.

namespace channel_test {

inline constexpr const char* kModeVariable = "QF_CHANNEL_TEST_MODE";
inline constexpr const char* kGatePortVariable = "QF_CHANNEL_TEST_GATE_PORT";
inline constexpr const char* kDeathFileVariable = "QF_CHANNEL_TEST_DEATH_FILE";

// Runs this executable's worker role; gives the process exit status.
int worker_main(int argc, char** argv);

}  // namespace channel_test
