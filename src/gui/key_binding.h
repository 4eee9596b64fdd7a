#pragma once
// The start/stop hotkey as the user binds it: key events and mouse buttons turned into Windows
// virtual-key codes with their labels, a set of keys turned into a binding {"label", "keys"}, and
// the event filter that records a combination in the capture dialog.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <Qt>

#include "core/json.h"

class QDialog;
class QKeyEvent;
class QLabel;

namespace gui::key_binding {

// A key or mouse button: its virtual-key code and the label the user sees.
struct KeyCode {
  int vk = 0;
  std::string label;
  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

struct ModifierRow {
  Qt::KeyboardModifier flag;
  int vk;
  std::string_view label;
};
// The modifier flags of a key event, in binding order.
extern const std::array<ModifierRow, 3> MODIFIERS;

struct QtKeyRow {
  Qt::Key key;
  int vk;
  std::string_view label;
};
// The modifier keys themselves; right Alt and AltGr count as Alt.
extern const std::array<QtKeyRow, 4> MODIFIER_KEYS;

struct MouseRow {
  Qt::MouseButton button;
  int vk;
  std::string_view label;
};
// The bindable mouse buttons (left and right are not).
extern const std::array<MouseRow, 3> MOUSE;

struct QtKeyCode {
  Qt::Key key;
  int vk;
};
// Codes of Qt keys, for events that carry no usable native code.
extern const std::array<QtKeyCode, 18> QT_KEYS;

struct NameRow {
  int vk;
  std::string_view label;
};
// Labels of the codes that are not letters, digits, function keys or keypad digits.
extern const std::array<NameRow, 35> NAMES;
// Codes a binding may not hold: the emergency stop and the keys the worker presses itself.
extern const std::array<NameRow, 5> RESERVED;

// The key code of `event`, or none when the key cannot be bound. The native code is translated to
// the Windows one by the platform layer.
std::optional<KeyCode> key_code(const QKeyEvent& event);
// The same with the event's native code already translated (0: none usable).
std::optional<KeyCode> key_code(const QKeyEvent& event, int native_vk);

// The binding of `codes`: modifiers first (Ctrl, Alt, Shift), then the other keys in their order,
// at most three in all; none when no key other than a modifier is given.
std::optional<core::Json> compose(const std::vector<KeyCode>& codes);

// The binding of one key event with the modifiers it carries; none for a repeat, a modifier key,
// a key without code or a reserved key.
std::optional<core::Json> binding_from_event(const QKeyEvent& event);

// Records what the user presses inside `dialog` (installed as the application's event filter for
// the dialog's modal run) and hands a finished combination to `accept`. Its Qt parent is the dialog.
class BindingCapture : public QObject {
 public:
  using AcceptFn = std::function<void(const core::Json& binding)>;

  // `hint` shows the combination so far and refusals; `text` is the refusal sentence.
  BindingCapture(QDialog* dialog, AcceptFn accept, QLabel* hint, QString text);

  bool eventFilter(QObject* watched, QEvent* event) override;

  void press(const KeyCode& code);
  void release(const KeyCode& code);
  // Writes the labels of the combination, in press order, followed by `suffix`, into the hint.
  void show(const QString& suffix = {});

  const std::vector<KeyCode>& held() const { return held_; }
  const std::vector<KeyCode>& combo() const { return combo_; }

 private:
  bool handle_key(QKeyEvent& event);
  void refuse(const QString& detail = {});

  QPointer<QDialog> dialog_;
  AcceptFn accept_;
  QPointer<QLabel> hint_;
  QString text_;
  std::vector<KeyCode> held_;
  std::vector<KeyCode> combo_;
};

}  // namespace gui::key_binding
