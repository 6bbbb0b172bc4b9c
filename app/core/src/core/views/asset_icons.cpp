/*
 * Draws named image assets from SVG files of the Breeze theme. A request is reduced to a table
 * key, its look is found in a hash built once from the table, the SVG text is loaded through a
 * cache, recoloured and rendered into a new pixmap. icon() wraps the same path in an icon engine,
 * so drawing happens only when a size is known. The caches and the set of warned names are shared
 * without a lock, so drawing has to stay on the GUI thread, as QPixmap requires anyway.
 */
#include "core/views/asset_icons.h"

#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>

namespace kelvo {

namespace {

const QString tag = QStringLiteral("AssetIcons");

// The colour that Breeze's monochrome icons paint their shapes with.
constexpr const char* themeTextColour = "#232629";

// Colours are 0xAARRGGBB and the alpha byte counts: written as 0x001677FF, this blue would be
// fully transparent.
constexpr QRgb blue = 0xFF1677FF;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb grey = 0xFF999999;
constexpr QRgb dark = 0xFF333333;
constexpr QRgb sideBarGrey = 0xFF8C95A6;
// Zero marks an absent colour, so fully transparent black cannot be used as a tint or background
// in the table.
constexpr QRgb noColour = 0;

// One row of the table. With an icon file and no background it is an icon, with both it is a
// picture, and with a background alone it is a plain fill.
struct Entry {
  const char* asset;
  const char* iconFile;  // nullptr: a plain fill
  QRgb tint;             // noColour: the theme's colours
  QRgb background;       // noColour: transparent
};

// Asset names as the pages use them, below "assets/images/".
const Entry table[] = {
    // the teacher home: side bar, navigation bar, panes
    {"timetable_selected.png", "actions/22/view-calendar-day.svg", white, noColour},
    {"timetable_normal.png", "actions/22/view-calendar-day.svg", sideBarGrey, noColour},
    {"playback_selected.png", "actions/22/media-playlist-play.svg", white, noColour},
    {"playback_normal.png", "actions/22/media-playlist-play.svg", sideBarGrey, noColour},
    {"course_selected.png", "actions/22/view-list-details.svg", white, noColour},
    {"course_normal.png", "actions/22/view-list-details.svg", sideBarGrey, noColour},
    {"logo_text.jpg", "categories/32/applications-education.svg", noColour, noColour},
    {"refresh.png", "actions/22/view-refresh.svg", blue, noColour},
    {"course_empty.png", "places/64/folder-documents.svg", noColour, noColour},
    {"source_common.png", "categories/32/applications-education.svg", noColour, 0xFFE6F0FF},
    {"icon_pop_close.png", "actions/22/window-close.svg", 0xFF666666, noColour},
    {"arrow_left.png", "actions/22/go-previous.svg", dark, noColour},
    {"arrow_right.png", "actions/22/go-next.svg", dark, noColour},
    {"line_grey.png", nullptr, noColour, 0xFFDCDFE6},
    {"line_grey2.png", nullptr, noColour, 0xFFC0C4CC},
    {"line_blue2.png", nullptr, noColour, blue},
    {"line_orange2.png", nullptr, noColour, 0xFFFF8A00},
    {"download_normal.png", "actions/22/download.svg", grey, noColour},
    {"download_normal_hover.png", "actions/22/download.svg", blue, noColour},
    {"download_complete.png", "emblems/22/emblem-success.svg", noColour, noColour},
    {"download_error.png", "status/22/dialog-error.svg", 0xFFF5222D, noColour},
    {"icon_calendar.png", "actions/22/view-calendar.svg", dark, noColour},
    // the month calendar's chevrons, glyphs of the icon font "myIcons"
    {"myIcons/0xE628", "actions/22/go-previous.svg", dark, noColour},
    {"myIcons/0xE642", "actions/22/go-next.svg", dark, noColour},
    // avatars and identities
    {"avatar_teacher1.png", "actions/22/user.svg", white, 0xFF35C28F},
    {"avatar_teacher2.png", "actions/22/user.svg", white, 0xFF4F9DF7},
    {"common/common_default_user@2x.png", "actions/22/user.svg", white, 0xFFB0B8C4},
    {"mine_default.png", "actions/22/user.svg", white, 0xFFB0B8C4},
    {"teacher_id.png", "actions/22/user-identity.svg", 0xFF35C28F, noColour},
    {"teacher_school.png", "actions/22/view-institution.svg", blue, noColour},
    {"icon_school.png", "actions/22/view-institution.svg", grey, noColour},
    {"icon_info.png", "status/22/dialog-information.svg", white, noColour},
    {"mine_password.png", "actions/22/lock.svg", blue, noColour},
    {"mine_clean.png", "actions/22/edit-clear-all.svg", blue, noColour},
    {"mine_report.png", "actions/22/mail-message.svg", blue, noColour},
    {"mine_about.png", "actions/22/help-about.svg", blue, noColour},
    // sign-in, personal pages and about
    {"about_logo.png", "categories/32/applications-education.svg", noColour, noColour},
    {"logo2.png", "categories/32/applications-education.svg", noColour, noColour},
    {"bg_login.png", nullptr, noColour, 0xFFEEF4FF},
    {"bg_mine_header.png", nullptr, noColour, blue},
    {"bg_select_teacher.png", nullptr, noColour, 0xFFF3F6FB},
    {"bg_teacher_normal.png", nullptr, noColour, white},
    {"bg_teacher_hover.png", nullptr, noColour, 0xFFEAF2FF},
    {"bg_teacher_selected.png", nullptr, noColour, 0xFFCFE0FF},
    {"report_banner.png", "actions/22/help-about.svg", white, blue},
    {"checkbox.png", "actions/16/draw-rectangle.svg", grey, noColour},
    {"checkbox_selected.png", "emblems/16/emblem-checked.svg", blue, noColour},
    {"right_arrow.png", "actions/16/go-next.svg", 0xFFBBBBBB, noColour},
    {"navi_back.png", "actions/22/go-previous.svg", dark, noColour},
    {"common/common_alert.png", "status/22/dialog-warning.svg", noColour, noColour},
    {"common/common_close_black.png", "actions/22/window-close.svg", dark, noColour},
    {"error_ufo.png", "status/64/dialog-warning.svg", noColour, noColour},
    // mobile intro and tab bar
    // deep colours: the slider's buttons are white text on the picture
    {"intro_1.png", "categories/32/applications-education.svg", white, 0xFF1677FF},
    {"intro_2.png", "apps/48/office-calendar.svg", white, 0xFFD4630A},
    {"intro_3.png", "devices/64/video-television.svg", white, 0xFF0E8A5F},
    {"tabbar_icon_play.png", "devices/22/camera-web.svg", grey, noColour},
    {"tabbar_icon_play_selected.png", "devices/22/camera-web.svg", blue, noColour},
    {"tabbar_icon_playback.png", "actions/22/media-playlist-play.svg", grey, noColour},
    {"tabbar_icon_playback_selected.png", "actions/22/media-playlist-play.svg", blue, noColour},
    {"tabbar_icon_personal.png", "actions/22/user.svg", grey, noColour},
    {"tabbar_icon_personal_selected.png", "actions/22/user.svg", blue, noColour},
    // lesson players
    {"empty_course.png", "places/64/folder-documents.svg", noColour, noColour},
    {"empty_vod_course.png", "places/64/folder-videos.svg", noColour, noColour},
    {"player_no_class.png", "devices/64/video-television.svg", noColour, noColour},
    {"desktop_play.png", "actions/22/media-playback-start.svg", white, noColour},
    {"play_big.png", "actions/22/media-playback-start.svg", white, noColour},
    {"play_hover.png", "actions/22/media-playback-start.svg", blue, noColour},
    {"pause.png", "actions/22/media-playback-pause.svg", white, noColour},
    {"pause_big.png", "actions/22/media-playback-pause.svg", white, noColour},
    {"pause_hover.png", "actions/22/media-playback-pause.svg", blue, noColour},
    {"player_icon_play.png", "actions/22/media-playback-start.svg", white, noColour},
    {"player_icon_pause.png", "actions/22/media-playback-pause.svg", white, noColour},
    {"player_icon_back.png", "actions/22/go-previous.svg", white, noColour},
    {"player_icon_course.png", "actions/22/view-list-details.svg", white, noColour},
    {"player_icon_full.png", "actions/22/view-fullscreen.svg", white, noColour},
    {"player_icon_list.png", "actions/22/view-list-text.svg", white, noColour},
    {"player_home.png", "actions/22/go-home.svg", white, noColour},
    {"player_home_hover.png", "actions/22/go-home.svg", blue, noColour},
    {"player_voice.png", "status/22/audio-volume-high.svg", white, noColour},
    {"player_voice_mute.png", "status/22/audio-volume-muted.svg", white, noColour},
    // the classroom
    {"room/alert.png", "status/22/dialog-warning.svg", noColour, noColour},
    {"room/warning.png", "status/22/dialog-warning.svg", noColour, noColour},
    {"room/success.png", "emblems/22/emblem-success.svg", noColour, noColour},
    {"room/checked.png", "actions/22/checkmark.svg", blue, noColour},
    {"room/arrow_up.png", "actions/22/arrow-up.svg", white, noColour},
    {"room/arrow_down.png", "actions/22/arrow-down.svg", white, noColour},
    {"room/camera_on.png", "status/22/camera-on.svg", white, noColour},
    {"room/camera_off.png", "status/22/camera-off.svg", white, noColour},
    {"room/mic_on.png", "devices/22/audio-input-microphone.svg", white, noColour},
    {"room/mic_off.png", "status/22/microphone-sensitivity-muted.svg", white, noColour},
    {"room/icon_mic.png", "devices/22/audio-input-microphone.svg", white, noColour},
    {"room/icon_speaker.png", "actions/22/speaker.svg", white, noColour},
    {"room/screen_share.png", "actions/22/view-presentation.svg", white, noColour},
    {"room/screen_share_on.png", "actions/22/view-presentation.svg", blue, noColour},
    {"room/mobile/camera_on_mobile.png", "status/22/camera-on.svg", white, noColour},
    {"room/mobile/camera_off_mobile.png", "status/22/camera-off.svg", white, noColour},
    {"room/mobile/mic_on_mobile.png", "devices/22/audio-input-microphone.svg", white, noColour},
    {"room/mobile/mic_off_mobile.png", "status/22/microphone-sensitivity-muted.svg", white, noColour},
    {"room/mobile/manager_close_shared_mobile.png", "actions/22/window-close.svg", white, noColour},
    {"room/mobile/manager_remove_mobile.png", "actions/22/list-remove-user.svg", white, noColour},
};

const QString assetPrefix = QStringLiteral("assets/images/");

// Strips the resource mark first and the folder second: ":/assets/images/refresh.png" becomes
// "assets/images/refresh.png" and then "refresh.png". A name that is already bare passes
// unchanged, so all three spellings find the same row.
QString tableKey(QString asset) {
  if (asset.startsWith(QLatin1String(":/"))) asset.remove(0, 2);
  if (asset.startsWith(assetPrefix)) asset.remove(0, assetPrefix.size());
  return asset;
}

// Built on the first call and never changed afterwards. If two rows had the same name, the later
// one would replace the earlier, while assetNames() would list both.
const QHash<QString, AssetLook>& looks() {
  static const QHash<QString, AssetLook> built = [] {
    QHash<QString, AssetLook> entries;
    // Turns the table's zero into an empty optional, so that the drawing code tests for presence
    // and not for a special colour.
    const auto colour = [](QRgb rgb) { return rgb == noColour ? std::nullopt : std::optional<QColor>(QColor::fromRgba(rgb)); };
    for (const Entry& entry : table) {
      entries.insert(QString::fromLatin1(entry.asset),
                     AssetLook{entry.iconFile ? QString::fromLatin1(entry.iconFile) : QString(), colour(entry.tint),
                               colour(entry.background)});
    }
    return entries;
  }();
  return built;
}

// Says once per asset that it cannot be drawn, not on every paint.
void warnOnce(const QString& asset, const QString& why) {
  // Keyed by the name as the caller wrote it, so the same asset asked for with and without its
  // folder can be logged twice. Only the first reason for a name is logged.
  static QSet<QString> warned;
  if (warned.contains(asset)) return;
  warned.insert(asset);
  logW(tag, asset + QStringLiteral(": ") + why);
}

// Returns the raw SVG text of a theme file, or an empty array if the theme or the file is missing.
// The text is cached before recolouring, so one entry serves every tint of that icon.
QByteArray svgSource(const QString& file) {
  static QHash<QString, QByteArray> cache;
  const auto found = cache.constFind(file);
  if (found != cache.constEnd()) return found.value();
  QByteArray source;
  const QString folder = AssetIcons::themeFolder();
  if (!folder.isEmpty()) {
    QFile svg(folder + QLatin1Char('/') + file);
    if (svg.open(QIODevice::ReadOnly)) source = svg.readAll();
  }
  // Failures are stored too, as an empty array. A missing file is therefore not looked for on each
  // paint, but one installed while the program runs is not noticed either.
  cache.insert(file, source);
  return source;
}

// Takes the source by value, because the replacement below must not alter the cached text.
void paintIcon(QPainter& painter, const QRectF& area, QByteArray source, const std::optional<QColor>& tint) {
  // Recolouring is a text replacement: with the table's blue, each "#232629" in the SVG becomes
  // "#1677ff". Shapes painted in other colours keep them, so a tint has no effect on an icon that
  // never uses the theme's text colour.
  if (tint) source.replace(themeTextColour, tint->name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(source);
  if (!renderer.isValid()) return;
  // The #rrggbb form above carries no alpha, so a translucent tint is applied as painter opacity:
  // alpha 128 gives about 0.5.
  if (tint && tint->alpha() < 255) painter.setOpacity(tint->alphaF());
  renderer.render(&painter, area);
  // Sets full opacity and does not restore an earlier value, so a caller that had set its own must
  // set it again.
  painter.setOpacity(1);
}

// Lets a QIcon draw an asset on demand. It holds only the name and the tint, and asks
// AssetIcons::pixmap() again for each size, so nothing is scaled up from a smaller picture.
class AssetIconEngine : public QIconEngine {
public:
  AssetIconEngine(QString asset, std::optional<QColor> tint) : _asset(std::move(asset)), _tint(std::move(tint)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  // The on/off state is ignored, and of the modes only Disabled looks different; active and
  // selected icons are drawn like normal ones.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    QPixmap drawn = AssetIcons::pixmap(_asset, size, _tint);
    // A null pixmap has to leave here, since a painter cannot be opened on one.
    if (mode != QIcon::Disabled || drawn.isNull()) return drawn;
    QPixmap faded(drawn.size());
    // drawn.size() counts device pixels, so the ratio must be copied as well. At ratio 2 a 20 by
    // 20 icon has 40 by 40 pixels; without this line the copy below would cover only a quarter of
    // them.
    faded.setDevicePixelRatio(drawn.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.4);
    painter.drawPixmap(0, 0, drawn);
    return faded;
  }
  // QIcon calls this when it needs an engine of its own, and the caller owns the result.
  QIconEngine* clone() const override { return new AssetIconEngine(_asset, _tint); }
  QString key() const override { return QStringLiteral("kelvo-asset"); }

private:
  QString _asset;
  std::optional<QColor> _tint;
};

}  // namespace

std::optional<AssetLook> AssetIcons::look(const QString& asset) {
  const auto found = looks().constFind(tableKey(asset));
  if (found == looks().constEnd()) return std::nullopt;
  return found.value();
}

// Names come in table order with the folder in front, glyph rows such as "myIcons/0xE628"
// included; look() accepts each of them as returned.
QStringList AssetIcons::assetNames() {
  QStringList names;
  for (const Entry& entry : table) names << assetPrefix + QString::fromLatin1(entry.asset);
  return names;
}

// Searched once per run. An empty result is kept as well, so a theme installed later is found only
// after a restart.
QString AssetIcons::themeFolder() {
  static const QString folder = [] {
    // Named explicitly, not through the desktop's theme setting.
    QStringList candidates =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons/breeze"),
                                  QStandardPaths::LocateDirectory);
    candidates << QStringLiteral("/usr/share/icons/breeze");
    for (const QString& candidate : candidates) {
      // The first folder with an index.theme wins. A folder that merely holds some icons under
      // that name is passed over, as it may lack the files the table needs.
      if (QFile::exists(candidate + QStringLiteral("/index.theme"))) return QDir(candidate).absolutePath();
    }
    return QString();
  }();
  return folder;
}

// Steps from cheap to costly: table, size, SVG text, then drawing. Each failure returns a null
// pixmap before a painter is opened.
QPixmap AssetIcons::pixmap(const QString& asset, QSize size, std::optional<QColor> tint) {
  const std::optional<AssetLook> found = look(asset);
  if (!found) {
    warnOnce(asset, QStringLiteral("not an asset of the table"));
    return {};
  }
  // An empty size, as from a widget not laid out yet, is no error and is not logged.
  if (size.isEmpty()) return {};
  QByteArray source;
  // A plain fill has no file to load, so an empty source means a missing or empty file only inside
  // this branch.
  if (!found->iconFile.isEmpty()) {
    source = svgSource(found->iconFile);
    if (source.isEmpty()) {
      warnOnce(asset, QStringLiteral("no icon file ") + found->iconFile + QStringLiteral(" in the Breeze theme"));
      return {};
    }
  }
  // Qt reports the highest ratio among the screens, so the result is sharp on each of them.
  // Without an application object the ratio is 1.
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap drawn(size * ratio);
  // Set before the painter opens, so that all drawing below is in logical coordinates: 20 by 20 at
  // ratio 1.5 gives 30 by 30 pixels, yet the area stays 20 by 20.
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::transparent);
  QPainter painter(&drawn);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(QPointF(0, 0), QSizeF(size));
  if (found->background) painter.fillRect(area, *found->background);
  // Only plain fills get here without a source. They are finished, and a tint passed by the caller
  // does not change them.
  if (source.isEmpty()) return drawn;
  // A picture shows its icon at half of its shorter side; an icon fills its box.
  QRectF iconArea = area;
  // For 100 by 60 the side is 30 and the icon starts at (35, 15), which leaves the background
  // visible all round.
  if (found->background) {
    const double side = std::min(area.width(), area.height()) / 2;
    iconArea = QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  } else if (area.width() != area.height()) {
    // Keeps a square icon from being stretched: for 40 by 20 the side is 20 and the icon starts at
    // (10, 0).
    const double side = std::min(area.width(), area.height());
    iconArea = QRectF(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  }
  // The caller's tint goes before the table's and touches only the icon; the background keeps its
  // colour.
  paintIcon(painter, iconArea, source, tint ? tint : found->tint);
  return drawn;
}

QIcon AssetIcons::icon(const QString& asset, std::optional<QColor> tint) {
  // QIcon takes ownership of the engine. The name is not checked here, so an unknown asset gives
  // an icon that draws nothing and is logged at its first paint.
  return QIcon(new AssetIconEngine(asset, std::move(tint)));
}

}  // namespace kelvo
