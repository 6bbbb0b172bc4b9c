// The room's life cycle on the fake clock: join, join time-out, reconnection
// after an interruption or a dropped signalling connection, giving up, and
// leaving while a retry is pending.
#include "room_fixture.h"

#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

using testing::FakeSignallingServer;
using Event = RoomSystemListenerType;
using namespace std::chrono_literals;

// Drives a room through joining, loss, reconnection and leaving against a fake signalling server,
// a fake engine and a fake clock. A test enters the class, provokes a loss by engine event 4,
// closed connections or lost connectivity, moves the clock with advance, and then checks the
// room's events, the engine's recorded calls and the server's frames. Timers follow the fake clock
// while signalling traffic takes real time, so a test has to wait for the room to hear of
// something before it advances past the timer that this sets.
class RoomLifecycleTest : public testing::RoomTest {
protected:
  // Counts what is recorded since the last clear, so an event from before the wait satisfies it
  // too. The count is a lower bound: a test that needs exactly one event checks the count again
  // afterwards.
  bool waitForEvent(Event type, int count = 1) {
    return waitUntil([&] { return events.count(type) >= count; });
  }
  bool waitForCall(const std::string& method, int count = 1) {
    return waitUntil([&] { return native->count(method) >= count; });
  }
  // Position of the first call of `method` at or after `from`; -1 when none.
  int indexOf(const std::string& method, int from = 0) const {
    // Passing the result of one search as the start of the next finds the first call after a given
    // one, even when the same method was also called earlier.
    const auto names = native->methods();
    for (int i = from; i < static_cast<int>(names.size()); ++i) {
      if (names[i] == method) return i;
    }
    return -1;
  }
  QString ownStreamName() { return room().localCameraStream()->value()->streamName; }
  std::vector<QString> cameraNames() {
    std::vector<QString> names;
    // Each entry must hold a stream, since its value is dereferenced without a check.
    for (const StreamRef& entry : room().cameraStreams().value()) names.push_back(entry->value()->streamName);
    return names;
  }
};

TEST_F(RoomLifecycleTest, JoinLoadsTheEnginePlacesTheRoomsStreamsAndHandsTheChannelJoinToThePage) {
  // Guest 7 is listed before compere 8 on purpose: the camera order expected below is own, cam8,
  // cam7, so it must come from the role and not from the order of the server's list.
  server->setRoomUsers({{"7", "学生甲", 0, {{"camera", "cam7", 1, "r7"}}},
                        {"8", "助教", 1, {{"camera", "cam8", 1, "r8"}, {"screen", "share8", 3, "rs8"}}}});
  ASSERT_TRUE(joinUntilEngineLoaded());
  EXPECT_EQ(events.names(), (std::vector<std::string>{"onJoinRoom"}));
  EXPECT_TRUE(room().didLoadRtcEngine());
  ASSERT_TRUE(waitForCall("enableVideo"));
  const auto methods = native->methods();
  // Only the first four calls are compared; whatever the room calls after enableVideo does not
  // matter here.
  EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + 4),
            (std::vector<std::string>{"setPublicServiceInfo", "loadEngineData", "enableLocalVideo", "enableVideo"}));
  // The compere's camera right after the own tile, the guest's after it.
  EXPECT_EQ(cameraNames(), (std::vector<QString>{ownStreamName(), QStringLiteral("cam8"), QStringLiteral("cam7")}));
  EXPECT_EQ(room().cameraStreams().at(0), room().localCameraStream());
  EXPECT_EQ(room().shareStream().value()->streamName, QStringLiteral("share8"));
  EXPECT_EQ(room().remoteUsers().size(), 2u);
  EXPECT_TRUE(ownStreamName().startsWith(QStringLiteral("meeting_601_")));

  // After the engine's load the room stops at onJoinRoom, and the channel is joined only by this
  // call. In a reconnection the room joins the channel by itself.
  room().joinChannel();
  ASSERT_TRUE(waitForEvent(Event::onJoinChannel));
  EXPECT_EQ(events.names(), (std::vector<std::string>{"onJoinRoom", "onJoinChannel"}));
  // The join timer was cancelled by the engine's load.
  advance(31s);
  EXPECT_EQ(events.count(Event::onError), 0);
}

