// Engine messages on engine threads become the player's callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_engine.h"
#include "progress_thread.h"
#include "recording_listener.h"
#include "zevo_player/zevo_player.h"

namespace zevo_player_test {
namespace {

using Lines = std::vector<std::string>;

// Drives a player through the messages that an engine sends and compares the callbacks that come
// out, as text lines of a RecordingListener. The fixture opens a player on the fake engine, keeps
// its handle and delivers messages from short-lived threads. Playback position and duration come
// from a scripted word, with the position in the upper 32 bits and the duration in the lower 32.
// Later tests race engine threads against release, and the last two drive ProgressThread directly.
int64_t PositionWord(int64_t position_ms, int64_t duration_ms) { return (position_ms << 32) | duration_ms; }

class PlayerMessages : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Reset(); }
  // Release comes before Reset and before the listener member is destroyed, so no callback can
  // reach a dead listener. A test that releases the player itself must set the pointer to null or
  // open another one, or it would be released twice here.
  void TearDown() override {
    if (player) player->releasePlayer();
    fake_engine::Reset();
  }

  void Open(int32_t type) {
    player = CreatePlayerObj("https://cdn.test/lesson.m3u8?sign=s", "channel", "uid", type, nullptr);
    ASSERT_NE(player, nullptr);
    handle = fake_engine::LastHandle();
    player->setPlayerMsgCallback(&listener, RecordingListener::kUser);
  }

  // Sends one message from a thread of its own, as the engine's threads do.
  void FromEngineThread(int64_t code, int64_t a1 = 0, int64_t a2 = 0) {
    // The join makes delivery synchronous: when this returns, the callbacks made during it are
    // recorded and the test can call Take without waiting. It also keeps the by-reference captures
    // and any record passed by address alive long enough.
    std::thread([&] { fake_engine::Deliver(handle, code, a1, a2); }).join();
  }

  ZEVO::PLAYER::ZEVOPlayer* player = nullptr;
  int64_t handle = 0;
  RecordingListener listener;
};

// A -999 prepares the player, and so does a -992 whose first argument is 0. With 1 there, -992
// alone does nothing. Whichever comes first counts, and later ones are ignored.
TEST_F(PlayerMessages, FirstFrameOrAudioOnlyStartPreparesOnceAndPausesTheEngine) {
  Open(1);
  FromEngineThread(-992, 1, 0);  // audio of a stream with video: wait for the frame
  EXPECT_TRUE(fake_engine::CallsNamed("Pause").empty());
  FromEngineThread(-999, 40);
  FromEngineThread(-999, 80);
  EXPECT_EQ(listener.Take(), Lines{"prepared"});
  const auto pauses = fake_engine::CallsNamed("Pause");
  ASSERT_EQ(pauses.size(), 1u);
  // These are the same arguments that the player's own pause() sends, so a prepared player stands
  // still until play() is called.
  EXPECT_EQ(pauses[0].values, (std::vector<int64_t>{handle, 0xFFFFFFFF, 1}));

  // The second player starts unprepared, which shows that the once-only state belongs to the
  // player and not to the process.
  player->releasePlayer();
  Open(1);
  FromEngineThread(-992, 0, 0);
  FromEngineThread(-999, 0);
  EXPECT_EQ(listener.Take(), Lines{"prepared"});
  EXPECT_FALSE(listener.SawUnexpectedUser());
}

TEST_F(PlayerMessages, CodesTranslateToCallbacks) {
  Open(0);
  // An error callback carries a category and then the engine's code, not the message's arguments:
  // -930 with -101 becomes "error 3 -930". The last four codes must produce no callback.
  const struct {
    int64_t code, a1, a2;
    Lines expected;
  } cases[] = {
      {-995, 1280, 720, {"size 1280x720"}},
      {-972, 0, 0, {"seekResult ok"}},
      {-972, -1, -1, {"seekResult failed"}},
      {-950, 0, 0, {"bufferingBegin"}},
      {-949, 0, 0, {"bufferingComplete"}},
      {-974, 0, 0, {"finish"}},
      {-975, 1, 0, {"error 2 -975"}},
      {-930, -101, -101, {"error 3 -930"}},
      {-931, -5, -5, {"error 4 -931"}},
      {-850, 0, 0, {"error 1 -850"}},
      {-991, 1, 1, {}},
      {-948, 0, 0, {}},
      {-979, 0, 0, {}},
      {-500, 0, 0, {}},
  };
  for (const auto& c : cases) {
    FromEngineThread(c.code, c.a1, c.a2);
    EXPECT_EQ(listener.Take(), c.expected) << "code " << c.code;
  }
  EXPECT_FALSE(listener.SawUnexpectedUser());
}

