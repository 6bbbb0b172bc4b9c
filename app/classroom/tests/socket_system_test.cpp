// The signalling client against the fake signalling server over TLS on loopback.
#include "classroom/signalling/bounded_json.h"
#include "classroom/signalling/frame_log_form.h"
#include "classroom/signalling/socket_system.h"
#include "kelvo_testing/background_process.h"
#include "kelvo_testing/ports.h"
#include "kelvo_testing/test_certificates.h"
#include "room_fixture.h"
#include "core/services/preferences.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

using testing::FakeSignallingServer;

// Every test starts with a fresh, unopened client and ends by disposing the current one. The
// listener appends to events as the loop delivers frames, so a test sends something, spins the
// loop with waitUntil and then reads events, client->status() or the log. Timers run on the fake
// clock while sockets run in real time, so a test first waits for the traffic and then advances
// the clock.
class SocketSystemTest : public testing::SignallingTest {
protected:
  void SetUp() override {
    SignallingTest::SetUp();
    client = new SocketSystem();
    // The listener captures the fixture, so a client that replaces this one needs a listener of
    // its own before it is opened; several tests below do that.
    client->setListener([this](SocketListenerType type, const SocketEventPayload& payload) {
      events.emplace_back(type, payload);
    });
  }
  void TearDown() override {
    // The client has to be disposed before the base class tears down, because that step waits
    // until SocketSystem::instanceCount() is back to zero and fails the test otherwise.
    if (client) client->dispose();
    SignallingTest::TearDown();
  }
  // The join is requested in the same turn as the open, before the connection can stand. The
  // client has to hold it back until it can be sent.
  void openAndJoin() {
    client->open();
    client->joinRoom(roomModel);
  }
  int count(SocketListenerType type) const {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [type](const auto& e) { return e.first == type; }));
  }
  // The count is cumulative: it covers every frame of this subtype since the server started or
  // since clearFrames(). Waiting for the second keep-alive therefore means asking for 2, not for 1
  // more.
  bool waitForFrames(const char* subtype, int count) {
    return waitUntil([&] { return server->framesOf(QLatin1String(subtype)).size() >= count; });
  }
  // Real time for loopback traffic that should not come.
  static void pause() { testing::spinUntil([] { return false; }, 200); }

  // User 601 in room c1_2023_5_4_9_30_0, the ids that the expected join frame spells out. The host
  // command test changes roomInfo->host after the join and expects the client to notice.
  RoomModel roomModel = makeRoom();
  // Ended through dispose() and not with delete. A test that needs a second connection disposes
  // this client and assigns a new one, which TearDown then disposes.
  SocketSystem* client = nullptr;
  // Events in order of arrival. The alternative held by the payload depends on the type: joinRoom
  // carries the user list, createRoom a bool, updateUserInfo a user pointer, userLeaveRoom the
  // user id, and error either a SocketStatus or nothing.
  std::vector<std::pair<SocketListenerType, SocketEventPayload>> events;
};

TEST_F(SocketSystemTest, AJoinSentBeforeTheConnectionStandsGoesOutOnceItDoes) {
  openAndJoin();
  // No turn of the event loop has run since open(), so the status cannot have moved on yet.
  EXPECT_EQ(client->status(), SocketStatus::connecting);
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  // The text is compared whole, so the order of the keys counts as well as their values. Being the
  // first frame, it also shows that nothing was sent ahead of the join.
  EXPECT_EQ(server->frames().first().text,
            QStringLiteral(R"({"type":"message","subtype":"join","userId":"601","roomId":"c1_2023_5_4_9_30_0"})"));
  EXPECT_EQ(client->status(), SocketStatus::connectSuccess);
  EXPECT_TRUE(logged(QStringLiteral("open websocket, url: wss://") + server->host() + QStringLiteral("/rtc")));
}

