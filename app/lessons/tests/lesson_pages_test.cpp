// The lesson pages' decisions against the fake backend and a scripted native
// player side, on the fake clock: overlapping loads, keys, network changes,
// menus, the mobile time texts and the live view's restarts.
#include "lessons/common/lesson_texts.h"
#include "lessons/common/loading_spinner.h"
#include "lessons/common/seek_slider.h"
#include "controller_test_support.h"
#include "lessons/desktop/playback_desktop.h"
#include "fake_connectivity.h"
#include "lesson_pages_fixture.h"
#include "lesson_test_support.h"
#include "lessons/mobile/live/live_page.h"
#include "lessons/mobile/live/player_view_widget.h"
#include "core/net/network_basic.h"
#include "core/user/user_manager.h"
#include "lessons/mobile/vod/player_view_widget.h"
#include "core/services/app_config.h"
#include "core/services/zevo_sdk.h"
#include "core/views/custom_position_dialog.h"
#include "core/views/navigator.h"

#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::lessons {
namespace {

using kelvo::testing::Json;
using kelvo::testing::playerEvent;
using kelvo::testing::spinUntil;
using std::chrono::milliseconds;
using std::chrono::seconds;
using toolkit::EncodableMap;

using kelvo::testing::LessonPagesTest;

// The rate is chosen while there is no controller yet, so the page has to keep 0.75 and hand it to
// the player once that is prepared. The request is checked between the two steps, when the play
// address has been fetched but nothing plays.
TEST_F(LessonPagesTest, TheDesktopPageAsksForTheTeachersPlayAddressAndPlaysAtTheChosenSpeed) {
  PlaybackDesktop* page = openDesktop();
  page->selectRate(0.75);  // before the player is prepared
  ASSERT_TRUE(spinUntil([&] { return page->controller() != nullptr; }));
  const auto& request = backend->requests().last();
  EXPECT_EQ(request.field(QStringLiteral("from")), QStringLiteral("teacher"));
  EXPECT_EQ(request.field(QStringLiteral("device_sn")), QStringLiteral("SN-A"));
  // The desktop page sends the lesson's start as whole seconds without a decimal point. The mobile
  // recorded view sends the same moment as "1683129600.0", so the two formats must not be merged.
  EXPECT_EQ(request.field(QStringLiteral("date_time")), QStringLiteral("1683129600"));
  EXPECT_EQ(request.field(QStringLiteral("course_session_id")), QStringLiteral("702"));
  prepare(90000);
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "play") == 1; }));
  const auto* rate = native->side().find(kPlayer, "setPlayBackRate");
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(kelvo::testing::argumentOf(*rate, "rate"), toolkit::EncodableValue(0.75));
  EXPECT_TRUE(page->controller()->value().isPlaying);
  // 90000 ms are 1 minute 30 seconds. The slider's range is in milliseconds too, so its maximum is
  // the duration itself.
  EXPECT_EQ(page->timeText(), QStringLiteral("00:00/01:30"));
  EXPECT_EQ(page->slider()->maximum(), 90000);
}

// Two loads overlap here: the first answer is held back until the second device has been asked
// for. The page must then end up with one live player, for the device chosen last, whatever the
// first load still delivers.
TEST_F(LessonPagesTest, TheLastPlayAddressAnswerKeepsItsPlayer) {
  backend->setReply(QStringLiteral("/Device/getNvodUrl"), kelvo::testing::FakeBackend::Reply(kelvo::testing::FakeBackend::Mode::held));
  PlaybackDesktop* page = openDesktop();
  ASSERT_TRUE(spinUntil([&] { return backend->heldCount() == 1; }));
  backend->setData(QStringLiteral("/Device/getNvodUrl"), Json{{"playKey", "k"}, {"flashUrl", "http://127.0.0.1/second.m3u8"}});
  page->selectDevice(1);
  // Both requests have to be waiting before the release. Without this wait the first could be
  // answered alone and the loads would not overlap.
  ASSERT_TRUE(spinUntil([&] { return backend->heldCount() == 2; }));
  backend->releaseHeld(QStringLiteral("/Device/getNvodUrl"));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "createUrlPlayer") == 2; }));
  // Two players were created and exactly one is disposed. The next check shows that the disposed
  // one is not the controller the page kept.
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "disposePlayer") == 1; }));
  EXPECT_FALSE(page->controller()->disposed());
  EXPECT_EQ(page->currentDevice().url, QStringLiteral("SN-B"));
}

