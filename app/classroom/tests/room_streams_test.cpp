// The room's streams, users, mutes, profiles, sharing, devices and host
// commands, driven by signalling contexts and engine events.
#include "room_fixture.h"

#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

using testing::FakeSignallingServer;
using Event = RoomSystemListenerType;
using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;
using namespace std::chrono_literals;

// Checks how an entered room turns signalling contexts, host messages and engine events into
// streams, users, mutes, shares and device choices. SetUp enters the class and clears the events,
// so a test sees only what it causes itself. Input comes from the fake server or the fake engine,
// and the outcome is read from the room's observable values, the recorded events, the engine's
// calls and the frames sent back. Most inputs are handled asynchronously, so a test waits for a
// visible result, or settles where nothing should happen, before it checks.
class RoomStreamsTest : public testing::RoomTest {
protected:
  void SetUp() override {
    RoomTest::SetUp();
    ASSERT_TRUE(enterClass());
    events.clear();
  }
  std::vector<std::string> cameraEntries() {
    std::vector<std::string> names;
    for (const StreamRef& entry : room().cameraStreams().value()) {
      // The own tile is recognised by being the same object as localCameraStream, not by its name,
      // so another entry carrying that name would not pass as "own".
      names.push_back(entry == room().localCameraStream() ? "own" : entry->value()->streamName.toStdString());
    }
    return names;
  }
  // Sends a context and waits until the room has acted on it.
  void context(const FakeSignallingServer::User& user) {
    // Counted before sending, so that handling the context quickly cannot be missed. The sign of
    // handling is a new log line with onData; a failed wait ends only this helper, not the test
    // that called it.
    const int before = static_cast<int>(logLines.filter(QStringLiteral("onData")).size());
    server->sendUserContext(user);
    ASSERT_TRUE(waitUntil([&] { return logLines.filter(QStringLiteral("onData")).size() > before; }));
  }
  // Read afresh on each call, so a check after an action sees the current stream and not an older
  // one.
  StreamPtr own() { return room().localCameraStream()->value(); }
  int sent(const std::string& method) { return native->count(method); }
  bool waitForCall(const std::string& method, int count) {
    return waitUntil([&] { return native->count(method) >= count; });
  }
};

