#include "gui/key_binding.h"

#include <algorithm>

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include "platform/key_translation.h"

namespace gui::key_binding {

const std::array<ModifierRow, 3> MODIFIERS{{
    {Qt::ControlModifier, 17, "Ctrl"},
    {Qt::AltModifier, 18, "Alt"},
    {Qt::ShiftModifier, 16, "Shift"},
}};

const std::array<QtKeyRow, 4> MODIFIER_KEYS{{
    {Qt::Key_Control, 17, "Ctrl"},
    {Qt::Key_Alt, 18, "Alt"},
    {Qt::Key_AltGr, 18, "Alt"},
    {Qt::Key_Shift, 16, "Shift"},
}};

const std::array<MouseRow, 3> MOUSE{{
    {Qt::MiddleButton, 4, "Mouse 3"},
    {Qt::XButton1, 5, "Mouse 4"},
    {Qt::XButton2, 6, "Mouse 5"},
}};

const std::array<QtKeyCode, 18> QT_KEYS{{
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
}};

const std::array<NameRow, 35> NAMES{{
    {8, "Backspace"}, {9, "Tab"},        {13, "Enter"},  {19, "Pause"},     {20, "Caps Lock"},    {32, "Space"},
    {33, "Page Up"},  {34, "Page Down"}, {35, "End"},    {36, "Home"},      {37, "\u2190"},       {38, "\u2191"},
    {39, "\u2192"},   {40, "\u2193"},    {45, "Insert"}, {46, "Delete"},    {106, "Num *"},       {107, "Num +"},
    {109, "Num -"},   {110, "Num ."},    {111, "Num /"}, {144, "Num Lock"}, {145, "Scroll Lock"}, {186, ";"},
    {187, "="},       {188, ","},        {189, "-"},     {190, "."},        {191, "/"},           {192, "`"},
    {219, "["},       {220, "\\"},       {221, "]"},     {222, "'"},        {226, "\\"},
}};

const std::array<NameRow, 5> RESERVED{{{119, "F8"}, {73, "I"}, {78, "N"}, {82, "R"}, {71, "G"}}};

namespace {

constexpr int kFirstCode = 8;
constexpr int kLastCode = 254;
constexpr int kCtrl = 17;
constexpr int kAlt = 18;
constexpr int kShift = 16;

// Native codes that say nothing about the key: the generic and sided modifiers, the Windows keys,
// and the input-method and packet codes.
bool usable_native(int vk) {
  if (vk < kFirstCode || vk > kLastCode) return false;
  if (vk == kShift || vk == kCtrl || vk == kAlt || vk == 91 || vk == 92) return false;
  if (vk >= 160 && vk <= 165) return false;
  return vk != 229 && vk != 231;
}

const QtKeyRow* modifier_key(int qt_key) {
  const auto* row =
      std::find_if(MODIFIER_KEYS.begin(), MODIFIER_KEYS.end(), [qt_key](const QtKeyRow& r) { return r.key == qt_key; });
  return row != MODIFIER_KEYS.end() ? row : nullptr;
}

int code_of_qt_key(int qt_key) {
  if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9)) {
    return qt_key;
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 112 + (qt_key - Qt::Key_F1);
  for (const QtKeyCode& row : QT_KEYS) {
    if (row.key == qt_key) return row.vk;
  }
  return 0;
}

std::optional<std::string> label_of(int vk) {
  if ((vk >= 65 && vk <= 90) || (vk >= 48 && vk <= 57)) return std::string(1, char(vk));
  if (vk >= 112 && vk <= 135) return "F" + std::to_string(vk - 111);
  if (vk >= 96 && vk <= 105) return "Num " + std::to_string(vk - 96);
  for (const NameRow& row : NAMES) {
    if (row.vk == vk) return std::string(row.label);
  }
  return std::nullopt;
}

const NameRow* reserved(int vk) {
  const auto* row = std::find_if(RESERVED.begin(), RESERVED.end(), [vk](const NameRow& r) { return r.vk == vk; });
  return row != RESERVED.end() ? row : nullptr;
}

int modifier_rank(int vk) {
  if (vk == kCtrl) return 0;
  if (vk == kAlt) return 1;
  return 2;
}

bool is_modifier(int vk) { return vk == kCtrl || vk == kAlt || vk == kShift; }

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

bool has_vk(const std::vector<KeyCode>& codes, int vk) {
  return std::any_of(codes.begin(), codes.end(), [vk](const KeyCode& c) { return c.vk == vk; });
}

}  // namespace

std::optional<KeyCode> key_code(const QKeyEvent& event) {
  return key_code(event, platform::windows_vk_of_key(event.nativeScanCode(), event.nativeVirtualKey()));
}

