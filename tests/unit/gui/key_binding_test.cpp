// Key codes, bindings and the capture of combinations: the key tables over fake keyboard maps, the
// capture's sequences from press to binding, and the event filter's view of the dialog's events.
#include "gui/key_binding.h"

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <memory>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/key_translation.h"

namespace gui::key_binding {
namespace {

const QString kRefusal = QStringLiteral("refused");

core::Json binding(const char* label, std::vector<int> keys) { return core::Json{{"label", label}, {"keys", keys}}; }

struct MapCase {
  const char* what;
  int qt_key;
  Qt::KeyboardModifiers modifiers;
  unsigned keycode;
  unsigned long keysym;
  std::vector<unsigned long> groups;
  std::optional<KeyCode> expected;
};

TEST(KeyCode, KeyEventsOverFakeKeyboardMaps) {
  const std::vector<MapCase> cases = {
      {"Z, us", Qt::Key_Z, {}, 52, XK_z, {XK_z}, KeyCode{90, "Z"}},
      {"Z, us+ru, Cyrillic group", 0x42F, {}, 52, XK_Cyrillic_ya, {XK_z, XK_Cyrillic_ya}, KeyCode{90, "Z"}},
      {"Z, ru alone", 0x42F, {}, 52, XK_Cyrillic_ya, {XK_Cyrillic_ya}, KeyCode{90, "Z"}},
      {"Shift+1 in ru", Qt::Key_QuoteDbl, Qt::ShiftModifier, 10, XK_quotedbl, {XK_1, XK_1}, KeyCode{49, "1"}},
      {"keypad 7, Num Lock", Qt::Key_7, Qt::KeypadModifier, 79, XK_KP_7, {XK_KP_Home}, KeyCode{103, "Num 7"}},
      {"keypad 7, no Num Lock", Qt::Key_Home, Qt::KeypadModifier, 79, XK_KP_Home, {XK_KP_Home}, KeyCode{36, "Home"}},
      {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, 86, XK_KP_Add, {XK_KP_Add}, KeyCode{107, "Num +"}},
      {"keypad 5, no Num Lock", Qt::Key_Clear, Qt::KeypadModifier, 84, XK_KP_Begin, {XK_KP_Begin}, std::nullopt},
      {"Super", Qt::Key_Super_L, {}, 133, XK_Super_L, {XK_Super_L}, std::nullopt},
      {"Print", Qt::Key_Print, {}, 107, XK_Print, {XK_Print}, std::nullopt},
      {"F13 named XF86Tools", Qt::Key_Tools, {}, 191, XF86XK_Tools, {XF86XK_Tools}, KeyCode{124, "F13"}},
      {"AltGr", Qt::Key_AltGr, {}, 108, XK_ISO_Level3_Shift, {XK_ISO_Level3_Shift}, KeyCode{18, "Alt"}},
      {"right Ctrl", Qt::Key_Control, {}, 105, XK_Control_R, {XK_Control_R}, KeyCode{17, "Ctrl"}},
      {"Escape", Qt::Key_Escape, {}, 9, XK_Escape, {XK_Escape}, std::nullopt},
      {"Space", Qt::Key_Space, {}, 65, XK_space, {XK_space}, KeyCode{32, "Space"}},
      {"arrow", Qt::Key_Left, {}, 113, XK_Left, {XK_Left}, KeyCode{37, "\u2190"}},
      {"102nd key", Qt::Key_Less, {}, 94, XK_less, {XK_less}, KeyCode{226, "\\"}},
      {"a media key", Qt::Key_MediaPlay, {}, 172, XF86XK_AudioPlay, {XF86XK_AudioPlay}, std::nullopt},
  };
  for (const MapCase& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.qt_key, c.modifiers, c.keycode, c.keysym, 0);
    EXPECT_EQ(key_code(event, platform::vk_of_key_symbols(c.keycode, c.keysym, c.groups)), c.expected) << c.what;
  }
}

TEST(KeyCode, QtKeysStandInWhenTheNativeCodeIsUnusable) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers modifiers;
    int native;
    std::optional<KeyCode> expected;
  };
  const Case cases[] = {
      {Qt::Key_F6, {}, 0, KeyCode{117, "F6"}},
      {Qt::Key_F24, {}, 0, KeyCode{135, "F24"}},
      {Qt::Key_Backtab, {}, 0, KeyCode{9, "Tab"}},
      {Qt::Key_Q, {}, 91, KeyCode{81, "Q"}},   // a Windows-key code says nothing
      {Qt::Key_Q, {}, 229, KeyCode{81, "Q"}},  // input-method processing
      {Qt::Key_4, Qt::KeypadModifier, 0x25, KeyCode{100, "Num 4"}},
      {Qt::Key_Meta, {}, 0x5B, std::nullopt},
      {Qt::Key_VolumeUp, {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.qt_key, c.modifiers);
    EXPECT_EQ(key_code(event, c.native), c.expected) << c.qt_key;
  }
}

