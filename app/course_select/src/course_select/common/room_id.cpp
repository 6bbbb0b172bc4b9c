#include "course_select/common/room_id.h"

#include <QStringList>

namespace kelvo::course_select {

QString roomIdFor(const QString& courseId, const QDateTime& openedAt) {
  const QDate day = openedAt.date();
  const QTime time = openedAt.time();
  // Joined, not formatted: the course id is the backend's text, and a "%1" in
  // it must stay as it is.
  return QStringList{courseId,
                     QString::number(day.year()),
                     QString::number(day.month()),
                     QString::number(day.day()),
                     QString::number(time.hour()),
                     QString::number(time.minute()),
                     QString::number(time.second())}
      .join(QLatin1Char('_'));
}

}  // namespace kelvo::course_select