TEST_F(RoomStreamsTest, UserContextsAddRefreshAndDropStreamsWithoutEverCoveringTheOwnTile) {
  const FakeSignallingServer::Stream cam7{"camera", "cam7", 1, "r7"};
  const FakeSignallingServer::Stream share7{"screen", "share7", 3, "rs7"};
  const FakeSignallingServer::Stream compere8{"camera", "cam8", 1, "r8"};
  const FakeSignallingServer::Stream share8{"window", "share8", 3, "rs8"};

  // One context and the state expected after it: the camera tiles in order, the share on show,
  // with null for none, and the events of this step alone.
  struct Step {
    const char* name;
    FakeSignallingServer::User user;
    std::vector<std::string> cameras;
    const char* shown;
    std::vector<std::string> emitted;
  };
  // The steps build on each other. The compere's camera goes to index 1 although cam7 was there
  // first, and does so again after being dropped. share7 was first and stays on show while share8
  // comes and goes.
  const std::vector<Step> steps{
      {"a new guest", {"7", "甲", 0, {cam7, share7}}, {"own", "cam7"}, "share7",
       {"onRemoteUserJoin", "onNewRemoteStream", "onNewRemoteStream"}},
      {"the same context again", {"7", "甲", 0, {cam7, share7}}, {"own", "cam7"}, "share7", {}},
      {"a new compere: after the own tile", {"8", "乙", 1, {compere8, share8}}, {"own", "cam8", "cam7"}, "share7",
       {"onRemoteUserJoin", "onNewRemoteStream", "onNewRemoteStream"}},
      {"a dropped share that was not shown", {"8", "乙", 1, {compere8}}, {"own", "cam8", "cam7"}, "share7",
       {"onRemoveRemoteStream"}},
      {"a dropped share", {"7", "甲", 0, {cam7}}, {"own", "cam8", "cam7"}, nullptr, {"onRemoveRemoteStream"}},
      {"the compere drops the camera", {"8", "乙", 1, {}}, {"own", "cam7"}, nullptr, {"onRemoveRemoteStream"}},
      {"and adds one again", {"8", "乙", 1, {compere8}}, {"own", "cam8", "cam7"}, nullptr, {"onNewRemoteStream"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Cleared for each step, so that an unchanged context can be seen to raise no event at all.
    events.clear();
    context(step.user);
    EXPECT_EQ(cameraEntries(), step.cameras);
    const StreamPtr shown = room().shareStream().value();
    EXPECT_EQ(shown ? shown->streamName.toStdString() : std::string(),
              step.shown ? std::string(step.shown) : std::string());
    EXPECT_EQ(events.names(), step.emitted);
  }
  // User 8 sent a context without any stream on the way and still counts as a user; only a leave
  // message removes one.
  EXPECT_EQ(room().remoteUsers().size(), 2u);
}

TEST_F(RoomStreamsTest, ARefreshedContextChangesTheSharedStreamObjectsWithoutEvents) {
  context({"7", "甲", 0, {{"camera", "cam7", 1, "r7"}}});
  // Index 0 is the own tile, so the first remote camera stands at 1.
  const StreamRef entry = room().cameraStreams().at(1);
  const StreamRef users = room().remoteUsers().at(0)->value()->streams.at(0);
  // The camera list and the user's own list share one object, so a refresh reaches both without
  // being copied across.
  EXPECT_EQ(entry, users);
  int told = 0;
  entry->addListener([&told] { ++told; });
  events.clear();
  context({"7", "甲", 0, {{"camera", "cam7", 2, "r7-new"}}});
  // The type and the relay id changed together, yet the listener is told once. Stream type 2 in
  // the context stands for audioOnly here.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(entry->value()->relaySN, QStringLiteral("r7-new"));
  EXPECT_EQ(entry->value()->streamType, StreamType::audioOnly);
  EXPECT_TRUE(events.names().empty());
}

TEST_F(RoomStreamsTest, AUserLeavingTakesItsStreamsAlong) {
  context({"7", "甲", 0, {{"camera", "cam7", 1, "r7"}, {"screen", "share7", 3, "rs7"}}});
  const RoomUserRef user = room().remoteUsers().at(0);
  events.clear();
  // An unknown user's leave is sent first. Had it any effect, the exact event list below would
  // show it.
  server->sendUserLeft(QStringLiteral("nobody"));
  server->sendUserLeft(QStringLiteral("7"));
  ASSERT_TRUE(waitUntil([&] { return events.count(Event::onRemoteUserLeave) == 1; }));
  // The streams go before their user, so a page that handles these events in order never holds a
  // stream whose user is already gone.
  EXPECT_EQ(events.names(),
            (std::vector<std::string>{"onRemoveRemoteStream", "onRemoveRemoteStream", "onRemoteUserLeave"}));
  // The event carries the same user object the room held, which the page can still use after the
  // room has dropped it.
  EXPECT_EQ(std::get<RoomUserRef>(events.last(Event::onRemoteUserLeave)->payload), user);
  EXPECT_EQ(cameraEntries(), (std::vector<std::string>{"own"}));
  EXPECT_EQ(room().shareStream().value(), nullptr);
  EXPECT_TRUE(waitForCall("removeRemoteVideo", 2));
}

TEST_F(RoomStreamsTest, TheCameraProfileFollowsTheNumberOfUsersAndShares) {
  const auto lastProfileWidth = [&] {
    const auto* call = native->last("setVideoEncoderConfiguration");
    // Without a recorded call an empty value comes back, so a comparison fails instead of reading
    // through a null pointer.
    return call ? testing::member(call->arguments, "width") : EncodableValue();
  };
  // Alone: the cached profile (480p at 8: 848 wide).
  EXPECT_EQ(lastProfileWidth(), EncodableValue(int32_t{848}));
  struct Step {
    const char* name;
    std::function<void()> act;
    int width;
  };
  // Beside the own camera, one or two users give 640, a third gives 424, and a share among two
  // users gives 424 as well. With everyone gone the width returns to the cached 848.
  const std::vector<Step> steps{
      {"one user", [&] { context({"7", "a", 0, {}}); }, 640},
      {"two users", [&] { context({"8", "b", 0, {}}); }, 640},
      {"three users", [&] { context({"9", "c", 0, {}}); }, 424},
      {"back to two", [&] { server->sendUserLeft("9"); }, 640},
      {"a share", [&] { context({"8", "b", 0, {{"screen", "s8", 3, "r"}}}); }, 424},
      {"all gone", [&] { server->sendUserLeft("7"); server->sendUserLeft("8"); }, 848},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    // For the second user this holds at once, as the width is 640 already; only the total below
    // tells whether a call was wasted on it.
    ASSERT_TRUE(waitUntil([&] { return lastProfileWidth() == EncodableValue(int32_t(step.width)); }));
  }
  settle();
  // The calls are 848, 640, 424, 640, 424 and 848. The second user adds none because the profile
  // stays the same, nor does the moment between the two departures of the last step.
  EXPECT_EQ(sent("setVideoEncoderConfiguration"), 6);
}

TEST_F(RoomStreamsTest, MutesChangeTheOwnStreamTypeByTheTableAndAnnounceIt) {
  struct Step {
    bool microphone;
    bool mute;
    StreamType after;
  };
  // Each row starts from the type the row before left behind. Muting the microphone turns
  // audioAndVideo into videoOnly, but audioOnly into noneAudioNorVideo. The last row is back at
  // audioAndVideo, so both mutes are off at the end.
  const std::vector<Step> steps{
      {true, true, StreamType::videoOnly},        {true, false, StreamType::audioAndVideo},
      {false, true, StreamType::audioOnly},       {true, true, StreamType::noneAudioNorVideo},
      {false, false, StreamType::videoOnly},      {false, true, StreamType::noneAudioNorVideo},
      {true, false, StreamType::audioOnly},       {false, false, StreamType::audioAndVideo},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.microphone ? "microphone " : "camera ") + (step.mute ? "muted" : "unmuted"));
    // A baseline per step, since each mute or unmute must send exactly one context.
    const int contexts = framesOf("context");
    QFuture<void> done =
        step.microphone ? room().muteLocalAudioStream(step.mute) : room().muteLocalVideoStream(step.mute);
    ASSERT_TRUE(testing::waitFor(done));
    // The type has to be right as soon as the future finishes, without waiting for the context to
    // go out.
    EXPECT_EQ(own()->streamType, step.after);
    if (!step.microphone && !step.mute) {
      // An unmuted camera is announced only 1150 ms later.
      settle();
      // The delay runs on the fake clock, so settling alone must not bring out the context.
      EXPECT_EQ(framesOf("context"), contexts);
      advance(1150ms);
    }
    ASSERT_TRUE(waitUntil([&] { return framesOf("context") == contexts + 1; }));
  }
  EXPECT_FALSE(room().isMuteLocalAudioStream());
}

