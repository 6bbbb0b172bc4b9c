// The top bar (title, lesson clock, leaving, mobile audio route) and the
// bottom bar (toggles, device menus and the device listener, sharing, the
// class button) against a fake room system.
#include "classroom_ui/bars/room_bottom_bar.h"
#include "classroom_ui/bars/room_top_bar.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/room.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "classroom_ui/widgets/bar_item.h"
#include "room_screen_test.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "core/services/app_config.h"
#include "core/services/platform.h"
#include "core/services/window_close_hook.h"

#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QWidgetAction>
#include <map>
#include <gtest/gtest.h>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;
using classroom::AudioRoutingEnum;
using classroom::DeviceInfoModel;
using classroom::DeviceListenerType;
using classroom::HardwareDeviceModel;
using classroom::StreamType;
using kelvo::testing::RoomScreenTest;
using kelvo::testing::ScreenHost;

// Gives each test a fake room with two cameras, one microphone and two speakers. A test may change
// the room first, then calls open(), presses the bars' buttons and compares the calls the room
// recorded with the expected ones.
class BarsTest : public RoomScreenTest {
protected:
  void SetUp() override {
    RoomScreenTest::SetUp();
    room.cameras = {{QStringLiteral("camera-0"), QStringLiteral("前置摄像头")},
                    {QStringLiteral("camera-1"), QStringLiteral("USB摄像头")}};
    room.microphones = {{QStringLiteral("microphone-0"), QStringLiteral("内置麦克风")}};
    room.speakers = {{QStringLiteral("speaker-0"), QStringLiteral("内置扬声器")},
                     {QStringLiteral("speaker-1"), QStringLiteral("耳机")}};
  }
  // Has to run before top() or bottom(), which dereference `page`. The calls made while the page
  // opens are dropped, so that a test's expectations start with its first press.
  Room* open() {
    page = openRoom();
    room.takeCalls();
    return page;
  }
  RoomTopBar& top() { return *page->topBar(); }
  RoomBottomBar& bottom() { return *page->bottomBar(); }
  // The rows of the open menu: "title", "*label=value" for a marked row, "label=value", "-".
  QStringList menuRows() {
    QStringList rows;
    // Without an open menu the list is empty, which a comparison with expected rows reports as a
    // plain mismatch.
    QMenu* menu = bottom().openMenu();
    if (!menu) return rows;
    for (QAction* action : menu->actions()) {
      // Rows that can be chosen carry data; headings and separators carry none.
      if (action->data().isValid()) {
        rows << (action->isChecked() ? QStringLiteral("*") : QString()) + action->text() + QLatin1Char('=') +
                    action->data().toString();
      } else {
        rows << (action->text().isEmpty() ? QStringLiteral("-") : action->text());
      }
    }
    return rows;
  }
  // Triggers the row whose data equals `value`. If no row matches, nothing is triggered and the
  // menu stays open. The assertion ends only this helper, not the calling test.
  void choose(const QString& value) {
    QMenu* menu = bottom().openMenu();
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->data().toString() == value) {
        action->trigger();
        // Triggering an action from code does not close its menu as a click would, so it is hidden
        // by hand.
        menu->hide();
      }
    }
    ScreenHost::settle();
  }
  // Closes the menu without triggering a row, as when the user clicks elsewhere.
  void dismissMenu() {
    if (QMenu* menu = bottom().openMenu()) menu->hide();
    ScreenHost::settle();
  }
  static HardwareDeviceModel device(const QString& id, qint64 state) {
    HardwareDeviceModel model;
    model.deviceId = id;
    model.state = state;
    return model;
  }

  // Set by open(). Tests that pop the page open a new one before they use the bars again.
  Room* page = nullptr;
};

