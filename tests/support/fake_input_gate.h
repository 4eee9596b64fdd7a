#pragma once
// Input gate fake: a flag the test opens and shuts.
#include <atomic>

#include "core/input_gate.h"

namespace test_support {

class FlagGate final : public core::InputGate {
 public:
  bool allowed() const override { return open.load(); }
  std::atomic<bool> open{true};
};

}  // namespace test_support
