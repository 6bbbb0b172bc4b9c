// The three panes of the teacher home against the fake backend: what each
// shows before, with and without an answer, the timetable's 10 s refresh, the
// lesson dialog, the recorded lessons' day steps, links, download cells and
// banner, and pictures of each.
#include "classroom/room/room_system.h"
#include "course_select/common/card_grid.h"
#include "course_select/common/elided_label.h"
#include "course_select/courses/course_item.h"
#include "course_select/courses/lesson_dialog.h"
#include "course_select/courses/select_course.h"
#include "course_select/download/down_load.h"
#include "course_select/home/teacher_course_select.h"
#include "course_select/playback/course_play_back.h"
#include "course_select/playback/download_banner.h"
#include "course_select/playback/download_cell.h"
#include "course_select/playback/lesson_card.h"
#include "course_select/timetable/course_time_table.h"
#include "course_select/timetable/time_table_row.h"
#include "home_fixture.h"
#include "core/models/json_fields.h"
#include "core/net/network_basic.h"
#include "core/services/event_bus.h"
#include "core/services/link_opener.h"
#include "core/views/custom_position_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

using namespace kelvo;
using namespace kelvo::course_select;
using namespace kelvo::course_select::testing;
using namespace std::chrono_literals;
using kelvo::testing::FakeBackend;
using kelvo::testing::Json;
using kelvo::testing::spinUntil;
using kelvo::testing::fakeBackendData;
using kelvo::testing::fakeBackendLongData;