TEST_F(BarsTest, TopBarTitleFallsBackToTheProductName) {
  open();
  EXPECT_EQ(top().titleText(), "数学课");
  // The teacher alone already counts as one person.
  EXPECT_EQ(top().clockText(), "未上课  00:00:00 丨 1人");
  // Without a mobile platform override the bar has neither of these buttons; MobileAudioRoute
  // covers them.
  EXPECT_EQ(top().audioRouteButton(), nullptr);
  EXPECT_EQ(top().cameraSwitchButton(), nullptr);
  host->navigator().pop();
  ScreenHost::settle();

  // A missing name and a present but empty one must both lead to the fallback title.
  for (const std::optional<QString>& name : {std::optional<QString>(), std::optional<QString>(QString())}) {
    // The course is reached through a const model, hence the cast. The name is changed while no
    // room page is open, so each pass checks a freshly built bar.
    const_cast<classroom::RoomModel&>(*room.roomModel()).course.name = name;
    open();
    EXPECT_EQ(top().titleText(), "Kelvo");
    host->navigator().pop();
    ScreenHost::settle();
  }
}

// The light ink of the text in `area` of `image` (the grey the bars and menus are drawn on is dark).
double lightInk(const QImage& image, const QRect& area) {
  double ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    // Subtracting 80 leaves the dark background at zero: a white pixel adds 255 - 80 = 175, a grey
    // of 80 or less adds nothing.
    for (int x = area.left(); x <= area.right(); ++x) ink += std::max(0, qGray(image.pixel(x, y)) - 80);
  }
  return ink;
}

TEST_F(BarsTest, TheInfoIconShowsOnTheDarkBarAndOnlyTheChosenDeviceIsBold) {
  room.engineLoaded = true;
  room.speakers = {{QStringLiteral("speaker-0"), QStringLiteral("Virtual Speakers")}};
  room.microphones = {{QStringLiteral("microphone-0"), QStringLiteral("Virtual Microphone")}};
  open();
  // With the output chosen and the input left alone, the system default row is unchosen among the
  // speakers and chosen among the microphones. The same label is thus drawn once in each weight.
  room.selectedOutputAudioDeviceId() = QStringLiteral("speaker-0");
  QPushButton* title = nullptr;
  for (QPushButton* button : top().findChildren<QPushButton*>()) {
    if (button->text() == top().titleText()) title = button;
  }
  ASSERT_NE(title, nullptr);
  // The 14x14 icon stands left of the title text, light on the dark bar.
  const QImage bar = top().grab().toImage();
  const QRect titleArea(title->mapTo(&top(), QPoint(0, 0)), title->size());
  // Takes the text to end at the button's right edge, so the width it does not use is the icon's
  // strip: a button 70 wide with 48 pixels of text leaves 22.
  const int textLeft = titleArea.left() + (titleArea.width() - title->fontMetrics().horizontalAdvance(title->text()));
  // Six white pixels are enough (6 * 175 = 1050), while an icon as dark as the bar would add next
  // to nothing.
  EXPECT_GT(lightInk(bar, QRect(titleArea.left(), titleArea.top(), textLeft - titleArea.left(), titleArea.height())),
            1000);

  bottom().audioArrow()->click();
  ScreenHost::settle();
  QMenu* menu = bottom().openMenu();
  ASSERT_NE(menu, nullptr);
  const QImage shot = menu->grab().toImage();
  std::map<QString, double> ink;
  std::map<QString, int> weight;
  for (QAction* action : menu->actions()) {
    auto* row = qobject_cast<QWidgetAction*>(action);
    // Headings and separators have no weight to compare.
    if (!row || !action->data().isValid()) continue;
    QWidget* widget = row->defaultWidget();
    // The grab covers the whole menu, so the row's rectangle is needed in the menu's coordinates.
    const QRect area(widget->mapTo(menu, QPoint(0, 0)), widget->size());
    // The label only, right of the check mark's place.
    ink[action->data().toString()] = lightInk(shot, area.adjusted(34, 0, 0, 0));
    weight[action->data().toString()] = widget->font().weight();
  }
  EXPECT_EQ(weight.at(QStringLiteral("out+-100")), QFont::Normal);
  EXPECT_EQ(weight.at(QStringLiteral("in+-100")), AppConfig::fontWeightBold);
  EXPECT_EQ(weight.at(QStringLiteral("out+speaker-0")), AppConfig::fontWeightBold);
  EXPECT_EQ(weight.at(QStringLiteral("in+microphone-0")), QFont::Normal);
  // The same words, chosen and not: the chosen ones carry visibly more ink.
  EXPECT_GT(ink.at(QStringLiteral("in+-100")), 1.15 * ink.at(QStringLiteral("out+-100")));
  dismissMenu();
}

