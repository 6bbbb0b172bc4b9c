// The room against a broken or hostile signalling server: echoes of the own
// user, repeated users and replies, a flood of new users, an oversized
// message mid-class, failures that must be reported once, and a signalling
// failure during the rejoin of a reconnection.
#include "classroom/signalling/socket_system.h"
#include "room_fixture.h"

#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

using testing::FakeSignallingServer;
using Event = RoomSystemListenerType;
using namespace std::chrono_literals;

// Runs a complete room against a scripted signalling server and the fake engine, and checks that
// misbehaviour leaves the user lists, the streams and the reported events correct. A test sets up
// the server, enters the class, sends the disturbing input and waits for an event or a log line
// that proves it was handled. Timeouts and retry pauses are passed with advance. Where something
// must not happen, settle gives a wrong extra event the time to show before the counts are read.
// User 601 is the room's own user.
class RoomHostileServerTest : public testing::RoomTest {
protected:
  // Returns once the event has come at least this often, so tests that need an exact number
  // compare the count afterwards.
  bool waitForEvent(Event type, int count = 1) {
    return waitUntil([&] { return events.count(type) >= count; });
  }
  // Keeps the order of the room's stream list, in which the own camera comes first.
  std::vector<QString> cameraUsers() {
    std::vector<QString> users;
    for (const StreamRef& entry : room().cameraStreams().value()) users.push_back(entry->value()->userId);
    return users;
  }
  static FakeSignallingServer::User student(const QString& id) {
    return {id, QStringLiteral("学生") + id, 0, {{QStringLiteral("camera"), QStringLiteral("cam") + id, 1, QString()}}};
  }
};

TEST_F(RoomHostileServerTest, TheOwnUserIsNeverARemoteUserAndOneUserIdIsOneUser) {
  // 501 entries for two ids. One entry of user 7 is kept; its 499 repeats and the own user make
  // the 500 that the log reports as left out.
  QList<FakeSignallingServer::User> users(500, student(QStringLiteral("7")));
  users.append(student(QStringLiteral("601")));
  server->setRoomUsers(users);
  ASSERT_TRUE(enterClass());
  ASSERT_EQ(room().remoteUsers().size(), 1u);
  EXPECT_EQ(room().remoteUsers().at(0)->value()->userId, QStringLiteral("7"));
  EXPECT_EQ(cameraUsers(), (std::vector<QString>{QStringLiteral("601"), QStringLiteral("7")}));
  EXPECT_TRUE(logged(QStringLiteral("join reply: 500 users left out")));

  // An echo of the own context, and a known user's context again.
  server->sendUserContext(student(QStringLiteral("601")));
  server->sendUserContext(student(QStringLiteral("7")));
  // User 8 is sent last on the same connection, so its arrival shows that the two contexts before
  // it have been processed.
  server->sendUserContext(student(QStringLiteral("8")));
  ASSERT_TRUE(waitUntil([&] { return room().remoteUsers().size() == 2; }));
  settle();
  EXPECT_EQ(room().remoteUsers().size(), 2u);
  EXPECT_EQ(cameraUsers(),
            (std::vector<QString>{QStringLiteral("601"), QStringLiteral("7"), QStringLiteral("8")}));
  // Only user 8 counts: users who come with the join reply are not announced as joining, and a
  // repeated context is not either.
  EXPECT_EQ(events.count(Event::onRemoteUserJoin), 1);
  EXPECT_TRUE(logged(QStringLiteral("context of user 601 refused: it is the own user id")));
}

TEST_F(RoomHostileServerTest, ADoubledJoinReplyJoinsOnce) {
  server->setRoomUsers({student(QStringLiteral("7"))});
  server->setJoinRepliesPerJoin(2);
  ASSERT_TRUE(joinUntilEngineLoaded());
  // Gives the second reply time to act; without the wait the counts could be read before it
  // arrives.
  settle(300);
  EXPECT_EQ(events.count(Event::onJoinRoom), 1);
  EXPECT_EQ(native->count("loadEngineData"), 1);
  EXPECT_EQ(room().remoteUsers().size(), 1u);
  EXPECT_EQ(cameraUsers().size(), 2u);
}

TEST_F(RoomHostileServerTest, AFloodOfNewUsersStopsAtTheRoomsBound) {
  ASSERT_TRUE(enterClass());
  // Twenty more than fit, which is the number of refusals expected below.
  const int flood = static_cast<int>(RoomSystem::maxRemoteUsers) + 20;
  server->sendContextFlood(QStringLiteral("s"), flood);
  // The refusal of the last user in the flood means that all earlier ones have been handled too.
  ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("context of user s%1 refused").arg(flood)); }));
  EXPECT_EQ(room().remoteUsers().size(), RoomSystem::maxRemoteUsers);
  // The limit applies to remote users; the own camera comes on top.
  EXPECT_EQ(room().cameraStreams().size(), RoomSystem::maxRemoteUsers + 1);
  EXPECT_EQ(events.count(Event::onRemoteUserJoin), static_cast<int>(RoomSystem::maxRemoteUsers));
  const QString full = QStringLiteral("refused: the room is full (%1 remote users)").arg(RoomSystem::maxRemoteUsers);
  EXPECT_EQ(logLines.filter(full).size(), 20);
  // A user who leaves makes room for one more.
  server->sendUserLeft(QStringLiteral("s1"));
  server->sendUserContext(student(QStringLiteral("late")));
  // A new user is appended, so the late one is looked for at the back. The size is then at the
  // limit again, not above it.
  ASSERT_TRUE(waitUntil([&] { return room().remoteUsers().value().back()->value()->userId == "late"; }));
  EXPECT_EQ(room().remoteUsers().size(), RoomSystem::maxRemoteUsers);
  room().leaveRoom();
  // Checked without waiting: leaveRoom empties both lists before it returns, including the own
  // camera.
  EXPECT_TRUE(room().remoteUsers().empty());
  EXPECT_TRUE(room().cameraStreams().empty());
}

