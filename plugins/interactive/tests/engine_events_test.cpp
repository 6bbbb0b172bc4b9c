// Every event of the library, delivered on the library's thread, as the
// "onListener" call that reaches the application: its type and parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "interactive_harness.h"
#include "zevo_interact/interact_callbacks.h"

namespace zevo_interact_plugin_test {
namespace {

using ZEVO::INTERACT::IZEVOInteractCallback;
using Inject = std::function<void(IZEVOInteractCallback&)>;

// The params stay nullopt, which stands for a message with no "params" key at all. ListenerEvent
// compares that as different from an empty map, so Of(4) fails if the plug-in sends empty
// parameters with a type that should have none.
ListenerEvent Of(int32_t type) { return ListenerEvent{type, std::nullopt}; }
ListenerEvent Of(int32_t type, EncodableValue params) { return ListenerEvent{type, std::move(params)}; }

// The zeroed record and the copy limit of one byte less than the field keep the uid terminated,
// however long the argument is. RemoteStats below deliberately allows a full field instead.
ZEVO::INTERACT::AudioVolumeInfo Speaker(const char* uid, int32_t volume) {
  ZEVO::INTERACT::AudioVolumeInfo info{};
  std::memcpy(info.uid, uid, std::min(std::strlen(uid), sizeof info.uid - 1));
  info.volume = volume;
  return info;
}

// A local statistics record with `json` (which must outlive the call) and `length`.
ZEVO::INTERACT::LocalVideoStats LocalStats(const char* json, int32_t length) {
  // The members are filled by position, so the values must follow the order of the struct's
  // declaration. LocalBase repeats the figures that reach the application; change both together.
  return ZEVO::INTERACT::LocalVideoStats{400, 15, 15, 640, 360, 400, json, length};
}

// `length` is stored as given and is not checked against `json`, so a case can pair a null text
// with length 20, or a real text with length 0. Only the pointer is kept, so the text must outlive
// the delivery.
ZEVO::INTERACT::RemoteVideoStats RemoteStats(const char* uid, const char* json, int32_t length) {
  // Zeroing first is what terminates a uid shorter than the field, because the copy below leaves
  // out the terminator.
  ZEVO::INTERACT::RemoteVideoStats stats{};
  // A uid as long as the field fills it without a terminator.
  std::memcpy(stats.uid, uid, std::min(std::strlen(uid), sizeof stats.uid));
  stats.width = 320;
  stats.height = 180;
  stats.bitrate = 300;
  stats.frameRate = 12;
  stats.statsJson = json;
  stats.statsJsonLength = length;
  return stats;
}

// The local record has no uid of its own: "u1" is the user that SetUp loads the engine with. These
// five keys are also the whole expectation when the statistics text is missing.
EncodableMap LocalBase() {
  return EncodableMap{{"bitrate", 400}, {"frameRate", 15}, {"width", 640}, {"height", 360}, {"uid", "u1"}};
}

// The figures mirror those in RemoteStats, and the default uid is the one most cases pass. The map
// stands alone when the text is absent or cannot be used, and With adds the text's keys otherwise.
EncodableMap RemoteBase(const std::string& uid = "u2") {
  return EncodableMap{{"uid", uid}, {"bitrate", 300}, {"frameRate", 12}, {"width", 320}, {"height", 180}};
}

// `base` is a copy, so the caller's map is untouched. A key present in both maps takes its value
// from `more`.
EncodableMap With(EncodableMap base, const EncodableMap& more) {
  for (const auto& [key, value] : more) base[key] = value;
  return base;
}

// The nine keys of a remote statistics text with its counters.
EncodableMap RemoteFigures(const char* stream, int32_t jitter, int32_t audio_lost, int32_t audio_total,
                           int32_t video_lost, int32_t video_total, int32_t audio_rate, int32_t video_rate,
                           const char* remote_ip = "") {
  // The totals are passed as the finished sums of lost and received packets, not as received
  // counts: 3 lost and 97 received are given here as 3 and 100. Counters missing from the text are
  // expected as 0 and a missing address as "", with their keys still present.
  return EncodableMap{{"streamName", stream},
                      {"remoteIp", remote_ip},
                      {"jitterBufferDelay", jitter},
                      {"audioPacketLost", audio_lost},
                      {"audioPacketTotalCount", audio_total},
                      {"videoPacketLost", video_lost},
                      {"videoPacketTotalCount", video_total},
                      {"audioLossRate", audio_rate},
                      {"videoLossRate", video_rate}};
}

// Each test starts with an engine already loaded for user "u1" in room "r1" and with no event left
// over, so what a test collects comes from its own injections.
class EngineEvents : public InteractiveTest {
 protected:
  void SetUp() override {
    Call("loadEngineData", EncodableMap{{"roomId", "r1"}, {"userId", "u1"}});
    // Reading the events here also removes the load event, which would otherwise lead the first
    // list a test compares. A fatal failure in SetUp keeps the test body from running.
    ASSERT_EQ(Events(), std::vector<ListenerEvent>{Of(0)});
  }