TEST(Compose, ModifiersFirstAtMostThreeKeys) {
  EXPECT_EQ(compose({{90, "Z"}, {17, "Ctrl"}}), binding("Ctrl + Z", {17, 90}));
  EXPECT_EQ(compose({{16, "Shift"}, {90, "Z"}, {18, "Alt"}, {17, "Ctrl"}}),
            binding("Ctrl + Alt + Shift", {17, 18, 16}));
  EXPECT_EQ(compose({{90, "Z"}, {88, "X"}, {67, "C"}, {86, "V"}}), binding("Z + X + C", {90, 88, 67}));
  EXPECT_EQ(compose({{17, "Ctrl"}, {16, "Shift"}}), std::nullopt);
  EXPECT_EQ(compose({}), std::nullopt);
}

TEST(BindingFromEvent, ModifiersOfTheEventJoinTheKey) {
  const QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(binding_from_event(f6), binding("Ctrl + Shift + F6", {17, 16, 117}));
  const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F6, {}, {}, true);
  EXPECT_EQ(binding_from_event(repeat), std::nullopt);
  const QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_EQ(binding_from_event(ctrl), std::nullopt);
  const QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, {});
  EXPECT_EQ(binding_from_event(f8), std::nullopt);
}

// A dialog with a button and the capture installed on the application, as the window runs it.
class CaptureRig {
 public:
  CaptureRig() {
    auto* column = new QVBoxLayout(&dialog);
    hint = new QLabel(QStringLiteral("press"));
    column->addWidget(hint);
    ok = new QPushButton(QStringLiteral("ok"));
    column->addWidget(ok);
    capture = new BindingCapture(
        &dialog, [this](const core::Json& made) { accepted.push_back(made); }, hint, kRefusal);
    QCoreApplication::instance()->installEventFilter(capture);
  }
  ~CaptureRig() { QCoreApplication::instance()->removeEventFilter(capture); }

  void key(QObject* target, QEvent::Type type, int qt_key, bool repeat = false) {
    QKeyEvent event(type, qt_key, {}, QString(), repeat);
    QCoreApplication::sendEvent(target, &event);
  }

  QDialog dialog;
  QLabel* hint = nullptr;
  QPushButton* ok = nullptr;
  BindingCapture* capture = nullptr;
  std::vector<core::Json> accepted;
};

const KeyCode kCtrl{17, "Ctrl"}, kAlt{18, "Alt"}, kShift{16, "Shift"}, kZ{90, "Z"}, kX{88, "X"}, kC{67, "C"},
    kV{86, "V"}, kR{82, "R"}, kI{73, "I"}, kN{78, "N"}, kF8{119, "F8"}, kMouse3{4, "Mouse 3"}, kMouse4{5, "Mouse 4"};

struct Step {
  bool down;
  KeyCode code;
};
Step down(const KeyCode& code) { return {true, code}; }
Step up(const KeyCode& code) { return {false, code}; }

TEST(BindingCapture, SequencesFromPressToBinding) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<core::Json> accepted;
    QString hint;
  };
  const std::vector<Case> cases = {
      {"Z alone", {down(kZ), up(kZ)}, {binding("Z", {90})}, QStringLiteral("Z + …")},
      {"Ctrl held over Z: handed over at Ctrl's release",
       {down(kCtrl), down(kZ), up(kZ), up(kCtrl)},
       {binding("Ctrl + Z", {17, 90})},
       QStringLiteral("Ctrl + Z + …")},
      {"Z then Ctrl: pressed order in the hint", {down(kZ), down(kCtrl)}, {}, QStringLiteral("Z + Ctrl + …")},
      {"Z then Ctrl, both released", {down(kZ), down(kCtrl), up(kCtrl), up(kZ)}, {binding("Ctrl + Z", {17, 90})}, {}},
      {"four keys keep the first three",
       {down(kZ), down(kX), down(kC), down(kV), up(kZ), up(kX), up(kC), up(kV)},
       {binding("Z + X + C", {90, 88, 67})},
       {}},
      {"a reserved fourth key refuses",
       {down(kZ), down(kX), down(kC), down(kR), up(kZ), up(kX), up(kC), up(kR)},
       {},
       kRefusal + " (R)"},
      {"Ctrl alone", {down(kCtrl), up(kCtrl)}, {}, kRefusal},
      {"Ctrl with R", {down(kCtrl), down(kR), up(kR), up(kCtrl)}, {}, kRefusal + " (R)"},
      {"F8 alone", {down(kF8), up(kF8)}, {}, kRefusal + " (F8)"},
      {"I and N", {down(kI), down(kN), up(kI), up(kN)}, {}, kRefusal + " (I, N)"},
      {"Shift, Alt and Ctrl", {down(kShift), down(kAlt), down(kCtrl), up(kShift), up(kAlt), up(kCtrl)}, {}, kRefusal},
      {"Ctrl, Alt, Shift and Z compose to modifiers only",
       {down(kCtrl), down(kAlt), down(kShift), down(kZ), up(kZ), up(kShift), up(kAlt), up(kCtrl)},
       {},
       kRefusal},
      {"mouse 4", {down(kMouse4), up(kMouse4)}, {binding("Mouse 4", {5})}, {}},
      {"Ctrl with the middle button",
       {down(kCtrl), down(kMouse3), up(kMouse3), up(kCtrl)},
       {binding("Ctrl + Mouse 3", {17, 4})},
       {}},
      {"repeats are one press", {down(kZ), down(kZ), down(kZ), up(kZ)}, {binding("Z", {90})}, {}},
      {"a release without its press", {up(kZ)}, {}, QStringLiteral("press")},
      {"a lost release: the key's next press and release end it",
       {down(kZ), down(kX), up(kX), down(kZ), up(kZ)},
       {binding("Z + X", {90, 88})},
       {}},
      {"a refusal, then a new try",
       {down(kR), up(kR), down(kX), up(kX)},
       {binding("X", {88})},
       QStringLiteral("X + …")},
  };
  for (const Case& c : cases) {
    CaptureRig rig;
    for (const Step& step : c.steps) step.down ? rig.capture->press(step.code) : rig.capture->release(step.code);
    EXPECT_EQ(rig.accepted, c.accepted) << c.what;
    if (!c.hint.isEmpty()) EXPECT_EQ(rig.hint->text(), c.hint) << c.what;
  }
}

