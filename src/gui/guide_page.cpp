// The guide page: four steps from the first start to the first fish, six tiles of what the program
// does, the two keys that control it (the start/stop key as currently bound) and a tip.
#include <array>

#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/json.h"
#include "gui/orlim_window.h"
#include "gui/page_parts.h"
#include "gui/qt_text.h"

namespace gui {

namespace {

struct Step {
  const char* icon;
  const char* title_key;
  const char* body_key;
};
constexpr std::array<Step, 4> kSteps{{{"rod", "step1", "body1"},
                                      {"check", "step2", "body2"},
                                      {"sliders", "step3", "body3"},
                                      {"fish", "step4", "body4"}}};

struct Tile {
  const char* icon;
  const char* text_key;
};
constexpr std::array<Tile, 6> kTiles{{{"spool", "f_cast"},
                                      {"fish", "f_reel"},
                                      {"check", "f_needs"},
                                      {"close", "f_decline"},
                                      {"eye", "f_scene"},
                                      {"telegram", "f_tg"}}};

const QString kBodyColour = QStringLiteral("#B3C4CC");

}  // namespace

void OrlimWindow::render_guide(QVBoxLayout& layout) {
  const QString muted = qt_text(pal()["muted"]);
  layout.setSpacing(8);
  heading(layout, t("guide_title"), t("guide_sub"));
  layout.itemAt(0)->widget()->setFixedHeight(60);

  QVBoxLayout* page = nullptr;
  QScrollArea* scroll = scroll_page(page, 6);

  const auto caption = [&](const char* key) { page->addWidget(label(t(key).toUpper(), 8, muted, true)); };
  const QColor tone(accent());

  caption("guide_steps");
  const QString badge_sheet = QStringLiteral(
                                  "color:#06140E;border-radius:17px;font-weight:700;background:qlineargradient("
                                  "x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2);")
                                  .arg(tone.lighter(125).name(), tone.darker(150).name());
  int n = 0;
  for (const Step& step : kSteps) {
    QFrame* box = kit::card();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 14, 10);
    row->setSpacing(12);
    QLabel* badge_label = label(QString::number(++n), 14, QStringLiteral("#06140E"), true);
    badge_label->setFixedSize(34, 34);
    badge_label->setAlignment(Qt::AlignCenter);
    badge_label->setStyleSheet(badge_sheet);
    row->addWidget(badge_label, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(7);
    title->addWidget(glyph_label(QLatin1StringView(step.icon), {}, 17));
    title->addWidget(label(t(step.title_key), 11, QStringLiteral("#F4F7F9"), true));
    title->addStretch();
    column->addLayout(title);
    QLabel* body_text = label(t(step.body_key), 9, kBodyColour, false, true);
    body_text->setMinimumWidth(0);
    column->addWidget(body_text);
    row->addLayout(column, 1);
    page->addWidget(box);
  }

  caption("guide_features");
  auto* tiles = new QGridLayout;
  tiles->setSpacing(7);
  for (std::size_t index = 0; index < kTiles.size(); ++index) {
    QFrame* tile = kit::card();
    tile->setMinimumWidth(0);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(glyph_label(QLatin1StringView(kTiles[index].icon), {}, 19));
    QLabel* text = label(t(kTiles[index].text_key), 9, QStringLiteral("#F4F7F9"), false, true);
    text->setMinimumWidth(0);
    row->addWidget(text, 1);
    tiles->addWidget(tile, static_cast<int>(index / 2), static_cast<int>(index % 2));
  }
  page->addLayout(tiles);

  caption("guide_keys");
  QFrame* keys = kit::card();
  auto* key_row = new QHBoxLayout(keys);
  key_row->setContentsMargins(12, 9, 12, 9);
  key_row->setSpacing(10);
  const QString cap_sheet = QStringLiteral(
                                "color:%1;border:1px solid %1;border-bottom:3px solid %2;border-radius:6px;"
                                "padding:3px 8px;background:%3;")
                                .arg(accent(), tone.darker(160).name(), qt_text(pal()["selected"]));
  const std::array<std::pair<QString, const char*>, 2> key_caps{
      {{QString::fromStdString(core::json_str(hotkey, "label")), "key_toggle"}, {QStringLiteral("F8"), "key_stop"}}};
  for (const auto& [cap_text, key] : key_caps) {
    QLabel* cap = label(cap_text, 11, accent(), true);
    cap->setTextFormat(Qt::PlainText);
    cap->setAlignment(Qt::AlignCenter);
    cap->setMinimumWidth(40);
    cap->setStyleSheet(cap_sheet);
    key_row->addWidget(cap);
    key_row->addWidget(label(t(key), 9, kBodyColour));
    key_row->addSpacing(10);
  }
  key_row->addStretch();
  page->addWidget(keys);

  page->addWidget(tip_frame(glyph_label(QStringLiteral("info"), {}, 18),
                            label(t("guide_tip"), 9, QStringLiteral("#C4D3DA"), false, true)));

  page->addStretch();
  layout.addWidget(scroll, 1);
}

}  // namespace gui
