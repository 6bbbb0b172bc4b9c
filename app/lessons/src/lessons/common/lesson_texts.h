// The texts and small sums of the lesson pages, without widgets.
#pragma once

#include "core/models/schedule_model.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <optional>

namespace kelvo::lessons {

// The part of a "08:00--08:45" interval before the first and after the last "--".
QString intervalStart(const QString& interval);
QString intervalEnd(const QString& interval);
// "2023-05-04 周四" for the desktop page's top bar.
QString dayChipText(const QDateTime& day);
// "第1节 08:00-08:45".
QString lessonChipText(int index, const QString& interval);
// A device as the desktop page names it: its display name, else its serial.
QString deviceShownName(const DeviceSnModel& device);
// A device as the mobile menus list it: "SN: " and the serial without a display name.
QString deviceMenuName(const DeviceSnModel& device);
// The mobile player's time text: "05 : 07" below one hour, "1:02:03" from it on.
QString mobileTimeText(std::optional<std::chrono::milliseconds> span);
// Width over height; 16 / 9 without a usable size.
double aspectRatio(const std::optional<QSizeF>& size);
// The text of d / 1000 as a real number, the backend's date_time ("1683129600.0").
QString secondsAsRealText(qint64 dayMs);

}  // namespace kelvo::lessons
