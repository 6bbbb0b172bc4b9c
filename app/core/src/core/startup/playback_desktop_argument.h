// What the recorded-lessons pane hands the desktop player page: the lesson,
// its day as the decimal text of seconds since the epoch, and its index in the
// day's list. Carried in the route argument's QVariant.
#pragma once

#include "core/models/schedule_model.h"

#include <QMetaType>
#include <QString>

namespace kelvo {

struct PlaybackDesktopArgument {
  ScheduleModel lesson;
  QString dayTimeText;
  int index = 0;
};

}  // namespace kelvo

Q_DECLARE_METATYPE(kelvo::PlaybackDesktopArgument)
