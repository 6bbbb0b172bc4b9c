// The lesson pages driven as a user drives them: mouse presses, drags, keys and
// fingers go to the shown window, which hands them to whatever lies under the
// pointer or holds the focus; a control that never gets them fails here.
#include "core/services/app_config.h"
#include "core/services/clock.h"
#include "core/services/event_bus.h"
#include "core/services/keep_awake.h"
#include "core/user/user_manager.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/toast.h"
#include "hand.h"
#include "lesson_pages_fixture.h"
#include "lessons/common/course_list_cell.h"
#include "lessons/common/course_list_drawer.h"
#include "lessons/common/loading_spinner.h"
#include "lessons/common/seek_slider.h"
#include "lessons/mobile/end_drawer.h"
#include "lessons/mobile/live/live_page.h"
#include "lessons/mobile/live/player_view_widget.h"
#include "lessons/mobile/pull_to_refresh.h"
#include "lessons/mobile/vod/calendar_sheet.h"
#include "lessons/mobile/vod/month_calendar.h"
#include "lessons/mobile/vod/playback_page.h"
#include "lessons/mobile/vod/player_view_widget.h"
#include "lessons/mobile/vod/rate_list_drawer.h"
#include "player_client/views/zevo_player.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace kelvo::lessons {
namespace {

using kelvo::testing::LessonPagesTest;
using kelvo::testing::playerEvent;
using kelvo::testing::Pointer;
using kelvo::testing::spinUntil;
using std::chrono::milliseconds;

// Helpers for input that enters at the window's native handle. Positions are therefore mapped from
// the widget to the window, and show must run before the first click or key, since the handle
// exists only once the window has been created.
class UserInput : public LessonPagesTest {
protected:
  void show() {
    window->show();
    // A failed ASSERT in a helper ends just that helper; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  QWindow* handle() const { return window->windowHandle(); }
  QPoint inWindow(const QWidget* widget, QPoint at) const { return widget->mapTo(window.get(), at); }
  QPoint centreOf(const QWidget* widget) const { return inWindow(widget, widget->rect().center()); }

  void clickAt(QPoint at) {
    QTest::mouseClick(handle(), Qt::LeftButton, {}, at);
    // Runs what the click has queued. Effects that travel on to the player's native side may take
    // longer, so the tests wait for those with spinUntil.
    QCoreApplication::processEvents();
  }
  void click(const QWidget* control) {
    ASSERT_NE(control, nullptr);
    // A hidden control would let the click land on whatever lies at its place, and the test would
    // then fail somewhere less clear.
    ASSERT_TRUE(control->isVisible());
    clickAt(centreOf(control));
  }
  // A press, moves in small steps a frame apart and a release, as a hand drags.
  void drag(QPoint from, QPoint to, Pointer pointer = Pointer::mouse) {
    kelvo::testing::drag(handle(), pointer, from, to);
  }
  void key(Qt::Key which) {
    QTest::keyClick(handle(), which);
    QCoreApplication::processEvents();
  }

  // The first button below root whose text matches exactly, or null, which click reports as a
  // failure.
  static QPushButton* buttonWithText(const QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
  // Looks through the recorded native calls from the newest back, so the result belongs to the
  // latest call of that method; null means it was never called.
  const toolkit::EncodableValue* lastArgument(const char* method, const char* name) const {
    const auto& calls = native->side().calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->method == method) {
        // One variable serves all lookups: a pointer from an earlier call shows the newer value
        // after the next one, so compare or copy before looking up again.
        static toolkit::EncodableValue found;
        found = kelvo::testing::argumentOf(*it, name);
        return &found;
      }
    }
    return nullptr;
  }
};

// Walks through one session in order: seek by the track, press the thumb, pause, change the speed,
// use the keys, open the device menu, go back. The counts of native calls build on each other, so
// a step put in between shifts the numbers expected after it.
TEST_F(UserInput, TheDesktopPageAnswersTheMouseAndTheKeysLikeAPlayer) {
  window->setRoot(new QWidget, QStringLiteral("home"));
  auto* page = new PlaybackDesktop(kelvo::testing::lessonWithDevices(2), QStringLiteral("1683129600"), 0);
  window->push(page);
  show();
  // The length of 90000 ms is the base of the slider figures below.
  prepare(90000);
  // The page starts playback by itself; this is the first of the two plays counted here.
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "play") == 1; }));

  const auto* title = page->findChild<QLabel*>(QStringLiteral("title"));
  ASSERT_NE(title, nullptr);
  // Allows 2 px for rounding when the centres are halved.
  EXPECT_NEAR(centreOf(title).x(), window->width() / 2, 2) << "the title sits at the window's centre";

  // A click on the track at three quarters seeks there.
  SeekSlider* slider = page->slider();
  const QPoint threeQuarters(int(slider->width() * 0.75), slider->height() / 2);
  clickAt(inWindow(slider, threeQuarters));
  // The slider's seek waits on the test's clock, which has to be moved on for it to go out.
  time.clock.advance(milliseconds(1));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "seekto") == 1; }));
  // Three quarters of 90000 is 67500. One pixel of the track is worth 90000 / width ms, and twelve
  // are allowed: 1200 ms on a track 900 px wide. The -1 makes a missing number fail.
  EXPECT_NEAR(double(lastArgument("seekto", "duration")->LongValue().value_or(-1)), 67500.0, 90000.0 / slider->width() * 12);

  // Pressing and releasing the thumb where it is seeks there, and the slider follows playback again.
  native->sendPlayerEvent(kTexture, playerEvent("progressChanged", {{"total", int64_t{90000}}, {"progress", int64_t{30000}}}));
  kelvo::testing::drain();
  // The thumb's place is worked out from 30000 below, so the slider must have taken the reported
  // progress first.
  ASSERT_EQ(slider->value(), 30000);
  const QPoint thumb(int(slider->thumbCentre(30000)), slider->height() / 2);
  QTest::mousePress(handle(), Qt::LeftButton, {}, inWindow(slider, thumb));
  QTest::mouseRelease(handle(), Qt::LeftButton, {}, inWindow(slider, thumb));
  time.clock.advance(milliseconds(1));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "seekto") == 2; }));
  // Two pixels of tolerance instead of twelve, as the press lies on the thumb itself: 200 ms on a
  // track 900 px wide.
  EXPECT_NEAR(double(lastArgument("seekto", "duration")->LongValue().value_or(-1)), 30000.0, 90000.0 / slider->width() * 2);
  // A later report from the player must move the slider on; it would not if the press still held
  // the thumb.
  native->sendPlayerEvent(kTexture, playerEvent("progressChanged", {{"total", int64_t{90000}}, {"progress", int64_t{31000}}}));
  kelvo::testing::drain();
  EXPECT_EQ(slider->value(), 31000) << "the slider stays stuck after a press on its thumb";

  // The bar's button pauses.
  click(page->findChild<QWidget*>(QStringLiteral("play")));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "pause") == 1; }));
  EXPECT_TRUE(page->showsBigButton());

  // The speed menu leaves the page as it looks, and 2.0X is chosen with a click.
  const QPoint aside(20, window->height() / 2);
  // Read before the menu opens and compared with the same pixel while it is open, at a point near
  // the left edge.
  const QRgb before = window->grab().toImage().pixel(aside);
  click(page->findChild<QPushButton*>(QStringLiteral("rate")));
  auto* menu = qobject_cast<CustomPositionDialog*>(window->topPage());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(window->grab().toImage().pixel(aside), before) << "the menu's barrier dims the page";
  click(buttonWithText(menu, QStringLiteral("2.0X")));
  // The key below must go to the page, so the menu has to be gone first.
  ASSERT_TRUE(spinUntil([&] { return window->topPage() == page; }));
  ASSERT_NE(lastArgument("setPlayBackRate", "rate"), nullptr);
  EXPECT_EQ(*lastArgument("setPlayBackRate", "rate"), toolkit::EncodableValue(2.0));

  // Keys reach the page once the menu has closed.
  key(Qt::Key_Space);
  // The second play: the first was the automatic start, and the pause came between them.
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "play") == 2; }));
  // Later seeks are counted from here, one for the Right key and one more for the Left.
  const int seeks = native->count(kPlayer, "seekto");
  key(Qt::Key_Right);
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "seekto") == seeks + 1; }));

  // So they do after the device menu; the current device closes it without a reload.
  for (QToolButton* button : page->findChildren<QToolButton*>()) {
    // The button's text may hold more than the device's name, so a part of it is enough.
    if (button->text().contains(QStringLiteral("教室A"))) click(button);
  }
  auto* devices = qobject_cast<CustomPositionDialog*>(window->topPage());
  ASSERT_NE(devices, nullptr);
  // The first row is the device already playing.
  click(devices->findChildren<QPushButton*>().constFirst());
  ASSERT_TRUE(spinUntil([&] { return window->topPage() == page; }));
  key(Qt::Key_Left);
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "seekto") == seeks + 2; }));
  // Still the one player made at the start; the choice of the current device created no second.
  EXPECT_EQ(native->count(kPlayer, "createUrlPlayer"), 1);

  // "返回" leads home.
  const QWidget* back = page->findChild<QWidget*>(QStringLiteral("back"));
  QTest::mouseMove(handle(), centreOf(back));
  click(back);
  ASSERT_TRUE(spinUntil([&] { return window->depth() == 1; }));
  // The page has left the stack and the home below it was kept.
  EXPECT_EQ(window->routeNames(), QStringList{QStringLiteral("home")});
}

