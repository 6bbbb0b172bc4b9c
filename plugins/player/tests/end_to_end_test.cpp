// The player and download channels over the real SDK and engine, with lessons
// made by the ffmpeg command and served by nginx on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kelvo_testing/fixtures.h"
#include "kelvo_testing/media_probe.h"
#include "kelvo_testing/nginx_server.h"
#include "kelvo_testing/ports.h"
#include "kelvo_testing/temporary_directory.h"
#include "player_plugin_harness.h"

namespace zevo_player_plugin_test {
namespace {

namespace fs = std::filesystem;
using kelvo::testing::NginxServer;
using toolkit::EncodableMap;
using toolkit::EncodableValue;
using Events = std::vector<EncodableValue>;

// 6 s of a red picture with a tone, as HLS VOD in 2 s segments.
fs::path RedLesson() {
  // At 25 frames a second a key frame every 50 frames falls exactly on the 2 s segment length, and
  // scene-cut key frames are switched off, so the 6 s split into three even segments. The plain
  // red makes the decoded picture easy to recognise.
  return kelvo::testing::fixture(
      {"red-lesson", "m3u8",
       {"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=44100:duration=6", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
        "yuv420p", "-g", "50", "-keyint_min", "50", "-sc_threshold", "0", "-c:a", "aac", "-ac", "2", "-f", "hls",
        "-hls_time", "2", "-hls_playlist_type", "vod"}});
}

// Answers an empty string for a value that is not a map, has no "event" entry or carries one that
// is not a string, so callers can compare without checking first.
std::string NameOf(const EncodableValue& event) {
  const auto* map = event.GetIf<EncodableMap>();
  if (map == nullptr) return {};
  const auto found = map->find(EncodableValue("event"));
  if (found == map->end()) return {};
  const auto* name = found->second.GetIf<std::string>();
  return name ? *name : std::string();
}

// Accepts both integer widths because the renderer sends "progress" as int32 and "total" as int64.
// -1 stands for a missing or non-integer field.
int64_t IntField(const EncodableValue& event, const char* key) {
  const auto* map = event.GetIf<EncodableMap>();
  if (map == nullptr) return -1;
  const auto found = map->find(EncodableValue(key));
  if (found == map->end()) return -1;
  const EncodableValue& value = found->second;
  if (const auto* narrow = value.GetIf<int32_t>()) return *narrow;
  if (const auto* wide = value.GetIf<int64_t>()) return *wide;
  return -1;
}

// The first event called `name`, or the end.
Events::const_iterator FirstNamed(const Events& events, const std::string& name) {
  // The iterator points into the caller's list and is good only until that list is changed, which
  // the next CollectUntil or clear() may do.
  return std::find_if(events.begin(), events.end(), [&](const EncodableValue& e) { return NameOf(e) == name; });
}

bool Has(const Events& events, const std::string& name) { return FirstNamed(events, name) != events.end(); }

// Drives the whole plugin with real media. Events are pulled from the harness into a list that the
// test owns and that grows over several waits, so a test has to clear it before waiting for a
// fresh event of a name it has already seen.
class EndToEnd : public ::testing::Test {
 protected:
  // Collects the channel's events until one called `name` is among them.
  bool CollectUntil(const std::string& channel, Events& events, const std::string& name) {
    // Real network and decoding work is behind this, so the wait gets 30 seconds. False means the
    // time ran out, with whatever came by then left in the list.
    return plugin.runner.RunUntil(
        [&] {
          // Taking events empties the harness's own list, so each batch is appended here and
          // nothing is seen twice.
          auto more = plugin.TakeEvents(channel);
          events.insert(events.end(), more.begin(), more.end());
          return Has(events, name);
        },
        std::chrono::seconds(30));
  }

  // Starts a whole-lesson remux, listens to its task and answers the task's
  // last event once a "completion" came (a null value when none did).
  EncodableValue DownloadCompletion(const std::string& url, const fs::path& target) {
    const Reply started = plugin.Call(kDownloadChannel, "startRemux",
                                      EncodableMap{{"url", url},
                                                   {"path", target.string()},
                                                   {"start", int32_t{0}},
                                                   {"end", int32_t{0}},
                                                   {"key", EncodableValue()}});
    const int64_t task = ValueOf<int64_t>(started);
    EXPECT_GT(task, 0) << started;
    // Task ids start at 1, so there is no task to listen to. The null value returned cannot equal
    // the completion event that callers compare with.
    if (task <= 0) return EncodableValue();
    // Listening only after the start loses nothing, since a task's stream keeps its events until
    // the first listener comes.
    plugin.Listen(TaskEvents(task));
    Events events;
    const bool completed = CollectUntil(TaskEvents(task), events, "completion");
    EXPECT_TRUE(completed) << "no completion for task " << task;
    EXPECT_TRUE(plugin.Call(kDownloadChannel, "stopRemux", EncodableMap{{"taskID", task}}).IsNull());
    // Takes the last event, not the first one named "completion", so that anything arriving behind
    // the completion in the same batch makes the caller's comparison fail.
    return completed ? events.back() : EncodableValue();
  }

