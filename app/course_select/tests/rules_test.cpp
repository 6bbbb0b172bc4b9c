// The teacher home's pure rules as tables: room ids, grid columns, the
// backend's date_time text, download file names and the timetable's looks.
#include "course_select/common/grid_columns.h"
#include "course_select/common/room_id.h"
#include "course_select/courses/class_hour_texts.h"
#include "course_select/download/download_file_name.h"
#include "course_select/playback/day_texts.h"
#include "course_select/timetable/lesson_status.h"
#include "qt_test_env.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::course_select;

// Course and local time are joined by underscores without zero padding; the third row's 999 ms
// leave no trace, and an empty course still keeps the underscore that follows it. The ids with
// percent signs guard against chained QString::arg calls, which would fill a "%1" brought in by an
// earlier argument.
TEST(RoomId, CourseAndLocalTimeWithoutLeadingZeros) {
  struct Case { QString course; QDateTime at; QString expected; };
  const Case cases[] = {
      {"301", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), "301_2023_12_31_23_59_59"},
      {"301", QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)), "301_2024_1_1_0_0_0"},
      {"7", QDateTime(QDate(2024, 3, 5), QTime(8, 7, 6, 999)), "7_2024_3_5_8_7_6"},
      {"42", QDateTime(QDate(2024, 10, 10), QTime(10, 10, 10)), "42_2024_10_10_10_10_10"},
      {"", QDateTime(QDate(2024, 2, 29), QTime(13, 0, 9)), "_2024_2_29_13_0_9"},
      // Course ids that look like placeholders stay as they are.
      {"c%7", QDateTime(QDate(2026, 6, 21), QTime(8, 5, 58)), "c%7_2026_6_21_8_5_58"},
      {"%1%2", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), "%1%2_2024_1_2_3_4_5"},
      {"%99", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), "%99_2024_1_2_3_4_5"},
      {"50%", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), "50%_2024_1_2_3_4_5"},
  };
  for (const Case& c : cases) EXPECT_EQ(roomIdFor(c.course, c.at), c.expected) << c.expected.toStdString();
  // A second apart: two rooms; within one second: the same room.
  const QDateTime opened(QDate(2024, 5, 6), QTime(9, 0, 0, 100));
  EXPECT_NE(roomIdFor("301", opened), roomIdFor("301", opened.addSecs(1)));
  // The start at 100 ms matters: 800 ms later is 900 ms, still inside the same second, while 900
  // ms more would reach the next second and another id.
  EXPECT_EQ(roomIdFor("301", opened), roomIdFor("301", opened.addMSecs(800)));
}

// The expected counts step up at 646, 1192 and 1465, which lie multiples of 273 px apart: 646 + 2
// × 273 = 1192, and 273 more make 1465. One pixel below a step, as at 1191, keeps the lower count,
// and even a width of 0 expects one column.
TEST(GridColumns, CoursesFitCardsBesideTheSideBarAndPlaybackSwitchesAbove1200) {
  const std::pair<double, int> courses[] = {{1280, 4}, {960, 3}, {1192, 4}, {1191, 3}, {373, 1}, {372, 1},
                                            {200, 1},  {0, 1},   {646, 2}, {1465, 5}};
  for (const auto& [width, columns] : courses) EXPECT_EQ(courseGridColumns(width), columns) << width;
  // The switch is strict: exactly 1200 still expects two columns, 1201 three.
  const std::pair<double, int> playback[] = {{1201, 3}, {1200, 2}, {1920, 3}, {800, 2}};
  for (const auto& [width, columns] : playback) EXPECT_EQ(playbackGridColumns(width), columns) << width;
}

