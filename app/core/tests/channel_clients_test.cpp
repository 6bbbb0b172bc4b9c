// The small channel clients and the SDK object's one-time initialisation.
#include "fake_clock.h"
#include "qt_test_env.h"
#include "recording_native_side.h"
#include "core/services/small_channels.h"
#include "core/services/volume_controller.h"
#include "core/services/zevo_sdk.h"
#include "toolkit/standard_message_codec.h"
#include "core/user/login_channel.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvo::testing;
using namespace std::chrono_literals;
using toolkit::EncodableMap;
using toolkit::EncodableValue;

namespace {

class ChannelClientsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ensureApp();
    ZevoSdk::instance().resetForTesting();
  }
  FakeClockGuard time;
};

template<class T>
bool failed(QFuture<T> future, const char* message = nullptr) {
  try {
    future.waitForFinished();
    return false;
  } catch (const std::exception& error) {
    return !message || std::string(error.what()).find(message) != std::string::npos;
  }
}

}  // namespace

TEST_F(ChannelClientsTest, SdkInitialisesOnceAndRetriesAfterAFailure) {
  {
    RecordingNativeSide none;  // no SDK channel served
    QFuture<void> first = ZevoSdk::instance().init("app", LogConfig{}, "vantro", "/tmp/c");
    ASSERT_TRUE(waitFor(first));
    EXPECT_TRUE(failed(first));
    EXPECT_FALSE(ZevoSdk::instance().settings());
  }
  RecordingNativeSide native;
  native.serve(ZevoSdk::channelName);
  QFuture<void> second = ZevoSdk::instance().init("app", LogConfig{}, "vantro", "/tmp/c");
  ASSERT_TRUE(waitFor(second));
  EXPECT_FALSE(failed(second));
  EXPECT_EQ(ZevoSdk::instance().settings()->cacheDir, "/tmp/c");
  QFuture<void> third = ZevoSdk::instance().init("other", LogConfig{}, "x", "/y");
  ASSERT_TRUE(waitFor(third));
  EXPECT_TRUE(failed(third, "sdk already initialized!"));
  spinUntil([] { return false; }, 50);
  EXPECT_EQ(native.calls().size(), 1u);
  EXPECT_EQ(ZevoSdk::instance().settings()->appId, "app");
}

TEST_F(ChannelClientsTest, VolumeUpdateAndInterrupt) {
  RecordingNativeSide native;
  native.serve(VantroVolume::channelName);
  native.answer(VantroVolume::channelName, "set", 0.5);
  QFuture<double> set = VantroVolume::set(0.5);
  ASSERT_TRUE(waitFor(set));
  EXPECT_EQ(set.result(), 0.5);
  EXPECT_EQ(native.calls().at(0).arguments, EncodableValue(EncodableMap{{"vol", 0.5}, {"type", 3}}));
  QFuture<void> ui = VantroVolume::enableUI();
  ASSERT_TRUE(waitFor(ui));
  EXPECT_EQ(native.calls().at(1).method, "enable_ui");

  QFuture<bool> update = UpdateChannel::update();  // nobody serves it
  ASSERT_TRUE(update.isFinished());
  EXPECT_TRUE(update.result());

  QStringList received;
  InterruptChannel::receiveMessage([&](const QString& text) { received << text; });
  bool answered = false;
  native.native().Send(InterruptChannel::channelName,
                       toolkit::StandardMessageCodec::Encode(EncodableValue("AVAudioSessionInterruptionTypeEnded")),
                       [&](std::vector<uint8_t>) { answered = true; });
  ASSERT_TRUE(spinUntil([&] { return answered; }));
  EXPECT_EQ(received, QStringList({"AVAudioSessionInterruptionTypeEnded"}));
  InterruptChannel::receiveMessage(nullptr);
}

TEST_F(ChannelClientsTest, LoginChannelWaitsOneSecondBeforeAsking) {
  RecordingNativeSide native;
  native.serve(LoginChannel::channelName);
  native.answer(LoginChannel::channelName, "login", EncodableMap{{"nid", "1"}, {"n", "a"}, {"t", "b"}});
  QFuture<Json> login = LoginChannel::login();
  spinUntil([] { return false; }, 50);
  EXPECT_TRUE(native.calls().empty());
  time.clock.advance(1000ms);
  ASSERT_TRUE(waitFor(login));
  EXPECT_EQ(login.result()["nid"], "1");
  EXPECT_EQ(native.calls().at(0).method, "login");
}

TEST_F(ChannelClientsTest, VolumeControllerIgnoresAnAbsentVolume) {
  RecordingNativeSide native;
  native.serve(VantroVolume::channelName);
  native.answer(VantroVolume::channelName, "set", 0.25);
  VolumeController controller;
  QFuture<void> nothing = controller.setVolume(std::nullopt);
  EXPECT_TRUE(nothing.isFinished());
  EXPECT_FALSE(controller.lastVolume());
  QFuture<void> set = controller.setVolume(0.25);
  ASSERT_TRUE(waitFor(set));
  EXPECT_EQ(controller.lastVolume(), 0.25);
  ASSERT_EQ(native.calls().size(), 1u);
  EXPECT_EQ(native.calls().at(0).arguments, EncodableValue(EncodableMap{{"vol", 0.25}, {"type", 3}}));
}
