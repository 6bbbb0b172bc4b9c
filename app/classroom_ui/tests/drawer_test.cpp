// The mobile member drawer against a fake room system: the list and its
// icons, the room-wide buttons and the host's operations on one guest.
#include "classroom_ui/assets/room_assets.h"
#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/drawer/end_drawer.h"
#include "classroom_ui/drawer/member_manager_dialog.h"
#include "classroom_ui/drawer/room_side_bar_mobile.h"
#include "classroom_ui/notices/easy_overlay.h"
#include "classroom_ui/room/room.h"
#include "hand.h"
#include "room_screen_test.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "core/services/platform.h"
#include "core/services/window_close_hook.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::classroom_ui {
namespace {

using namespace std::chrono_literals;
using classroom::StreamType;
using kelvo::testing::Pointer;
using kelvo::testing::RoomScreenTest;
using kelvo::testing::ScreenHost;

// Tests call open() first, which sets page and empties the record of calls. guest() then fills the
// list, and manager() finds the dialog that a row opened.
class DrawerTest : public RoomScreenTest {
protected:
  // The window is only 390 px high, so twelve guests do not fit in the list and the hand test has
  // something to scroll.
  DrawerTest() : RoomScreenTest(QSize(844, 390)) {}
  void SetUp() override {
    // The override comes before the base set-up, so whatever that builds already sees android.
    Platform::setOverride(PlatformKind::android);
    RoomScreenTest::SetUp();
  }
  RoomSideBarMobile& open() {
    page = openRoom();
    page->memberDrawer()->open();
    // Opening the page may leave calls in the fake room's record. They are dropped here so that a
    // test compares just the calls its own clicks cause.
    room.takeCalls();
    // The dereference relies on the drawer's content being a RoomSideBarMobile, since qobject_cast
    // gives null for another type.
    return *qobject_cast<RoomSideBarMobile*>(page->memberDrawer()->content());
  }
  // Adds a guest with at most one stream. Without a camera value the stream list stays empty; with
  // one, id 2003 gets a stream named cam-2003. The returned reference lets a test reach that
  // stream and change it later.
  classroom::RoomUserRef guest(const QString& id, const QString& name, std::optional<StreamType> camera) {
    std::vector<classroom::StreamRef> streams;
    if (camera) {
      classroom::StreamModel stream;
      stream.userId = id;
      stream.nickname = name;
      stream.streamName = QStringLiteral("cam-") + id;
      stream.streamType = *camera;
      streams.push_back(classroom::makeStreamRef(stream));
    }
    classroom::RoomUserRef user = room.addUser(id, name, streams);
    // The rows follow the user list once per turn of the loop.
    ScreenHost::settle();
    return user;
  }
  // Gives null while no management dialog is on top. The hand test depends on that to show that a
  // drag opened nothing.
  MemberManagerDialog* manager() { return topDialog<MemberManagerDialog>(); }