TEST_F(SocketSystemTest, WithoutAnyFrameFor30SecondsTheListenerGetsAnErrorAndAnyFrameStopsThatTimer) {
  server->setMode(FakeSignallingServer::Mode::silent);
  openAndJoin();
  // The clock stands still until the join has reached the server, so the steps of 29 and 1 seconds
  // below measure the 30 second limit with the join under way.
  ASSERT_TRUE(waitForFrames("join", 1));
  time.clock.advance(std::chrono::seconds(29));
  EXPECT_EQ(count(SocketListenerType::error), 0);
  time.clock.advance(std::chrono::seconds(1));
  ASSERT_EQ(count(SocketListenerType::error), 1);
  // A timeout carries no status in its payload. This sets it apart from a lost or refused
  // connection, which reports SocketStatus::connectFailed.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(events.back().second));

  events.clear();
  client->joinRoom(roomModel);
  // Even a frame that does not parse proves that the server is there: it moves the status to
  // connectSuccess and ends the wait for an answer.
  server->sendText(QStringLiteral("not json at all"));
  ASSERT_TRUE(waitUntil([&] { return client->status() == SocketStatus::connectSuccess; }));
  // 31 seconds is past the 30 second limit, so a timer still running from the second join would
  // have fired here.
  time.clock.advance(std::chrono::seconds(31));
  EXPECT_EQ(count(SocketListenerType::error), 0);
}

TEST_F(SocketSystemTest, KeepAliveEveryTwoSecondsFromTheJoinReplyNotDoubledByASecondReply) {
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  // 1999 ms is one short of the period. The real pause gives a frame sent too early time to reach
  // the server, and the next single millisecond completes the 2000.
  time.clock.advance(std::chrono::milliseconds(1999));
  pause();
  EXPECT_EQ(server->framesOf(QStringLiteral("keepalive")).size(), 0);
  time.clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitForFrames("keepalive", 1));
  // A second reply is not handed on and starts no second keep-alive.
  server->sendJoinReply({});
  ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("a further join reply, ignored")); }));
  EXPECT_EQ(count(SocketListenerType::joinRoom), 1);
  // The first keep-alive went out at 2 seconds, so at 4 seconds the total has to be 2. A second
  // timer started by the extra reply would make it 3, and the pause leaves time for that frame to
  // arrive.
  time.clock.advance(std::chrono::seconds(2));
  ASSERT_TRUE(waitForFrames("keepalive", 2));
  pause();
  EXPECT_EQ(server->framesOf(QStringLiteral("keepalive")).size(), 2);
  EXPECT_EQ(server->framesOf(QStringLiteral("keepalive")).last().text,
            QStringLiteral(R"({"type":"message","subtype":"keepalive"})"));
  // Neither the client's nor the server's keep-alive is logged.
  server->sendKeepAlive();
  pause();
  // This searches the whole log of the test, so it covers the two frames sent by the client as
  // well as the one just received.
  EXPECT_FALSE(logged(QStringLiteral("keepalive")));
}

TEST_F(SocketSystemTest, TheServerClosingReportsAFailedConnectionButNotAfterLeaving) {
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  server->closeConnections();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::error) == 1; }));
  EXPECT_EQ(std::get<SocketStatus>(events.back().second), SocketStatus::connectFailed);
  EXPECT_EQ(client->status(), SocketStatus::connectFailed);
  // The number sent so far is the baseline. The 10 seconds that follow would hold five periods of
  // 2 seconds, so a keep-alive timer that outlived its connection would raise it.
  const int keepAlives = static_cast<int>(server->framesOf(QStringLiteral("keepalive")).size());
  time.clock.advance(std::chrono::seconds(10));
  pause();
  EXPECT_EQ(server->framesOf(QStringLiteral("keepalive")).size(), keepAlives);

  // The second half needs a connection that has not failed, so it starts over with a new client.
  // Clearing events afterwards drops the error of the first half, which the final count would
  // otherwise include.
  client->dispose();
  client = new SocketSystem();
  events.clear();
  client->setListener(
      [this](SocketListenerType type, const SocketEventPayload& payload) { events.emplace_back(type, payload); });
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  // The leave is sent first and the connection closed right after it, without a wait. The server
  // must still receive the leave frame, so closing may not discard what is waiting to be sent.
  client->leaveRoom();
  client->close();
  ASSERT_TRUE(waitForFrames("leave", 1));
  ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
  pause();
  // The connection has ended here too, but at the client's own request: the status becomes closed
  // and the listener hears of no error.
  EXPECT_EQ(count(SocketListenerType::error), 0);
  EXPECT_EQ(client->status(), SocketStatus::closed);
}