TEST_F(RoomHostileServerTest, AnOversizedMessageMidClassIsALostConnectionThatTheRoomRecoversFrom) {
  server->setRoomUsers({student(QStringLiteral("7"))});
  ASSERT_TRUE(enterClass());
  server->sendText(QString(static_cast<qsizetype>(SocketSystem::maxIncomingBytes) * 2, QLatin1Char('x')));
  // The oversized message is treated like a dropped connection, so the room reconnects and does
  // not report an error.
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  advance(1s);
  ASSERT_TRUE(waitForEvent(Event::onReconnectSuccess));
  EXPECT_EQ(server->connectionsAccepted(), 2);
  // The reply to the rejoin lists user 7 again, and he must not appear twice.
  EXPECT_EQ(room().remoteUsers().size(), 1u);
  EXPECT_EQ(events.count(Event::onError), 0);
}

TEST_F(RoomHostileServerTest, AFailedJoinIsReportedOnce) {
  struct Case {
    const char* name;
    FakeSignallingServer::Mode mode;
    std::chrono::milliseconds wait;
    const char* reason;
  };
  const Case cases[] = {
      {"the server closes during the join", FakeSignallingServer::Mode::closeOnJoin, 0ms, "房间服务器连接失败"},
      {"the server stalls", FakeSignallingServer::Mode::silent, 30s, "连接超时"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->setMode(c.mode);
    room().prepare(makeRoom());
    room().addListener(&events);
    room().joinRoom();
    // Time may move on only after the join has reached the server, so that the stalled case times
    // out while waiting for the reply.
    ASSERT_TRUE(waitUntil([&] { return server->framesOf(QStringLiteral("join")).size() == 1; }));
    advance(c.wait);
    ASSERT_TRUE(waitForEvent(Event::onError));
    // After the error is reported, the connection is closed and more time than the join timeout
    // passes. Neither may report the same failed join again.
    server->closeConnections();
    advance(31s);
    EXPECT_EQ(events.count(Event::onError), 1);
    EXPECT_EQ(std::get<QString>(events.last(Event::onError)->payload), QString::fromUtf8(c.reason));
    room().leaveRoom();
    settle();
    // Cleared only after leaving and settling, so that late events do not count for the next case,
    // which reuses the same server and room.
    events.clear();
    server->clearFrames();
  }
}

TEST_F(RoomHostileServerTest, AChannelJoinConfirmedAfterTheRejoinsSignallingFailedIsNoSuccess) {
  ASSERT_TRUE(enterClass());
  // From here the engine no longer confirms a channel join by itself; the test sends the
  // confirmation by hand, after the room server has gone.
  native->behaviour.joinsChannel = false;
  // Entering the class has already joined the channel, so the rejoin shows only as a rise above
  // this number.
  const int channelJoins = native->count("joinChannel");
  native->emitEvent(4);
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  advance(1s);
  // The rejoin has sent its channel join; the room server drops it unanswered.
  ASSERT_TRUE(waitUntil([&] { return native->count("joinChannel") > channelJoins; }));
  // Emptied so that the "onClose" awaited below can only come from the closing that follows.
  logLines.clear();
  server->closeConnections();
  ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("onClose")); }));
  // The engine's confirmation arrives when the signalling half of the rejoin has already failed.
  // Both halves are needed, so the room stays in its reconnecting state.
  native->emitEvent(1);
  settle();
  EXPECT_EQ(events.count(Event::onReconnectSuccess), 0);
  EXPECT_TRUE(room().isReconnecting());
  EXPECT_TRUE(logged(QStringLiteral("channel joined again without the room server")));

  // The retry goes on, after a longer pause, and succeeds on a third
  // connection, which is kept alive.
  native->behaviour.joinsChannel = true;
  advance(1s);
  // The first retry came after one second, the next takes two: after one more second there are
  // still two connections, and the third opens a second later.
  EXPECT_EQ(server->connectionsAccepted(), 2);
  advance(1s);
  ASSERT_TRUE(waitForEvent(Event::onReconnectSuccess));
  EXPECT_EQ(server->connectionsAccepted(), 3);
  advance(2s);
  EXPECT_TRUE(waitUntil([&] {
    // Earlier connections may have sent keepalives as well, so the frames are searched for one
    // from the third connection.
    for (const auto& frame : server->framesOf(QStringLiteral("keepalive"))) {
      if (frame.connection == 3) return true;
    }
    return false;
  }));
}

}  // namespace
}  // namespace kelvo::classroom
