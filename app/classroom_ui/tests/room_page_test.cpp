// The classroom page against a fake room system: what it calls, in which
// order, for each room event; push-to-talk key sequences; the window-close
// guard; leaving; the mobile layout's bars and drawer.
#include "classroom_ui/bars/room_bottom_bar.h"
#include "classroom_ui/bars/room_top_bar.h"
#include "classroom_ui/dialogs/alert_dialog.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/drawer/end_drawer.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/control_model.h"
#include "classroom_ui/room/push_to_talk.h"
#include "classroom_ui/room/room.h"
#include "classroom_ui/widgets/bar_item.h"
#include "room_screen_test.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "core/services/cache_system.h"
#include "core/services/keep_awake.h"
#include "core/services/platform.h"
#include "core/services/window_close_hook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;
using classroom::RoomSystemListenerType;
using classroom::StreamType;
using kelvo::testing::RoomScreenTest;
using kelvo::testing::ScreenHost;

// Fixture for the page tests. The inherited room records the calls the page makes and sends it
// events, and time.clock moves only when a test advances it, so timeouts can be checked to the
// millisecond.
class RoomPageTest : public RoomScreenTest {
protected:
  // The room with the own camera and a guest's camera, and the guest's share.
  void fillRoom() {
    // The own stream goes to the front of the camera list and the guest's is appended. The share
    // is kept apart from that list.
    room.publishOwnStream();
    room.addCameraStream(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("cam-2002"));
    room.setShare(QStringLiteral("2002"), QStringLiteral("学生甲"), QStringLiteral("share-2002"));
  }
  // Pops the top route and lets it go.
  void closeTop() {
    // The pop lowers the navigator's depth at once, but the page object is gone only after
    // settling, so checks on a QPointer or on removed listeners belong after this call.
    host->navigator().pop();
    ScreenHost::settle();
  }
  // Sends the event synchronously to the given widget. Unlike QTest::keyPress and keyRelease it
  // can mark the event as an auto-repeat, which the push-to-talk cases need.
  static void key(QWidget* target, QEvent::Type type, int key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
  }
};

TEST_F(RoomPageTest, OpeningJoinsTheRoomUnderTheLoadingIndicator) {
  Room* page = openRoom();
  // The whole list is compared, so the order counts: the page listens before it joins and cannot
  // miss an event that the join brings.
  EXPECT_EQ(room.calls, QStringList({"addListener", "joinRoom"}));
  EXPECT_EQ(room.listenerCount(), 1u);
  EXPECT_TRUE(host->overlay().isLoadingShown());
  EXPECT_TRUE(WindowCloseHook::hasHandler());
  EXPECT_EQ(host->window().windowTitle(), "Kelvo");
  EXPECT_TRUE(room.hasDeviceListener());
  // These heights and the absent member drawer belong to the desktop layout. The mobile test
  // further down expects 50 and 46 and a drawer.
  EXPECT_EQ(page->topBar()->height(), 30);
  EXPECT_EQ(page->bottomBar()->height(), 60);
  EXPECT_EQ(page->memberDrawer(), nullptr);

  // The engine loaded: the page joins the channel.
  room.takeCalls();
  // Earlier calls are dropped first, so the list holds just what this event caused.
  room.emitEvent(RoomSystemListenerType::onJoinRoom, true);
  EXPECT_EQ(room.takeCalls(), QStringList({"joinChannel"}));
  // Events the page does not handle change nothing.
  room.emitEvent(RoomSystemListenerType::onRemoteUserJoin);
  room.emitEvent(RoomSystemListenerType::onLivingStatusChanged);
  EXPECT_TRUE(room.calls.isEmpty());
}