// A signed-in student on the recorded tab, in an upright window of 390 by 844. The tests that turn
// the phone rely on this size: full screen is then 844 by 390.
class MobileInput : public UserInput {
protected:
  void SetUp() override {
    UserInput::SetUp();
    // A copy is changed and stored again. The dereference needs a signed-in user, which the base
    // SetUp has to leave behind.
    UserInfo user = *UserManager::instance().userInfo();
    user.selectUserEdu = user.userEdus.front();  // the student identity
    UserManager::instance().storeUserInfo(user);
    AppConfig::selectIndex = 1;
    window->resize(390, 844);
  }
  void TearDown() override {
    // selectIndex is static and outlives the fixture, so without this the next test would begin on
    // this tab.
    AppConfig::selectIndex = 0;
    UserInput::TearDown();
  }

  // The recorded lessons' day holds `count` lessons: the data set's first, then copies with ids 801 on.
  void serveRecordedDayOf(int count) {
    const QString path = QStringLiteral("/CourseiSession/getCourseNvodList");
    kelvo::testing::Json day = kelvo::testing::fakeBackendData(path);
    const kelvo::testing::Json first = day["list"][0];
    // Starts at 1 because the data set's own lesson counts as the first. For a count of 10 the
    // copies get the ids 801 to 809, so the last row is always 800 + count - 1. Call this before
    // the tab opens, or the page will have loaded the shorter list.
    for (int i = 1; i < count; ++i) {
      kelvo::testing::Json more = first;
      more["id"] = std::to_string(800 + i);
      day["list"].push_back(more);
    }
    backend->setData(path, day);
  }
  vod::PlaybackPage* openRecordedTab() {
    auto* page = new vod::PlaybackPage;
    window->setRoot(page);
    show();
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. The controller is waited for because the tests turn to the player at once.
    EXPECT_TRUE(spinUntil([&] { return page->playerView() && page->playerView()->controller(); }));
    return page;
  }
  // A tap on the picture shows the controls.
  void showControls(MobilePlayerFrame* view) {
    // The tap is sent only while the controls are hidden, so the helper can be called again
    // without switching them off.
    if (!view->controlsVisible()) clickAt(inWindow(view, QPoint(view->width() / 2, view->height() / 3)));
    ASSERT_TRUE(view->controlsVisible());
  }
  // The full-screen button, as a hand presses it; the phone turns and the player fills it.
  void goFullScreen(MobilePlayerFrame* view) {
    showControls(view);
    click(view->findChild<QToolButton*>(QStringLiteral("fullScreenButton")));
    // The width shows that the window has turned, the height that the player has been laid out
    // anew to fill it.
    ASSERT_TRUE(spinUntil([&] { return window->width() == 844 && view->height() == 390; }));
  }
  // The course drawer over the full-screen player of a 40-minute lesson, opened
  // with the course button.
  EndDrawer* openCourseDrawer(vod::PlaybackPage* page) {
    vod::PlayerViewWidget* view = page->playerView();
    // Forty minutes in milliseconds, 2400000.
    prepare(40 * 60000);
    goFullScreen(view);
    showControls(view);
    click(view->findChild<QToolButton*>(QStringLiteral("courseButton")));
    // Null when no drawer opened; the tests assert on it before use.
    return page->findChild<EndDrawer*>();
  }
  // Two fingers on either side of `centre` move from `from` to `to` px away from it.
  void pinch(QWidget* view, QPoint centre, int from, int to) {
    // The test owns its touch screen; it leaves the window system when deleted.
    if (!fingers) fingers.reset(QTest::createTouchDevice());
    QTest::touchEvent(window.get(), fingers.get()).press(0, centre - QPoint(from, 0), view).press(1, centre + QPoint(from, 0), view);
    for (int step = 1; step <= 4; ++step) {
      // Four even steps, the last of them exactly at `to`: from 20 to 60 the distances are 30, 40,
      // 50 and 60. The zoom asked for is to / from, here 3.
      const int apart = from + (to - from) * step / 4;
      QTest::touchEvent(window.get(), fingers.get()).move(0, centre - QPoint(apart, 0), view).move(1, centre + QPoint(apart, 0), view);
    }
    QTest::touchEvent(window.get(), fingers.get()).release(0, centre - QPoint(to, 0), view).release(1, centre + QPoint(to, 0), view);
    QCoreApplication::processEvents();
  }

