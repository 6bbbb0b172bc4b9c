// The SDK and player channels' replies, with each argument as the codec carries it.
#include <gtest/gtest.h>

#include "fake_engine.h"
#include "player_plugin_harness.h"

namespace zevo_player_plugin_test {
namespace {

using toolkit::EncodableMap;
using toolkit::EncodableValue;
using Values = std::vector<int64_t>;

// Each test starts from a fresh plugin and a reset fake engine. Calls go through the harness to
// the channels, and the engine's recorded calls show what arrived below the SDK.
class PlayerChannel : public ::testing::Test {
 protected:
  void SetUp() override { fake_engine::Reset(); }
  void TearDown() override { fake_engine::Reset(); }

  // A reply without an int64 id fails the test but not at once, as a function that returns a value
  // cannot use ASSERT; -1 then goes on as an id that names no renderer.
  int64_t Create(EncodableMap arguments = {{"url", "https://cdn.test/a.m3u8?sign=x"},
                                           {"channelId", "c"},
                                           {"uid", "u"},
                                           {"videoType", int32_t{1}},
                                           {"options", EncodableMap{}}}) {
    const Reply reply = plugin.Call(kPlayerChannel, "createUrlPlayer", arguments);
    const int64_t* id = reply.value ? reply.value->GetIf<int64_t>() : nullptr;
    EXPECT_NE(id, nullptr) << reply;
    return id ? *id : -1;
  }
  // Puts the texture id into the arguments as int64, replacing any "textureId" the caller passed.
  Reply Player(const std::string& method, int64_t texture_id, EncodableMap more = {}) {
    more[EncodableValue("textureId")] = EncodableValue(texture_id);
    return plugin.Call(kPlayerChannel, method, more);
  }