// Each case reports a position, presses one key and reads the target of the seek that follows.
// Targets are limited to the lesson: 3000 - 5000 becomes 0 instead of -2000, and 87000 + 5000
// becomes 90000 instead of 92000. The case at 5000 lands exactly on the start.
TEST_F(LessonPagesTest, ArrowKeysSeekFiveSecondsWithinTheLesson) {
  struct Case {
    int key;
    int64_t positionMs;
    int64_t expectedMs;
  };
  const Case cases[] = {{Qt::Key_Left, 3000, 0},      {Qt::Key_Left, 5000, 0},       {Qt::Key_Left, 6000, 1000},
                        {Qt::Key_Right, 87000, 90000}, {Qt::Key_Right, 10000, 15000}};
  PlaybackDesktop* page = openDesktop();
  prepare(90000);
  for (const Case& c : cases) {
    native->sendPlayerEvent(kTexture, playerEvent("progressChanged", {{"total", int64_t{90000}}, {"progress", c.positionMs}}));
    // The page has to take in the reported position before the key arrives, because the seek
    // target is counted from it.
    kelvo::testing::drain();
    // Seeks add up over the cases, so each one waits for one more than it found at its start.
    const int seeks = native->count(kPlayer, "seekto");
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &press);
    ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "seekto") == seeks + 1; }));
    EXPECT_EQ(kelvo::testing::argumentOf(native->side().calls().back(), "duration").LongValue(), c.expectedMs)
        << "key " << c.key << " at " << c.positionMs;
  }
}

// Going offline matters once the player is prepared. Then the player is disposed and the network
// text shown, and coming back online creates a second player and clears the text.
TEST_F(LessonPagesTest, TheNetworkGoingAwayStopsThePlayerAndItsReturnBuildsANewOne) {
  kelvo::testing::FakeConnectivityMonitor network;
  PlaybackDesktop* page = openDesktop();
  network.goOffline();  // not prepared yet: nothing happens
  EXPECT_TRUE(page->errorText().isEmpty());
  prepare(90000);
  // The monitor is still offline from the step above. It has to come back first so that the next
  // call is a real change from online to offline.
  network.goOnline();
  network.goOffline();
  ASSERT_TRUE(spinUntil([&] { return page->controller()->disposed(); }));
  EXPECT_EQ(native->count(kPlayer, "disposePlayer"), 1);
  EXPECT_EQ(page->errorText(), QStringLiteral("网络不可用"));
  // This differs from a player error, after which showsVideo() is false.
  EXPECT_TRUE(page->showsVideo()) << "the play information stays after a network loss";
  network.goOnline();
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "createUrlPlayer") == 2; }));
  EXPECT_TRUE(page->errorText().isEmpty());
}

// Two sources of error text are taken in turn: the native player's error code, which is put into a
// sentence, and the backend's own message, which is shown as it came. The second load starts from
// the state the first error left behind.
TEST_F(LessonPagesTest, APlayerErrorOrABackendFailureIsShownOverTheVideo) {
  PlaybackDesktop* page = openDesktop();
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "prepareAsync") == 1; }));
  native->sendPlayerEvent(kTexture, playerEvent("error", {{"what", int32_t{-1001}}}));
  ASSERT_TRUE(spinUntil([&] { return !page->errorText().isEmpty(); }));
  EXPECT_EQ(page->errorText(), QStringLiteral("资源播放失败，错误码：-1001"));
  EXPECT_FALSE(page->showsVideo());
  // The controller must be disposed before playEvent() is called below, since that is what makes
  // play ask for the address again instead of resuming.
  ASSERT_TRUE(spinUntil([&] { return page->controller()->disposed(); }));

  backend->setReply(QStringLiteral("/Device/getNvodUrl"),
                    kelvo::testing::FakeBackend::Reply(kelvo::testing::FakeBackend::Mode::errnoText, "3", "设备不存在"));
  page->playEvent();  // a disposed player: play loads again
  ASSERT_TRUE(spinUntil([&] { return page->errorText() == QStringLiteral("设备不存在"); }));
}

