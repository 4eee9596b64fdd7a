#include "reports/report_files.h"

#include <unordered_map>

#include "core/errors.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "reports/record_streams.h"
#include "reports/text_forms.h"

namespace reports {
namespace {

// Events after which the summary is rewritten (every event but "performance").
bool rewrites_summary(const std::string& name) {
  return name == "session" || name == "click_sent" || name == "attempt_result" || name == "reel_transition" ||
         name == "session_end" || name == "result_button_clicked";
}

// The key under which a result is counted: the text itself, or the JSON text of any other value.
std::string key_text(const core::Json& value) {
  return value.is_string() ? value.get<std::string>() : json_text(value);
}

struct ReportState {
  std::unordered_map<std::string, core::Json> attempts;  // attempt id (as JSON text) -> click_sent event
  core::Json outcomes = core::Json::object();
  long long transitions = 0;
  long long selected = 0;
};

std::string summary_text(const ReportState& s, const std::string& version) {
  std::string text = "# QUORVA FISH — отчёт сессии\n\n";
  text += "Версия: " + version + "\n\n";
  text += "Отправлено кликов: " + std::to_string(s.attempts.size()) + "\n\n";
  text += "Подтверждено переходов к вытягиванию: " + std::to_string(s.transitions) + "\n\n";
  text += "Нажатий кнопки результата: " + std::to_string(s.selected) + "\n\n";
  text += "Исходы отдельных попыток: " + json_text(s.outcomes) + "\n\n";
  text +=
      "Все времена имеют явную метку UTC. attempts.csv — одна строка на попытку; events.jsonl — полный поток "
      "событий с настройками и состоянием шкалы.\n\n";
  text +=
      "reel_observed: после одного клика распознаны два свежих кадра вытягивания. reel_observed_in_group: переход "
      "есть, но перед ним было несколько кликов; причинный клик не определён. unconfirmed_timeout: за 5 секунд "
      "перехода нет, это не распознавание слова MISS. stopped_before_confirmation: проверка прервана. Переход к "
      "вытягиванию и клик по результату не доказывают выдачу рыбы сервером.\n";
  return text;
}

std::string attempt_row(const core::Json& result, const core::Json& click) {
  const std::vector<std::string_view>& columns = attempt_columns();
  const core::Json details = core::json_member_or_null(click, "details");
  std::vector<core::Json> cells;
  cells.reserve(columns.size());
  for (std::string_view column : columns) cells.push_back(core::json_member_or_null(details, column));
  cells[0] = core::json_member_or_null(result, "attempt_id");
  cells[1] = core::json_member_or_null(click, "time_utc");
  cells[2] = core::json_member_or_null(result, "result");
  cells[3] = core::json_member_or_null(result, "after_click_ms");
  const core::Json* candidates = core::json_find(result, "candidate_attempt_ids");
  cells[19] = json_text(candidates ? *candidates : core::Json::array());
  cells[20] = json_text(details);
  cells[21] = json_text(core::json_member_or_null(click, "info"));
  return csv_row(cells);
}

}  // namespace

const std::vector<std::string_view>& attempt_columns() {
  static const std::vector<std::string_view> columns = {
      "attempt_id",    "click_time_utc",        "result",       "after_click_ms", "position", "repeat",
      "shade_filter",  "shade_ratio",           "shade_kind",   "shade_ok",       "height",   "width",
      "height_ratio",  "small_pulse_height",    "size_method",  "frame_age_ms",   "velocity", "projected_distance",
      "click_late_ms", "candidate_attempt_ids", "details_json", "vision_json"};
  return columns;
}

void write_report_files(WriterThread& writer, const OutputPath& folder, const std::string& version,
                        const core::Clock& clock) {
  ReportState state;
  std::unique_ptr<OutputStream> events;
  std::unique_ptr<OutputStream> table;
  try {
    events = open_lines(folder, "events.jsonl");
    table = open_table(folder, "attempts.csv", attempt_columns());

    std::unique_ptr<OutputPath> summary_tmp = folder.join("summary.tmp");
    std::unique_ptr<OutputPath> summary = folder.join("summary.md");
    FlushCadence cadence(clock);
    for (;;) {
      bool timed_out = false;
      std::optional<QueuedRecord> item = writer.next(cadence.wait_seconds(), timed_out);
      if (timed_out) {
        events->flush();
        cadence.flushed();
        continue;
      }
      if (!item || writer.abandoned()) break;
      core::Json& event = item->fields;
      events->write(json_text(event) + "\n");
      const std::string name = core::json_str(event, "event");
      if (name == "click_sent") {
        std::string id = json_text(core::json_member_or_null(event, "attempt_id"));
        state.attempts[id] = std::move(event);
      } else if (name == "reel_transition") {
        ++state.transitions;
      } else if (name == "result_button_clicked") {
        ++state.selected;
      } else if (name == "attempt_result") {
        std::string id = json_text(core::json_member_or_null(event, "attempt_id"));
        auto found = state.attempts.find(id);
        if (found == state.attempts.end())
          throw core::CodedError("unknown_attempt", "attempt_result without click_sent: attempt_id " + id);
        table->write(attempt_row(event, found->second));
        table->flush();
        core::Json& count = state.outcomes[key_text(core::json_member_or_null(event, "result"))];
        count = count.is_null() ? 1 : count.get<long long>() + 1;
      }
      bool milestone = rewrites_summary(name);
      if (milestone) {
        publish(*summary_tmp, *summary, summary_text(state, version));
      }
      if (cadence.due(milestone)) {
        events->flush();
        cadence.flushed();
      }
    }
    table->close();
    events->close();
  } catch (...) {
    close_quietly(table);
    close_quietly(events);
    throw;
  }
}

}  // namespace reports