  PluginHarness plugin;
};

// The listed methods do nothing but answer null, yet they still require a map. That check comes
// before the name is looked at: an unknown method with a string is a bad argument, and only with a
// map is it not implemented.
TEST_F(PlayerChannel, SdkChannelAnswersNullOrNotImplemented) {
  for (const char* method : {"initialize", "startNetService", "createSession", "sendOrvistaBusinessTokenToDevice",
                             "getOrvistaPlayUrl", "bindSessionId", "disposeSession", "setDebugUtils"}) {
    EXPECT_TRUE(plugin.Call(kSdkChannel, method, EncodableMap{}).IsNull()) << method;
    EXPECT_TRUE(plugin.Call(kSdkChannel, method).IsBadArguments()) << method;
  }
  EXPECT_TRUE(plugin.Call(kSdkChannel, "mediaDataCallbackSwitch", EncodableMap{{"on", true}}).not_implemented);
  EXPECT_TRUE(plugin.Call(kSdkChannel, "unknown", EncodableMap{}).not_implemented);
  EXPECT_TRUE(plugin.Call(kSdkChannel, "unknown", "text").IsBadArguments());
}

// Both a missing argument and a list are refused before the method is looked up, so even an
// unknown name gives bad arguments. The last line shows that the same name with a map gets as far
// as the lookup.
TEST_F(PlayerChannel, CallsWithoutAMapAreBadArgumentsWhateverTheName) {
  for (const char* method : {"createUrlPlayer", "disposePlayer", "play", "setRenderEnabled", "noSuchMethod"}) {
    EXPECT_TRUE(plugin.Call(kPlayerChannel, method).IsBadArguments()) << method;
    EXPECT_TRUE(plugin.Call(kPlayerChannel, method, toolkit::EncodableList{int64_t{1}}).IsBadArguments()) << method;
  }
  EXPECT_TRUE(plugin.Call(kPlayerChannel, "noSuchMethod", EncodableMap{}).not_implemented);
}

// No renderer has the id 12345, so null proves that these methods answer without looking for one.
TEST_F(PlayerChannel, NoEffectMethodsAnswerNullWithoutARenderer) {
  for (const char* method : {"setRenderEnabled", "getMediaInformation", "setScreenOnWhilePlaying", "snapshot",
                             "startRecorder", "stopRecorder"}) {
    EXPECT_TRUE(Player(method, 12345).IsNull()) << method;
  }
}

// Pins the order of the checks: first a renderer for the id, then a player in it. The same list of
// methods is run against an unknown id, a created renderer and a prepared one, and each stage
// gives its own answer.
TEST_F(PlayerChannel, RendererMethodsNeedARendererAndThenAPlayer) {
  const char* methods[] = {"play",      "pause",     "stop",    "getCurrentPosition", "getDuration", "seekto",
                           "getVolume", "setVolume", "setMute", "setPlayBackRate"};
  for (const char* method : methods) {
    const Reply reply = Player(method, 999);
    ASSERT_TRUE(reply.error) << method << ": " << reply;
    EXPECT_EQ(reply.error->code, "VideoRendererNotFound");
  }
  EXPECT_EQ(Player("prepareAsync", 999).error->code, "VideoRendererNotFound");
  const int64_t id = Create();
  for (const char* method : methods) {
    const Reply reply = Player(method, id);
    ASSERT_TRUE(reply.error) << method << ": " << reply;
    EXPECT_EQ(reply.error->code, "VideoPlayerNotPrepared");
  }
  // Creating a renderer only keeps the arguments, and the refused calls stop at the player check,
  // so the engine has seen nothing so far.
  EXPECT_TRUE(fake_engine::Calls().empty()) << "no player before prepareAsync";
  EXPECT_TRUE(Player("prepareAsync", id).IsNull());
  for (const char* method : {"play", "pause", "stop", "seekto", "setVolume", "setMute", "setPlayBackRate"}) {
    EXPECT_TRUE(Player(method, id).IsNull()) << method;
  }
  // The Dart side relies on these types: position and duration are int64 and volume is a double,
  // whatever the value.
  EXPECT_TRUE(Player("getCurrentPosition", id).value->Is<int64_t>());
  EXPECT_TRUE(Player("getDuration", id).value->Is<int64_t>());
  EXPECT_TRUE(Player("getVolume", id).value->Is<double>());
  // An absent texture id is read as -1, which no renderer has, and so ends as an ordinary
  // not-found error.
  const Reply missing_id = plugin.Call(kPlayerChannel, "play", EncodableMap{});
  ASSERT_TRUE(missing_id.error);
  EXPECT_NE(missing_id.error->message->find("-1"), std::string::npos) << "looked up under -1";
}

// A disposed id is gone for good: disposing it again gives the dispose error, while any other
// method gives the not-found error. The other renderer is not affected.
TEST_F(PlayerChannel, CreateAndDisposeAnswerTheIdThenNullThenTheDisposeError) {
  const int64_t first = Create();
  const int64_t second = Create();
  EXPECT_NE(first, second);
  EXPECT_TRUE(plugin.Call(kPlayerChannel, "disposePlayer", EncodableMap{{"textureId", first}}).IsNull());
  const Reply again = plugin.Call(kPlayerChannel, "disposePlayer", EncodableMap{{"textureId", first}});
  ASSERT_TRUE(again.error) << again;
  EXPECT_EQ(again.error->code, "VideoRendererDisposeFailed");
  EXPECT_EQ(again.error->message, "VideoRendererDispose() texture not found!");
  EXPECT_EQ(Player("play", first).error->code, "VideoRendererNotFound");
  // The 32-bit form of the id names the same renderer.
  EXPECT_TRUE(
      plugin.Call(kPlayerChannel, "disposePlayer", EncodableMap{{"textureId", static_cast<int32_t>(second)}}).IsNull());
}

// Shows how strictly the stored arguments are read. The video type must be an int32, so an int64 1
// opens nothing although an int32 1 opens HLS, and "inputStream" must be a bool, so an integer 1
// leaves the plain url open in place.
TEST_F(PlayerChannel, PrepareReadsTheKeptArgumentsWithTheirTypes) {
  const struct {
    EncodableValue video_type;
    EncodableValue options;
    const char* open_call;
  } cases[] = {
      {int32_t{1}, EncodableMap{}, "OpenHls"},
      {int32_t{0}, EncodableMap{}, "OpenVideoUrl"},
      {int32_t{0}, EncodableMap{{"inputStream", true}, {"playMode", int32_t{6}}}, "Open"},
      {int32_t{0}, EncodableMap{{"inputStream", int32_t{1}}}, "OpenVideoUrl"},
      {int32_t{0}, "not a map", "OpenVideoUrl"},
      {int64_t{1}, EncodableMap{}, nullptr},
      {EncodableValue(), EncodableMap{}, nullptr},
      {int32_t{7}, EncodableMap{}, nullptr},
  };
  for (const auto& c : cases) {
    // Forgets the calls of the previous case, which would otherwise be counted in this one.
    fake_engine::Reset();
    const int64_t id = Create({{"url", "https://cdn.test/a.m3u8"},
                               {"channelId", "c"},
                               {"uid", "u"},
                               {"videoType", c.video_type},
                               {"options", c.options}});
    // Null also for types that open nothing: the reply says only that the request was taken, not
    // that a player works.
    EXPECT_TRUE(Player("prepareAsync", id).IsNull());
    std::vector<std::string> opens;
    for (const auto& call : fake_engine::Calls()) {
      // Picks out whichever open call was made. Comparing the whole list afterwards also proves
      // that there was exactly one.
      if (call.name.starts_with("Open")) opens.push_back(call.name);
    }
    if (c.open_call) {
      EXPECT_EQ(opens, std::vector<std::string>{c.open_call}) << toolkit::ToDebugString(c.video_type);
      EXPECT_EQ(fake_engine::CallsNamed("Play_Live").size(), 1u);
    } else {
      EXPECT_TRUE(opens.empty()) << toolkit::ToDebugString(c.video_type);
    }
    // Disposes within the loop, so that no player from one case is left when the next resets the
    // engine.
    EXPECT_TRUE(Player("disposePlayer", id).IsNull());
  }
}

// Follows each control argument down to the number the engine receives, including values of the
// wrong type, which fall back to a default instead of giving an error.
TEST_F(PlayerChannel, ControlArgumentsFollowTheGetterRules) {
  const int64_t id = Create();
  Player("prepareAsync", id);
  // The engine's handle of the prepared player; it is the first of the recorded values and the key
  // for setting what the fake reports.
  const int64_t h = fake_engine::LastHandle();

  Player("seekto", id, {{"duration", int32_t{61500}}});
  Player("seekto", id, {{"duration", int64_t{1999}}});
  Player("seekto", id, {{"duration", 5000.0}});
  const auto seeks = fake_engine::CallsNamed("SeekTo");
  ASSERT_EQ(seeks.size(), 3u);
  // 61500 ms is cut to 61 whole seconds in the renderer and reaches the engine as 61000 ms; in the
  // same way 1999 becomes 1000.
  EXPECT_EQ(seeks[0].values, (Values{h, 61000, 0}));
  EXPECT_EQ(seeks[1].values, (Values{h, 1000, 0}));
  EXPECT_EQ(seeks[2].values, (Values{h, 0, 0})) << "a double is no integer: -1 ms is second 0";

  Player("setVolume", id, {{"volume", 0.5}});
  Player("setVolume", id, {{"volume", int32_t{1}}});
  Player("setMute", id, {{"mute", true}});
  Player("setMute", id, {{"mute", int32_t{1}}});
  const auto volumes = fake_engine::CallsNamed("setAudioVolume");
  // Mute is carried out through the engine's volume, so the two volume calls and the two mute
  // calls land in one list. The scale is 0 to 1000, which makes 0.5 arrive as 500.
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].values[1], 500);
  EXPECT_EQ(volumes[1].values[1], 0) << "integers are refused: volume 0.0";
  EXPECT_EQ(volumes[2].values[1], 0);
  EXPECT_EQ(volumes[3].values[1], 1000) << "an integer is not a bool: mute false";

