#include "gui/rod_page.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/json.h"
#include "gui/gui_themes.h"
#include "gui/switch_button.h"
#include "modal_driver.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::drive_modal;
using test_support::run_deferred_deletes;
using test_support::WindowFixture;

const QString kHelpTip = QStringLiteral("Як це працює / Как это работает");

template <class Widget = QWidget>
Widget* named(OrlimWindow& window, const QString& name) {
  auto* found = window.frame->findChild<Widget*>(name);
  EXPECT_NE(found, nullptr) << name.toStdString();
  return found;
}

QPushButton* with_text(OrlimWindow& window, const QString& text) {
  for (QPushButton* button : window.frame->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

QPushButton* help_button(OrlimWindow& window) {
  for (QPushButton* button : window.frame->findChildren<QPushButton*>()) {
    if (button->toolTip() == kHelpTip) return button;
  }
  return nullptr;
}

// The title label inside a part's item button.
QLabel* title_of(OrlimWindow& window, const char* part) {
  return named<QPushButton>(window, QStringLiteral("choose_") + QLatin1StringView(part))->findChild<QLabel*>();
}

core::Json stored_rod(const WindowFixture& fixture) {
  return fixture.stored_prefs().value("rod_profile", core::Json());
}

// A window on the rod page, shown so that clicks land on laid-out widgets.
OrlimWindow& rod_window(WindowFixture& fixture) {
  OrlimWindow& window = fixture.make_window();
  window.show();
  window.navigate("rod");
  QCoreApplication::processEvents();  // a rebuilt tree of a shown window is shown by a queued call
  return window;
}

const core::Json kDefaults = core::Json::parse(R"({
  "enabled": false, "reel": "Котушка «Голяк»", "line": "Волосінь «Шнурок»", "sinker": "Грузило 25г",
  "hook": "Гачок №12", "bait": "Кукурудза", "bait_any": false, "fallback_any": true,
  "replace": {"reel": true, "line": true, "sinker": true, "hook": true, "bait": true}})");

TEST(RodPage, WithoutAStoredProfileShowsTheDefaults) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  EXPECT_FALSE(named<Switch>(window, "rodAutoReplace")->isChecked());
  EXPECT_TRUE(named<Switch>(window, "rodFallbackAny")->isChecked());
  for (const char* part : {"reel", "line", "sinker", "hook", "bait"}) {
    EXPECT_TRUE(named<Switch>(window, QStringLiteral("replace_") + QLatin1StringView(part))->isChecked()) << part;
    EXPECT_TRUE(named<QPushButton>(window, QStringLiteral("choose_") + QLatin1StringView(part))->isEnabled());
  }
  EXPECT_EQ(with_text(window, "Конкретна")->property("kind"), QStringLiteral("selected"));
  EXPECT_EQ(with_text(window, "Будь-яка")->property("kind"), QStringLiteral("normal"));
  EXPECT_EQ(title_of(window, "reel")->text(), QStringLiteral("Голяк"));
  EXPECT_EQ(named<QPushButton>(window, "choose_reel")->toolTip(), QStringLiteral("Котушка «Голяк»"));
  EXPECT_EQ(title_of(window, "hook")->text(), QStringLiteral("№12"));
  EXPECT_FALSE(fixture.prefs_stored());
}