// Each case writes the two cached settings, opens a fresh page and compares the full ordered call
// list of onJoinChannel. A disabled camera stops the preview and mutes the video, and a disabled
// microphone mutes the audio. The own camera stream is in the room as well but must not show up as
// a remote one.
TEST_F(RoomPageTest, ChannelStartUpFollowsTheCachedSettingsAndSetsUpOnlyOthersStreams) {
  struct Case {
    bool camera;
    bool mic;
    QStringList calls;
  };
  const Case cases[] = {
      {true, true, {"startPreview", "addLocalCameraStream", "addRemoteStream(cam-2002)", "addRemoteStream(share-2002)"}},
      {false, false,
       {"stopPreview", "muteLocalVideoStream(true)", "addLocalCameraStream", "muteLocalAudioStream(true)",
        "addRemoteStream(cam-2002)", "addRemoteStream(share-2002)"}},
  };
  // The cache loads asynchronously, so the test waits for it before writing settings into its
  // model.
  ASSERT_TRUE(kelvo::testing::waitFor(CacheSystem::_getInstance().loadCacheInfo()));
  fillRoom();
  for (const Case& c : cases) {
    // The settings are in place before the page opens, and the cache is a singleton, so every case
    // sets both values instead of relying on what the one before left.
    CacheSystem::_getInstance().cacheModel().setting.enableCamera = c.camera;
    CacheSystem::_getInstance().cacheModel().setting.enableMic = c.mic;
    openRoom();
    room.takeCalls();
    room.emitEvent(RoomSystemListenerType::onJoinChannel);
    EXPECT_EQ(room.takeCalls(), c.calls);
    EXPECT_FALSE(host->overlay().isLoadingShown());
    closeTop();
  }
  // The own share is not a remote video.
  room.setShare(QStringLiteral("1001"), QStringLiteral("王老师"), QStringLiteral("meeting_1001_1_share"));
  openRoom();
  room.takeCalls();
  room.emitEvent(RoomSystemListenerType::onJoinChannel);
  EXPECT_FALSE(room.calls.contains(QStringLiteral("addRemoteStream(meeting_1001_1_share)")));
  EXPECT_FALSE(room.calls.contains(QStringLiteral("addRemoteStream(meeting_1001_1)")));
}

TEST_F(RoomPageTest, AJoinFailureLeavesAndClosesThePageTwoSecondsLater) {
  // A QPointer turns null when the page is destroyed, which is how the test tells a popped page
  // from one that is really gone.
  QPointer<Room> page = openRoom();
  room.takeCalls();
  // The engine has not loaded at this point, so the page takes the error as a failed join. The
  // same event further down, with engineLoaded set, has no such effect.
  room.emitEvent(RoomSystemListenerType::onError, QStringLiteral("连接超时"));
  EXPECT_EQ(host->overlay().toastText(), "加入房间失败: 连接超时");
  EXPECT_FALSE(host->overlay().isLoadingShown());
  EXPECT_EQ(room.takeCalls(), QStringList({"leaveRoom"}));
  // The boundary is exact: at 1999 ms the page is still on top with depth 2, and one more
  // millisecond brings the depth down to 1.
  time.clock.advance(1999ms);
  EXPECT_EQ(host->navigator().depth(), 2);
  time.clock.advance(1ms);
  EXPECT_EQ(host->navigator().depth(), 1);
  ScreenHost::settle();
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(room.listenerCount(), 0u);
  EXPECT_FALSE(WindowCloseHook::hasHandler());

  // After the engine has loaded, errors are the room system's business.
  openRoom();
  room.engineLoaded = true;
  room.takeCalls();
  room.emitEvent(RoomSystemListenerType::onError, QStringLiteral("errorCode 17"));
  // Three seconds is longer than the two-second closing delay, so a wrongly started timer would
  // have popped the page by now.
  time.clock.advance(3s);
  EXPECT_TRUE(room.calls.isEmpty());
  EXPECT_EQ(host->navigator().depth(), 2);
}

TEST_F(RoomPageTest, HostCommandsAndShareEventsShowTheirNotices) {
  openRoom();
  room.emitEvent(RoomSystemListenerType::onStartScreenSharing);
  room.emitEvent(RoomSystemListenerType::onStopUserShare);
  room.emitEvent(RoomSystemListenerType::onStopUserMic);
  room.emitEvent(RoomSystemListenerType::onStopUserCamera);
  EXPECT_EQ(noticeTexts(), QStringList({"文件共享成功，过程中如果全屏放映或者结束放映，请重新选择共享窗口", "主持人结束了您的共享",
                                        "主持人关闭了您的麦克风", "主持人关闭了您的摄像头"}));
  const std::vector<EasyOverlay::Entry>& entries = EasyOverlay::instance().entries();
  // The notices stack downwards in the order they were shown: from 60 for the first to 240 for the
  // fourth, which is three steps of 60 pixels.
  EXPECT_EQ(host->overlay().placedNoticeGeometry(entries[0].id).top(), 60);
  EXPECT_EQ(host->overlay().placedNoticeGeometry(entries[3].id).top(), 240);
  // The notices have different lifetimes. After 3 s the three about the host's actions are gone
  // and the longer sharing hint remains, and 2 s more, 5 s in all, ends that one too.
  time.clock.advance(3s);
  EXPECT_EQ(noticeTexts(), QStringList({"文件共享成功，过程中如果全屏放映或者结束放映，请重新选择共享窗口"}));
  time.clock.advance(2s);
  EXPECT_TRUE(noticeTexts().isEmpty());
  room.emitEvent(RoomSystemListenerType::onShareWindowNotExist);
  EXPECT_EQ(host->overlay().toastText(), "窗口不存在，共享已关闭");
}