  // A whole speed comes as an integer and is that speed; no rate, one of
  // another type, or one the engine does not play changes nothing.
  Player("setPlayBackRate", id, {{"rate", 1.5}});
  Player("setPlayBackRate", id, {{"rate", int32_t{2}}});
  Player("setPlayBackRate", id, {{"rate", int64_t{1}}});
  EXPECT_TRUE(Player("setPlayBackRate", id).IsNull());
  EXPECT_TRUE(Player("setPlayBackRate", id, {{"rate", "2"}}).IsNull());
  Player("setPlayBackRate", id, {{"rate", 1e-6}});
  Player("setPlayBackRate", id, {{"rate", int32_t{100}}});
  const auto rates = fake_engine::CallsNamed("setPlayBackRate");
  // Seven requests but three engine calls: the missing rate, the string, 1e-6 and 100 are left
  // out, though the method still answers null. The rate is sent in thousandths, so 1.5 arrives as
  // 1500.
  ASSERT_EQ(rates.size(), 3u);
  EXPECT_EQ(rates[0].values[1], 1500);
  EXPECT_EQ(rates[1].values[1], 2000);
  EXPECT_EQ(rates[2].values[1], 1000);

  // The upper 32 bits hold the position and the lower 32 another value, which must not leak into
  // the answer: only 61000 comes back.
  fake_engine::SetPositionWord(h, (int64_t{61000} << 32) | 1800000);
  EXPECT_EQ(ValueOf<int64_t>(Player("getCurrentPosition", id)), 61000);
  fake_engine::SetReportedVolume(h, 0.25f);
  // 0.25 is exact in both float and double, so the widening on the way back allows an exact
  // comparison.
  EXPECT_EQ(ValueOf<double>(Player("getVolume", id)), 0.25);
}

// A renderer holds one player at a time, so preparing again has to close the first engine handle
// and leave the second open.
TEST_F(PlayerChannel, SecondPrepareReleasesTheFirstPlayer) {
  const int64_t id = Create();
  Player("prepareAsync", id);
  const int64_t first = fake_engine::LastHandle();
  Player("prepareAsync", id);
  const int64_t second = fake_engine::LastHandle();
  EXPECT_NE(first, second);
  EXPECT_FALSE(fake_engine::IsOpen(first));
  EXPECT_TRUE(fake_engine::IsOpen(second));
  plugin.Listen(PlayerEvents(id));
  // The fake cannot deliver to the closed handle. The same message to the second one is turned
  // into "prepared", and the single event in the list shows that nothing came from the first.
  EXPECT_FALSE(fake_engine::Deliver(first, -999, 0, 0));
  EXPECT_TRUE(fake_engine::Deliver(second, -999, 0, 0));
  EXPECT_EQ(plugin.TakeEvents(PlayerEvents(id)), std::vector<EncodableValue>{Event("prepared")});
}

}  // namespace
}  // namespace zevo_player_plugin_test
