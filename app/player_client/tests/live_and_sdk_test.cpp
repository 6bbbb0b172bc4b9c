// The live URL controller, the SDK object with its sessions, and the
// camera-cloud controller against a scripted native side.
#include "controller_test_support.h"
#include "player_client/controllers/zevo_video_controller_factory.h"
#include "fake_clock.h"
#include "core/services/app_lifecycle.h"
#include "core/services/zevo_sdk.h"

#include <gtest/gtest.h>

namespace kelvo::player_client {
namespace {

using kelvo::testing::argumentOf;
using kelvo::testing::Ending;
using kelvo::testing::endingOf;
using kelvo::testing::FakePlayerNative;
using kelvo::testing::playerEvent;
using kelvo::testing::spinUntil;
using kelvo::testing::waitFor;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// The id under which the scripted player is known; LiveTest hands it to the native side, and
// events are sent to it.
constexpr int64_t kTexture = 11;
const char* const kPlayer = FakePlayerNative::player;
const char* const kSdk = FakePlayerNative::sdk;

// The SDK object is shared by the process, so it is reset before and after each test; otherwise an
// init in one test would make the next one fail with "already initialized".
class LiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    kelvo::testing::ensureApp();
    ZevoSdk::instance().resetForTesting();
  }
  void TearDown() override { ZevoSdk::instance().resetForTesting(); }

  // The app id "app-1" set here returns later in session ids, in businessId and in the player's
  // channelId.
  void initSdk() {
    ASSERT_TRUE(waitFor(ZevoSdk::instance().init(QStringLiteral("app-1"), LogConfig{}, QStringLiteral("dev"),
                                                 QStringLiteral("/tmp/cache"))));
  }

  FakePlayerNative native{kTexture};
};

TEST_F(LiveTest, PreparedStartsPlaybackUnmutedAndReadsTheVolume) {
  auto controller = ZevoVideoControllerFactory::live(QStringLiteral("c"), {}, QStringLiteral("u"),
                                                     QStringLiteral("rtmp://127.0.0.1/live/a"));
  QFuture<void> init = controller->initialize();
  EXPECT_TRUE(controller->value().isBuffering) << "a live controller buffers from the start";
  // Waiting for prepareAsync makes sure the player exists before the script reports it as
  // prepared.
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  EXPECT_EQ(argumentOf(*native.side().find(kPlayer, "createUrlPlayer"), "videoType"), EncodableValue(int32_t{0}));
  native.sendPlayerEvent(kTexture, playerEvent("prepared"));
  ASSERT_TRUE(waitFor(init));
  // The volume is waited for on its own: the future of initialize may finish before the getVolume
  // reply has been stored.
  ASSERT_TRUE(spinUntil([&] { return controller->value().volume.has_value(); }));
  EXPECT_EQ(*controller->value().volume, 0.5);
  EXPECT_EQ(native.methodsOn(kPlayer),
            (std::vector<std::string>{"createUrlPlayer", "prepareAsync", "setMute", "play", "getVolume"}));
  EXPECT_EQ(argumentOf(*native.side().find(kPlayer, "setMute"), "mute"), EncodableValue(false));

  int notified = 0;
  QObject::connect(controller.get(), &ZevoVideoController::valueChanged, [&] { ++notified; });
  const QString before = controller->value().toString();
  // On a live stream, completion still notifies once, yet the value keeps the same text.
  native.sendPlayerEvent(kTexture, playerEvent("completion"));
  ASSERT_TRUE(spinUntil([&] { return notified == 1; }));
  EXPECT_EQ(controller->value().toString(), before);

  std::string error;
  // A live controller refuses play() with an error instead of sending it.
  EXPECT_EQ(endingOf(controller->play(), &error), Ending::failed);
  EXPECT_EQ(error, "not supported");
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationSuspended);
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationActive);
  kelvo::testing::drain();
  // Five is the count of the calls listed above, from createUrlPlayer to getVolume.
  EXPECT_EQ(native.side().calls().size(), 5u) << "play and the background send nothing";
  ASSERT_TRUE(waitFor(controller->dispose()));
  EXPECT_EQ(native.methodsOn(kPlayer).back(), "disposePlayer");
}