namespace {

// The paths serve both for setting the fake backend's answers and for counting the panes'
// requests.
const QString timetablePath = QStringLiteral("/CourseiSession/getCourseList");
const QString coursesPath = QStringLiteral("/Teacher/getCourseList");
const QString recordedPath = QStringLiteral("/CourseiSession/getCourseNvodList");

// Blue must be strong and also well above red, so white does not pass: 255 is not more than 255 +
// 80. A pixel with red 60 and blue 240 passes, as 240 > 140 and 240 > 180.
bool bluish(QRgb pixel) { return qBlue(pixel) > qRed(pixel) + 80 && qBlue(pixel) > 180; }

// Each accessor casts the pane on screen at the time of the call and gives null while another one
// is selected. Switching makes a new pane, so a pointer taken earlier must not be used after
// selectPane.
class PanesTest : public HomeTest {
protected:
  CourseTimeTable* timetable() const { return qobject_cast<CourseTimeTable*>(home()->pane()); }
  SelectCourse* courses() const { return qobject_cast<SelectCourse*>(home()->pane()); }
  CoursePlayBack* recorded() const { return qobject_cast<CoursePlayBack*>(home()->pane()); }
  // Index 0 is the timetable, 1 the recorded lessons and 2 the courses. The window opens on the
  // timetable first, so its request may turn up in the backend's log whichever index is asked for.
  void openPane(int index) {
    openWindow();
    home()->selectPane(index);
  }
  // Scrolls the pane's list to its end, as dragging its scroll bar down does.
  static void scrollToEnd(QWidget* pane) {
    // A failed ASSERT leaves just this helper; the calling test goes on.
    auto* scroll = pane->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // Events are processed after the jump so that the list can make the widgets for its new
    // position before a test reads them. Pointers to rows or cards must be fetched again
    // afterwards.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
  }
  // A click on the window where `control` shows, which must be on screen there.
  void clickOnScreen(QWidget* control) {
    const QPoint at = control->mapTo(window.get(), control->rect().center());
    // childAt gives the innermost widget, which may be a label inside the control, so a descendant
    // counts as a hit too. A control that is covered or scrolled out of view fails here.
    QWidget* hit = window->childAt(at);
    ASSERT_TRUE(hit == control || control->isAncestorOf(hit)) << (hit ? hit->metaObject()->className() : "nothing");
    // The event goes to the native window, not to the control, so Qt itself has to find the widget
    // under the point, as with a real click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  }
  // Taken from the JSON reader's own limit, so the long-list tests follow it when it changes.
  static constexpr int longList = int(json_fields::maxListLength);
  // Rows or cards for a screenful and a row beyond each edge, not for the list.
  static constexpr size_t fewWidgets = 40;
};

TEST_F(PanesTest, TimetableRowsShowStatusTimesAndTheClassButton) {
  // The default answer has two lessons. A copy of the first becomes a third one with status 5 and
  // course type 2, so that one load shows all three status texts and both course types.
  Json lessons = fakeBackendData(timetablePath);
  lessons["list"].push_back(lessons["list"][0]);
  lessons["list"][2]["id"] = "703";
  lessons["list"][2]["name"] = "第三课";
  lessons["list"][2]["course_session_status"] = 5;
  lessons["list"][2]["course_type"] = "2";
  // An interval with one time and no end: the row shows 14:00 as its start and as its end.
  lessons["list"][2]["time_interval"] = "14:00";
  backend->setData(timetablePath, lessons);
  openWindow();
  CourseTimeTable* pane = timetable();
  // Nothing has run the event loop since the window opened for long enough to bring the answer, so
  // this is the state while waiting: no rows, and no empty view either.
  EXPECT_TRUE(pane->rows().empty());
  EXPECT_FALSE(pane->showsEmptyView());  // nothing before the first answer
  EXPECT_EQ(pane->headerText(), "5月4日星期四");
  ASSERT_TRUE(spinUntil([&] { return pane->rows().size() == 3; }));
  const std::vector<TimeTableRow*> rows = pane->rows();
  EXPECT_EQ(rows[0]->height(), TimeTableRow::rowHeight);
  EXPECT_EQ(rows[0]->statusLabel()->text(), "上课中");
  EXPECT_EQ(rows[0]->courseTypeLabel()->text(), "线下课");
  EXPECT_EQ(rows[0]->startLabel()->text(), "09:00");
  EXPECT_EQ(rows[0]->endLabel()->text(), "09:45");
  ASSERT_TRUE(rows[0]->classButton());
  EXPECT_EQ(rows[1]->statusLabel()->text(), "已结束");
  EXPECT_FALSE(rows[1]->classButton());
  EXPECT_EQ(rows[2]->statusLabel()->text(), "未开始");
  EXPECT_EQ(rows[2]->courseTypeLabel()->text(), "线上课");
  EXPECT_EQ(rows[2]->startLabel()->text(), "14:00");
  EXPECT_EQ(rows[2]->endLabel()->text(), "14:00");
  const QImage picture = screenshot("home_timetable");
  // The live lesson's bar is blue, the ended lesson has no button.
  const QPoint button = rows[0]->classButton()->mapTo(window.get(), QPoint(4, 4));
  // The point lies 4 pixels inside the button's top left corner, to sample its fill and not its
  // text, and is mapped to the window because the picture is of the window.
  EXPECT_TRUE(bluish(picture.pixel(button)));
}

TEST_F(PanesTest, TimetableLoadsEveryTenSecondsAlsoUnderTheClassroom) {
  openWindow();
  ASSERT_TRUE(waitForRequests(timetablePath, 1));
  ASSERT_TRUE(spinUntil([&] { return timetable()->rows().size() == 2; }));
  // Time moves only through the test clock. After 9 s the count must still be 1; the tenth second
  // completes the period and brings request 2.
  time.clock.advance(9s);
  settleEvents();
  EXPECT_EQ(requestsTo(timetablePath), 1);
  time.clock.advance(1s);
  ASSERT_TRUE(waitForRequests(timetablePath, 2));

  // The class button opens the classroom over the home, which keeps loading.
  CourseTimeTable* pane = timetable();
  // Rows exist only after an answer, so this relies on the wait for two rows above.
  pane->rows()[0]->classButton()->click();
  ASSERT_EQ(nav().depth(), 2);
  EXPECT_EQ(topName(), "Room");
  // The lesson's course, with the identity's school and teacher number.
  const auto& room = classroom::RoomSystem::instance().roomModel();
  ASSERT_TRUE(room);
  // The room id is the course id followed by the date and time without leading zeros. The clock
  // began at 09:30:00 and has moved 9 s + 1 s, which gives 9_30_10.
  EXPECT_EQ(room->roomId, "301_2023_5_4_9_30_10");
  EXPECT_EQ(room->course.name, "数学");
  EXPECT_EQ(room->course.introduction, "每周一次");
  EXPECT_EQ(room->course.school_id, "88");
  EXPECT_EQ(room->course.teacher_number, "T9001");
  // The classroom lies on top of the home without removing it, so the pane and its timer live on
  // and request 3 arrives.
  time.clock.advance(10s);
  ASSERT_TRUE(waitForRequests(timetablePath, 3));

  // A failing load keeps the timer and the rows; the message comes each time.
  backend->setReply(timetablePath, FakeBackend::Reply(FakeBackend::Mode::errnoText, "40001", "课表失败"));
  // Each failure is awaited before the clock moves on, so the two messages belong to two separate
  // loads. The rows of the last good answer must survive both.
  time.clock.advance(10s);
  ASSERT_TRUE(spinUntil([&] { return toasts.count("课表失败") == 1; }));
  time.clock.advance(10s);
  ASSERT_TRUE(spinUntil([&] { return toasts.count("课表失败") == 2; }));
  EXPECT_EQ(pane->rows().size(), 2u);
}

TEST_F(PanesTest, AnEmptyDayAndAFailedFirstLoad) {
  backend->setData(timetablePath, Json{{"list", Json::array()}});
  openWindow();
  ASSERT_TRUE(spinUntil([&] { return timetable()->showsEmptyView(); }));
  EXPECT_TRUE(timetable()->findChild<QLabel*>() != nullptr);
  screenshot("home_timetable_empty");

  // A failure counts as an answer: the pane shows its empty view, not a blank.
  backend->setReply(timetablePath, FakeBackend::Reply(FakeBackend::Mode::errnoText, "40001", "课表失败"));
  // Going to another pane and back makes a new timetable without rows. The failing load is
  // therefore its first, unlike the failures after a good answer in the test before.
  home()->selectPane(1);
  home()->selectPane(0);
  ASSERT_TRUE(spinUntil([&] { return toasts.contains("课表失败"); }));
  // loaded() means that an answer or a failure has come in, not that the load succeeded.
  EXPECT_TRUE(timetable()->loaded());
  EXPECT_TRUE(timetable()->showsEmptyView());
}

TEST_F(PanesTest, CourseCardsInColumnsOfTheWindowsWidth) {
  openPane(2);
  SelectCourse* pane = courses();
  ASSERT_TRUE(spinUntil([&] { return pane->cards().size() == 2; }));
  EXPECT_EQ(pane->columns(), 4);
  CourseItem* card = pane->cards()[0];
  // Cards keep the proportion 273:220, about 1.24, whatever the column width. The tolerance
  // absorbs the rounding to whole pixels.
  EXPECT_NEAR(double(card->width()) / card->height(), 273.0 / 220.0, 0.02);
  EXPECT_EQ(card->lessonButton()->text(), "12个课时");
  EXPECT_EQ(pane->cards()[1]->lessonButton()->text(), "3个课时");
  EXPECT_EQ(card->nameLabel()->fullText(), "数学");
  EXPECT_EQ(card->teacherLabel()->fullText(), "王老师");
  screenshot("home_courses");
  window->resize(960, 700);
  // The new width reaches the pane through events, so they must run before the columns are counted
  // again.
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->columns(), 3);

