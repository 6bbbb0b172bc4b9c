/*
 * Yields an image for an asset name: the bundled resource scaled to the wanted size or, when there
 * is none, a glyph painted on a transparent square. The glyph is chosen by searching the asset
 * path for words, and the first match wins, so the order of the branches decides for names that
 * hold several. Coordinates are fractions of the side length, which lets one set of shapes serve
 * different sizes.
 */
#include "common/lesson_icons.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace kelvo::lessons {

namespace {

// "play.png", "play_big.png", "desktop_play.png", "player_icon_play.png" ...,
// but not "player_voice.png" or "player_home.png".
bool isPlayGlyph(const QString& asset) {
  // Folders are cut off first, so their names cannot match. "player_icon_play.png" fails the plain
  // test because of "player_" but passes through "_play"; "player_voice.png" fails both.
  const QString name = asset.section(QLatin1Char('/'), -1);
  const bool plain = name.startsWith(QLatin1String("play")) && !name.startsWith(QLatin1String("player_"));
  const bool suffixed = name.contains(QLatin1String("_play")) && !name.contains(QLatin1String("playback"));
  return plain || suffixed;
}

void drawGlyph(QPainter& p, const QString& asset, double s, const QColor& color) {
  // A twelfth of the size, but at least 1.5: size 24 gives a width of 2, size 12 is raised from 1.
  QPen pen(color, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  const auto has = [&](const char* word) { return asset.contains(QLatin1String(word)); };
  // Stands before the play test, because a name such as "play_pause.png" would pass both.
  if (has("pause")) {
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(s * 0.25, s * 0.2, s * 0.17, s * 0.6), 2, 2);
    p.drawRoundedRect(QRectF(s * 0.58, s * 0.2, s * 0.17, s * 0.6), 2, 2);
  } else if (isPlayGlyph(asset)) {
    QPainterPath triangle;
    triangle.moveTo(s * 0.3, s * 0.18);
    triangle.lineTo(s * 0.8, s * 0.5);
    triangle.lineTo(s * 0.3, s * 0.82);
    triangle.closeSubpath();
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    p.drawPath(triangle);
  } else if (has("voice")) {
    QPainterPath speaker;
    speaker.moveTo(s * 0.15, s * 0.38);
    speaker.lineTo(s * 0.32, s * 0.38);
    speaker.lineTo(s * 0.52, s * 0.2);
    speaker.lineTo(s * 0.52, s * 0.8);
    speaker.lineTo(s * 0.32, s * 0.62);
    speaker.lineTo(s * 0.15, s * 0.62);
    speaker.closeSubpath();
    p.drawPath(speaker);
    if (has("mute")) {
      p.drawLine(QPointF(s * 0.62, s * 0.38), QPointF(s * 0.86, s * 0.62));
      p.drawLine(QPointF(s * 0.86, s * 0.38), QPointF(s * 0.62, s * 0.62));
    } else {
      // Angles count in sixteenths of a degree, counterclockwise from three o'clock: from -60 to
      // +60 degrees, a bow on the speaker's right.
      p.drawArc(QRectF(s * 0.45, s * 0.3, s * 0.3, s * 0.4), -60 * 16, 120 * 16);
    }
  } else if (has("home") || has("back")) {
    p.drawLine(QPointF(s * 0.6, s * 0.2), QPointF(s * 0.3, s * 0.5));
    p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.6, s * 0.8));
  } else if (has("arrow_up") || has("arrow_down")) {
    // y grows downwards, so the upward arrow has its tip at the smaller value, 0.38, and its outer
    // ends at 0.62.
    const double top = has("arrow_up") ? 0.62 : 0.38;
    const double tip = has("arrow_up") ? 0.38 : 0.62;
    p.drawLine(QPointF(s * 0.25, s * top), QPointF(s * 0.5, s * tip));
    p.drawLine(QPointF(s * 0.5, s * tip), QPointF(s * 0.75, s * top));
  } else if (has("checked")) {
    p.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.42, s * 0.72));
    p.drawLine(QPointF(s * 0.42, s * 0.72), QPointF(s * 0.8, s * 0.3));
  } else if (has("full")) {
    // Each entry is a corner and the directions leading inwards from it: {0.8, 0.2, -1, 1} draws
    // one line to x = 0.6 and one to y = 0.4.
    for (const auto& [x, y, dx, dy] : {std::tuple{0.2, 0.2, 1, 1}, {0.8, 0.2, -1, 1}, {0.2, 0.8, 1, -1}, {0.8, 0.8, -1, -1}}) {
      p.drawLine(QPointF(s * x, s * y), QPointF(s * (x + dx * 0.2), s * y));
      p.drawLine(QPointF(s * x, s * y), QPointF(s * x, s * (y + dy * 0.2)));
    }
  } else if (has("list") || has("course")) {
    for (double y : {0.3, 0.5, 0.7}) p.drawLine(QPointF(s * 0.22, s * y), QPointF(s * 0.78, s * y));
  } else if (has("calendar")) {
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.25, s * 0.64, s * 0.55), 3, 3);
    p.drawLine(QPointF(s * 0.18, s * 0.42), QPointF(s * 0.82, s * 0.42));
    p.drawLine(QPointF(s * 0.35, s * 0.15), QPointF(s * 0.35, s * 0.3));
    p.drawLine(QPointF(s * 0.65, s * 0.15), QPointF(s * 0.65, s * 0.3));
  } else if (has("error") || has("no_class") || has("empty")) {
    p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
    p.drawLine(QPointF(s * 0.5, s * 0.3), QPointF(s * 0.5, s * 0.55));
    p.drawPoint(QPointF(s * 0.5, s * 0.68));
  } else {
    // Names without a known word still get a visible mark, a small circle.
    p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
  }
}

}  // namespace

QPixmap lessonImage(const QString& asset, int size, const QColor& color) {
  const QString resource = QStringLiteral(":/") + asset;
  if (QFile::exists(resource)) {
    // The proportions are kept, so the result need not be square: a 200 × 100 image at size 24
    // becomes 24 × 12.
    return QPixmap(resource).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content; without the fill, leftovers could show around the glyph.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  drawGlyph(painter, asset, size, color);
  return pixmap;
}

QIcon lessonIcon(const QString& asset, int size, const QColor& color) { return QIcon(lessonImage(asset, size, color)); }

}  // namespace kelvo::lessons
