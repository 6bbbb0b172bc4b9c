// The engine driver: engine options and signature, profiles, preview and
// sharing calls, and the engine events it turns into room events.
#include "classroom/rtc/encoder_settings.h"
#include "classroom/rtc/engine_options.h"
#include "classroom/models/payload_reader.h"
#include "classroom/rtc/rtc_system.h"
#include "fake_interactive_native.h"
#include "room_fixture.h"
#include "core/services/app_config.h"
#include "core/services/cache_system.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace kelvo::classroom {
namespace {

using toolkit::EncodableList;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// Each profile maps to a fixed set of width, height, frame rate and bitrate, in that order. The
// frame arguments in AProfileIsSentOnceUntilTheEngineIsDestroyed show the same four numbers under
// their names for profile_360P_6.
TEST(EncoderSettingsTest, ProfilesGiveTheirEncoderSettings) {
  EXPECT_EQ(encoderSettingsFor(VideoProfileEnum::profile_360P_6, PlatformKind::windows),
            (EncoderSettings{360, 360, 15, 400}));
  EXPECT_EQ(encoderSettingsFor(VideoProfileEnum::profile_720P_3, PlatformKind::linux),
            (EncoderSettings{1280, 720, 30, 1710}));
  EXPECT_EQ(encoderSettingsFor(VideoProfileEnum::profile_DEFAULT, PlatformKind::linux),
            (EncoderSettings{640, 360, 15, 400}));
  EXPECT_EQ(encoderSettingsFor(VideoProfileEnum::profile_240P_3, PlatformKind::macos).bitrate, 500);
  EXPECT_EQ(encoderSettingsFor(VideoProfileEnum::profile_720P, PlatformKind::macos).bitrate, 1130);
}

// Builds the options twice, first from the default settings with two test stream names, then from
// changed settings without any. Keys that should be left out are checked with count, because a
// missing key and a key holding false are different results and at() throws on a missing one.
TEST(EngineOptionsTest, OptionsFollowTheSettingsCache) {
  CacheModel cache = CacheModel::defaults();
  const TestPushSessions sessions{QStringLiteral("SessionId_main"), QStringLiteral("SessionId_aux")};
  EncodableMap options = engineOptions(cache, PlatformKind::linux, sessions);
  EXPECT_EQ(options.at("use_vendor"), EncodableValue("zelto"));
  EXPECT_EQ(options.at("enable_fec"), EncodableValue(false));
  EXPECT_EQ(options.count("enable_test_environment"), 0u);
  EXPECT_EQ(options.at("enable_camera_preview_flipx"), EncodableValue(true));
  EXPECT_EQ(options.at("vendor_log_level"), EncodableValue(int32_t{2}));
  // The push address is the configured prefix with the stream name appended directly, while the
  // pull address also gets ".flv" at its end. The main and auxiliary streams each use their own
  // name from the pair.
  EXPECT_EQ(options.at("push_addr"), EncodableValue((AppConfig::pushAddr() + "SessionId_main").toStdString()));
  EXPECT_EQ(options.at("pull_addr_aux"),
            EncodableValue((AppConfig::pullFlvAddr() + "SessionId_aux.flv").toStdString()));
  EXPECT_EQ(options.count("open_hardware_decode"), 0u);

  // An automatic vendor is expressed by leaving use_vendor out, not by sending a special value.
  // Log level none still sends a number, 7, where the defaults gave 2.
  cache.debugParam.vendor = VendorType::automatic;
  cache.debugParam.environment = EnvironmentType::test;
  cache.debugParam.enablePushRTMP = false;
  cache.debugParam.vendorLogLevel = SDKLogLevelType::none;
  options = engineOptions(cache, PlatformKind::android, std::nullopt);
  EXPECT_EQ(options.count("use_vendor"), 0u);
  EXPECT_EQ(options.at("enable_test_environment"), EncodableValue(true));
  EXPECT_EQ(options.count("push_addr"), 0u);
  EXPECT_EQ(options.at("vendor_log_level"), EncodableValue(int32_t{7}));
  // The value is the text "0", not a number or a boolean, and the key appears here for android
  // although the linux options above lack it.
  EXPECT_EQ(options.at("open_hardware_decode"), EncodableValue("0"));
  cache.debugParam.vendor = VendorType::vc;
  EXPECT_EQ(engineOptions(cache, PlatformKind::macos, std::nullopt).at("use_vendor"), EncodableValue("morva"));
  EXPECT_EQ(engineOptions(cache, PlatformKind::macos, std::nullopt).at("hardware_encode"), EncodableValue(false));
}

class RtcSystemTest : public testing::ClassroomTest {
protected:
  // The listener is set before prepare() so that events raised from then on are recorded. It
  // captures this fixture while RtcSystem is a singleton that outlives it, which is why TearDown
  // has to remove it.
  void SetUp() override {
    ClassroomTest::SetUp();
    native = std::make_unique<testing::FakeInteractiveNative>();
    native->behaviour = {false, false, false, false};
    rtc().setListener(
        [this](RtcListenerType type, const RtcEventPayload& payload) { events.emplace_back(type, payload); });
    rtc().prepare();
  }
  // The room is left and the engine destroyed while the fake native side still exists to take the
  // calls. destroy() also makes the singleton forget the last profile it sent, so one test's
  // profile does not suppress the same call in the next.
  void TearDown() override {
    rtc().leaveRoom();
    rtc().destroy();
    rtc().setListener(nullptr);
    native.reset();
    ClassroomTest::TearDown();
  }
  static RtcSystem& rtc() { return RtcSystem::instance(); }
  // Waits for at least this many calls, not exactly this many. Tests that care about extra calls
  // compare the whole method list afterwards.
  bool waitForCalls(std::size_t count) { return testing::spinUntil([&] { return native->calls().size() >= count; }); }
  bool waitForEvents(std::size_t count) { return testing::spinUntil([&] { return events.size() >= count; }); }
  static RoomModel room() {
    return RoomModel(TCourse{}, QStringLiteral("王老师"), QStringLiteral("c1_2023_5_4_9_30_0"), QStringLiteral("601"));
  }

