// The rod page in both languages and every theme, the equipment picker and the help dialog, written
// to <build>/screens/ for review.
#include <gtest/gtest.h>

#include <string>

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "gui/equipment_picker.h"
#include "gui/gui_themes.h"
#include "gui/rod_page.h"
#include "modal_driver.h"
#include "support/save_screen.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::drive_modal;
using test_support::type_text;
using test_support::WindowFixture;

void shoot(QWidget& widget, const std::string& name) {
  QCoreApplication::processEvents();  // a rebuilt tree of a shown window is shown by a queued call
  test_support::save_drawn_screen(widget, QString::fromStdString(name));
}

void scroll_to_end(QScrollArea* area) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

OrlimWindow& rod_window(WindowFixture& fixture, const core::Json& prefs = core::Json::object()) {
  if (!prefs.empty()) fixture.store_prefs(prefs);
  OrlimWindow& window = fixture.make_window();
  window.show();
  window.navigate("rod");
  return window;
}

TEST(Screens, RodPage) {
  {
    WindowFixture fixture;
    shoot(rod_window(fixture), "rod-page");
  }
  {
    WindowFixture fixture;
    shoot(rod_window(fixture, {{"language", "ru"},
                               {"rod_profile",
                                {{"enabled", true},
                                 {"bait_any", true},
                                 {"reel", "Котушка «Нюхач волосіні» з дуже довгою назвою, яку не вмістити"},
                                 {"replace", {{"sinker", false}}}}}}),
          "rod-page-ru-any-bait");
  }
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture, {{"theme", "sunset"}});
  fixture.worker->is_running = true;
  window.equipment_message = "Волосінь: Вікно снастей зникло.";
  window.render();
  QCoreApplication::processEvents();
  scroll_to_end(window.frame->findChild<QScrollArea*>());
  shoot(window, "rod-page-busy-notice");
}

TEST(Screens, RodPageInEveryTheme) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  for (std::string_view theme : themes::ORDER) {
    window.set_theme(std::string(theme));
    shoot(window, "theme-" + std::string(theme));
  }
}

// Opens the picker of `part` from the page and shoots it after `prepare`.
void shoot_picker(OrlimWindow& window, const char* part, const std::string& name,
                  const std::function<void(EquipmentPicker&)>& prepare) {
  EXPECT_TRUE(drive_modal(
      window,
      [&] {
        QTest::mouseClick(window.frame->findChild<QPushButton*>(QStringLiteral("choose_") + QLatin1StringView(part)),
                          Qt::LeftButton);
      },
      [&](QDialog& dialog) {
        auto& picker = dynamic_cast<EquipmentPicker&>(dialog);
        prepare(picker);
        shoot(picker, name);
        picker.reject();
      }))
      << name;
}

TEST(Screens, EquipmentPicker) {
  WindowFixture fixture;
  OrlimWindow& window =
      rod_window(fixture, {{"rod_profile", {{"reel", "Котушка «Моя власна котушка з дуже довгою назвою»"}}}});
  shoot_picker(window, "reel", "picker-reel", [](EquipmentPicker&) {});
  shoot_picker(window, "reel", "picker-reel-custom-current",
               [](EquipmentPicker& picker) { scroll_to_end(picker.scroll()); });
  shoot_picker(window, "hook", "picker-hook-12",
               [](EquipmentPicker& picker) { type_text(picker.search(), QStringLiteral("12")); });
  shoot_picker(window, "hook", "picker-empty",
               [](EquipmentPicker& picker) { type_text(picker.search(), QStringLiteral("гачок 12")); });
  shoot_picker(window, "bait", "picker-custom", [](EquipmentPicker& picker) { picker.toggle_custom(); });
  window.set_language("ru");
  window.set_theme("purple");
  shoot_picker(window, "sinker", "picker-sinker-ru", [](EquipmentPicker&) {});
}

TEST(Screens, RodHelp) {
  for (const auto& [lang, theme] : {std::pair{"uk", "green"}, std::pair{"ru", "ice"}}) {
    WindowFixture fixture;
    OrlimWindow& window = rod_window(fixture, {{"language", lang}, {"theme", theme}});
    EXPECT_TRUE(drive_modal(
        window, [&] { rod_page::show_rod_help(window); },
        [&](QDialog& dialog) {
          shoot(dialog, std::string("rod-help") + (std::string(lang) == "uk" ? "" : "-ru"));
          dialog.accept();
        }));
  }
}

}  // namespace
}  // namespace gui