TEST_F(RoomPageTest, ReconnectionNoticesAndAFailedReconnectionLeaves) {
  openRoom();
  room.emitEvent(RoomSystemListenerType::onLostConnect);
  EXPECT_EQ(noticeTexts(), QStringList({"服务器已断开，正在重连..."}));
  // This notice sits in the vertical middle of the window. The 36 is the notice's own height, so
  // its top is half of what remains.
  const int middle = (host->window().height() - 36) / 2;
  EXPECT_EQ(host->overlay().placedNoticeGeometry(EasyOverlay::instance().entries()[0].id).top(), middle);
  // The reconnecting notice has no timeout: a full minute leaves it in place, and it goes only
  // when the outcome of the reconnection replaces it.
  time.clock.advance(60s);
  EXPECT_EQ(noticeTexts(), QStringList({"服务器已断开，正在重连..."}));
  room.emitEvent(RoomSystemListenerType::onReconnectSuccess);
  EXPECT_EQ(noticeTexts(), QStringList({"服务器连接成功"}));
  time.clock.advance(3s);
  EXPECT_TRUE(noticeTexts().isEmpty());

  room.emitEvent(RoomSystemListenerType::onLostConnect);
  room.takeCalls();
  room.emitEvent(RoomSystemListenerType::onReconnectFailed);
  EXPECT_EQ(noticeTexts(), QStringList({"服务器连接失败"}));
  // The room is left as soon as the reconnection fails, while the page itself stays for another 2
  // s so that the message can be read.
  EXPECT_EQ(room.takeCalls(), QStringList({"leaveRoom"}));
  time.clock.advance(2s);
  EXPECT_EQ(host->navigator().depth(), 1);
  ScreenHost::settle();
  // Closing the page removes the classroom's notices.
  EXPECT_TRUE(noticeTexts().isEmpty());
}

TEST_F(RoomPageTest, RemovalFromTheRoomClosesThePageOnConfirmation) {
  openRoom();
  room.emitEvent(RoomSystemListenerType::onUserKickout);
  auto* dialog = topDialog<InfoDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->message(), "主持人已将您移出会议");
  // There is no cancel button, so confirming is the one choice the dialog offers.
  EXPECT_EQ(dialog->cancelButton(), nullptr);
  dialog->confirmButton()->click();
  // The dialog is a route of its own above the page, so a depth of 1 means that the confirmation
  // took away both.
  EXPECT_EQ(host->navigator().depth(), 1);
}