  // Made by the first pinch and used again after that, so a test that sends touches of its own
  // must pinch first.
  std::unique_ptr<QPointingDevice> fingers;
};

// Goes through both drawers of the full-screen player and the ways to close them: a tap beside the
// panel, a swipe to the edge, and at last a back request that leaves full screen.
TEST_F(MobileInput, TheRecordedTabInFullScreenOpensAndClosesItsDrawersAsAUserDoes) {
  vod::PlaybackPage* page = openRecordedTab();
  vod::PlayerViewWidget* view = page->playerView();
  prepare(40 * 60000);
  goFullScreen(view);

  // "倍速" sits under the course button and opens the speed drawer, whose rows keep to the top.
  showControls(view);
  const QWidget* course = view->findChild<QToolButton*>(QStringLiteral("courseButton"));
  const QWidget* rate = view->findChild<QToolButton*>(QStringLiteral("rateButton"));
  // The two buttons are compared by geometry, which holds only while they share a parent.
  EXPECT_GE(rate->geometry().top(), course->geometry().bottom());
  EXPECT_NEAR(rate->geometry().center().x(), course->geometry().center().x(), 4);
  click(rate);
  auto* drawer = page->findChild<EndDrawer*>();
  ASSERT_NE(drawer, nullptr);
  // Both drawers come in an EndDrawer; the type of the panel tells the speeds from the courses.
  auto* speeds = qobject_cast<vod::RateListDrawer*>(drawer->panel());
  ASSERT_NE(speeds, nullptr);
  const QList<QPushButton*> rows = speeds->findChildren<QPushButton*>();
  ASSERT_EQ(rows.size(), 5);
  // (390 - 90) / 5 is 60 px a row, so the five rows take 300 of the 390 px.
  for (const QPushButton* row : rows) EXPECT_EQ(row->height(), (390 - 90) / 5);
  // Rows spread or centred over the height would begin further down.
  EXPECT_EQ(rows.first()->y(), 0);
  click(buttonWithText(speeds, QStringLiteral("1.5")));
  // The null check comes first, as no speed may have been sent yet while this waits.
  ASSERT_TRUE(spinUntil([&] { return lastArgument("setPlayBackRate", "rate") &&
                                     *lastArgument("setPlayBackRate", "rate") == toolkit::EncodableValue(1.5); }));

  // A tap beside the drawer closes it; the course button then opens the course drawer.
  clickAt(QPoint(100, 200));
  // The drawer must be gone from the page and not just hidden, since findChild would find a hidden
  // one too.
  ASSERT_TRUE(spinUntil([&] { return page->findChild<EndDrawer*>() == nullptr; }));
  showControls(view);
  click(view->findChild<QToolButton*>(QStringLiteral("courseButton")));
  drawer = page->findChild<EndDrawer*>();
  ASSERT_NE(drawer, nullptr);
  EXPECT_NE(qobject_cast<CourseListDrawer*>(drawer->panel()), nullptr);

  // It follows the window, and a swipe towards the edge closes it.
  window->resize(844, 360);
  QCoreApplication::processEvents();
  // The panel keeps its width of 280 and its right edge, so it starts at 844 - 280 = 564, and
  // takes the new height of 360.
  EXPECT_EQ(drawer->panel()->geometry(), QRect(844 - 280, 0, 280, 360));
  const QPoint onPanel = centreOf(drawer->panel());
  // To the right, towards the edge the drawer came from.
  drag(onPanel, onPanel + QPoint(120, 0));
  ASSERT_TRUE(spinUntil([&] { return page->findChild<EndDrawer*>() == nullptr; }));

  // A back request in landscape brings the tab bar back and turns upright; the page stays.
  int shown = 0;
  EventSubscriptions watch;
  watch.on(EventNames::showTabbar, this, "count", [&](const QVariant&) { ++shown; });
  // Escape serves as the back request. One showTabbar event, an upright window and an unchanged
  // top page together show that it left full screen and did not close the page.
  key(Qt::Key_Escape);
  EXPECT_EQ(shown, 1);
  EXPECT_LT(window->width(), window->height());
  EXPECT_EQ(window->topPage(), page);
}

// Eight lessons are more than the landscape drawer can show at once, so the rows must keep their
// height and scroll instead of being squeezed together.
TEST_F(MobileInput, ALongDayScrollsInTheCourseDrawerWithoutOverlappingRows) {
  serveRecordedDayOf(8);
  vod::PlaybackPage* page = openRecordedTab();
  EndDrawer* drawer = openCourseDrawer(page);
  ASSERT_NE(drawer, nullptr);
  QWidget* panel = drawer->panel();
  QList<QPushButton*> rows = panel->findChildren<QPushButton*>();
  ASSERT_EQ(rows.size(), 8);
  // The rows lie inside a scrolled list, so their own geometry does not tell where they are in the
  // panel; it is mapped there, and changes as the list scrolls.
  const auto placeOf = [&](const QPushButton* row) { return QRect(row->mapTo(panel, QPoint(0, 0)), row->size()); };
  // findChildren promises no order by place, so the rows are sorted by their top edge.
  std::sort(rows.begin(), rows.end(), [&](auto* a, auto* b) { return placeOf(a).top() < placeOf(b).top(); });
  for (int i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->height(), 61) << "row " << i;
    if (i > 0) {
      // QRect::bottom() is the last pixel inside: a row at 0 with a height of 61 ends at 60, and a
      // neighbour starting at 61 passes.
      EXPECT_GT(placeOf(rows[i]).top(), placeOf(rows[i - 1]).bottom()) << "row " << i << " covers the one above";
    }
  }

  // The last row lies below the drawer's edge until the list is scrolled.
  QPushButton* last = rows.last();
  // Eight rows of 61 px come to 488, more than the 390 px of the turned window.
  EXPECT_GT(placeOf(last).bottom(), panel->height());
  // Ends as soon as the last row fits; the limit of 20 keeps a list that does not move from
  // looping without end.
  for (int press = 0; press < 20 && placeOf(last).bottom() >= panel->height(); ++press) {
    // A press on the scroll bar below its handle moves the rows up.
    const QScrollBar* bar = panel->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // Leaves out the lowest part of the bar, as high as the bar is wide, plus 4 px, so the press
    // meets the track and not an arrow button at its end.
    clickAt(inWindow(bar, QPoint(bar->width() / 2, bar->height() - bar->width() - 4)));
  }
  EXPECT_LT(placeOf(last).bottom(), panel->height());
  click(last);
  // 807 is 800 + 7, the last of the eight.
  ASSERT_TRUE(spinUntil([&] { return page->currentLesson() && page->currentLesson()->id == QStringLiteral("807"); }));
}

