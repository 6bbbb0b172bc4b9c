// The player's operations as engine calls, and how it opens its engine player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_engine.h"
#include "zevo_player/zevo_player.h"

namespace zevo_player_test {
namespace {

using Values = std::vector<int64_t>;

// Calls the player's public operations and checks which engine calls, with which integer
// arguments, the fake recorded. Creation is covered first: type and JSON options select the open
// call, and an unknown type opens none. Then come the controls with their unit conversions and
// limits, and the forwarding of video frames. The recorded calls pile up until Reset, so tests
// pick them by name and index, and the fixture clears them around each test.
class PlayerOperations : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Reset(); }
  void TearDown() override { fake_engine::Reset(); }
};

TEST_F(PlayerOperations, TypeAndOptionsChooseTheEngineOpenCall) {
  // Type 1 opens with OpenHls whatever the options say. For type 0, inputStream must be a boolean
  // or number that comes to 1 as an integer, so true and 1.7 count. The number 2, the string "1",
  // a non-object, broken JSON and missing options all fall back to OpenVideoUrl.
  const struct {
    int32_t type;
    const char* options;
    const char* open_call;
  } cases[] = {
      {1, nullptr, "OpenHls"},
      {1, R"({ "inputStream": 1 })", "OpenHls"},
      {0, R"({ "inputStream": 1 })", "Open"},
      {0, R"({"inputStream": true})", "Open"},
      {0, R"({"inputStream": 1.7})", "Open"},
      {0, R"({"inputStream": 0})", "OpenVideoUrl"},
      {0, R"({"inputStream": 2})", "OpenVideoUrl"},
      {0, R"({"inputStream": "1"})", "OpenVideoUrl"},
      {0, R"({"other": 1})", "OpenVideoUrl"},
      {0, R"([1])", "OpenVideoUrl"},
      {0, R"({"inputStream": 1)", "OpenVideoUrl"},
      {0, "", "OpenVideoUrl"},
      {0, nullptr, "OpenVideoUrl"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's calls, so the count below belongs to this player alone.
    fake_engine::Reset();
    ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("rtmp://live.test/app/s", "c", "u", c.type, c.options);
    ASSERT_NE(player, nullptr);
    const auto calls = fake_engine::Calls();
    int opens = 0;
    for (const auto& call : calls) {
      // The prefix matches all three open calls, so a second open of another kind would be counted
      // too.
      if (call.name.starts_with("Open")) {
        ++opens;
        EXPECT_EQ(call.name, c.open_call) << (c.options ? c.options : "(null)");
      }
    }
    EXPECT_EQ(opens, 1);
    player->releasePlayer();
  }

  fake_engine::Reset();
  CreatePlayerObj("https://h/a.m3u8", "", "", 1, nullptr)->releasePlayer();
  // The last recorded value is the handle that the open returned. LastHandle still answers it
  // after the release, which is why it can be compared here.
  EXPECT_EQ(fake_engine::CallsNamed("OpenHls")[0].values, (Values{1, 0, 0, 0, 0, 0, fake_engine::LastHandle()}));
  CreatePlayerObj("rtmp://h/a", "", "", 0, R"({"inputStream":1})")->releasePlayer();
  EXPECT_EQ(fake_engine::CallsNamed("Open")[0].values, (Values{0, 1, 0, fake_engine::LastHandle()}));
  CreatePlayerObj("rtmp://h/a", "", "", 0, nullptr)->releasePlayer();
  EXPECT_EQ(fake_engine::CallsNamed("OpenVideoUrl")[0].values, (Values{1, 0, fake_engine::LastHandle()}));
  EXPECT_EQ(fake_engine::CallsNamed("OpenVideoUrl")[0].text, "rtmp://h/a");
}

TEST_F(PlayerOperations, EngineIsInitialisedOnceAndTheLogLevelCopiedAtEveryCreation) {
  for (int i = 0; i < 3; ++i) CreatePlayerObj("https://h/a.m3u8", "", "", 1, nullptr)->releasePlayer();
  // An upper bound and not an exact count: an earlier test in the same process may have
  // initialised the engine already, and Reset forgets that call.
  EXPECT_LE(fake_engine::CallsNamed("Init").size(), 1u) << "once per process";
  EXPECT_EQ(fake_engine::CallsNamed("setLogCallBack").size(), 3u);
  EXPECT_EQ(fake_engine::CallsNamed("setLog").size(), 3u);
}

TEST_F(PlayerOperations, OtherTypesOpenNothingAndEveryCallFailsQuietly) {
  // With type 2 there is no engine handle, yet the object is still created and must be released
  // like any other.
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("https://h/a", "", "", 2, nullptr);
  EXPECT_EQ(fake_engine::LastHandle(), 0);
  EXPECT_EQ(player->prepare(), VEL_ERR_UNKNOWN_HANDLE);
  EXPECT_EQ(player->writeStream(1, "x", 1, 0, 0, 1, nullptr), -1);
  // Any non-null value will do here, since the view must not reach the engine.
  player->setPlayerView(reinterpret_cast<void*>(0x10));
  EXPECT_TRUE(fake_engine::CallsNamed("setView").empty());
  player->releasePlayer();
}

TEST_F(PlayerOperations, ControlsMapOntoTheEngine) {
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("https://h/a.m3u8", "", "", 1, nullptr);
  const int64_t h = fake_engine::LastHandle();

  EXPECT_EQ(player->prepare(), 0);
  EXPECT_EQ(fake_engine::CallsNamed("Play_Live")[0].values, Values{h});

  // Seconds become milliseconds, so 61 is sent as 61000. The last argument is 1 for a precise seek
  // and 0 otherwise.
  EXPECT_TRUE(player->seekTo(61));
  EXPECT_TRUE(player->preciseSeekTo(1));
  EXPECT_TRUE(player->seekTo(-5));
  EXPECT_TRUE(player->seekTo(std::numeric_limits<int32_t>::max()));
  const auto seeks = fake_engine::CallsNamed("SeekTo");
  ASSERT_EQ(seeks.size(), 4u);
  EXPECT_EQ(seeks[0].values, (Values{h, 61000, 0}));
  EXPECT_EQ(seeks[1].values, (Values{h, 1000, 1}));
  EXPECT_EQ(seeks[2].values, (Values{h, 0, 0})) << "a negative target is not wrapped";
  // 2147483647 s is 2147483647000 ms, more than 32 bits can hold, so the target is limited to
  // 0xFFFFFFFF instead of wrapping to an earlier place.
  EXPECT_EQ(seeks[3].values, (Values{h, 0xFFFFFFFF, 0}));

  // The cast widens 61000 before the shift, as shifting a 32-bit int by 32 is undefined. The
  // player must return the upper half, not the duration of 1800000 below it.
  fake_engine::SetPositionWord(h, (int64_t{61000} << 32) | 1800000);
  EXPECT_EQ(player->getCurrentPosition(), 61000);

  // No rate, and rates outside the engine's range, are not passed on.
  for (const float refused : {0.0f, -1.0f, std::nanf(""), 1e-6f, 0.05f, 4.5f, 100.0f}) {
    // NaN is in the list because every ordered comparison with it is false, so a test for "too low
    // or too high" alone would let it through.
    player->setPlaybackRate(refused);
  }
  EXPECT_EQ(player->getPlaybackRate(), 1.0f);
  EXPECT_TRUE(fake_engine::CallsNamed("setPlayBackRate").empty());
  player->setPlaybackRate(1.5f);
  EXPECT_EQ(player->getPlaybackRate(), 1.5f);
  player->setPlaybackRate(VEL_PLAYBACK_RATE_MAX);
  EXPECT_EQ(player->getPlaybackRate(), VEL_PLAYBACK_RATE_MAX);
  // A refused rate changes neither the engine nor the stored value, so the getter still answers
  // the maximum and only two rate calls are recorded.
  player->setPlaybackRate(100.0f);
  EXPECT_EQ(player->getPlaybackRate(), VEL_PLAYBACK_RATE_MAX) << "the rate in force";
  const auto rates = fake_engine::CallsNamed("setPlayBackRate");
  ASSERT_EQ(rates.size(), 2u);
  EXPECT_EQ(rates[0].values, (Values{h, 1500}));
  EXPECT_EQ(rates[1].values, (Values{h, 4000}));

  // The fake records volumes times 1000, so these three calls appear as 500, 1000 and 0.
  EXPECT_TRUE(player->setVolume(0.5f));
  player->setMute(false);
  player->setMute(true);
  const auto volumes = fake_engine::CallsNamed("setAudioVolume");
  ASSERT_EQ(volumes.size(), 3u);
  EXPECT_EQ(volumes[1].values, (Values{h, 1000})) << "unmute restores full volume, not the last one";
  EXPECT_EQ(volumes[2].values, (Values{h, 0}));

  // The engine has not written a volume yet, so the getter answers its default of 1.0, although
  // 0.5 and a mute were sent before. The getters ask the engine and do not repeat the last value
  // set.
  EXPECT_EQ(player->getVolume(), 1.0f) << "before the audio output runs";
  EXPECT_FALSE(player->isMute());
  fake_engine::SetReportedVolume(h, 0.0f);
  EXPECT_TRUE(player->isMute());
  // NaN does not compare equal to 0, yet it has to count as muted.
  fake_engine::SetReportedVolume(h, std::nanf(""));
  EXPECT_TRUE(player->isMute());
  fake_engine::SetReportedVolume(h, 0.25f);
  EXPECT_EQ(player->getVolume(), 0.25f);

  player->pause();
  player->stop();
  EXPECT_EQ(fake_engine::CallsNamed("Pause")[0].values, (Values{h, 0xFFFFFFFF, 1}));
  EXPECT_EQ(fake_engine::CallsNamed("Stop")[0].values, Values{h});

  EXPECT_EQ(player->writeStream(2, "abc", 3, 40, 30, 1, nullptr), 0);
  // The values are the handle, the first argument 2, the length 3 and then the remaining numbers
  // in the order given.
  EXPECT_EQ(fake_engine::CallsNamed("writeStream")[0].values, (Values{h, 2, 3, 40, 30, 1}));

  player->releasePlayer();
  EXPECT_EQ(fake_engine::CallsNamed("Close")[0].values, (Values{h, 0}));
  EXPECT_FALSE(fake_engine::IsOpen(h));
}

TEST_F(PlayerOperations, LivePositionIsZeroAndPlayResumes) {
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("rtmp://h/a", "", "", 0, nullptr);
  const int64_t h = fake_engine::LastHandle();
  fake_engine::SetPositionWord(h, 5000);
  EXPECT_EQ(player->getCurrentPosition(), 0);
  player->play();
  // Play is the engine's Pause call with 0 as its second value, where pause() sends 0xFFFFFFFF.
  EXPECT_EQ(fake_engine::CallsNamed("Pause")[0].values, (Values{h, 0, 1}));
  player->releasePlayer();
}

TEST_F(PlayerOperations, CallbacksAreRegisteredWithTheEngine) {
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("https://h/a.m3u8", "", "", 1, nullptr);
  const int64_t h = fake_engine::LastHandle();
  // Null callbacks are accepted and still answer 0.
  EXPECT_EQ(player->setPlayerMsgCallback(nullptr, 7), 0);
  EXPECT_EQ(player->setPlayerVideoFrameCallback(nullptr, 8), 0);
  // The two registrations order their arguments differently: the message one has the user value
  // before the handle, the frame one starts with the handle.
  EXPECT_EQ(fake_engine::CallsNamed("SetMsgCallBack")[0].values[1], h);
  EXPECT_GT(fake_engine::CallsNamed("SetMsgCallBack")[0].values[0], 0) << "the object as user value";
  EXPECT_EQ(fake_engine::CallsNamed("SetVelVideoFrameCallBack")[0].values[0], h);
  player->releasePlayer();
}

// Keeps a copy of the last frame, because the pointer is only relied on during the call. The copy
// is shallow, so its planes still point at the sender's pixels. Plain members are enough, as
// DeliverFrame calls back on the test's own thread.
class FrameCounter final : public ZEVO::PLAYER::ZEVOPlayerVideoFrameCallback {
 public:
  int32_t onVideoFrame(const ZEVO::PLAYER::ZEVOPlayerVideoFrame* frame, int64_t user) override {
    last = *frame;
    last_user = user;
    ++frames;
    return 0;
  }
  ZEVO::PLAYER::ZEVOPlayerVideoFrame last{};
  int64_t last_user = 0;
  int frames = 0;
};

TEST_F(PlayerOperations, FramesAreForwardedFieldByField) {
  ZEVO::PLAYER::ZEVOPlayer* player = CreatePlayerObj("https://h/a.m3u8", "", "", 1, nullptr);
  const int64_t h = fake_engine::LastHandle();
  FrameCounter counter;
  player->setPlayerVideoFrameCallback(&counter, 99);
  uint8_t pixels[16] = {};
  VelVideoFrame frame{};
  frame.planes[0] = pixels;
  // Two RGBA pixels of 4 bytes each make a line of 8 bytes.
  frame.lineSizes[0] = 8;
  frame.width = 2;
  frame.height = 2;
  frame.kind = VEL_FRAME_RGBA;
  // Distinct numbers in the fields make a swapped assignment show up in the checks below.
  frame.pts = 1234;
  frame.privateTime[1] = 77;
  frame.packetPts = 555;
  ASSERT_TRUE(fake_engine::DeliverFrame(h, frame));
  EXPECT_EQ(counter.frames, 1);
  EXPECT_EQ(counter.last_user, 99);
  EXPECT_EQ(counter.last.planes[0], pixels);
  EXPECT_EQ(counter.last.lineSizes[0], 8);
  EXPECT_EQ(counter.last.width, 2);
  EXPECT_EQ(counter.last.kind, VEL_FRAME_RGBA);
  EXPECT_EQ(counter.last.pts, 1234);
  EXPECT_EQ(counter.last.privateTime[1], 77);

  // Removing the callback must take effect for the next frame, so the count stays at 1.
  player->setPlayerVideoFrameCallback(nullptr, 0);
  fake_engine::DeliverFrame(h, frame);
  EXPECT_EQ(counter.frames, 1);
  player->releasePlayer();
}

}  // namespace
}  // namespace zevo_player_test
