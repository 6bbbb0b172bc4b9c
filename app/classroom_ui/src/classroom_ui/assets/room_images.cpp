/*
 * Turns an asset name into a square pixmap or icon of a given size and colour. roomIcon wraps
 * roomImage, which looks in QPixmapCache first and on a miss has drawnImage make the picture.
 * drawnImage prefers the themed icon from AssetIcons; without one it finds the name's row in the
 * glyphs table and paints the shape through drawGlyph. Shapes are laid out in fractions of the
 * side length s, so one description serves different sizes. The table also supplies the colour
 * when the caller gives none, and that colour reaches tinted themed icons too.
 */
#include "classroom_ui/assets/room_images.h"

#include "classroom_ui/assets/room_assets.h"
#include "core/views/asset_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <optional>

namespace kelvo::classroom_ui {

namespace {

// The shapes drawGlyph can paint. A new value needs a case in its switch, or the picture stays
// blank, and a row in the glyphs table to be reachable by name.
enum class Glyph {
  dot, alert, warning, success, close, user, info, mic, camera, screen, arrowUp, check, speaker, members,
  fullEnter, fullExit, ear, headset, bluetooth, switchCamera
};

// One row of the table: the shape that stands for an asset and how it varies. Several assets share
// a shape and differ in colour and flags alone, as micOn and micOff do.
struct GlyphOf {
  QLatin1StringView asset;
  Glyph glyph;
  QColor color;
  // Adds a diagonal stroke over the finished shape, in the shape's own colour.
  bool struckThrough = false;
  // Read by the screen shape alone; on another glyph it changes nothing.
  bool filled = false;
};

const QColor white(Qt::white);
const QColor blue(0x3d, 0x7e, 0xff);
const QColor orange(0xff, 0x95, 0x00);
const QColor green(0x34, 0xc7, 0x59);
const QColor red(0xf5, 0x3f, 0x3f);
const QColor dark(0x33, 0x33, 0x33);

const GlyphOf glyphs[] = {
    {assets::commonAlert, Glyph::alert, blue},
    {assets::roomAlert, Glyph::alert, orange},
    {assets::roomWarning, Glyph::warning, orange},
    {assets::roomSuccess, Glyph::success, green},
    {assets::commonCloseBlack, Glyph::close, dark},
    {assets::commonDefaultUser, Glyph::user, QColor(0x9a, 0xa5, 0xb8)},
    {assets::iconInfo, Glyph::info, white},
    {assets::micOn, Glyph::mic, white},
    {assets::micOff, Glyph::mic, red, true},
    {assets::cameraOn, Glyph::camera, white},
    {assets::cameraOff, Glyph::camera, red, true},
    {assets::screenShare, Glyph::screen, white},
    {assets::screenShareOn, Glyph::screen, green, false, true},
    {assets::arrowUp, Glyph::arrowUp, white},
    {assets::checked, Glyph::check, blue},
    {assets::iconSpeaker, Glyph::speaker, white},
    {assets::iconMic, Glyph::mic, white},
    {assets::micOnMobile, Glyph::mic, dark},
    {assets::micOffMobile, Glyph::mic, red, true},
    {assets::cameraOnMobile, Glyph::camera, dark},
    {assets::cameraOffMobile, Glyph::camera, red, true},
    {assets::managerCloseSharedMobile, Glyph::screen, dark, true},
    {assets::managerRemoveMobile, Glyph::user, dark, true},
    {assets::members, Glyph::members, white},
    {assets::fullScreenEnter, Glyph::fullEnter, white},
    {assets::fullScreenExit, Glyph::fullExit, white},
    {assets::routeSpeaker, Glyph::speaker, white},
    {assets::routeEarpiece, Glyph::ear, white},
    {assets::routeHeadset, Glyph::headset, white},
    {assets::routeBluetooth, Glyph::bluetooth, white},
    {assets::switchCamera, Glyph::switchCamera, white},
};

// Searches the table from the top, so with duplicate names the first row wins. The reference
// points into static storage and stays valid after the call. A name without a row gets a white
// dot, which keeps the control visible.
const GlyphOf& glyphOf(const QString& asset) {
  static const GlyphOf unknown{{}, Glyph::dot, white};
  for (const GlyphOf& entry : glyphs) {
    if (asset == entry.asset) return entry;
  }
  return unknown;
}

void drawMic(QPainter& p, double s) {
  p.drawRoundedRect(QRectF(s * 0.38, s * 0.12, s * 0.24, s * 0.46), s * 0.12, s * 0.12);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at
  // 180 and sweeping 180 gives the lower half, whose lowest point is 0.3 + 0.42 = 0.72, just where
  // the stem begins.
  p.drawArc(QRectF(s * 0.26, s * 0.3, s * 0.48, s * 0.42), 180 * 16, 180 * 16);
  p.drawLine(QPointF(s * 0.5, s * 0.72), QPointF(s * 0.5, s * 0.86));
  p.drawLine(QPointF(s * 0.36, s * 0.86), QPointF(s * 0.64, s * 0.86));
}

void drawCamera(QPainter& p, double s) {
  p.drawRoundedRect(QRectF(s * 0.12, s * 0.3, s * 0.5, s * 0.4), s * 0.06, s * 0.06);
  // The path is left open on its left side, because its ends at x = 0.62 lie on the body's right
  // edge (0.12 + 0.5).
  QPainterPath lens;
  lens.moveTo(s * 0.62, s * 0.44);
  lens.lineTo(s * 0.86, s * 0.32);
  lens.lineTo(s * 0.86, s * 0.68);
  lens.lineTo(s * 0.62, s * 0.56);
  p.drawPath(lens);
}

void drawSpeaker(QPainter& p, double s) {
  QPainterPath speaker;
  speaker.moveTo(s * 0.15, s * 0.38);
  speaker.lineTo(s * 0.32, s * 0.38);
  speaker.lineTo(s * 0.52, s * 0.2);
  speaker.lineTo(s * 0.52, s * 0.8);
  speaker.lineTo(s * 0.32, s * 0.62);
  speaker.lineTo(s * 0.15, s * 0.62);
  speaker.closeSubpath();
  p.drawPath(speaker);
  // Sweeps from 60 degrees below the horizontal to 60 above it, so the sound wave opens to the
  // right of the cone.
  p.drawArc(QRectF(s * 0.45, s * 0.3, s * 0.3, s * 0.4), -60 * 16, 120 * 16);
}

// x is the centre as a fraction of the side. scale changes widths around that centre, while the
// tops of head and shoulders stay at 0.2 and 0.5, so a smaller figure still lines up with a larger
// one.
void drawHead(QPainter& p, double s, double x, double scale) {
  p.drawEllipse(QRectF(s * (x - 0.12 * scale), s * 0.2, s * 0.24 * scale, s * 0.24 * scale));
  p.drawArc(QRectF(s * (x - 0.24 * scale), s * 0.5, s * 0.48 * scale, s * 0.5 * scale), 0, 180 * 16);
}

// dx and dy point from each corner towards the middle. Outwards, the top left bracket has its
// vertex at 0.2 and arms reaching 0.4. Inwards, the vertex moves to 0.2 + 0.2 = 0.4 and the arms
// turn round to end at 0.2, so the bracket faces the other way.
void drawCorners(QPainter& p, double s, bool inwards) {
  for (const auto& [x, y, dx, dy] : {std::tuple{0.2, 0.2, 1, 1}, {0.8, 0.2, -1, 1}, {0.2, 0.8, 1, -1}, {0.8, 0.8, -1, -1}}) {
    const double cx = inwards ? x + dx * 0.2 : x;
    const double cy = inwards ? y + dy * 0.2 : y;
    const double ex = inwards ? -dx : dx;
    const double ey = inwards ? -dy : dy;
    p.drawLine(QPointF(s * cx, s * cy), QPointF(s * (cx + ex * 0.2), s * cy));
    p.drawLine(QPointF(s * cx, s * cy), QPointF(s * cx, s * (cy + ey * 0.2)));
  }
}

// Starts with an outline pen and no brush, which the line shapes use as they are; the filled
// shapes replace both. The width is a twelfth of the side but at least 1.5: a 16 pixel image gets
// 1.5 instead of 1.33, a 24 pixel one gets 2.
void drawGlyph(QPainter& p, const GlyphOf& of, double s, const QColor& color) {
  p.setPen(QPen(color, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (of.glyph) {
    case Glyph::alert:
    case Glyph::info:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      // The mark in the circle stands out from light and dark circles alike.
      p.setPen(QPen(color.lightness() > 200 ? QColor(0x1f, 0x1f, 0x1f) : QColor(Qt::white), std::max(1.5, s / 10),
                    Qt::SolidLine, Qt::RoundCap));
      // Both marks are a bar and a dot: the dot is below the bar for alert and above it for info.
      // The round cap is what makes a single point appear as a dot of the pen's width.
      if (of.glyph == Glyph::alert) {
        p.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.56));
        p.drawPoint(QPointF(s * 0.5, s * 0.72));
      } else {
        p.drawPoint(QPointF(s * 0.5, s * 0.3));
        p.drawLine(QPointF(s * 0.5, s * 0.46), QPointF(s * 0.5, s * 0.74));
      }
      break;
    case Glyph::warning: {
      QPainterPath triangle;
      triangle.moveTo(s * 0.5, s * 0.08);
      triangle.lineTo(s * 0.94, s * 0.9);
      triangle.lineTo(s * 0.06, s * 0.9);
      triangle.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(triangle);
      p.setPen(QPen(Qt::white, std::max(1.5, s / 10), Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.62));
      p.drawPoint(QPointF(s * 0.5, s * 0.76));
      break;
    }
    case Glyph::success:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
      p.setPen(QPen(Qt::white, std::max(1.5, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(s * 0.28, s * 0.5), QPointF(s * 0.44, s * 0.66), QPointF(s * 0.72, s * 0.36)}));
      break;
    case Glyph::close:
      p.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
      p.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
      break;
    case Glyph::user:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QRectF(0, 0, s, s));
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(s * 0.36, s * 0.2, s * 0.28, s * 0.28));
      // Only the upper half of the ellipse is filled, from 0.54 to 0.79 of the height, although
      // its rectangle reaches beyond the image at 1.04.
      p.drawChord(QRectF(s * 0.22, s * 0.54, s * 0.56, s * 0.5), 0, 180 * 16);
      break;
    case Glyph::mic: drawMic(p, s); break;
    case Glyph::camera: drawCamera(p, s); break;
    case Glyph::screen:
      if (of.filled) p.setBrush(color);
      p.drawRoundedRect(QRectF(s * 0.1, s * 0.16, s * 0.8, s * 0.52), s * 0.05, s * 0.05);
      p.drawLine(QPointF(s * 0.5, s * 0.68), QPointF(s * 0.5, s * 0.82));
      p.drawLine(QPointF(s * 0.32, s * 0.84), QPointF(s * 0.68, s * 0.84));
      break;
    case Glyph::arrowUp:
      p.drawPolyline(QPolygonF({QPointF(s * 0.25, s * 0.62), QPointF(s * 0.5, s * 0.38), QPointF(s * 0.75, s * 0.62)}));
      break;
    case Glyph::check:
      p.drawPolyline(QPolygonF({QPointF(s * 0.2, s * 0.5), QPointF(s * 0.42, s * 0.72), QPointF(s * 0.8, s * 0.3)}));
      break;
    case Glyph::speaker: drawSpeaker(p, s); break;
    case Glyph::members:
      // The second figure is drawn at 0.8 of the size and further right; its shoulders start at
      // 0.7 - 0.192 = 0.508 and so overlap the first figure's, which end at 0.62.
      drawHead(p, s, 0.38, 1.0);
      drawHead(p, s, 0.7, 0.8);
      break;
    case Glyph::fullEnter: drawCorners(p, s, false); break;
    case Glyph::fullExit: drawCorners(p, s, true); break;
    case Glyph::ear:
      p.drawArc(QRectF(s * 0.28, s * 0.12, s * 0.44, s * 0.5), 0, 200 * 16);
      p.drawLine(QPointF(s * 0.72, s * 0.37), QPointF(s * 0.5, s * 0.86));
      break;
    case Glyph::headset:
      p.drawArc(QRectF(s * 0.16, s * 0.14, s * 0.68, s * 0.7), 0, 180 * 16);
      p.drawRoundedRect(QRectF(s * 0.12, s * 0.5, s * 0.16, s * 0.3), 2, 2);
      p.drawRoundedRect(QRectF(s * 0.72, s * 0.5, s * 0.16, s * 0.3), 2, 2);
      break;
    case Glyph::bluetooth:
      // The whole rune is one stroke: down across to the right, in to the foot, up the stem, then
      // out at the top and back down to the left.
      p.drawPolyline(QPolygonF({QPointF(s * 0.3, s * 0.32), QPointF(s * 0.7, s * 0.66), QPointF(s * 0.5, s * 0.84),
                                QPointF(s * 0.5, s * 0.16), QPointF(s * 0.7, s * 0.34), QPointF(s * 0.3, s * 0.68)}));
      break;
    case Glyph::switchCamera:
      drawCamera(p, s);
      // The arc leaves a gap of 60 degrees on the right, so it reads as a turn inside the camera
      // body and not as a closed ring.
      p.drawArc(QRectF(s * 0.24, s * 0.4, s * 0.24, s * 0.2), 30 * 16, 300 * 16);
      break;
    case Glyph::dot:
      p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
      break;
  }
  // The pen is set again because the shape may have left another one behind: the user shape ends
  // with no pen at all, and the stroke would not show.
  if (of.struckThrough) {
    p.setPen(QPen(color, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.15, s * 0.15), QPointF(s * 0.85, s * 0.85));
  }
}

