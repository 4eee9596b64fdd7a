#include "gui/fish_art.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <tuple>
#include <utility>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "core/pynum.h"
#include "gui/qt_text.h"
#include "platform/paths.h"

namespace gui::fish_art {

namespace {

QColor colour(std::string_view text) { return QColor(qt_text(text)); }

using MemoKey = std::tuple<QString, int, int, int, double>;

// The pictures of the most recently used argument lists; the least recently used goes first.
class PictureMemo {
 public:
  static constexpr std::size_t kCapacity = 64;

  template <class Draw>
  QPixmap get(const MemoKey& key, Draw&& draw) {
    if (const auto found = index_.find(key); found != index_.end()) {
      order_.splice(order_.begin(), order_, found->second);
      return found->second->second;
    }
    QPixmap made = draw();
    order_.emplace_front(key, made);
    index_.emplace(key, order_.begin());
    if (order_.size() > kCapacity) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    return made;
  }

  void clear() {
    index_.clear();
    order_.clear();
  }

 private:
  using Entry = std::pair<MemoKey, QPixmap>;
  std::list<Entry> order_;
  std::map<MemoKey, std::list<Entry>::iterator> index_;
};

void clear_all();

PictureMemo& memo(int which) {
  static PictureMemo memos[2];
  static const bool registered = [] {
    qAddPostRoutine(clear_all);
    return true;
  }();
  (void)registered;
  return memos[which];
}

void clear_all() {
  memo(0).clear();
  memo(1).clear();
}

constexpr int kFishMemo = 0;
constexpr int kTrophyMemo = 1;

QPixmap blank_canvas(int width, int height, double dpr) {
  QPixmap canvas(static_cast<int>(width * dpr), static_cast<int>(height * dpr));
  canvas.setDevicePixelRatio(dpr);
  canvas.fill(Qt::transparent);
  return canvas;
}

double trophy_scale(const QString& kind) {
  if (kind == QLatin1StringView("medium")) return 0.84;
  if (kind == QLatin1StringView("small")) return 0.68;
  return 1.0;
}

QPixmap paint_fish(const QString& species, int width, int height, int medal, double dpr) {
  const FishLook& look = look_of(species.toStdString());
  QPixmap canvas = blank_canvas(width, height, dpr);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double w = width;
  const double cy = height / 2.0;
  const double half = height * look.depth;

  if (const auto halo = medal_colour(medal)) {
    QColor tint = colour(*halo);
    tint.setAlpha(40);
    painter.setBrush(tint);
    const double size = 0.98 * std::min(w, double(height));
    painter.drawEllipse(QRectF(0.52 * w - size / 2, (height - size) / 2, size, size));
  }

  QPainterPath fin;
  fin.moveTo(0.62 * w, cy - 0.7 * half);
  fin.quadTo(0.5 * w, cy - 1.95 * half, 0.38 * w, cy - 0.62 * half);
  fin.closeSubpath();
  painter.setBrush(colour(look.fin));
  painter.drawPath(fin);

  const QPainterPath body = _silhouette(w, height, look.depth);
  painter.setBrush(colour(look.body));
  painter.drawPath(body);

  painter.save();
  painter.setClipPath(body);
  painter.setBrush(colour(look.belly));
  painter.drawRect(QRectF(0, cy + 0.15 * half, w, height));
  painter.restore();

  painter.setBrush(colour("#0D1418"));
  const double eye = 0.045 * height;
  painter.drawEllipse(QPointF(0.8 * w, cy - 0.25 * half), eye, eye);
  painter.end();
  return canvas;
}

QPixmap draw_trophy(const QString& kind, int width, int height, int medal, double dpr) {
  const std::filesystem::path file = platform::program_root() / "assets" / ("trophy_" + kind.toStdString() + ".png");
  const QImage image(QString::fromStdString(file.string()));
  if (image.isNull()) return fish_pixmap(QStringLiteral("roach"), width, height, medal, dpr);

  QPixmap canvas = blank_canvas(width, height, dpr);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double scale = trophy_scale(kind);
  const double box_width = width * 0.92 * scale;
  const double box_height = height * 0.92 * scale;
  const double ratio = std::min(box_width / image.width(), box_height / image.height());
  const double drawn_width = image.width() * ratio;
  const double drawn_height = image.height() * ratio;
  painter.drawImage(QRectF((width - drawn_width) / 2, (height - drawn_height) / 2, drawn_width, drawn_height), image);
  painter.end();
  return canvas;
}

// Clamped so that a hand-edited weight cannot overflow the comparisons.
long long grams(double kg) { return std::llround(core::clamp_low_wins(kg, -1.0e12, 1.0e12) * 1000); }

}  // namespace

const FishLook& look_of(std::string_view species) {
  for (const SpeciesLook& entry : SPECIES) {
    if (entry.id == species) return entry.look;
  }
  return DEFAULT;
}

std::optional<std::string_view> medal_colour(int medal) {
  if (medal < 0 || medal >= static_cast<int>(MEDALS.size())) return std::nullopt;
  return MEDALS[static_cast<std::size_t>(medal)];
}

QPainterPath _silhouette(double width, double height, double depth) {
  const double w = width;
  const double cy = height / 2;
  const double half = height * depth;
  QPainterPath path;
  path.moveTo(0.92 * w, cy);
  path.cubicTo(0.86 * w, cy - 1.25 * half, 0.42 * w, cy - 1.25 * half, 0.27 * w, cy - 0.18 * half);
  path.lineTo(0.08 * w, cy - 0.95 * half);
  path.quadTo(0.15 * w, cy, 0.08 * w, cy + 0.95 * half);
  path.lineTo(0.27 * w, cy + 0.18 * half);
  path.cubicTo(0.42 * w, cy + 1.25 * half, 0.86 * w, cy + 1.25 * half, 0.92 * w, cy);
  path.closeSubpath();
  return path;
}

QPixmap fish_pixmap(const QString& species, int width, int height, int medal, double dpr) {
  return memo(kFishMemo).get({species, width, height, medal, dpr},
                             [&] { return paint_fish(species, width, height, medal, dpr); });
}

std::string size_class(double kg, std::optional<double> record) {
  if (!record) return "large";
  const long long best = grams(*record);
  if (best == 0) return "large";
  const long long weight = grams(kg);
  if (5 * weight >= 4 * best) return "large";
  if (2 * weight >= best) return "medium";
  return "small";
}

QPixmap trophy_pixmap(const QString& kind, int width, int height, int medal, double dpr) {
  return memo(kTrophyMemo).get({kind, width, height, medal, dpr}, [&] {
    return draw_trophy(kind, width, height, medal, dpr);
  });
}

void clear_memos() { clear_all(); }

}  // namespace gui::fish_art
