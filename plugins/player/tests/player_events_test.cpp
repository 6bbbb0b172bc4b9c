// Player callbacks become event maps on the texture's event channel.
#include <gtest/gtest.h>

#include <thread>

#include "fake_engine.h"
#include "player_plugin_harness.h"

namespace zevo_player_plugin_test {
namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;
using Events = std::vector<EncodableValue>;

// Creates and prepares one player per test, injects engine messages, and compares the event maps
// that reach the application. Engine sends a message on a separate thread, and Take runs the
// queued tasks before it hands over what the harness has collected for this player. A test has to
// call Listen first to receive events. The channel function is written with its full namespace
// because this class has the same name and would be found first inside the tests.
class PlayerEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_engine::Reset();
    id = ValueOf<int64_t>(plugin.Call(kPlayerChannel, "createUrlPlayer",
                                      EncodableMap{{"url", "https://cdn.test/a.m3u8"}, {"videoType", int32_t{1}}}));
    plugin.Call(kPlayerChannel, "prepareAsync", EncodableMap{{"textureId", id}});
    // Read after prepareAsync and kept, so Engine stays tied to this player even when a test opens
    // another one.
    handle = fake_engine::LastHandle();
  }
  void TearDown() override { fake_engine::Reset(); }

  // Sends a message from an engine thread of its own.
  void Engine(int64_t code, int64_t a1 = 0, int64_t a2 = 0) {
    // The join makes Deliver finish before Engine returns, so passing the address of a caller's
    // local is possible; resulting events may still wait in the runner.
    std::thread([&] { fake_engine::Deliver(handle, code, a1, a2); }).join();
  }
  Events Take() { return plugin.TakeEvents(::zevo_player_plugin_test::PlayerEvents(id)); }

  PluginHarness plugin;
  int64_t id = 0;
  int64_t handle = 0;
};

TEST_F(PlayerEvents, EachCallbackBecomesItsEventMap) {
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(id));
  // The error rows carry the code itself in extra, while what depends on the code: -931 gives 4
  // and -850 gives 1. The second -972 row and the -5 arguments show that a1 and a2 leave those
  // maps unchanged.
  const struct {
    int64_t code, a1, a2;
    Events expected;
  } cases[] = {
      {-999, 0, 0, {Event("prepared")}},
      {-995, 640, 360, {Event("videoSizeChanged", {{"width", int32_t{640}}, {"height", int32_t{360}}})}},
      {-950, 0, 0, {Event("bufferingEventStart")}},
      {-949, 0, 0, {Event("bufferingEventStop")}},
      {-972, 0, 0, {Event("seekComplete")}},
      {-972, -1, -1, {Event("seekComplete")}},
      {-974, 0, 0, {Event("completion")}},
      {-931, -5, -5, {Event("error", {{"what", int32_t{4}}, {"extra", int32_t{-931}}})}},
      {-850, 0, 0, {Event("error", {{"what", int32_t{1}}, {"extra", int32_t{-850}}})}},
  };
  for (const auto& c : cases) {
    Engine(c.code, c.a1, c.a2);
    // Taking after each message empties the list, so a late or doubled event would show up against
    // the wrong code.
    EXPECT_EQ(Take(), c.expected) << "code " << c.code;
  }
}

TEST_F(PlayerEvents, BufferingRecordsGiveStartStopAndSeekCompleteButNoPercent) {
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(id));
  // The word packs the position into the high 32 bits and the total into the low 32 bits, here
  // 1000 and 90000.
  fake_engine::SetPositionWord(handle, (int64_t{1000} << 32) | 90000);
  BufferingInfo buffering{1, 10, 100, 0, 0};
  Engine(-996, reinterpret_cast<int64_t>(&buffering));
  // The same record again must not add a second start event.
  Engine(-996, reinterpret_cast<int64_t>(&buffering));
  plugin.Call(kPlayerChannel, "seekto", EncodableMap{{"textureId", id}, {"duration", int32_t{2000}}});
  BufferingInfo done{0, 0, 0, 0, 0};
  Engine(-996, reinterpret_cast<int64_t>(&done));
  // Nothing was taken earlier, so this list covers the whole sequence. The seekComplete follows
  // the seekto call, although the test sends no -972 itself.
  EXPECT_EQ(Take(), (Events{Event("bufferingEventStart"), Event("bufferingEventStop"), Event("seekComplete")}));
}

TEST_F(PlayerEvents, ProgressCarriesTheTotalAndThePositionInMilliseconds) {
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(id));
  fake_engine::SetPositionWord(handle, (int64_t{45000} << 32) | 90000);
  BufferingInfo buffering{1, 0, 100, 0, 0};
  Engine(-996, reinterpret_cast<int64_t>(&buffering));
  // Discards the buffering event, so that events[0] below can be the progress event.
  Take();
  plugin.Call(kPlayerChannel, "play", EncodableMap{{"textureId", id}});
  Events events;
  // Take empties the harness's list on each call, so the predicate must save what it gets. The
  // assertion also keeps events[0] from being read when nothing came.
  ASSERT_TRUE(plugin.runner.RunUntil([&] {
    auto more = Take();
    events.insert(events.end(), more.begin(), more.end());
    return !events.empty();
  }));
  EXPECT_EQ(events[0], Event("progressChanged", {{"total", int64_t{90000}}, {"progress", int32_t{45000}}}));
}

TEST_F(PlayerEvents, EventsBeforeListeningAreDroppedNotReplayed) {
  Engine(-999);
  Engine(-995, 320, 240);
  // Runs both messages while nobody listens. Left in the queue, they would run during Listen,
  // which installs its handler before it drains.
  plugin.runner.RunPending();
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(id));
  EXPECT_EQ(Take(), Events{});
  Engine(-974);
  EXPECT_EQ(Take(), Events{Event("completion")});
  plugin.Cancel(::zevo_player_plugin_test::PlayerEvents(id));
  // Cancel leaves the application's handler installed, so an empty list means that the plug-in
  // sent nothing.
  Engine(-950);
  EXPECT_EQ(Take(), Events{});
}

TEST_F(PlayerEvents, EventsOfADisposedPlayerAreDroppedOnThePlatformThread) {
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(id));
  Engine(-999);  // posted, not yet run
  EXPECT_TRUE(plugin.Call(kPlayerChannel, "disposePlayer", EncodableMap{{"textureId", id}}).IsNull());
  // The prepared event ran before the dispose call, in posting order.
  EXPECT_EQ(Take(), Events{Event("prepared")});
  EXPECT_FALSE(fake_engine::IsOpen(handle));
}

TEST_F(PlayerEvents, TwoPlayersKeepTheirEventsApart) {
  const int64_t other = ValueOf<int64_t>(plugin.Call(
      kPlayerChannel, "createUrlPlayer", EncodableMap{{"url", "https://cdn.test/b.m3u8"}, {"videoType", int32_t{1}}}));
  plugin.Call(kPlayerChannel, "prepareAsync", EncodableMap{{"textureId", other}});
  const int64_t other_handle = fake_engine::LastHandle();
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(id));
  plugin.Listen(::zevo_player_plugin_test::PlayerEvents(other));
  Engine(-999);
  // Engine is bound to the first handle, so the second player's message needs its own thread.
  std::thread([&] { fake_engine::Deliver(other_handle, -974, 0, 0); }).join();
  EXPECT_EQ(Take(), Events{Event("prepared")});
  EXPECT_EQ(plugin.TakeEvents(::zevo_player_plugin_test::PlayerEvents(other)), Events{Event("completion")});
}

}  // namespace
}  // namespace zevo_player_plugin_test