// The spinner has to run through both waits, for the address and for the player, and stop when the
// player is prepared or the load has failed. The second half runs through the ways a play address
// can fail to arrive and the text each one gives.
TEST_F(LessonPagesTest, TheDesktopPageTurnsItsSpinnerFromTheStartAndShowsWhyNoAddressCame) {
  // The page is a parameter because the loop below opens a new one for each case.
  const auto spinning = [](const PlaybackDesktop* page) { return page->findChild<LoadingSpinner*>()->isVisible(); };
  const QString path = QStringLiteral("/Device/getNvodUrl");
  // A held reply keeps the page in its first wait long enough for the spinner to be looked at.
  backend->setReply(path, kelvo::testing::FakeBackend::Reply(kelvo::testing::FakeBackend::Mode::held));
  PlaybackDesktop* page = openDesktop();
  ASSERT_TRUE(spinUntil([&] { return backend->heldCount() == 1; }));
  EXPECT_TRUE(spinning(page)) << "asking for the play address";
  backend->releaseHeld(path);
  ASSERT_TRUE(spinUntil([&] { return page->controller() != nullptr; }));
  EXPECT_TRUE(spinning(page)) << "preparing the player";
  prepare(90000);
  EXPECT_FALSE(spinning(page));

  using Mode = kelvo::testing::FakeBackend::Mode;
  using Reply = kelvo::testing::FakeBackend::Reply;
  // One text covers the replies that arrive but cannot be used: JSON that breaks off, a number
  // where the address should be a string, and a body one byte over the size cap. A closed
  // connection and a timeout have texts of their own.
  const QString unread = QStringLiteral("服务器响应异常");
  struct Case {
    const char* what;
    Reply reply;
    Json data;
    QString text;
    bool timesOut = false;  // the reply never comes: the client's clock ends the request
  };
  const Case cases[] = {
      {"broken JSON", Reply::raw(R"({"errno":0,"data":{)"), nullptr, unread},
      {"an address of the wrong type", {}, Json{{"flashUrl", 5}}, unread},
      {"above the size cap", Reply::paddedTo(NetworkBasic::maxReplyBytes + 1), nullptr, unread},
      {"connection closed", Reply(Mode::closed), nullptr, QStringLiteral("网络不可用")},
      {"no answer", Reply(Mode::silent), nullptr, QStringLiteral("响应超时"), true},
  };
  for (const Case& c : cases) {
    backend->setReply(path, c.reply);
    // Null data means that the case changes the reply alone. The wrong-type case does the
    // opposite: its reply is the default one and just the address inside is bad.
    if (!c.data.is_null()) backend->setData(path, c.data);
    // The page's request is then the only one under way. Earlier tests in
    // the process may have left the client's count of sent requests above 0.
    ASSERT_TRUE(spinUntil([] { return NetworkBasic::instance().inFlight() == 0; })) << c.what;
    // The count is taken as a starting value because it need not be 0 here. The timeout case waits
    // for it to rise by one, which is its own request.
    const int awaiting = NetworkBasic::instance().awaitingReply();
    page = openDesktop();
    EXPECT_TRUE(spinning(page)) << c.what;
    if (c.timesOut) {
      // The clock may move only when the request is already waiting for its reply, so that the
      // time added counts against that wait. One second more than receiveTimeout takes it past the
      // limit.
      ASSERT_TRUE(spinUntil([&] { return NetworkBasic::instance().awaitingReply() == awaiting + 1; })) << c.what;
      time.clock.advance(NetworkBasic::receiveTimeout + seconds(1));
    }
    ASSERT_TRUE(spinUntil([&] { return !page->errorText().isEmpty(); })) << c.what;
    EXPECT_EQ(page->errorText(), c.text) << c.what;
    EXPECT_FALSE(spinning(page)) << c.what;
    EXPECT_FALSE(page->showsVideo()) << c.what;
    // Reply and data both go back to their defaults. Otherwise the numeric flashUrl would still be
    // in place for the later cases, which set no data themselves.
    backend->setReply(path, {});
    backend->setData(path, kelvo::testing::fakeBackendData(path));
  }
}