TEST_F(LiveTest, APlayerErrorBeforePreparedShowsWhatAndExtra) {
  auto controller = ZevoVideoControllerFactory::live(QStringLiteral("c"), {}, QStringLiteral("u"), QStringLiteral("x"));
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  native.sendPlayerEvent(kTexture, playerEvent("error", {{"what", int32_t{2}}, {"extra", int32_t{-975}}}));
  // waitFor accepts a failed future as finished; endingOf then tells failure from success.
  ASSERT_TRUE(waitFor(init));
  EXPECT_EQ(endingOf(init), Ending::failed);
  // The text joins "P-", the what code, a dash and the extra code; what 2 and extra -975 give the
  // double dash in "P-2--975".
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("P-2--975"));
  EXPECT_FALSE(controller->value().isBuffering);
}

TEST_F(LiveTest, TheSdkIsInitialisedOnceAndRefusesUseBeforeIt) {
  std::string error;
  EXPECT_EQ(endingOf(ZevoSdk::instance().createLiveSession(QStringLiteral("p"), QStringLiteral("sn"),
                                                           QStringLiteral("u"), 1, ZevoSessionStreamType::main),
                     &error),
            Ending::failed);
  EXPECT_EQ(error, "sdk not initialized, call initialized first");
  EXPECT_TRUE(native.side().calls().empty());

  initSdk();
  // A first init sends this one call; the count of 1 at the end shows that the refused second init
  // adds none.
  EXPECT_EQ(native.methodsOn(kSdk), std::vector<std::string>{"setDebugUtils"});
  EXPECT_EQ(argumentOf(native.side().calls()[0], "playerLogLevel"), EncodableValue(int32_t{6}));
  EXPECT_EQ(endingOf(ZevoSdk::instance().init(QStringLiteral("other"), LogConfig{}, QStringLiteral("d"),
                                              QStringLiteral("c")),
                     &error),
            Ending::failed);
  EXPECT_EQ(error, "sdk already initialized!");
  EXPECT_EQ(ZevoSdk::instance().settings()->appId, QStringLiteral("app-1"));
  EXPECT_EQ(native.side().calls().size(), 1u);
}

TEST_F(LiveTest, ConcurrentSessionsStartTheNetServiceOnceAndAFailedStartIsTriedAgain) {
  // The clock is fixed because the session id contains its milliseconds.
  kelvo::testing::FakeClockGuard time;
  initSdk();
  // Holding the reply keeps the service start pending while the second session is asked for, so
  // both requests have to share it.
  native.side().hold(kSdk, "startNetService");
  QFuture<LiveSession> first = ZevoSdk::instance().createLiveSession(QStringLiteral("p"), QStringLiteral("sn"),
                                                                     QStringLiteral("kelvo_app"), 3,
                                                                     ZevoSessionStreamType::secondary);
  QFuture<LiveSession> second = ZevoSdk::instance().createLiveSession(QStringLiteral("p"), QStringLiteral("sn"),
                                                                      QStringLiteral("kelvo_app"), std::nullopt,
                                                                      ZevoSessionStreamType::main);
  ASSERT_TRUE(spinUntil([&] { return native.count(kSdk, "startNetService") == 1; }));
  // Gives a second startNetService the chance to show up before the first one is answered; the
  // count is checked again below.
  kelvo::testing::drain();
  native.side().release(kSdk, "startNetService");
  ASSERT_TRUE(waitFor(first));
  ASSERT_TRUE(waitFor(second));
  EXPECT_EQ(native.count(kSdk, "startNetService"), 1);
  EXPECT_EQ(native.count(kSdk, "createSession"), 2);
  // The values below are those of the first request: the secondary stream and channel number 3,
  // sent as int32.
  const auto* created = native.side().find(kSdk, "createSession");
  EXPECT_EQ(argumentOf(*created, "streamType"), EncodableValue("secondary"));
  EXPECT_EQ(argumentOf(*created, "deviceChannelNumber"), EncodableValue(int32_t{3}));
  EXPECT_EQ(argumentOf(*created, "receiveDataType"), EncodableValue("callback"));
  EXPECT_EQ(argumentOf(*created, "sessionType"), EncodableValue(int32_t{1}));
  // Built from the app id, the user and the clock, joined by underscores; at 1000 ms it would be
  // "app-1_kelvo_app_1000".
  EXPECT_EQ(first.result().sessionId(), QStringLiteral("app-1_kelvo_app_") + QString::number(time.clock.msecsSinceEpoch()));
  const auto* start = native.side().find(kSdk, "startNetService");
  EXPECT_EQ(argumentOf(*start, "businessId"), EncodableValue("app-1"));
  EXPECT_EQ(argumentOf(*start, "serviceCacheSize"), EncodableValue(int32_t{200}));

  // The play address of this system's native side is absent.
  QFuture<std::optional<QString>> url = first.result().getPlayUrl();
  ASSERT_TRUE(waitFor(url));
  EXPECT_FALSE(url.result().has_value());
}