TEST_F(RoomLifecycleTest, AnEngineThatNeverLoadsEndsTheJoinAfter30Seconds) {
  native->behaviour.engineLoads = false;
  // The clock stands still from here until the first advance, so 29900 ms plus 100 ms is exactly
  // 30 s after joinRoom.
  room().prepare(makeRoom());
  room().addListener(&events);
  room().joinRoom();
  ASSERT_TRUE(waitForCall("loadEngineData"));
  advance(29900ms);
  EXPECT_EQ(events.count(Event::onError), 0);
  advance(100ms);
  ASSERT_EQ(events.count(Event::onError), 1);
  EXPECT_EQ(std::get<QString>(events.last(Event::onError)->payload), QStringLiteral("连接超时"));
}

TEST_F(RoomLifecycleTest, ARefusedRoomServerBeforeTheEngineLoadedEndsTheJoin) {
  server->setMode(FakeSignallingServer::Mode::refuse);
  room().prepare(makeRoom());
  room().addListener(&events);
  room().joinRoom();
  ASSERT_TRUE(waitForEvent(Event::onError));
  // The error is the very first event, so no onJoinRoom came before it. A failure this early
  // counts as a failed join and must not start a reconnection, hence no onLostConnect either.
  EXPECT_EQ(std::get<QString>(events.events().front().payload), QStringLiteral("房间服务器连接失败"));
  EXPECT_EQ(events.count(Event::onLostConnect), 0);
}

TEST_F(RoomLifecycleTest, AnInterruptionTearsDownAfterOneSecondWaitsForTheEngineAndRestoresInOrder) {
  // The room destroys the engine either once it reports leaving the channel or after waiting 4 s.
  // Both passes share one fixture, so each has to leave the room at its end.
  for (const bool engineReportsLeaving : {false, true}) {
    SCOPED_TRACE(engineReportsLeaving ? "the engine reports leaving the channel" : "the 4 s wait");
    ASSERT_TRUE(enterClass());
    // The camera is muted before the loss to give the restore something to bring back: a
    // muteLocalVideoStream call is expected after startPreview, and the mute must still hold at
    // the end.
    ASSERT_TRUE(testing::waitFor(room().muteLocalVideoStream(true)));
    const QString streamName = ownStreamName();
    native->behaviour.leavesChannel = engineReportsLeaving;
    native->clearCalls();
    events.clear();
    // A baseline and not a fixed number, because the second pass still sees the leave frame of the
    // first.
    const int leaves = framesOf("leave");

    native->emitEvent(4);
    ASSERT_TRUE(waitForEvent(Event::onLostConnect));
    EXPECT_TRUE(room().isReconnecting());
    // The first retry waits 1 s. Until then the engine is left alone, so not a single call may be
    // recorded at 999 ms.
    advance(999ms);
    EXPECT_TRUE(native->calls().empty());
    advance(1ms);
    ASSERT_TRUE(waitForCall("leaveChannel"));
    EXPECT_EQ(native->methods().at(0), "stopPreview");
    EXPECT_LT(indexOf("removeLocalVideo"), indexOf("leaveChannel"));
    EXPECT_TRUE(waitUntil([&] { return framesOf("leave") > leaves; }));

    // Without the engine's report the room stands in its 4 s wait, already emptied of streams and
    // users, and destroys the engine at 3999 ms + 1 ms. In the other pass that moves on without
    // the clock, so there is no such state to look at.
    if (!engineReportsLeaving) {
      EXPECT_TRUE(room().cameraStreams().empty());
      EXPECT_TRUE(room().remoteUsers().empty());
      advance(3999ms);
      EXPECT_EQ(native->count("destory"), 0);
      advance(1ms);
    }
    ASSERT_TRUE(waitForEvent(Event::onReconnectSuccess));
    // The restore's calls reach the native side in the loop's next turns.
    ASSERT_TRUE(waitForCall("setEnableSpeakerphone"));
    // Tear-down, destroy, rejoin, channel join, then the restore in its order.
    const int destroyed = indexOf("destory");
    // Each search starts at the previous hit, so a call of the same name made during the tear-down
    // cannot stand in for the one made by the rejoin.
    const int loaded = indexOf("loadEngineData", destroyed);
    const int joined = indexOf("joinChannel", loaded);
    const int published = indexOf("setClientRole", joined);
    const int previewing = indexOf("startPreview", published);
    const int muted = indexOf("muteLocalVideoStream", previewing);
    const int speaker = indexOf("setEnableSpeakerphone", muted);
    EXPECT_TRUE(destroyed > indexOf("leaveChannel") && loaded > destroyed && joined > loaded && published > joined &&
                previewing > published && muted > previewing && speaker > muted)
        << ::testing::PrintToString(native->methods());
    // The list is exact: the rejoin raises no second onJoinRoom or onJoinChannel, and the page
    // hears only of the loss, the removed own camera and the success.
    EXPECT_EQ(events.names(),
              (std::vector<std::string>{"onLostConnect", "onLocalCameraStreamDidRemove", "onReconnectSuccess"}));
    EXPECT_FALSE(room().isReconnecting());
    // The rejoined room publishes under the same stream name as before the loss.
    EXPECT_EQ(ownStreamName(), streamName);
    EXPECT_EQ(room().cameraStreams().at(0), room().localCameraStream());
    EXPECT_TRUE(room().isMuteLocalVideoStream());
    // Ends this pass's class so that enterClass can start the next one from the beginning.
    room().leaveRoom();
    settle();
  }
}

