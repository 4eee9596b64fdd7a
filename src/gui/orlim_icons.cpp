#include "gui/orlim_icons.h"

#include <list>
#include <utility>

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace gui::icons {

namespace {

constexpr qreal kPixelRatio = 2.0;

QStringList& unknown() {
  static QStringList names;
  return names;
}

std::string_view fragment_of(QStringView name) {
  const IconPath* fish = nullptr;
  for (const IconPath& path : PATHS) {
    if (QLatin1StringView(path.name.data(), qsizetype(path.name.size())) == name) return path.svg;
    if (path.name == "fish") fish = &path;
  }
  if (!unknown().contains(name)) unknown().append(name.toString());
  return fish->svg;
}

// `document` rendered over a transparent pixmap of 2 * size pixels, at device pixel ratio 2.
QPixmap render(const QByteArray& document, int size) {
  QPixmap pixmap(2 * size, 2 * size);
  pixmap.fill(Qt::transparent);
  if (!pixmap.isNull()) {
    QPainter painter(&pixmap);
    QSvgRenderer renderer(document);
    renderer.render(&painter, QRectF(0, 0, pixmap.width(), pixmap.height()));
  }
  pixmap.setDevicePixelRatio(kPixelRatio);
  return pixmap;
}

struct IconKey {
  QString name;
  QString color;
  int size = 0;
  bool operator==(const IconKey&) const = default;
};

size_t qHash(const IconKey& key, size_t seed = 0) { return qHashMulti(seed, key.name, key.color, key.size); }

// Least recently used eviction over a fixed number of icons.
class IconCache {
 public:
  // The cached icon of `key`, made the most recent; nullptr when it is not held.
  const QIcon* find(const IconKey& key) {
    const auto hit = index_.constFind(key);
    if (hit == index_.constEnd()) return nullptr;
    entries_.splice(entries_.begin(), entries_, hit.value());
    return &hit.value()->second;
  }

  const QIcon& insert(IconKey key, QIcon value) {
    if (entries_.size() >= kIconCacheSize) {
      index_.remove(entries_.back().first);
      entries_.pop_back();
    }
    entries_.emplace_front(std::move(key), std::move(value));
    index_.insert(entries_.front().first, entries_.begin());
    return entries_.front().second;
  }

 private:
  using Entries = std::list<std::pair<IconKey, QIcon>>;
  Entries entries_;  // most recent first
  QHash<IconKey, Entries::iterator> index_;
};

IconCache& cache() {
  static IconCache instance;
  return instance;
}

}  // namespace

QByteArray icon_document(QStringView name, QStringView color) {
  const QByteArray colour = color.toUtf8();
  const std::string_view fragment = fragment_of(name);
  QByteArray elements(fragment.data(), qsizetype(fragment.size()));
  elements.replace("currentColor", colour);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">"
         "<g fill=\"none\" stroke=\"" +
         colour + "\" stroke-width=\"1.6\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" + elements +
         "</g></svg>";
}

QIcon icon(const QString& name, const QString& color, int size) {
  IconKey key{name, color, size};
  if (const QIcon* held = cache().find(key)) return *held;
  QIcon made(render(icon_document(name, color), size));
  return cache().insert(std::move(key), std::move(made));
}

QStringList unknown_names() { return unknown(); }

QPixmap brand(int size) { return render(QByteArray(MARK), size); }

}  // namespace gui::icons