// With an empty device list there is nothing to ask an address for, so the page must show a text
// and send no request at all.
TEST_F(LessonPagesTest, ALessonWithoutDevicesShowsATextInsteadOfPlaying) {
  PlaybackDesktop* page = openDesktop(0);
  kelvo::testing::drain();
  EXPECT_FALSE(page->errorText().isEmpty());
  EXPECT_EQ(requestsTo(QStringLiteral("/Device/getNvodUrl")), 0);
}

TEST_F(LessonPagesTest, TheDeviceMenuSitsAboveItsButton) {
  PlaybackDesktop* page = openDesktop(3);
  kelvo::testing::drain();
  page->openDeviceMenu();
  auto* menu = qobject_cast<CustomPositionDialog*>(window->topPage());
  ASSERT_NE(menu, nullptr);
  // Three devices give three rows of 40 plus 20, so 140. The width is the same fixed 145 whatever
  // the names are in this test.
  EXPECT_EQ(menu->boxGeometry().height(), 3 * 40 + 20);
  EXPECT_EQ(menu->boxGeometry().width(), 145);
}

// An unreadable answer must end in a visible message on the mobile view, and no native player may
// be created from it. The player count is not reset between the cases, so 0 has to hold for both
// together.
TEST_F(LessonPagesTest, TheMobileRecordedViewSaysSoWhenItsPlayAddressCannotBeRead) {
  using Reply = kelvo::testing::FakeBackend::Reply;
  const QString path = QStringLiteral("/Device/getNvodUrl");
  struct Case {
    const char* what;
    Reply reply;
    Json data;
  };
  const Case cases[] = {
      {"broken JSON", Reply::raw(R"({"errno":0,"data":{)"), nullptr},
      {"an address of the wrong type", {}, Json{{"flashUrl", 5}}},
  };
  for (const Case& c : cases) {
    backend->setReply(path, c.reply);
    if (!c.data.is_null()) backend->setData(path, c.data);
    auto* view = new vod::PlayerViewWidget(kelvo::testing::lessonWithDevices(1), 1683129600000, 1.0);
    window->setRoot(view);
    ASSERT_TRUE(spinUntil([&] { return view->message() == QStringLiteral("服务器响应异常"); })) << c.what;
    EXPECT_TRUE(view->showsMessage()) << c.what;
    EXPECT_EQ(native->count(kPlayer, "createUrlPlayer"), 0) << c.what;
    backend->setReply(path, {});
    backend->setData(path, kelvo::testing::fakeBackendData(path));
  }
}

// These are the exact strings of the text helpers, including the spaces around the colon, which
// appear below one hour and not above it.
TEST_F(LessonPagesTest, MobileTimeTextsAndDayText) {
  EXPECT_EQ(mobileTimeText(milliseconds(5 * 60000 + 7000)), QStringLiteral("05 : 07"));
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds. The hour is not padded, while minutes and
  // seconds keep two digits.
  EXPECT_EQ(mobileTimeText(milliseconds(3723000)), QStringLiteral("1:02:03"));
  EXPECT_EQ(mobileTimeText(std::nullopt), QStringLiteral("00:00"));
  // Milliseconds become seconds with at least one decimal, and a fraction is kept when there is
  // one, as in .123 below.
  EXPECT_EQ(secondsAsRealText(1683129600000), QStringLiteral("1683129600.0"));
  EXPECT_EQ(secondsAsRealText(1683129600123), QStringLiteral("1683129600.123"));
  // A round number must stay in plain digits too. A shortest-form conversion could turn it into
  // 1.782e+09.
  EXPECT_EQ(secondsAsRealText(1782000000000), QStringLiteral("1782000000.0"));
  // The lesson index counts from 0 and the text from 1, and the double dash between the times
  // becomes a single one.
  EXPECT_EQ(lessonChipText(0, QStringLiteral("08:00--08:45")), QStringLiteral("第1节 08:00-08:45"));
  DeviceSnModel unnamed;
  unnamed.url = QStringLiteral("SN-9");
  EXPECT_EQ(deviceMenuName(unnamed), QStringLiteral("SN: SN-9"));
  // A name set to an empty string is not the same as no name: the menu then shows an empty row
  // text instead of the "SN: " form, while deviceShownName() falls back to the serial.
  unnamed.display_name = QString();
  EXPECT_EQ(deviceMenuName(unnamed), QString());
  EXPECT_EQ(deviceShownName(unnamed), QStringLiteral("SN-9"));
}