TEST_F(RoomLifecycleTest, ASignallingConnectionThatDropsMidClassComesBackWithTheRoom) {
  server->setRoomUsers({{"7", "学生", 0, {{"camera", "cam7", 1, "r7"}}}});
  ASSERT_TRUE(enterClass());
  const QString streamName = ownStreamName();
  native->clearCalls();
  server->closeConnections();
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  advance(1s);
  ASSERT_TRUE(waitForEvent(Event::onReconnectSuccess));
  ASSERT_TRUE(waitForCall("setEnableSpeakerphone"));
  // One connection from entering the class and one from the rejoin; a third would mean that the
  // room tried more often than needed.
  EXPECT_EQ(server->connectionsAccepted(), 2);
  EXPECT_EQ(events.count(Event::onLostConnect), 1);
  EXPECT_EQ(cameraNames(), (std::vector<QString>{streamName, QStringLiteral("cam7")}));
  EXPECT_EQ(room().remoteUsers().size(), 1u);
  // Searching from joinChannel shows that the remote video was set up again in the new channel,
  // while the single removeRemoteVideo belongs to the tear-down.
  EXPECT_GE(indexOf("setupRemoteVideo", indexOf("joinChannel")), 0);
  EXPECT_EQ(native->count("removeRemoteVideo"), 1);
  // The teacher announces its camera again on the new connection.
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& frame : server->framesOf(QStringLiteral("context"))) {
      if (frame.connection == 2) return true;
    }
    return false;
  }));
}

TEST_F(RoomLifecycleTest, AReconnectionThatCannotJoinGivesUpOnceAt30SecondsAndStopsRetrying) {
  ASSERT_TRUE(enterClass());
  server->setMode(FakeSignallingServer::Mode::refuse);
  native->emitEvent(4);
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  for (int second = 0; second < 29; ++second) {
    // Taken before the step, so the attempt number follows from it: with 0 engines destroyed
    // before and 1 after, the room next logs attempt 2, which is destroyed + 2.
    const int destroyed = native->count("destory");
    advance(1s);
    // The rejoin after a destroyed engine is refused in real time; the clock
    // waits until the room has heard it and set its next attempt.
    if (native->count("destory") > destroyed) {
      ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("attempt %1 in").arg(destroyed + 2)); }));
    }
  }
  EXPECT_EQ(events.count(Event::onReconnectFailed), 0);
  EXPECT_GE(native->count("destory"), 3);
  // The loop ended at 29 s. These two steps pass the 30 s limit and go on to 31 s, and the failure
  // must have been told exactly once.
  advance(1s);
  advance(1s);
  EXPECT_EQ(events.count(Event::onReconnectFailed), 1);
  native->clearCalls();
  // Ten more seconds are longer than the longest pause between attempts, 8 s, so a retry still
  // pending would show up as an engine call.
  for (int second = 0; second < 10; ++second) advance(1s);
  EXPECT_EQ(events.count(Event::onReconnectFailed), 1);
  EXPECT_EQ(events.count(Event::onLostConnect), 1);
  EXPECT_TRUE(native->calls().empty()) << ::testing::PrintToString(native->methods());
}