TEST_F(RoomStreamsTest, BeforeTheEngineLoadsAMicrophoneMuteIsIgnoredAndACameraMuteRemembered) {
  // SetUp has already loaded an engine, so the class is left first and the room prepared again
  // with an engine that does not load.
  room().leaveRoom();
  settle();
  native->behaviour.engineLoads = false;
  room().prepare(makeRoom());
  native->clearCalls();
  room().muteLocalAudioStream(true);
  room().muteLocalVideoStream(true);
  // The camera mute was asked for after the microphone mute. Once its call is there, a call for
  // the microphone would have been expected before it.
  ASSERT_TRUE(waitForCall("muteLocalVideoStream", 1));
  EXPECT_EQ(sent("muteLocalAudioStream"), 0);
  EXPECT_FALSE(room().isMuteLocalAudioStream());
  EXPECT_TRUE(room().isMuteLocalVideoStream());
}

TEST_F(RoomStreamsTest, HostCommandsFromTheKnownHostAreAppliedAndOthersIgnored) {
  context({"h1", "主持人", 1, {}});
  events.clear();
  // While no host is known, not even a command with an empty sender counts.
  server->sendMessage(QString(), QStringLiteral("601"), QStringLiteral("stop_mic"));
  // An ignored command gives nothing to wait for, so the test allows it 300 ms before looking.
  settle(300);
  EXPECT_EQ(sent("muteLocalAudioStream"), 0);
  room().roomModel()->roomInfo->host = QStringLiteral("h1");
  // Two commands that must fail for different reasons: the first comes from someone other than the
  // host, the second comes from the host but is meant for user 7.
  server->sendMessage(QStringLiteral("7"), QStringLiteral("601"), QStringLiteral("stop_mic"));
  server->sendMessage(QStringLiteral("h1"), QStringLiteral("7"), QStringLiteral("stop_mic"));
  settle(300);
  EXPECT_EQ(sent("muteLocalAudioStream"), 0);
  EXPECT_TRUE(events.names().empty());

  server->sendMessage(QStringLiteral("h1"), QStringLiteral("601"), QStringLiteral("stop_mic"));
  ASSERT_TRUE(waitUntil([&] { return events.count(Event::onStopUserMic) == 1; }));
  EXPECT_TRUE(room().isMuteLocalAudioStream());
  server->sendMessage(QStringLiteral("h1"), QStringLiteral("601"), QStringLiteral("stop_camera"));
  ASSERT_TRUE(waitUntil([&] { return events.count(Event::onStopUserCamera) == 1; }));
  EXPECT_TRUE(room().isMuteLocalVideoStream());
  // Muting the camera by command also stops the own preview.
  ASSERT_TRUE(waitForCall("stopPreview", 1));
  server->sendMessage(QStringLiteral("h1"), QStringLiteral("601"), QStringLiteral("kickout"));
  ASSERT_TRUE(waitUntil([&] { return events.count(Event::onUserKickout) == 1; }));
  // The room was left before the page heard of it.
  EXPECT_EQ(events.names().back(), "onUserKickout");
  // Raised by leaving the room, which the kickout does by itself without a call from the page.
  EXPECT_EQ(events.count(Event::onLocalCameraStreamDidRemove), 1);
  EXPECT_FALSE(room().didLoadRtcEngine());
  EXPECT_TRUE(waitUntil([&] { return framesOf("leave") == 1; }));
}