TEST_F(SocketSystemTest, ARefusedConnectionFailsAtOnceAndSendsNothingAfterwards) {
  server->setMode(FakeSignallingServer::Mode::refuse);
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::error) >= 1; }));
  EXPECT_EQ(client->status(), SocketStatus::connectFailed);
  // Sending on a failed connection must neither queue the frame nor connect again. The server
  // accepts connections from the next line on, so either would show up as a frame during the
  // pause.
  client->stopMergeContext();
  server->setMode(FakeSignallingServer::Mode::answer);
  pause();
  EXPECT_TRUE(server->frames().isEmpty());
}

TEST_F(SocketSystemTest, StoppingTheMergeSendsTheEmptyTextAndContextsArriveWithTheirNames) {
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  client->stopMergeContext();
  ASSERT_TRUE(waitForFrames("mergecontext", 1));
  // The type is mergecontext here, where join and keep-alive frames have the type message.
  // Stopping sends the key with an empty string and does not leave it out.
  EXPECT_EQ(server->framesOf(QStringLiteral("mergecontext")).first().text,
            QStringLiteral(R"({"type":"mergecontext","subtype":"mergecontext","mergecontext":""})"));

  // The join is already answered, yet this frame is logged as dropped for lacking a user list and
  // not as a further reply: the form is checked before the question whether a reply is still due.
  server->sendText(QStringLiteral(R"({"subtype":"join","retCode":0,"users":7})"));
  server->sendText(QStringLiteral("[]"));
  server->sendText(QStringLiteral("null"));
  server->sendText(QStringLiteral(R"({"subtype":"context","userId":"9","context":"!!"})"));
  server->sendUserContext({"7", "李同学", 0, {{"window", "w7", 3, "r"}}});
  server->sendUserLeft(QStringLiteral("7"));
  // Frames arrive in the order they were sent, so once the last one has been reported, all those
  // before it have been handled and the indexes below are settled.
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::userLeaveRoom) == 1; }));
  ASSERT_EQ(count(SocketListenerType::updateUserInfo), 2);
  // events[0] is the join. The context of user 9 cannot be read but is still reported, with a null
  // user, so a listener has to check the pointer. The malformed join reply, the empty list and the
  // null before it add no event.
  EXPECT_EQ(std::get<RoomUserPtr>(events[1].second), nullptr);
  const RoomUserPtr user = std::get<RoomUserPtr>(events[2].second);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->nickname, QStringLiteral("李同学"));
  // A stream sent as "window" arrives as StreamMode::screen.
  EXPECT_EQ(user->streams.at(0)->value()->streamMode, StreamMode::screen);
  EXPECT_EQ(std::get<QString>(events[3].second), QStringLiteral("7"));
  EXPECT_TRUE(logged(QStringLiteral("receive null message: null")));
  EXPECT_TRUE(logged(QStringLiteral("dropped frame (a join reply without a user list)")));
}

TEST_F(SocketSystemTest, HostCommandsCountOnlyFromTheKnownHostToThisUser) {
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  struct Case {
    const char* host;
    const char* from;
    const char* to;
    const char* content;
    std::optional<SocketListenerType> told;
  };
  // A command counts when a host is known, the sender is that host, the receiver is user 601 and
  // the content is one of four words. The first case has an empty host and an empty sender: they
  // are equal, but an unknown host may not match. The last three each break one other condition.
  const std::vector<Case> cases{
      {"", "", "601", "kickout", std::nullopt},
      {"h1", "h1", "601", "kickout", SocketListenerType::onUserKickout},
      {"h1", "h1", "601", "stop_mic", SocketListenerType::onStopUserMic},
      {"h1", "h1", "601", "stop_camera", SocketListenerType::onStopUserCamera},
      {"h1", "h1", "601", "stop_share", SocketListenerType::onStopUserShare},
      {"h1", "7", "601", "kickout", std::nullopt},
      {"h1", "h1", "7", "kickout", std::nullopt},
      {"h1", "h1", "601", "dance", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.from + " " + c.to + " " + c.content);
    // Changed without another join: the client is expected to compare the sender with the host as
    // it is when the message arrives.
    roomModel.roomInfo->host = QLatin1String(c.host);
    events.clear();
    logLines.clear();
    server->sendMessage(QLatin1String(c.from), QLatin1String(c.to), QLatin1String(c.content));
    server->sendKeepAlive();
    // Either sign shows that the message was read. The log was cleared for this round, so a line
    // from an earlier case cannot end the wait.
    ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("onData")) || !events.empty(); }));
    pause();
    if (c.told) {
      // Exactly one event: the command is told once, and the keep-alive sent behind it tells the
      // listener nothing.
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].first, *c.told);
    } else {
      EXPECT_TRUE(events.empty());
      // Without this line an empty event list might only mean that the message never arrived. The
      // log shows that it was received and then turned down.
      EXPECT_TRUE(logged(QStringLiteral("收到自定义消息")));
    }
  }
}

