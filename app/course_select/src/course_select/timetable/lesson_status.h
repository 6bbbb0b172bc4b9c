// How a timetable row shows a lesson: its status and course-type labels, the
// colours of its times, its status bar and whether it has a class button.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace kelvo::course_select {

enum class LessonStatus { notStarted, live, ended };

// 7 ended, 6 being taught; any other value, and none, not started.
LessonStatus lessonStatusOf(std::optional<qint64> courseSessionStatus);

struct BoxLabel {
  QString text;
  QColor background, border, textColour;
};

struct RowLook {
  BoxLabel status;
  BoxLabel courseType;
  QColor startTimeColour;
  QColor endTimeColour;
  QColor dotColour;
  QString barAsset;
  bool showsClassButton = true;
};

RowLook rowLookOf(std::optional<qint64> courseSessionStatus, const std::optional<QString>& courseType);

// Start and end of a "08:00--08:45" interval: before the first "--" and after
// the last; a text without "--" is both.
struct LessonTimes {
  QString start, end;
};
LessonTimes lessonTimesOf(const QString& timeInterval);

}  // namespace kelvo::course_select
