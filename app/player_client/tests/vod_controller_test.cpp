// The recorded-stream controller against a scripted native side: the calls it
// sends, the value it builds from events, and its life from initialise to dispose.
#include "controller_test_support.h"
#include "player_client/controllers/zevo_video_controller_factory.h"
#include "core/services/app_lifecycle.h"

#include <gtest/gtest.h>

namespace kelvo::player_client {
namespace {

using kelvo::testing::Ending;
using kelvo::testing::endingOf;
using kelvo::testing::FakePlayerNative;
using kelvo::testing::playerEvent;
using kelvo::testing::spinUntil;
using std::chrono::milliseconds;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

// The fake answers createUrlPlayer with this id, so it is both the controller's texture id and the
// suffix of its event channel.
constexpr int64_t kTexture = 7;
const char* const kPlayer = FakePlayerNative::player;

// Gives each test its own fake, and so an empty call record. The fake is a fixture member and
// outlives the controllers that a test body holds as locals.
class VodControllerTest : public ::testing::Test {
protected:
  void SetUp() override { kelvo::testing::ensureApp(); }

  std::shared_ptr<ZevoVodVideoController> makeController() {
    return ZevoVideoControllerFactory::vod(QStringLiteral("chan"), EncodableMap{{"k", "v"}}, QStringLiteral("uid-1"),
                                           QStringLiteral("http://127.0.0.1/lesson.m3u8"));
  }

  // Initialises and answers "prepared"; the initialise has completed.
  std::shared_ptr<ZevoVodVideoController> prepared() {
    // Counted first because a test may call this more than once on the same fake: with one earlier
    // prepareAsync, the wait below is for the second.
    const int prepares = native.count(kPlayer, "prepareAsync");
    auto controller = makeController();
    QFuture<void> init = controller->initialize();
    EXPECT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == prepares + 1; }));
    EXPECT_TRUE(native.isListened(FakePlayerNative::playerEvents(kTexture)));
    // The initialise stays pending until this event arrives, and the event would be lost if it
    // were sent before the controller listens.
    native.sendPlayerEvent(kTexture, playerEvent("prepared"));
    EXPECT_TRUE(spinUntil([&] { return init.isFinished(); }));
    EXPECT_EQ(endingOf(init), Ending::succeeded);
    return controller;
  }

  void sendAndSettle(const EncodableMap& event) {
    // A failed ASSERT leaves only this helper, not the calling test. It fails when no controller
    // is listening on the channel.
    ASSERT_TRUE(native.sendPlayerEvent(kTexture, event));
    kelvo::testing::drain();
  }

  FakePlayerNative native{kTexture};
};

TEST_F(VodControllerTest, InitialiseCreatesTheRecordedPlayerListensThenPrepares) {
  auto controller = prepared();
  const auto* create = native.side().find(kPlayer, "createUrlPlayer");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(kelvo::testing::argumentOf(*create, "url"), EncodableValue("http://127.0.0.1/lesson.m3u8"));
  EXPECT_EQ(kelvo::testing::argumentOf(*create, "channelId"), EncodableValue("chan"));
  EXPECT_EQ(kelvo::testing::argumentOf(*create, "uid"), EncodableValue("uid-1"));
  EXPECT_EQ(kelvo::testing::argumentOf(*create, "videoType"), EncodableValue(int32_t{1}));
  EXPECT_EQ(kelvo::testing::argumentOf(*create, "options"), EncodableValue(EncodableMap{{"k", "v"}}));
  // "listen" reached the native side before "prepareAsync".
  int prepareAt = -1;
  for (size_t i = 0; i < native.side().calls().size(); ++i) {
    if (native.side().calls()[i].method == "prepareAsync") prepareAt = int(i);
  }
  // Equality is allowed because the listen position counts the calls made before it. With
  // createUrlPlayer at index 0, a listen right after it gives 1, and a prepareAsync that follows
  // also has index 1.
  EXPECT_LE(native.listenPosition(FakePlayerNative::playerEvents(kTexture)), prepareAt);
  EXPECT_EQ(controller->textureId(), kTexture);
  EXPECT_TRUE(controller->value().initialized);
  // The optional must hold an empty string here; an absent value would compare unequal.
  EXPECT_EQ(controller->value().errorDescription, QString());
}