// Drives the lesson clock with the fake time, so hours pass without waiting. The same page stays
// open throughout, which shows that a pause keeps the elapsed time.
TEST_F(BarsTest, LessonClockRunsWhileLiveAndKeepsCounting) {
  room.addUser(QStringLiteral("2002"), QStringLiteral("学生甲"));
  open();
  // A user who joins before the class is live is counted at the next rebuild only.
  room.addUser(QStringLiteral("2003"), QStringLiteral("学生乙"));
  EXPECT_EQ(top().clockText(), "未上课  00:00:00 丨 2人");
  // The leave control has its full size only outside a live class; while live it shrinks to a
  // single pixel but still exists.
  EXPECT_EQ(top().leaveControl()->size(), QSize(20, 20));
  room.roomModel()->roomInfo->living.set(true);
  EXPECT_EQ(top().leaveControl()->size(), QSize(1, 1));
  time.clock.advance(65s);
  EXPECT_EQ(top().clockText(), "上课中  00:01:05 丨 3人");
  room.roomModel()->roomInfo->living.set(false);
  // Time that passes while the class is not live is not added, so the text stays at 00:01:05.
  time.clock.advance(10s);
  EXPECT_EQ(top().clockText(), "未上课  00:01:05 丨 3人");
  EXPECT_EQ(top().leaveControl()->size(), QSize(20, 20));
  room.roomModel()->roomInfo->living.set(true);
  // Resumes from 00:01:05: adding 9:58:54 gives 09:59:59, and the next second has to carry through
  // seconds, minutes and hours.
  time.clock.advance(9h + 58min + 54s);
  EXPECT_EQ(top().clockText(), "上课中  09:59:59 丨 3人");
  time.clock.advance(1s);
  EXPECT_EQ(top().clockText(), "上课中  10:00:00 丨 3人");
}

TEST_F(BarsTest, LeavingFromTheTopBarAsksFirst) {
  open();
  top().leaveControl()->click();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->message(), "您确定要离开课堂吗?");
  dialog()->cancelButton()->click();
  // Cancelling must leave the room untouched: no call goes out and the room page is still on the
  // stack, at depth 2.
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(host->navigator().depth(), 2);
  top().leaveControl()->click();
  dialog()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"leaveRoom"}));
  EXPECT_EQ(host->navigator().depth(), 1);
}

TEST_F(BarsTest, MobileAudioRoute) {
  // Set before open(), since the bar gets its mobile buttons when the page is built.
  Platform::setOverride(PlatformKind::android);
  // A pad refuses the earpiece with a notice.
  open();
  room.currentAudioRouting().set(AudioRoutingEnum::routing_Loudspeaker);
  top().audioRouteButton()->click();
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(noticeTexts(), QStringList({"Pad暂不支持听筒模式"}));
  host->navigator().pop();
  ScreenHost::settle();
  // A phone switches the route.
  host->window().resize(844, 390);
  open();
  ASSERT_NE(top().audioRouteButton(), nullptr);
  struct Case {
    std::optional<AudioRoutingEnum> route;
    QStringList calls;
  };
  // Both speaker routes switch to the earpiece and the earpiece switches to the speaker. With a
  // headset or no known route a press sends nothing.
  const Case cases[] = {
      {AudioRoutingEnum::routing_Loudspeaker, {"setEnableSpeakerphone(false)"}},
      {AudioRoutingEnum::routing_Speakerphone, {"setEnableSpeakerphone(false)"}},
      {AudioRoutingEnum::routing_Earpiece, {"setEnableSpeakerphone(true)"}},
      {AudioRoutingEnum::routing_Headset, {}},
      {std::nullopt, {}},
  };
  for (const Case& c : cases) {
    room.currentAudioRouting().set(c.route);
    top().audioRouteButton()->click();
    EXPECT_EQ(room.takeCalls(), c.calls);
  }
  top().cameraSwitchButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"switchCamera"}));
}