  // Injects one callback and then steps the simulation by 0 ms to collect what reached the
  // application. Everything since the previous collection is returned, so an extra or late event
  // shows up in the comparison too.
  std::vector<ListenerEvent> Deliver(Inject inject) {
    EXPECT_TRUE(sim::InjectEvent(std::move(inject)));
    return Events();
  }
};

// The cases share one engine and run in table order. Several of them pin a translation and not a
// plain copy: device state 1 is sent as 0, while 2 and 8 are sent as 1, and the device name is
// sent as "". The mute and enable events drop the stream name. A null speaker array with count 3
// gives an empty list, as does a count of 0.
TEST_F(EngineEvents, EachImplementedEventBecomesItsTypeAndParameters) {
  // Static storage lets the lambdas in the table name the array without capturing it.
  static const auto speakers = std::array{Speaker("u1", 200), Speaker("u2", 0)};
  const struct {
    const char* what;
    Inject inject;
    // The complete list is compared, so a callback that sent its event twice would fail as well.
    std::vector<ListenerEvent> sent;
  } cases[] = {
      {"engine loaded", [](auto& e) { e.OnEngineLoaded(); }, {Of(0)}},
      {"joined",
       [](auto& e) { e.OnJoinChannelSuccess("r1", "u1"); },
       {Of(1, EncodableMap{{"channel", "r1"}, {"uid", "u1"}})}},
      {"error", [](auto& e) { e.OnError(-5); }, {Of(3, EncodableMap{{"errorCode", -5}})}},
      {"interrupted", [](auto& e) { e.OnConnectionInterrupted(); }, {Of(4)}},
      {"lost", [](auto& e) { e.OnConnectionLost(); }, {Of(5)}},
      {"role", [](auto& e) { e.OnClientRoleChanged(2, 1); }, {Of(7, EncodableMap{{"newRole", 2}, {"oldRole", 2}})}},
      {"left", [](auto& e) { e.OnLeaveChannel(); }, {Of(8)}},
      {"user joined", [](auto& e) { e.OnUserJoined("u2"); }, {Of(9, EncodableMap{{"uid", "u2"}})}},
      {"user offline", [](auto& e) { e.OnUserOffline("u2"); }, {Of(10, EncodableMap{{"uid", "u2"}})}},
      {"video muted",
       [](auto& e) { e.OnUserMuteVideo("u2", "cam-u2", true); },
       {Of(11, EncodableMap{{"muted", true}, {"uid", "u2"}})}},
      {"video enabled",
       [](auto& e) { e.OnUserEnableVideo("u2", "cam-u2", false); },
       {Of(12, EncodableMap{{"enabled", false}, {"uid", "u2"}})}},
      {"audio muted",
       [](auto& e) { e.OnUserMuteAudio("u1", "cam-u1", true); },
       {Of(13, EncodableMap{{"muted", true}, {"uid", "u1"}})}},
      {"speakers",
       [](auto& e) { e.OnAudioVolumeIndication(speakers.data(), 2); },
       {Of(14, EncodableMap{{"speakers", EncodableList{EncodableMap{{"uid", "u1"}, {"volume", 200}},
                                                       EncodableMap{{"uid", "u2"}, {"volume", 0}}}}})}},
      {"no speakers array",
       [](auto& e) { e.OnAudioVolumeIndication(nullptr, 3); },
       {Of(14, EncodableMap{{"speakers", EncodableList{}}})}},
      {"no speakers counted",
       [](auto& e) { e.OnAudioVolumeIndication(speakers.data(), 0); },
       {Of(14, EncodableMap{{"speakers", EncodableList{}}})}},
      {"relay",
       [](auto& e) { e.OnRelaySN("r9", "u1", "s1"); },
       {Of(17, EncodableMap{{"relaySN", "r9"}, {"uid", "u1"}, {"streamName", "s1"}})}},
      {"extra stream event",
       [](auto& e) { e.OnExtraStreamEvent("u1", "share-u1", 0); },
       {Of(22, EncodableMap{{"uid", "u1"}, {"streamName", "share-u1"}, {"event", 0}})}},
      {"size",
       [](auto& e) { e.OnVideoSizeChanged("u2", "cam-u2", 1280, 720); },
       {Of(25, EncodableMap{{"uid", "u2"}, {"streamName", "cam-u2"}, {"width", 1280}, {"height", 720}})}},
      {"microphone present",
       [](auto& e) { e.OnAudioDeviceStateChanged("mic", 0, 1); },
       {Of(26, EncodableMap{{"deviceId", "mic"}, {"deviceName", ""}, {"deviceType", 0}, {"state", 0}})}},
      {"speaker gone",
       [](auto& e) { e.OnAudioDeviceStateChanged("spk", 1, 2); },
       {Of(26, EncodableMap{{"deviceId", "spk"}, {"deviceName", ""}, {"deviceType", 1}, {"state", 1}})}},
      {"default speaker",
       [](auto& e) { e.OnAudioDefaultDeviceChanged("spk", 1); },
       {Of(27, EncodableMap{{"deviceId", "spk"}, {"deviceType", 1}})}},
      {"camera present",
       [](auto& e) { e.OnVideoDeviceStateChanged("cam", 1); },
       {Of(28, EncodableMap{{"deviceId", "cam"}, {"deviceName", ""}, {"state", 0}})}},
      {"camera unplugged",
       [](auto& e) { e.OnVideoDeviceStateChanged("cam", 8); },
       {Of(28, EncodableMap{{"deviceId", "cam"}, {"deviceName", ""}, {"state", 1}})}},
      {"share published",
       [](auto& e) { e.OnExtraStreamPublishSuccess("u1", "share-u1"); },
       {Of(29, EncodableMap{{"streamName", "share-u1"}})}},
      {"publish failed",
       [](auto& e) { e.OnStreamPublishFailed("u1", "share-u1", 2); },
       {Of(30, EncodableMap{{"uid", "u1"}, {"streamName", "share-u1"}, {"sourceType", 2}})}},
      {"stream renamed",
       [](auto& e) { e.OnUpdateLocalStreamSuccess("u1", "share-u1", 1); },
       {Of(31, EncodableMap{{"uid", "u1"}, {"streamName", "share-u1"}, {"sourceType", 1}})}},
  };
  for (const auto& c : cases) EXPECT_EQ(Deliver(c.inject), c.sent) << c.what;
}

// All fourteen callbacks run inside one injection, so a single empty list covers them together. On
// failure the printed events show by their type which one was sent.
TEST_F(EngineEvents, TheOtherSlotsSendNothing) {
  // A named, typed empty vector is needed because a bare {} cannot be deduced as an argument of
  // EXPECT_EQ.
  const std::vector<ListenerEvent> none;
  EXPECT_EQ(Deliver([](auto& e) {
              e.OnWarning(1);
              e.OnRejoinChannelSuccess("r1", "u1");
              // Takes the same arguments as OnUserEnableVideo, which does send type 12; the two
              // are easy to mix up.
              e.OnUserEnableLocalVideo("u2", "cam-u2", true);
              e.OnFirstLocalVideoFrame(640, 360, 10);
              e.OnFirstRemoteVideoDecoded("u2", "cam-u2", 640, 360);
              e.OnFirstRemoteVideoFrame("u2", "cam-u2", 640, 360);
              e.OnRtcStats("{}", 2);
              e.OnNetworkQuality("u2", 1, 1);
              e.OnActiveSpeaker("u2");
              e.OnAudioRouteChanged(2);
              e.OnLocalAudioStats("{}", 2);
              e.OnRemoteAudioStats("u2", "{}", 2);
              // Publishing is reported to the application only through
              // OnExtraStreamPublishSuccess, as type 29.
              e.OnStreamPublished("cam-u1", 0);
              e.OnStreamUnpublished("cam-u1");
            }),
            none);
}

// Two fallbacks must be told apart. A text that is missing, malformed or not an object adds no
// keys to the record's figures. A valid object adds its full set of keys, with 0 or "" for members
// that are absent or of the wrong kind.
TEST_F(EngineEvents, StatisticsCarryTheRecordAndTheFiguresOfTheirText) {
  // The text has 68 bytes but is passed with length 70, so reading must also stop at the
  // terminator. The expected total is 3 + 97 = 100.
  static const std::string remote_counts = R"({"streamId":"s2","audio_packets_lost":3,"audio_packets_received":97})";
  // The totals come to 1 + 9 = 10 and 2 + 18 = 20. Fractions are cut towards zero, so 0.75 becomes
  // 0 and -2.9 becomes -2.
  static const std::string remote_full =
      R"({"streamId":"s2","remote_ip":"10.0.0.8","jitter_buffer_delay":40,"audio_packets_lost":1,)"
      R"("audio_packets_received":9,"video_packets_lost":2,"video_packets_received":18,"audio_loss_rate":0.75,)"
      R"("video_loss_rate":-2.9})";
  // Numbers keep their low 32 bits: 4294967297 becomes 1 and 4294967298.5 becomes 2. The audio
  // total 1 + 2147483647 wraps to INT32_MIN. A true counts as 1, while the quoted "40" is no
  // number and gives 0.
  static const std::string odd_numbers =
      R"({"streamId":"s2","audio_packets_lost":4294967297,"video_packets_lost":true,"jitter_buffer_delay":"40",)"
      R"("audio_packets_received":2147483647,"video_loss_rate":4294967298.5})";
  static const std::string local_without_ip = R"({"streamId":"cam-u1","remote_ip":"10.0.0.8"})";
  static const std::string local_full = R"({"streamId":"cam-u1","local_ip":"192.168.1.2","remote_ip":"10.0.0.8"})";
  // Cut off after a complete member, yet the expected event has no streamName: nothing is taken
  // from a text that fails to parse.
  static const std::string malformed = R"({"streamId": "s2", )";
  static const std::string not_object = R"(["streamId"])";
  // The text is a valid object, so all three keys are sent, each as "" because none of the members
  // is a string.
  static const std::string wrong_kinds = R"({"streamId":7,"local_ip":false,"remote_ip":null})";
  // The first object is exactly 21 bytes, the length the case passes. Reading on to the terminator
  // would take in the second object and make the text invalid JSON.
  static const std::string longer = R"({"streamId":"cam-u1"}{"streamId":"other"})";
  // Appending '\0' as a char keeps it in the string, which a C string literal would not. The size
  // is 26, but the text must end at byte 21, before "junk".
  static const std::string nul_inside = std::string(R"({"streamId":"cam-u1"})") + '\0' + "junk";
  // Leaves no terminator in the record's uid, so the expected 128 characters arrive only if
  // reading stops at the end of the field.
  static const std::string uid_filling_the_field(128, 'x');
  const struct {
    const char* what;
    Inject inject;
    ListenerEvent sent;
  } cases[] = {
      {"remote counts", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", remote_counts.c_str(), 70)); },
       Of(15, With(RemoteBase(), RemoteFigures("s2", 0, 3, 100, 0, 0, 0, 0)))},
      {"remote, every figure", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", remote_full.c_str(), 300)); },
       Of(15, With(RemoteBase(), RemoteFigures("s2", 40, 1, 10, 2, 20, 0, -2, "10.0.0.8")))},
      {"remote, odd numbers", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", odd_numbers.c_str(), 300)); },
       Of(15, With(RemoteBase(), RemoteFigures("s2", 0, 1, INT32_MIN, 1, 1, 0, 2)))},
      {"remote without text", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", nullptr, 20)); },
       Of(15, RemoteBase())},
      {"remote with length 0", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", remote_counts.c_str(), 0)); },
       Of(15, RemoteBase())},
      {"remote, malformed text", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", malformed.c_str(), 30)); },
       Of(15, RemoteBase())},
      {"remote, not an object", [](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", not_object.c_str(), 30)); },
       Of(15, RemoteBase())},
      {"remote uid filling its field",
       [](auto& e) { e.OnRemoteVideoStats(RemoteStats(uid_filling_the_field.c_str(), nullptr, 0)); },
       Of(15, RemoteBase(uid_filling_the_field))},
      {"local without local ip", [](auto& e) { e.OnLocalVideoStats(LocalStats(local_without_ip.c_str(), 60)); },
       Of(16, With(LocalBase(), {{"streamName", "cam-u1"}, {"localIp", ""}, {"remoteIp", "10.0.0.8"}}))},
      {"local, every figure", [](auto& e) { e.OnLocalVideoStats(LocalStats(local_full.c_str(), 100)); },
       Of(16, With(LocalBase(), {{"streamName", "cam-u1"}, {"localIp", "192.168.1.2"}, {"remoteIp", "10.0.0.8"}}))},
      {"local without text", [](auto& e) { e.OnLocalVideoStats(LocalStats(nullptr, 0)); }, Of(16, LocalBase())},
      {"local, texts of other kinds", [](auto& e) { e.OnLocalVideoStats(LocalStats(wrong_kinds.c_str(), 60)); },
       Of(16, With(LocalBase(), {{"streamName", ""}, {"localIp", ""}, {"remoteIp", ""}}))},
      {"local, text longer than its length", [](auto& e) { e.OnLocalVideoStats(LocalStats(longer.c_str(), 21)); },
       Of(16, With(LocalBase(), {{"streamName", "cam-u1"}, {"localIp", ""}, {"remoteIp", ""}}))},
      {"local, NUL inside the length",
       [](auto& e) { e.OnLocalVideoStats(LocalStats(nul_inside.data(), static_cast<int32_t>(nul_inside.size()))); },
       Of(16, With(LocalBase(), {{"streamName", "cam-u1"}, {"localIp", ""}, {"remoteIp", ""}}))},
  };
  for (const auto& c : cases) EXPECT_EQ(Deliver(c.inject), std::vector<ListenerEvent>{c.sent}) << c.what;
}

// Complements the cases above, whose texts all have a terminator somewhere: here `length` is the
// only thing that marks the end.
TEST_F(EngineEvents, AStatisticsTextIsReadWithinItsLengthWhenItHasNoTerminator) {
  const std::string text = R"({"streamId":"s2","audio_packets_lost":5})";
  // Exactly the text's bytes on the heap: a read past them is caught by the address sanitizer.
  const auto exact = std::make_unique<char[]>(text.size());
  std::memcpy(exact.get(), text.data(), text.size());
  const char* bytes = exact.get();
  const auto length = static_cast<int32_t>(text.size());
  // Capturing locals by reference works because Deliver steps the library and collects the events
  // before it returns. With no received count in the text, the total is 5 + 0 = 5.
  EXPECT_EQ(Deliver([&](auto& e) { e.OnRemoteVideoStats(RemoteStats("u2", bytes, length)); }),
            std::vector<ListenerEvent>{Of(15, With(RemoteBase(), RemoteFigures("s2", 0, 5, 5, 0, 0, 0, 0)))});
}

// Four events are queued before the single collection, so their order is decided by the plug-in
// and not by the test's steps. The expected types 9, 13, 3, 10 follow the injections, not the
// numbers.
TEST_F(EngineEvents, EventsReachTheApplicationInTheOrderTheLibraryMadeThem) {
  sim::InjectUserJoined("u2");
  sim::InjectUserMuteAudio("u2", "cam-u2", true);
  sim::InjectError(-1);
  sim::InjectUserOffline("u2");
  // The outer parentheses keep the macro from splitting the braced list at its commas.
  EXPECT_EQ(Events(), (std::vector<ListenerEvent>{
                          Of(9, EncodableMap{{"uid", "u2"}}), Of(13, EncodableMap{{"muted", true}, {"uid", "u2"}}),
                          Of(3, EncodableMap{{"errorCode", -1}}), Of(10, EncodableMap{{"uid", "u2"}})}));
}

}  // namespace
}  // namespace zevo_interact_plugin_test