TEST(RodPage, EveryControlStoresItsFieldAndRebuildsAsItShould) {
  struct Case {
    const char* control;  // object name, or the text of a bait mode button
    const char* pointer;  // JSON pointer of the stored field
    core::Json stored;
    bool rebuilt;
  };
  const std::vector<Case> cases = {
      {"rodAutoReplace", "/enabled", true, true},      {"rodFallbackAny", "/fallback_any", false, false},
      {"Будь-яка", "/bait_any", true, true},           {"Конкретна", "/bait_any", false, true},
      {"replace_line", "/replace/line", false, false}, {"replace_bait", "/replace/bait", false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.control);
    WindowFixture fixture;
    OrlimWindow& window = rod_window(fixture);
    QPointer<QFrame> before = window.frame;
    QScrollBar* bar = window.frame->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);  // the page scrolls, so a kept page keeps its position
    bar->setValue(bar->maximum());
    QAbstractButton* control = window.frame->findChild<QAbstractButton*>(test.control);
    if (control == nullptr) control = with_text(window, test.control);
    QTest::mouseClick(control, Qt::LeftButton);

    core::Json expected = kDefaults;
    expected[core::Json::json_pointer(test.pointer)] = test.stored;
    EXPECT_EQ(stored_rod(fixture), expected);
    EXPECT_EQ(window.prefs["rod_profile"], expected);
    EXPECT_EQ(window.frame != before, test.rebuilt);
    if (!test.rebuilt) {
      EXPECT_EQ(bar->value(), bar->maximum());
    }
  }
}

TEST(RodPage, AFieldStoredWithoutARebuildSurvivesTheNextStore) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  QTest::mouseClick(named<Switch>(window, "rodFallbackAny"), Qt::LeftButton);
  QTest::mouseClick(named<Switch>(window, "replace_hook"), Qt::LeftButton);  // from the same old page
  QTest::mouseClick(named<Switch>(window, "rodAutoReplace"), Qt::LeftButton);
  const core::Json stored = stored_rod(fixture);
  EXPECT_EQ(stored["fallback_any"], false);
  EXPECT_EQ(stored["replace"]["hook"], false);
  EXPECT_EQ(stored["enabled"], true);
  EXPECT_FALSE(named<Switch>(window, "rodFallbackAny")->isChecked());  // the rebuilt page reads them back
  EXPECT_FALSE(named<Switch>(window, "replace_hook")->isChecked());
}

TEST(RodPage, StoresGoThroughTheCompletedProfile) {
  WindowFixture fixture;
  // Unknown fields go, names are trimmed and odd flags read as the profile reads them.
  fixture.store_prefs(core::Json::parse(R"({"rod_profile": {"colour": "red", "reel": "  Котушка «Змотай»\t",
      "line": "", "replace": {"sinker": "yes", "spoon": true}, "enabled": 1}})"));
  OrlimWindow& window = fixture.make_window();
  window.navigate("rod");
  rod_page::set_value(window, "hook", " Гачок №2 ", false);
  core::Json expected = kDefaults;
  expected["reel"] = "Котушка «Змотай»";
  expected["hook"] = " Гачок №2 ";  // stored as given; the next read trims it
  expected["replace"]["sinker"] = false;
  EXPECT_EQ(stored_rod(fixture), expected);
  EXPECT_EQ(stored_rod(fixture).dump(), expected.dump());  // the profile's own key order

  rod_page::set_part(window, tasks::Part::reel, false);
  expected["hook"] = "Гачок №2";
  expected["replace"]["reel"] = false;
  EXPECT_EQ(stored_rod(fixture), expected);

  rod_page::set_value(window, "note", "free text");  // a key the profile lacks is stored all the same
  expected["note"] = "free text";
  EXPECT_EQ(stored_rod(fixture), expected);
}

TEST(RodPage, ItemNamesOfOneToEightyCodePointsAreStored) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  const std::string eighty = QStringLiteral("ї").repeated(80).toStdString();
  for (const std::string& refused : {std::string(), eighty + "ї"}) {
    QPointer<QFrame> before = window.frame;
    rod_page::set_value(window, "line", refused);
    EXPECT_FALSE(fixture.prefs_stored());
    EXPECT_EQ(window.frame, before);
  }
  rod_page::set_value(window, "line", eighty);
  EXPECT_EQ(stored_rod(fixture)["line"], eighty);
  EXPECT_EQ(window.prefs["rod_profile"]["line"], eighty);
}