// Two outcomes are kept apart: an unknown rtc type or a value that is not a map decodes to
// nothing, while a known event with a wrong payload type throws.
TEST_F(LiveTest, SessionEventsDecodeAndUnknownRtcTypesAreDropped) {
  const auto decode = [](EncodableMap map) { return decodeOrvistaSessionEvent(EncodableValue(map)); };
  EXPECT_FALSE(decode({{"event", "rtcSession"}, {"type", "sideways"}}).has_value());
  auto rtc = decode({{"event", "rtcSession"}, {"type", "busy"}});
  ASSERT_TRUE(rtc && std::holds_alternative<OrvistaRtcSessionEvent>(*rtc));
  EXPECT_EQ(toString(std::get<OrvistaRtcSessionEvent>(*rtc).type), QStringLiteral("OrvistaRtcSessionEventType.busy"));
  auto error = decode({{"event", "sessionError"}, {"result", int32_t{7}}});
  ASSERT_TRUE(error && std::holds_alternative<OrvistaSessionError>(*error));
  EXPECT_EQ(std::get<OrvistaSessionError>(*error).toString(), QStringLiteral("OrvistaSessionError: code=7"));
  auto timelines = decode({{"event", "recordTimelines"},
                           {"timelines", toolkit::EncodableList{EncodableMap{{"startTimeMs", int32_t{5}}, {"durationMs", int32_t{9}}}}}});
  ASSERT_TRUE(timelines);
  // The entry has no recordType, so 0 is the default here.
  EXPECT_EQ(std::get<OrvistaRecordTimelines>(*timelines).timelines.at(0).recordType, 0);
  // The name is known but its result is text instead of a number, so this is an error and not a
  // dropped event.
  EXPECT_THROW(decode({{"event", "verifyToken"}, {"result", "zero"}}), SessionEventDecodeError);
  EXPECT_FALSE(decodeOrvistaSessionEvent(EncodableValue("text")).has_value());
}

class OrvistaTest : public LiveTest {
protected:
  // Leaves the SDK alone, so a test decides whether initSdk() runs first; without it the
  // controller reports that the service failed to initialise.
  std::shared_ptr<ZevoOrvistaLiveVideoController> makeController() {
    return ZevoVideoControllerFactory::orvistaLive(1, {}, QStringLiteral("prod-1"), QStringLiteral("教室一"));
  }
  std::string sessionEvents() {
    const auto* created = native.side().find(kSdk, "createSession");
    return std::string(OrvistaSession::eventChannelPrefix) +
           *argumentOf(*created, "sessionId").GetIf<std::string>();
  }
};