// Milliseconds become a fraction without trailing zeros, but one digit always follows the point:
// 100 ms reads ".1", 10 ms ".01" and none ".0". Times before the epoch keep their sign, so one day
// earlier is "-86400.0".
TEST(DayTexts, DateTimeIsTheShortestRoundTripDoubleWithItsFraction) {
  struct Case { qint64 ms; QString expected; };
  const Case cases[] = {
      {1683129600000, "1683129600.0"}, {1683129600123, "1683129600.123"}, {1683129600100, "1683129600.1"},
      {1683129600010, "1683129600.01"}, {1683129600999, "1683129600.999"}, {1, "0.001"},
      {0, "0.0"}, {-86400000, "-86400.0"}, {4102444800500, "4102444800.5"},
      // Whole seconds ending in zeros stay in plain digits.
      {1782000000000, "1782000000.0"}, {1700000000000, "1700000000.0"}, {1000000000000, "1000000000.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateTimeText(QDateTime::fromMSecsSinceEpoch(c.ms, QTimeZone::utc())), c.expected) << c.ms;
    // The text reads back as the very same double.
    EXPECT_EQ(c.expected.toDouble(), double(c.ms) / 1000) << c.ms;
  }
  EXPECT_EQ(lessonDayText(QDate(2024, 3, 3)), "2024-3-3");
  EXPECT_EQ(lessonDayText(QDate(2023, 12, 31)), "2023-12-31");
  EXPECT_EQ(headerDateText(QDate(2024, 1, 5)), "2024年1月5日");
}

// Leading dots vanish and each slash, backslash, control or zero-width character here becomes one
// underscore. "../../etc/passwd" loses its first two dots and has three slashes replaced, which
// gives "_.._etc_passwd"; dots further in stay, as do spaces and Chinese characters.
TEST(DownloadFileName, NameDayAndTimeMadeSafeAsOneFile) {
  EXPECT_EQ(downloadFileName("第二课", "2023-5-4", 1683189000123), "第二课_2023-5-4_1683189000123.mp4");
  const std::pair<QString, QString> names[] = {
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a\\b/c", "a_b_c"},
      {"..hidden", "hidden"},
      {".", ""},
      {QString("tab\there\nnew") + QChar(0x7F), "tab_here_new_"},
      {QString("zero") + QChar(0x200B) + "width", "zero_width"},
      {"数学 第1课", "数学 第1课"},
  };
  for (const auto& [given, expected] : names) EXPECT_EQ(sanitizedFileName(given), expected) << given.toStdString();
  // The name is cleaned before the day and time are added: "../x" turns into "_x", then
  // "_2024-1-1_5.mp4" follows.
  EXPECT_EQ(downloadFileName("../x", "2024-1-1", 5), "_x_2024-1-1_5.mp4");
  EXPECT_EQ(downloadFileName(".secret", "2024-1-1", 5), "secret_2024-1-1_5.mp4");
}

TEST(DownloadFileName, ALongNameIsCutToWhatTheFileSystemTakes) {
  // These 29 ASCII bytes must survive in full, so only the name in front of them may give way to
  // the limit.
  const QString ending = QStringLiteral("_2023-12-31_1683189000123.mp4");
  const QString emoji = QString::fromUcs4(U"\U0001F600");  // four bytes, two QChars
  struct Case {
    const char* what;
    QString name;
  };
  // In UTF-8 the rows take 300, 300, 2 + 80 × 4 = 322 and 1 + 120 × 3 = 361 bytes before the
  // ending. The ASCII letters in front shift the character boundaries, so that a cut by plain byte
  // count can fall inside a character.
  const Case cases[] = {
      {"100 CJK characters", QString(100, QChar(0x6570))},
      {"300 ASCII letters", QString(300, QLatin1Char('a'))},
      {"emoji across the limit", QString(2, QLatin1Char('a')) + emoji.repeated(80)},
      {"CJK after one ASCII letter", QLatin1Char('a') + QString(120, QChar(0x8BFE))},
  };
  for (const Case& c : cases) {
    const QString name = downloadFileName(c.name, "2023-12-31", 1683189000123);
    const QByteArray bytes = name.toUtf8();
    EXPECT_LE(bytes.size(), maxFileNameBytes) << c.what;
    // A four-byte character that does not fit leaves at most three bytes unused, hence more than
    // the limit less four.
    EXPECT_GT(bytes.size(), maxFileNameBytes - 4) << c.what;  // cut no shorter than one character needs
    EXPECT_TRUE(name.endsWith(ending)) << c.what;
    const QString head = name.chopped(ending.size());
    // The head has to be a prefix of the given name: cutting may shorten it but not alter it.
    EXPECT_TRUE(c.name.startsWith(head)) << c.what;
    // Whole characters only: the bytes read back to the same text.
    EXPECT_EQ(QString::fromUtf8(bytes), name) << c.what;
    // A high surrogate at the end would be half an emoji, since an emoji takes two QChars.
    EXPECT_FALSE(head.back().isHighSurrogate()) << c.what;
  }
  // A name that fits is left whole.
  const QString fits = QString(70, QChar(0x6570));  // 210 bytes
  // With its 15-byte ending this name comes to 225 bytes.
  EXPECT_EQ(downloadFileName(fits, "2023-5-4", 5), fits + "_2023-5-4_5.mp4");
  // "ab" and the emoji take 2 + 4 = 6 bytes: a limit of 5 drops the whole emoji, 6 keeps it.
  // Below, 8 bytes hold two characters of three bytes, not three.
  EXPECT_EQ(leadingUtf8Bytes(QStringLiteral("ab") + emoji, 5), "ab");
  EXPECT_EQ(leadingUtf8Bytes(QStringLiteral("ab") + emoji, 6), QStringLiteral("ab") + emoji);
  EXPECT_EQ(leadingUtf8Bytes(QString(3, QChar(0x6570)), 8), QString(2, QChar(0x6570)));
}

// Status 7 is the one look here without a class button. A missing status and 0 get the label and
// bar of status 5, and a missing or empty course type reads as online, like "2".
TEST(TimetableLook, StatusCourseTypeAndTimes) {
  struct Case {
    std::optional<qint64> status;
    std::optional<QString> courseType;
    QString label, typeLabel, bar;
    bool button;
  };
  const Case cases[] = {
      {7, "1", "已结束", "线下课", "assets/images/line_grey2.png", false},
      {6, "2", "上课中", "线上课", "assets/images/line_blue2.png", true},
      {5, std::nullopt, "未开始", "线上课", "assets/images/line_orange2.png", true},
      {std::nullopt, "1", "未开始", "线下课", "assets/images/line_orange2.png", true},
      {0, "", "未开始", "线上课", "assets/images/line_orange2.png", true},
  };
  for (const Case& c : cases) {
    const RowLook look = rowLookOf(c.status, c.courseType);
    EXPECT_EQ(look.status.text, c.label);
    EXPECT_EQ(look.courseType.text, c.typeLabel);
    EXPECT_EQ(look.barAsset, c.bar);
    EXPECT_EQ(look.showsClassButton, c.button);
  }
  EXPECT_EQ(rowLookOf(6, {}).startTimeColour, rowLookOf(6, {}).endTimeColour);
  EXPECT_EQ(rowLookOf(6, {}).dotColour, QColor(0x16, 0x77, 0xFF));
  EXPECT_NE(rowLookOf(7, {}).dotColour, QColor(0x16, 0x77, 0xFF));
  // Status 5: a dark start and an end in black at 60 % opacity.
  EXPECT_EQ(rowLookOf(5, {}).endTimeColour, QColor(0, 0, 0, 153));
  EXPECT_EQ(rowLookOf(5, {}).startTimeColour, QColor(0x33, 0x33, 0x33));
  // A missing status shares the label of status 5 but not its end colour, which is solid here
  // instead of translucent (153 / 255 = 0.6).
  EXPECT_EQ(rowLookOf(std::nullopt, {}).endTimeColour, QColor(0x33, 0x33, 0x33));

  // The start ends at the first "--" and the end begins after the last one; without any, the whole
  // text serves as both.
  const std::tuple<QString, QString, QString> times[] = {
      {"08:00--08:45", "08:00", "08:45"}, {"08:00", "08:00", "08:00"}, {"a--b--c", "a", "c"}, {"", "", ""}};
  for (const auto& [interval, start, end] : times) {
    EXPECT_EQ(lessonTimesOf(interval).start, start);
    EXPECT_EQ(lessonTimesOf(interval).end, end);
  }
}

// Cycle type 0 shows the begin time alone, type 2 the begin and end joined by "至". In the time
// text "--" shrinks to "-", and an interval without it passes unchanged.
TEST(ClassHourTexts, SingleAndRecurringClassHours) {
  TClassHour single;
  single.cycle_type = 0;
  single.begin_time = "2023-05-04 09:00";
  single.end_time = "2023-06-04 09:00";
  single.week = "周四";
  single.time_interval = "08:00--08:45";
  EXPECT_EQ(classHourTag(single), "单次课");
  EXPECT_EQ(classHourDates(single), "2023-05-04 09:00");
  EXPECT_EQ(classHourWeekTime(single), "周四: 08:00-08:45");
  // Copying keeps the week and both dates equal, so the differing texts below come from the cycle
  // type and the interval alone.
  TClassHour recurring = single;
  recurring.cycle_type = 2;
  recurring.time_interval = "10:00";
  EXPECT_EQ(classHourTag(recurring), "循环课");
  EXPECT_EQ(classHourDates(recurring), "2023-05-04 09:00 至 2023-06-04 09:00");
  EXPECT_EQ(classHourWeekTime(recurring), "周四: 10:00");
}
