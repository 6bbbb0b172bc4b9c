// The share picker and its help dialog against a fake room system: the list
// requests and clears, selection and hover, start or replace, thumbnails, and
// that only their own buttons close them.
#include "classroom_ui/share/room_no_window_dialog.h"
#include "classroom_ui/share/room_screen_share_dialog.h"
#include "classroom_ui/share/share_cell.h"
#include "fake_room_system.h"
#include "qt_test_env.h"
#include "screen_host.h"
#include "toolkit_qt/texture_view.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kelvo::classroom_ui {
namespace {

using classroom::RoomSystemListenerType;
using classroom::ShareItemModel;
using classroom::StreamMode;
using kelvo::testing::FakeRoomSystem;
using kelvo::testing::ScreenHost;

// A screen's name is its position, so the cell for position 0 is labelled "桌面-0".
ShareItemModel screen(int position, qint64 id, qint64 textureId, qint64 width, qint64 height) {
  return {StreamMode::screen, id, QString::number(position), QStringLiteral("桌面"), textureId, width, height};
}

// A texture id of 0 stands for a window whose thumbnail has not arrived, which is how windows
// first appear in the list.
ShareItemModel window(qint64 id, const QString& name, const QString& app, qint64 textureId = 0, qint64 width = 0,
                      qint64 height = 0) {
  return {StreamMode::window, id, name, app, textureId, width, height};
}

// Opens the picker in a real host window over the fake room, whose recorded calls show what the
// picker asked for and cleared.
class SharePickerTest : public ::testing::Test {
protected:
  void SetUp() override { host = std::make_unique<ScreenHost>(); }
  // The host goes first, taking an open picker with it while the room that the picker listens to
  // still exists.
  void TearDown() override { host.reset(); }
  // Throws instead of asserting, because GoogleTest's ASSERT macros work only in functions that
  // return void.
  RoomScreenShareDialog& openPicker() {
    picker = RoomScreenShareDialog::open(host->navigator().topPage(), room).data();
    if (!picker) throw std::runtime_error("no picker");
    return *picker;
  }
  // Positions run on across both lists: the two screens are 0 and 1, the two windows 2 and 3.
  void sendLists() {
    room.emitEvent(RoomSystemListenerType::onGetScreenList,
                   std::vector<ShareItemModel>{screen(0, 1, 11, 1920, 1080), screen(1, 2, 12, 1280, 1024)});
    room.emitEvent(RoomSystemListenerType::onGetWindowList,
                   std::vector<ShareItemModel>{window(131090, QStringLiteral("课件.pptx"), QStringLiteral("演示")),
                                               window(196628, QStringLiteral("笔记"), QStringLiteral("记事本"))});
  }
  // Looks the cell up afresh by its position, so a test need not keep a pointer across a replaced
  // list. Null when no cell has that position.
  ShareCell* cell(int position) {
    for (ShareCell* c : picker->cells()) {
      if (c->position() == position) return c;
    }
    return nullptr;
  }

