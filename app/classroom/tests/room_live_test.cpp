// The live broadcast of a room: merge tasks over the signalling connection,
// the room context, and the push-status reports to the backend.
#include "room_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

using namespace std::chrono_literals;

// Checks what a broadcast sends out: merge tasks and room contexts as frames to the fake
// signalling server, push-status reports as requests to the fake backend. SetUp signs in, enters
// the class and sets the push address, which the task carries as its destination. Going live sends
// a task and a room context at once and starts a five-second report timer; changes, stopping and
// leaving send further tasks. The tests count frames and requests, so each wait names the total
// expected so far.
class RoomLiveTest : public testing::RoomTest {
protected:
  void SetUp() override {
    RoomTest::SetUp();
    signIn();
    ASSERT_TRUE(enterClass());
    room().roomModel()->roomInfo->livePushAddr = QStringLiteral("rtmp://push.example/live/c1?auth=k");
  }
  // Collects the eof field of each push-status request in order: "0" while the push runs, "1" for
  // its end. A missing field becomes "?", so a comparison with either fails.
  std::vector<QString> reports() const {
    std::vector<QString> eofs;
    for (const auto& request : backend->requests()) {
      if (request.path.endsWith(QStringLiteral("/Teacher/upFlowStatus")))
        eofs.push_back(request.field("eof").value_or("?"));
    }
    return eofs;
  }
  QJsonObject lastRoomContext() const {
    const auto frames = server->framesOf(QStringLiteral("roomcontext"));
    // The context travels as JSON text inside the frame's JSON and is parsed a second time.
    // Without a frame the object is empty and living reads as false, so wait for the frame before
    // expecting false.
    return frames.isEmpty() ? QJsonObject()
                            : QJsonDocument::fromJson(frames.last().json.value("context").toString().toUtf8()).object();
  }
  bool waitForReports(std::size_t count) {
    return waitUntil([&] { return reports().size() >= count; });
  }
};

TEST_F(RoomLiveTest, StartingSendsATaskAndTheLivingRoomContextThenReportsEveryFiveSeconds) {
  room().startLiveVideo();
  EXPECT_TRUE(room().roomModel()->roomInfo->living.value());
  ASSERT_TRUE(waitUntil([&] { return framesOf("mergecontext") == 1 && framesOf("roomcontext") == 1; }));
  const QJsonObject task = server->mergeTasks().first();
  EXPECT_EQ(task.value("tid").toString(), QStringLiteral("c1_2023_5_4_9_30_0"));
  EXPECT_EQ(task.value("output").toObject().value("dst").toString(),
            QStringLiteral("rtmp://push.example/live/c1?auth=k"));
  EXPECT_TRUE(lastRoomContext().value("living").toBool());
  // The push address goes out in the task, but its query must not appear in the log.
  EXPECT_FALSE(logged(QStringLiteral("auth=k")));
  advance(4999ms);
  // The first report is due five seconds after the start, not at the start itself.
  EXPECT_TRUE(reports().empty());
  advance(1ms);
  ASSERT_TRUE(waitForReports(1));
  advance(5s);
  ASSERT_TRUE(waitForReports(2));
  EXPECT_EQ(reports(), (std::vector<QString>{"0", "0"}));
}

