#pragma once
// The worker's end of the worker channel: writes the worker's events as event lines, reads the
// GUI's command lines on a thread of its own and holds the two flags through which a stop reaches
// every part of the worker: `stop` (set once, never cleared) and `gate` (set while the engine may
// act on the game, cleared by every stop).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/json_fwd.h"
#include "core/run_channel.h"
#include "core/threads.h"

namespace app {

class LineReader;
class LineWriter;

// Longest command line the worker reads, its line end included.
inline constexpr std::size_t kCommandLineLimit = 32768;

class GuiBridge final : public core::RunChannel {
 public:
  // Sees every event before its line is written, on the emitting thread and outside the write
  // lock; an exception from it reaches the emitter and the line is not written.
  using Observer = std::function<void(const std::string& event, const core::Json& values)>;

  // Starts the command reader on `commands` before it returns. Event lines go to `output`.
  GuiBridge(std::unique_ptr<LineReader> commands, std::unique_ptr<LineWriter> output);
  GuiBridge(const GuiBridge&) = delete;
  GuiBridge& operator=(const GuiBridge&) = delete;
  // Interrupts the command stream when the reader still runs, joins it, closes the output.
  ~GuiBridge() override;

  // Writes {"event": event, <values in their order>} as one line (raw UTF-8, ", " and ": ").
  // `values` is an object (or null for none). A failed write is not raised: it records the stop
  // reason "gui_output_closed", clears the gate and sets stop. Values without a JSON text form
  // (and an observer's failure) raise before anything is written.
  void emit(const std::string& event, const core::Json& values) override;
  void emit(const std::string& event);

  // True exactly while the gate is set and stop is not.
  bool allowed() const override;

  // Stops the worker: records `reason` (the last call wins), clears the gate, sets stop.
  void expire(const std::string& reason) override;

  core::Event& stop() noexcept override { return stop_; }
  core::Event& gate() noexcept override { return gate_; }
  const core::Event& stop() const noexcept { return stop_; }
  const core::Event& gate() const noexcept { return gate_; }

  // Why the worker stops; std::nullopt while nothing has been recorded.
  std::optional<std::string> stop_reason() const override;

  // Whether the GUI wants fishing alerts; the side-task host reads it on every tick.
  bool observe_alerts() const noexcept override { return observe_alerts_.load(); }
  void set_observe_alerts(bool value) noexcept { observe_alerts_.store(value); }

  // Installs the observer of every emitted event (see Observer); an empty one removes it.
  void set_observer(Observer observer);

  // Waits for the command reader to end (the caller has shut the channel down or the stream has
  // ended), lets go of the command stream and closes the output. Later emits fail as writes.
  void close();

 private:
  void read_commands();
  void expire_if_no_reason(const std::string& reason);

  std::unique_ptr<LineReader> commands_;
  std::unique_ptr<LineWriter> output_;
  core::Event stop_;
  core::Event gate_;
  mutable std::mutex reason_lock_;
  std::optional<std::string> stop_reason_;
  std::atomic<bool> observe_alerts_{false};
  std::mutex observer_lock_;
  std::shared_ptr<const Observer> observer_;
  std::mutex write_lock_;
  std::thread reader_;  // last: starts after every other member exists
};

}  // namespace app