std::optional<KeyCode> key_code(const QKeyEvent& event, int native_vk) {
  const int qt_key = event.key();
  if (const QtKeyRow* modifier = modifier_key(qt_key)) return KeyCode{modifier->vk, std::string(modifier->label)};
  if (qt_key == Qt::Key_Meta || qt_key == Qt::Key_Escape) return std::nullopt;
  int vk = usable_native(native_vk) ? native_vk : code_of_qt_key(qt_key);
  if (event.modifiers().testFlag(Qt::KeypadModifier) && qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    vk = 96 + (qt_key - Qt::Key_0);
  }
  if (vk < kFirstCode || vk > kLastCode) return std::nullopt;
  std::optional<std::string> label = label_of(vk);
  if (!label) return std::nullopt;
  return KeyCode{vk, std::move(*label)};
}

std::optional<core::Json> compose(const std::vector<KeyCode>& codes) {
  std::vector<KeyCode> modifiers;
  std::vector<KeyCode> others;
  for (const KeyCode& code : codes) (is_modifier(code.vk) ? modifiers : others).push_back(code);
  if (others.empty()) return std::nullopt;
  std::stable_sort(modifiers.begin(), modifiers.end(),
                   [](const KeyCode& a, const KeyCode& b) { return modifier_rank(a.vk) < modifier_rank(b.vk); });
  modifiers.insert(modifiers.end(), others.begin(), others.end());
  if (modifiers.size() > 3) modifiers.resize(3);
  std::vector<std::string> labels;
  core::Json keys = core::Json::array();
  for (const KeyCode& code : modifiers) {
    labels.push_back(code.label);
    keys.push_back(code.vk);
  }
  return core::Json{{"label", joined(labels, " + ")}, {"keys", std::move(keys)}};
}

std::optional<core::Json> binding_from_event(const QKeyEvent& event) {
  if (event.isAutoRepeat() || modifier_key(event.key()) != nullptr) return std::nullopt;
  std::optional<KeyCode> key = key_code(event);
  if (!key || reserved(key->vk) != nullptr) return std::nullopt;
  std::vector<KeyCode> codes;
  for (const ModifierRow& row : MODIFIERS) {
    if (event.modifiers().testFlag(row.flag)) codes.push_back({row.vk, std::string(row.label)});
  }
  codes.push_back(std::move(*key));
  return compose(codes);
}

BindingCapture::BindingCapture(QDialog* dialog, AcceptFn accept, QLabel* hint, QString text)
    : QObject(dialog), dialog_(dialog), accept_(std::move(accept)), hint_(hint), text_(std::move(text)) {}

void BindingCapture::show(const QString& suffix) {
  std::vector<std::string> labels;
  for (const KeyCode& code : combo_) labels.push_back(code.label);
  if (hint_) hint_->setText(QString::fromStdString(joined(labels, " + ")) + suffix);
}

void BindingCapture::refuse(const QString& detail) {
  if (hint_) hint_->setText(text_ + detail);
}

void BindingCapture::press(const KeyCode& code) {
  if (has_vk(held_, code.vk)) return;
  held_.push_back(code);
  if (!has_vk(combo_, code.vk)) combo_.push_back(code);
  show(QStringLiteral(" + \u2026"));
}

void BindingCapture::release(const KeyCode& code) {
  std::erase_if(held_, [&code](const KeyCode& c) { return c.vk == code.vk; });
  if (!held_.empty() || combo_.empty()) return;
  const std::vector<KeyCode> taken = std::exchange(combo_, {});
  std::optional<core::Json> binding = compose(taken);
  std::vector<std::string> refused;
  for (const KeyCode& key : taken) {
    if (const NameRow* row = reserved(key.vk)) refused.emplace_back(row->label);
  }
  if (!refused.empty()) return refuse(QStringLiteral(" (") + QString::fromStdString(joined(refused, ", ")) + ")");
  // Ctrl, Alt and Shift with a fourth key compose to the three modifiers alone: no usable hotkey.
  const bool only_modifiers = binding && std::all_of((*binding)["keys"].begin(), (*binding)["keys"].end(),
                                                     [](const core::Json& vk) { return is_modifier(vk.get<int>()); });
  if (!binding || only_modifiers) return refuse();
  accept_(*binding);
}

bool BindingCapture::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || !dialog_ || (widget != dialog_ && !dialog_->isAncestorOf(widget))) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      event->accept();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
      const auto* row =
          std::find_if(MOUSE.begin(), MOUSE.end(), [button](const MouseRow& r) { return r.button == button; });
      if (row == MOUSE.end()) return false;
      const KeyCode code{row->vk, std::string(row->label)};
      event->type() == QEvent::MouseButtonPress ? press(code) : release(code);
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return handle_key(*static_cast<QKeyEvent*>(event));
    default:
      return false;
  }
}

bool BindingCapture::handle_key(QKeyEvent& event) {
  const bool pressed = event.type() == QEvent::KeyPress;
  if (event.key() == Qt::Key_Escape) {
    if (pressed && dialog_) dialog_->reject();
    return true;
  }
  if (event.isAutoRepeat()) return true;
  std::optional<KeyCode> code = key_code(event);
  if (!code) {
    if (pressed) refuse();
    return true;
  }
  pressed ? press(*code) : release(*code);
  return true;
}

}  // namespace gui::key_binding