TEST_F(PlayerMessages, WithoutAListenerMessagesAreDropped) {
  // Open() is not used here because it would install the listener.
  player = CreatePlayerObj("https://cdn.test/a.m3u8", "", "", 1, nullptr);
  handle = fake_engine::LastHandle();
  player->setPlayerMsgCallback(nullptr, 0);
  FromEngineThread(-999);
  FromEngineThread(-974);
  EXPECT_TRUE(fake_engine::CallsNamed("Pause").empty()) << "nobody to tell: not prepared either";
}

TEST_F(PlayerMessages, RecordedBufferingBeginUpdateEndAndSeekCompletion) {
  Open(1);
  fake_engine::SetPositionWord(handle, PositionWord(10000, 90000));
  // The engine passes this record by address in the first argument. Changing it between deliveries
  // is fine, because each delivery has ended before the next line runs.
  BufferingInfo buffering{1, 100, 2000, 0, 0};
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  EXPECT_EQ(player->getDuration(), 90000) << "learned from the position word";
  buffering.bufferedMs = 1000;
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  buffering.bufferedMs = 5000;
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  buffering.targetMs = 0;
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  // The first record only opens the buffering phase, without a percentage. Then 1000 of 2000 ms
  // gives 50, 5000 of 2000 is capped at 100, and a target of 0 gives 0 instead of a division by
  // zero.
  EXPECT_EQ(listener.Take(),
            (Lines{"bufferingBegin", "bufferingUpdate 50", "bufferingUpdate 100", "bufferingUpdate 0"}));

  // The seek leaves a completion pending. The first finished record reports and clears it, so the
  // second one yields only bufferingComplete.
  player->seekTo(30);
  BufferingInfo done{0, 0, 0, 0, 0};
  FromEngineThread(-996, reinterpret_cast<int64_t>(&done));
  FromEngineThread(-996, reinterpret_cast<int64_t>(&done));
  EXPECT_EQ(listener.Take(), (Lines{"bufferingComplete", "seekComplete", "bufferingComplete"}));

  // At or past the end nothing is reported, also with a seek pending.
  player->seekTo(89);
  // Position equal to duration counts as the end, so even the seek to 89 s started above gets no
  // completion.
  fake_engine::SetPositionWord(handle, PositionWord(90000, 90000));
  FromEngineThread(-996, reinterpret_cast<int64_t>(&done));
  EXPECT_EQ(listener.Take(), Lines{});
  FromEngineThread(-996, 0);
  EXPECT_EQ(listener.Take(), Lines{}) << "a missing record is ignored";
}

TEST_F(PlayerMessages, FailedPositionQueryIsNotTakenForADuration) {
  Open(1);
  BufferingInfo buffering{1, 0, 1000, 0, 0};
  // A negative answer is an error code, not a packed word. Split in halves, -1001 would give a low
  // half of 4294966295, which must not be stored as the duration.
  fake_engine::SetPositionWord(handle, -1001);
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  EXPECT_EQ(player->getDuration(), 0);
  // A failed query leaves nothing behind: the next good word still sets the duration.
  fake_engine::SetPositionWord(handle, PositionWord(0, 1800000));
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  EXPECT_EQ(player->getDuration(), 1800000);
}

TEST_F(PlayerMessages, ProgressRunsFromPlayUntilTheEndAndAgainAfterPlay) {
  // A playback ends with -974, or with -975 when its input ended early.
  const struct {
    int64_t code, a1;
    const char* last;
  } endings[] = {{-974, 0, "finish"}, {-975, 1, "error 2 -975"}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.code);
    Open(1);
    fake_engine::SetPositionWord(handle, PositionWord(45000, 90000));
    BufferingInfo buffering{1, 0, 1000, 0, 0};
    // This record makes the player learn the 90000 ms duration, without which no fraction can be
    // reported. The Take after it discards the bufferingBegin line.
    FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
    listener.Take();

    // The repeated call covers play() on a player that is already playing.
    player->play();
    player->play();
    // 45000 of 90000 ms is 0.5, which the listener writes as 500.
    ASSERT_TRUE(listener.WaitFor("progress 500"));
    FromEngineThread(ending.code, ending.a1);
    const Lines after_end = listener.Take();
    ASSERT_FALSE(after_end.empty());
    // A progress line after the ending would mean that the thread was still ticking when the
    // ending was reported.
    EXPECT_EQ(after_end.back(), ending.last) << "the progress thread is joined before the ending";
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(listener.Take(), Lines{}) << "no progress after the end";

    // The position changes so that a fresh line, 9000 of 90000 giving 100, cannot be confused with
    // one from the first run.
    fake_engine::SetPositionWord(handle, PositionWord(9000, 90000));
    player->play();
    EXPECT_TRUE(listener.WaitFor("progress 100"));
    player->releasePlayer();
    player = nullptr;
    listener.Take();
  }
}