TEST_F(SocketSystemTest, TwoJoinRepliesInOneReadAnswerTheJoinOnce) {
  server->setRoomUsers({{"7", "学生", 0, {{"camera", "cam7", 1, ""}}}});
  server->setJoinRepliesPerJoin(2);
  openAndJoin();
  // The log line belongs to the second reply, so once it is there both have been handled and the
  // count of 1 is final.
  ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral("a further join reply, ignored")); }));
  EXPECT_EQ(count(SocketListenerType::joinRoom), 1);
  EXPECT_EQ(std::get<std::vector<RoomUserPtr>>(events.front().second).size(), 1u);
}

TEST_F(SocketSystemTest, OnlyAJoinOrCreateReplyWithANumericRetCodeCountsAndTheRealReplyIsTakenAfterBadOnes) {
  // In silent mode the join stays unanswered, so the only replies are the ones sent by hand below.
  server->setMode(FakeSignallingServer::Mode::silent);
  openAndJoin();
  ASSERT_TRUE(waitForFrames("join", 1));
  // 2001 ones in 4003 characters, long enough for the log to shorten the frame.
  const QString longList = QStringLiteral("[") + QStringLiteral("1,").repeated(2000) + QStringLiteral("1]");
  struct Case {
    QString frame;
    const char* problem;
  };
  // Each frame fails on one check, and the message names it. A missing, null or quoted retCode is
  // not numeric, and users given as an object is not a list even when retCode is fine. The create
  // replies fail on retCode alone.
  const std::vector<Case> bad{
      {R"({"type":"message","subtype":"join","users":[1,"a",null]})", "a join reply without a numeric retCode"},
      {R"({"type":"message","subtype":"join","retCode":null,"users":[]})", "a join reply without a numeric retCode"},
      {R"({"type":"message","subtype":"join","retCode":"0","users":[]})", "a join reply without a numeric retCode"},
      {R"({"type":"message","subtype":"join","retCode":0,"users":{"7":{}}})", "a join reply without a user list"},
      {R"({"type":"message","subtype":"create"})", "a create reply without a 32-bit integer retCode"},
      {R"({"type":"message","subtype":"create","retCode":null})", "a create reply without a 32-bit integer retCode"},
      {R"({"type":"message","subtype":"create","retCode":[0]})", "a create reply without a 32-bit integer retCode"},
      {R"({"type":"message","subtype":"create","retCode":"ok"})", "a create reply without a 32-bit integer retCode"},
      {R"({"type":"message","subtype":"create","retCode":)" + longList + "}",
       "a create reply without a 32-bit integer retCode"},
  };
  for (const Case& c : bad) server->sendText(c.frame);
  server->sendKeepAlive();
  ASSERT_TRUE(waitUntil([&] { return client->status() == SocketStatus::connectSuccess; }));
  // The keep-alive came after every bad reply: all of them have been read.
  server->sendCreate(0);
  server->sendJoinReply({{"7", "学生", 0, {{"camera", "cam7", 1, ""}}}});
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  ASSERT_EQ(count(SocketListenerType::createRoom), 1);
  // The two events are the good create reply and the good join reply, in that order, which is why
  // front() holds the bool and back() the users.
  EXPECT_EQ(events.size(), 2u) << "no bad reply was handed on";
  const auto& users = std::get<std::vector<RoomUserPtr>>(events.back().second);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users.front()->userId, QStringLiteral("7"));
  EXPECT_TRUE(std::get<bool>(events.front().second));
  // Had a bad reply been counted as the answer to the join, the real one would have been logged as
  // a further reply and ignored.
  EXPECT_FALSE(logged(QStringLiteral("a further join reply")));
  for (const Case& c : bad) {
    SCOPED_TRACE(c.frame.left(80).toStdString());
    const QString line = QStringLiteral("dropped frame (%1): %2")
                             .arg(QLatin1String(c.problem), signalling::frameLogForm(c.frame.toUtf8()));
    // Each bad frame leaves exactly one log line, with its reason and the frame in its log form.
    EXPECT_EQ(logLines.filter(line).size(), 1);
  }
  // The last frame holds the long list. Its log line ends with the full size; the frame is plain
  // ASCII, so its number of characters equals its number of bytes.
  EXPECT_TRUE(logged(QStringLiteral("... (%1 bytes)").arg(bad.back().frame.size())));
  // The keep-alive started with the real reply.
  time.clock.advance(std::chrono::seconds(2));
  EXPECT_TRUE(waitForFrames("keepalive", 1));
}