  Room* page = nullptr;
};

// The three icon states come from the camera stream's type. A guest without a stream shows both
// devices as on, audioOnly shows the camera as off, and noneAudioNorVideo turns the microphone
// icon off too.
TEST_F(DrawerTest, ListsGuestsWithTheirMicrophoneAndCamera) {
  RoomSideBarMobile& drawer = open();
  EXPECT_EQ(drawer.width(), 320);
  EXPECT_EQ(drawer.headerText(), "嘉宾列表(0)");
  EXPECT_TRUE(drawer.rows().empty());
  guest(QStringLiteral("2002"), QStringLiteral("学生甲"), std::nullopt);
  classroom::RoomUserRef second = guest(QStringLiteral("2003"), QStringLiteral("学生乙"), StreamType::audioOnly);
  EXPECT_EQ(drawer.headerText(), "嘉宾列表(2)");
  ASSERT_EQ(drawer.rows().size(), 2u);
  EXPECT_EQ(drawer.rows()[0]->micIcon(), assets::micOnMobile);
  EXPECT_EQ(drawer.rows()[0]->cameraIcon(), assets::cameraOnMobile);
  EXPECT_EQ(drawer.rows()[1]->micIcon(), assets::micOnMobile);
  EXPECT_EQ(drawer.rows()[1]->cameraIcon(), assets::cameraOffMobile);
  // The icons follow the guest's camera stream.
  classroom::StreamRef camera = second->value()->streams.front();
  // The stream's value is a pointer to const, so the change is made on a copy and set as a new
  // object. The icon is read right after set(), with no turn of the loop between.
  classroom::StreamModel changed = *camera->value();
  changed.streamType = StreamType::noneAudioNorVideo;
  camera->set(std::make_shared<const classroom::StreamModel>(changed));
  EXPECT_EQ(drawer.rows()[1]->micIcon(), assets::micOffMobile);
}

TEST_F(DrawerTest, ManagerRowsFollowTheGuestsStreams) {
  RoomSideBarMobile& drawer = open();
  guest(QStringLiteral("2003"), QStringLiteral("学生乙"), StreamType::audioOnly);
  QTest::mouseClick(drawer.rows()[0], Qt::LeftButton);
  MemberManagerDialog* dialog = manager();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->size(), QSize(300, 250));
  // The guest has an audioOnly stream and shares nothing, so stopping the audio and removing the
  // guest are the operations left to the host.
  EXPECT_FALSE(dialog->operationButton(MemberManagerDialog::stopShare)->isEnabled());
  EXPECT_FALSE(dialog->operationButton(MemberManagerDialog::stopVideo)->isEnabled());
  EXPECT_TRUE(dialog->operationButton(MemberManagerDialog::stopAudio)->isEnabled());
  EXPECT_TRUE(dialog->operationButton(MemberManagerDialog::remove)->isEnabled());
  // The guest starts sharing while the dialog is open.
  room.setShare(QStringLiteral("2003"), QStringLiteral("学生乙"), QStringLiteral("share-2003"));
  EXPECT_TRUE(dialog->operationButton(MemberManagerDialog::stopShare)->isEnabled());
  // A share is still running, but under 2009. The button depends on whose share it is, so it goes
  // off again for 2003.
  room.setShare(QStringLiteral("2009"), QStringLiteral("学生丙"), QStringLiteral("share-2009"));
  EXPECT_FALSE(dialog->operationButton(MemberManagerDialog::stopShare)->isEnabled());
  dialog->closeButton()->click();
  // Depth 2 is the stack without the management dialog. The loop below checks for the same number
  // after a cancelled confirmation.
  EXPECT_EQ(host->navigator().depth(), 2);

  struct Case {
    MemberManagerDialog::Operation operation;
    const char* message;
    const char* call;
  };
  // Stopping the share and the video is disabled for this guest, and click() does nothing on a
  // disabled button, so the table holds the other two operations.
  const Case cases[] = {
      {MemberManagerDialog::stopAudio, "确定要停止嘉宾的音频吗？", "stopUserMic(2003)"},
      {MemberManagerDialog::remove, "确定要把嘉宾移出会议吗？", "kickoutUser(2003)"},
  };
  for (const Case& c : cases) {
    QTest::mouseClick(drawer.rows()[0], Qt::LeftButton);
    manager()->operationButton(c.operation)->click();
    // The local variable dialog hides the fixture's dialog(), hence this->. The local one points
    // to the management dialog closed above and must not be used here.
    ASSERT_NE(this->dialog(), nullptr);
    EXPECT_EQ(this->dialog()->message(), c.message);
    // The management dialog is already closed; cancelling sends nothing.
    this->dialog()->cancelButton()->click();
    EXPECT_EQ(host->navigator().depth(), 2);
    EXPECT_TRUE(room.calls.isEmpty());
    QTest::mouseClick(drawer.rows()[0], Qt::LeftButton);
    manager()->operationButton(c.operation)->click();
    this->dialog()->confirmButton()->click();
    // takeCalls() also empties the record, which the next case needs for its check that cancelling
    // sends nothing.
    EXPECT_EQ(room.takeCalls(), QStringList({c.call}));
  }
}

// At each check one of the two buttons is enabled and the other is not. The pair swaps once the
// mute is confirmed, and each confirmation sends one call and shows one notice.
TEST_F(DrawerTest, RoomWideMuteButtons) {
  RoomSideBarMobile& drawer = open();
  EXPECT_TRUE(drawer.muteAllButton()->isEnabled());
  EXPECT_FALSE(drawer.unmuteAllButton()->isEnabled());
  drawer.muteAllButton()->click();
  EXPECT_EQ(dialog()->message(), "是否开启全体静音");
  dialog()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"muteAllRoomAudio(true)"}));
  EXPECT_FALSE(drawer.muteAllButton()->isEnabled());
  EXPECT_TRUE(drawer.unmuteAllButton()->isEnabled());
  EXPECT_EQ(host->overlay().placedNoticeTexts(), QStringList({"已开启全体静音"}));
  // The first notice has to expire here, or the last check would find both texts in the list.
  time.clock.advance(3s);
  EXPECT_TRUE(host->overlay().placedNoticeTexts().isEmpty());
  drawer.unmuteAllButton()->click();
  EXPECT_EQ(dialog()->message(), "是否解除全体静音");
  dialog()->confirmButton()->click();
  EXPECT_EQ(room.takeCalls(), QStringList({"muteAllRoomAudio(false)"}));
  EXPECT_EQ(host->overlay().placedNoticeTexts(), QStringList({"已关闭全体静音"}));
}