TEST_F(PlayerMessages, ProgressWaitsForAPositionAndADuration) {
  Open(1);
  // Play comes before any duration is known, so progress has to begin later by itself, without a
  // second play().
  player->play();
  fake_engine::SetPositionWord(handle, PositionWord(0, 90000));
  BufferingInfo buffering{1, 0, 1000, 0, 0};
  FromEngineThread(-996, reinterpret_cast<int64_t>(&buffering));
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(listener.Take(), Lines{"bufferingBegin"}) << "position 0 is not reported";
  // 99000 of 90000 ms gives 1.1, written as 1100. Positions past the duration are passed on as
  // they are.
  fake_engine::SetPositionWord(handle, PositionWord(99000, 90000));
  EXPECT_TRUE(listener.WaitFor("progress 1100")) << "not clamped";
}

TEST_F(PlayerMessages, LivePlayersRunNoProgressThread) {
  Open(0);
  // The position is not 0, so a missing position cannot be the reason for the silence.
  fake_engine::SetPositionWord(handle, PositionWord(5000, 9000));
  player->play();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(listener.Take(), Lines{});
}

// Engine threads keep sending while the caller plays, pauses and releases;
// release returns only when none of them can call back any more.
TEST_F(PlayerMessages, ReleaseWhileEngineThreadsSendAndEndTheStream) {
  // Repeated rounds give the threads different interleavings, since a single pass could miss a
  // race between play, the end of the stream and release.
  for (int round = 0; round < 20; ++round) {
    Open(1);
    fake_engine::SetPositionWord(handle, PositionWord(1000, 90000));
    // Static storage lets the captureless lambda below name the record, and keeps its address
    // valid for as long as the engine thread sends it.
    static BufferingInfo buffering{1, 10, 100, 0, 0};
    fake_engine::StartEngineThread(handle, [](int64_t h) { fake_engine::Deliver(h, -999, 0, 0); });
    fake_engine::StartEngineThread(
        handle, [](int64_t h) { fake_engine::Deliver(h, -996, reinterpret_cast<int64_t>(&buffering), 0); });
    fake_engine::StartEngineThread(handle, [](int64_t h) { fake_engine::Deliver(h, -974, 0, 0); });
    fake_engine::StartEngineThread(handle, [](int64_t h) { fake_engine::Deliver(h, -950, 0, 0); });
    for (int i = 0; i < 5; ++i) {
      player->play();
      player->pause();
    }
    player->releasePlayer();
    player = nullptr;
    EXPECT_FALSE(fake_engine::IsOpen(handle));
    // Taking the lines empties the listener after release has returned, so whatever is found after
    // the short sleep must have arrived late.
    const size_t lines = listener.Take().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(listener.Lines().size(), 0u) << "a callback after release, round " << round << " after " << lines;
  }
}

TEST(ProgressThread, StartsOnceAndJoinsOnceAcrossRacingStops) {
  // Atomic because the progress thread increments it while the test reads it. Being declared
  // before the thread object, it is also destroyed after it.
  std::atomic<int> ticks{0};
  ZEVO::PLAYER::ProgressThread progress([&] { ++ticks; }, std::chrono::milliseconds(1));
  EXPECT_TRUE(progress.Start());
  EXPECT_FALSE(progress.Start());
  while (ticks.load() < 3) std::this_thread::yield();
  // Two threads may ask for the stop at once, as an ending and a release can. Both calls must
  // return, and the thread may be joined only once.
  std::thread a([&] { progress.Stop(); });
  std::thread b([&] { progress.Stop(); });
  a.join();
  b.join();
  EXPECT_FALSE(progress.running());
  // Read after both stops have returned, so the count must stay fixed from here on.
  const int stopped_at = ticks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ticks.load(), stopped_at);
  EXPECT_TRUE(progress.Start()) << "a stopped thread starts again";
  while (ticks.load() == stopped_at) std::this_thread::yield();
}

// A tick can lead to a Stop on the progress thread itself, and a thread that joined itself would
// never finish. Stop has to notice this, return and let the tick run to its end.
TEST(ProgressThread, StopFromInsideTheTickDoesNotJoinItself) {
  std::atomic<bool> stopped{false};
  ZEVO::PLAYER::ProgressThread* self = nullptr;
  ZEVO::PLAYER::ProgressThread progress(
      [&] {
        self->Stop();
        stopped = true;
      },
      std::chrono::milliseconds(1));
  // Set before Start, because the first tick dereferences it.
  self = &progress;
  progress.Start();
  while (!stopped.load()) std::this_thread::yield();
  // This Stop comes from another thread after the one inside the tick, and must leave the object
  // fully stopped.
  progress.Stop();
  EXPECT_FALSE(progress.running());
}

}  // namespace
}  // namespace zevo_player_test