TEST_F(OrvistaTest, StagesRunToPlayingAndCode2012MovesToStageSix) {
  initSdk();
  auto controller = makeController();
  std::vector<int> stages;
  // valueChanged may also fire when other parts of the value change, so a stage is recorded only
  // if it differs from the last one; 1, 1, 2 would be kept as 1, 2.
  QObject::connect(controller.get(), &ZevoVideoController::valueChanged,
                   [&] { if (stages.empty() || stages.back() != controller->value().initStage) stages.push_back(controller->value().initStage); });
  QFuture<void> init = controller->initialize();
  // Asked for while the first attempt is still creating: it finishes without a session of its own.
  QFuture<void> refused = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  ASSERT_TRUE(waitFor(refused));
  EXPECT_EQ(native.count(kSdk, "createSession"), 1) << "the second attempt was refused while creating";
  const auto* create = native.side().find(kPlayer, "createUrlPlayer");
  EXPECT_EQ(argumentOf(*create, "options"), EncodableValue(EncodableMap{{"inputStream", true}, {"playMode", int32_t{6}}}));
  EXPECT_EQ(argumentOf(*create, "uid"), EncodableValue("kelvo_app"));
  EXPECT_EQ(argumentOf(*create, "channelId"), EncodableValue("app-1"));
  // The order is part of the check: the net service starts before a session is created, and the
  // session exists before the calls that follow in this list.
  EXPECT_EQ(native.methodsOn(kSdk), (std::vector<std::string>{"setDebugUtils", "startNetService", "createSession",
                                                               "sendOrvistaBusinessTokenToDevice", "getOrvistaPlayUrl",
                                                               "bindSessionId"}));
  native.sendPlayerEvent(kTexture, playerEvent("prepared"));
  ASSERT_TRUE(waitFor(init));
  EXPECT_EQ(endingOf(init), Ending::succeeded);
  // Stage 5 is reached with "prepared"; info code 2012 moves it on to 6.
  native.sendPlayerEvent(kTexture, playerEvent("info", {{"what", int32_t{2012}}, {"extra", int32_t{0}}}));
  ASSERT_TRUE(spinUntil([&] { return controller->value().initStage == 6; }));
  EXPECT_EQ(stages, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(controller->value().isPlaying());
}

TEST_F(OrvistaTest, ASessionErrorBeforeThePlayerResetsTheStageAndAPlayerErrorBeforePreparedFails) {
  // A fixed clock makes makeSessionId give the same id here as the controller will get, so its
  // event channel can be offered in advance.
  kelvo::testing::FakeClockGuard time;
  initSdk();
  const std::string events = std::string(OrvistaSession::eventChannelPrefix) +
                             ZevoSdk::instance().makeSessionId(QStringLiteral("kelvo_app")).toStdString();
  native.offerEvents(events);
  // Keeps the controller short of creating a player, so the session error arrives first.
  native.side().hold(kSdk, "getOrvistaPlayUrl");
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kSdk, "getOrvistaPlayUrl") == 1 && native.isListened(events); }));
  ASSERT_TRUE(native.send(events, EncodableValue(EncodableMap{{"event", "sessionError"}, {"result", int32_t{7}}})));
  ASSERT_TRUE(spinUntil([&] { return controller->value().initStage == 0; }));
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("连接失败，错误码：7"));
  EXPECT_EQ(controller->value().initStage, 0);
  EXPECT_FALSE(init.isFinished());

  // Creation goes on after the session error: once the address is answered, a player is still
  // created and prepared.
  native.side().release(kSdk, "getOrvistaPlayUrl");
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  // Only what is given, so the extra code decodes to empty; the text below uses -1001 alone.
  native.sendPlayerEvent(kTexture, playerEvent("error", {{"what", int32_t{-1001}}}));
  ASSERT_TRUE(waitFor(init));
  EXPECT_EQ(endingOf(init), Ending::failed);
  // -1 marks a player that failed before it was prepared, while 0 followed the session error
  // above.
  EXPECT_EQ(controller->value().initStage, -1);
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("资源播放失败，错误码：-1001"));
}

