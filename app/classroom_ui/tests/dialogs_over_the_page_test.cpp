// The classroom page under its dialogs, as the teacher meets it with mouse and
// keyboard in an active window: space still talks once any dialog is gone, and
// no notice is ever drawn over a question.
#include "classroom_ui/bars/room_bottom_bar.h"
#include "classroom_ui/bars/room_top_bar.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/push_to_talk.h"
#include "classroom_ui/room/room.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "classroom_ui/share/share_cell.h"
#include "classroom_ui/widgets/bar_item.h"
#include "room_screen_test.h"
#include "notice_probe.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "core/services/window_close_hook.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <gtest/gtest.h>

namespace kelvo::classroom_ui {
namespace {

using classroom::RoomSystemListenerType;
using classroom::ShareItemModel;
using classroom::StreamMode;
using classroom::StreamType;
using kelvo::testing::RoomScreenTest;
using kelvo::testing::ScreenHost;

// Drives the page with real mouse and key events while the room system is a fake that records the
// calls made on it. Tests here run their cases in a loop against one host and one fake room, so a
// case must put back the flags, streams and notices it touched before the next openActiveRoom().
class DialogsOverThePageTest : public RoomScreenTest {
protected:
  // The page of a joined room with the microphone closed, in the active window.
  Room* openActiveRoom() {
    room.engineLoaded = true;
    room.publishOwnStream(StreamType::videoOnly);
    // Starting muted is what makes the expected pair of calls in talk() hold: the press opens the
    // microphone and the release closes it again.
    room.muteLocalAudioStream(true);
    Room* page = openRoom();
    room.emitEvent(RoomSystemListenerType::onJoinChannel);
    host->window().activateWindow();
    // A widget has keyboard focus only in an active window. Without this wait
    // QApplication::focusWidget() could be null and talk() would have nowhere to send the key.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&host->window()));
    // Drops the calls made while joining, so a test sees just what its own actions caused.
    room.takeCalls();
    return page;
  }
  // The ASSERT macros need a void function and leave only this one. A failed click is recorded,
  // but the caller runs on, so callers check the resulting dialog themselves.
  static void click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    ScreenHost::settle();
  }
  // Holds and releases space on whatever has the keyboard focus, as a keyboard does.
  QStringList talk() {
    room.takeCalls();
    QWidget* focus = QApplication::focusWidget();
    // Matches no expected call list, so lost focus shows up as a readable mismatch instead of a
    // crash.
    if (!focus) return {QStringLiteral("no focus")};
    QTest::keyPress(focus, Qt::Key_Space);
    QTest::keyRelease(focus, Qt::Key_Space);
    // The microphone closes only once the release delay has run out. The test clock is moved by
    // exactly that much, which brings the second call into the returned list.
    time.clock.advance(PushToTalk::releaseDelay);
    return room.takeCalls();
  }
  void sendScreens() {
    room.emitEvent(RoomSystemListenerType::onGetScreenList,
                   std::vector<ShareItemModel>{{StreamMode::screen, 1, QStringLiteral("0"), QStringLiteral("桌面"), 0, 0, 0}});
    ScreenHost::settle();
  }
  // Finds the label by its whole text and gives null when no label carries the message, so callers
  // must check the result.
  static QLabel* messageLabel(InfoDialog* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text() == dialog->message()) return label;
    }
    return nullptr;
  }
};