// Walks one page through lift, mute, lift and lift again. The payload is the new mute state: false
// means the host lifted the mute, true that it was imposed. The steps build on each other, since
// what a lift does depends on whether the own microphone is open at that moment.
TEST_F(RoomPageTest, RoomWideMuteByTheHost) {
  room.engineLoaded = true;
  // A video-only own stream is how the room shows a closed microphone, which makes the first lift
  // bring up the dialog.
  room.publishOwnStream(StreamType::videoOnly);
  Room* page = openRoom();
  room.takeCalls();
  // Lifted while the own microphone is closed: the dialog offers to open it.
  room.emitEvent(RoomSystemListenerType::onAllAudioMuteStatusChanged, false);
  InfoDialog* dialog = topDialog<InfoDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->message(), "主持人已解除全体静音");
  EXPECT_EQ(dialog->confirmButton()->text(), "开启麦克风");
  // The page remembers the dialog it opened, so that a later mute can close just that one.
  EXPECT_EQ(page->openUnmuteDialog(), dialog);
  // Muted again while it is open: it closes, and the microphone is muted.
  room.emitEvent(RoomSystemListenerType::onAllAudioMuteStatusChanged, true);
  EXPECT_EQ(host->navigator().depth(), 2);
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(true)"}));
  EXPECT_EQ(noticeTexts(), QStringList({"主持人已开启全体静音"}));
  // The depth has already fallen, but the page's reference to the dialog is checked only after
  // settling, when the closed dialog has been let go.
  ScreenHost::settle();
  EXPECT_EQ(page->openUnmuteDialog(), nullptr);

  room.emitEvent(RoomSystemListenerType::onAllAudioMuteStatusChanged, false);
  // Confirming opens the microphone. The last part of the test relies on this state.
  topDialog<InfoDialog>()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(false)"}));

  // Lifted while the microphone is open: only the notice.
  room.emitEvent(RoomSystemListenerType::onAllAudioMuteStatusChanged, false);
  EXPECT_EQ(host->navigator().depth(), 2);
  EXPECT_EQ(noticeTexts().last(), "主持人已解除全体静音");
}

