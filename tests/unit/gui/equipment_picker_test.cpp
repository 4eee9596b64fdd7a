#include "gui/equipment_picker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "gui/modal_slot.h"
#include "gui/orlim_icons.h"
#include "modal_driver.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

using test_support::drive_modal;
using test_support::run_deferred_deletes;
using test_support::type_text;
using test_support::WindowFixture;

// One card of the grid as the user sees it.
struct Card {
  int row;
  int column;
  QString title;
  QString detail;
  QString kind;
  bool check;
  QPushButton* button;
};

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); }

QGridLayout& grid_of(const EquipmentPicker& picker) {
  return *static_cast<QGridLayout*>(picker.scroll()->widget()->layout());
}

std::vector<Card> cards_of(const EquipmentPicker& picker) {
  std::vector<Card> cards;
  QGridLayout& grid = grid_of(picker);
  for (int i = 0; i < grid.count(); ++i) {
    auto* button = qobject_cast<QPushButton*>(grid.itemAt(i)->widget());
    if (button == nullptr) continue;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid.getItemPosition(i, &row, &column, &rows, &columns);
    // Glyph, title, detail and, on the current card, the check: in the order they were made.
    const QList<QLabel*> labels = button->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (QLabel* label : labels) EXPECT_TRUE(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    cards.push_back({row, column, labels.at(1)->text(), labels.at(2)->text(), button->property("kind").toString(),
                     labels.size() == 4, button});
  }
  return cards;
}

QStringList titles_of(const EquipmentPicker& picker) {
  QStringList titles;
  for (const Card& card : cards_of(picker)) titles << card.title;
  return titles;
}

// The picker built as the rod page builds it, shown, with `search` typed into its search field.
std::unique_ptr<EquipmentPicker> typed(OrlimWindow& window, tasks::Part part, const std::string& current,
                                       const QString& search) {
  auto picker = std::make_unique<EquipmentPicker>(window, part, current);
  picker->show();
  picker->search()->setFocus();
  type_text(picker->search(), search);
  settle();
  return picker;
}

TEST(EquipmentPicker, CaptionShortensItemNames) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"Котушка «Іржаве відро»", "Іржаве відро"},
      {"Волосінь «Шнурок»", "Шнурок"},
      {"Грузило 250г", "250г"},
      {"Гачок №12", "№12"},
      {"Кукурудза", "Кукурудза"},
      {"Котушка «Моя»", "Моя"},
      {"котушка «X»", "котушка «X"},              // the word counts in exact case only
      {"Гачок", ""},                              // a bare word leaves nothing
      {"Гачок\u00A0\t№2", "№2"},                  // any white space after the word goes with it
      {" «Хліб» ", "Хліб"},                       // guillemets and blanks at both ends
      {"Волосінь «A» «B»", "A» «B"},              // inner ones stay
      {"«Хліб»\t", "Хліб»\t"},                    // only the blank U+0020 is trimmed
      {"Стара Котушка «Y»", "Стара Котушка «Y"},  // the word only at the very start
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(equipment_picker::caption(name), shown) << name.toStdString();
}

TEST(EquipmentPicker, TablesMatchTheCatalogueAndTheIconSet) {
  const auto& reels = tasks::catalog_items(tasks::Part::reel);
  ASSERT_EQ(reels.size(), equipment_picker::REEL_DETAILS.size());
  for (std::size_t i = 0; i < reels.size(); ++i) EXPECT_EQ(equipment_picker::REEL_DETAILS[i].name, reels[i]);
  for (std::string_view glyph : equipment_picker::GLYPHS) {
    EXPECT_TRUE(std::any_of(icons::PATHS.begin(), icons::PATHS.end(), [glyph](const icons::IconPath& path) {
      return path.name == glyph;
    })) << glyph;
  }
}