  PluginHarness plugin;
};

// Walks one player through its life: create, prepare, play, a picture in the texture, a seek, the
// end and the disposal. Each stage waits for the event that shows the one before it took effect.
TEST_F(EndToEnd, PlayerChannelPlaysARecordedLessonToItsEnd) {
  const fs::path lesson = RedLesson();
  // Local to the test body and therefore gone before the fixture's plugin; the player is disposed
  // at the end of the test while the server still runs.
  NginxServer nginx(lesson.parent_path());
  // The probe gives seconds and the player reports milliseconds. The file is measured rather than
  // taken as 6000 ms, because encoding can shift the length slightly.
  const double probed_ms = kelvo::testing::probeMedia(lesson.string()).durationSeconds * 1000.0;

  const Reply created = plugin.Call(kPlayerChannel, "createUrlPlayer",
                                    EncodableMap{{"url", nginx.url("/red-lesson.m3u8")},
                                                 {"channelId", "c"},
                                                 {"uid", "u"},
                                                 {"videoType", int32_t{1}},
                                                 {"options", EncodableMap{}}});
  const int64_t id = ValueOf<int64_t>(created);
  const std::string events_channel = PlayerEvents(id);
  // Subscribed before prepareAsync, because a player's event stream does not keep events for a
  // later listener and "prepared" would be lost.
  plugin.Listen(events_channel);
  // Adds the texture id to every call. The map is taken by value, so the caller's arguments stay
  // as they were.
  auto call = [&](const char* method, EncodableMap more = {}) {
    more[EncodableValue("textureId")] = EncodableValue(id);
    return plugin.Call(kPlayerChannel, method, more);
  };
  ASSERT_TRUE(call("prepareAsync").IsNull());

  Events events;
  ASSERT_TRUE(CollectUntil(events_channel, events, "prepared"));
  ASSERT_TRUE(call("play").IsNull());
  ASSERT_TRUE(CollectUntil(events_channel, events, "progressChanged"));
  // Both iterators are used up before the list is changed again.
  const auto first_progress = FirstNamed(events, "progressChanged");
  const auto prepared = FirstNamed(events, "prepared");
  EXPECT_LT(prepared - events.begin(), first_progress - events.begin()) << "prepared comes before any progress";
  EXPECT_NEAR(static_cast<double>(IntField(*first_progress, "total")), probed_ms, 100.0);

  // The picture reaches the texture as the lesson's red.
  bool red = false;
  // Polls rather than looking once, since the first frame can reach the texture later than the
  // first progress event.
  ASSERT_TRUE(plugin.runner.RunUntil([&] {
    plugin.textures.CopyFrame(id, 0, 0, [&](const toolkit::PixelBuffer& frame) {
      // Rows follow one another without padding at four bytes a pixel. For 320x240 the centre is
      // pixel 120 * 320 + 160 = 38560, at byte 154240. The colour limits leave room for the loss
      // of H.264 and the YUV conversion, while alpha must be exactly 255.
      const uint8_t* centre = frame.buffer + ((frame.height / 2) * frame.width + frame.width / 2) * 4;
      red = frame.width == 320 && frame.height == 240 && centre[0] > 200 && centre[1] < 60 && centre[2] < 60 &&
            centre[3] == 255;
    });
    return red;
  })) << "no red frame in the texture";

  // A seek lands: the progress that follows is within a second of the target.
  constexpr int64_t kTarget = 4000;
  // Drops the events from before the seek, so that what is found next belongs to it. 4000 ms
  // reaches the SDK as second 4.
  events.clear();
  ASSERT_TRUE(call("seekto", {{"duration", kTarget}}).IsNull());
  ASSERT_TRUE(CollectUntil(events_channel, events, "seekComplete"));
  // Cleared once more, because progress from before the seek landed may stand ahead of
  // "seekComplete" in the list and would be taken as the first one.
  events.clear();
  ASSERT_TRUE(CollectUntil(events_channel, events, "progressChanged"));
  const auto after_seek = FirstNamed(events, "progressChanged");
  // Accepts 3000 to 5000 ms, as the player may already have played on from the target or landed on
  // a nearby frame.
  EXPECT_NEAR(static_cast<double>(IntField(*after_seek, "progress")), static_cast<double>(kTarget), 1000.0);

  ASSERT_TRUE(CollectUntil(events_channel, events, "completion"));
  // The list has not been cleared since the seek, so this covers the playback from there to the
  // end.
  EXPECT_FALSE(Has(events, "error"));
  EXPECT_TRUE(plugin.Call(kPlayerChannel, "disposePlayer", EncodableMap{{"textureId", id}}).IsNull());
}

// A remux repacks the streams without encoding them again, so the codec names must match those of
// the source and the length may differ only by container rounding.
TEST_F(EndToEnd, DownloadRemuxesALessonIntoAnMp4WithTheSameStreams) {
  const fs::path lesson = kelvo::testing::hlsVod();
  NginxServer nginx(lesson.parent_path());
  // Owns the directory of the target and must stay alive until the finished file has been probed.
  kelvo::testing::TemporaryDirectory out;
  const fs::path target = out.path() / "lesson.mp4";

  EXPECT_EQ(DownloadCompletion(nginx.url("/index.m3u8"), target), Event("completion", {{"success", true}}));

  const auto source = kelvo::testing::probeMedia(lesson.string());
  const auto copy = kelvo::testing::probeMedia(target.string());
  ASSERT_NE(copy.video(), nullptr);
  ASSERT_NE(copy.audio(), nullptr);
  EXPECT_EQ(copy.video()->codecName, source.video()->codecName);
  EXPECT_EQ(copy.audio()->codecName, source.audio()->codecName);
  EXPECT_NEAR(copy.durationSeconds, source.durationSeconds, 0.1);
}

TEST_F(EndToEnd, DownloadFromAClosedPortCompletesWithoutSuccess) {
  kelvo::testing::TemporaryDirectory out;
  // Nothing listens on a port that was just found free, so the connection is refused. The start
  // itself still succeeds and gets a task id; the failure comes only as an event.
  const std::string url = "http://127.0.0.1:" + std::to_string(kelvo::testing::freeLoopbackPort()) + "/index.m3u8";
  EXPECT_EQ(DownloadCompletion(url, out.path() / "lesson.mp4"), Event("completion", {{"success", false}}));
}

}  // namespace
}  // namespace zevo_player_plugin_test
