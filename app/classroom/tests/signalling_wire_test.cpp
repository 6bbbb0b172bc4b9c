// The signalling wire format: the exact frames the classroom sends, and how it
// reads what the server sends, malformed frames included.
#include "classroom/signalling/bounded_json.h"
#include "classroom/signalling/frame_log_form.h"
#include "classroom/signalling/signalling_reader.h"
#include "classroom/signalling/signalling_writer.h"
#include "fake_signalling_server.h"
#include "room_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace kelvo::classroom::signalling {
namespace {

using Kind = IncomingFrame::Kind;

// User 601 in room r1 is the local side in the writer tests; the exact frames below depend on
// these ids and the nickname.
RoomModel room() {
  TCourse course;
  RoomModel model(course, QStringLiteral("王老师"), QStringLiteral("r1"), QStringLiteral("601"));
  return model;
}

// The creation time is fixed so that encoded frames can be compared character by character.
StreamModel stream(const QString& user, const QString& name, StreamMode mode, StreamType type, const QString& relay) {
  StreamModel s;
  s.userId = user;
  s.streamName = name;
  s.streamMode = mode;
  s.streamType = type;
  s.createTime = QStringLiteral("1683190000000");
  s.relaySN = relay;
  return s;
}

QString base64(const QByteArray& json) { return QString::fromLatin1(json.toBase64()); }

// The frames are compared as whole strings, so member order is part of what is checked, and
// reordering the writer's assignments fails here even though the JSON would mean the same.
TEST(SignallingWriterTest, MessagesKeepTheirMemberOrder) {
  EXPECT_EQ(encode(joinMessage(QStringLiteral("601"), QStringLiteral("r1"))),
            R"({"type":"message","subtype":"join","userId":"601","roomId":"r1"})");
  EXPECT_EQ(encode(leaveMessage()), R"({"type":"message","subtype":"leave"})");
  EXPECT_EQ(encode(keepAliveMessage()), R"({"type":"message","subtype":"keepalive"})");
  // The command is JSON text held in a string member, so its quotes arrive escaped. A reader has
  // to parse twice: the frame first, then the text in "message".
  EXPECT_EQ(
      encode(commandMessage(QStringLiteral("7"), HostCommand::stopMic)),
      R"({"type":"message","subtype":"message","to":"7","message":"{\"event\":\"event\",\"content\":\"stop_mic\"}"})");
  EXPECT_EQ(encode(mergeMessage(QByteArray())),
            R"({"type":"mergecontext","subtype":"mergecontext","mergecontext":""})");
}

TEST(SignallingWriterTest, UserContextListsOnlyTheRoomUsersOwnStreamsAndIsBase64OfUtf8) {
  const RoomModel r = room();
  const StreamModel camera = stream("601", "cam", StreamMode::camera, StreamType::audioOnly, "relay1");
  const StreamModel window = stream("601", "share", StreamMode::window, StreamType::videoOnly, "");
  // This stream belongs to user 7 while the room's user is 601, so the writer must leave it out.
  const StreamModel foreign = stream("7", "other", StreamMode::screen, StreamType::videoOnly, "");
  const QByteArray expected =
      R"({"platform":"linux","userId":"601","nickname":"王老师","role":1,"sns":[)"
      R"({"type":"camera","sn":"cam","stream_type":2,"create_time":"1683190000000","relay_sn":"relay1"},)"
      R"({"type":"window","sn":"share","stream_type":3,"create_time":"1683190000000","relay_sn":""}]})";
  // In the streams, audioOnly becomes 2 and videoOnly becomes 3, and the camera is listed before
  // the window. The expected text names linux as the platform, so the comparison holds only where
  // the writer reports that.
  EXPECT_EQ(encode(userContextJson(r, &camera, &window)), expected);
  const auto message = userContextMessage(r, &camera, &window);
  EXPECT_EQ(message["subtype"], "context");
  // The message carries the same bytes as userContextJson, wrapped in Base64. Decoding them and
  // comparing with the UTF-8 text shows that the Chinese nickname survives.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(message["context"].get<std::string>())), expected);
  // With no camera and only a foreign stream, "sns" is written as an empty list and not left out.
  // The reader returns nothing for a context without that list.
  EXPECT_EQ(encode(userContextJson(r, nullptr, &foreign)),
            R"({"platform":"linux","userId":"601","nickname":"王老师","role":1,"sns":[]})");
}

// Unlike the user context, the room context is plain JSON text inside a string member. Only
// livePushAddr is set here, so the two pull addresses show that an unset address is written as
// null rather than as an empty string.
TEST(SignallingWriterTest, RoomContextIsPlainJsonWithBooleansAndNullAddresses) {
  RoomModel r = room();
  r.roomInfo->nickname = QStringLiteral("王老师");
  r.roomInfo->createTime = 1683190000000;
  r.roomInfo->livePushAddr = QStringLiteral("rtmp://push/1");
  r.roomInfo->living.set(true);
  EXPECT_EQ(
      encode(roomContextMessage(r)),
      R"({"type":"message","subtype":"roomcontext","userId":"601","context":"{\"host\":\"601\",)"
      R"(\"nickname\":\"王老师\",\"create_time\":1683190000000,\"topic\":\"\",\"living\":true,)"
      R"(\"all_audio_mute\":false,\"livePushAddr\":\"rtmp://push/1\",\"livePullAddr\":null,\"livePullFlvAddr\":null}"})");
}

TEST(SignallingReaderTest, UserContextsOfOtherClientsAreReadWithTheirStreams) {
  using testing::FakeSignallingServer;
  // The third stream has stream_type 9, which matches no stream type. It alone is dropped, so the
  // user is still read, with two streams instead of three.
  const FakeSignallingServer::User user{
      "7", "李同学", 1,
      {{"camera", "cam7", 1, "rtc://7"}, {"window", "win7", 3, QString()}, {"camera", "bad", 9, ""}}};
  const RoomUserPtr read = readUserContext(QStringLiteral("7"), FakeSignallingServer::contextOf(user));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->nickname, QStringLiteral("李同学"));
  ASSERT_EQ(read->streams.size(), 2u);
  const StreamPtr camera = read->streams[0]->value();
  EXPECT_EQ(camera->streamMode, StreamMode::camera);
  // Streams take role and nickname from the user around them: role 1 becomes compere, and the
  // nickname is copied to the camera stream although its own entry has none.
  EXPECT_EQ(camera->clientRole, ClientRole::compere);
  EXPECT_EQ(camera->nickname, QStringLiteral("李同学"));
  EXPECT_EQ(camera->relaySN, QStringLiteral("rtc://7"));
  const StreamPtr window = read->streams[1]->value();
  // A stream sent as "window" is read back as StreamMode::screen, so the mode does not survive a
  // round trip. A null relay address is read as no value, not as empty text.
  EXPECT_EQ(window->streamMode, StreamMode::screen);
  EXPECT_EQ(window->streamType, StreamType::videoOnly);
  EXPECT_FALSE(window->relaySN.has_value());
}