TEST_F(RoomLiveTest, EveryChangeWhileLiveSendsANewerTaskAndLeavingSendsTheDarkTeacherLast) {
  room().startLiveVideo();
  ASSERT_TRUE(waitUntil([&] { return framesOf("mergecontext") == 1; }));
  // The own stream can be placed in a task only once the engine has reported its relay id. The id
  // alone sends no task, so the mute below sends the second.
  native->emitEvent(17,
                    toolkit::EncodableMap{{"uid", "601"},
                                          {"streamName", room().localCameraStream()->value()->streamName.toStdString()},
                                          {"relaySN", "rtc://601"}});
  settle();
  room().muteLocalAudioStream(true);
  ASSERT_TRUE(waitUntil([&] { return framesOf("mergecontext") == 2; }));
  server->sendUserContext({"7", "甲", 0, {{"camera", "cam7", 1, "r7"}}});
  ASSERT_TRUE(waitUntil([&] { return framesOf("mergecontext") == 3; }));
  const QList<QJsonObject> tasks = server->mergeTasks();
  const int first = tasks[0].value("input").toArray().isEmpty() ? -1 : 0;
  EXPECT_EQ(first, -1);  // no relay id yet: nothing placed
  const QJsonArray afterMute = tasks[1].value("input").toArray();
  ASSERT_EQ(afterMute.size(), 2);
  EXPECT_FALSE(afterMute[1].toObject().value("enable_audio").toBool());
  const QJsonArray withUser = tasks[2].value("input").toArray();
  ASSERT_EQ(withUser.size(), 4);
  // A remote user brings the input from two entries to four, and each newer task raises ver by
  // one.
  EXPECT_EQ(withUser[3].toObject().value("ver").toInt(), afterMute[1].toObject().value("ver").toInt() + 1);

  room().leaveRoom();
  ASSERT_TRUE(waitUntil([&] { return framesOf("mergecontext") == 4 && framesOf("leave") == 1; }));
  const QJsonArray leaving = server->mergeTasks().last().value("input").toArray();
  // The offline image now stands at index 1, where the mute showed before, and an entry with its
  // video off follows it.
  EXPECT_EQ(leaving[1].toObject().value("sid").toString().endsWith(QStringLiteral("_offlineIconImage")), true);
  EXPECT_FALSE(leaving[2].toObject().value("enable_video").toBool());
  // The last task goes out before the leave.
  const auto& frames = server->frames();
  const auto position = [&frames](const char* subtype) {
    // The last match counts, since earlier tasks also precede the leave and would prove nothing.
    int last = -1;
    for (int i = 0; i < frames.size(); ++i) {
      if (frames[i].subtype() == QLatin1String(subtype)) last = i;
    }
    return last;
  };
  EXPECT_LT(position("mergecontext"), position("leave"));
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(reports().back(), QStringLiteral("1"));
}

TEST_F(RoomLiveTest, StoppingSendsTheEmptyTaskAndTheRoomContextAndReportsTheEnd) {
  room().startLiveVideo();
  room().stopLiveVideo();
  ASSERT_TRUE(waitUntil([&] { return framesOf("mergecontext") == 2 && framesOf("roomcontext") == 2; }));
  EXPECT_EQ(server->framesOf(QStringLiteral("mergecontext")).last().json.value("mergecontext").toString(), QString());
  EXPECT_FALSE(lastRoomContext().value("living").toBool());
  ASSERT_TRUE(waitForReports(1));
  // The clock has not moved since the start, so no periodic "0" was due. The 10 s afterwards would
  // hold two reports if the timer still ran.
  EXPECT_EQ(reports(), (std::vector<QString>{"1"}));
  advance(10s);
  EXPECT_EQ(reports().size(), 1u);
}

TEST_F(RoomLiveTest, LeavingReportsTheEndOfThePushEvenWhenTheClassNeverWentLive) {
  room().leaveRoom();
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(reports(), (std::vector<QString>{"1"}));
  EXPECT_EQ(framesOf("mergecontext"), 0);
}

TEST_F(RoomLiveTest, ASignOutCodeFromTheBackendEndsTheClass) {
  // The code arrives in the reply to the first periodic report, five seconds after the start. The
  // room then leaves by itself, which empties the own tile and stops the timers.
  backend->setReply(QStringLiteral("/Teacher/upFlowStatus"), {testing::FakeBackend::Mode::errnoText, "900004"});
  room().startLiveVideo();
  advance(5s);
  ASSERT_TRUE(waitUntil([&] { return framesOf("leave") == 1; }));
  EXPECT_FALSE(room().didLoadRtcEngine());
  EXPECT_EQ(room().localCameraStream()->value(), nullptr);
  EXPECT_EQ(room().runningTimerCount(), 0);
}

}  // namespace
}  // namespace kelvo::classroom
