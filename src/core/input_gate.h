#pragma once
// What the input object asks before every synthesised press: may the program act on the game now?
// The worker's bridge answers it (gate set and no stop); tests use a plain flag.
namespace core {

class InputGate {
 public:
  virtual ~InputGate() = default;
  virtual bool allowed() const = 0;
};

}  // namespace core
