#include "reports/diagnostics_files.h"

#include <cstdio>
#include <unordered_map>

#include <opencv2/imgcodecs.hpp>

#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "reports/record_streams.h"
#include "reports/text_forms.h"

namespace reports {
namespace {

bool is_input_kind(const std::string& kind) {
  return kind == "cast_input" || kind == "line_r_input" || kind == "hook_input" || kind == "result_input";
}

// Records after which the summary is rewritten and the streams are handed to the system.
bool is_milestone(const std::string& kind) {
  return kind == "diagnostics_session" || is_input_kind(kind) || kind == "hook_outcome" || kind == "engine_exception" ||
         kind == "diagnostics_end";
}

struct Counters {
  std::unordered_map<std::string, long long> counts;
  core::Json hook_reasons = core::Json::object();

  long long count(const std::string& kind) const {
    auto found = counts.find(kind);
    return found == counts.end() ? 0 : found->second;
  }
};

std::string hook_reasons_text(const core::Json& reasons) {
  if (reasons.empty()) return "{}";
  std::string text = "{\n";
  bool first = true;
  for (const auto& [reason, count] : reasons.items()) {
    if (!first) text += ",\n";
    first = false;
    text += "  " + json_text(core::Json(reason)) + ": " + json_text(count);
  }
  return text + "\n}";
}

std::string summary_text(const Counters& c, const std::string& version) {
  std::string text = "# Диагностика полного цикла\n\n";
  text += "Версия: " + version + "\n\n";
  text += "Кликов заброса отправлено: " + std::to_string(c.count("cast_input_sent")) + "\n\n";
  text += "Команд R отправлено: " + std::to_string(c.count("line_r_input_sent")) + "\n\n";
  text += "Подсечек отправлено: " + std::to_string(c.count("hook_input_sent")) + "\n\n";
  text += "Кнопок результата нажато: " + std::to_string(c.count("result_input_sent")) + "\n\n";
  text += "Исключений: " + std::to_string(c.count("engine_exception")) + "\n\n";
  text += "Причины сообщений по подсечке (это сообщения, не количество волн):\n\n";
  text += hook_reasons_text(c.hook_reasons) + "\n\n";
  text += "timeline.csv — таблица событий; diagnostics.jsonl — полные данные; ui/ — снимки.\n";
  text +=
      "Подтверждение вытягивания смотри в summary.md / attempts.csv. Отправленный ввод не является подтверждением "
      "улова.\n";
  return text;
}

void count_record(Counters& c, const core::Json& record) {
  const std::string kind = core::json_str(record, "event");
  ++c.counts[kind];
  if (is_input_kind(kind)) {
    const core::Json* sent = core::json_find(record, "sent");
    ++c.counts[kind + ((sent && core::json_truthy(*sent)) ? "_sent" : "_rejected")];
  }
  if (kind == "hook_scan") {
    const core::Json* reason = core::json_find(record, "reason");
    std::string key = !reason ? "unknown" : reason->is_string() ? reason->get<std::string>() : json_text(*reason);
    core::Json& slot = c.hook_reasons[key];
    slot = slot.is_null() ? 1 : slot.get<long long>() + 1;
  }
}

}  // namespace

const std::string& readme_text() {
  static const std::string text =
      "Все времена в UTC. summary.md и attempts.csv — подсечка и её подтверждение.\n"
      "diagnostic_summary.md — итог полного цикла. timeline.csv — удобная таблица этапов.\n"
      "diagnostics.jsonl — все подробности: распознавание, отказ от действия, ввод, исключения.\n"
      "ui/ — только фрагменты интерфейса рыбалки; имя снимка указано в таблице и JSON.\n"
      "Снимок относится к кадру capture_monotonic; ввод мог быть отправлен позже.\n"
      "Заброс: cast_scan показывает цвет прицела/зелёное кольцо и причину ожидания; cast_input — был ли отправлен "
      "клик.\n"
      "Леска: line_read — что прочитано; line_r_input — отправлено ли R.\n"
      "Подсечка: hook_scan — почему ждём/пропускаем; hook_input — отправленный клик.\n"
      "Плашка: reel_control — рыбка, плашка, ошибка положения и удержание ЛКМ.\n"
      "hook_outcome — обнаружено ли вытягивание; result_input — выбор рыбы.\n"
      "engine_exception содержит полный стек ошибки.\n"
      "\n"
      "Причины: size_filter_rejected — недостаточный размер; waiting_for_peak_window —\n"
      "вершина вне зоны клика; wave_already_clicked — попытка уже была;\n"
      "large_confirmation_expired — большая волна давно не подтверждалась;\n"
      "duplicate_visual_frame/stale_visual_frame — шкала повторяется/зависла;\n"
      "line_ocr_not_recognized — цифры не прочитаны; target_already_passed — длина пройдена;\n"
      "target_exceeds_maximum — цель больше максимума; line_already_locked — уже закреплено;\n"
      "waiting_for_green_ring — круг ещё не зелёный; cast_already_clicked — в этом цикле клик был.\n"
      "\n"
      "Подробности сохраняются с периодическим выбором кадров и при смене причины.\n"
      "Количество сообщений не равно числу волн или числу игровых кадров.\n"
      "На снимки отведено 512 МиБ за сессию; после лимита текст продолжается.\n"
      "Нажатие не доказывает выдачу рыбы сервером.\n";
  return text;
}

const std::vector<std::string_view>& timeline_columns() {
  static const std::vector<std::string_view> columns = {
      "time_utc", "event",      "attempt_id",     "phase",         "action",     "reason",    "track_id",
      "score",    "green_ring", "green_sectors",  "aim_color",     "cast_ready", "current_m", "target_m",
      "locked",   "input_sent", "apex_px",        "height_px",     "width_px",   "fish_px",   "bar_px",
      "error_px", "mouse_held", "capture_age_ms", "motion_age_ms", "file",       "error"};
  return columns;
}

std::vector<core::Json> timeline_cells(const core::Json& record) {
  const std::vector<std::string_view>& columns = timeline_columns();
  std::vector<core::Json> cells;
  cells.reserve(columns.size());
  for (std::string_view column : columns) cells.push_back(core::json_member_or_null(record, column));

  const bool reel = core::json_str(record, "event") == "reel_control";
  const core::Json* observation = core::json_find(record, "observation");
  const bool has_observation = observation && core::json_truthy(*observation);
  auto set = [&](std::string_view column, core::Json value) {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == column) cells[i] = std::move(value);
  };
  set("reason", core::json_find(record, "reason") ? core::json_member_or_null(record, "reason")
                                                  : core::json_member_or_null(record, "source"));
  set("current_m", has_observation ? core::json_member_or_null(*observation, "current") : core::Json());
  set("target_m", core::json_member_or_null(record, "target"));
  set("locked", has_observation ? core::json_member_or_null(*observation, "locked") : core::Json());
  set("input_sent", core::json_member_or_null(record, "sent"));
  set("apex_px", core::json_member_or_null(record, "apex_distance"));
  set("height_px", core::json_member_or_null(record, "current_height"));
  set("width_px", core::json_member_or_null(record, "width"));
  set("fish_px", core::json_member_or_null(record, "fish"));
  set("bar_px", core::json_member_or_null(record, "bar"));
  set("error_px", reel ? core::json_member_or_null(record, "error") : core::Json());
  core::Json failure = core::json_find(record, "traceback") ? core::json_member_or_null(record, "traceback")
                                                            : core::json_member_or_null(record, "error");
  set("error", reel ? core::Json() : std::move(failure));
  return cells;
}