// The mobile lists driven by a mouse and by a finger alike.
class MobileHand : public MobileInput, public ::testing::WithParamInterface<Pointer> {
protected:
  Pointer pointer() const { return GetParam(); }
  void dragOn(QPoint from, QPoint to) { drag(from, to, pointer()); }
  void tapOn(const QWidget* row) { kelvo::testing::tap(handle(), pointer(), centreOf(row)); }

  // The rows under `root`, top to bottom.
  template<class Row>
  static QList<Row*> rowsOf(const QWidget* root) {
    // Sorted by place, so that first(), last() and an index mean what is seen on screen. The rows
    // must lie below root, which mapTo needs.
    QList<Row*> rows = root->findChildren<Row*>();
    std::sort(rows.begin(), rows.end(), [root](const QWidget* a, const QWidget* b) {
      return a->mapTo(root, QPoint(0, 0)).y() < b->mapTo(root, QPoint(0, 0)).y();
    });
    return rows;
  }
  // Whether all of `row` shows in the area.
  static bool shows(const QScrollArea* area, const QWidget* row) {
    // Mapped to the viewport, so the scroll position counts; a row that shows only in part is not
    // contained and gives false.
    const QRect place(row->mapTo(area->viewport(), QPoint(0, 0)), row->size());
    return area->viewport()->rect().contains(place);
  }
  // Upward drags of 250 px from near the bottom of the area, each left to come to
  // rest, until `row` shows; how many it took, or -1.
  int dragUntilShown(const QScrollArea* area, const QWidget* row) {
    // Begins 20 px above the lower edge, which leaves room for the 250 px upwards.
    const QPoint start = inWindow(area->viewport(), QPoint(area->viewport()->width() / 2, area->viewport()->height() - 20));
    for (int drags = 1; drags <= 4; ++drags) {
      // Taken anew for each drag. The list must move at least 180 px, or as far as it still can:
      // with 100 px left to the end, min(180, 100) asks for 100.
      const int before = area->verticalScrollBar()->value();
      dragOn(start, start - QPoint(0, 250));
      // The list may glide on after the release; measuring before it rests would give a chance
      // value. A list that does not come to rest ends the search with -1.
      if (!kelvo::testing::waitUntilAtRest(area)) return -1;
      // Past the few millimetres that start a drag, the list goes at least as far as the hand.
      EXPECT_GE(area->verticalScrollBar()->value() - before, std::min(180, area->verticalScrollBar()->maximum() - before))
          << "drag " << drags;
      if (shows(area, row)) return drags;
    }
    return -1;
  }
};

// A drag and a tap both begin with a press on a lesson; just the tap may choose it. The list has
// to scroll to its end without a change of lesson, and keep its place once the last one is chosen.
TEST_P(MobileHand, TheRecordedListFollowsTheHandToItsLastLessonWhichATapPlays) {
  serveRecordedDayOf(10);
  vod::PlaybackPage* page = openRecordedTab();
  const auto* area = page->findChild<QScrollArea*>();
  ASSERT_TRUE(spinUntil([&] { return rowsOf<CourseListCell>(area).size() == 10; }));
  const CourseListCell* last = rowsOf<CourseListCell>(area).last();
  EXPECT_FALSE(shows(area, last));
  // Counted before the tap, so that exactly one new player can be expected after it.
  const int players = native->count(kPlayer, "createUrlPlayer");

  // The failure value -1 falls below 0, like a missing row.
  ASSERT_GT(dragUntilShown(area, last), 0) << "the last lesson never came into view";
  EXPECT_EQ(page->currentLesson()->id, QStringLiteral("702")) << "a drag that starts on a lesson chose it";

  tapOn(last);
  ASSERT_TRUE(spinUntil([&] { return page->currentLesson()->id == QStringLiteral("809"); }));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "createUrlPlayer") == players + 1; }));
  // The rows are looked up again here because the page makes its list anew after a choice; `last`
  // must not be used from this point on.
  ASSERT_TRUE(spinUntil([&] { return rowsOf<CourseListCell>(area).last()->label().text == QStringLiteral("播放中"); }));
  EXPECT_TRUE(shows(area, rowsOf<CourseListCell>(area).last())) << "the list jumped when it was made again";
  // Pictures are saved only when the variable names a folder; a plain run writes none.
  if (const QString folder = qEnvironmentVariable("KELVO_TEST_SCREENSHOTS"); !folder.isEmpty()) {
    window->grab().save(folder + QStringLiteral("/recorded_list_scrolled_") + kelvo::testing::nameOf(pointer()) + ".png");
  }
}

TEST_P(MobileHand, APullAtTheTopReloadsTheListAndChoosesNoLesson) {
  const QString path = QStringLiteral("/CourseiSession/getCourseNvodList");
  // Once with a long list and once with a short one, because a pull has to work as well where
  // there is little or nothing to scroll.
  for (int lessons : {10, 2}) {
    SCOPED_TRACE(lessons);
    serveRecordedDayOf(lessons);
    // setRoot puts a new page in place on each round, so the second starts with a fresh load.
    vod::PlaybackPage* page = openRecordedTab();
    const auto* area = page->findChild<QScrollArea*>();
    ASSERT_TRUE(spinUntil([&] { return rowsOf<CourseListCell>(area).size() == lessons; }));
    auto* pull = page->findChild<PullToRefresh*>();
    ASSERT_NE(pull, nullptr);
    // Read after the page's own first load, so the pull accounts for the one further request.
    const int loads = requestsTo(path);
    // Down from the second lesson, which the pull must not choose.
    const QPoint start = centreOf(rowsOf<CourseListCell>(area)[1]);
    // 30 px past the threshold, enough to reload on release.
    dragOn(start, start + QPoint(0, pull->threshold() + 30));
    ASSERT_TRUE(spinUntil([&] { return requestsTo(path) == loads + 1; }));
    // The indicator and the scroll position are checked only after the reload has ended.
    ASSERT_TRUE(spinUntil([&] { return !pull->isRefreshing(); }));
    EXPECT_FALSE(pull->indicator()->isVisible());
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);
    // The pull began on the second row, whose id is 801; 702 shows that it was not chosen and that
    // the reload kept the current lesson.
    EXPECT_EQ(page->currentLesson()->id, QStringLiteral("702"));
  }
}