// The guest list driven by a mouse and by a finger alike.
class DrawerHand : public DrawerTest, public ::testing::WithParamInterface<Pointer> {
protected:
  // Drags and taps are given to the window and not to a widget, so their positions must be in
  // window coordinates, which inWindow() works out.
  QWindow* handle() { return host->window().windowHandle(); }
  QPoint inWindow(const QWidget* widget, QPoint at) { return widget->mapTo(&host->window(), at); }
  // True only when the whole row lies inside the viewport. In a viewport 100 px high, a row of 40
  // px at y 70 ends at 110 and does not count as shown.
  static bool shows(const QScrollArea* area, const QWidget* row) {
    return area->viewport()->rect().contains(QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size()));
  }
  // Looks for a label with exactly this nickname in the open management dialog, which tells whose
  // dialog it is. False when none is open.
  bool managerFor(const QString& nickname) {
    MemberManagerDialog* open = manager();
    if (!open) return false;
    for (const QLabel* label : open->findChildren<QLabel*>()) {
      if (label->text() == nickname) return true;
    }
    return false;
  }
};

TEST_P(DrawerHand, TheGuestListFollowsTheHandAndATapOpensTheGuestUnderIt) {
  RoomSideBarMobile& drawer = open();
  // The names run from 学生0 to 学生11, and guest() lets the loop settle after each, so all twelve
  // rows exist before the count.
  for (int i = 0; i < 12; ++i) guest(QString::number(2002 + i), QStringLiteral("学生%1").arg(i), StreamType::audioAndVideo);
  ASSERT_EQ(drawer.rows().size(), 12u);
  const auto* area = drawer.findChild<QScrollArea*>();
  const MemberRow* last = drawer.rows().back();
  EXPECT_FALSE(shows(area, last));

  // Upward drags of 200 px that start on a guest move the list with the hand
  // and open nobody, until the last guest shows.
  const QPoint start = inWindow(area->viewport(), QPoint(area->viewport()->width() / 2, area->viewport()->height() - 10));
  // The limit of four drags ends the loop even if the list does not move. The assertion after it
  // then fails instead of the test hanging.
  for (int drags = 0; drags < 4 && !shows(area, last); ++drags) {
    const int before = area->verticalScrollBar()->value();
    kelvo::testing::drag(handle(), GetParam(), start, start - QPoint(0, 200));
    // The list may still be moving when the drag returns, so the scroll value is read once it
    // rests.
    ASSERT_TRUE(kelvo::testing::waitUntilAtRest(area));
    // The list must follow for at least 140 of the 200 px, or for what is left before its end.
    // With a maximum of 300 and a start at 200, 100 px are enough.
    EXPECT_GE(area->verticalScrollBar()->value() - before, std::min(140, area->verticalScrollBar()->maximum() - before));
    EXPECT_EQ(manager(), nullptr) << "a drag opened the guest it started on";
  }
  ASSERT_TRUE(shows(area, last));

  kelvo::testing::tap(handle(), GetParam(), inWindow(last, last->rect().center()));
  // The dialog need not be there as soon as the tap returns, so the test keeps the loop turning
  // until it appears or the limit runs out.
  ASSERT_TRUE(kelvo::testing::spinUntil([&] { return manager() != nullptr; }, 5000));
  EXPECT_TRUE(managerFor(QStringLiteral("学生11")));
}

INSTANTIATE_TEST_SUITE_P(ByMouseAndByFinger, DrawerHand, ::testing::Values(Pointer::mouse, Pointer::finger),
                         [](const ::testing::TestParamInfo<Pointer>& pointer) {
                           // GoogleTest puts this text into the test's name, so it must differ
                           // between the two pointers.
                           return std::string(kelvo::testing::nameOf(pointer.param));
                         });

}  // namespace
}  // namespace kelvo::classroom_ui