  kelvo::testing::FakeClockGuard time;
  FakeRoomSystem room;
  std::unique_ptr<ScreenHost> host;
  RoomScreenShareDialog* picker = nullptr;
};

TEST_F(SharePickerTest, OpeningAndClosingAsksForAndClearsBothLists) {
  // Takes the button as a pointer to a member function, so cancel and close pass through exactly
  // the same checks.
  const auto closeWith = [this](auto button) {
    openPicker();
    EXPECT_EQ(picker->size(), QSize(622, 536));
    EXPECT_EQ(room.takeCalls(), QStringList({"addListener", "getScreenList", "getWindowList"}));
    // Nothing is selected yet, so there is nothing to share.
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
    (picker->*button)()->click();
    EXPECT_EQ(room.takeCalls(), QStringList({"removeListener", "clearScreenList", "clearWindowList"}));
    EXPECT_EQ(host->navigator().depth(), 1);
    EXPECT_EQ(room.listenerCount(), 0u);
  };
  closeWith(&RoomScreenShareDialog::cancelButton);
  closeWith(&RoomScreenShareDialog::closeButton);
}

TEST_F(SharePickerTest, ATapOutsideOrEscapeDoesNotClose) {
  openPicker();
  // The point lies near the corner of the navigator, outside the dialog.
  QTest::mouseClick(&host->navigator(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(&host->navigator(), Qt::Key_Escape);
  EXPECT_EQ(host->navigator().topPage(), picker);
  picker->noWindowButton()->click();
  auto* help = qobject_cast<RoomNoWindowDialog*>(host->navigator().topPage());
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->size(), QSize(544, 448));
  EXPECT_EQ(RoomNoWindowDialog::lines().size(), 8);
  // Escape is tried again with the help dialog on top, since it must stay open on its own account
  // and not close the picker below either.
  QTest::keyClick(&host->navigator(), Qt::Key_Escape);
  EXPECT_EQ(host->navigator().topPage(), help);
  help->closeButton()->click();
  EXPECT_EQ(host->navigator().topPage(), picker);
  room.takeCalls();
  picker->cancelButton()->click();
  // The three calls are the end of listening and the two list clears. Opening and closing the help
  // dialog added none.
  EXPECT_EQ(room.calls.size(), 3);
}

TEST_F(SharePickerTest, ListsCellsAndThumbnails) {
  openPicker();
  sendLists();
  ASSERT_EQ(picker->cells().size(), 4u);
  EXPECT_EQ(cell(0)->label(), "桌面-0");
  EXPECT_EQ(cell(1)->label(), "桌面-1");
  EXPECT_EQ(cell(2)->label(), "演示-课件.pptx");
  // Screens: 16:9 at about 0.93 of the box, 5:4 at about 0.75; a window without its thumbnail at 0.60.
  EXPECT_NEAR(cell(0)->thumbnail()->width(), 140 * 0.93, 1.5);
  // The box has a ratio of 1.66 and is 140 wide. 1280 by 1024 is 1.25, and 1.25 / 1.66 is about
  // 0.75, so the thumbnail is about 105 wide.
  EXPECT_NEAR(cell(1)->thumbnail()->width(), 140 * (1.25 / 1.66), 1.5);
  EXPECT_NEAR(cell(2)->thumbnail()->width(), 140 * 0.60, 1.5);
  EXPECT_EQ(cell(2)->thumbnail()->textureId(), 0);
  // Three cells in a row; the window grid under its own title.
  EXPECT_EQ(cell(0)->y(), cell(1)->y());
  EXPECT_GT(cell(2)->y(), cell(0)->geometry().bottom());
  EXPECT_NEAR(static_cast<double>(cell(0)->width()) / cell(0)->height(), 1.375, 0.02);

  // A window's thumbnail arrives.
  room.emitEvent(RoomSystemListenerType::onGetWindowBuffer,
                 window(131090, QStringLiteral("课件.pptx"), QStringLiteral("演示"), 21, 1660, 1000));
  // The update is matched to the listed window by its id 131090. At 1660 by 1000 the picture has
  // the box's own ratio, so it fills the width of 140 and is 140 / 1.66, about 84, high.
  EXPECT_EQ(cell(2)->thumbnail()->textureId(), 21);
  EXPECT_NEAR(cell(2)->thumbnail()->width(), 140, 1.0);
  EXPECT_NEAR(cell(2)->thumbnail()->height(), 84, 1.0);
}

TEST_F(SharePickerTest, SelectionHoverAndStartingTheShare) {
  openPicker();
  sendLists();
  // The first window with two screens listed is position 2.
  QTest::mouseClick(cell(2), Qt::LeftButton);
  EXPECT_EQ(picker->selectedPosition(), 2);
  EXPECT_TRUE(picker->confirmButton()->isEnabled());
  EXPECT_TRUE(cell(2)->highlighted());
  picker->hover(1);
  EXPECT_TRUE(cell(1)->highlighted());
  // Over the selected cell there is no separate hover.
  picker->hover(2);
  // Moving onto the selected cell also ends the hover on cell 1, so at most the selection stays
  // highlighted.
  EXPECT_FALSE(picker->hoveredPosition().has_value());
  EXPECT_FALSE(cell(1)->highlighted());
  // A replaced list keeps the selected position.
  sendLists();
  // The selection is held as a position and not as a cell, which is why it survives the new list.
  EXPECT_EQ(picker->selectedPosition(), 2);
  room.takeCalls();
  picker->confirmButton()->click();
  // Position 2 minus the two screens is the first window, hence id 131090. The share starts before
  // the picker closes and clears the lists.
  EXPECT_EQ(room.takeCalls(), QStringList({"startScreenSharing(131090)", "removeListener", "clearScreenList",
                                           "clearWindowList"}));

  // While the own share runs, the confirmation replaces its source.
  room.isScreenSharing().set(true);
  openPicker();
  sendLists();
  room.takeCalls();
  picker->select(0);
  picker->confirmButton()->click();
  EXPECT_EQ(room.takeCalls().first(), "replaceScreenSharing(1)");
}

}  // namespace
}  // namespace kelvo::classroom_ui
