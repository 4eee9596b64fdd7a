#pragma once
// The equipment picker: a modal chooser of one rod part's item over the main window. It shows the
// catalogue's items of the part as a two-column grid of cards filtered by a search field, marks
// the current item, and takes a custom name that the catalogue lacks. The rod page opens it through
// `choose_equipment` and borrows `caption` and `GLYPHS` for its own rows. GUI thread only.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QDialog>
#include <QString>

#include "gui/text_row.h"
#include "tasks/rod_catalogue.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace gui {

class OrlimWindow;

namespace equipment_picker {

// The picker's own texts; an open dialog keeps the language it was built in.
inline constexpr std::array<TextRow, 17> WORDS{{
    {"reel", "Обери котушку", "Выбери катушку"},
    {"line", "Обери волосінь", "Выбери леску"},
    {"sinker", "Обери грузило", "Выбери грузило"},
    {"hook", "Обери гачок", "Выбери крючок"},
    {"bait", "Обери наживку", "Выбери наживку"},
    {"sub", "Налаштуй свій комплект", "Настрой свой комплект"},
    {"search", "Знайти предмет…", "Найти предмет…"},
    {"custom", "Своя назва", "Своё название"},
    {"custom_hint", "Точна назва предмета у грі", "Точное название предмета в игре"},
    {"use", "Зберегти", "Сохранить"},
    {"back", "Назад", "Назад"},
    {"empty", "Нічого не знайдено", "Ничего не найдено"},
    {"selected", "Обрано", "Выбрано"},
    {"names", "Назви предметів — як у грі", "Названия предметов — как в игре"},
    {"level", "Рів.", "Ур."},
    {"strength", "Сила", "Сила"},
    {"depth", "Глибина", "Глубина"},
}};

// The icon of each part, in the order of tasks::PARTS.
inline constexpr std::array<std::string_view, tasks::PART_COUNT> GLYPHS{"reel", "line", "sinker", "hook", "bait"};
QString glyph(tasks::Part part);

struct ReelDetails {
  std::string_view name;  // the reel's full catalogue name
  int level;
  int strength;
  int depth;  // metres
};
// One row per reel of the catalogue; only a name equal to a key gets the details.
inline constexpr std::array<ReelDetails, 6> REEL_DETAILS{{
    {"Котушка «Іржаве відро»", 1, 6, 25},
    {"Котушка «Голяк»", 2, 12, 40},
    {"Котушка «Струмковий бігун»", 3, 18, 55},
    {"Котушка «Змотай»", 4, 24, 75},
    {"Котушка «Нюхач волосіні»", 5, 30, 100},
    {"Котушка «Фіш ар ас»", 6, 38, 140},
}};

// The short display form of an item name: one leading part word ("Котушка", "Волосінь", "Грузило",
// "Гачок"; exact case, at the very start) goes with the white space after it, then guillemets and
// blanks (U+0020 only) come off both ends. "Котушка «Голяк»" gives "Голяк".
QString caption(const QString& name);

// Opens the picker of `part` modally and stores the chosen name through the rod page. Refuses
// silently while a worker runs or while the window's modal slot holds a dialog. The slot holds the
// picker during its run and is free again afterwards, whatever way the run ended.
void choose_equipment(OrlimWindow& window, tasks::Part part, const std::string& current);

// Most code points an item name may have.
inline constexpr int kMaxNameLength = 80;

}  // namespace equipment_picker

class EquipmentPicker : public QDialog {
 public:
  EquipmentPicker(OrlimWindow& owner, tasks::Part part, std::string current);

  // Refills the item grid from the catalogue, the current item and the search text; nothing in
  // custom mode.
  void populate();
  // Takes `name` as the choice and accepts the dialog.
  void choose(const std::string& name);
  // Switches between the item list and the custom-name entry.
  void toggle_custom();
  // In custom mode, chooses the trimmed search text when it has 1 to 80 code points.
  void accept_custom();

  // The chosen name; none until a choice is made. Only this decides what is stored.
  const std::optional<std::string>& value() const { return value_; }
  bool custom_mode() const { return custom_mode_; }
  QLineEdit* search() const { return search_; }
  QScrollArea* scroll() const { return scroll_; }
  QLabel* custom_note() const { return custom_note_; }
  QPushButton* custom_button() const { return custom_; }
  QPushButton* confirm_button() const { return confirm_; }

 private:
  QString word(std::string_view key) const;
  QWidget* item_card(const std::string& name);
  QString detail_of(const std::string& name) const;

  OrlimWindow& owner_;
  tasks::Part part_;
  std::string current_;
  std::optional<std::string> value_;
  bool custom_mode_ = false;
  bool russian_ = false;  // the words' language, fixed when the dialog is built
  QLineEdit* search_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* custom_note_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* custom_ = nullptr;
  QPushButton* confirm_ = nullptr;
};

}  // namespace gui