TEST(SignallingReaderTest, UnreadableUserContextsReadToNothing) {
  struct Case {
    const char* name;
    QString userId;
    QString context;
  };
  // Each case spoils one thing, and a single unreadable part at this level discards the whole
  // user. A role that is present must be a number in range: 4 is too high, and the text "1" is
  // refused although the number 1 is accepted.
  const std::vector<Case> cases{
      {"empty context", "7", ""},
      {"empty user id", "", base64(R"({"sns":[]})")},
      {"not Base64", "7", "%%%"},
      {"not JSON", "7", base64("hello")},
      {"empty object", "7", base64("{}")},
      {"a list", "7", base64("[1]")},
      {"sns not a list", "7", base64(R"({"sns":{}})")},
      {"no sns", "7", base64(R"({"nickname":"a"})")},
      {"role out of range", "7", base64(R"({"role":4,"sns":[]})")},
      {"role of another kind", "7", base64(R"({"role":"1","sns":[]})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readUserContext(c.userId, c.context), nullptr);
  }
  // A missing role, unlike a bad one, is allowed and reads as guest. stream_type 4 is still a
  // known type, with neither audio nor video.
  const RoomUserPtr guest =
      readUserContext(QStringLiteral("7"), base64(R"({"sns":[{"sn":"a","type":"camera","stream_type":4}]})"));
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->streams.at(0)->value()->clientRole, ClientRole::guest);
  EXPECT_EQ(guest->streams.at(0)->value()->streamType, StreamType::noneAudioNorVideo);
}

TEST(SignallingReaderTest, FramesOfEveryKind) {
  struct Case {
    const char* frame;
    Kind kind;
  };
  // A non-null "error" decides the kind before the subtype does, while a null one is ignored.
  // retCode must be an integer that fits in 32 bits: 2147483647 is accepted, 2147483648 is not,
  // and fractions, text and booleans are refused. A subtype that is unknown or not text gives
  // other, whereas a known subtype with a missing or mistyped required member gives invalid.
  const std::vector<Case> cases{
      {"", Kind::invalid},
      {"not json", Kind::invalid},
      {"null", Kind::nullMessage},
      {"[1,2]", Kind::invalid},
      {"42", Kind::invalid},
      {R"({"error":"denied","subtype":"join","users":[]})", Kind::errorMessage},
      {R"({"error":null,"subtype":"keepalive"})", Kind::keepAlive},
      {R"({"subtype":"create","retCode":0})", Kind::create},
      {R"({"subtype":"create","retCode":2147483647})", Kind::create},
      {R"({"subtype":"create","retCode":-2147483648})", Kind::create},
      {R"({"subtype":"create","retCode":3.5})", Kind::invalid},
      {R"({"subtype":"create","retCode":1e308})", Kind::invalid},
      {R"({"subtype":"create","retCode":9223372036854775808})", Kind::invalid},
      {R"({"subtype":"create","retCode":2147483648})", Kind::invalid},
      {R"({"subtype":"create"})", Kind::invalid},
      {R"({"subtype":"create","retCode":null})", Kind::invalid},
      {R"({"subtype":"create","retCode":"0"})", Kind::invalid},
      {R"({"subtype":"create","retCode":[0]})", Kind::invalid},
      {R"({"subtype":"create","retCode":false})", Kind::invalid},
      {R"({"subtype":"join","retCode":0,"users":[]})", Kind::join},
      {R"({"subtype":"join","retCode":0})", Kind::invalid},
      {R"({"subtype":"join","retCode":0,"users":"all"})", Kind::invalid},
      {R"({"subtype":"join","users":[]})", Kind::invalid},
      {R"({"subtype":"join","retCode":"0","users":[]})", Kind::invalid},
      {R"({"subtype":"leave","userId":"7"})", Kind::leave},
      {R"({"subtype":"leave","userId":7})", Kind::invalid},
      {R"({"subtype":"context","userId":"7","context":""})", Kind::context},
      {R"({"subtype":"roomcontext","context":"{\"host\":\"7\"}"})", Kind::roomContext},
      {R"({"subtype":"roomcontext","context":{"host":"7"}})", Kind::invalid},
      {R"({"subtype":"message","message":5})", Kind::message},
      {R"({"subtype":"unknown"})", Kind::other},
      {R"({"subtype":7})", Kind::other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    // Only the kind is compared here, so the accepted create frames say nothing yet about success;
    // the two checks after the loop cover that.
    EXPECT_EQ(readFrame(QByteArray(c.frame)).kind, c.kind);
  }
  // A create frame is valid with any 32-bit code, but only 0 among the codes checked here, 0 and
  // 3, means that the room was created.
  EXPECT_TRUE(readFrame(R"({"subtype":"create","retCode":0})").created);
  EXPECT_FALSE(readFrame(R"({"subtype":"create","retCode":3})").created);

}

TEST(SignallingReaderTest, JoinRepliesKeepTheReadableUsersInOrder) {
  using testing::FakeSignallingServer;
  // The same context text is inserted for users 8 and 9, so the ids checked below must come from
  // the list entries and not from the context.
  const QString good = FakeSignallingServer::contextOf({"8", "b", 0, {}});
  const QByteArray frame = QStringLiteral(R"({"subtype":"join","retCode":0,"users":[{"userId":"7","context":""},5,)"
                                          R"({"userId":"8","context":"%1"},{"userId":"9","context":"%1"}]})")
                               .arg(good)
                               .toUtf8();
  // The list has four entries. The first has an empty context and the second is the number 5; both
  // are skipped without making the frame invalid, which leaves 8 and 9 in their sent order.
  const IncomingFrame read = readFrame(frame);
  ASSERT_EQ(read.users.size(), 2u);
  EXPECT_EQ(read.users[0]->userId, QStringLiteral("8"));
  EXPECT_EQ(read.users[1]->userId, QStringLiteral("9"));
}

TEST(SignallingReaderTest, RoomContextsCountOnlyTheIntegerOneAsTrue) {
  // living is the integer 1 and reads as true, while all_audio_mute is the boolean true and reads
  // as false. The missing nickname falls back to the host id "7", and a create_time that is not a
  // number becomes 0.
  const IncomingFrame read = readFrame(
      R"({"subtype":"roomcontext","context":"{\"host\":\"7\",\"living\":1,\"all_audio_mute\":true,\"create_time\":\"x\"}"})");
  ASSERT_TRUE(read.roomContext);
  EXPECT_EQ(read.roomContext->nickname, QStringLiteral("7"));
  EXPECT_TRUE(read.roomContext->living);
  EXPECT_FALSE(read.roomContext->allAudioMute);
  EXPECT_EQ(read.roomContext->createTime, 0);
}

TEST(SignallingReaderTest, HostMessagesCarryTheirCommand) {
  struct Case {
    const char* message;
    std::optional<HostCommand> command;
  };
  // A command needs both "event" set to "event" and a known content. The quotes are already
  // escaped because each text is pasted into a JSON string of the outer frame.
  const std::vector<Case> cases{
      {R"({\"event\":\"event\",\"content\":\"kickout\"})", HostCommand::kickout},
      {R"({\"event\":\"event\",\"content\":\"stop_share\"})", HostCommand::stopShare},
      {R"({\"event\":\"other\",\"content\":\"kickout\"})", std::nullopt},
      {R"({\"event\":\"event\",\"content\":\"dance\"})", std::nullopt},
      {R"({\"event\":\"event\",\"content\":3})", std::nullopt},
      {R"(not json)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const IncomingFrame read = readFrame(QStringLiteral(R"({"subtype":"message","from":"h","to":"601","message":"%1"})")
                                             .arg(QLatin1String(c.message))
                                             .toUtf8());
    // An unreadable or unknown command does not spoil the frame: kind and sender are still read,
    // and only the command stays unset.
    EXPECT_EQ(read.kind, Kind::message);
    EXPECT_EQ(read.from, QStringLiteral("h"));
    EXPECT_EQ(read.command, c.command);
  }
}

// Addresses are cut at the query, so the path stays visible for diagnosis while the auth value
// does not reach the log. A merge task is replaced by a short note, and text that is not JSON
// passes through unchanged.
TEST(FrameLogFormTest, AddressesShowNoQueryAndTheMergeTaskOnlyItsSize) {
  RoomModel r = room();
  r.roomInfo->livePushAddr = QStringLiteral("rtmp://push.example/live/x?auth=secret");
  const QString roomContext = frameLogForm(encode(roomContextMessage(r)));
  EXPECT_TRUE(roomContext.contains(QStringLiteral("rtmp://push.example/live/x")));
  EXPECT_FALSE(roomContext.contains(QStringLiteral("auth=secret")));
  const QString merge = frameLogForm(encode(mergeMessage(R"({"output":{"dst":"rtmp://p/x?auth=secret"}})")));
  EXPECT_FALSE(merge.contains(QStringLiteral("auth")));
  EXPECT_TRUE(merge.contains(QStringLiteral("merge task")));
  EXPECT_EQ(frameLogForm("not json"), QStringLiteral("not json"));
}

// An object `depth` levels deep, the innermost one holding `inner`.
QByteArray nested(int depth, const QByteArray& inner = "{}") {
  // The inner object counts as one level, so only depth - 1 wrappers are added: nested(1) is {}
  // and nested(3) is {"a":{"a":{}}}.
  return QByteArray(R"({"a":)").repeated(depth - 1) + inner + QByteArray("}").repeated(depth - 1);
}

TEST(SignallingReaderTest, NestingBeyondTheBoundIsRefusedWhereverItSits) {
  // These two sit on either side of the bound: exactly maxNestingDepth levels must parse, and one
  // more must be refused. The accepted one has no subtype, so its kind is other.
  const QByteArray deepest = nested(maxNestingDepth);
  const QByteArray tooDeep = nested(maxNestingDepth + 1);
  EXPECT_EQ(readFrame(deepest).kind, Kind::other);
  const IncomingFrame refused = readFrame(tooDeep);
  EXPECT_EQ(refused.kind, Kind::invalid);
  EXPECT_EQ(refused.problem, QStringLiteral("nested deeper than %1 levels").arg(maxNestingDepth));
  // These brackets are never closed, so the text is not valid JSON either. Refusing it must not
  // need a recursion as deep as the input, which could exhaust the stack.
  EXPECT_EQ(readFrame(QByteArray("[").repeated(200000)).kind, Kind::invalid);

  // Inside a user context, a room context and a host message alike.
  const QByteArray sns = R"({"nickname":"x","sns":[{"type":"camera","sn":"c","stream_type":1,"deep":)";
  EXPECT_NE(readUserContext(QStringLiteral("7"), base64(sns + nested(maxNestingDepth - 3) + "}]}")), nullptr);
  EXPECT_EQ(readUserContext(QStringLiteral("7"), base64(sns + nested(maxNestingDepth - 2) + "}]}")), nullptr);
  // QJsonDocument escapes the deep text into a string, so the outer frame is only one level deep.
  // The bound has to be applied again when that inner text is parsed.
  const QByteArray deepRoom = QJsonDocument(QJsonObject{{"subtype", "roomcontext"},
                                                        {"context", QString::fromLatin1(tooDeep)}})
                                  .toJson(QJsonDocument::Compact);
  EXPECT_EQ(readFrame(deepRoom).kind, Kind::invalid);
  const QByteArray deepMessage = QJsonDocument(QJsonObject{{"subtype", "message"},
                                                           {"from", ""},
                                                           {"to", "601"},
                                                           {"message", QString::fromLatin1(tooDeep)}})
                                     .toJson(QJsonDocument::Compact);
  const IncomingFrame message = readFrame(deepMessage);
  // The same deep text has different results by subtype: a room context makes the frame invalid,
  // while a host message keeps its kind and merely has no command.
  EXPECT_EQ(message.kind, Kind::message);
  EXPECT_FALSE(message.command.has_value());
}

TEST(FrameLogFormTest, ALongOrDeepFrameShowsItsStartAndItsSize) {
  // There are 139999 wrappers of six characters around a two-character object, so the frame has
  // 839996 bytes, and the log form must cope with that depth as well as that length.
  const QByteArray deep = nested(140000);
  const QString deepForm = frameLogForm(deep);
  // The 40 extra characters leave room for the size note; "... (839996 bytes)" takes 18 of them.
  EXPECT_LE(deepForm.size(), maxLoggedCharacters + 40);
  EXPECT_TRUE(deepForm.startsWith(QStringLiteral(R"({"a":{"a":)")));
  EXPECT_TRUE(deepForm.endsWith(QStringLiteral("... (%1 bytes)").arg(deep.size())));

  // This one is flat and valid, so only its length causes the cut. The note gives the size of the
  // whole frame, 27 + 5000 + 2 = 5029 bytes, not the size of the part that was kept.
  const QByteArray longText = R"({"subtype":"other","text":")" + QByteArray(5000, 'x') + R"("})";
  const QString longForm = frameLogForm(longText);
  EXPECT_EQ(longForm, QString::fromLatin1(longText.left(maxLoggedCharacters)) +
                          QStringLiteral("... (%1 bytes)").arg(longText.size()));
  // A frame below the limit is logged exactly as it came, with no size note.
  const QByteArray shortText = R"({"subtype":"other","text":"short"})";
  EXPECT_EQ(frameLogForm(shortText), QString::fromLatin1(shortText));
}

}  // namespace
}  // namespace kelvo::classroom::signalling
