#include "gui/equipment_picker.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValidator>

#include "app/worker_control.h"
#include "core/json.h"
#include "core/text.h"
#include "gui/elided_label.h"
#include "gui/modal_slot.h"
#include "gui/orlim_window.h"
#include "gui/qt_text.h"
#include "gui/rod_page.h"

namespace gui {

namespace equipment_picker {

QString glyph(tasks::Part part) {
  const std::string_view name = GLYPHS[static_cast<std::size_t>(part)];
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString caption(const QString& name) {
  static const QRegularExpression part_word(QStringLiteral("^(?:Котушка|Волосінь|Грузило|Гачок)\\s*"),
                                            QRegularExpression::UseUnicodePropertiesOption);
  QString text = name;
  text.remove(part_word);
  const auto trimmed = [](QChar c) { return c == u'«' || c == u'»' || c == u' '; };
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && trimmed(text[begin])) ++begin;
  while (end > begin && trimmed(text[end - 1])) --end;
  return text.mid(begin, end - begin);
}

void choose_equipment(OrlimWindow& window, tasks::Part part, const std::string& current) {
  if ((window.worker && window.worker->running()) || window.capture) return;
  auto* picker = new EquipmentPicker(window, part, current);
  run_in_modal_slot(window, *picker);
  const std::optional<std::string> chosen = picker->value();
  if (chosen) rod_page::set_value(window, tasks::part_name(part), *chosen);
}

}  // namespace equipment_picker

namespace {

constexpr auto kPickerRules = R"(
QDialog#equipmentPicker{background:transparent;}
QFrame#equipmentDialog{background:#071016;border:1px solid #2C494B;border-radius:16px;}
QPushButton#equipmentItem[kind="item"]{background:#0B1A21;border:1px solid #20373E;border-radius:10px;padding:0;}
QPushButton#equipmentItem[kind="item"]:hover{background:#122C2A;border-color:%1;}
QPushButton#equipmentItem[kind="selected"]{border-radius:10px;padding:0;}
)";

// Refuses a text of more than 80 code points; QLineEdit's own limit counts UTF-16 units.
class NameLengthValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return QStringView(input).toUcs4().size() > equipment_picker::kMaxNameLength ? Invalid : Acceptable;
  }
};

