#include "gui/update_controller.h"

#include <algorithm>
#include <utility>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "app/desktop_stats.h"
#include "app/signed_envelope.h"
#include "app/worker_control.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "gui/orlim_window.h"
#include "gui/qt_text.h"
#include "gui/update_client_api.h"
#include "update/installer_handover.h"
#include "update/update_errors.h"
#include "update/update_texts.h"

namespace gui {
namespace {

constexpr double kMebibyte = 1048576.0;

std::optional<core::Json> present(const core::Json* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

// Records the current failure under `stage` and posts its code. Never throws (record_error does not).
void fail(const std::string& stage, const EmitFn& emit) noexcept {
  const std::string code = update::record_error(stage, std::current_exception());
  try {
    emit("update_error", core::Json{{"code", code}});
  } catch (...) {}
}

// A failure of the update client's check, which the client has already written to the update log:
// only its code is posted, so that one failure leaves one record.
void post_recorded(const EmitFn& emit) noexcept {
  const std::string code = update::error_code(std::current_exception());
  try {
    emit("update_error", core::Json{{"code", code}});
  } catch (...) {}
}

}  // namespace

QString no_update_service_text(std::string_view lang) {
  return lang == "ru" ? QStringLiteral("В этой сборке нет службы обновлений.")
                      : QStringLiteral("Ця збірка не має служби оновлень.");
}

QString update_progress_line(const core::Json& data, const std::function<QString(std::string_view)>& t) {
  const double total = core::json_num(data, "total", 1.0);
  const double received = core::json_num(data, "received", 0.0);
  const double percent = core::round_half_even(received * 100.0 / std::max(1.0, total));
  const QString whole = qt_text(core::format_fixed(percent, 0));
  const std::string stage = core::json_str(data, "stage");
  if (stage == "verify") return t("update_verify");
  if (stage == "retry") {
    const core::Json* attempt = core::json_find(data, "attempt");
    const std::string attempt_text = attempt != nullptr ? core::dumps(*attempt) : "1";
    return t("update_retry") + ' ' + qt_text(attempt_text) + QStringLiteral("/5 · ") + whole + '%';
  }
  return t("update_download") + ' ' + whole + QStringLiteral("% · ") +
         qt_text(core::format_fixed(received / kMebibyte, 1)) + '/' +
         qt_text(core::format_fixed(total / kMebibyte, 1)) + QStringLiteral(" MB");
}

UpdateController::UpdateController(OrlimWindow& window, const WindowServices& services)
    : window_(window),
      client_given_(static_cast<bool>(services.make_update_client)),
      make_update_client_(services.make_update_client ? services.make_update_client : make_program_update_client),
      launch_installer_(services.launch_installer
                            ? services.launch_installer
                            : [](const core::Json& pending) { update::launch_installer(pending); }),
      emit_([&window, silenced = silenced_](const std::string& name, const core::Json& data) {
        if (!silenced->load()) window.emit(name, data);
      }) {}

UpdateController::~UpdateController() {
  cancel();
  for (auto& task : tasks_) task->thread.join();
}

std::shared_ptr<UpdateClientApi> UpdateController::make_client(std::exception_ptr& failure) const {
  try {
    return make_update_client_();
  } catch (...) {
    failure = std::current_exception();
    return nullptr;
  }
}

void UpdateController::join_finished() {
  std::erase_if(tasks_, [](const std::unique_ptr<Task>& task) {
    if (!task->done.load()) return false;
    task->thread.join();
    return true;
  });
}

void UpdateController::start_task(std::string stage, std::function<void()> work) {
  join_finished();
  auto task = std::make_unique<Task>();
  Task& running = *task;
  try {
    running.thread = std::thread([&running, stage, work = std::move(work), emit = emit_] {
      try {
        work();
      } catch (...) {
        fail(stage, emit);
      }
      running.done.store(true);
    });
  } catch (...) {
    // No thread: the step ends here as it would have there.
    fail(stage, emit_);
    return;
  }
  tasks_.push_back(std::move(task));
}

bool UpdateController::has_service() const {
  return client_given_ || !core::json_str(app::public_config(), "api_url").empty();
}

void UpdateController::silent_check() {
  if (state_.ready || state_.stage != "idle") return;
  if (core::json_str(app::public_config(), "api_url").empty()) return;
  check();
}

void UpdateController::check() {
  if (state_.stage != "idle" || !has_service()) return;
  state_.stage = "checking";
  state_.info = window_.t("update_checking").toStdString();
  refresh_card();
  std::exception_ptr failure;
  check_client_ = make_client(failure);
  start_task("check", [client = check_client_, failure, emit = emit_] {
    if (failure) std::rethrow_exception(failure);
    std::optional<core::Json> offer;
    try {
      offer = client->check();
    } catch (...) {
      return post_recorded(emit);
    }
    emit("update_result", core::Json{{"offer", offer ? *offer : core::Json()}});
  });
}

void UpdateController::download() {
  if (!state_.offer || state_.stage != "idle") return;
  std::exception_ptr failure;
  download_client_ = make_client(failure);
  const core::Json offer = *state_.offer;
  state_.stage = "downloading";
  state_.info = window_.t("update_downloading").toStdString();
  refresh_card();
  start_task("download", [client = download_client_, offer, failure, emit = emit_] {
    if (failure) std::rethrow_exception(failure);
    const core::Json pending =
        client->download(offer, [&emit](const core::Json& values) { emit("update_progress", values); });
    emit("update_downloaded", core::Json{{"pending", pending}});
  });
}

void UpdateController::install_request() {
  if (!state_.ready || state_.stage == "installing") return;
  state_.stage = "installing";
  state_.info = window_.t("update_installing").toStdString();
  window_.want_running = false;
  state_.pending = state_.ready;
  window_.worker->stop("update");
  window_.stats->active(false);
  refresh_card();
  if (!window_.worker->running()) window_.finish_update();
}

void UpdateController::start_installer() {
  if (state_.installer_launching || !state_.pending) return;
  state_.installer_launching = true;
  const core::Json pending = *state_.pending;
  start_task("install", [launch = launch_installer_, pending, emit = emit_] {
    launch(pending);
    emit("update_install_ready", core::Json::object());
  });
}

void UpdateController::button_action() {
  if (state_.ready) {
    window_.apply_update();
  } else if (state_.offer) {
    window_.install_update();
  } else {
    window_.check_updates();
  }
}

void UpdateController::refresh_card() {
  if (window_.page != "settings" || !window_.update_button) return;
  if (!has_service()) {
    // Nothing to check against: the card says so and its button stays off.
    if (window_.update_label) {
      window_.update_label->setText(no_update_service_text(window_.lang));
      window_.update_label->setVisible(true);
    }
    window_.update_button->setEnabled(false);
    return;
  }
  const QString info = qt_text(state_.info);
  const std::string& stage = state_.stage;
  if (window_.update_label) {
    window_.update_label->setText(info);
    window_.update_label->setVisible(!info.isEmpty());
  }
  if (!info.isEmpty() && stage != "checking" && window_.settings_scroll) {
    if (QWidget* content = window_.settings_scroll->widget()) content->adjustSize();
    window_.settings_scroll->ensureWidgetVisible(window_.update_button, 0, 10);
  }
  window_.update_button->setEnabled(stage == "idle");
  QString text = window_.t(state_.ready ? "install_now" : state_.offer ? "update_available" : "check_updates");
  if (stage == "checking") text = window_.t("update_checking");
  if (stage == "downloading") text = info;
  if (stage == "installing") text = window_.t("update_installing");
  window_.update_button->setText(text);
}

void UpdateController::show_progress(const core::Json& data) {
  if (state_.stage != "downloading") return;
  state_.info = update_progress_line(data, [this](std::string_view key) { return window_.t(key); }).toStdString();
  refresh_card();
}

void UpdateController::on_event(const QString& name, const core::Json& data) {
  if (name == QLatin1String("update_result")) {
    const std::optional<core::Json> offer = present(core::json_find(data, "offer"));
    const bool offered = offer && core::json_truthy(*offer);
    state_.stage = "idle";
    state_.offer = offer;
    state_.info = window_.t(offered ? "update_available" : "up_to_date").toStdString();
    refresh_card();
    if (offered && !state_.ready) window_.install_update();
  } else if (name == QLatin1String("update_error")) {
    state_.stage = "idle";
    state_.installer_launching = false;
    state_.pending.reset();
    const core::Json* code = core::json_find(data, "code");
    const std::string text = code != nullptr && code->is_string() ? code->get<std::string>() : "update_failed";
    state_.info = update::update_error_text(text, window_.lang);
    refresh_card();
  } else if (name == QLatin1String("update_progress")) {
    show_progress(data);
  } else if (name == QLatin1String("update_downloaded")) {
    state_.stage = "idle";
    state_.ready = present(core::json_find(data, "pending"));
    state_.info = window_.t("update_ready").toStdString();
    if (!window_.capture) window_.render();
    refresh_card();
  } else if (name == QLatin1String("update_install_ready")) {
    window_.close();
  }
}

void UpdateController::cancel() {
  silenced_->store(true);
  if (check_client_) check_client_->cancel();
  if (download_client_) download_client_->cancel();
}

}  // namespace gui
