/*
 * Turns raw lesson fields into what a row displays, with plain functions that keep no state. The
 * status number is first reduced to three cases that set labels, colours, bar and button; a few
 * colours then look at the raw number again.
 */
#include "course_select/timetable/lesson_status.h"

#include "course_select/common/palette.h"

namespace kelvo::course_select {

// An empty optional equals no number, so a missing status falls through to notStarted without a
// check of its own.
LessonStatus lessonStatusOf(std::optional<qint64> courseSessionStatus) {
  if (courseSessionStatus == 7) return LessonStatus::ended;
  if (courseSessionStatus == 6) return LessonStatus::live;
  return LessonStatus::notStarted;
}

RowLook rowLookOf(std::optional<qint64> courseSessionStatus, const std::optional<QString>& courseType) {
  RowLook look;
  switch (lessonStatusOf(courseSessionStatus)) {
    case LessonStatus::ended:
      look.status = {QStringLiteral("已结束"), palette::paleGrey, palette::grey, palette::grey};
      look.startTimeColour = palette::lightGrey;
      look.barAsset = QStringLiteral("assets/images/line_grey2.png");
      look.showsClassButton = false;
      break;
    case LessonStatus::live:
      look.status = {QStringLiteral("上课中"), palette::lightBlue, palette::blue, palette::blue};
      look.startTimeColour = palette::blue;
      look.barAsset = QStringLiteral("assets/images/line_blue2.png");
      break;
    case LessonStatus::notStarted:
      look.status = {QStringLiteral("未开始"), palette::lightOrange, palette::orange, palette::orange};
      look.startTimeColour = palette::nearBlack;
      look.barAsset = QStringLiteral("assets/images/line_orange2.png");
      break;
  }
  // Status 5 counts as not started, yet its end time differs from its start time: nearBlack for
  // the start, black at 153 of 255, or 60 percent, for the end. Otherwise both times share one
  // colour.
  look.endTimeColour = courseSessionStatus == 5 ? QColor(0, 0, 0, 153) : look.startTimeColour;
  look.dotColour = courseSessionStatus == 6 ? palette::blue : palette::lightGrey;
  // Only the exact text "1" means an offline lesson; a missing type or any other text is labelled
  // online.
  if (courseType == QLatin1String("1")) {
    look.courseType = {QStringLiteral("线下课"), palette::lightPurple, palette::lightPurple, palette::purple};
  } else {
    look.courseType = {QStringLiteral("线上课"), palette::lightGreen, palette::lightGreen, palette::green};
  }
  return look;
}

// In "08:00--08:45" the separator is at 5, so the start is the first 5 characters and the end
// begins at 7. With "08:00--08:20--08:45" the middle part is dropped, and an empty text gives two
// empty times.
LessonTimes lessonTimesOf(const QString& timeInterval) {
  const QString separator = QStringLiteral("--");
  const qsizetype first = timeInterval.indexOf(separator);
  if (first < 0) return {timeInterval, timeInterval};
  const qsizetype last = timeInterval.lastIndexOf(separator);
  return {timeInterval.left(first), timeInterval.mid(last + separator.size())};
}

}  // namespace kelvo::course_select