TEST(EquipmentPicker, SearchFiltersTheCardsInCatalogueOrder) {
  struct Case {
    tasks::Part part;
    std::string current;
    QString search;
    QStringList titles;
  };
  const QStringList all_reels = {"Іржаве відро", "Голяк", "Струмковий бігун", "Змотай", "Нюхач волосіні", "Фіш ар ас"};
  const std::vector<Case> cases = {
      {tasks::Part::hook, "Гачок №12", "12", {"№12"}},
      {tasks::Part::hook, "Гачок №12", "гачок 12", {}},  // the folded "№" stays between word and digits
      {tasks::Part::sinker, "Грузило 25г", "25", {"25г", "250г"}},
      {tasks::Part::reel, "Котушка «Голяк»", "ВІДРО", {"Іржаве відро"}},
      {tasks::Part::reel, "Котушка «Голяк»", "   ", all_reels},
      {tasks::Part::reel, "Котушка «Голяк»", "«»", all_reels},
      {tasks::Part::reel, "Котушка «Моя»", "", all_reels + QStringList{"Моя"}},
      {tasks::Part::bait, "Хліб", "черв", {"Червоні черв’яки"}},
  };
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.search.toStdString() + " / " + test.current);
    auto picker = typed(window, test.part, test.current, test.search);
    EXPECT_EQ(picker->search()->text(), test.search);
    const std::vector<Card> cards = cards_of(*picker);
    EXPECT_EQ(titles_of(*picker), test.titles);
    for (std::size_t i = 0; i < cards.size(); ++i) {
      EXPECT_EQ(cards[i].row, int(i / 2));
      EXPECT_EQ(cards[i].column, int(i % 2));
      EXPECT_EQ(cards[i].button->height(), 84);
    }
    QGridLayout& grid = grid_of(*picker);
    const int stretched_row = int(cards.size() + 1) / 2;
    for (int row = 0; row < grid.rowCount(); ++row) EXPECT_EQ(grid.rowStretch(row), row == stretched_row ? 1 : 0);
    EXPECT_EQ(grid.columnStretch(0), 1);
    EXPECT_EQ(grid.columnStretch(1), 1);
    if (cards.empty()) {
      ASSERT_EQ(grid.count(), 1);
      int row = 0, column = 0, rows = 0, columns = 0;
      grid.getItemPosition(0, &row, &column, &rows, &columns);
      EXPECT_EQ(std::vector<int>({row, column, rows, columns}), std::vector<int>({0, 0, 1, 2}));
      EXPECT_EQ(static_cast<QLabel*>(grid.itemAt(0)->widget())->text(), QStringLiteral("Нічого не знайдено"));
    }
  }
}

TEST(EquipmentPicker, CardsMarkTheCurrentItemAndShowReelDetails) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  {
    auto picker = typed(window, tasks::Part::reel, "Котушка «Моя»", {});
    const std::vector<Card> cards = cards_of(*picker);
    ASSERT_EQ(cards.size(), 7u);
    EXPECT_EQ(cards.back().title, QStringLiteral("Моя"));
    EXPECT_EQ(cards.back().kind, QStringLiteral("selected"));
    EXPECT_TRUE(cards.back().check);
    EXPECT_EQ(cards.back().detail, QStringLiteral("Обрано"));
    EXPECT_EQ(cards[2].detail, QStringLiteral("Рів. 3 · Сила 18\nГлибина 55 м"));
    EXPECT_EQ(cards[2].kind, QStringLiteral("item"));
    EXPECT_FALSE(cards[2].check);
  }
  {
    auto picker = typed(window, tasks::Part::reel, "Котушка «Голяк»", {});
    const Card current = cards_of(*picker).at(1);
    EXPECT_EQ(current.kind, QStringLiteral("selected"));
    EXPECT_TRUE(current.check);
    EXPECT_EQ(current.detail, QStringLiteral("Рів. 2 · Сила 12\nГлибина 40 м"));
    EXPECT_EQ(cards_of(*picker).size(), 6u);
  }
  {
    auto picker = typed(window, tasks::Part::line, "Волосінь «Ставок»", {});
    const std::vector<Card> cards = cards_of(*picker);
    EXPECT_EQ(cards[0].detail, QStringLiteral("Назви предметів — як у грі"));
    EXPECT_EQ(cards[2].detail, QStringLiteral("Обрано"));
  }
  window.set_language("ru");
  auto picker = typed(window, tasks::Part::reel, "Котушка «Голяк»", {});
  EXPECT_EQ(cards_of(*picker).at(5).detail, QStringLiteral("Ур. 6 · Сила 38\nГлубина 140 м"));
  EXPECT_EQ(picker->findChildren<QLabel*>().at(1)->text(), QStringLiteral("Выбери катушку"));
}