TEST_F(RoomStreamsTest, TexturesStatisticsAndRelayIdsLandOnTheirStreams) {
  // Two cameras of one user tell apart what is matched by stream name and what is matched by user.
  context({"7", "甲", 0, {{"camera", "cam7", 1, "r7"}, {"camera", "cam7b", 1, "r7b"}}});
  const QString ownName = own()->streamName;
  native->renderFirstFrame("601", ownName.toStdString(), 640, 480);
  const int64_t remote = native->renderFirstFrame("7", "cam7b", 320, 240);
  // No stream has this name, so the frame must be dropped without disturbing the others.
  native->renderFirstFrame("9", "unknown", 320, 240);
  native->emitEvent(15, EncodableMap{{"uid", "7"}, {"streamName", "cam7b"}, {"bitrate", int32_t{300}}});
  // These statistics name no user and belong to the own stream.
  native->emitEvent(16, EncodableMap{{"bitrate", int32_t{800}}});
  native->emitEvent(17, EncodableMap{{"uid", "601"}, {"streamName", ownName.toStdString()}, {"relaySN", "rtc://me"}});
  // Engine event 17 sets a relay id on the own stream only. For a remote user the id from its
  // context stays, so cam7 keeps r7.
  native->emitEvent(17, EncodableMap{{"uid", "7"}, {"streamName", "cam7"}, {"relaySN", "stolen"}});
  ASSERT_TRUE(waitUntil([&] { return own()->relaySN == QStringLiteral("rtc://me"); }));
  // The wait above ends with the own relay id, but the event for cam7 was emitted after it and
  // needs its turn too.
  settle();
  EXPECT_EQ(own()->texture->width, 640);
  EXPECT_EQ(own()->stats->bitrate, 800);
  const StreamPtr first = room().cameraStreams().at(1)->value();
  const StreamPtr second = room().cameraStreams().at(2)->value();
  // The texture goes by stream name: cam7b receives it although cam7 is the same user's first
  // camera.
  EXPECT_EQ(second->texture->textureId, remote);
  EXPECT_FALSE(first->texture.has_value());
  // Statistics match the user: they land on its first camera.
  EXPECT_EQ(first->stats->bitrate, 300);
  EXPECT_EQ(first->relaySN, QStringLiteral("r7"));
}

TEST_F(RoomStreamsTest, SharingNeedsAnItemStartsOnceAndAnnouncesItsFirstFrame) {
  // Without an item to share the call changes nothing.
  room().startScreenSharing(std::nullopt);
  EXPECT_FALSE(room().isScreenSharing().value());
  ShareItemModel screen;
  screen.itemId = 2;
  room().startScreenSharing(screen);
  // The share is already running, so this second start must not reach the engine.
  room().startScreenSharing(screen);
  ASSERT_TRUE(waitForCall("startScreenCapture", 1));
  settle();
  EXPECT_EQ(sent("startScreenCapture"), 1);
  // The share stream exists as soon as sharing starts, but the event and the context wait for its
  // first frame.
  const StreamPtr share = room().shareStream().value();
  ASSERT_TRUE(share);
  EXPECT_TRUE(share->streamName.endsWith(QStringLiteral("_share")));
  EXPECT_EQ(share->streamType, StreamType::videoOnly);
  // The engine's profile drops for the share.
  EXPECT_EQ(testing::member(native->last("setVideoEncoderConfiguration")->arguments, "width"),
            EncodableValue(int32_t{424}));

  const int contexts = framesOf("context");
  native->renderFirstFrame("601", share->streamName.toStdString(), 1280, 720, true);
  ASSERT_TRUE(waitUntil([&] { return events.count(Event::onStartScreenSharing) == 1; }));
  ASSERT_TRUE(waitUntil([&] { return framesOf("context") == contexts + 1; }));
  const QJsonObject announced = server->framesOf(QStringLiteral("context")).last().json;
  // The frame carries the context as base64 text, so it has to be decoded before the share can be
  // looked up in it.
  EXPECT_TRUE(QByteArray::fromBase64(announced.value("context").toString().toLatin1()).contains(R"("type":"screen")"));

  ShareItemModel window;
  window.streamMode = StreamMode::window;
  window.itemId = 9;
  // Replacing switches the source of the running share. It raises no event and sends no context,
  // which is why the lists below show one start and one stop.
  room().replaceScreenSharing(window);
  ASSERT_TRUE(waitForCall("resetExtraStreamSource", 1));
  // The engine reports that the shared window is gone. The room ends the share first, and only
  // then tells the page why.
  native->emitEvent(
      22, EncodableMap{{"uid", "601"}, {"streamName", share->streamName.toStdString()}, {"event", int32_t{0}}});
  ASSERT_TRUE(waitUntil([&] { return events.count(Event::onShareWindowNotExist) == 1; }));
  EXPECT_EQ(events.names(),
            (std::vector<std::string>{"onStartScreenSharing", "onStopScreenSharing", "onShareWindowNotExist"}));
  EXPECT_FALSE(room().isScreenSharing().value());
  EXPECT_EQ(room().shareStream().value(), nullptr);
  ASSERT_TRUE(waitForCall("stopScreenCapturePublish", 1));
  // One context announced the share and one withdraws it.
  ASSERT_TRUE(waitUntil([&] { return framesOf("context") == contexts + 2; }));
}