// Space is tried before and after each dialog with the same expected calls. The first try shows
// that it worked on this page at all, so a failure of the second points at the dialog.
TEST_F(DialogsOverThePageTest, SpaceTalksAgainAfterEveryClassroomDialogWithoutAClickOnThePage) {
  struct Case {
    const char* name;
    std::function<void(Room&)> prepare;
    // Opens the dialog through the page's own control and answers it with a click.
    std::function<void(Room&)> openAndAnswer;
  };
  // The cases below all pass false: a declined question leaves the room, the share and the
  // microphone as they were, so the second talk() starts from the same state as the first.
  const auto answerInfo = [this](bool confirm) {
    InfoDialog* open = dialog();
    ASSERT_NE(open, nullptr);
    click(confirm ? open->confirmButton() : open->cancelButton());
  };
  const Case cases[] = {
      {"share picker, 取消", {},
       [&](Room& page) {
         click(page.bottomBar()->shareButton());
         auto* picker = topDialog<RoomScreenShareDialog>();
         ASSERT_NE(picker, nullptr);
         click(picker->cancelButton());
       }},
      {"share picker, 确认", {},
       [&](Room& page) {
         click(page.bottomBar()->shareButton());
         auto* picker = topDialog<RoomScreenShareDialog>();
         ASSERT_NE(picker, nullptr);
         // The list is sent while the picker is open, and settling lets it build its cells;
         // front() is valid only after that.
         sendScreens();
         ASSERT_FALSE(picker->cells().empty());
         click(picker->cells().front());
         click(picker->confirmButton());
         // The calls are read here without being taken. The next talk() discards them before it
         // presses the key.
         EXPECT_TRUE(room.calls.contains(QStringLiteral("startScreenSharing(1)")));
       }},
      {"确定要结束共享吗?", [&](Room&) { room.isScreenSharing().set(true); },
       [&](Room& page) {
         // The same button that opens the picker asks about ending the share once isScreenSharing
         // is set.
         click(page.bottomBar()->shareButton());
         ASSERT_NE(dialog(), nullptr);
         EXPECT_EQ(dialog()->message(), "确定要结束共享吗?");
         answerInfo(false);
       }},
      {"您确定要离开课堂吗?", {},
       [&](Room& page) {
         click(page.topBar()->leaveControl());
         ASSERT_NE(dialog(), nullptr);
         EXPECT_EQ(dialog()->message(), "您确定要离开课堂吗?");
         answerInfo(false);
       }},
      {"您确定要结束上课吗?",
       [&](Room&) {
         room.roomModel()->roomInfo->living.set(true);
         time.clock.advance(std::chrono::seconds(1));
       },
       [&](Room& page) {
         click(page.bottomBar()->classButton());
         ASSERT_NE(dialog(), nullptr);
         EXPECT_EQ(dialog()->message(), "您确定要结束上课吗?");
         answerInfo(false);
       }},
      {"主持人已解除全体静音", {},
       [&](Room&) {
         // This question is raised by a room event, not by a control of the page.
         room.emitEvent(RoomSystemListenerType::onAllAudioMuteStatusChanged, false);
         ASSERT_NE(dialog(), nullptr);
         EXPECT_EQ(dialog()->message(), "主持人已解除全体静音");
         answerInfo(false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Room* page = openActiveRoom();
    // An empty prepare means that the case needs no special state; calling an empty std::function
    // would throw.
    if (c.prepare) c.prepare(*page);
    ASSERT_EQ(talk(), QStringList({"muteLocalAudioStream(false)", "muteLocalAudioStream(true)"}));
    c.openAndAnswer(*page);
    EXPECT_EQ(host->navigator().topPage(), page);
    EXPECT_EQ(talk(), QStringList({"muteLocalAudioStream(false)", "muteLocalAudioStream(true)"}));
    // The overlay is a single shared instance, so notices left in it would carry over into the
    // next case.
    EasyOverlay::instance().removeAll();
    room.isScreenSharing().set(false);
    room.roomModel()->roomInfo->living.set(false);
    host->navigator().pop();
    ScreenHost::settle();
    // openActiveRoom() publishes the own stream again, so the list has to be empty before the next
    // case.
    room.cameraStreams().clear();
  }
}

TEST_F(DialogsOverThePageTest, TheLeaveQuestionIsNeverCoveredByTheReconnectNotice) {
  struct Case {
    const char* name;
    bool noticeFirst;
  };
  // Both orders are tried because stacking could otherwise depend on which of the two was shown
  // last.
  const Case cases[] = {{"notice, then the question", true}, {"question, then the notice", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Room* page = openActiveRoom();
    if (c.noticeFirst) room.emitEvent(RoomSystemListenerType::onLostConnect);
    click(page->topBar()->leaveControl());
    if (!c.noticeFirst) room.emitEvent(RoomSystemListenerType::onLostConnect);
    ScreenHost::settle();
    InfoDialog* question = dialog();
    ASSERT_NE(question, nullptr);
    QLabel* text = messageLabel(question);
    ASSERT_NE(text, nullptr);

    // The centred notice stands right where the question's text is.
    const QRect notice = host->overlay().placedNoticeGeometry(page->reconnectNotice().id);
    const QRect textInWindow(text->mapTo(&host->window(), QPoint()), text->size());
    // The pixel comparison proves something only where the two rectangles overlap; with no overlap
    // it would compare nothing.
    ASSERT_TRUE(notice.intersects(textInWindow)) << c.name;
    EXPECT_EQ(noticeTexts(), QStringList({"服务器已断开，正在重连..."}));

    // What the window shows over the text is the dialog's own drawing.
    const QImage window = host->window().grab().toImage();
    const QImage alone = question->grab().toImage();
    const QRect textInDialog(text->mapTo(question, QPoint()), text->size());
    const QRect overlap = notice.intersected(textInWindow);
    const QImage shown = window.copy(overlap);
    // Moves the overlap from window to dialog coordinates. With the text at (300, 200) in the
    // window and (40, 60) in the dialog, the shift is (-260, -140), so an overlap starting at
    // (320, 210) is read from (60, 70) in the dialog's image.
    const QImage drawn = alone.copy(overlap.translated(textInDialog.topLeft() - textInWindow.topLeft()));
    // Images of different formats do not compare equal, so both are brought to one format without
    // alpha first.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));

    // The question answered, the notice is seen again over the page.
    click(question->cancelButton());
    const QImage after = host->window().grab().toImage();
    // The sample lies two pixels below the notice's top edge, in its middle column, to hit the
    // background and not the text.
    EXPECT_EQ(after.pixel(notice.center().x(), notice.top() + 2), qRgb(0xf2, 0xf3, 0xf5));
    EasyOverlay::instance().removeAll();
    host->navigator().pop();
    ScreenHost::settle();
    room.cameraStreams().clear();
  }
}

// Each case leaves a question open when reconnecting fails, then checks three things in turn: the
// question closed without acting, the failure notice is visible, and the page goes away after two
// seconds of test time.
TEST_F(DialogsOverThePageTest, AFailedReconnectionClosesTheOpenQuestionAndIsToldOnTopUntilThePageCloses) {
  struct Case {
    const char* name;
    std::function<void(Room&)> prepare;
    // Opens the question through the page's own control; it stays open.
    std::function<void(Room&)> open;
    // What answering it would have done.
    const char* offered;
  };
  // Empty means not answered yet, which has to be told apart from an answer of false.
  std::optional<bool> closeAnswer;
  // The offered text is matched as a prefix, so a call counts whatever its arguments. The
  // microphone case includes its argument, so that only opening the microphone counts, not closing
  // it.
  const Case cases[] = {
      {"您确定要离开课堂吗?", {}, [&](Room& page) { click(page.topBar()->leaveControl()); }, "leaveRoom"},
      {"您确定要结束上课吗?",
       [&](Room&) {
         room.roomModel()->roomInfo->living.set(true);
         time.clock.advance(std::chrono::seconds(1));
       },
       [&](Room& page) { click(page.bottomBar()->classButton()); }, "stopLiveVideo"},
      {"确定要结束共享吗?", [&](Room&) { room.isScreenSharing().set(true); },
       [&](Room& page) { click(page.bottomBar()->shareButton()); }, "stopScreenSharing"},
      {"share picker", {}, [&](Room& page) { click(page.bottomBar()->shareButton()); }, "startScreenSharing"},
      {"主持人已解除全体静音", {},
       [&](Room&) { room.emitEvent(RoomSystemListenerType::onAllAudioMuteStatusChanged, false); },
       "muteLocalAudioStream(false)"},
      {"window-close question", {},
       [&](Room&) { EXPECT_FALSE(WindowCloseHook::ask([&](bool close) { closeAnswer = close; }).has_value()); },
       "stopLiveVideo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Room* page = openActiveRoom();
    if (c.prepare) c.prepare(*page);
    room.emitEvent(RoomSystemListenerType::onLostConnect);
    closeAnswer.reset();
    c.open(*page);
    ScreenHost::settle();
    // The three levels are the host's bottom page, the classroom page and the question.
    ASSERT_EQ(host->navigator().depth(), 3) << "the question is open";
    room.takeCalls();

    room.emitEvent(RoomSystemListenerType::onReconnectFailed);
    ScreenHost::settle();
    // The question is gone unanswered: nothing it offered was done, and the window stays.
    EXPECT_EQ(host->navigator().topPage(), page);
    const QStringList calls = room.takeCalls();
    // The page leaves the room itself as soon as reconnecting fails, before it closes.
    EXPECT_EQ(calls.count(QStringLiteral("leaveRoom")), 1) << calls.join(',').toStdString();
    // For the leave question the call is expected anyway; the count of one above already rules out
    // a second one from the question.
    if (std::string_view(c.offered) != "leaveRoom") {
      EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [&](const QString& call) { return call.startsWith(c.offered); }))
          << calls.join(',').toStdString();
    }
    if (std::string_view(c.name) == "window-close question") {
      // The callback may run in a later turn of the event loop, so this waits in real time, for up
      // to five seconds.
      ASSERT_TRUE(kelvo::testing::spinUntil([&] { return closeAnswer.has_value(); }, 5000));
      EXPECT_FALSE(*closeAnswer);
    }
    EXPECT_EQ(noticeTexts(), QStringList({"服务器连接失败"}));
    const OverlayLayer::NoticeId failure = EasyOverlay::instance().entries().back().id;
    EXPECT_TRUE(kelvo::testing::noticeShownUncovered(host->window().grab().toImage(), host->window(), host->overlay(),
                                                     failure));
    // One millisecond short of the two seconds: the page and its notice must still be there.
    time.clock.advance(std::chrono::milliseconds(1999));
    ScreenHost::settle();
    EXPECT_EQ(host->navigator().topPage(), page);
    EXPECT_TRUE(kelvo::testing::noticeShownUncovered(host->window().grab().toImage(), host->window(), host->overlay(),
                                                     failure));
    // Then the page closes, and its notices with it.
    time.clock.advance(std::chrono::milliseconds(1));
    ScreenHost::settle();
    EXPECT_EQ(host->navigator().depth(), 1);
    EXPECT_TRUE(noticeTexts().isEmpty());
    // The page has closed itself, so nothing is popped here; a pop would hit the host's bottom
    // page.
    room.isScreenSharing().set(false);
    room.roomModel()->roomInfo->living.set(false);
    room.cameraStreams().clear();
  }
}

}  // namespace
}  // namespace kelvo::classroom_ui