TEST(RodPage, AnyBaitShowsItsTextOnADisabledButton) {
  for (const auto& [lang, any_text, mode] : {std::tuple{"uk", "Будь-яка наживка із запасів", "Будь-яка"},
                                             std::tuple{"ru", "Любая наживка из запасов", "Любая"}}) {
    WindowFixture fixture;
    fixture.store_prefs(core::Json{{"language", lang}, {"rod_profile", {{"bait_any", true}, {"bait", "Хліб"}}}});
    OrlimWindow& window = rod_window(fixture);
    auto* bait = named<QPushButton>(window, "choose_bait");
    EXPECT_FALSE(bait->isEnabled());
    EXPECT_EQ(title_of(window, "bait")->text(), QString::fromUtf8(any_text));
    EXPECT_EQ(bait->toolTip(), QStringLiteral("Хліб"));
    EXPECT_EQ(with_text(window, QString::fromUtf8(mode))->property("kind"), QStringLiteral("selected"));
    EXPECT_TRUE(named<QPushButton>(window, "choose_reel")->isEnabled());
  }
}

TEST(RodPage, LongTitlesAreElidedAndTooltipsStayWhole) {
  WindowFixture fixture;
  const QString long_name = QStringLiteral("Котушка «") + QStringLiteral("Ш").repeated(70) + QStringLiteral("»");
  const QString markup = QStringLiteral("<img src=\"/etc/passwd\"><b>Хліб</b>");
  fixture.store_prefs(core::Json{
      {"rod_profile", {{"reel", long_name.toStdString()}, {"bait", QStringLiteral("Ж").repeated(80).toStdString()}}}});
  OrlimWindow& window = rod_window(fixture);
  for (const auto& [part, width] : {std::pair{"reel", 190}, std::pair{"bait", 390}}) {
    QLabel* title = title_of(window, part);
    EXPECT_EQ(title->font().pixelSize(), 12) << part;  // measured with the size the label draws at
    EXPECT_TRUE(title->text().endsWith(QStringLiteral("…"))) << part;
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), width) << part;
    EXPECT_GT(QFontMetrics(title->font()).horizontalAdvance(title->text()), width - 30) << part;
  }
  EXPECT_EQ(named<QPushButton>(window, "choose_reel")->toolTip(), long_name);

  // A name that looks like markup is shown as the text it is.
  rod_page::set_value(window, "bait", markup.toStdString());
  EXPECT_EQ(title_of(window, "bait")->textFormat(), Qt::PlainText);
  EXPECT_EQ(title_of(window, "bait")->text(), markup);
  EXPECT_EQ(named<QPushButton>(window, "choose_bait")->toolTip(),
            QStringLiteral("<p style=\"white-space:pre\">") + markup.toHtmlEscaped() + QStringLiteral("</p>"));
}

TEST(RodPage, WhileAWorkerRunsOnlyHelpWorksAndStoresDoNothing) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  QPointer<QFrame> before = window.frame;
  QPointer<Switch> old_master = named<Switch>(window, "rodAutoReplace");
  QPointer<Switch> old_replace = named<Switch>(window, "replace_reel");
  fixture.worker->is_running = true;
  QTest::mouseClick(old_master, Qt::LeftButton);  // switches built before the start
  QTest::mouseClick(old_replace, Qt::LeftButton);
  rod_page::set_value(window, "reel", "Котушка «Змотай»");
  EXPECT_FALSE(fixture.prefs_stored());
  EXPECT_EQ(window.frame, before);

  window.render();
  QPushButton* help = help_button(window);
  ASSERT_NE(help, nullptr);
  for (QAbstractButton* control : window.frame->findChild<QScrollArea*>()->findChildren<QAbstractButton*>()) {
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString() << control->text().toStdString();
  }
  EXPECT_TRUE(help->isEnabled());
  EXPECT_TRUE(drive_modal(
      window, [&] { QTest::mouseClick(help, Qt::LeftButton); }, [](QDialog& dialog) { dialog.accept(); }));
}