TEST_F(RoomStreamsTest, DeviceEventsResetARemovedChoiceAndReachTheDeviceListener) {
  std::vector<std::pair<DeviceListenerType, DeviceEventPayload>> told;
  room().setDeviceListener([&told](DeviceListenerType type, const DeviceEventPayload& payload) {
    told.emplace_back(type, payload);
  });
  room().selectedInputAudioDeviceId = QStringLiteral("mic-1");
  room().selectedOutputAudioDeviceId = QStringLiteral("spk-1");
  // The engine's list holds only mic-2, under the name USB; the changes reported below are looked
  // up in it.
  native->audioInputDevices = EncodableList{EncodableMap{{"deviceId", "mic-2"}, {"deviceName", "USB"}}};
  // mic-9 is not the chosen microphone, so its event refreshes the list but leaves the choice
  // alone. The next event names mic-1, the chosen one, and resets the choice to "-100".
  native->emitEvent(
      26, EncodableMap{{"deviceId", "mic-9"}, {"deviceName", ""}, {"deviceType", int32_t{0}}, {"state", int32_t{1}}});
  native->emitEvent(
      26, EncodableMap{{"deviceId", "mic-1"}, {"deviceName", ""}, {"deviceType", int32_t{0}}, {"state", int32_t{1}}});
  // The same kind of event with state 0 for the chosen speaker; spk-1 must stay chosen.
  native->emitEvent(
      26, EncodableMap{{"deviceId", "spk-1"}, {"deviceName", ""}, {"deviceType", int32_t{1}}, {"state", int32_t{0}}});
  // This event has no device name. The listener still gets USB, taken from the device list, and
  // hears of it only after the camera event that is emitted next.
  native->emitEvent(27, EncodableMap{{"deviceId", "mic-2"}, {"deviceType", int32_t{0}}});
  native->emitEvent(28, EncodableMap{{"deviceId", "cam-1"}, {"deviceName", ""}, {"state", int32_t{1}}});
  ASSERT_TRUE(waitUntil([&] { return told.size() == 5; }));
  EXPECT_EQ(room().selectedInputAudioDeviceId, QStringLiteral("-100"));
  EXPECT_EQ(room().selectedOutputAudioDeviceId, QStringLiteral("spk-1"));
  std::vector<DeviceListenerType> types;
  for (const auto& entry : told) types.push_back(entry.first);
  EXPECT_EQ(types, (std::vector<DeviceListenerType>{DeviceListenerType::audioDeviceListRefresh,
                                                    DeviceListenerType::audioDeviceListRefresh,
                                                    DeviceListenerType::audioDeviceListRefresh,
                                                    DeviceListenerType::videoDeviceListRefresh,
                                                    DeviceListenerType::audioDeviceInputChange}));
  EXPECT_EQ(std::get<DeviceInfoModel>(told.back().second).deviceName, QStringLiteral("USB"));
  EXPECT_EQ(room().audioInputDeviceList().value().size(), 1u);
  // The listener holds a reference to the local vector told, so it has to go before the test
  // returns.
  room().setDeviceListener(nullptr);
}

}  // namespace
}  // namespace kelvo::classroom