TEST_F(RoomLifecycleTest, AServerThatDropsEveryRejoinEndsInOneFailure30SecondsAfterTheFirstLossWithGrowingPauses) {
  server->setRoomUsers({{"7", "学生", 0, {{"camera", "cam7", 1, "r7"}}}});
  ASSERT_TRUE(enterClass());
  // Every rejoin is answered and dropped again half a second later.
  server->setCloseAfterJoinReply(-1ms, 500ms);
  server->closeConnections();
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  std::vector<std::chrono::milliseconds> rejoinedAt;
  std::chrono::milliseconds failedAt{-1};
  std::chrono::milliseconds elapsed{0};
  // Whole seconds: every pause is, so each attempt falls on a step.
  while (elapsed < 60s && failedAt < 0ms) {
    advance(1s);
    elapsed += 1s;
    const int accepted = server->connectionsAccepted();
    // The 1 is the connection made by enterClass. With 2 accepted and nothing recorded yet, this
    // is the first rejoin; its drop then makes the room log attempt 2, the same number as
    // accepted.
    if (accepted > 1 + static_cast<int>(rejoinedAt.size())) {
      rejoinedAt.push_back(elapsed);
      // The room learns of the drop in real time; the fake clock waits for it.
      ASSERT_TRUE(waitUntil([&] {
        return logged(QStringLiteral("attempt %1 in").arg(accepted)) || events.count(Event::onReconnectFailed) > 0;
      }));
    }
    if (events.count(Event::onReconnectFailed) > 0) failedAt = elapsed;
  }
  // The 30 s run from the first loss. A rejoin that is dropped half a second later does not
  // restart them.
  EXPECT_EQ(failedAt, 30s);
  EXPECT_EQ(events.count(Event::onReconnectFailed), 1);
  // Each success was told and followed by a loss; the pauses between the
  // attempts grew instead of one attempt a second.
  EXPECT_GE(events.count(Event::onReconnectSuccess), 1);
  // The first loss has no success before it, and each success is followed by a loss of its own:
  // four successes make five losses.
  EXPECT_EQ(events.count(Event::onLostConnect), events.count(Event::onReconnectSuccess) + 1);
  // Each pause starts when the room learns of a drop (the clock stood still
  // meanwhile); a rejoin connects at once or a few steps after its pause.
  const std::chrono::milliseconds pauses[] = {1s, 2s, 4s, 8s, 8s};
  // The pauses add up to 1 + 2 + 4 + 8 = 15 s for four rejoins and 23 s for five. A sixth would
  // come at 31 s at the earliest, after the window has closed.
  ASSERT_GE(rejoinedAt.size(), 4u);
  ASSERT_LE(rejoinedAt.size(), std::size(pauses));
  std::chrono::milliseconds previous{0};
  for (std::size_t i = 0; i < rejoinedAt.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "rejoin " << i + 1);
    EXPECT_GE(rejoinedAt[i] - previous, pauses[i]);
    // The 3 s allow for the few steps a rejoin may need after its pause, and still tell a pause of
    // 4 s from one of 8 s.
    EXPECT_LT(rejoinedAt[i] - previous, pauses[i] + 3s);
    previous = rejoinedAt[i];
  }

  // Nothing is tried after the failure.
  const int accepted = server->connectionsAccepted();
  const std::size_t told = events.events().size();
  for (int step = 0; step < 6; ++step) advance(5s);
  EXPECT_EQ(server->connectionsAccepted(), accepted);
  EXPECT_EQ(events.events().size(), told);
}

TEST_F(RoomLifecycleTest, ARejoinThatStood10SecondsEndsTheReconnectionsWindowAndItsPauses) {
  ASSERT_TRUE(enterClass());
  server->closeConnections();
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  advance(1s);
  ASSERT_TRUE(waitForEvent(Event::onReconnectSuccess));
  // Standing for 10 s closes the reconnection, and with it both the 30 s window and the growth of
  // the pauses.
  advance(10s);
  ASSERT_TRUE(logged(QStringLiteral("the rejoined connection has stood 10 s")));

  // A later loss is a new reconnection: the first pause again, and 30 s of its own.
  server->setMode(FakeSignallingServer::Mode::refuse);
  // The server refuses before the connections are closed, so that no rejoin can slip through in
  // between.
  server->closeConnections();
  ASSERT_TRUE(waitForEvent(Event::onLostConnect, 2));
  // Had the pauses gone on growing, the second tear-down would come after 2 s. It comes at 999 ms
  // + 1 ms, so the count starts over.
  advance(999ms);
  EXPECT_EQ(native->count("destory"), 1) << "the first reconnection's teardown only";
  advance(1ms);
  EXPECT_TRUE(waitForCall("destory", 2));
  // 29 s after the second loss; the first one's window would have ended at 19 s.
  for (int second = 1; second < 29; ++second) advance(1s);
  EXPECT_EQ(events.count(Event::onReconnectFailed), 0);
  advance(1s);
  advance(1s);
  EXPECT_EQ(events.count(Event::onReconnectFailed), 1);
}