QPixmap drawnImage(const QString& asset, int size, const QColor& color) {
  // The application's asset table first: monochrome icons take the colour the
  // control asks for (red when off, dark on the light drawer), coloured ones
  // keep their own. A missing theme file falls through to the drawn shape.
  if (const std::optional<AssetLook> look = AssetIcons::look(asset)) {
    // Without a tint the colour is not passed on, so an icon that keeps its own colours looks the
    // same whatever colour was requested.
    QPixmap themed = AssetIcons::pixmap(asset, QSize(size, size), look->tint ? std::optional<QColor>(color) : std::nullopt);
    if (!themed.isNull()) return themed;
  }
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content; without this fill the area around the shape could show
  // garbage.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  drawGlyph(painter, glyphOf(asset), size, color);
  return pixmap;
}

}  // namespace

// The table's colour is used even when a themed icon is found, so a tinted asset without a row
// comes out white.
QPixmap roomImage(const QString& asset, int size) { return roomImage(asset, size, glyphOf(asset).color); }

// The cache is shared by the whole application, hence the "room:" prefix. Size and colour belong
// to the key because either one changes the pixels. A drawn fallback is stored just like a themed
// icon and is reused until the cache drops it.
QPixmap roomImage(const QString& asset, int size, const QColor& color) {
  // Every tile shows the same few images: each is drawn once.
  const QString key = QStringLiteral("room:%1:%2:%3").arg(asset).arg(size).arg(color.rgba());
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = drawnImage(asset, size, color);
  // The cache may refuse or later evict the entry; the caller still gets its pixmap, and the next
  // call makes it again.
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QIcon roomIcon(const QString& asset, int size) { return QIcon(roomImage(asset, size)); }

QIcon roomIcon(const QString& asset, int size, const QColor& color) { return QIcon(roomImage(asset, size, color)); }

}  // namespace kelvo::classroom_ui