// The labels name what a press will do, not the present state: a live microphone shows the mute
// label. The tool tip about the space key appears only while muted.
TEST_F(BarsTest, TogglesFollowTheOwnStream) {
  room.engineLoaded = true;
  room.publishOwnStream();
  open();
  EXPECT_EQ(bottom().micToggle()->label(), "静音");
  EXPECT_TRUE(bottom().micToggle()->toolTip().isEmpty());
  EXPECT_EQ(bottom().cameraToggle()->label(), "关闭摄像头");
  EXPECT_EQ(bottom().micToggle()->width(), 72);
  bottom().micToggle()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(true)"}));
  EXPECT_EQ(bottom().micToggle()->label(), "取消静音");
  EXPECT_EQ(bottom().micToggle()->toolTip(), "按住空格暂时解除静音");
  bottom().micToggle()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(false)"}));

  // A second press while the camera change runs does nothing.
  room.holdMuteAnswers = true;
  bottom().cameraToggle()->click();
  bottom().cameraToggle()->click();
  // Two presses give one pair of calls. The answer is still held back, so the loading indicator
  // stays up until releaseHeldAnswers.
  EXPECT_EQ(room.takeCalls(), QStringList({"stopPreview", "muteLocalVideoStream(true)"}));
  EXPECT_TRUE(host->overlay().isLoadingShown());
  room.releaseHeldAnswers();
  ScreenHost::settle();
  EXPECT_FALSE(bottom().cameraBusy());
  EXPECT_FALSE(host->overlay().isLoadingShown());
  EXPECT_EQ(bottom().cameraToggle()->label(), "打开摄像头");
  room.holdMuteAnswers = false;
  bottom().cameraToggle()->click();
  ScreenHost::settle();
  // Switching on starts the preview before the stream is unmuted, mirroring the order used for
  // switching off.
  EXPECT_EQ(room.takeCalls(), QStringList({"startPreview", "muteLocalVideoStream(false)"}));
}

// The engine is not marked as loaded here, unlike in the other device menu tests. Each press gives
// its own notice, so two presses leave two equal texts, and the device lists are not even
// requested.
TEST_F(BarsTest, ArrowsBeforeTheEngineHasLoadedOpenNoMenu) {
  open();
  bottom().audioArrow()->click();
  bottom().cameraArrow()->click();
  EXPECT_EQ(bottom().openMenu(), nullptr);
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(noticeTexts(), QStringList({"房间正在初始化，请稍候...", "房间正在初始化，请稍候..."}));
}