TEST_F(VodControllerTest, EventsBecomeTheValue) {
  auto controller = prepared();
  int notifications = 0;
  // Connected after prepared(), so the notifications of the initialise are not counted.
  QObject::connect(controller.get(), &ZevoVideoController::valueChanged, [&] { ++notifications; });

  sendAndSettle(playerEvent("videoSizeChanged", {{"width", int32_t{640}}, {"height", int32_t{360}}}));
  EXPECT_EQ(controller->value().size, QSizeF(640, 360));
  // The start event resets the progress to 0, the buffering event passes its percent through, and
  // the stop event sets 100 although it carries no percent.
  sendAndSettle(playerEvent("bufferingEventStart"));
  EXPECT_TRUE(controller->value().isBuffering);
  EXPECT_EQ(controller->value().bufferingProgress, 0);
  sendAndSettle(playerEvent("bufferingEventBuffering", {{"percent", int32_t{40}}}));
  EXPECT_EQ(controller->value().bufferingProgress, 40);
  sendAndSettle(playerEvent("bufferingEventStop"));
  EXPECT_FALSE(controller->value().isBuffering);
  EXPECT_EQ(controller->value().bufferingProgress, 100);
  sendAndSettle(playerEvent("progressChanged", {{"total", int64_t{90000}}, {"progress", int32_t{45000}}}));
  EXPECT_EQ(controller->value().duration, milliseconds(90000));
  EXPECT_EQ(controller->value().position, milliseconds(45000));
  // None of these three events may move the position. The last has an unknown name, which the
  // decoder turns into nothing.
  sendAndSettle(playerEvent("info", {{"what", int32_t{3}}, {"extra", int32_t{0}}}));
  sendAndSettle(playerEvent("bufferingUpdate", {{"percent", int32_t{3}}}));
  sendAndSettle(playerEvent("somethingElse"));
  EXPECT_EQ(controller->value().position, milliseconds(45000));

  // Every set notifies, also one that changes nothing (seekComplete here).
  const int before = notifications;
  sendAndSettle(playerEvent("seekComplete"));
  EXPECT_EQ(notifications, before + 1);
  // This test has not called play() yet, so applying the play state sends "pause".
  EXPECT_EQ(native.methodsOn(kPlayer).back(), "pause") << "seekComplete applies play/pause";

  sendAndSettle(playerEvent("completion"));
  EXPECT_TRUE(controller->value().isComplete);
  EXPECT_FALSE(controller->value().isPlaying);
  // The event carries no position; the controller moves it from 45000 to the known duration of
  // 90000.
  EXPECT_EQ(controller->value().position, milliseconds(90000));

  QFuture<void> play = controller->play();
  ASSERT_TRUE(kelvo::testing::waitFor(play));
  // Playing again after the end must clear the completed state.
  EXPECT_FALSE(controller->value().isComplete);
  EXPECT_EQ(native.methodsOn(kPlayer).back(), "play");
  EXPECT_NE(controller->value().toString().indexOf(QStringLiteral("ZevoVodValue{errorDescription: ")), -1);
}

TEST_F(VodControllerTest, AnUndecodablePayloadOrAChannelErrorBecomesTheErrorText) {
  auto controller = prepared();
  // A text where a number belongs makes the decoder throw. The controller turns that into an error
  // text and is no longer initialized, although it was prepared before.
  sendAndSettle(playerEvent("progressChanged", {{"total", "long"}}));
  ASSERT_TRUE(controller->value().errorDescription);
  EXPECT_TRUE(controller->value().errorDescription->startsWith(QStringLiteral("O-")));
  EXPECT_FALSE(controller->value().initialized);

  // The second controller gets the same texture id and so the same event channel, which the first
  // must give up before the next listen.
  ASSERT_TRUE(kelvo::testing::waitFor(controller->dispose()));
  auto second = prepared();
  ASSERT_TRUE(native.sendError(FakePlayerNative::playerEvents(kTexture), "E42"));
  kelvo::testing::drain();
  // The text is built from the error's code alone; the message "scripted" that the fake sends with
  // it does not appear.
  EXPECT_EQ(second->value().errorDescription, QStringLiteral("PLAT-E42"));
}

TEST_F(VodControllerTest, ARateBeforePrepareOnlyChangesTheValue) {
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  // The future completes although nothing goes to the native side, because the player is not
  // prepared yet.
  QFuture<void> rate = controller->setPlayRate(1.5);
  ASSERT_TRUE(kelvo::testing::waitFor(rate));
  EXPECT_EQ(controller->value().playRate, 1.5);
  EXPECT_EQ(native.count(kPlayer, "setPlayBackRate"), 0);

  native.sendPlayerEvent(kTexture, playerEvent("prepared"));
  ASSERT_TRUE(kelvo::testing::waitFor(init));
  EXPECT_EQ(native.count(kPlayer, "setPlayBackRate"), 0) << "the controller does not send it later by itself";
  // After "prepared" the same method does send. The earlier 1.5 never reached the native side, so
  // a caller who wants it must set it again.
  ASSERT_TRUE(kelvo::testing::waitFor(controller->setPlayRate(1.0)));
  const auto* sent = native.side().find(kPlayer, "setPlayBackRate");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(kelvo::testing::argumentOf(*sent, "rate"), EncodableValue(1.0)) << "a whole rate still goes as a double";
}