  // A tap on the card opens the classroom for the course.
  time.clock.advance(1500ms);  // 09:30:01.5
  // The point is near the card's corner to stay off the lesson button, which would open the class
  // hours instead of the classroom.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(nav().depth(), 2);
  EXPECT_EQ(topName(), "Room");
  const auto& room = classroom::RoomSystem::instance().roomModel();
  ASSERT_TRUE(room);
  // The half second is cut off, not rounded: 09:30:01.5 ends the id in 1.
  EXPECT_EQ(room->roomId, "301_2023_5_4_9_30_1");
  EXPECT_EQ(room->nickname, "王老师");
  EXPECT_EQ(room->userId, "7002");
  EXPECT_EQ(room->course.name, "数学");
  EXPECT_EQ(room->clientRole, classroom::ClientRole::compere);
}

TEST_F(PanesTest, TheLessonDialogListsClassHoursOrSaysThereAreNone) {
  openPane(2);
  ASSERT_TRUE(spinUntil([&] { return courses()->cards().size() == 2; }));
  courses()->cards()[0]->lessonButton()->click();
  // The dialog opens once the class hours have arrived, not on the click itself, so the depth has
  // to be polled.
  ASSERT_TRUE(spinUntil([&] { return nav().depth() == 2; }));
  auto* box = qobject_cast<CustomPositionDialog*>(nav().topPage());
  ASSERT_TRUE(box);
  auto* dialog = box->findChild<LessonDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(box->boxGeometry().size(), QSize(640, 429));
  // QRect::center works in whole pixels: a 640 wide box from x 320 ends at 959, and (320 + 959) /
  // 2 gives 639. Hence the tolerance of 1.
  EXPECT_NEAR(box->boxGeometry().center().x(), 640, 1);
  EXPECT_NEAR(box->boxGeometry().center().y(), 400, 1);
  ASSERT_EQ(dialog->rows().size(), 2u);
  EXPECT_EQ(dialog->rows()[0]->size(), QSize(580, 74));
  EXPECT_EQ(dialog->hoveredIndex(), -1);
  // Hovering is played by sending the enter event straight to the row, without moving the real
  // pointer. sendEvent returns after delivery, so the index can be read on the next line; -1
  // stands for no row.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(dialog->rows()[1], &enter);
  EXPECT_EQ(dialog->hoveredIndex(), 1);
  const QImage picture = screenshot("home_lesson_dialog");
  // The barrier is clear: the page shows through beside the box.
  EXPECT_GT(QColor(picture.pixel(1200, 790)).value(), 230);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(dialog->rows()[1], &leave);
  EXPECT_EQ(dialog->hoveredIndex(), -1);
  // A tap outside the box closes it.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(nav().depth(), 1);

  // The same path now answers with no class hours. The dialog still opens, but its box is 351 high
  // instead of 429.
  backend->setData(QStringLiteral("/CourseiSession/getList"), Json{{"list", Json::array()}});
  courses()->cards()[1]->lessonButton()->click();
  ASSERT_TRUE(spinUntil([&] { return nav().depth() == 2; }));
  box = qobject_cast<CustomPositionDialog*>(nav().topPage());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->boxGeometry().height(), 351);
  EXPECT_TRUE(box->findChild<LessonDialog*>()->rows().empty());
  box->findChild<QToolButton*>(QStringLiteral("closeButton"))->click();
  EXPECT_EQ(nav().depth(), 1);