// The view prepares its player while another tab is shown, so it must take the rate but not start.
// Seeking by hand then starts it anyway.
TEST_F(LessonPagesTest, TheMobileRecordedViewPlaysOnlyOnItsTabAndTheSliderSeeksAndPlays) {
  // The index is static and outlives a test, so it is set here instead of being taken as found.
  AppConfig::selectIndex = 0;
  auto* view = new vod::PlayerViewWidget(kelvo::testing::lessonWithDevices(2), 1683129600000, 1.25);
  window->setRoot(view);
  ASSERT_TRUE(spinUntil([&] { return view->controller() != nullptr; }));
  EXPECT_EQ(backend->requests().last().field(QStringLiteral("date_time")), QStringLiteral("1683129600.0"));
  EXPECT_EQ(backend->requests().last().field(QStringLiteral("from")), QStringLiteral("student"));
  prepare(40 * 60000, 5 * 60000 + 7000);
  // Waiting for the rate shows that the prepared event was handled. Without it, the play count of
  // 0 below could simply have been read too early.
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "setPlayBackRate") == 1; }));
  EXPECT_EQ(native->count(kPlayer, "play"), 0) << "the recorded-lessons tab is not shown";
  EXPECT_EQ(view->positionText(), QStringLiteral("05 : 07"));
  EXPECT_EQ(view->durationText(), QStringLiteral("40 : 00"));

  // The same lesson, device and day again change nothing.
  view->refresh(1683129600000, 1.0, kelvo::testing::lessonWithDevices(2), *kelvo::testing::lessonWithDevices(2).device_sn->front());
  // A reload caused by the refresh would be queued work, so it gets its chance to run before the
  // player count is read.
  kelvo::testing::drain();
  EXPECT_EQ(native->count(kPlayer, "createUrlPlayer"), 1);

  // A tap shows the controls; a click on the middle of the track seeks there and plays.
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
  ASSERT_TRUE(view->controlsVisible());
  auto* slider = view->findChild<SeekSlider*>();
  ASSERT_NE(slider, nullptr);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(int(slider->thumbCentre(500)), slider->height() / 2));
  time.clock.advance(milliseconds(1));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "play") == 1; }));
  const auto* seek = native->side().find(kPlayer, "seekto");
  ASSERT_NE(seek, nullptr);
  // Slider value 500 is the middle of the track: half of 40 minutes is 20 minutes, or 1200000 ms.
  EXPECT_EQ(kelvo::testing::argumentOf(*seek, "duration").LongValue(), 20 * 60000);
  EXPECT_EQ(view->deviceMenuRows(), (QStringList{QStringLiteral("教室A"), QStringLiteral("教室B")}));
}

// Adds a builder for device lists to the shared fixture. The devices carry a serial and nothing
// else, which is enough for the view to tell two lists apart.
class LiveViewTest : public LessonPagesTest {
protected:
  live::DeviceList devices(std::initializer_list<const char*> serials) {
    live::DeviceList list;
    for (const char* serial : serials) {
      DeviceSnModel device;
      device.url = QString::fromLatin1(serial);
      list.push_back(device);
    }
    return list;
  }
};