  std::unique_ptr<testing::FakeInteractiveNative> native;
  // Events in order of arrival, so a test can match index n to the event it emitted at that
  // position, provided none was dropped.
  std::vector<std::pair<RtcListenerType, RtcEventPayload>> events;
};

TEST_F(RtcSystemTest, LoadingRegistersWithTheSignatureLoadsAndEnablesLocalVideoWithoutLoggingTheSecret) {
  rtc().loadEngine(room());
  ASSERT_TRUE(waitForCalls(3));
  EXPECT_EQ(native->methods(),
            (std::vector<std::string>{"setPublicServiceInfo", "loadEngineData", "enableLocalVideo"}));
  // The signed text joins labels and values with no separator between the fields and puts the
  // secret last. Its MD5 digest is compared as lowercase hex, so a change in field order, label or
  // underscore count gives another signature.
  const QByteArray signed_ = ("app_name__" + AppConfig::serviceName() + "room_id__c1_2023_5_4_9_30_0uid__601" +
                              AppConfig::secret()).toUtf8();
  const std::string signature = QCryptographicHash::hash(signed_, QCryptographicHash::Md5).toHex().toStdString();
  const EncodableValue& info = native->calls()[0].arguments;
  EXPECT_EQ(testing::member(info, "userSign"), EncodableValue(signature));
  EXPECT_EQ(testing::member(info, "serviceName"), EncodableValue(AppConfig::serviceName().toStdString()));
  EXPECT_EQ(testing::member(info, "appKey"), EncodableValue(AppConfig::appKey().toStdString()));
  // The secret may only enter the digest. Every recorded call is searched for it as text, and the
  // log is searched as well; the last check shows that the load line itself was logged, so the
  // search did not run over an empty log.
  for (const auto& call : native->calls()) {
    EXPECT_EQ(toolkit::ToDebugString(call.arguments).find(AppConfig::secret().toStdString()), std::string::npos);
  }
  EXPECT_FALSE(logged(AppConfig::secret()));
  EXPECT_TRUE(logged(QStringLiteral("loadEngine, roomId: c1_2023_5_4_9_30_0, userId: 601, options: ")));
}

TEST_F(RtcSystemTest, TheTestPushStreamNamesAreMadeOnceForTheProcess) {
  rtc().loadEngine(room());
  // The second load uses another room id on purpose: the stream name must still carry the id from
  // the first load. Each load makes three calls, so the two loadEngineData calls sit at indexes 1
  // and 4.
  rtc().loadEngine(RoomModel(TCourse{}, QStringLiteral("王老师"), QStringLiteral("other_room"), QStringLiteral("601")));
  ASSERT_TRUE(waitForCalls(6));
  const auto pushOf = [](const testing::FakeInteractiveNative::Call& call) {
    return testing::member(testing::member(call.arguments, "optionInfoDict"), "push_addr");
  };
  EXPECT_EQ(pushOf(native->calls()[1]), pushOf(native->calls()[4]));
  // The name contains the room id and user id of the first load, followed by an underscore. As the
  // names last for the process, a test that loads a different room first would change what this
  // check finds.
  EXPECT_NE(toolkit::ToDebugString(pushOf(native->calls()[1])).find("SessionId_c1_2023_5_4_9_30_0_601_"),
            std::string::npos);
}

TEST_F(RtcSystemTest, AProfileIsSentOnceUntilTheEngineIsDestroyed) {
  rtc().setupLocalVideoProfile(VideoProfileEnum::profile_360P_6);
  // The repeated profile is swallowed, and destroy() clears the remembered one, so three profile
  // calls lead to two configuration calls with the destroy call between them. Method names are
  // compared letter by letter, "destory" included.
  rtc().setupLocalVideoProfile(VideoProfileEnum::profile_360P_6);
  rtc().destroy();
  rtc().setupLocalVideoProfile(VideoProfileEnum::profile_360P_6);
  ASSERT_TRUE(waitForCalls(3));
  EXPECT_EQ(native->methods(),
            (std::vector<std::string>{"setVideoEncoderConfiguration", "destory", "setVideoEncoderConfiguration"}));
  EXPECT_EQ(native->calls()[0].arguments,
            EncodableValue(EncodableMap{{"width", int32_t{360}}, {"height", int32_t{360}}, {"frameRate", int32_t{15}},
                                        {"bitrate", int32_t{400}}, {"orientationMode", int32_t{1}}}));
}

// Repeated start and stop calls have no further effect, so the list holds one startPreview and one
// stopPreview. Sharing without an item returns false, and stopping with a null stream is accepted;
// neither adds a capture call.
TEST_F(RtcSystemTest, PreviewStartsAndStopsOnceAndSharingNeedsAStreamAndAnItem) {
  rtc().startPreview();
  rtc().startPreview();
  rtc().stopPreview();
  rtc().stopPreview();
  StreamModel share;
  share.userId = QStringLiteral("601");
  share.streamName = QStringLiteral("share");
  share.streamType = StreamType::videoOnly;
  EXPECT_FALSE(rtc().startScreenSharing(share, std::nullopt));
  rtc().stopScreenSharing(nullptr);
  ShareItemModel window;
  window.streamMode = StreamMode::window;
  window.itemId = 77;
  EXPECT_TRUE(rtc().startScreenSharing(share, window));
  ASSERT_TRUE(waitForCalls(6));
  EXPECT_EQ(native->methods(), (std::vector<std::string>{"enableLocalVideo", "startPreview", "stopPreview",
                                                         "enableLocalVideo", "startScreenCapture",
                                                         "startScreenCapturePublish"}));
  // The chosen window's itemId, 77, travels as windowId inside the nested options, while the user
  // and stream name come from the StreamModel. Index 4 is the startScreenCapture call in the list
  // above.
  const EncodableMap options{{"windowId", int32_t{77}}, {"width", int32_t{1280}}, {"height", int32_t{720}},
                             {"fps", int32_t{10}}, {"bitrate", int32_t{2048}}};
  EXPECT_EQ(native->calls()[4].arguments,
            EncodableValue(EncodableMap{{"sourceType", int32_t{2}}, {"userId", "601"}, {"streamName", "share"},
                                        {"options", options}}));
  EXPECT_TRUE(logged(QStringLiteral("mediaType:MediaTypeEnum.videoOnly")));
}

TEST_F(RtcSystemTest, EventsBecomeTypedRoomEvents) {
  const EncodableMap window{{"windowId", int64_t{5}}, {"windowName", "w"}, {"applicationName", ""}};
  // A role event yields a boolean that is true for newRole 1 and false for newRole 2. An empty map
  // is accepted and also gives false, so missing roles do not drop the event.
  native->emitEvent(7, EncodableMap{{"newRole", int32_t{2}}, {"oldRole", int32_t{2}}});
  native->emitEvent(7, EncodableMap{});
  native->emitEvent(7, EncodableMap{{"newRole", int32_t{1}}});
  // Three identical window entries give a list of two, so the result is not one item per entry. An
  // empty list is still delivered as an event with an empty vector.
  native->emitEvent(20, EncodableList{window, window, window});
  native->emitEvent(20, EncodableList{});
  native->emitEvent(19, EncodableList{EncodableMap{{"screenId", int64_t{1}}}, EncodableMap{{"screenId", int64_t{2}}}});
  native->emitEvent(24, EncodableMap{{"routing", int32_t{-1}}});
  native->emitEvent(24, EncodableMap{{"routing", int32_t{9}}});
  native->emitEvent(24, EncodableMap{{"routing", int32_t{5}}});
  // Each of the nine emitted events gives one room event, which makes the fixed indexes below
  // valid. std::get throws if an event carries another payload type, so it checks the type as well
  // as the value.
  ASSERT_TRUE(waitForEvents(9));
  EXPECT_FALSE(std::get<bool>(events[0].second));
  EXPECT_FALSE(std::get<bool>(events[1].second));
  EXPECT_TRUE(std::get<bool>(events[2].second));
  EXPECT_EQ(std::get<std::vector<ShareItemModel>>(events[3].second).size(), 2u);
  EXPECT_TRUE(std::get<std::vector<ShareItemModel>>(events[4].second).empty());
  const auto screens = std::get<std::vector<ShareItemModel>>(events[5].second);
  ASSERT_EQ(screens.size(), 2u);
  // Screens carry no name in the event, so they are named by position counted from zero. The
  // second screen has screenId 2 but is called "1".
  EXPECT_EQ(screens[1].name, QStringLiteral("1"));
  EXPECT_EQ(events[6].first, RtcListenerType::audioRouteChanged);
  EXPECT_EQ(std::get<AudioRoutingEnum>(events[6].second), AudioRoutingEnum::routing_Default);
  // A route number without a known meaning, here 9, falls back to the default route just as -1
  // does, instead of dropping the event.
  EXPECT_EQ(std::get<AudioRoutingEnum>(events[7].second), AudioRoutingEnum::routing_Default);
  EXPECT_EQ(std::get<AudioRoutingEnum>(events[8].second), AudioRoutingEnum::routing_HeadsetBluetooth);
}

TEST_F(RtcSystemTest, APayloadOfTheWrongShapeIsDroppedWithALogLineAndTheNextEventStillArrives) {
  // Each of these four payloads has a wrong type or lacks what its event needs. Event 7 is refused
  // here because it gets a list; an empty map would be accepted.
  native->emitEvent(2, EncodableMap{{"textureId", "big"}});
  native->emitEvent(19, EncodableMap{});
  native->emitEvent(7, EncodableList{});
  native->emitEvent(23, EncodableMap{});
  native->emitEvent(0);
  ASSERT_TRUE(waitForEvents(1));
  // Waiting for all five answers ensures that the bad events have been handled before the count is
  // checked. Dropped events are answered with "success" too, so the native side sees no error from
  // them.
  ASSERT_TRUE(testing::spinUntil([&] { return native->answers().size() == 5; }));
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, RtcListenerType::didLoadEngineData);
  EXPECT_EQ(native->answers(), std::vector<std::string>(5, "success"));
  EXPECT_TRUE(logged(QStringLiteral("dropped event startRenderVideoFrame")));
  // The engine's load is followed by enabling the video.
  ASSERT_TRUE(waitForCalls(1));
  EXPECT_EQ(native->methods().back(), "enableVideo");
}

TEST_F(RtcSystemTest, DeviceListsAreReadAndAReplyOfTheWrongShapeFailsTheFuture) {
  // The second entry is an empty map, which becomes a device with empty id and name instead of
  // being skipped. Below, an integer in place of a map makes the whole camera list fail.
  native->audioInputDevices = EncodableList{EncodableMap{{"deviceId", "m1"}, {"deviceName", "Mic"}}, EncodableMap{}};
  QFuture<std::vector<DeviceInfoModel>> microphones = rtc().getAudioDeviceList(AudioDeviceType::device_Input);
  native->videoDevices = EncodableList{int32_t{3}};
  QFuture<std::vector<DeviceInfoModel>> cameras = rtc().getVideoDeviceList();
  // Both futures must be finished before result() is called, because result() blocks the calling
  // thread. For the failed one it rethrows the stored PayloadError.
  ASSERT_TRUE(testing::waitFor(microphones) && testing::waitFor(cameras));
  EXPECT_EQ(microphones.result(),
            (std::vector<DeviceInfoModel>{{QStringLiteral("m1"), QStringLiteral("Mic")}, {QString(), QString()}}));
  EXPECT_THROW(cameras.result(), PayloadError);
}

}  // namespace
}  // namespace kelvo::classroom
