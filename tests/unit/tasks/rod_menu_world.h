#pragma once
// A small menu world for the rod automation: the game's equipment screens painted from the world's
// state and served by the fake grabber; the fake injector's events drive the world (G opens the
// menu, a click on a slot opens its list, a click on a row equips the item, the wheel scrolls, Esc
// closes); a text reader scripted by the world answers per region, unless the run reads the
// painted frames with the platform's real recognition; `now` comes from the test.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "scene/scene.h"
#include "scene/text_element.h"
#include "support/fake_text_recognizer.h"
#include "tasks/chore_rig.h"
#include "tasks/rod_automation.h"

namespace rod_world {

using tasks::Part;
using tasks::RodAutomation;
using tasks::RodState;
using tasks_test::kReferenceBox;

inline constexpr double kStep = 0.0625;  // the engine's pace in these worlds, exact in binary
inline constexpr const char* kPartWords[] = {"котушка", "волосінь", "грузило", "гачок", "наживка"};

struct Item {
  std::string text;  // the tooltip's lines, separated by '\n'
  std::string bait;  // a pictured bait's name, or empty for a generic picture
};

// Recognition scripted by the world: the message band (read at scale 2, 1280 wide) or the item
// description under the hovered row.
class ScriptedReader final : public platform::TextRecognizer {
 public:
  explicit ScriptedReader(std::function<std::vector<platform::TextLine>(const cv::Mat&)> answer)
      : answer_(std::move(answer)) {}
  std::vector<platform::TextLine> recognize(const cv::Mat& bgr) override { return answer_(bgr); }

 private:
  std::function<std::vector<platform::TextLine>(const cv::Mat&)> answer_;
};

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The game's equipment screens and how they answer the input.
struct MenuWorld {
  bool warning = false;
  bool menu = false;
  std::array<bool, 5> missing{};
  std::array<std::vector<Item>, 5> stock;
  std::optional<int> list;
  int scroll = 0;
  cv::Point cursor{-1, -1};
  // The game's behaviour.
  bool g_opens = true;
  bool esc_closes = true;
  bool equip_fixes = true;
  bool slot_click_closes_menu = false;
  bool hide_slot = false;              // the slots are painted away (the vision finds none)
  std::optional<std::string> message;  // replaces the missing-parts line that is read
  int message_reads = 0;
  int item_reads = 0;

  bool any_missing() const { return std::find(missing.begin(), missing.end(), true) != missing.end(); }

  std::string message_text() const {
    if (message) return *message;
    std::string text;
    for (int i = 0; i < 5; ++i) {
      if (!missing[static_cast<std::size_t>(i)]) continue;
      text += text.empty() ? "Не вистачає: " : ", ";
      text += kPartWords[i];
    }
    return text;
  }

  int visible_rows(int slot) const {
    int rows = 0;
    while (scene::rod_row_rect(slot, {0, 0}, rows).br().y <= 1050) ++rows;
    return rows;
  }

  // The stock index under the cursor in the open list.
  std::optional<int> hovered() const {
    if (!menu || !list) return std::nullopt;
    const auto& items = stock[static_cast<std::size_t>(*list)];
    for (int r = 0; r < visible_rows(*list) && scroll + r < static_cast<int>(items.size()); ++r)
      if (scene::rod_row_rect(*list, {0, 0}, r).contains(cursor)) return scroll + r;
    return std::nullopt;
  }

  scene::Scene scene() const {
    scene::Scene s;
    s.noise_sigma = 1.5;
    s.seed = 11;
    if (warning && !menu) s.rod_warning = scene::kRodWarningAt;
    if (!menu) return s;
    scene::RodMenu m;
    m.missing = any_missing();
    m.message = message_text();
    for (std::size_t i = 0; i < 5; ++i) m.slots[i] = missing[i] ? scene::RodSlotLook::empty : scene::RodSlotLook::item;
    if (hide_slot) m.shift = {0, -400};
    if (list) {
      scene::RodItemList rows;
      rows.slot = *list;
      rows.scroll = scroll;
      for (const Item& item : stock[static_cast<std::size_t>(*list)]) rows.rows.push_back({false, item.bait});
      m.list = rows;
    }
    s.rod_menu = m;
    return s;
  }

  // The scene with the hovered item's description in a panel beside its row, as the game shows it.
  cv::Mat paint() const {
    cv::Mat frame = scene::paint(scene());
    if (const std::optional<int> row = hovered()) {
      const std::vector<std::string> lines = split_lines(stock[static_cast<std::size_t>(*list)][*row].text);
      const cv::Rect slot = scene::rod_slot_rect(*list, {0, 0});
      const cv::Rect panel(std::max(10, slot.x - 530), std::min(slot.y + 80, 700), 500,
                           32 + 48 * static_cast<int>(lines.size()));
      cv::rectangle(frame, panel, cv::Scalar(36, 32, 30), cv::FILLED);
      cv::rectangle(frame, panel, cv::Scalar(120, 120, 120), 2);
      const scene::TextStyle style{scene::TextFont::sans, 24, {225, 225, 225}, 0, {}};
      for (std::size_t i = 0; i < lines.size(); ++i)
        scene::draw_text(frame, lines[i], panel.tl() + cv::Point(16, 16 + 48 * static_cast<int>(i)), style);
    }
    return frame;
  }