TEST_F(BarsTest, AudioMenuListsSpeakersThenMicrophonesWithTheSystemDefault) {
  room.engineLoaded = true;
  open();
  bottom().audioArrow()->click();
  ScreenHost::settle();
  // The microphones are requested first although the speakers come first in the menu. Opening
  // sends no setAudioDevice, even though it settles on the system default for both.
  EXPECT_EQ(room.takeCalls(), QStringList({"getAudioDeviceList(input)", "getAudioDeviceList(output)"}));
  EXPECT_TRUE(bottom().audioArrow()->highlighted());
  // The default has the id -100 in both groups; the prefixes out+ and in+ keep the two rows apart.
  EXPECT_EQ(menuRows(), QStringList({"选择扬声器", "*系统默认=out+-100", "内置扬声器=out+speaker-0", "耳机=out+speaker-1", "-",
                                     "选择麦克风", "*系统默认=in+-100", "内置麦克风=in+microphone-0"}));
  EXPECT_EQ(room.selectedOutputAudioDeviceId(), "-100");
  EXPECT_EQ(room.selectedInputAudioDeviceId(), "-100");
  // The default entry is put at the front of the published device list itself, not just into the
  // menu.
  EXPECT_EQ(room.audioOutputDeviceList().value().front().deviceName, "系统默认");
  choose(QStringLiteral("out+speaker-1"));
  EXPECT_FALSE(bottom().audioMenuOpen());
  EXPECT_FALSE(bottom().audioArrow()->highlighted());
  EXPECT_EQ(room.takeCalls(), QStringList({"setAudioDevice(output,speaker-1)"}));
  EXPECT_EQ(room.selectedOutputAudioDeviceId(), "speaker-1");

  bottom().audioArrow()->click();
  ScreenHost::settle();
  EXPECT_TRUE(menuRows().contains(QStringLiteral("*耳机=out+speaker-1")));
  choose(QStringLiteral("out+-100"));
  room.takeCalls();
  bottom().audioArrow()->click();
  ScreenHost::settle();
  choose(QStringLiteral("in+microphone-0"));
  bottom().audioArrow()->click();
  ScreenHost::settle();
  choose(QStringLiteral("in+-100"));
  // Each reopening also requests both lists, so the calls are filtered down to the device changes.
  EXPECT_EQ(room.takeCalls().filter(QStringLiteral("setAudioDevice")),
            QStringList({"setAudioDevice(input,microphone-0)", "setAudioDevice(input,-100)"}));
  // A dismissed menu changes nothing.
  bottom().audioArrow()->click();
  ScreenHost::settle();
  // Drops the list requests of the opening, so that whatever is left would come from the
  // dismissal.
  room.takeCalls();
  dismissMenu();
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_FALSE(bottom().audioMenuOpen());
}

TEST_F(BarsTest, CameraMenuChoosesAnotherCameraOnly) {
  room.engineLoaded = true;
  open();
  bottom().cameraArrow()->click();
  ScreenHost::settle();
  // Cameras have no system default row; with nothing chosen yet the first camera is marked and
  // becomes the selection.
  EXPECT_EQ(menuRows(), QStringList({"选择摄像头", "*前置摄像头=camera-0", "USB摄像头=camera-1"}));
  EXPECT_EQ(room.selectedVideoDeviceId(), "camera-0");
  choose(QStringLiteral("camera-0"));
  // The only call is the list request made on opening: choosing the camera already in use sends no
  // setVideoDevice.
  EXPECT_EQ(room.takeCalls(), QStringList({"getVideoDeviceList"}));
  bottom().cameraArrow()->click();
  ScreenHost::settle();
  choose(QStringLiteral("camera-1"));
  EXPECT_EQ(room.takeCalls(), QStringList({"getVideoDeviceList", "setVideoDevice(camera-1)"}));
}

TEST_F(BarsTest, DeviceChangesReopenTheOpenMenuAHundredMillisecondsLater) {
  room.engineLoaded = true;
  open();
  bottom().audioArrow()->click();
  ScreenHost::settle();
  // The menu may be deleted when it closes; the guarded pointer then turns null instead of
  // dangling.
  QPointer<QMenu> first = bottom().openMenu();
  ASSERT_TRUE(first);
  room.takeCalls();
  room.microphones.push_back({QStringLiteral("microphone-1"), QStringLiteral("USB麦克风")});
  room.emitDeviceEvent(DeviceListenerType::audioDeviceListRefresh, device(QStringLiteral("microphone-1"), 0));
  ScreenHost::settle();
  QMenu* firstMenu = first.data();
  // A closed menu may be gone or merely hidden, and both are accepted.
  EXPECT_TRUE(!firstMenu || !firstMenu->isVisible());
  EXPECT_EQ(bottom().openMenu(), nullptr);
  // Checks the delay from both sides: nothing at 99 ms, the reopening with fresh lists at 100 ms.
  time.clock.advance(99ms);
  EXPECT_TRUE(room.calls.isEmpty());
  time.clock.advance(1ms);
  ScreenHost::settle();
  EXPECT_EQ(room.takeCalls(), QStringList({"getAudioDeviceList(input)", "getAudioDeviceList(output)"}));
  EXPECT_TRUE(menuRows().contains(QStringLiteral("USB麦克风=in+microphone-1")));
  dismissMenu();

  // Without an open menu a device change reopens nothing.
  room.emitDeviceEvent(DeviceListenerType::audioDeviceListRefresh, device(QStringLiteral("microphone-1"), 1));
  // Waits well beyond the 100 ms delay, so a late reopening would show.
  time.clock.advance(1s);
  EXPECT_TRUE(room.calls.isEmpty());

  // An input change names the new device in a notice, which has disappeared three seconds later.
  room.emitDeviceEvent(DeviceListenerType::audioDeviceInputChange,
                       DeviceInfoModel{QStringLiteral("microphone-1"), QStringLiteral("USB麦克风")});
  EXPECT_EQ(noticeTexts(), QStringList({"正在使用USB麦克风输入设备"}));
  time.clock.advance(3s);
  EXPECT_TRUE(noticeTexts().isEmpty());
}