// Runs a table of key sequences, each on a fresh page, and compares the mute calls twice: while
// the keys are held and after they are let go. The point is that auto-repeat, marked or not, must
// look like one long hold, with a single open at the start and a single close after the last
// release.
TEST_F(RoomPageTest, PushToTalkKeySequences) {
  // A key event on whatever has the keyboard focus, as a keyboard gives it; a
  // repeat that Qt did not mark arrives as a plain press or release. Or a pause.
  struct Step {
    // QEvent::None marks a step as a pause, in which case the key and the repeat flag are ignored
    // and only the fake clock moves.
    QEvent::Type type;
    int key;
    bool markedRepeat;
    std::chrono::milliseconds pause;
  };
  const auto press = [](int k, bool marked = false) { return Step{QEvent::KeyPress, k, marked, 0ms}; };
  const auto release = [](int k, bool marked = false) { return Step{QEvent::KeyRelease, k, marked, 0ms}; };
  const auto wait = [](std::chrono::milliseconds pause) { return Step{QEvent::None, 0, false, pause}; };
  // Space held for 5 s as X11 repeats it (after 500 ms, every 33 ms), each
  // repeat an unmarked release with its press `gap` later.
  const auto heldSpace = [&](std::chrono::milliseconds gap) {
    std::vector<Step> steps{press(Qt::Key_Space), wait(500ms)};
    // One round is gap plus 33 ms minus gap, so always 33 ms whatever the gap. 135 rounds make
    // 4455 ms, and with the first 500 ms the hold lasts 4955 ms. The last step is a wait after a
    // press, so the key is still down when the hold ends.
    for (int i = 0; i < 135; ++i) {
      steps.insert(steps.end(), {release(Qt::Key_Space), wait(gap), press(Qt::Key_Space), wait(33ms - gap)});
    }
    return steps;
  };
  // One complete talk: false unmutes on the press, true mutes after the release.
  const QStringList openClose{"muteLocalAudioStream(false)", "muteLocalAudioStream(true)"};
  struct Case {
    const char* name;
    bool microphoneClosed;
    std::vector<Step> hold;
    // The calls while the keys are held, and all of them once they are let go.
    QStringList callsHeld;
    std::vector<Step> letGo;
    QStringList calls;
  };
  // The gaps of 30 ms and the lost press, where 33 ms pass between two releases, demand a release
  // delay longer than those pauses. When another key is released during the hold the microphone
  // closes as well, though space itself was never let go. An already open microphone and keys
  // other than space cause no calls.
  const Case cases[] = {
      {"hold and release", true, {press(Qt::Key_Space)}, {"muteLocalAudioStream(false)"}, {release(Qt::Key_Space)},
       openClose},
      {"marked repeats while held", true,
       {press(Qt::Key_Space), release(Qt::Key_Space, true), press(Qt::Key_Space, true), release(Qt::Key_Space, true),
        press(Qt::Key_Space, true)},
       {"muteLocalAudioStream(false)"}, {release(Qt::Key_Space)}, openClose},
      {"unmarked repeat pairs 1 ms apart", true, heldSpace(1ms), {"muteLocalAudioStream(false)"},
       {release(Qt::Key_Space)}, openClose},
      {"unmarked repeat pairs together", true, heldSpace(0ms), {"muteLocalAudioStream(false)"},
       {release(Qt::Key_Space)}, openClose},
      {"unmarked repeat pairs 30 ms apart on a loaded machine", true, heldSpace(30ms),
       {"muteLocalAudioStream(false)"}, {release(Qt::Key_Space)}, openClose},
      {"marked and unmarked repeats mixed", true,
       {press(Qt::Key_Space), wait(500ms), release(Qt::Key_Space, true), press(Qt::Key_Space, true), wait(33ms),
        release(Qt::Key_Space), wait(1ms), press(Qt::Key_Space, true), wait(32ms), release(Qt::Key_Space, true),
        press(Qt::Key_Space), wait(33ms)},
       {"muteLocalAudioStream(false)"}, {release(Qt::Key_Space)}, openClose},
      {"a repeat whose press went missing", true,
       {press(Qt::Key_Space), wait(500ms), release(Qt::Key_Space), wait(33ms), release(Qt::Key_Space), wait(1ms),
        press(Qt::Key_Space), wait(32ms)},
       {"muteLocalAudioStream(false)"}, {release(Qt::Key_Space)}, openClose},
      {"released, then held again after the delay", true, {press(Qt::Key_Space)}, {"muteLocalAudioStream(false)"},
       {release(Qt::Key_Space), wait(PushToTalk::releaseDelay), press(Qt::Key_Space), wait(1s), release(Qt::Key_Space)},
       openClose + openClose},
      {"another key released while space is held", true, {press(Qt::Key_Space), wait(600ms)},
       {"muteLocalAudioStream(false)"}, {release(Qt::Key_A)}, openClose},
      {"open microphone", false, heldSpace(1ms), {}, {release(Qt::Key_Space)}, {}},
      {"other keys only", true, {press(Qt::Key_A), wait(600ms), release(Qt::Key_A), press(Qt::Key_A)}, {},
       {release(Qt::Key_A)}, {}},
  };
  // Plays the steps in order, against the fake clock for pauses and against the focused widget for
  // keys. A failed ASSERT in here leaves just the lambda, so the checks after the run still
  // execute.
  const auto run = [this](const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      if (step.type == QEvent::None) {
        time.clock.advance(step.pause);
        continue;
      }
      // The focus is looked up for each step instead of sending to the page directly, so a case
      // fails when something else has taken the keyboard from the page.
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr);
      // QTest's key functions have no parameter for a repeat, so marked events go through the
      // fixture's helper. Unmarked ones look like ordinary presses and releases.
      if (step.markedRepeat) {
        key(focus, step.type, step.key, true);
      } else if (step.type == QEvent::KeyPress) {
        QTest::keyPress(focus, Qt::Key(step.key));
      } else {
        QTest::keyRelease(focus, Qt::Key(step.key));
      }
    }
  };
  const QString hint = QStringLiteral("按住空格键暂时解除静音");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    room.engineLoaded = true;
    // The stream type and the mute flag both describe the microphone, so they are set to agree
    // before the page opens: video only and muted, or both and not muted.
    room.publishOwnStream(c.microphoneClosed ? StreamType::videoOnly : StreamType::audioAndVideo);
    room.muteLocalAudioStream(c.microphoneClosed);
    Room* page = openRoom();
    host->window().activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so without
    // this wait the next check and every key step would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host->window()));
    ASSERT_EQ(QApplication::focusWidget(), page);
    // Drops the calls from opening the page and from the mute set up above, leaving those of the
    // keys.
    room.takeCalls();
    run(c.hold);
    QStringList calls = room.takeCalls();
    EXPECT_EQ(calls, c.callsHeld);
    EXPECT_FALSE(noticeTexts().contains(hint));
    run(c.letGo);
    // The last release is still pending when the sequence ends. The close comes only once the full
    // delay has passed without another press.
    time.clock.advance(PushToTalk::releaseDelay);
    // Appending gives the complete sequence, so for "hold and release" the list grows from the
    // unmute alone to the unmute followed by the mute.
    calls += room.takeCalls();
    EXPECT_EQ(calls, c.calls);
    // The first close of the microphone on this page shows the hint.
    EXPECT_EQ(noticeTexts().contains(hint), c.calls.contains(QStringLiteral("muteLocalAudioStream(true)")));
    closeTop();
    // Publishing inserts the own stream into the list each time, so without the clear every
    // further case would hold one more copy of it.
    room.cameraStreams().clear();
    // Notices outlive a single case in the shared overlay, and the next case expects the hint to
    // be absent while its keys are held.
    EasyOverlay::instance().removeAll();
  }
}