TEST_F(SocketSystemTest, ACreateReplyCountsOnlyWithAnIntegerRetCodeAndOnlyOnceWhileTheJoinAwaitsItsAnswer) {
  server->setMode(FakeSignallingServer::Mode::silent);
  // The code is pasted in as raw JSON, so a string value has to bring its own quotes, as in
  // R"("0")".
  const auto create = [](const QString& retCode) {
    return QStringLiteral(R"({"type":"message","subtype":"create","retCode":%1})").arg(retCode);
  };
  // Sends `frames`, then a marker frame, and waits until the client has read them all.
  int markers = 0;
  // The marker is sent last and frames are read in order, so its log line means the earlier ones
  // are done. Numbering the markers keeps the line of a previous call from ending this wait at
  // once.
  const auto deliver = [&](const QStringList& frames) {
    for (const QString& frame : frames) server->sendText(frame);
    const QString marker = QStringLiteral(R"({"type":"message","subtype":"marker%1"})").arg(++markers);
    server->sendText(marker);
    return waitUntil([&] { return logged(QStringLiteral("onData: ") + marker); });
  };
  // Counts over the whole test and not since the last call, so later steps compare with a number
  // taken beforehand.
  const auto ignored = [&](const QString& frame) {
    return logLines.filter(QStringLiteral("a create reply that answers no join of ours, ignored: ") +
                           signalling::frameLogForm(frame.toUtf8()))
        .size();
  };
  const auto dropped = [&](const QString& frame) {
    return logLines.filter(QStringLiteral("dropped frame (a create reply without a 32-bit integer retCode): ") +
                           signalling::frameLogForm(frame.toUtf8()))
        .size();
  };

  // Connected, with no join of ours under way: even a good reply answers nothing.
  client->open();
  // The server can only send to a client that is connected, and without a join there is no reply
  // to wait for instead.
  ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 1; }));
  ASSERT_TRUE(deliver({create(QStringLiteral("0")), create(QStringLiteral("1"))}));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(ignored(create(QStringLiteral("0"))), 1);
  EXPECT_EQ(ignored(create(QStringLiteral("1"))), 1);

  // Our join awaits its answer. Numbers that are not a 32-bit integer are no answer.
  client->joinRoom(roomModel);
  ASSERT_TRUE(waitForFrames("join", 1));
  // The list holds fractions, values past 64 and 32 bits, and other JSON types. 2147483648 and
  // -2147483649 lie just one outside the 32-bit range. 0.0 and 1e2 have whole values but are not
  // written as integers, so the spelling decides and not the value after conversion to a double.
  const QStringList notIntegers{QStringLiteral("1.5"),
                                QStringLiteral("1e308"),
                                QStringLiteral("-1e308"),
                                QStringLiteral("9223372036854775808"),
                                QStringLiteral("18446744073709551615"),
                                QStringLiteral("2147483648"),
                                QStringLiteral("-2147483649"),
                                QStringLiteral("0.0"),
                                QStringLiteral("1e2"),
                                QStringLiteral(R"("0")"),
                                QStringLiteral("true"),
                                QStringLiteral("null"),
                                QStringLiteral("{}")};
  QStringList frames;
  for (const QString& code : notIntegers) frames << create(code);
  ASSERT_TRUE(deliver(frames));
  EXPECT_TRUE(events.empty());
  for (const QString& frame : frames) {
    SCOPED_TRACE(frame.toStdString());
    EXPECT_EQ(dropped(frame), 1);
  }

  // An integer in range answers it, once per join, whatever it says.
  struct Answer {
    const char* retCode;
    bool created;
  };
  // Only zero means created, and -0 is zero. The two large values are the ends of the 32-bit
  // range, which are still valid answers even though they report failure.
  const Answer answers[] = {{"0", true},           {"1", false},           {"-1", false},
                            {"2147483647", false}, {"-2147483648", false}, {"-0", true}};
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.retCode);
    events.clear();
    // Each join opens the way for one more create reply, so every round needs its own.
    client->joinRoom(roomModel);
    const QString first = create(QLatin1String(answer.retCode));
    const QString second = create(QStringLiteral("0"));
    // In the first round both frames have the same text. The number still rises by exactly one,
    // because the first is taken as the answer and only the second is ignored.
    const int ignoredBefore = ignored(second);
    ASSERT_TRUE(deliver({first, second}));
    ASSERT_EQ(count(SocketListenerType::createRoom), 1);
    EXPECT_EQ(std::get<bool>(events.front().second), answer.created);
    EXPECT_EQ(ignored(second), ignoredBefore + 1) << "a second reply to the same join";
  }

  // Once the join is answered, a create reply answers nothing either.
  events.clear();
  // Taken before the join reply, because the rounds above have already logged this same frame as
  // ignored several times.
  const int before = ignored(create(QStringLiteral("0")));
  server->sendJoinReply({});
  ASSERT_TRUE(deliver({create(QStringLiteral("0"))}));
  ASSERT_EQ(count(SocketListenerType::joinRoom), 1);
  EXPECT_EQ(count(SocketListenerType::createRoom), 0);
  EXPECT_EQ(ignored(create(QStringLiteral("0"))), before + 1);
}