  std::vector<platform::TextLine> read(const cv::Mat& image) {
    if (image.cols == 1280) {
      ++message_reads;
      const std::string text = menu && any_missing() ? message_text() : std::string();
      return test_support::text_lines(text.empty() ? std::vector<std::string>{} : split_lines(text));
    }
    ++item_reads;
    const std::optional<int> row = hovered();
    if (!row) return {};
    return test_support::text_lines(split_lines(stock[static_cast<std::size_t>(*list)][*row].text));
  }

  void click() {
    if (!menu) return;
    if (const std::optional<int> row = hovered()) {
      if (equip_fixes) missing[static_cast<std::size_t>(*list)] = false;
      list.reset();
      return;
    }
    for (int i = 0; i < 5; ++i) {
      if (hide_slot || !scene::rod_slot_rect(i, {0, 0}).contains(cursor)) continue;
      if (slot_click_closes_menu) {
        menu = false;
        return;
      }
      list = i;
      scroll = 0;
    }
  }

  void apply(const std::string& event) {
    int x = 0, y = 0;
    if (event == "key 0x22 flags=0x0008") {
      if (g_opens) menu = true;
    } else if (event == "key 0x01 flags=0x0008") {
      if (esc_closes) menu = false, list.reset();
    } else if (std::sscanf(event.c_str(), "cursor %d,%d", &x, &y) == 2) {
      cursor = {x, y};
    } else if (event == "left down") {
      click();
    } else if (event.rfind("wheel", 0) == 0 && list) {
      const int items = static_cast<int>(stock[static_cast<std::size_t>(*list)].size());
      scroll = std::min(scroll + 1, std::max(0, items - visible_rows(*list)));
    }
    if (menu) warning = false;
  }
};

inline core::Json profile_json(std::function<void(core::Json&)> change = {}) {
  core::Json settings{{"enabled", true}, {"hook", "Гачок №12"}, {"bait", "Хліб"}, {"fallback_any", false}};
  if (change) change(settings);
  return settings;
}

// The automation, its world and the engine's side of each step.
struct MenuRun {
  // `real_text`: the painted frames are read by the platform's text recognition.
  explicit MenuRun(const core::Json& settings = profile_json(), bool real_text = false)
      : rod(settings, &rig.channel, rig.log, real_text ? vision::ScreenText::EngineMaker() : scripted()) {}

  bool step(std::string_view phase = "unknown") {
    const std::string look = core::dumps(world_key());
    if (look != painted_) {
      rig.screen.set_screen(world.paint());
      painted_ = look;
    }
    rod.set_observe_alerts(rig.channel.observe_alerts());
    const bool owned = rod.tick(rig.screen, kReferenceBox, rig.input, now, phase);
    const auto events = rig.injector.events();
    for (std::size_t i = consumed_; i < events.size(); ++i) world.apply(events[i]);
    rig.release_taps();  // what the watchdog does once a tap's time is over
    consumed_ = rig.injector.events().size();
    save_frame();
    now += kStep;
    return owned;
  }
  // Steps until `done` holds after a step (true) or `seconds` have passed (false).
  bool run_until(const std::function<bool()>& done, double seconds = 20.0) {
    for (const double end = now + seconds; now < end;) {
      step();
      if (done()) return true;
    }
    return false;
  }
  bool run_until_state(RodState state, double seconds = 20.0) {
    return run_until([&] { return rod.progress().state == state; }, seconds);
  }

  // The "equipment" sub-events so far.
  std::vector<std::string> sub_events() const {
    std::vector<std::string> names;
    for (const core::Json& e : rig.channel.events())
      if (e["event"] == "equipment") names.push_back(e["event_name"].get<std::string>());
    return names;
  }
  std::vector<core::Json> named(const std::string& event) const {
    std::vector<core::Json> out;
    for (const core::Json& e : rig.channel.events())
      if (e["event"] == event) out.push_back(e);
    return out;
  }
  int key_downs(unsigned scan) const { return rig.key_downs(scan); }

  core::Json world_key() const {
    return core::Json{{"w", world.warning},   {"m", world.menu},
                      {"x", world.missing},   {"l", world.list ? *world.list : -1},
                      {"s", world.scroll},    {"c", {world.cursor.x, world.cursor.y}},
                      {"h", world.hide_slot}, {"t", world.message ? *world.message : "-"}};
  }

  // With QF_TEST_OUTPUT set, every step's frame and the event trace go to that folder.
  void save_frame() {
    const char* folder = std::getenv("QF_TEST_OUTPUT");
    if (!folder || !*folder) return;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::path(folder) / "rod_automation" / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::create_directories(dir);
    char name[32];
    std::snprintf(name, sizeof name, "%04d.png", frames_++);
    cv::imwrite((dir / name).string(), world.paint());
    std::ofstream trace(dir / "events.jsonl", std::ios::trunc);
    for (const core::Json& e : rig.channel.events()) trace << core::dumps(e, core::DumpOptions::raw_utf8()) << "\n";
  }

  tasks_test::ChoreRig rig;
  MenuWorld world;
  RodAutomation rod;
  double now = 200.0;

 private:
  vision::ScreenText::EngineMaker scripted() {
    return
        [this] { return std::make_unique<ScriptedReader>([this](const cv::Mat& image) { return world.read(image); }); };
  }

  std::string painted_;
  std::size_t consumed_ = 0;
  int frames_ = 0;
};

inline constexpr unsigned kScanG = 0x22, kScanEsc = 0x01;

}  // namespace rod_world
