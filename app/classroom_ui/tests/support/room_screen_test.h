// The base of the classroom screens' tests: the page against a fake room
// system on a screen host with the fake clock, and the application's shared
// state (overlay notices, close hook, platform) put back after each case.
#pragma once

#include "classroom_ui/dialogs/info_dialog.h"
#include "classroom_ui/room/room.h"
#include "fake_clock.h"
#include "fake_room_system.h"
#include "screen_host.h"

#include <QSize>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace kelvo::testing {

class RoomScreenTest : public ::testing::Test {
protected:
  explicit RoomScreenTest(QSize screen = QSize(1280, 800)) : _screen(screen) {}

  void SetUp() override;
  void TearDown() override;

  // Pushes the classroom page of room "301" onto the host.
  classroom_ui::Room* openRoom();
  template<class Dialog>
  Dialog* topDialog() {
    return qobject_cast<Dialog*>(host->navigator().topPage());
  }
  classroom_ui::InfoDialog* dialog() { return topDialog<classroom_ui::InfoDialog>(); }
  QStringList noticeTexts() { return host->overlay().placedNoticeTexts(); }

  FakeClockGuard time;
  FakeRoomSystem room;
  std::unique_ptr<ScreenHost> host;

private:
  QSize _screen;
};

}  // namespace kelvo::testing