TEST_F(RoomPageTest, ASpaceReleaseClosesTheMicrophoneOnlyWhenNoPressFollowsWithinTheDelay) {
  room.engineLoaded = true;
  room.publishOwnStream(StreamType::videoOnly);
  room.muteLocalAudioStream(true);
  Room* page = openRoom();
  room.takeCalls();
  QTest::keyPress(page, Qt::Key_Space);
  QTest::keyRelease(page, Qt::Key_Space);
  // One millisecond before the delay ends, the press has produced its unmute and the release
  // nothing yet. The remaining millisecond brings the mute.
  time.clock.advance(PushToTalk::releaseDelay - 1ms);
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(false)"}));
  EXPECT_FALSE(room.isMuteLocalAudioStream());
  time.clock.advance(1ms);
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(true)"}));
  // Once closed, a later press is a new hold.
  QTest::keyPress(page, Qt::Key_Space);
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(false)"}));
  // A page closed with a release pending closes nothing after it has gone.
  QTest::keyRelease(page, Qt::Key_Space);
  closeTop();
  // Closing the page this way makes it stop listening, and nothing more: no mute is sent at that
  // moment, and the second that follows shows that the pending one was dropped too.
  EXPECT_EQ(room.takeCalls(), QStringList({"removeListener"}));
  time.clock.advance(1s);
  EXPECT_TRUE(room.takeCalls().isEmpty());
}

// The fake notes a mute request at once but changes the own stream's type only when the request is
// answered. With the answers held back, a page that judged the microphone by the stream alone
// would see it closed throughout and could miss the release.
TEST_F(RoomPageTest, SpaceNeverSticksWhileTheEnginesMuteAnswerIsLate) {
  room.engineLoaded = true;
  room.publishOwnStream(StreamType::videoOnly);
  room.muteLocalAudioStream(true);
  Room* page = openRoom();
  ASSERT_TRUE(page->isVisible());
  // Set after the page has opened, so only the mute requests of the key presses below are left
  // unanswered.
  room.holdMuteAnswers = true;
  room.takeCalls();
  // Hold and release twice before the engine answers anything.
  for (int i = 0; i < 2; ++i) {
    QTest::keyPress(page, Qt::Key_Space);
    QTest::keyRelease(page, Qt::Key_Space);
    time.clock.advance(PushToTalk::releaseDelay);
  }
  // Two full holds give two complete pairs, although not one of the four requests has been
  // answered yet.
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(false)", "muteLocalAudioStream(true)",
                                           "muteLocalAudioStream(false)", "muteLocalAudioStream(true)"}));
  // Releasing answers does not end the holding, so the switch is turned off first and the later
  // requests are answered at once again.
  room.holdMuteAnswers = false;
  // The answers come in the order of the requests, unmute, mute, unmute, mute, so the last one
  // decides and the stream ends as video only.
  room.releaseHeldAnswers();
  EXPECT_TRUE(room.isMuteLocalAudioStream());
  EXPECT_EQ(room.localCameraStream().value()->streamType, StreamType::videoOnly);
  // Space still opens the microphone, and its release closes it.
  QTest::keyPress(page, Qt::Key_Space);
  EXPECT_FALSE(room.isMuteLocalAudioStream());
  QTest::keyRelease(page, Qt::Key_Space);
  time.clock.advance(PushToTalk::releaseDelay);
  EXPECT_TRUE(room.isMuteLocalAudioStream());
  EXPECT_EQ(room.takeCalls(), QStringList({"muteLocalAudioStream(false)", "muteLocalAudioStream(true)"}));
}