QLabel* passing_clicks(QLabel* label) {
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

EquipmentPicker::EquipmentPicker(OrlimWindow& owner, tasks::Part part, std::string current)
    : QDialog(&owner), owner_(owner), part_(part), current_(std::move(current)), russian_(owner.lang == "ru") {
  setObjectName(QStringLiteral("equipmentPicker"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(520, 490);
  setStyleSheet(owner_.stylesheet() + QString::fromUtf8(kPickerRules).arg(owner_.accent()));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("equipmentDialog"));
  outer->addWidget(panel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(20, 18, 20, 17);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(owner_.glyph_label(equipment_picker::glyph(part_), {}, 30));
  auto* titles = new QVBoxLayout;
  titles->setSpacing(3);
  titles->addWidget(owner_.label(word(tasks::part_name(part_)), 22, QStringLiteral("#F4F7F9"), true));
  titles->addWidget(owner_.label(word("sub"), 9, QStringLiteral("#87A4AD")));
  header->addLayout(titles, 1);
  QPushButton* close = owner_.button({{}, [this] { reject(); }, QStringLiteral("close"), false, 30});
  close->setProperty("kind", QStringLiteral("chrome"));
  header->addWidget(close);
  column->addLayout(header);

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("equipmentSearch"));
  search_->setPlaceholderText(word("search"));
  search_->setMinimumHeight(36);
  search_->setClearButtonEnabled(true);
  search_->setValidator(new NameLengthValidator(search_));
  connect(search_, &QLineEdit::textChanged, this, [this] { populate(); });
  connect(search_, &QLineEdit::returnPressed, this, [this] { accept_custom(); });
  column->addWidget(search_);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setObjectName(QStringLiteral("scrollViewport"));
  column->addWidget(scroll_, 1);

  custom_note_ = owner_.label(word("custom_hint"), 11, QStringLiteral("#A8BEC7"), false, true);
  custom_note_->setAlignment(Qt::AlignCenter);
  custom_note_->hide();
  column->addWidget(custom_note_);

  auto* footer = new QHBoxLayout;
  note_ = owner_.label(word("names"), 9, QStringLiteral("#78959F"));
  footer->addWidget(note_, 1);
  custom_ = owner_.button({word("custom"), [this] { toggle_custom(); }, QStringLiteral("edit"), false, 0});
  custom_->setMinimumHeight(32);
  footer->addWidget(custom_);
  confirm_ = owner_.button({word("use"), [this] { accept_custom(); }, {}, true, 0});
  confirm_->setMinimumHeight(32);
  confirm_->hide();
  footer->addWidget(confirm_);
  column->addLayout(footer);

  populate();
  search_->setFocus();  // typing searches at once; the close button would take Enter
}

QString EquipmentPicker::word(std::string_view key) const {
  for (const TextRow& row : equipment_picker::WORDS) {
    if (row.key == key) return qt_text(russian_ ? row.ru : row.uk);
  }
  return qt_text(key);
}

void EquipmentPicker::populate() {
  if (custom_mode_) return;
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("scrollBody"));
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 4, 0);
  grid->setSpacing(8);

  std::vector<std::string> names;
  for (std::string_view name : tasks::catalog_items(part_)) names.emplace_back(name);
  if (std::find(names.begin(), names.end(), current_) == names.end()) names.push_back(current_);
  const std::string needle = core::normalize(search_->text().toStdString());
  std::erase_if(names, [&needle](const std::string& name) {
    return !needle.empty() && core::normalize(name).find(needle) == std::string::npos;
  });

  for (std::size_t i = 0; i < names.size(); ++i) {
    grid->addWidget(item_card(names[i]), int(i / 2), int(i % 2));
  }
  if (names.empty()) {
    grid->addWidget(owner_.label(word("empty"), 12, QStringLiteral("#89A3AD")), 0, 0, 1, 2, Qt::AlignCenter);
  }
  grid->setRowStretch(int((names.size() + 1) / 2), 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  scroll_->setWidget(body);
}

QWidget* EquipmentPicker::item_card(const std::string& name) {
  const bool selected = name == current_;
  QPushButton* card = owner_.button({{}, [this, name] { choose(name); }, {}, false, 0});
  card->setObjectName(QStringLiteral("equipmentItem"));
  card->setProperty("kind", selected ? QStringLiteral("selected") : QStringLiteral("item"));
  card->setFixedHeight(84);
  card->setToolTip(qt_text(name));

  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(10, 8, 10, 8);
  row->setSpacing(9);
  row->addWidget(passing_clicks(owner_.glyph_label(equipment_picker::glyph(part_), {}, 30)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  // One line cut to the card's width (a name is never markup); the card shows the whole name as its
  // tool tip.
  const QString caption = equipment_picker::caption(qt_text(name));
  QLabel* title = ElidedLabel::from(owner_.label(caption, 11, QStringLiteral("#F4F7F9"), true), caption);
  texts->addWidget(passing_clicks(title));
  texts->addWidget(passing_clicks(owner_.label(detail_of(name), 8, QStringLiteral("#8DA7B2"), false, true)));
  row->addLayout(texts, 1);
  if (selected) row->addWidget(passing_clicks(owner_.glyph_label(QStringLiteral("check"), {}, 17)), 0, Qt::AlignTop);
  return card;
}

QString EquipmentPicker::detail_of(const std::string& name) const {
  for (const equipment_picker::ReelDetails& reel : equipment_picker::REEL_DETAILS) {
    if (reel.name != name) continue;
    return QStringLiteral("%1 %2 · %3 %4\n%5 %6 м")
        .arg(word("level"))
        .arg(reel.level)
        .arg(word("strength"))
        .arg(reel.strength)
        .arg(word("depth"))
        .arg(reel.depth);
  }
  return word(name == current_ ? "selected" : "names");
}

void EquipmentPicker::choose(const std::string& name) {
  value_ = name;
  accept();
}

void EquipmentPicker::toggle_custom() {
  custom_mode_ = !custom_mode_;
  scroll_->setVisible(!custom_mode_);
  custom_note_->setVisible(custom_mode_);
  confirm_->setVisible(custom_mode_);
  search_->setPlaceholderText(word(custom_mode_ ? "custom_hint" : "search"));
  custom_->setText(word(custom_mode_ ? "back" : "custom"));
  search_->setText(custom_mode_ ? qt_text(current_) : QString());
  search_->setFocus();
  search_->selectAll();
  if (!custom_mode_) populate();
}

void EquipmentPicker::accept_custom() {
  if (!custom_mode_) return;
  const std::string name = core::strip_py(search_->text().toStdString());
  const std::size_t length = core::cp_length(name);
  if (length < 1 || length > std::size_t(equipment_picker::kMaxNameLength)) return;
  choose(name);
}

}  // namespace gui