// The drawer takes two directions of drag: along the list it scrolls, across it the drawer closes.
// Neither may count as a tap on the row where it starts.
TEST_P(MobileHand, TheCourseDrawerFollowsTheHandAndASwipeAcrossARowClosesItWithoutChoosingIt) {
  serveRecordedDayOf(10);
  vod::PlaybackPage* page = openRecordedTab();
  EndDrawer* drawer = openCourseDrawer(page);
  ASSERT_NE(drawer, nullptr);
  const auto* area = drawer->panel()->findChild<QScrollArea*>();
  const QList<QPushButton*> rows = rowsOf<QPushButton>(area);
  ASSERT_EQ(rows.size(), 10);
  EXPECT_FALSE(shows(area, rows.last()));

  ASSERT_GT(dragUntilShown(area, rows.last()), 0) << "the last lesson never came into view";
  EXPECT_EQ(page->currentLesson()->id, QStringLiteral("702")) << "a drag that starts on a lesson chose it";
  tapOn(rows.last());
  ASSERT_TRUE(spinUntil([&] { return page->currentLesson()->id == QStringLiteral("809"); }));
  // Compared by pointer: it has to be the same drawer, not a new one opened in its place.
  ASSERT_EQ(page->findChild<EndDrawer*>(), drawer) << "the drawer stays open after a choice";
  // Its rows are made again, the chosen one blue.
  ASSERT_TRUE(spinUntil([&] {
    // Fetched on each try, since the pointers in `rows` are no longer valid once the rows have
    // been made again.
    const QList<QPushButton*> now = rowsOf<QPushButton>(area);
    return now.size() == 10 && now.last()->findChild<QLabel*>()->styleSheet().contains(QStringLiteral("#1677FF"));
  }));

  // Across a row towards the edge: the drawer goes, the row is not chosen.
  const QPushButton* across = rowsOf<QPushButton>(area)[7];
  // The drag needs the row on screen; outside the viewport the press would meet something else.
  ASSERT_TRUE(shows(area, across));
  const QPoint onRow = inWindow(across, QPoint(40, 30));
  dragOn(onRow, onRow + QPoint(150, 0));
  ASSERT_TRUE(spinUntil([&] { return page->findChild<EndDrawer*>() == nullptr; }));
  // Gives a late choice time to arrive; without it the check below could pass too early.
  kelvo::testing::drain();
  EXPECT_EQ(page->currentLesson()->id, QStringLiteral("809"));
}

// Runs each MobileHand test twice, and the pointer's name at the end of the test's name tells the
// two runs apart.
INSTANTIATE_TEST_SUITE_P(ByMouseAndByFinger, MobileHand, ::testing::Values(Pointer::mouse, Pointer::finger),
                         [](const ::testing::TestParamInfo<Pointer>& pointer) {
                           return std::string(kelvo::testing::nameOf(pointer.param));
                         });

// Runs through replies that give no list, for both tabs. Each must end the same way: a toast with
// the reason, no spinner, and the empty view in sight.
TEST_F(MobileInput, ATabWhoseListDoesNotComeLeavesItsSpinnerForTheEmptyView) {
  using Mode = kelvo::testing::FakeBackend::Mode;
  using Reply = kelvo::testing::FakeBackend::Reply;
  const QString unread = QStringLiteral("服务器响应异常");
  const QString recordedPath = QStringLiteral("/CourseiSession/getCourseNvodList");
  const QString livePath = QStringLiteral("/CourseiSession/getCourseList");
  // `what` names the case in failures, `live` picks the tab, and `text` is the toast expected.
  // `data` is null where the reply itself carries the failure.
  struct Case {
    const char* what;
    bool live;
    Reply reply;
    kelvo::testing::Json data;
    QString text;
  };
  const Case cases[] = {
      {"recorded, a list of the wrong type", false, {}, {{"list", "many"}}, unread},
      {"recorded, a lesson of the wrong shape", false, {}, {{"list", kelvo::testing::Json::array({{{"id", 5}}})}}, unread},
      {"recorded, broken JSON", false, Reply::raw(R"({"errno":0,"data":)"), nullptr, unread},
      {"recorded, connection closed", false, Reply(Mode::closed), nullptr, QStringLiteral("网络不可用")},
      {"live, a list of the wrong type", true, {}, {{"list", 3}}, unread},
      {"live, the backend refuses", true, Reply(Mode::errnoText, "40001", "课表失败"), nullptr, QStringLiteral("课表失败")},
  };
  QStringList toasts;
  // Collects the texts as they are shown, since a toast may be gone again by the time the test
  // looks.
  const QMetaObject::Connection watch =
      QObject::connect(&Toast::instance(), &Toast::shown, [&](const QString& text) { toasts << text; });
  for (const Case& c : cases) {
    const QString path = c.live ? livePath : recordedPath;
    backend->setReply(path, c.reply);
    // A null here means that the case has no data of its own, and the path's data is then left
    // alone.
    if (!c.data.is_null()) backend->setData(path, c.data);
    // Several cases expect the same text, so a toast left from the one before would end the wait
    // too early.
    toasts.clear();
    // The cast gives both branches one type; the two page classes have none in common that the
    // operator would find by itself.
    QWidget* page = c.live ? static_cast<QWidget*>(new live::LivePage) : new vod::PlaybackPage;
    window->setRoot(page);
    show();
    ASSERT_TRUE(spinUntil([&] { return toasts.contains(c.text); })) << c.what;
    for (const LoadingSpinner* spinner : page->findChildren<LoadingSpinner*>()) {
      EXPECT_FALSE(spinner->isVisible()) << c.what;
    }
    // Found by its text, which differs between the tabs. Looking it up does not prove that it
    // shows, hence the separate check of isVisible.
    const QLabel* emptyText = nullptr;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
      if (label->text() == (c.live ? QStringLiteral("今日暂无直播") : QStringLiteral("该日暂无课程"))) emptyText = label;
    }
    ASSERT_NE(emptyText, nullptr);
    EXPECT_TRUE(emptyText->isVisible()) << c.what;
    if (!c.live) {
      // The way out: another day.
      click(buttonWithText(page, QStringLiteral("查看其他日期")));
      EXPECT_NE(qobject_cast<vod::CalendarSheet*>(window->topPage()), nullptr) << c.what;
    }
    // Puts the path's usual reply and data back, because the backend would otherwise hand this
    // failure to the next case as well.
    backend->setReply(path, {});
    backend->setData(path, kelvo::testing::fakeBackendData(path));
  }
  // The lambda holds a reference to the local `toasts`, while the Toast instance lives on after
  // the test.
  QObject::disconnect(watch);
}