TEST_F(RoomPageTest, SpaceIsHandledAndTheHintShowsOnceOnRelease) {
  room.engineLoaded = true;
  room.publishOwnStream(StreamType::videoOnly);
  room.muteLocalAudioStream(true);
  Room* page = openRoom();
  // The events are built here and not through the helper because their accepted state has to be
  // read after sending.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(page, &down);
  EXPECT_TRUE(down.isAccepted());
  EXPECT_TRUE(noticeTexts().isEmpty());
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(page, &up);
  // The page acts on the release but leaves it unaccepted, unlike the press.
  EXPECT_FALSE(up.isAccepted());
  time.clock.advance(PushToTalk::releaseDelay);
  EXPECT_EQ(noticeTexts(), QStringList({"按住空格键暂时解除静音"}));
  // Enough time for the first hint to disappear, so that a second one would be noticed after the
  // next hold.
  time.clock.advance(2s);
  key(page, QEvent::KeyPress, Qt::Key_Space);
  key(page, QEvent::KeyRelease, Qt::Key_Space);
  time.clock.advance(PushToTalk::releaseDelay);
  EXPECT_TRUE(noticeTexts().isEmpty());
  // The bars' buttons never take the focus from the page.
  for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(RoomPageTest, BackRequestsNeverLeaveThePage) {
  openRoom();
  key(&host->navigator(), QEvent::KeyPress, Qt::Key_Escape);
  // Neither Escape nor an ordinary back request gets through: maybePop reports false and the page
  // stays on top.
  EXPECT_FALSE(host->navigator().maybePop());
  EXPECT_EQ(host->navigator().depth(), 2);
}

// Uses one page for both answers. Cancelling must leave the class untouched, and confirming must
// end the broadcast before the room is left.
TEST_F(RoomPageTest, ClosingTheWindowAsksAndEndsTheClass) {
  QPointer<Room> page = openRoom();
  room.emitEvent(RoomSystemListenerType::onJoinChannel);
  // Makes the room live, which is why confirming is expected to stop a broadcast as well as leave.
  room.startLiveVideo();
  room.takeCalls();
  std::optional<bool> answer;
  WindowCloseHook::ask([&](bool close) { answer = close; });
  auto* alert = topDialog<AlertDialog>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "您确定要结束上课吗?");
  alert->cancelButton()->click();
  // The answer reaches the callback later than the click, so the test spins the event loop for up
  // to 5 s.
  ASSERT_TRUE(kelvo::testing::spinUntil([&] { return answer.has_value(); }, 5000));
  EXPECT_FALSE(*answer);
  EXPECT_TRUE(room.calls.isEmpty());

  answer.reset();
  WindowCloseHook::ask([&](bool close) { answer = close; });
  topDialog<AlertDialog>()->confirmButton()->click();
  ASSERT_TRUE(kelvo::testing::spinUntil([&] { return answer.has_value(); }, 5000));
  EXPECT_TRUE(*answer);
  // The broadcast and the room end with the window.
  EXPECT_EQ(room.takeCalls(), QStringList({"stopLiveVideo", "leaveRoom"}));

  // Once the page is gone, the window closes without asking.
  closeTop();
  EXPECT_TRUE(page.isNull());
  EXPECT_FALSE(WindowCloseHook::hasHandler());
}

// A close request that has been asked must be answered even when the page vanishes beneath the
// dialog. Otherwise the window would wait for a reply that never comes and later requests would be
// blocked.
TEST_F(RoomPageTest, APageClosedUnderTheCloseQuestionStillAnswersIt) {
  QPointer<Room> page = openRoom();
  room.engineLoaded = true;
  room.emitEvent(RoomSystemListenerType::onJoinChannel);
  std::optional<bool> answer;
  // An empty result means the answer will come through the callback. A value, as in the last check
  // of this test, is an immediate answer.
  EXPECT_FALSE(WindowCloseHook::ask([&](bool close) { answer = close; }).has_value());
  ASSERT_NE(topDialog<AlertDialog>(), nullptr);
  struct Case {
    const char* name;
    std::function<void()> closePage;
  };
  const Case cases[] = {
      // The room server is gone for good: the page closes itself, and the question with it.
      {"failed reconnection",
       [&] {
         room.emitEvent(RoomSystemListenerType::onLostConnect);
         room.emitEvent(RoomSystemListenerType::onReconnectFailed);
         time.clock.advance(2s);
       }},
      // Every route is replaced (a new first page): page and question go at once, unanswered.
      {"routes replaced", [&] { host->navigator().setRoot(new QWidget); }},
  };
  // The first case uses the page and question set up above. Closing it clears the QPointer, so the
  // second case builds its own page and question and resets the recorded answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!page) {
      page = openRoom();
      room.emitEvent(RoomSystemListenerType::onJoinChannel);
      answer.reset();
      EXPECT_FALSE(WindowCloseHook::ask([&](bool close) { answer = close; }).has_value());
      ASSERT_NE(topDialog<AlertDialog>(), nullptr);
    }
    c.closePage();
    ScreenHost::settle();
    EXPECT_EQ(host->navigator().depth(), 1);
    EXPECT_TRUE(page.isNull());
    // The window hears an answer: it keeps its place, and the next request is not held by this one.
    ASSERT_TRUE(kelvo::testing::spinUntil([&] { return answer.has_value(); }, 5000));
    // A question that disappears unanswered counts as a refusal, so the window stays open.
    EXPECT_FALSE(*answer);
  }
  // The next request is not held by the forgotten one: without the page the window just closes.
  EXPECT_EQ(WindowCloseHook::ask([](bool) {}), std::optional<bool>(true));
}