TEST_F(BarsTest, UnpluggingTheCameraInUse) {
  room.engineLoaded = true;
  room.publishOwnStream();
  open();
  // Set directly because no menu has been opened yet, and it is the opening that settles on a
  // first camera.
  room.selectedVideoDeviceId() = QStringLiteral("camera-0");
  // Another camera goes: only an open camera menu is refreshed.
  room.cameras = {{QStringLiteral("camera-0"), QStringLiteral("前置摄像头")}};
  room.emitDeviceEvent(DeviceListenerType::videoDeviceListRefresh, device(QStringLiteral("camera-1"), 1));
  time.clock.advance(1s);
  EXPECT_TRUE(room.calls.isEmpty());

  // The camera in use goes while it is on: off, and the first remaining camera chosen.
  room.cameras = {{QStringLiteral("camera-2"), QStringLiteral("虚拟摄像头")}};
  bottom().cameraArrow()->click();
  ScreenHost::settle();
  room.takeCalls();
  room.emitDeviceEvent(DeviceListenerType::videoDeviceListRefresh, device(QStringLiteral("camera-0"), 1));
  ScreenHost::settle();
  // These four calls come at once, before the delayed reopening: the camera is switched off first,
  // and only then is the list fetched and its first entry chosen.
  EXPECT_EQ(room.takeCalls(), QStringList({"stopPreview", "muteLocalVideoStream(true)", "getVideoDeviceList",
                                           "setVideoDevice(camera-2)"}));
  EXPECT_EQ(room.selectedVideoDeviceId(), "camera-2");
  time.clock.advance(100ms);
  ScreenHost::settle();
  // The reopened menu fetches the list again, separately from the request made while replacing the
  // camera.
  EXPECT_EQ(room.takeCalls(), QStringList({"getVideoDeviceList"}));
  EXPECT_EQ(menuRows(), QStringList({"选择摄像头", "*虚拟摄像头=camera-2"}));
  dismissMenu();

  // The last camera goes: the camera is already off and the choice stays.
  room.cameras.clear();
  room.emitDeviceEvent(DeviceListenerType::videoDeviceListRefresh, device(QStringLiteral("camera-2"), 1));
  ScreenHost::settle();
  // The menu was dismissed, so this single request belongs to the search for a replacement. The
  // list is empty, so no setVideoDevice follows.
  EXPECT_EQ(room.takeCalls(), QStringList({"getVideoDeviceList"}));
  EXPECT_EQ(room.selectedVideoDeviceId(), "camera-2");
}