// Counts the list requests through the whole test: none for a short pull, one for a full pull,
// none for a calendar closed without a choice, one for a chosen day.
TEST_F(MobileInput, TheRecordedListReloadsOnAPullAndItsCalendarFitsAPhone) {
  // Starts from a known state, so that the check below can only be met by opening the tab.
  KeepAwake::instance().letScreenSleep();
  vod::PlaybackPage* page = openRecordedTab();
  EXPECT_TRUE(KeepAwake::instance().isKeepingScreenOn()) << "the recorded-lessons tab keeps the screen awake";
  prepare(40 * 60000);
  const int loads = requestsTo(QStringLiteral("/CourseiSession/getCourseNvodList"));
  auto* pull = page->findChild<PullToRefresh*>();
  ASSERT_NE(pull, nullptr);
  const auto* area = page->findChild<QScrollArea*>();
  // 20 px below the top edge of the list, in the middle of its width.
  const QPoint listTop = inWindow(area, QPoint(area->width() / 2, 20));
  drag(listTop, listTop + QPoint(0, pull->threshold() / 3));
  // Lets a request that should not be there arrive before the count is compared.
  kelvo::testing::drain();
  EXPECT_EQ(requestsTo(QStringLiteral("/CourseiSession/getCourseNvodList")), loads) << "a short pull only springs back";
  drag(listTop, listTop + QPoint(0, pull->threshold() + 30));
  ASSERT_TRUE(spinUntil([&] { return requestsTo(QStringLiteral("/CourseiSession/getCourseNvodList")) == loads + 1; }));
  ASSERT_TRUE(spinUntil([&] { return !pull->isRefreshing(); }));
  EXPECT_EQ(page->currentLesson()->id, QStringLiteral("702"));

  // The wide round opens the sheet with the calendar button and closes it unused; the narrow one
  // opens it with the day's text and chooses a day. Both check that the sheet fits the width.
  for (int width : {390, 320}) {
    window->resize(width, 640);
    QCoreApplication::processEvents();
    click(page->findChild<QPushButton*>(width == 390 ? QStringLiteral("calendarButton") : QStringLiteral("dayText")));
    auto* sheet = qobject_cast<vod::CalendarSheet*>(window->topPage());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->panel()->geometry().width(), width);
    EXPECT_EQ(sheet->panel()->geometry().bottom(), window->height() - 1) << "the sheet comes from the bottom";
    const auto* days = sheet->calendar()->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    // Column 6 is Sunday, the last of a week that begins on Monday; its right edge must lie within
    // the viewport.
    EXPECT_LE(days->columnViewportPosition(6) + days->columnWidth(6), days->viewport()->width())
        << "周日 is cut off at " << width << " px";
    EXPECT_GE(days->columnViewportPosition(0), 0);
    EXPECT_EQ(sheet->title(), QStringLiteral("2023年5月"));
    if (width == 390) {
      clickAt(QPoint(width / 2, 40));  // above the sheet
      ASSERT_TRUE(spinUntil([&] { return window->topPage() == page; }));
      continue;
    }
    // The first of the month, chosen with a tap, loads that day.
    QModelIndex first;
    // Row 0 holds the weekday names. The 1st is sought in the two rows below it, which keeps out
    // the 1st of the following month that can appear further down.
    for (int row = 1; row < 3 && !first.isValid(); ++row) {
      for (int column = 0; column < 7; ++column) {
        const QModelIndex cell = days->model()->index(row, column);
        if (cell.data().toString() == QStringLiteral("1")) first = cell;
      }
    }
    ASSERT_TRUE(first.isValid());
    clickAt(inWindow(days->viewport(), days->visualRect(first).center()));
    ASSERT_TRUE(spinUntil([&] { return window->topPage() == page; }));
    EXPECT_EQ(page->dayHeaderText(), QStringLiteral("2023-05-01"));
    // One request for the pull and one for this day; closing the sheet in the first round added
    // none.
    ASSERT_TRUE(spinUntil([&] { return requestsTo(QStringLiteral("/CourseiSession/getCourseNvodList")) == loads + 2; }));
  }
}

// The recorded tab in June 2026, whose 1st is a Monday.
class MobileCalendar : public MobileInput {
protected:
  void SetUp() override {
    // Set before the base SetUp, so that whatever it makes already sees the June date.
    Clock::setInstance(&june);
    MobileInput::SetUp();
  }
  void TearDown() override {
    MobileInput::TearDown();
    // `june` is a member and goes with the fixture, so Clock must stop pointing at it before then.
    Clock::setInstance(&time.clock);
  }
  kelvo::testing::FakeClock june{QDateTime(QDate(2026, 6, 10), QTime(9, 30))};
};