  // Class hours that cannot be loaded: no dialog and no message.
  backend->setReply(QStringLiteral("/CourseiSession/getList"), FakeBackend::Reply(FakeBackend::Mode::errnoText, "1", "x"));
  // The earlier clicks have already asked this path, so the wait is for one request more than the
  // count so far.
  const int before = requestsTo(QStringLiteral("/CourseiSession/getList"));
  courses()->cards()[1]->lessonButton()->click();
  ASSERT_TRUE(waitForRequests(QStringLiteral("/CourseiSession/getList"), before + 1));
  // The failure leaves no sign to wait for, so events are settled to let the reply be handled
  // before checking that nothing happened.
  settleEvents();
  EXPECT_EQ(nav().depth(), 1);
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PanesTest, NoCoursesShowTheEmptyView) {
  backend->setData(coursesPath, Json::array());
  openPane(2);
  // Read before the answer is in: an empty view here would claim that there are no courses while
  // they are still loading.
  EXPECT_FALSE(courses()->showsEmptyView());
  ASSERT_TRUE(spinUntil([&] { return courses()->showsEmptyView(); }));
}

TEST_F(PanesTest, RecordedLessonsStepThroughDaysUpToToday) {
  openPane(1);
  CoursePlayBack* pane = recorded();
  EXPECT_EQ(pane->headerText(), "2023年5月4日");
  ASSERT_TRUE(spinUntil([&] { return pane->cards().size() == 1; }));
  EXPECT_EQ(pane->columns(), 3);
  EXPECT_EQ(pane->dayTimeText(), QStringLiteral("1683129600"));
  // The day is written without leading zeros, the same form that appears in the names of
  // downloaded files.
  EXPECT_EQ(pane->lessons()[0]->dayText, QStringLiteral("2023-5-4"));
  LessonCard* card = pane->cards()[0];
  EXPECT_EQ(card->height(), LessonCard::cardHeight);
  EXPECT_EQ(card->positionLabel()->fullText(), "第1节 09:00--09:45");
  EXPECT_EQ(card->downloadCell()->text(), "下载视频");
  screenshot("home_recorded");
  // The home's other panes ask at the same time, so their requests may come after this one.
  QString sent;
  // The last matching request wins and the other panes' requests are passed over. If the field is
  // missing the text stays empty and the check below fails.
  for (const kelvo::testing::RecordedRequest& request : backend->requests()) {
    if (request.path.endsWith(recordedPath)) sent = request.field(QStringLiteral("date_time")).value_or(QString());
  }
  // The day goes out as whole seconds with ".0" appended. The comparison reads the clock again, so
  // it holds only because the clock has not been moved since the pane opened.
  EXPECT_EQ(sent, QString::number(time.clock.now().toMSecsSinceEpoch() / 1000) + QStringLiteral(".0"));

  // The pane already shows today, so the step is refused with a message and the header keeps its
  // day.
  pane->nextDay();
  EXPECT_EQ(toasts, QStringList({"最后一天"}));
  EXPECT_EQ(pane->headerText(), "2023年5月4日");
  pane->previousDay();
  EXPECT_EQ(pane->headerText(), "2023年5月3日");  // at once
  ASSERT_TRUE(waitForRequests(recordedPath, 2));
  pane->previousDay();
  pane->previousDay();
  EXPECT_EQ(pane->headerText(), "2023年5月1日");
  pane->nextDay();
  EXPECT_EQ(pane->headerText(), "2023年5月2日");
  // One request on opening, one for the 3rd, two for the steps back to the 1st and one for the
  // step forward to the 2nd make five. The header did not wait for any of their answers.
  ASSERT_TRUE(waitForRequests(recordedPath, 5));
  window->resize(1200, 800);
  QCoreApplication::processEvents();
  EXPECT_EQ(pane->columns(), 2);

  // Set after the five loads, so it is the step back to the 1st that gets the empty day and
  // replaces the card.
  backend->setData(recordedPath, Json{{"time", 1683129600}, {"list", Json::array()}});
  pane->previousDay();
  ASSERT_TRUE(spinUntil([&] { return pane->showsEmptyView(); }));
}