// Walks through the button's cases in turn: reconnecting, free to share, someone else sharing, and
// sharing oneself.
TEST_F(BarsTest, ShareButtonDecides) {
  room.engineLoaded = true;
  open();
  room.reconnecting = true;
  bottom().shareButton()->click();
  EXPECT_EQ(host->overlay().toastText(), "正在联网，请稍后重试！");
  // Depth 2 means that no picker was put on top of the room page.
  EXPECT_EQ(host->navigator().depth(), 2);
  room.reconnecting = false;

  bottom().shareButton()->click();
  EXPECT_NE(qobject_cast<RoomScreenShareDialog*>(host->navigator().topPage()), nullptr);
  // The dialog registers as a listener before it requests the lists, so it is already listening
  // when their answers come.
  EXPECT_EQ(room.takeCalls(), QStringList({"addListener", "getScreenList", "getWindowList"}));
  qobject_cast<RoomScreenShareDialog*>(host->navigator().topPage())->cancelButton()->click();
  // Discards what the closing picker sends to release its lists and thumbnails.
  room.takeCalls();

  room.setShare(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("share-2002"));
  bottom().shareButton()->click();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->message(), "当前有人正在共享文件，无法发起新的共享");
  // The message only informs, so there is nothing to cancel.
  EXPECT_EQ(dialog()->cancelButton(), nullptr);
  dialog()->confirmButton()->click();
  EXPECT_TRUE(room.calls.isEmpty());

  // The other user's share is still set, so this also shows that one's own running share takes
  // precedence.
  room.isScreenSharing().set(true);
  EXPECT_EQ(bottom().shareButton()->label(), "结束共享");
  bottom().shareButton()->click();
  EXPECT_EQ(dialog()->message(), "确定要结束共享吗?");
  dialog()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"stopScreenSharing"}));
}

TEST_F(BarsTest, StartingAndEndingTheClass) {
  open();
  EXPECT_EQ(bottom().classButton()->text(), "开始上课");
  EXPECT_EQ(bottom().classButton()->size(), QSize(88, 32));
  room.reconnecting = true;
  bottom().classButton()->click();
  EXPECT_EQ(host->overlay().toastText(), "正在联网，请稍后重试！");
  EXPECT_TRUE(room.calls.isEmpty());
  room.reconnecting = false;

  // Without the backend's push address the class does not start.
  bottom().classButton()->click();
  EXPECT_EQ(host->overlay().toastText(), "未获取到直播推流地址，暂时无法开始上课");
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(bottom().classButton()->text(), "开始上课");

  // Set after the page was opened: the address is read at the press, not when the bar is built.
  room.roomModel()->roomInfo->livePushAddr = QStringLiteral("rtmp://127.0.0.1/live/push-301");
  bottom().classButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"startLiveVideo"}));
  EXPECT_EQ(noticeTexts(), QStringList({"已开始上课"}));
  EXPECT_EQ(bottom().classButton()->text(), "结束上课");

  // Gets past the button's throttle, without which the next press would be swallowed. The refused
  // presses above needed no such wait.
  time.clock.advance(500ms);
  bottom().classButton()->click();
  EXPECT_EQ(dialog()->message(), "您确定要结束上课吗?");
  dialog()->cancelButton()->click();
  EXPECT_TRUE(room.calls.isEmpty());
  bottom().classButton()->click();
  dialog()->confirmButton()->click();
  // The live stream is stopped before the room is left, and the page then closes.
  EXPECT_EQ(room.takeCalls(), QStringList({"stopLiveVideo", "leaveRoom"}));
  EXPECT_EQ(host->navigator().depth(), 1);
}

