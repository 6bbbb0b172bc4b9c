// The classroom's images by asset name: the icon of the application's asset
// table when it names the asset, else a plain drawn shape of the same meaning,
// so that no control is ever invisible.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kelvo::classroom_ui {

// In the asset's own colour (white for the bars' icons, blue, orange or green
// for the notices' marks).
QPixmap roomImage(const QString& asset, int size);
QPixmap roomImage(const QString& asset, int size, const QColor& color);
QIcon roomIcon(const QString& asset, int size);
QIcon roomIcon(const QString& asset, int size, const QColor& color);

}  // namespace kelvo::classroom_ui