// Reads the grid as it lies on screen and not from the model, so rows that the view hides do not
// count. It goes back month by month through the cases and checks the rows, the place of each day
// and the drawing.
TEST_F(MobileCalendar, TheSheetShowsJustTheWeeksOfItsMonth) {
  vod::PlaybackPage* page = openRecordedTab();
  click(page->findChild<QPushButton*>(QStringLiteral("calendarButton")));
  auto* sheet = qobject_cast<vod::CalendarSheet*>(window->topPage());
  ASSERT_NE(sheet, nullptr);
  QToolButton* previous = nullptr;
  for (QToolButton* arrow : sheet->findChildren<QToolButton*>()) {
    if (arrow->text() == QStringLiteral("‹")) previous = arrow;
  }
  ASSERT_NE(previous, nullptr);
  const auto* days = sheet->calendar()->findChild<QTableView*>();
  ASSERT_NE(days, nullptr);

  struct Case {
    QDate month;
    // The empty cells before the 1st plus the days, in sevens and rounded up: March 2026 has 6 +
    // 31 = 37 cells, so 6 rows; February 2021 has 0 + 28, so 4.
    int weeks;
    const char* what;
  };
  // In the order the arrow to the month before reaches them.
  const Case cases[] = {
      {QDate(2026, 6, 1), 5, "begins on a Monday"},
      {QDate(2026, 3, 1), 6, "begins on a Sunday and needs six rows"},
      {QDate(2026, 2, 1), 5, "February of a common year, begins on a Sunday"},
      {QDate(2024, 2, 1), 5, "February of a leap year"},
      {QDate(2021, 2, 1), 4, "February of a common year that begins on a Monday"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (sheet->calendar()->shownMonth() > c.month) click(previous);
    // The clicks stop at the first month that is not later than the one wanted; this makes sure
    // that it was not passed over.
    ASSERT_EQ(sheet->calendar()->shownMonth(), c.month);
    EXPECT_EQ(sheet->title(), QStringLiteral("%1年%2月").arg(c.month.year()).arg(c.month.month()));

    // The rows on screen under the weekday names, top to bottom, as they lie.
    const int header = days->rowViewportPosition(0) + days->rowHeight(0);
    QList<int> rows;
    // Goes down pixel by pixel and notes each row the view reports. Hidden rows take no height and
    // so never turn up; `rows` ends up with the model's numbers of those in sight.
    for (int y = header; y < days->viewport()->height(); ++y) {
      const int row = days->rowAt(y);
      // Above 0 leaves out the weekday names as well as the -1 given where there is no row.
      if (row > 0 && (rows.isEmpty() || rows.last() != row)) rows << row;
    }
    ASSERT_EQ(rows.size(), c.weeks);
    EXPECT_EQ(days->rowViewportPosition(rows.first()), header) << "a gap under the weekday names";
    // One pixel may stay free, for a height that does not divide evenly among the rows.
    EXPECT_GE(days->rowViewportPosition(rows.last()) + days->rowHeight(rows.last()), days->viewport()->height() - 1)
        << "the rows leave the sheet's bottom blank";
    // Row by row, each day of the month in the column of its weekday, from the 1st in the first row.
    const int lead = c.month.dayOfWeek() - 1;
    for (int day = 1; day <= c.month.daysInMonth(); ++day) {
      // In March 2026 lead is 6: the 1st is cell 6, first row and column 6, and the 2nd is cell 7,
      // second row and column 0.
      const int cell = lead + day - 1;
      // Goes through `rows` because the first visible week need not be row 1 of the model.
      const int row = rows[cell / 7];
      const int column = cell % 7;
      const QPoint centre(days->columnViewportPosition(column) + days->columnWidth(column) / 2,
                          days->rowViewportPosition(row) + days->rowHeight(row) / 2);
      ASSERT_EQ(days->indexAt(centre).data().toInt(), day) << "row " << cell / 7 << ", column " << column;
    }
    // The first row is drawn, not blank.
    const QImage picture = days->viewport()->grab().toImage();
    const int top = days->rowViewportPosition(rows.first());
    int inked = 0;
    for (int y = top; y < top + days->rowHeight(rows.first()); ++y) {
      // Counts the pixels dark enough to be text; the background is lighter than 160. The model
      // can hold the right numbers while nothing is painted, which the checks above would not
      // notice.
      for (int x = 0; x < picture.width(); ++x) inked += QColor(picture.pixel(x, y)).lightness() < 160;
    }
    EXPECT_GT(inked, 20) << "the first row is blank";
    if (const QString folder = qEnvironmentVariable("KELVO_TEST_SCREENSHOTS"); !folder.isEmpty()) {
      sheet->panel()->grab().save(folder + QStringLiteral("/calendar_sheet_%1.png").arg(c.month.toString(QStringLiteral("yyyy_MM"))));
    }
  }

  // A tap on the 1st in the top row chooses it.
  const QModelIndex first = days->indexAt(QPoint(days->columnViewportPosition(0) + 5, days->rowViewportPosition(0) + days->rowHeight(0) + 5));
  ASSERT_EQ(first.data().toInt(), 1);
  clickAt(inWindow(days->viewport(), days->visualRect(first).center()));
  ASSERT_TRUE(spinUntil([&] { return window->topPage() == page; }));
  EXPECT_EQ(page->dayHeaderText(), QStringLiteral("2021-02-01"));
}

// Checks the position twice after a day is chosen: directly after the click it must still be above
// 0, and then reach 0 in time.
TEST_F(MobileInput, ChoosingADayScrollsTheListBackToItsTopSmoothly) {
  serveRecordedDayOf(12);
  vod::PlaybackPage* page = openRecordedTab();
  auto* area = page->findChild<QScrollArea*>();
  // The list needs a fair way to travel, or a smooth scroll could be over before it is looked at.
  ASSERT_TRUE(spinUntil([&] { return area->verticalScrollBar()->maximum() > 300; }));
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  const int bottom = area->verticalScrollBar()->value();

  click(page->findChild<QPushButton*>(QStringLiteral("calendarButton")));
  auto* sheet = qobject_cast<vod::CalendarSheet*>(window->topPage());
  ASSERT_NE(sheet, nullptr);
  const auto* days = sheet->calendar()->findChild<QTableView*>();
  QModelIndex second;
  // Skips the weekday names in row 0 and looks for the 2nd in the first two week rows.
  for (int row = 1; row < 3 && !second.isValid(); ++row) {
    for (int column = 0; column < 7; ++column) {
      if (days->model()->index(row, column).data().toString() == QStringLiteral("2")) second = days->model()->index(row, column);
    }
  }
  ASSERT_TRUE(second.isValid());
  clickAt(inWindow(days->viewport(), days->visualRect(second).center()));
  // A jump would already have put the bar at 0 here, since clickAt has run the pending events.
  EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the list jumps instead of scrolling";
  EXPECT_TRUE(spinUntil([&] { return area->verticalScrollBar()->value() == 0; }, 3000)) << "from " << bottom;
  EXPECT_EQ(page->dayHeaderText(), QStringLiteral("2023-05-02"));
}

TEST_F(MobileInput, ThePhonesDeviceMenuKeepsInsideTheWindowAndChoosesADevice) {
  // The player view stands alone here, without the page around it. The time is in milliseconds,
  // and the lesson has two devices, so the menu gets two rows.
  auto* view = new vod::PlayerViewWidget(kelvo::testing::lessonWithDevices(2), 1683129600000, 1.0);
  window->setRoot(view);
  show();
  prepare(40 * 60000);
  showControls(view);
  click(view->findChild<QToolButton*>(QStringLiteral("deviceMenuButton")));
  auto* menu = qobject_cast<CustomPositionDialog*>(window->topPage());
  ASSERT_NE(menu, nullptr);
  // The menu has to keep 10 px clear of the window's edge on either side.
  EXPECT_LE(menu->boxGeometry().right(), window->width() - 10);
  EXPECT_GE(menu->boxGeometry().left(), 10);
  const QList<QPushButton*> rows = menu->findChildren<QPushButton*>();
  ASSERT_EQ(rows.size(), 2);
  for (const QPushButton* row : rows) EXPECT_EQ(row->height(), 48);
  EXPECT_TRUE(rows[0]->styleSheet().contains(QStringLiteral("#1677FF"))) << "the current device is blue";
  EXPECT_TRUE(rows[1]->styleSheet().contains(QStringLiteral("#333333")));
  // The device that is not playing, so this choice has to make a second player.
  click(rows[1]);
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "createUrlPlayer") == 2; }));
  // The newest request must name the second device; the count above alone would not show which one
  // was loaded.
  EXPECT_EQ(backend->requests().last().field(QStringLiteral("device_sn")), QStringLiteral("SN-B"));
}

