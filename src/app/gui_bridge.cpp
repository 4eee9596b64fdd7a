#include "app/gui_bridge.h"

#include <stdexcept>

#include "app/channel_stream.h"
#include "app/line_reader.h"
#include "app/python_text.h"
#include "core/json.h"
#include "core/pyjson.h"

namespace app {

GuiBridge::GuiBridge(std::unique_ptr<LineReader> commands, std::unique_ptr<LineWriter> output)
    : commands_(std::move(commands)), output_(std::move(output)), reader_([this] { read_commands(); }) {}

GuiBridge::~GuiBridge() {
  if (reader_.joinable()) {
    if (commands_) commands_->interrupt();
    reader_.join();
  }
  if (output_) output_->close();
}

void GuiBridge::close() {
  if (reader_.joinable()) reader_.join();
  commands_.reset();
  output_->close();
}

void GuiBridge::set_observer(Observer observer) {
  auto shared = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
  std::lock_guard guard(observer_lock_);
  observer_ = std::move(shared);
}

void GuiBridge::emit(const std::string& event) { emit(event, core::Json::object()); }

void GuiBridge::emit(const std::string& event, const core::Json& values) {
  if (!values.is_null() && !values.is_object()) {
    throw std::invalid_argument("event values must be named (a JSON object)");
  }
  std::shared_ptr<const Observer> observer;
  {
    std::lock_guard guard(observer_lock_);
    observer = observer_;
  }
  if (observer) (*observer)(event, values);

  core::Json payload = core::Json::object();
  payload["event"] = event;
  if (values.is_object()) {
    for (const auto& [name, value] : values.items()) payload[name] = value;
  }
  const std::string text = core::dumps(payload, core::DumpOptions::raw_utf8());

  bool written = false;
  {
    std::lock_guard guard(write_lock_);
    try {
      output_->write_line(text);
      written = true;
    } catch (const std::exception&) {
      // reported through the flags below, after the lock is released
    }
  }
  if (!written) expire("gui_output_closed");
}

bool GuiBridge::allowed() const { return gate_.is_set() && !stop_.is_set(); }

void GuiBridge::expire(const std::string& reason) {
  {
    std::lock_guard guard(reason_lock_);
    stop_reason_ = reason;
  }
  gate_.clear();
  stop_.set();
}

void GuiBridge::expire_if_no_reason(const std::string& reason) {
  {
    std::lock_guard guard(reason_lock_);
    if (!stop_reason_ || stop_reason_->empty()) stop_reason_ = reason;
  }
  gate_.clear();
  stop_.set();
}

std::optional<std::string> GuiBridge::stop_reason() const {
  std::lock_guard guard(reason_lock_);
  return stop_reason_;
}

void GuiBridge::read_commands() {
  try {
    for (;;) {
      std::string line;
      try {
        line = commands_->read_line(kCommandLineLimit, LineLimit::refuse);
      } catch (const LineTooLong&) {
        expire("invalid_gui_message");
        break;
      }
      if (line.empty()) break;  // end of the stream
      core::Json message;
      try {
        message = core::loads(line);
      } catch (const core::JsonDecodeError&) {
        continue;
      }
      const core::Json* command = core::json_find(message, "command");
      if (command == nullptr || !command->is_string()) continue;
      if (*command == "stop" || *command == "quit") {
        const core::Json* source = core::json_find(message, "source");
        expire(source != nullptr ? python_str(*source) : "stop");
        break;
      }
      if (*command == "observe_alerts") observe_alerts_.store(core::json_is_true(message, "enabled"));
    }
  } catch (...) {
    // A failed or interrupted stream ends the reading like its end does.
  }
  expire_if_no_reason("gui_pipe_closed");
}

}  // namespace app