TEST_F(VodControllerTest, SeekTargetsAreClampedToTheLesson) {
  struct Case {
    std::optional<int64_t> durationMs;
    int64_t requestMs;
    int64_t sentMs;
  };
  // With a duration of 90000, a request for 100000 is cut to 90000 and one for -5000 is raised to
  // 0. Without a duration there is no upper limit, so 100000 passes unchanged, but -1 still
  // becomes 0.
  const Case cases[] = {{90000, 30000, 30000}, {90000, 100000, 90000}, {90000, -5000, 0},
                        {std::nullopt, 100000, 100000}, {std::nullopt, -1, 0}, {90000, 61500, 61500}};
  for (const Case& c : cases) {
    auto controller = prepared();
    // A progress event is how the controller learns the duration. Skipping it leaves the duration
    // unknown for the nullopt cases.
    if (c.durationMs) sendAndSettle(playerEvent("progressChanged", {{"total", *c.durationMs}, {"progress", int32_t{0}}}));
    const size_t before = native.side().calls().size();
    ASSERT_TRUE(kelvo::testing::waitFor(controller->seekTo(milliseconds(c.requestMs))));
    // Makes sure that the last call, read below, was recorded after the seek was requested.
    ASSERT_GT(native.side().calls().size(), before);
    const auto& seek = native.side().calls().back();
    EXPECT_EQ(seek.method, "seekto");
    EXPECT_EQ(kelvo::testing::argumentOf(seek, "duration").LongValue(), c.sentMs) << "request " << c.requestMs;
    EXPECT_EQ(controller->value().position, milliseconds(c.sentMs));
    EXPECT_EQ(kelvo::testing::argumentOf(seek, "textureId"), EncodableValue(int32_t{kTexture}));
    // The next round creates a controller on the same texture id, so this one must release the
    // channel first.
    ASSERT_TRUE(kelvo::testing::waitFor(controller->dispose()));
  }
}

TEST_F(VodControllerTest, AnErrorBeforePreparedFailsTheInitialise) {
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  // The same event has two results: the pending initialise fails with the event's own text, and
  // the value gets a message for the user that contains only the first number, -1001.
  native.sendPlayerEvent(kTexture, playerEvent("error", {{"what", int32_t{-1001}}, {"extra", int32_t{0}}}));
  ASSERT_TRUE(kelvo::testing::waitFor(init));
  std::string error;
  EXPECT_EQ(endingOf(init, &error), Ending::failed);
  EXPECT_EQ(error, "ZevoPlayerError: (-1001, 0)");
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("资源播放失败，错误码：-1001"));
  EXPECT_FALSE(controller->value().initialized);
}

TEST_F(VodControllerTest, NoPlayerGivesP11AndItsDisposeStillEnds) {
  // Replaces the fixture's answer with a text, so the controller gets no texture id.
  native.side().answer(kPlayer, "createUrlPlayer", EncodableValue("not an id"));
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(kelvo::testing::waitFor(init));
  // The initialise itself succeeds; a caller learns of the missing player only from the error
  // text. This differs from an error event before "prepared", which fails the future.
  EXPECT_EQ(endingOf(init), Ending::succeeded);
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("P-11"));

  QFuture<void> dispose = controller->dispose();
  ASSERT_TRUE(kelvo::testing::waitFor(dispose));
  EXPECT_EQ(endingOf(dispose), Ending::succeeded);
  EXPECT_TRUE(controller->disposed());
  // Without a texture id there is nothing to stop or release. Counts cannot be negative, so a sum
  // of 0 means that none of the three calls was sent.
  EXPECT_EQ(native.count(kPlayer, "stopRecorder") + native.count(kPlayer, "stop") +
                native.count(kPlayer, "disposePlayer"),
            0);
}

TEST_F(VodControllerTest, NoDataSourceGivesP10) {
  // Built directly and not through the factory, so that the source callback can return an empty
  // optional. The controller then stops before it asks for a player.
  auto controller = std::make_shared<ZevoVodVideoController>(
      [] { return QtFuture::makeReadyFuture(std::optional<UrlDataSource>()); });
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(kelvo::testing::waitFor(init));
  EXPECT_EQ(controller->value().errorDescription, QStringLiteral("P-10"));
  EXPECT_EQ(native.count(kPlayer, "createUrlPlayer"), 0);
}