TEST_F(RoomLifecycleTest, LeavingWhileARetryIsPendingStopsItForGood) {
  for (const bool duringTheLeaveWait : {false, true}) {
    SCOPED_TRACE(duringTheLeaveWait ? "during the wait for the engine to leave" : "before the 1 s retry");
    ASSERT_TRUE(enterClass());
    // Keeps the engine from reporting that it left, so the second pass is still inside the 4 s
    // wait when leaveRoom is called.
    native->behaviour.leavesChannel = false;
    native->emitEvent(4);
    ASSERT_TRUE(waitForEvent(Event::onLostConnect));
    if (duringTheLeaveWait) {
      advance(1s);
      ASSERT_TRUE(waitForCall("leaveChannel"));
    }
    room().leaveRoom();
    // Checked without any wait: leaveRoom has to stop the timers before it returns.
    EXPECT_EQ(room().runningTimerCount(), 0);
    settle();
    // The baselines are taken after settling, so what leaving itself sends and calls is not
    // mistaken for a retry. The 10 s that follow cover both the 1 s retry and the 4 s wait.
    const int accepted = server->connectionsAccepted();
    native->clearCalls();
    for (int second = 0; second < 10; ++second) advance(1s);
    EXPECT_TRUE(native->calls().empty()) << ::testing::PrintToString(native->methods());
    EXPECT_EQ(server->connectionsAccepted(), accepted);
    native->behaviour.leavesChannel = true;
    // Without this the next pass would find the old onLostConnect and its wait would end at once.
    events.clear();
  }
}

TEST_F(RoomLifecycleTest, ConnectivityIsWatchedOnceAndOnlyARealChangeStartsAReconnection) {
  // Preparing repeatedly must not add watchers: each one would log the change to none again, and
  // the single log line expected below would become several.
  room().prepare(makeRoom());
  room().prepare(makeRoom());
  ASSERT_TRUE(enterClass());
  connectivity->set(Connection::wifi);
  settle();
  EXPECT_EQ(events.count(Event::onLostConnect), 0);
  connectivity->goOffline();
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  EXPECT_EQ(logLines.filter(QStringLiteral("net changed to none")).size(), 1);
  EXPECT_EQ(events.count(Event::onLostConnect), 1);
}

TEST_F(RoomLifecycleTest, ASecondJoinReplyAfterTheEngineLoadedIsIgnored) {
  ASSERT_TRUE(enterClass());
  server->setRoomUsers({{"9", "late", 0, {{"camera", "cam9", 1, ""}}}});
  server->sendJoinReply({{"9", "late", 0, {{"camera", "cam9", 1, ""}}}});
  // An ignored reply leaves nothing to wait for, so the test gives it time to arrive before
  // looking.
  settle(300);
  EXPECT_EQ(native->count("loadEngineData"), 1);
  EXPECT_TRUE(room().remoteUsers().empty());
}

TEST_F(RoomLifecycleTest, AnEngineErrorIsReportedUnlessAReconnectionRuns) {
  ASSERT_TRUE(enterClass());
  native->emitEvent(3, toolkit::EncodableMap{{"errorCode", int32_t{-5}}});
  ASSERT_TRUE(waitForEvent(Event::onError));
  EXPECT_EQ(std::get<QString>(events.last(Event::onError)->payload), QStringLiteral("errorCode -5"));
  native->emitEvent(4);
  ASSERT_TRUE(waitForEvent(Event::onLostConnect));
  // While the reconnection runs, neither another engine error nor another interruption is told, so
  // both counts stay at 1.
  native->emitEvent(3, toolkit::EncodableMap{{"errorCode", int32_t{-6}}});
  native->emitEvent(4);
  settle();
  EXPECT_EQ(events.count(Event::onError), 1);
  EXPECT_EQ(events.count(Event::onLostConnect), 1);
}

}  // namespace
}  // namespace kelvo::classroom