TEST_F(RoomPageTest, MobileBarsHideAfterFiveSecondsAndATapShowsThem) {
  // The platform is set before the page is opened, because the page picks its layout then.
  Platform::setOverride(PlatformKind::android);
  Room* page = openRoom();
  ASSERT_NE(page->memberDrawer(), nullptr);
  EXPECT_EQ(page->topBar()->height(), 50);
  EXPECT_EQ(page->bottomBar()->height(), 46);
  EXPECT_TRUE(page->topBar()->isVisible());
  // Four seconds leave the bars standing and the fifth hides both. The tap below starts the full
  // five seconds again.
  time.clock.advance(4s);
  EXPECT_TRUE(page->bottomBar()->isVisible());
  time.clock.advance(1s);
  EXPECT_FALSE(page->topBar()->isVisible());
  EXPECT_FALSE(page->bottomBar()->isVisible());
  QTest::mouseClick(reinterpret_cast<QWidget*>(page->content()), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_TRUE(page->topBar()->isVisible());
  time.clock.advance(4s);
  EXPECT_TRUE(page->topBar()->isVisible());
  time.clock.advance(1s);
  EXPECT_FALSE(page->topBar()->isVisible());
  // A tap on shown bars hides them at once.
  QTest::mouseClick(reinterpret_cast<QWidget*>(page->content()), Qt::LeftButton, {}, QPoint(200, 200));
  QTest::mouseClick(reinterpret_cast<QWidget*>(page->content()), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_FALSE(page->topBar()->isVisible());

  // The member button opens the end drawer.
  QTest::mouseClick(reinterpret_cast<QWidget*>(page->content()), Qt::LeftButton, {}, QPoint(200, 200));
  page->bottomBar()->memberButton()->click();
  EXPECT_TRUE(page->memberDrawer()->isOpen());
  // The panel lies against the right edge and is 320 pixels wide.
  EXPECT_EQ(page->memberDrawer()->panelRect().left(), page->width() - 320);
}

TEST_F(RoomPageTest, AMobileClassKeepsTheScreenAwakeInLandscapeAndLeavingUndoesBoth) {
  Platform::setOverride(PlatformKind::android);
  // A portrait window, so that the turn to landscape shows as its width and height changing
  // places.
  host->window().resize(390, 844);
  // The keep-awake state is shared by the whole process, so it is reset to make sure that the page
  // is what switches it on.
  KeepAwake::instance().letScreenSleep();
  openRoom();
  EXPECT_TRUE(KeepAwake::instance().isKeepingScreenOn());
  // The turn comes 100 ms after the page opens: at 99 ms the window is still 390 by 844, one
  // millisecond later 844 by 390.
  time.clock.advance(99ms);
  EXPECT_EQ(host->window().size(), QSize(390, 844));
  time.clock.advance(1ms);
  EXPECT_EQ(host->window().size(), QSize(844, 390));
  closeTop();
  EXPECT_EQ(host->window().size(), QSize(390, 844));
  EXPECT_FALSE(KeepAwake::instance().isKeepingScreenOn());
}

}  // namespace
}  // namespace kelvo::classroom_ui