TEST_F(VodControllerTest, TwoDisposesReleaseOnceAndADisposeDuringPrepareCancelsTheInitialise) {
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  ASSERT_TRUE(spinUntil([&] { return native.count(kPlayer, "prepareAsync") == 1; }));
  // Holding this reply keeps the first dispose unfinished, so the state between the two calls can
  // be checked.
  native.side().hold(kPlayer, "disposePlayer");
  QFuture<void> first = controller->dispose();
  QFuture<void> second = controller->dispose();
  // The second dispose finishes while the first still waits for the native side. A finished
  // dispose future therefore does not prove that the player is released; disposed() does.
  ASSERT_TRUE(kelvo::testing::waitFor(second));
  EXPECT_FALSE(first.isFinished());
  EXPECT_FALSE(controller->disposed());
  // The initialise is cancelled while the release is still held, so its waiters do not depend on
  // the native reply.
  ASSERT_TRUE(kelvo::testing::waitFor(init));
  EXPECT_EQ(endingOf(init), Ending::cancelled);
  native.side().release(kPlayer, "disposePlayer");
  ASSERT_TRUE(kelvo::testing::waitFor(first));
  EXPECT_TRUE(controller->disposed());
  EXPECT_FALSE(controller->textureId());
  // The exact list fixes the release order and shows that the second dispose added no calls.
  EXPECT_EQ(native.methodsOn(kPlayer),
            (std::vector<std::string>{"createUrlPlayer", "prepareAsync", "stopRecorder", "stop", "disposePlayer"}));
  EXPECT_FALSE(native.isListened(FakePlayerNative::playerEvents(kTexture)));

  // A dispose after the release also completes, without sending disposePlayer again.
  ASSERT_TRUE(kelvo::testing::waitFor(controller->dispose()));
  EXPECT_EQ(native.count(kPlayer, "disposePlayer"), 1);
}

TEST_F(VodControllerTest, ADisposeWaitsForAPendingCreation) {
  // With this reply held back, the controller has no texture id yet when dispose is called.
  native.side().hold(kPlayer, "createUrlPlayer");
  auto controller = makeController();
  QFuture<void> init = controller->initialize();
  QFuture<void> dispose = controller->dispose();
  kelvo::testing::drain();
  // The dispose cannot release a player whose id is still unknown, so it must wait. Ending early
  // would leave the player created by the late reply without a release.
  EXPECT_FALSE(dispose.isFinished());
  native.side().release(kPlayer, "createUrlPlayer", EncodableValue(kTexture));
  ASSERT_TRUE(kelvo::testing::waitFor(dispose));
  EXPECT_EQ(native.count(kPlayer, "disposePlayer"), 1);
  // Only that the initialise ends is required here; how it ends is left open.
  ASSERT_TRUE(kelvo::testing::waitFor(init));
}

TEST_F(VodControllerTest, BackgroundPausesAndStopsRenderingAndTheForegroundResumes) {
  auto controller = prepared();
  ASSERT_TRUE(kelvo::testing::waitFor(controller->play()));
  const size_t before = native.side().calls().size();
  // The state is passed in directly, so the test does not depend on the platform really suspending
  // the application.
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationSuspended);
  // Both background calls must be recorded before the application becomes active again; otherwise
  // the order of the four calls would not be fixed.
  ASSERT_TRUE(spinUntil([&] { return native.side().calls().size() == before + 2; }));
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationActive);
  ASSERT_TRUE(spinUntil([&] { return native.side().calls().size() == before + 4; }));
  std::vector<std::pair<std::string, EncodableValue>> sent;
  for (size_t i = before; i < native.side().calls().size(); ++i) {
    const auto& call = native.side().calls()[i];
    // "pause" and "play" carry no "enabled" argument, so argumentOf gives null, written as {} in
    // the expected list.
    sent.emplace_back(call.method, kelvo::testing::argumentOf(call, "enabled"));
  }
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, EncodableValue>>{{"pause", {}},
                                                                       {"setRenderEnabled", false},
                                                                       {"play", {}},
                                                                       {"setRenderEnabled", true}}));

  // Losing focus is not going to the background; a disposed controller hears nothing.
  ASSERT_TRUE(kelvo::testing::waitFor(controller->dispose()));
  const size_t afterDispose = native.side().calls().size();
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationInactive);
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationSuspended);
  AppLifecycle::instance().handleApplicationState(Qt::ApplicationActive);
  // Gives a stray call the chance to be recorded before the totals are compared.
  kelvo::testing::drain();
  EXPECT_EQ(native.side().calls().size(), afterDispose);
}

}  // namespace
}  // namespace kelvo::player_client