TEST_F(SocketSystemTest, AMessageOverTheLimitClosesTheConnectionAsAFailedOneWhetherOneFrameOrMany) {
  struct Case {
    const char* name;
    quint64 frameSize;
  };
  // One byte over the limit. With a frame size of four times the limit it travels as a single
  // frame, and with 64 KiB it is split, so the limit has to hold for the assembled message and not
  // just for one frame.
  const qsizetype tooLarge = static_cast<qsizetype>(SocketSystem::maxIncomingBytes) + 1;
  for (const Case& c : {Case{"one frame", 4 * SocketSystem::maxIncomingBytes}, Case{"frames of 64 KiB", 64 * 1024}}) {
    SCOPED_TRACE(c.name);
    server->setOutgoingFrameSize(c.frameSize);
    openAndJoin();
    ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
    server->sendText(QString(tooLarge, QLatin1Char('x')));
    ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::error) == 1; }));
    EXPECT_EQ(std::get<SocketStatus>(events.back().second), SocketStatus::connectFailed);
    EXPECT_TRUE(logged(QStringLiteral("refused a message of more than %1 bytes").arg(SocketSystem::maxIncomingBytes)));
    pause();
    // Refusing the message also ends the connection. That closing must not be reported as a second
    // failure.
    EXPECT_EQ(count(SocketListenerType::error), 1);
    // Nothing of the refused text may reach the log, only the line that states the limit.
    EXPECT_FALSE(logged(QStringLiteral("xxxxxxxxxx")));
    client->dispose();
    client = new SocketSystem();
    events.clear();
    logLines.clear();
    client->setListener(
        [this](SocketListenerType type, const SocketEventPayload& payload) { events.emplace_back(type, payload); });
  }
  // A message at the limit is taken.
  server->setOutgoingFrameSize(64 * 1024);
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  // The text around the padding takes 28 characters, 26 before it and 2 after it, so the whole
  // message is exactly maxIncomingBytes long. The assertion below catches a change to the wrapper
  // that forgets this number.
  const QString atLimit = QStringLiteral(R"({"subtype":"other","pad":")") +
                          QString(static_cast<qsizetype>(SocketSystem::maxIncomingBytes) - 28, QLatin1Char('y')) +
                          QStringLiteral(R"("})");
  ASSERT_EQ(atLimit.size(), static_cast<qsizetype>(SocketSystem::maxIncomingBytes));
  server->sendText(atLimit);
  ASSERT_TRUE(waitUntil([&] { return logged(QStringLiteral(R"(onData: {"subtype":"other","pad":"yyy)")); }));
  EXPECT_EQ(count(SocketListenerType::error), 0);
  // Its log line shows the start and the size.
  for (const QString& line : logLines) EXPECT_LE(line.size(), signalling::maxLoggedCharacters + 200);
  EXPECT_TRUE(logged(QStringLiteral("... (%1 bytes)").arg(SocketSystem::maxIncomingBytes)));
}

TEST_F(SocketSystemTest, DeeplyNestedAndBinaryFramesAreRefusedWithALogLineAndTheConnectionStays) {
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; }));
  // 140000 levels of 5 opening and 1 closing characters around an empty object make 840002 bytes.
  // The frame has to stay within the size limit, or it would be refused for its size and the
  // connection closed.
  const QString deep = QStringLiteral(R"({"a":)").repeated(140000) + QStringLiteral("{}") +
                       QStringLiteral("}").repeated(140000);
  server->sendText(deep);
  // The length is passed explicitly because the data begins with a zero byte, at which QByteArray
  // would otherwise stop reading.
  server->sendBinary(QByteArray("\x00\x01binary", 8));
  // A good frame behind the two refused ones: its event shows that both have been handled and that
  // the connection still delivers.
  server->sendUserContext({"7", "学生", 0, {{"camera", "cam7", 1, ""}}});
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::updateUserInfo) == 1; }));
  EXPECT_TRUE(logged(QStringLiteral("dropped frame (nested deeper than %1 levels)").arg(signalling::maxNestingDepth)));
  EXPECT_TRUE(logged(QStringLiteral("... (%1 bytes)").arg(deep.size())));
  EXPECT_TRUE(logged(QStringLiteral("binary frame of 8 bytes not supported")));
  EXPECT_EQ(count(SocketListenerType::error), 0);
  EXPECT_EQ(client->status(), SocketStatus::connectSuccess);
}

