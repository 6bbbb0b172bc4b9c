#include "course_select/common/room_id.h"

namespace kelvo::course_select {

QString roomIdFor(const QString& courseId, const QDateTime& openedAt) {
  const QDate day = openedAt.date();
  const QTime time = openedAt.time();
  return QStringLiteral("%1_%2_%3_%4_%5_%6_%7")
      .arg(courseId)
      .arg(day.year())
      .arg(day.month())
      .arg(day.day())
      .arg(time.hour())
      .arg(time.minute())
      .arg(time.second());
}

}  // namespace kelvo::course_select