TEST_F(PanesTest, CopyingALinkAndWatchingOffline) {
  openPane(1);
  CoursePlayBack* pane = recorded();
  ASSERT_TRUE(spinUntil([&] { return pane->cards().size() == 1; }));
  pane->cards()[0]->copyButton()->click();
  // The link is asked from the backend before it is copied, so the clipboard may be read only
  // after the success message.
  ASSERT_TRUE(spinUntil([&] { return toasts.contains("复制成功"); }));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://127.0.0.1/vod/702.m3u8");

  // lessons() hands out the pane's own shared lesson, so this change reaches the pane. The list is
  // present but has no device, which leaves no link to copy.
  pane->lessons()[0]->device_sn = std::vector<std::optional<DeviceSnModel>>{};
  pane->copyLink(0);
  EXPECT_EQ(toasts.back(), "复制失败");

  // The network is checked on the click itself: the message is there without waiting and no page
  // opens. Once online, the same button opens the player.
  network.goOffline();
  pane->cards()[0]->watchButton()->click();
  EXPECT_EQ(toasts.back(), "网络不可用");
  EXPECT_EQ(nav().depth(), 1);
  network.goOnline();
  pane->cards()[0]->watchButton()->click();
  EXPECT_EQ(nav().depth(), 2);
  EXPECT_EQ(topName(), "PlaybackDesktop");
}