// Each pinch multiplies the zoom left by the one before, so the order of the three matters.
TEST_F(MobileInput, TwoFingersZoomThePictureUpToTwentyTimesAndOneFingerTaps) {
  auto* view = new vod::PlayerViewWidget(kelvo::testing::lessonWithDevices(1), 1683129600000, 1.0);
  window->setRoot(view);
  show();
  prepare(40 * 60000);
  const QPoint centre = view->rect().center();
  // The size before the first pinch, the measure for the zoomed picture and for its return.
  const QSize unzoomed = view->findChild<player_client::ZevoPlayer*>()->size();
  // From 20 to 60 px on either side is three times the distance.
  pinch(view, centre, 20, 60);
  EXPECT_NEAR(view->zoomScale(), 3.0, 0.01);
  EXPECT_NEAR(view->findChild<player_client::ZevoPlayer*>()->width(), unzoomed.width() * 3, 2);
  EXPECT_FALSE(view->controlsVisible()) << "a pinch is no tap";
  // 180 / 10 is 18, and 3 × 18 = 54, which is held at the limit of 20.
  pinch(view, centre, 10, 180);
  EXPECT_EQ(view->zoomScale(), 20.0);
  // 5 / 180 of 20 is about 0.56, below the lower limit, so the zoom stops at 1.
  pinch(view, centre, 180, 5);
  EXPECT_EQ(view->zoomScale(), 1.0);
  EXPECT_EQ(view->findChild<player_client::ZevoPlayer*>()->size(), unzoomed);

  // A press and a release with no move between them, on the touch device that the pinches above
  // have made.
  QTest::touchEvent(window.get(), fingers.get()).press(0, centre, view);
  QTest::touchEvent(window.get(), fingers.get()).release(0, centre, view);
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->controlsVisible());
}

// Zooms away from the middle while upright, turns to full screen, and checks that the zoom and the
// part of the picture in view stay the same, with no black inside the picture's area.
TEST_F(MobileInput, AZoomedPictureKeepsFillingItsFrameWhenThePlayerGoesFullScreen) {
  vod::PlaybackPage* page = openRecordedTab();
  vod::PlayerViewWidget* view = page->playerView();
  prepare(40 * 60000);
  const auto* picture = view->findChild<player_client::ZevoPlayer*>();
  // The frame's 16:9 picture area, and how much of the zoomed picture lies left of it, in area widths.
  const auto area = [&] {
    QSizeF size(view->width(), view->width() * 9.0 / 16.0);
    // Where the height would be too great the width gives way: at 844 by 390, 844 × 9 / 16 is
    // 474.75, so the area becomes 693.3 by 390 and is centred with bars beside it.
    if (size.height() > view->height()) size = QSizeF(view->height() * 16.0 / 9.0, view->height());
    QRectF place(QPointF(0, 0), size);
    place.moveCenter(QRectF(view->rect()).center());
    return place;
  };
  // A share of the area's width and not pixels, so that the upright and the landscape value can be
  // compared.
  const auto hiddenLeft = [&] { return (area().left() - picture->x()) / area().width(); };
  // The fingers are centred at x = 30, well to the left, which makes the two sides of the zoomed
  // picture differ.
  pinch(view, QPoint(30, view->height() / 2), 10, 30);
  ASSERT_NEAR(view->zoomScale(), 3.0, 0.01);
  const double portraitHidden = hiddenLeft();
  // With the point between the fingers held in place, a zoom of 3 moves the left edge out by 2 ×
  // 30 = 60 px, about 0.15 of a width of 390.
  EXPECT_GT(portraitHidden, 0.1);

  goFullScreen(view);
  const QRectF shown = QRectF(picture->geometry());
  EXPECT_NEAR(view->zoomScale(), 3.0, 0.01);
  EXPECT_NEAR(shown.width(), area().width() * 3, 2);
  // The tolerance is 2 px, turned into the same share of the width.
  EXPECT_NEAR(hiddenLeft(), portraitHidden, 2 / area().width()) << "the same part of the picture shows";
  // The picture's edges must lie on or outside those of the area; 1 px is left for rounding to
  // whole pixels.
  EXPECT_LE(shown.left(), area().left() + 1) << "black at the left";
  EXPECT_GE(shown.right(), area().right() - 1) << "black at the right";
  EXPECT_LE(shown.top(), area().top() + 1);
  EXPECT_GE(shown.bottom(), area().bottom() - 1);
}

TEST_F(MobileInput, TheFrameTakesThePicturesShapeWhenItsSizeArrives) {
  vod::PlaybackPage* page = openRecordedTab();
  prepare(40 * 60000);
  vod::PlayerViewWidget* view = page->playerView();
  // Before a size is reported the frame is 16:9: 390 × 9 / 16 gives 219 in whole numbers.
  EXPECT_EQ(view->height(), 390 * 9 / 16);
  native->sendPlayerEvent(kTexture, playerEvent("videoSizeChanged", {{"width", int32_t{320}}, {"height", int32_t{240}}}));
  // 320 by 240 is 4:3, so the height becomes 390 × 3 / 4, 292 in whole numbers.
  ASSERT_TRUE(spinUntil([&] { return view->height() == 390 * 3 / 4; }));
  EXPECT_EQ(view->findChild<player_client::ZevoPlayer*>()->geometry(), view->rect()) << "the picture fills its frame";
}

TEST_F(MobileInput, ALiveAddressThatFailsShowsItsErrorInsteadOfTurningForEver) {
  auto* view = new live::PlayerViewWidget(std::nullopt, QStringLiteral("http://127.0.0.1:9/live/a.flv"));
  window->setRoot(view);
  show();
  // The player has to be under way before the error is sent, or there would be nothing to receive
  // it.
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "prepareAsync") == 1; }));
  EXPECT_FALSE(view->showsMessage());
  native->sendPlayerEvent(kTexture, playerEvent("error", {{"what", int32_t{-1}}, {"extra", int32_t{-111}}}));
  ASSERT_TRUE(spinUntil([&] { return view->showsMessage(); }));
  // Both codes are negative, so each brings its own minus after the dash: "P-", "-1", "-", "-111".
  EXPECT_EQ(view->message(), QStringLiteral("P--1--111"));
  // With the error on screen the watchdog has to have stopped as well.
  EXPECT_FALSE(view->isWatchdogRunning());
}

}  // namespace
}  // namespace kelvo::lessons