TEST(RodPage, TheNoticeShowsOnlyWhenThereIsOne) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  const auto notices = [&window] {
    QStringList texts;
    for (QLabel* label : window.frame->findChildren<QLabel*>()) {
      if (label->styleSheet().contains(QStringLiteral("#F4B19E"))) texts << label->text();
    }
    return texts;
  };
  EXPECT_EQ(notices(), QStringList());
  window.equipment_message = "Волосінь: <b>menu_lost</b>";
  window.render();
  ASSERT_EQ(notices(), QStringList{QStringLiteral("Волосінь: <b>menu_lost</b>")});
  for (QLabel* label : window.frame->findChildren<QLabel*>()) {
    if (label->styleSheet().contains(QStringLiteral("#F4B19E"))) {
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
      EXPECT_TRUE(label->wordWrap());
    }
  }
}

TEST(RodPage, HelpDialogShowsTheTextsOfTheLanguageInTheAccent) {
  struct Case {
    const char* lang;
    const char* theme;
    QString title, flow, close;
  };
  const std::vector<Case> cases = {
      {"uk", "green", "Вудка", "Обрив → G → відсутні деталі → перевірка → Esc → автозаброс.", "Закрити"},
      {"ru", "ocean", "Удочка", "Обрыв → G → недостающие детали → проверка → Esc → автозаброс.", "Закрыть"},
      {"ru", "gold", "Удочка", "Обрыв → G → недостающие детали → проверка → Esc → автозаброс.", "Закрыть"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.lang) + " " + test.theme);
    WindowFixture fixture;
    fixture.store_prefs(core::Json{{"language", test.lang}, {"theme", test.theme}});
    OrlimWindow& window = rod_window(fixture);
    const QString accent = QString::fromLatin1(themes::palette(test.theme).accent());
    QPointer<QDialog> seen;
    EXPECT_TRUE(drive_modal(
        window, [&] { QTest::mouseClick(help_button(window), Qt::LeftButton); },
        [&](QDialog& dialog) {
          seen = &dialog;
          EXPECT_EQ(window.capture, &dialog);
          EXPECT_EQ(dialog.size(), QSize(430, 300));
          const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
          ASSERT_EQ(labels.size(), 4);
          EXPECT_EQ(labels[0]->text(), test.title);
          EXPECT_EQ(labels[2]->text(), test.flow);
          EXPECT_TRUE(labels[2]->styleSheet().contains(QStringLiteral("color:") + accent));
          for (QLabel* paragraph : {labels[1], labels[3]}) {
            EXPECT_TRUE(paragraph->styleSheet().contains(QStringLiteral("color:#A9BFC6")));
            EXPECT_TRUE(paragraph->wordWrap());
          }
          EXPECT_TRUE(
              labels[1]->text().startsWith(test.lang == std::string("ru") ? "Имена предметов" : "Назви предметів"));
          QPushButton* close = dialog.findChild<QPushButton*>();
          EXPECT_EQ(close->text(), test.close);
          QTest::mouseClick(close, Qt::LeftButton);
        }));
    EXPECT_EQ(window.capture, nullptr);
    run_deferred_deletes();
    EXPECT_EQ(seen, nullptr);
  }
}

int pixels_of(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).rgb() == colour.rgb();
  }
  return count;
}

TEST(RodPage, ALiveThemeChangeLeavesNoTraceOfTheOldAccent) {
  WindowFixture fixture;
  OrlimWindow& window = rod_window(fixture);
  QString old_accent = window.accent();
  for (std::size_t next = 1; next < themes::ORDER.size(); ++next) {
    const std::string_view theme = themes::ORDER[next];
    SCOPED_TRACE(std::string(theme));
    window.set_theme(std::string(theme));
    run_deferred_deletes();
    QCoreApplication::processEvents();
    const QString accent = window.accent();
    ASSERT_NE(accent, old_accent);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      EXPECT_FALSE(widget->styleSheet().contains(old_accent, Qt::CaseInsensitive))
          << widget->objectName().toStdString();
    }
    const QImage shot = window.grab().toImage();
    EXPECT_GT(pixels_of(shot, QColor(accent)), 100);
    EXPECT_EQ(pixels_of(shot, QColor(old_accent)), 0);
    old_accent = accent;
  }
}

}  // namespace
}  // namespace gui