TEST_F(SocketSystemTest, OneFailedConnectionIsReportedOnce) {
  struct Case {
    const char* name;
    FakeSignallingServer::Mode mode;
    std::chrono::seconds wait;
  };
  // In the first case the server closes by itself, so no time has to pass. In the second the 30
  // seconds trigger the timeout, and the closing that follows is a second reason for an error that
  // must stay silent.
  const Case cases[] = {
      {"closed during the join", FakeSignallingServer::Mode::closeOnJoin, std::chrono::seconds(0)},
      {"silent, then closed", FakeSignallingServer::Mode::silent, std::chrono::seconds(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->setMode(c.mode);
    openAndJoin();
    ASSERT_TRUE(waitForFrames("join", 1));
    time.clock.advance(c.wait);
    ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::error) == 1; }));
    server->closeConnections();
    ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 0; }));
    // 31 seconds would set off a join timer left running by the first case, and the pause lets a
    // late report of the closed socket arrive.
    time.clock.advance(std::chrono::seconds(31));
    pause();
    EXPECT_EQ(count(SocketListenerType::error), 1);
    client->dispose();
    client = new SocketSystem();
    events.clear();
    // waitForFrames counts from the start, so the join of this round would satisfy the next one
    // before its client had connected.
    server->clearFrames();
    client->setListener(
        [this](SocketListenerType type, const SocketEventPayload& payload) { events.emplace_back(type, payload); });
  }
}

TEST_F(SocketSystemTest, TheDemoServerProgramAnswersJoinsWithItsStudentsAndPrintsEveryFrame) {
  const testing::TestCertificates& certs = testing::TestCertificates::shared();
  const uint16_t port = testing::freeLoopbackPort();
  testing::BackgroundProcess program({KELVO_FAKE_SIGNALLING_SERVER, certs.serverCertificate.string(),
                                      certs.serverKey.string(), std::to_string(port), "--students", "2"});
  ASSERT_TRUE(program.waitForPort(port)) << program.output();
  // This replaces the address of the fixture's own server, and it must happen before the open. The
  // client already exists since SetUp, so the test relies on the host not being fixed at
  // construction.
  Preferences::instance().setString(QStringLiteral("config/roomServerHost"), QStringLiteral("localhost:%1").arg(port));
  openAndJoin();
  ASSERT_TRUE(waitUntil([&] { return count(SocketListenerType::joinRoom) == 1; })) << program.output();
  const auto users = std::get<std::vector<RoomUserPtr>>(events.front().second);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[1]->nickname, QStringLiteral("学生2"));
  EXPECT_EQ(users[0]->streams.at(0)->value()->streamMode, StreamMode::camera);
  // The program's output comes through another channel than its reply, so the printed join may
  // turn up later than the joinRoom event.
  ASSERT_TRUE(waitUntil([&] { return program.output().find("subtype\":\"join\"") != std::string::npos; }));
  EXPECT_NE(program.output().find("wss://localhost:" + std::to_string(port) + "/rtc"), std::string::npos);
  EXPECT_NE(program.output().find(R"(<- #1 {"type":"message","subtype":"join","userId":"601")"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::classroom