TEST_F(PanesTest, DownloadEventsMarkTheCellsAndSwapTheBanner) {
  openPane(1);
  CoursePlayBack* pane = recorded();
  ASSERT_TRUE(spinUntil([&] { return pane->cards().size() == 1; }));
  // This is the pane's own lesson, not a copy, so setting its state below changes what the pane
  // draws at the next event.
  const std::shared_ptr<ScheduleModel> shown = pane->lessons()[0];

  // Builds what a finished download announces. The lesson is copied first, so the new name and
  // state do not touch the pane's lesson, and a cell can change only if the pane matches the task
  // to it.
  auto finished = [&](DownLoadState state, const QString& name) {
    auto task = std::make_shared<DownloadModel>();
    task->lesson = std::make_shared<ScheduleModel>(*shown);
    task->lesson->name = name;
    task->lesson->downloadState = state;
    task->filePath = QStringLiteral("/tmp/lessons/第二课_2023-5-4_1.mp4");
    return task;
  };
  // The pane's own lesson downloads: the start event shows the ring.
  shown->downloadState = DownLoadState::downloading;
  // The event carries no task: it just makes the pane read its lessons' states again. Delivery is
  // direct, so the cell can be checked on the next line.
  EventBus::instance().emit(EventNames::download);
  EXPECT_EQ(pane->cards()[0]->downloadCell()->text(), "下载中...");
  screenshot("home_recorded_downloading");

  auto done = finished(DownLoadState::complete, *shown->name);
  EventBus::instance().emit(EventNames::download, QVariant::fromValue(done));
  EXPECT_EQ(pane->cards()[0]->downloadCell()->text(), "下载成功");
  DownloadBanner* banner = pane->banner();
  EXPECT_TRUE(banner->isShown());
  // The text ends in a comma because the link after it finishes the sentence.
  EXPECT_EQ(banner->message(), "第二课下载成功，");
  EXPECT_EQ(banner->linkText(), "打开目录");
  EXPECT_EQ(banner->folder(), "/tmp/lessons");
  // Waits until the banner has slid up to the pane's lower edge, so that the picture shows it at
  // rest. The result is not checked: running out of the 2 s does not fail the test.
  spinUntil([&] { return banner->pos().y() == pane->height() - DownloadBanner::bannerHeight; }, 2000);
  screenshot("home_recorded_banner");
  // Nothing can open the folder: the user is told instead of nothing happening.
  setSystemOpener([](const QUrl&) { return false; });
  QTest::mouseClick(banner->findChild<QPushButton*>(QStringLiteral("bannerLink")), Qt::LeftButton);
  // The opener is shared by the whole process, so the failing one is taken out again before the
  // test goes on.
  setSystemOpener({});
  EXPECT_EQ(toasts.back(), "无法打开目录");

  // Another end while the banner shows: it goes, and comes back 100 ms later.
  EventBus::instance().emit(EventNames::download, QVariant::fromValue(finished(DownLoadState::error, "别的课")));
  // The banner goes as soon as the event is sent. Its return hangs on the test clock, so it stays
  // hidden until the 100 ms are advanced.
  EXPECT_FALSE(banner->isShown());
  time.clock.advance(100ms);
  EXPECT_TRUE(banner->isShown());
  EXPECT_EQ(banner->message(), "别的课下载失败，请检查内存空间和网络状态");
  // A failed download has no file to show, so there is no link, and the message ends without the
  // comma.
  EXPECT_EQ(banner->linkText(), "");
  // The task's lesson differs from the shown one only in its name and state, so the name takes
  // part in the match.
  EXPECT_EQ(pane->cards()[0]->downloadCell()->text(), "下载成功");  // not the same lesson

  // A fresh answer shows finished downloads as normal and hides the banner.
  EventBus::instance().emit(EventNames::courseRefresh);
  ASSERT_TRUE(spinUntil([&] { return !banner->isShown(); }));
  // The answer may rebuild the cards, so they are fetched on each try, and the size is checked
  // before the first one is touched.
  ASSERT_TRUE(spinUntil([&] { return pane->cards().size() == 1 && pane->cards()[0]->downloadCell()->text() == "下载视频"; }));
}

TEST_F(PanesTest, ALongTimetableMakesTheRowsInViewAndTheirButtonsWork) {
  backend->setData(timetablePath, fakeBackendLongData(timetablePath, longList));
  openWindow();
  CourseTimeTable* pane = timetable();
  // Waiting for the full count would never end here: rows() holds just the widgets made for the
  // view, while lessons() holds the whole answer.
  ASSERT_TRUE(spinUntil([&] { return !pane->rows().empty(); }));
  EXPECT_EQ(pane->lessons().size(), size_t(longList));
  EXPECT_LT(pane->rows().size(), fewWidgets);
  EXPECT_EQ(pane->rows().front()->lesson().name, "第一课 1");
  EXPECT_EQ(pane->rows().front()->height(), TimeTableRow::rowHeight);

  scrollToEnd(pane);
  // Fetched again because scrolling changes which lessons have a row. The last row must now stand
  // for the last lesson.
  const std::vector<TimeTableRow*> rows = pane->rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.size(), fewWidgets);
  TimeTableRow* last = rows.back();
  EXPECT_EQ(last->lesson().name, QStringLiteral("第一课 %1").arg(longList));
  // The long list is built from the live first lesson, so its last row has a class button to
  // click.
  EXPECT_EQ(last->statusLabel()->text(), "上课中");
  screenshot("home_timetable_long_end");
  ASSERT_TRUE(last->classButton());
  // Clicking by position shows that the row is really in view at the end of the list and that its
  // button belongs to the lesson it displays.
  clickOnScreen(last->classButton());
  ASSERT_EQ(nav().depth(), 2);
  EXPECT_EQ(topName(), "Room");
  const auto& room = classroom::RoomSystem::instance().roomModel();
  ASSERT_TRUE(room);
  // Course ids in the long list are 300000 plus the position counted from 1. The underscore closes
  // the number, so a longer id with the same beginning does not match.
  EXPECT_TRUE(room->roomId.startsWith(QStringLiteral("%1_").arg(300000 + longList))) << room->roomId.toStdString();
}

