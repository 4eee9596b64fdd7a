#pragma once
// The real window with its hooks for the bot and the update steps recorded instead of run, on the
// window fixture, and small helpers to drive it.
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>

#include "core/json.h"
#include "gui/orlim_window.h"
#include "support/window_fixture.h"

namespace gui {

class RecordingWindow : public OrlimWindow {
 public:
  using OrlimWindow::OrlimWindow;

  // "kind", then " <part>" and " <reason>" as JSON where given.
  void notify_telegram(const std::string& kind, const core::Json& part, const core::Json& reason) override {
    std::string line = kind;
    if (!part.is_null()) line += " " + part.dump();
    if (!reason.is_null()) line += " " + reason.dump();
    notices.push_back(line);
  }
  void handle_command(const core::Json& data) override { hooks.push_back("handle_command " + data.dump()); }
  void refresh_telegram_status() override { hooks.push_back("refresh_telegram_status"); }
  void on_update_event(const QString& name, const core::Json& data) override {
    hooks.push_back("on_update_event " + name.toStdString() + " " + data.dump());
  }
  void finish_update() override { hooks.push_back("finish_update"); }
  void cancel_update() override { hooks.push_back("cancel_update"); }

  std::vector<std::string> notices;
  std::vector<std::string> hooks;
};

// A fixture with a recording window built and shown nowhere.
struct RecordingFixture : test_support::WindowFixture {
  RecordingWindow& make(bool with_bot = true, core::Json bot_settings = default_bot_settings()) {
    auto made = std::make_unique<RecordingWindow>(services(with_bot, std::move(bot_settings)));
    recording = made.get();
    window = std::move(made);
    return *recording;
  }
  // The stop sources the worker was asked for, in order.
  std::vector<std::string> stops() const {
    std::vector<std::string> out;
    for (const std::string& call : worker->calls) {
      if (call.rfind("stop:", 0) == 0) out.push_back(call.substr(5));
    }
    return out;
  }
  int starts() const {
    int count = 0;
    for (const std::string& call : worker->calls) count += call.rfind("start:", 0) == 0 ? 1 : 0;
    return count;
  }
  // Starts a run from the hotkey with this window in front and the worker reporting "active".
  void run_active() {
    recording->toggle();
    recording->emit("worker_event", core::Json{{"message", {{"event", "state"}, {"state", "active"}}}});
  }
  RecordingWindow* recording = nullptr;
};

}  // namespace gui