// The view is taken through a menu choice, an equal list, a new list and no list. The number of
// play requests shows which of these really started something: SN-1, SN-2 and SN-7 make three.
TEST_F(LiveViewTest, AnUnchangedReloadDoesNothingAndAChangedListStartsItsFirstDevice) {
  // Without an initialised SDK object each camera-cloud player ends at once
  // with "服务初始化失败" and is stopped: one settled player per device asked for.
  ZevoSdk::instance().resetForTesting();
  // Holding the previous controller keeps it alive, so a new one cannot get the same address and
  // the comparison below can be relied on.
  std::shared_ptr<player_client::ZevoVideoController> last;
  // Declared ahead of the lambda, which captures it by reference and is first called after the
  // view exists.
  live::PlayerViewWidget* view = nullptr;
  const auto settledOn = [&](const char* serial) {
    EXPECT_TRUE(spinUntil([&] {
      const auto current = view->controller();
      return current && current != last && current->disposed() && view->message() == QStringLiteral("服务初始化失败");
    })) << serial;
    last = view->controller();
    EXPECT_EQ(backend->requests().last().field(QStringLiteral("device_sn")), QString::fromLatin1(serial));
  };
  view = new live::PlayerViewWidget(devices({"SN-1", "SN-2"}), std::nullopt);
  window->setRoot(view);
  settledOn("SN-1");

  view->chooseDevice(1);
  settledOn("SN-2");
  // The list is built anew with the same serials, so it has to be compared by content. A restart
  // here would throw the user back to SN-1.
  view->refresh(std::nullopt, std::nullopt, devices({"SN-1", "SN-2"}));
  kelvo::testing::drain();
  EXPECT_EQ(requestsTo(QStringLiteral("/Device/playNew")), 2) << "the device chosen in the menu stays";
  EXPECT_EQ(view->currentDevice()->url, QStringLiteral("SN-2"));

  view->refresh(std::nullopt, std::nullopt, devices({"SN-7", "SN-8"}));
  settledOn("SN-7");

  view->refresh(std::nullopt, std::nullopt, std::nullopt);
  kelvo::testing::drain();
  EXPECT_EQ(view->message(), QStringLiteral("暂无课程"));
  // Asking again without any lesson must be as quiet as an unchanged list: the controller is still
  // the one from SN-7 and no fourth request goes out.
  view->refresh(std::nullopt, std::nullopt, std::nullopt);
  kelvo::testing::drain();
  EXPECT_EQ(view->controller(), last);
  EXPECT_EQ(requestsTo(QStringLiteral("/Device/playNew")), 3);
}

// A live stream that stalls sends no error, so the view watches the time since buffering last
// moved on. The test first shows that the watch starts and stops with buffering, then that
// progress postpones a restart, and last that standing still causes one.
TEST_F(LiveViewTest, AStreamThatBuffersForAMinuteWithoutChangeIsRestarted) {
  auto* view = new live::PlayerViewWidget(std::nullopt, QStringLiteral("rtmp://127.0.0.1/live/a"));
  window->setRoot(view);
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "prepareAsync") == 1; }));
  EXPECT_TRUE(view->isWatchdogRunning()) << "a live player buffers from the start";
  native->sendPlayerEvent(kTexture, playerEvent("prepared"));
  native->sendPlayerEvent(kTexture, playerEvent("bufferingEventStop"));
  kelvo::testing::drain();
  EXPECT_FALSE(view->isWatchdogRunning());

  // Progress keeps moving the deadline.
  for (int i = 0; i < 3; ++i) {
    native->sendPlayerEvent(kTexture, playerEvent("bufferingEventBuffering", {{"percent", int32_t{10 * i}}}));
    kelvo::testing::drain();
    // Three steps of 40 seconds make 120 in all, yet no step reaches 60 seconds since the last new
    // percentage, so the first player stays.
    time.clock.advance(seconds(40));
  }
  EXPECT_EQ(native->count(kPlayer, "createUrlPlayer"), 1);
  // 40 seconds have already gone by since the last percentage. With these 21 it is 61, just over
  // the minute.
  time.clock.advance(seconds(21));
  ASSERT_TRUE(spinUntil([&] { return native->count(kPlayer, "createUrlPlayer") == 2; }));
  std::vector<toolkit::EncodableValue> urls;
  for (const auto& call : native->side().calls()) {
    if (call.method == "createUrlPlayer") urls.push_back(kelvo::testing::argumentOf(call, "url"));
  }
  EXPECT_EQ(urls.front(), urls.back()) << "the same stream is started again";

  // Full screen does nothing once the live tab was left.
  EventBus::instance().emit(EventNames::liveStop);
  // Counts the requests to hide the tab bar, which is how entering full screen shows itself to the
  // rest of the app. The final count of 1 comes from the second call alone.
  int hidden = 0;
  EventSubscriptions watch;
  watch.on(EventNames::hideTabbar, this, "count", [&](const QVariant&) { ++hidden; });
  view->enterFullScreen();
  EXPECT_EQ(hidden, 0);
  EventBus::instance().emit(EventNames::liveStart);
  view->enterFullScreen();
  EXPECT_EQ(hidden, 1);
}