std::string snapshot_file_name(long long sequence, std::string_view label) {
  char number[32];
  std::snprintf(number, sizeof number, "%08lld", sequence);
  std::string name = std::string(number) + "_";
  std::optional<std::u32string> points = core::decode_utf8(label);
  if (!points) throw core::CodedError("invalid_label", "snapshot label is not UTF-8");
  for (char32_t c : *points) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    name += keep ? static_cast<char>(c) : '_';
  }
  return name + ".jpg";
}

void DiagnosticsWriter::run() {
  Counters counters;
  std::int64_t image_bytes = 0;
  bool image_limit_reported = false;
  std::unique_ptr<OutputStream> lines;
  std::unique_ptr<OutputStream> table;

  // A snapshot record becomes "ui_snapshot", "snapshot_budget_reached" or "snapshot_write_error";
  // false when the budget discards it. Its queue slot is given back in every case.
  auto handle_snapshot = [&](QueuedRecord& item) {
    core::Json& record = item.fields;
    bool keep = true;
    if (image_bytes >= max_image_bytes) {
      if (image_limit_reported) {
        keep = false;
      } else {
        image_limit_reported = true;
        record["event"] = "snapshot_budget_reached";
        record["bytes_saved"] = image_bytes;
      }
    } else {
      try {
        std::vector<unsigned char> jpeg;
        if (item.image.empty() || !cv::imencode(".jpg", item.image, jpeg, {cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY}))
          throw core::CodedError("jpeg_encoding", "JPEG encoding failed");
        const core::Json* label = core::json_find(record, "label");
        std::string name =
            snapshot_file_name(core::json_int(record, "sequence", 0),
                               label && label->is_string() ? label->get<std::string>()
                                                           : json_text(core::json_member_or_null(record, "label")));
        images.join(name)->write_bytes(std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
        image_bytes += static_cast<std::int64_t>(jpeg.size());
        record["event"] = "ui_snapshot";
        record["file"] = "ui/" + name;
      } catch (...) {
        record["event"] = "snapshot_write_error";
        record["error"] = one_line(core::describe(std::current_exception()));
      }
    }
    item.image.release();
    pending_images.release();
    return keep;
  };

  try {
    folder.join(README_NAME)->write_text(readme_text());
    lines = open_lines(folder, "diagnostics.jsonl");
    table = open_table(folder, "timeline.csv", timeline_columns());

    std::unique_ptr<OutputPath> summary_tmp = folder.join("diagnostic_summary.tmp");
    std::unique_ptr<OutputPath> summary = folder.join("diagnostic_summary.md");
    FlushCadence cadence(clock);
    auto flush_both = [&] {
      lines->flush();
      table->flush();
      cadence.flushed();
    };
    for (;;) {
      bool timed_out = false;
      std::optional<QueuedRecord> item = writer.next(cadence.wait_seconds(), timed_out);
      if (timed_out) {
        flush_both();
        continue;
      }
      if (!item || writer.abandoned()) break;
      if (core::json_str(item->fields, "event") == "_snapshot" && !handle_snapshot(*item)) continue;
      const core::Json& record = item->fields;
      lines->write(json_text(record) + "\n");
      table->write(csv_row(timeline_cells(record)));
      count_record(counters, record);
      const std::string kind = core::json_str(record, "event");
      bool milestone = is_milestone(kind);
      if (milestone) {
        publish(*summary_tmp, *summary, summary_text(counters, version));
      }
      if (cadence.due(milestone)) flush_both();
    }
    table->close();
    lines->close();
  } catch (...) {
    writer.fail(one_line(core::describe(std::current_exception())));
    log.exception("Full-cycle diagnostics writer failed");
    close_quietly(table);
    close_quietly(lines);
  }
}

}  // namespace reports
