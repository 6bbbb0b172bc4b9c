// The product's image assets, by their asset names, drawn from the Breeze icon
// theme: one table from asset name to icon, so that every page looks the same
// whatever the desktop's own theme is.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvo {

// How an asset is drawn: an icon of the theme (recoloured when it has a tint),
// a picture (the icon centred on a background colour, filling the size asked
// for), or a plain fill for the narrow bars.
struct AssetLook {
  QString iconFile;  // relative to the theme's folder; empty for a plain fill
  std::optional<QColor> tint;
  std::optional<QColor> background;
};

class AssetIcons {
public:
  // The look of `asset` ("assets/images/refresh.png", also with a leading
  // ":/"); nothing for a name outside the table.
  static std::optional<AssetLook> look(const QString& asset);
  static QStringList assetNames();
  // The folder of the theme, empty when the theme is not installed.
  static QString themeFolder();

  // The asset at `size` in logical pixels, for the screen's pixel ratio;
  // `tint` replaces the table's colour of a monochrome icon. Null (and one
  // log line) for an unknown asset or a missing theme file.
  static QPixmap pixmap(const QString& asset, QSize size, std::optional<QColor> tint = std::nullopt);
  // An icon drawn afresh at every size asked for; disabled states are greyed.
  static QIcon icon(const QString& asset, std::optional<QColor> tint = std::nullopt);
};

}  // namespace kelvo