// The button turns from starting to ending the class under the pointer, so the second half of a
// double click must not count as a wish to end it.
TEST_F(BarsTest, ADoubleClickOnStartClassOnlyStartsIt) {
  struct Case {
    const char* name;
    std::function<void(QPushButton*)> press;
  };
  const auto centre = [](QPushButton* button) { return button->rect().center(); };
  const Case cases[] = {
      // What a double click delivers to a widget: press, release, double-click press, release.
      {"double click", [&](QPushButton* b) {
         QTest::mouseClick(b, Qt::LeftButton, {}, centre(b));
         QTest::mouseDClick(b, Qt::LeftButton, {}, centre(b));
         QTest::mouseRelease(b, Qt::LeftButton, {}, centre(b));
       }},
      {"two clicks", [&](QPushButton* b) {
         QTest::mouseClick(b, Qt::LeftButton, {}, centre(b));
         QTest::mouseClick(b, Qt::LeftButton, {}, centre(b));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    room.roomModel()->roomInfo->livePushAddr = QStringLiteral("rtmp://127.0.0.1/live/push-301");
    open();
    c.press(bottom().classButton());
    ScreenHost::settle();
    EXPECT_EQ(room.takeCalls(), QStringList({"startLiveVideo"}));
    EXPECT_EQ(bottom().classButton()->text(), "结束上课");
    // A second press that got through would have put the question about ending the class on top of
    // the page.
    EXPECT_EQ(host->navigator().topPage(), page);
    // A press after the button's throttle time is a press again.
    time.clock.advance(500ms);
    QTest::mouseClick(bottom().classButton(), Qt::LeftButton, {}, centre(bottom().classButton()));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->message(), "您确定要结束上课吗?");
    dialog()->cancelButton()->click();
    // The model is shared by both passes, so the class is marked as not live again; otherwise the
    // next page would open with the button for ending it.
    room.roomModel()->roomInfo->living.set(false);
    host->navigator().pop();
    ScreenHost::settle();
    // The overlay is a single shared instance, so notices left from this pass would carry over
    // into the next.
    EasyOverlay::instance().removeAll();
  }
}

TEST_F(BarsTest, AnOpenDeviceMenuClosesWhenTheWindowChangesSize) {
  room.engineLoaded = true;
  struct Case {
    const char* name;
    // A pointer to the member that returns the arrow lets both menus go through the same steps.
    ArrowButton* (RoomBottomBar::*arrow)() const;
  };
  const Case cases[] = {{"audio menu", &RoomBottomBar::audioArrow}, {"camera menu", &RoomBottomBar::cameraArrow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous pass left the window at 1600x1000; without this the later resize would change
    // nothing and the menu would stay open.
    host->window().resize(1280, 800);
    open();
    ArrowButton* arrow = (bottom().*c.arrow)();
    QTest::mouseClick(arrow, Qt::LeftButton, {}, arrow->rect().center());
    ScreenHost::settle();
    QMenu* menu = bottom().openMenu();
    ASSERT_NE(menu, nullptr);
    // Forgets the list requests of the opening, so that a device call caused by the resize would
    // stand out.
    room.takeCalls();

    host->window().resize(1600, 1000);
    ScreenHost::settle();
    EXPECT_EQ(bottom().openMenu(), nullptr);
    EXPECT_FALSE(bottom().audioMenuOpen());
    EXPECT_FALSE(bottom().cameraMenuOpen());
    // Closing by the window chose nothing.
    EXPECT_TRUE(room.calls.isEmpty()) << room.calls.join(',').toStdString();

    // The arrow opens it again, placed for the new size.
    QTest::mouseClick(arrow, Qt::LeftButton, {}, arrow->rect().center());
    ScreenHost::settle();
    EXPECT_NE(bottom().openMenu(), nullptr);
    dismissMenu();
    host->navigator().pop();
    ScreenHost::settle();
  }
}

TEST_F(BarsTest, MobileBarHasMicrophoneCameraAndMembers) {
  Platform::setOverride(PlatformKind::ios);
  room.addUser(QStringLiteral("2002"), QStringLiteral("学生甲"));
  open();
  EXPECT_EQ(bottom().audioArrow(), nullptr);
  EXPECT_EQ(bottom().shareButton(), nullptr);
  EXPECT_EQ(bottom().classButton(), nullptr);
  // Counts the one student and not the teacher, whereas the top bar's figure includes both.
  EXPECT_EQ(bottom().memberButton()->label(), "管理成员(1)");
  // Without device menus there is nothing to refresh, so the mobile bar registers no device
  // listener.
  EXPECT_FALSE(room.hasDeviceListener());
}

}  // namespace
}  // namespace kelvo::classroom_ui