TEST_F(OrvistaTest, NoServiceGivesItsTextAndStageZero) {
  auto controller = makeController();  // the SDK object was never initialised
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(waitFor(init));
  // initialize reports success even though no service is there; the failure is found in the value.
  EXPECT_EQ(endingOf(init), Ending::succeeded);
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("服务初始化失败"));
  EXPECT_EQ(controller->value().initStage, 0);
}

TEST_F(OrvistaTest, BackgroundDuringCreationReleasesTheNewPlayerAndTheForegroundStartsAFreshOne) {
  initSdk();
  // The held reply leaves the player half made, at stage 4, when the app goes to the background.
  native.side().hold(kPlayer, "createUrlPlayer");
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "createUrlPlayer") == 1; }));
  EXPECT_EQ(controller->value().initStage, 4);
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationSuspended);
  kelvo::testing::drain();
  EXPECT_EQ(native.count(kPlayer, "disposePlayer"), 0) << "the release waits for the creation";
  native.side().release(kPlayer, "createUrlPlayer", EncodableValue(kTexture));
  ASSERT_TRUE(spinUntil([&] { return native.count(kSdk, "disposeSession") == 1 && !controller->textureId(); }));
  ASSERT_TRUE(waitFor(init));
  EXPECT_EQ(endingOf(init), Ending::succeeded);
  EXPECT_EQ(controller->value().initStage, 0);
  EXPECT_FALSE(controller->textureId());
  // The player that arrives late is still prepared before it is stopped and disposed of, so its
  // native side is not left behind.
  EXPECT_EQ(native.methodsOn(kPlayer),
            (std::vector<std::string>{"createUrlPlayer", "prepareAsync", "stop", "disposePlayer"}));

  AppLifecycle::instance().handleApplicationState(Qt::ApplicationActive);
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 2; }));
  EXPECT_EQ(native.count(kSdk, "createSession"), 2);
  native.sendPlayerEvent(kTexture, playerEvent("prepared"));
  ASSERT_TRUE(spinUntil([&] { return controller->value().initStage == 5; }));

  // dispose returns at once; the value goes fresh and disposed is set afterwards.
  QFuture<void> dispose = controller->dispose();
  EXPECT_TRUE(dispose.isFinished());
  EXPECT_FALSE(controller->disposed());
  ASSERT_TRUE(spinUntil([&] { return controller->disposed(); }));
  EXPECT_EQ(controller->value().initStage, 0);
  // One for the session given up in the background and one for the session that dispose() ends.
  EXPECT_EQ(native.count(kSdk, "disposeSession"), 2);
}

TEST_F(OrvistaTest, AnErrorAfterPreparedStillReleasesThePlayerAndTheSession) {
  initSdk();
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  native.sendPlayerEvent(kTexture, playerEvent("prepared"));
  ASSERT_TRUE(waitFor(init));
  // initialize has already succeeded, so this error can no longer fail it and shows as stage 0
  // instead; the player and the session are still released once each.
  native.sendPlayerEvent(kTexture, playerEvent("error", {{"what", int32_t{5}}}));
  ASSERT_TRUE(spinUntil([&] { return controller->value().initStage == 0; }));
  controller->dispose();
  ASSERT_TRUE(spinUntil([&] { return controller->disposed(); }));
  EXPECT_EQ(native.count(kPlayer, "disposePlayer"), 1);
  EXPECT_EQ(native.count(kSdk, "disposeSession"), 1);
  // The event subscription has gone too, so later events of this texture reach nobody.
  EXPECT_FALSE(native.isListened(FakePlayerNative::playerEvents(kTexture)));
}

}  // namespace
}  // namespace kelvo::player_client