TEST(BindingCapture, BothCtrlKeysAreOneKey) {
  CaptureRig rig;
  // Left and right Ctrl both give 17: the second press is no new key, either release ends it.
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, XK_Control_L, 0);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 105, XK_Control_R, 0);
  QKeyEvent z_down(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
  QKeyEvent z_up(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
  QKeyEvent right_up(QEvent::KeyRelease, Qt::Key_Control, {}, 105, XK_Control_R, 0);
  for (QKeyEvent* event : {&left, &right, &z_down, &z_up, &right_up}) QCoreApplication::sendEvent(rig.ok, event);
  EXPECT_EQ(rig.accepted, std::vector<core::Json>{binding("Ctrl + Z", {17, 90})});
}

TEST(BindingCapture, EventFilterConsumesTheDialogsKeysAndButtonsOnly) {
  CaptureRig rig;
  bool clicked = false;
  QObject::connect(rig.ok, &QPushButton::clicked, [&clicked] { clicked = true; });

  // Space on the focused button is recorded, not a click.
  rig.key(rig.ok, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_EQ(rig.hint->text(), QStringLiteral("Space + …"));
  rig.key(rig.ok, QEvent::KeyPress, Qt::Key_Space, true);  // auto-repeat: nothing new
  EXPECT_EQ(rig.capture->held().size(), 1u);
  // A key without code shows the refusal and keeps the combination open.
  rig.key(rig.ok, QEvent::KeyPress, Qt::Key_Meta);
  EXPECT_EQ(rig.hint->text(), kRefusal);
  rig.key(rig.ok, QEvent::KeyRelease, Qt::Key_Meta);
  EXPECT_EQ(rig.capture->combo().size(), 1u);
  rig.key(rig.ok, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(rig.accepted, std::vector<core::Json>{binding("Space", {32})});
  EXPECT_FALSE(clicked);

  // The left button still clicks; the fifth button is recorded.
  QMouseEvent left_down(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent left_up(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, {}, {});
  rig.ok->resize(40, 20);
  QCoreApplication::sendEvent(rig.ok, &left_down);
  QCoreApplication::sendEvent(rig.ok, &left_up);
  EXPECT_TRUE(clicked);
  QMouseEvent x2_down(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::XButton2, Qt::XButton2, {});
  QMouseEvent x2_up(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::XButton2, {}, {});
  QCoreApplication::sendEvent(&rig.dialog, &x2_down);
  QCoreApplication::sendEvent(&rig.dialog, &x2_up);
  EXPECT_EQ(rig.accepted.back(), binding("Mouse 5", {6}));

  // Events of widgets outside the dialog pass untouched.
  QLabel outside;
  rig.key(&outside, QEvent::KeyPress, Qt::Key_X);
  EXPECT_TRUE(rig.capture->held().empty());
  // Shortcuts do not fire while the dialog is open.
  QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_X, {});
  shortcut.ignore();
  QCoreApplication::sendEvent(rig.ok, &shortcut);
  EXPECT_TRUE(shortcut.isAccepted());
}

TEST(BindingCapture, EscapeRejectsInTheMiddleOfACombination) {
  CaptureRig rig;
  rig.dialog.setResult(QDialog::Accepted);
  rig.key(rig.ok, QEvent::KeyPress, Qt::Key_Control);
  rig.key(rig.ok, QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_EQ(rig.dialog.result(), QDialog::Rejected);
  rig.key(rig.ok, QEvent::KeyRelease, Qt::Key_Control);
  EXPECT_TRUE(rig.accepted.empty());
}

}  // namespace
}  // namespace gui::key_binding