TEST_F(PanesTest, LongCourseAndRecordedListsMakeTheCardsInViewAndTheirButtonsWork) {
  backend->setData(coursesPath, fakeBackendLongData(coursesPath, longList));
  backend->setData(recordedPath, fakeBackendLongData(recordedPath, longList));
  openPane(2);
  // The local name hides the accessor from here on, hence the this->. The pointer is good until
  // another pane is selected.
  SelectCourse* courses = this->courses();
  ASSERT_TRUE(spinUntil([&] { return !courses->cards().empty(); }));
  EXPECT_EQ(courses->courses().size(), size_t(longList));
  EXPECT_LT(courses->cards().size(), fewWidgets);
  scrollToEnd(courses);
  ASSERT_FALSE(courses->cards().empty());
  EXPECT_LT(courses->cards().size(), fewWidgets);
  CourseItem* lastCourse = courses->cards().back();
  EXPECT_EQ(lastCourse->nameLabel()->fullText(), QStringLiteral("数学 %1").arg(longList));
  EXPECT_NEAR(double(lastCourse->width()) / lastCourse->height(), 273.0 / 220.0, 0.02);
  // The click lands in the middle of the card, perhaps on one of its children, and must still open
  // the classroom.
  clickOnScreen(lastCourse);
  ASSERT_EQ(nav().depth(), 2);
  EXPECT_TRUE(classroom::RoomSystem::instance().roomModel()->roomId.startsWith(
      QStringLiteral("%1_").arg(300000 + longList)));
  // The classroom has to go first, so that the home is the top page again when its pane is
  // switched.
  nav().maybePop();
  ASSERT_EQ(nav().depth(), 1);

  home()->selectPane(1);
  CoursePlayBack* recorded = this->recorded();
  ASSERT_TRUE(spinUntil([&] { return !recorded->cards().empty(); }));
  EXPECT_EQ(recorded->lessons().size(), size_t(longList));
  EXPECT_LT(recorded->cards().size(), fewWidgets);
  scrollToEnd(recorded);
  ASSERT_FALSE(recorded->cards().empty());
  EXPECT_LT(recorded->cards().size(), fewWidgets);
  LessonCard* lastCard = recorded->cards().back();
  EXPECT_EQ(lastCard->height(), LessonCard::cardHeight);
  // Positions run from 1, so the last card carries the list's length as its number.
  EXPECT_EQ(lastCard->positionLabel()->fullText(), QStringLiteral("第%1节 09:00--09:45").arg(longList));
  screenshot("home_recorded_long_end");
  clickOnScreen(lastCard->copyButton());
  ASSERT_TRUE(spinUntil([&] { return toasts.contains("复制成功"); }));
  // The last request is the one for the copied link, as the message before it has been awaited.
  // Session ids are 100000 plus the position, so this proves that the last lesson was asked for
  // and not another one in view.
  EXPECT_EQ(backend->requests().back().field(QStringLiteral("course_session_id")),
            QString::number(100000 + longList));
}

TEST_F(PanesTest, ALongClassHourListMakesTheRowsInView) {
  backend->setData(QStringLiteral("/CourseiSession/getList"),
                   fakeBackendLongData(QStringLiteral("/CourseiSession/getList"), longList));
  openPane(2);
  ASSERT_TRUE(spinUntil([&] { return courses()->cards().size() == 2; }));
  clickOnScreen(courses()->cards()[0]->lessonButton());
  ASSERT_TRUE(spinUntil([&] { return nav().depth() == 2; }));
  // Looked up below the top page, because the dialog sits inside the box that the navigator shows.
  auto* dialog = nav().topPage()->findChild<LessonDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->hours().size(), size_t(longList));
  EXPECT_LT(dialog->rows().size(), fewWidgets);
  scrollToEnd(dialog);
  const std::vector<QWidget*> rows = dialog->rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.size(), fewWidgets);
  EXPECT_EQ(rows.back()->size(), QSize(LessonDialog::rowWidth, LessonDialog::rowHeight));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(rows.back(), &enter);
  // The index counts through the whole list, not through the few rows made: the last row in view
  // reports longList - 1.
  EXPECT_EQ(dialog->hoveredIndex(), longList - 1);
}