// The page reloads its lessons and reports on a ten-second rhythm. Reports with eof 1 go out while
// a lesson is being taught, and a single one with eof 2 follows when none is left.
TEST_F(LiveViewTest, TheLiveTabReportsWhileALessonIsTaughtAndOnceMoreWhenItEnds) {
  UserInfo user = *UserManager::instance().userInfo();
  user.selectUserEdu = user.userEdus.front();
  UserManager::instance().storeUserInfo(user);
  // A copy of the first lesson under another id gives two lessons taught at the same time, which
  // makes the page's choice between them visible.
  Json later = kelvo::testing::fakeBackendData(QStringLiteral("/CourseiSession/getCourseList"))["list"][0];
  later["id"] = "705";
  Json lessons = kelvo::testing::fakeBackendData(QStringLiteral("/CourseiSession/getCourseList"));
  lessons["list"].push_back(later);
  backend->setData(QStringLiteral("/CourseiSession/getCourseList"), lessons);
  // Counts afresh over all requests recorded so far, so results are running totals and later
  // checks compare against earlier ones.
  const auto reports = [&](const char* eof) {
    int count = 0;
    for (const auto& request : backend->requests()) {
      count += request.path.endsWith(QLatin1String("/Student/heartBeat")) &&
               request.field(QStringLiteral("eof")) == QString::fromLatin1(eof);
    }
    return count;
  };

  auto* page = new live::LivePage;
  window->resize(390, 844);
  window->setRoot(page);
  window->show();
  ASSERT_TRUE(spinUntil([&] { return page->playerView() != nullptr; }));
  EXPECT_EQ(page->currentLesson()->id, QStringLiteral("705")) << "the last lesson being taught is the current one";
  EXPECT_EQ(reports("1"), 0) << "no report on the very first load";
  time.clock.advance(seconds(10));
  ASSERT_TRUE(spinUntil([&] { return reports("1") == 1; }));
  std::optional<kelvo::testing::RecordedRequest> report;
  // The loop goes on after a match, so the report kept is the latest one. It is a copy and stays
  // valid while further requests are recorded.
  for (const auto& request : backend->requests()) {
    if (request.path.endsWith(QLatin1String("/Student/heartBeat"))) report = request;
  }
  ASSERT_TRUE(report);
  EXPECT_EQ(report->field(QStringLiteral("course_session_id")), QStringLiteral("705"));
  EXPECT_EQ(report->field(QStringLiteral("student_id")), QStringLiteral("501"));
  time.clock.advance(seconds(10));
  ASSERT_TRUE(spinUntil([&] { return reports("1") >= 2; }));
  EXPECT_EQ(native->count(kPlayer, "createUrlPlayer"), 1) << "unchanged reloads keep the player";

  // The lesson ends: the view shows that there is none, and one last report goes.
  for (Json& lesson : lessons["list"]) lesson["course_session_status"] = 7;
  backend->setData(QStringLiteral("/CourseiSession/getCourseList"), lessons);
  time.clock.advance(seconds(10));
  ASSERT_TRUE(spinUntil([&] { return reports("2") == 1; }));
  ASSERT_TRUE(spinUntil([&] {
    const live::PlayerViewWidget* view = page->playerView();
    return view != nullptr && view->message() == QStringLiteral("暂无课程");
  }));
  // A report sent on the same tick as the reload that ended the lesson travels
  // on a connection of its own and may reach the backend after the last one.
  ASSERT_TRUE(spinUntil([] { return NetworkBasic::instance().inFlight() == 0; }));
  // The total is frozen once nothing is on its way any more. The 20 seconds that follow are two
  // further ticks, and neither count may grow in them.
  const int ongoing = reports("1");
  time.clock.advance(seconds(20));
  kelvo::testing::drain();
  EXPECT_EQ(reports("1"), ongoing);
  EXPECT_EQ(reports("2"), 1);
}

}  // namespace
}  // namespace kelvo::lessons