TEST(EquipmentPicker, ALongNameIsCutToItsCardWithTheWholeNameAsTooltip) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  const QString name = QString(80, QChar(u'Ш'));
  auto picker = typed(window, tasks::Part::hook, name.toStdString(), {});
  for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
  const Card current = cards_of(*picker).back();
  EXPECT_TRUE(current.title.endsWith(QChar(u'…'))) << current.title.toStdString();
  EXPECT_LT(current.title.size(), name.size());
  EXPECT_EQ(current.button->toolTip(), name);
  const QLabel* title = current.button->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).at(1);
  EXPECT_LE(title->geometry().right(), current.button->width()) << "the title stays inside its card";
  EXPECT_EQ(title->sizeHint().height(), title->fontMetrics().height() + title->contentsMargins().top() +
                                            title->contentsMargins().bottom())
      << "one line";
  // A short name stays whole.
  const std::string_view first = tasks::catalog_items(tasks::Part::hook).front();
  EXPECT_EQ(cards_of(*picker).front().title,
            equipment_picker::caption(QString::fromUtf8(first.data(), qsizetype(first.size()))));
}

TEST(EquipmentPicker, CustomModeTakesATrimmedNameOfUpToEightyCodePoints) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  {
    // Return in list mode chooses nothing; what else it does is the dialog's standard handling.
    auto picker = typed(window, tasks::Part::reel, "Котушка «Голяк»", "віДро");
    QTest::keyClick(picker->search(), Qt::Key_Return);
    EXPECT_FALSE(picker->value());
  }
  auto picker = typed(window, tasks::Part::reel, "Котушка «Голяк»", "віДро");
  QTest::mouseClick(picker->custom_button(), Qt::LeftButton);
  EXPECT_TRUE(picker->custom_mode());
  EXPECT_EQ(picker->search()->text(), QStringLiteral("Котушка «Голяк»"));
  EXPECT_EQ(picker->search()->selectedText(), QStringLiteral("Котушка «Голяк»"));
  EXPECT_EQ(picker->search()->placeholderText(), QStringLiteral("Точна назва предмета у грі"));
  EXPECT_EQ(picker->custom_button()->text(), QStringLiteral("Назад"));
  EXPECT_FALSE(picker->scroll()->isVisible());
  EXPECT_TRUE(picker->custom_note()->isVisible());
  EXPECT_TRUE(picker->confirm_button()->isVisible());

  // Only blanks: refused, the dialog stays.
  type_text(picker->search(), QStringLiteral("  \t "));
  QTest::mouseClick(picker->confirm_button(), Qt::LeftButton);
  EXPECT_FALSE(picker->value());
  EXPECT_TRUE(picker->isVisible());

  // 80 code points fit even when each takes two UTF-16 units; the 81st is refused.
  picker->search()->clear();
  const QString clef = QStringLiteral("𝄞");
  type_text(picker->search(), clef.repeated(81));
  EXPECT_EQ(picker->search()->text(), clef.repeated(80));

  // Leaving custom mode shows the whole list again, with an empty search.
  QTest::mouseClick(picker->custom_button(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(picker->custom_mode());
  EXPECT_EQ(picker->search()->text(), QString());
  EXPECT_EQ(picker->search()->placeholderText(), QStringLiteral("Знайти предмет…"));
  EXPECT_EQ(picker->custom_button()->text(), QStringLiteral("Своя назва"));
  EXPECT_TRUE(picker->scroll()->isVisible());
  EXPECT_FALSE(picker->confirm_button()->isVisible());
  EXPECT_EQ(cards_of(*picker).size(), 6u);

  // The search field keeps the same limit in list mode.
  type_text(picker->search(), QStringLiteral("ї").repeated(81));
  EXPECT_EQ(picker->search()->text(), QStringLiteral("ї").repeated(80));
  picker->search()->clear();

  QTest::mouseClick(picker->custom_button(), Qt::LeftButton);
  type_text(picker->search(), QStringLiteral(" \u00A0Моя котушка \t"));
  QTest::keyClick(picker->search(), Qt::Key_Return);
  EXPECT_EQ(picker->value(), std::optional<std::string>("Моя котушка"));
  EXPECT_FALSE(picker->isVisible());
}

// Opens the reel's picker from the rod page's item button, as the user does.
std::function<void()> click_item_button(OrlimWindow& window, const char* part) {
  return [&window, part] {
    auto* button = window.frame->findChild<QPushButton*>(QStringLiteral("choose_") + QLatin1StringView(part));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  };
}

core::Json stored_rod(const WindowFixture& fixture) {
  return fixture.stored_prefs().value("rod_profile", core::Json());
}

TEST(EquipmentPicker, EveryWayOutOfTheRunFreesTheModalSlot) {
  struct Case {
    const char* name;
    std::function<void(EquipmentPicker&)> act;
    std::optional<std::string> stored;  // the reel stored afterwards; none: nothing saved
  };
  const auto click_card = [](int index) {
    return [index](EquipmentPicker& picker) { QTest::mouseClick(cards_of(picker).at(index).button, Qt::LeftButton); };
  };
  const std::vector<Case> cases = {
      {"a card", click_card(3), "Котушка «Змотай»"},
      {"the current card", click_card(1), "Котушка «Голяк»"},
      {"the close button",
       [](EquipmentPicker& picker) { QTest::mouseClick(picker.findChildren<QPushButton*>().at(0), Qt::LeftButton); },
       std::nullopt},
      {"escape", [](EquipmentPicker& picker) { QTest::keyClick(&picker, Qt::Key_Escape); }, std::nullopt},
      {"a custom name",
       [](EquipmentPicker& picker) {
         QTest::mouseClick(picker.custom_button(), Qt::LeftButton);
         type_text(picker.search(), QStringLiteral("  Моя  "));
         QTest::mouseClick(picker.confirm_button(), Qt::LeftButton);
       },
       "Моя"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    WindowFixture fixture;
    OrlimWindow& window = fixture.make_window();
    window.show();
    window.navigate("rod");
    QPointer<QFrame> before = window.frame;
    QPointer<QDialog> seen;
    const bool met = drive_modal(window, click_item_button(window, "reel"), [&](QDialog& dialog) {
      seen = &dialog;
      auto& picker = dynamic_cast<EquipmentPicker&>(dialog);
      EXPECT_EQ(window.capture, &dialog);
      EXPECT_EQ(dialog.parent(), &window);
      settle();
      test.act(picker);
    });
    EXPECT_TRUE(met);
    EXPECT_EQ(window.capture, nullptr);
    run_deferred_deletes();
    EXPECT_EQ(seen, nullptr);
    if (test.stored) {
      EXPECT_EQ(stored_rod(fixture)["reel"], *test.stored);
      EXPECT_NE(window.frame, before);  // rebuilt, also for the current item
    } else {
      EXPECT_FALSE(fixture.prefs_stored());
      EXPECT_EQ(window.frame, before);
    }
  }
}

TEST(EquipmentPicker, RefusesSilentlyWhileBusy) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.show();
  window.navigate("rod");
  const auto never = [](QDialog&) { ADD_FAILURE() << "a picker opened"; };

  QDialog other(&window);  // another modal dialog holds the slot
  window.capture = &other;
  EXPECT_FALSE(drive_modal(
      window, [&] { equipment_picker::choose_equipment(window, tasks::Part::hook, "Гачок №12"); }, never));
  EXPECT_EQ(window.capture, &other);
  window.capture = nullptr;

  fixture.worker->is_running = true;
  EXPECT_FALSE(drive_modal(
      window, [&] { equipment_picker::choose_equipment(window, tasks::Part::hook, "Гачок №12"); }, never));
  EXPECT_EQ(window.capture, nullptr);
  EXPECT_FALSE(fixture.prefs_stored());
}

TEST(EquipmentPicker, AWorkerStartDuringTheRunDropsTheChoice) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  window.show();
  window.navigate("rod");
  QPointer<QPushButton> opener = window.frame->findChild<QPushButton*>(QStringLiteral("choose_hook"));
  EXPECT_TRUE(drive_modal(window, click_item_button(window, "hook"), [&](QDialog& dialog) {
    fixture.worker->is_running = true;  // the window rebuilds after a worker start
    window.render();
    run_deferred_deletes();
    EXPECT_EQ(opener, nullptr);
    settle();
    QTest::mouseClick(cards_of(dynamic_cast<EquipmentPicker&>(dialog)).at(0).button, Qt::LeftButton);
  }));
  EXPECT_EQ(window.capture, nullptr);
  EXPECT_FALSE(fixture.prefs_stored());
}

// A dialog whose modal run fails.
class FailingPicker : public EquipmentPicker {
 public:
  using EquipmentPicker::EquipmentPicker;
  int exec() override { throw std::runtime_error("no display"); }
};

TEST(EquipmentPicker, AFailedRunStillFreesTheSlotAndDisposesOfTheDialog) {
  WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  QPointer<QDialog> dialog = new FailingPicker(window, tasks::Part::reel, "Котушка «Голяк»");
  EXPECT_THROW(run_in_modal_slot(window, *dialog), std::runtime_error);
  EXPECT_EQ(window.capture, nullptr);
  run_deferred_deletes();
  EXPECT_EQ(dialog, nullptr);
}

}  // namespace
}  // namespace gui