TEST_F(PanesTest, FailedLoadsShowTheEmptyViewAndTheClientsText) {
  // One text covers the answers that arrive but cannot be used: broken JSON, a wrong shape or too
  // many bytes.
  const QString unread = QStringLiteral("服务器响应异常");
  const FakeBackend::Reply silent(FakeBackend::Mode::silent);
  const FakeBackend::Reply closed(FakeBackend::Mode::closed);
  // One byte above the client's limit, the smallest reply that must be turned down.
  const FakeBackend::Reply aboveCap = FakeBackend::Reply::paddedTo(NetworkBasic::maxReplyBytes + 1);
  // A case fails either by its reply, with data left null, or by well-formed JSON of the wrong
  // shape given in data together with a default reply.
  struct Case {
    const char* what;
    int pane;
    QString path;
    FakeBackend::Reply reply;
    Json data;
    QString text;
    bool timesOut = false;  // the reply never comes: the client's clock ends the request
  };
  const Case cases[] = {
      {"timetable, broken JSON", 0, timetablePath, FakeBackend::Reply::raw(R"({"errno":0,"data":{"list":[)"), nullptr, unread},
      {"timetable, list of the wrong type", 0, timetablePath, {}, Json{{"list", "many"}}, unread},
      {"timetable, no answer", 0, timetablePath, silent, nullptr, QStringLiteral("响应超时"), true},
      {"timetable, connection closed", 0, timetablePath, closed, nullptr, QStringLiteral("网络不可用")},
      {"recorded lessons, broken JSON", 1, recordedPath, FakeBackend::Reply::raw("{\"errno\":"), nullptr, unread},
      {"recorded lessons, lesson of the wrong shape", 1, recordedPath, {},
       Json{{"time", 1683129600}, {"list", Json::array({Json{{"id", 5}}})}}, unread},
      {"recorded lessons, above the size cap", 1, recordedPath, aboveCap, nullptr, unread},
      {"courses, broken JSON", 2, coursesPath, FakeBackend::Reply::raw("[[["), nullptr, unread},
      {"courses, an object for the list", 2, coursesPath, {}, Json{{"courses", 1}}, unread},
      {"courses, connection closed", 2, coursesPath, closed, nullptr, QStringLiteral("网络不可用")},
  };
  for (const Case& c : cases) {
    // The reply is set before the data, and both before the pane opens, since opening it sends the
    // request.
    backend->setReply(c.path, c.reply);
    if (!c.data.is_null()) backend->setData(c.path, c.data);
    toasts.clear();
    // The pane's request is then the only one under way. Earlier tests in
    // the process may have left the client's count of sent requests above 0.
    ASSERT_TRUE(spinUntil([] { return NetworkBasic::instance().inFlight() == 0; })) << c.what;
    const int awaiting = NetworkBasic::instance().awaitingReply();
    openPane(c.pane);
    QWidget* pane = home()->pane();
    if (c.timesOut) {
      // The clock may jump only once the request is waiting for its reply. A jump before that
      // would pass before the timeout is running, and the request would then never end.
      ASSERT_TRUE(spinUntil([&] { return NetworkBasic::instance().awaitingReply() == awaiting + 1; })) << c.what;
      time.clock.advance(NetworkBasic::receiveTimeout + 1s);
    }
    ASSERT_TRUE(spinUntil([&] { return toasts.contains(c.text); })) << c.what;
    bool empty = false;
    // The three casts stand for the three kinds of pane, and one of them fits. With none, empty
    // stays false and the case fails.
    if (auto* timetable = qobject_cast<CourseTimeTable*>(pane)) empty = timetable->showsEmptyView() && timetable->loaded();
    if (auto* recorded = qobject_cast<CoursePlayBack*>(pane)) empty = recorded->showsEmptyView() && recorded->loaded();
    if (auto* courses = qobject_cast<SelectCourse*>(pane)) empty = courses->showsEmptyView() && courses->loaded();
    EXPECT_TRUE(empty) << c.what;
    // Several cases use the same path, so its normal reply and data are put back before the next
    // one.
    backend->setReply(c.path, {});
    backend->setData(c.path, fakeBackendData(c.path));
  }
}

}  // namespace
