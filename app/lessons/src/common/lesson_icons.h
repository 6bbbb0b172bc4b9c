// The images of the lesson pages by their asset names: the asset when the
// application ships it, else a drawn glyph of the same meaning, so that no
// control is ever invisible.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kelvo::lessons {

QPixmap lessonImage(const QString& asset, int size, const QColor& color = Qt::white);
QIcon lessonIcon(const QString& asset, int size, const QColor& color = Qt::white);

}  // namespace kelvo::lessons
